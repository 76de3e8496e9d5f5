// The glow (texture0) in the light's colour, stronger where the lens dirt (texture1, sampled at
// the screen position through ViewportSizeInv) lies; added to the frame.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform vec2 ViewportSizeInv;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;

void main()
{
    vec4 glow = texture2D(texture0, vTexCoord0) * vColor;
    vec3 dirt = texture2D(texture1, gl_FragCoord.xy * ViewportSizeInv).rgb;
    gl_FragColor = vec4(glow.rgb * glow.a * (vec3(0.7) + 0.6 * dirt), 1.0);
}
