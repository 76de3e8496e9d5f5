// Texture times vertex colour. The alpha is the vertex colour's unless TEXTURE_ALPHA, which
// multiplies in the texture's; MATERIAL_COLOR multiplies everything by the diffuse colour.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
#ifdef MATERIAL_COLOR
uniform lowp vec4 DiffuseColor;
#endif
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;

void main()
{
    lowp vec4 texel = texture2D(texture0, vTexCoord0);
#ifdef TEXTURE_ALPHA
    lowp vec4 color = texel * vColor;
#else
    lowp vec4 color = vec4(texel.rgb * vColor.rgb, vColor.a);
#endif
#ifdef MATERIAL_COLOR
    color *= DiffuseColor;
#endif
    gl_FragColor = color;
}
