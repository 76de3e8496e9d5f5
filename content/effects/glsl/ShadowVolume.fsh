// Colour writes are off while volumes are drawn; only the stencil counts.
#ifdef GL_ES
precision mediump float;
#endif

void main()
{
    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
