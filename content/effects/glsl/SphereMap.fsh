// Body or window colour (texture0 times DiffuseColor) with the sphere-map reflection (texture1)
// added: stronger towards grazing angles (SpecularPower shapes the rise), scaled by Contrast and
// never below minReflection. MENU shows the reflection brighter, as the garage lighting does.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform lowp vec4 DiffuseColor;
uniform mediump float minReflection;
uniform mediump float SpecularPower;
uniform mediump float Contrast;
varying mediump vec2 vTexCoord0;
varying mediump vec2 vSphere;
varying mediump float vFacing;

void main()
{
    lowp vec4 base = texture2D(texture0, vTexCoord0) * DiffuseColor;
    lowp vec3 reflection = texture2D(texture1, vSphere).rgb;
    mediump float rise = pow(clamp(1.0 - vFacing, 0.0, 1.0), max(SpecularPower, 1.0) * 0.1);
    mediump float amount = (0.35 + 0.65 * rise) * Contrast;
#ifdef MENU
    amount += 0.15;
#endif
    amount = clamp(max(amount, minReflection), 0.0, 1.0);
    gl_FragColor = vec4(clamp(base.rgb + reflection * amount, 0.0, 1.0), base.a);
}
