// The map times the mask, alpha included.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D uDiffuse;
uniform sampler2D uMask;
varying mediump vec2 vMapCoord;
varying mediump vec2 vMaskCoord;

void main()
{
    gl_FragColor = texture2D(uDiffuse, vMapCoord) * texture2D(uMask, vMaskCoord);
}
