// Position and vertex colour.
attribute highp vec4 Vertex;
attribute lowp vec4 Color;
uniform highp mat4 WorldViewProjectionMatrix;
varying lowp vec4 vColor;

void main()
{
    vColor = Color;
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
