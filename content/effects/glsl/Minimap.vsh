// The map through its matrix (first coordinates), the mask as it is (second coordinates).
attribute highp vec4 Vertex;
attribute mediump vec2 TexCoord0;
attribute mediump vec2 TexCoord1;
uniform highp mat4 WorldViewProjectionMatrix;
uniform mediump mat4 DifMatrix;
varying mediump vec2 vMapCoord;
varying mediump vec2 vMaskCoord;

void main()
{
    vMapCoord = (DifMatrix * vec4(TexCoord0, 0.0, 1.0)).xy;
    vMaskCoord = TexCoord1;
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
