// The shadow's colour: black at the material's alpha (the blending darkens what lies below).
#ifdef GL_ES
precision mediump float;
#endif
uniform lowp vec4 DiffuseColor;

void main()
{
    gl_FragColor = DiffuseColor;
}
