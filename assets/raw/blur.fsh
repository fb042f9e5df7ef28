#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform vec2 u_stepSize;

void main()
{
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    vec2 d = vec2(1.0) / u_stepSize;
    c = (c + texture2D(u_texture, v_texCoord + d) + texture2D(u_texture, v_texCoord - d)) / 3.0;
    gl_FragColor = c;
}
