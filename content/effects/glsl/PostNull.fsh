// The plain copy of the colour target.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
varying mediump vec2 vTex;

void main()
{
    gl_FragColor = vec4(texture2D(texture0, vTex).rgb, 1.0);
}
