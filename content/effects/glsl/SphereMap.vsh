// Position, normal and base texture coordinates; the reflection's sphere-map coordinates from the
// reflected view direction in eye space (the camera looks along +z).
attribute highp vec4 Vertex;
attribute mediump vec3 Normal;
attribute mediump vec2 TexCoord0;
uniform highp mat4 WorldViewProjectionMatrix;
uniform highp mat4 WorldViewMatrix;
varying mediump vec2 vTexCoord0;
varying mediump vec2 vSphere;
varying mediump float vFacing;

void main()
{
    mediump vec3 eye = normalize((WorldViewMatrix * Vertex).xyz);
    mediump vec3 n = normalize(mat3(WorldViewMatrix) * Normal);
    mediump vec3 r = reflect(eye, n);
    mediump float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z - 1.0) * (r.z - 1.0));
    vSphere = r.xy / max(m, 0.0001) + 0.5;
    vFacing = abs(dot(eye, n));
    vTexCoord0 = TexCoord0;
    gl_Position = WorldViewProjectionMatrix * Vertex;
}
