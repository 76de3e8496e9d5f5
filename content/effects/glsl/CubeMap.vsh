// The object-space position is the cube map's lookup direction.
attribute highp vec4 Vertex;
attribute lowp vec4 Color;
uniform highp mat4 WorldViewProjectionMatrix;
varying lowp vec4 vColor;
varying mediump vec3 vDirection;

void main()
{
    vColor = Color;
    vDirection = Vertex.xyz;
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
