#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_time;

void main()
{
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    c.rgb = mix(c.rgb, vec3(1.0), 0.5 + 0.5 * sin(u_time * 10.0));
    gl_FragColor = c;
}
