// From the first texture to the second by the vertex colour's alpha.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform sampler2D texture1;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;
varying mediump vec2 vTexCoord1;

void main()
{
    gl_FragColor = mix(texture2D(texture0, vTexCoord0), texture2D(texture1, vTexCoord1), vColor.a);
}
