// Samples the texture of one kind once; the pass blends with factors zero and one, so the frame
// stays as it was. OpenGL ES 2.0 has no 3D or rectangle samplers: those techniques sample a 2D
// stand-in, which no texture of theirs can be set into.
#ifdef GL_ES
precision mediump float;
#endif
#if defined(MAP_CUBE)
uniform samplerCube MapCube;
#elif defined(MAP_3D)
uniform sampler2D Map3D;
#elif defined(MAP_RECT)
uniform sampler2D MapRect;
#else
uniform sampler2D Map2D;
#endif

void main()
{
#if defined(MAP_CUBE)
    gl_FragColor = textureCube(MapCube, vec3(0.0, 0.0, 1.0));
#elif defined(MAP_3D)
    gl_FragColor = texture2D(Map3D, vec2(0.5, 0.5));
#elif defined(MAP_RECT)
    gl_FragColor = texture2D(MapRect, vec2(0.5, 0.5));
#else
    gl_FragColor = texture2D(Map2D, vec2(0.5, 0.5));
#endif
}
