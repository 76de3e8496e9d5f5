// The neon ground glow: position and the glow texture's coordinates.
attribute highp vec4 Vertex;
attribute mediump vec2 TexCoord0;
uniform highp mat4 WorldViewProjectionMatrix;
varying mediump vec2 vTexCoord0;

void main()
{
    vTexCoord0 = TexCoord0;
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
