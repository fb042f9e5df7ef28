#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;

void main()
{
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c = vec4(g, g, g, c.a);
    gl_FragColor = c;
}
