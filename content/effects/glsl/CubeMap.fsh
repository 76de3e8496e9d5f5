// Cube map times vertex colour.
#ifdef GL_ES
precision mediump float;
#endif
uniform samplerCube texture0;
varying lowp vec4 vColor;
varying mediump vec3 vDirection;

void main()
{
    gl_FragColor = textureCube(texture0, vDirection) * vColor;
}
