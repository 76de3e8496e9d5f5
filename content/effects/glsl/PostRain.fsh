// A rain drop on the lens: the frame seen through the drop's normal map (texture1), shifted by
// the normal (in the reference target's coordinates), a little brighter, blended by the map's
// alpha times the drop's fade.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform highp vec4 uReferenceSize;
varying mediump vec2 vScreen;
varying mediump vec2 vDrop;
varying mediump vec2 vFade;

void main()
{
    vec4 n = texture2D(texture1, vDrop);
    vec2 bend = (n.xy * 2.0 - 1.0) * 0.04;
    vec3 seen = texture2D(texture0, vScreen + bend * uReferenceSize.zw).rgb * 1.15 + vec3(0.04);
    gl_FragColor = vec4(seen, n.a * vFade.x);
}
