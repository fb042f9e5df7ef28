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
    c.rgb = mix(c.rgb, vec3(1.0), 0.5 + 0.5 * sin(u_time * 10.0));
    gl_FragColor = c;
}
