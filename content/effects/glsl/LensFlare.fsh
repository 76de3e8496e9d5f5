// The atlas cell times the vertex colour.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;

void main()
{
    gl_FragColor = texture2D(texture0, vTexCoord0) * vColor;
}
