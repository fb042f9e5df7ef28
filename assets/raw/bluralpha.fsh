#ifdef GL_ES
precision mediump float;
#endif

varying vec2 v_texCoord;
varying vec4 v_color;
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform float u_alpha;
uniform float u_step;
uniform float u_time;
uniform float u_saturation;
uniform float u_lightness;

void main()
{
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    c = (c + texture2D(u_texture, v_texCoord + vec2(u_step, 0.0))
         + texture2D(u_texture, v_texCoord - vec2(u_step, 0.0))) / 3.0;
    c.a *= u_alpha;
    gl_FragColor = c;
}
