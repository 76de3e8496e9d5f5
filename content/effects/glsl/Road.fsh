// Road surfaces. LIGHT_MAP: the road texture times the light map (texture1, second coordinates).
// SPECULAR_MAP: the road texture brightened by the specular map's alpha (texture1). SUN: the
// sun's glint added, the noise texture (uNoise) over the road coordinates scaled by the sun's
// height (uSunPosition.z). Alpha is the road texture's times the vertex colour's.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform sampler2D texture1;
#ifdef SUN
uniform sampler2D uNoise;
uniform mediump vec3 uSunPosition;
#endif
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;
varying mediump vec2 vTexCoord1;

void main()
{
    lowp vec4 road = texture2D(texture0, vTexCoord0) * vColor;
    lowp vec4 second = texture2D(texture1, vTexCoord1);
#ifdef LIGHT_MAP
    lowp vec3 colour = road.rgb * second.rgb;
#else
    lowp vec3 colour = road.rgb * (1.0 + 0.5 * second.a);
#endif
#ifdef SUN
    colour += texture2D(uNoise, vTexCoord0 * 4.0).rgb * clamp(uSunPosition.z, 0.0, 1.0) * 0.5;
#endif
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), road.a);
}
