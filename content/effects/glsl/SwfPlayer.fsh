// Movie fragments: the vertex colour times the texture plus DiffuseColor, which is (1, 1, 1, 0)
// for alpha-only textures (their texels read (0, 0, 0, a)) and 0 otherwise. The blend looks
// shape the result for the framebuffer blend of their technique:
//   MULTIPLY  rgb = mix(1, c.rgb, c.a), a = 1    blended destination colour x source
//   SCREEN    rgb = c.rgb c.a, a = c.a           blended one, 1 - source colour
//   OVERLAY   rgb = mix(0.5, c.rgb, c.a), a = 0.5  blended destination colour, source colour
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
uniform lowp vec4 DiffuseColor;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord0;

void main()
{
    lowp vec4 c = vColor * (texture2D(texture0, vTexCoord0) + DiffuseColor);
#if defined(MULTIPLY)
    gl_FragColor = vec4(mix(vec3(1.0), c.rgb, c.a), 1.0);
#elif defined(SCREEN)
    gl_FragColor = vec4(c.rgb * c.a, c.a);
#elif defined(OVERLAY)
    gl_FragColor = vec4(mix(vec3(0.5), c.rgb, c.a), 0.5);
#else
    gl_FragColor = c;
#endif
}
