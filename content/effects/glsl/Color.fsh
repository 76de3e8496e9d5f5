// Vertex colour; MATERIAL_COLOR multiplies by the material's diffuse colour.
#ifdef GL_ES
precision mediump float;
#endif
#ifdef MATERIAL_COLOR
uniform lowp vec4 DiffuseColor;
#endif
varying lowp vec4 vColor;

void main()
{
#ifdef MATERIAL_COLOR
    gl_FragColor = vColor * DiffuseColor;
#else
    gl_FragColor = vColor;
#endif
}
