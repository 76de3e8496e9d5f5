// The road texture's coordinates through TextureMatrix0, the second set as it is (light map or
// specular map), and the vertex colour.
attribute highp vec4 Vertex;
attribute lowp vec4 Color;
attribute mediump vec2 TexCoord0;
attribute mediump vec2 TexCoord1;
uniform highp mat4 WorldViewProjectionMatrix;
uniform mediump mat4 TextureMatrix0;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;
varying mediump vec2 vTexCoord1;

void main()
{
    vColor = Color;
    vTexCoord0 = (TextureMatrix0 * vec4(TexCoord0, 0.0, 1.0)).xy;
    vTexCoord1 = TexCoord1;
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
