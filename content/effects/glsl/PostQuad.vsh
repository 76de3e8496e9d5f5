// The post effects' full-screen quad: position in pixels (the 2D projection), the colour target's
// coordinates as the quad carries them. The quad is put on the pixel grid (the 2D projection's
// sub-pixel offset taken out) and the half-texel offset of the coordinates taken out. The driver
// turns the projection over while it draws into a target, so the target holds the frame with its
// first row at v = 0, the way the quad's coordinates run from the screen's top; the projection's
// origin is then the bottom left corner instead of the top left one (the glow's pass draws into
// a target). PostTargetSize is
// (target width, target height, drawn width, drawn height) in pixels; PostReferenceSize is
// (reference width, reference height, reference / target width, reference / target height):
// vEffect is the pixel in the reference target's coordinates, those the effects' offsets,
// centres and overlay images are given in.
attribute highp vec4 Vertex;
attribute mediump vec2 TexCoord0;
uniform highp mat4 WorldViewProjectionMatrix;
uniform highp vec4 uTargetSize;
uniform highp vec4 uReferenceSize;
varying mediump vec2 vTex;
varying mediump vec2 vEffect;

void main()
{
    gl_Position = WorldViewProjectionMatrix * Vertex;
    vec4 origin = WorldViewProjectionMatrix * vec4(0.0, 0.0, 0.0, 1.0);
    vec2 corner = vec2(-1.0, origin.y > 0.0 ? 1.0 : -1.0);
    gl_Position.xy -= (origin.xy / origin.w - corner) * gl_Position.w;
    vec2 t = TexCoord0 - vec2(0.5) / uTargetSize.xy;
    vTex = t;
    vEffect = t / uReferenceSize.zw;
}
