// A projected car shadow: position only.
attribute highp vec4 Vertex;
uniform highp mat4 WorldViewProjectionMatrix;

void main()
{
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
