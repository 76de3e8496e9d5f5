// The glow texture tinted by the neon colour.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D uDiff;
uniform lowp vec4 uNeonColor;
varying mediump vec2 vTexCoord0;

void main()
{
    gl_FragColor = texture2D(uDiff, vTexCoord0) * uNeonColor;
}
