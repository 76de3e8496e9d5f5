// The texture times the vertex colour; ENV_COLOR also times the combiner colour (uEnvColor);
// ALPHA_TEST drops fragments whose alpha is not above AlphaRef.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
#ifdef ENV_COLOR
uniform lowp vec4 uEnvColor;
#endif
#ifdef ALPHA_TEST
uniform mediump float AlphaRef;
#endif
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;

void main()
{
    lowp vec4 colour = texture2D(texture0, vTexCoord0) * vColor;
#ifdef ENV_COLOR
    colour *= uEnvColor;
#endif
#ifdef ALPHA_TEST
    if (colour.a <= AlphaRef)
        discard;
#endif
    gl_FragColor = colour;
}
