// Position, vertex colour and one set of texture coordinates, transformed by the texture
// matrix unless NO_TEXTURE_MATRIX.
attribute highp vec4 Vertex;
attribute lowp vec4 Color;
attribute mediump vec2 TexCoord0;
uniform highp mat4 WorldViewProjectionMatrix;
#ifndef NO_TEXTURE_MATRIX
uniform mediump mat4 TextureMatrix0;
#endif
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;

void main()
{
    vColor = Color;
#ifdef NO_TEXTURE_MATRIX
    vTexCoord0 = TexCoord0;
#else
    vTexCoord0 = (TextureMatrix0 * vec4(TexCoord0, 0.0, 1.0)).xy;
#endif
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
