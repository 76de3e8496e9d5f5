// Bloom: the frame times origFactor plus the brightest of twelve samples around the pixel (one and
// two offsets along both axes and the four diagonals) times bloomFactor, so a bright spot glows
// into its neighbours. DIRTY (the camera-dirt bloom) takes its glow from the quarter-size glow
// target instead (texture3, PostBloomGlow.fsh: the brightest pixel of each 4 x 4 block, read
// with linear filtering; PostGlowSize.zw turns the frame's coordinates into it) and adds the
// dirty lens (texture1, brightened by the glow) and the light streaks (texture2, turned by the
// dirt matrix about the reference target's centre, scaled by raysScale). Offsets and the two
// images are in the reference target's coordinates (vEffect).
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform float blurOffsetX;
uniform float blurOffsetY;
uniform vec4 bloomFactor;
#ifdef DIRTY
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform float raysOffsetX;
uniform float raysOffsetY;
uniform float raysScale;
uniform float dirtMatrixXX;
uniform float dirtMatrixXY;
uniform float dirtMatrixYX;
uniform float dirtMatrixYY;
uniform vec4 dirtFactor;
uniform sampler2D texture3;
uniform highp vec4 uGlowSize;
#else
uniform vec4 origFactor;
#endif
uniform highp vec4 uReferenceSize;
varying mediump vec2 vTex;
varying mediump vec2 vEffect;

vec3 tap(vec2 offset)
{
    return texture2D(texture0, vTex + offset * uReferenceSize.zw).rgb;
}

void main()
{
    vec3 frame = texture2D(texture0, vTex).rgb;
#ifdef DIRTY
    vec3 glow = texture2D(texture3, vTex * uGlowSize.zw).rgb;
    vec2 centred = vEffect - vec2(0.5, 0.5);
    vec2 turned = vec2(dirtMatrixXX * centred.x + dirtMatrixYX * centred.y,
                       dirtMatrixXY * centred.x + dirtMatrixYY * centred.y);
    vec3 streaks = texture2D(texture2, turned + vec2(raysOffsetX, raysOffsetY)).rgb * raysScale;
    vec3 dirt = texture2D(texture1, vEffect).rgb * dirtFactor.rgb;
    float light = dot(glow, vec3(0.3, 0.59, 0.11));
    vec3 colour = frame + glow * bloomFactor.rgb * (vec3(1.0) + dirt) + streaks * light * 0.5;
#else
    vec2 dx = vec2(blurOffsetX, 0.0);
    vec2 dy = vec2(0.0, blurOffsetY);
    vec3 glow = max(max(tap(dx), tap(-dx)), max(tap(dy), tap(-dy)));
    glow = max(glow, max(max(tap(2.0 * dx), tap(-2.0 * dx)), max(tap(2.0 * dy), tap(-2.0 * dy))));
    glow = max(glow, max(max(tap(dx + dy), tap(dx - dy)), max(tap(-dx + dy), tap(-dx - dy))));
    vec3 colour = frame * origFactor.rgb + glow * bloomFactor.rgb;
#endif
    gl_FragColor = vec4(colour, 1.0);
}
