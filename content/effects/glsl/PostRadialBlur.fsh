// Radial blur: eight samples from the pixel towards the centre (center_x, center_y), spread over
// scale times the distance to it. The centre is in the reference target's coordinates (vEffect).
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform float center_x;
uniform float center_y;
uniform float scale;
uniform highp vec4 uReferenceSize;
varying mediump vec2 vTex;
varying mediump vec2 vEffect;

void main()
{
    vec2 toCentre = (vec2(center_x, center_y) - vEffect) * scale * uReferenceSize.zw;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 8; ++i)
        sum += texture2D(texture0, vTex + toCentre * (float(i) / 8.0)).rgb;
    gl_FragColor = vec4(sum / 8.0, 1.0);
}
