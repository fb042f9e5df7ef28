#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform int u_color_red;
uniform int u_color_blue;

void main()
{
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    c = c.a > 0.0 ? vec4(float(u_color_red) / 255.0, 0.0, float(u_color_blue) / 255.0, 1.0)
               : vec4(0.0);
    gl_FragColor = c;
}
