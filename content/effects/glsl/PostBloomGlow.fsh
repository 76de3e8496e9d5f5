// The camera-dirt bloom's glow at a quarter of the frame's size: each pixel of the small target is
// the brightest of the 4 x 4 pixels of the frame it covers (vTex lies on the block's middle, the
// taps on the texel centres around it). The bloom reads it back with linear filtering, so a
// bright spot glows into the pixels a few away as the twelve taps around each pixel did.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform highp vec4 uTargetSize;
varying mediump vec2 vTex;

vec3 row(highp vec2 at, highp vec2 step)
{
    vec3 a = max(texture2D(texture0, at - 1.5 * step).rgb, texture2D(texture0, at - 0.5 * step).rgb);
    vec3 b = max(texture2D(texture0, at + 0.5 * step).rgb, texture2D(texture0, at + 1.5 * step).rgb);
    return max(a, b);
}

void main()
{
    highp vec2 texel = vec2(1.0) / uTargetSize.xy;
    highp vec2 dx = vec2(texel.x, 0.0), dy = vec2(0.0, texel.y);
    vec3 glow = max(max(row(vTex - 1.5 * dy, dx), row(vTex - 0.5 * dy, dx)),
                    max(row(vTex + 0.5 * dy, dx), row(vTex + 1.5 * dy, dx)));
    gl_FragColor = vec4(glow, 1.0);
}
