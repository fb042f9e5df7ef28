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
    float a = texture2D(u_texture, v_texCoord + vec2(u_step, 0.0)).a;
    a = max(a, texture2D(u_texture, v_texCoord - vec2(u_step, 0.0)).a);
    c = mix(vec4(u_color.rgb, a), c, c.a);
    gl_FragColor = c;
}
