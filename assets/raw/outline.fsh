#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;

void main()
{
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    float a = texture2D(u_texture, v_texCoord + vec2(0.004, 0.0)).a;
    a = max(a, texture2D(u_texture, v_texCoord - vec2(0.004, 0.0)).a);
    c = mix(vec4(1.0, 1.0, 1.0, a), c, c.a);
    gl_FragColor = c;
}
