#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_saturation;
uniform float u_lightness;

void main()
{
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = clamp(mix(vec3(l), c.rgb, u_saturation) + u_lightness, 0.0, 1.0);
    gl_FragColor = c;
}
