// The map through its matrix (first coordinates), the mask as it is (second coordinates). The
// engine's texture matrices keep the 2D translation in elements 8 and 9, so the coordinate is
// (u, v, 1, 0).
attribute highp vec4 Vertex;
attribute mediump vec2 TexCoord0;
attribute mediump vec2 TexCoord1;
uniform highp mat4 WorldViewProjectionMatrix;
uniform mediump mat4 DifMatrix;
varying mediump vec2 vMapCoord;
varying mediump vec2 vMaskCoord;

void main()
{
    vMapCoord = (DifMatrix * vec4(TexCoord0, 1.0, 0.0)).xy;
    vMaskCoord = TexCoord1;
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
