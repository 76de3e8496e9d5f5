// One point in the middle of the viewport, whatever the transforms: the texture-commit draw only
// needs a fragment to be produced.
void main()
{
    gl_PointSize = 1.0;
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
