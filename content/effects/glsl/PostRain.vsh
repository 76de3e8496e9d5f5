// A screen rain drop: position in pixels, the colour target's coordinates (read as the quad's,
// see PostQuad.vsh), the drop's own coordinates and its fade (alpha / 255, 1).
attribute highp vec4 Vertex;
attribute mediump vec2 TexCoord0;
attribute mediump vec2 TexCoord1;
attribute mediump vec2 TexCoord2;
uniform highp mat4 WorldViewProjectionMatrix;
varying mediump vec2 vScreen;
varying mediump vec2 vDrop;
varying mediump vec2 vFade;

void main()
{
    gl_Position = WorldViewProjectionMatrix * Vertex;
    vec4 origin = WorldViewProjectionMatrix * vec4(0.0, 0.0, 0.0, 1.0);
    gl_Position.xy -= (origin.xy / origin.w - vec2(-1.0, 1.0)) * gl_Position.w;
    vScreen = TexCoord0;
    vDrop = TexCoord1;
    vFade = TexCoord2;
}
