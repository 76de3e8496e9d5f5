// Shape tessellation through the GLU polygon tessellator: curves flattened to a tolerance, the
// boundary pieces of each fill style stitched into contours and filled by the odd winding rule
// into indexed meshes, line styles turned into stroke strips. The same wrapper intersects
// triangles for the mask code of the render handler.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/swfplayer_alloc.h"

#include <cstdint>

struct GLUtesselator;

namespace swfplayer {

class shape_definition;
struct mesh_bundle;

class polygon_tessellator : public swfplayer_object {
public:
    // Primitive kinds of the callback groups (the OpenGL values), and 3 for polylines.
    enum { LINE_LOOP = 2, POLYLINE = 3, TRIANGLES = 4, TRIANGLE_STRIP = 5, TRIANGLE_FAN = 6 };
    // Indices are 16-bit: an indexed emission keeps at most this many vertices per mesh.
    static constexpr int MAX_MESH_VERTICES = 65536;

    // Winding ABS_GEQ_TWO when intersect is set, else ODD.
    polygon_tessellator(bool strip_output, bool boundary_only, bool intersect);
    ~polygon_tessellator();
    polygon_tessellator(const polygon_tessellator&) = delete;
    polygon_tessellator& operator=(const polygon_tessellator&) = delete;

    // Empties every output array.
    void reset();
    // The end of a callback group: its points converted into the output.
    void end_group();

    // A finished run of an indexed emission that passed MAX_MESH_VERTICES.
    struct part : swfplayer_object {
        array<float> m_points;
        array<std::uint16_t> m_indices;
    };

    int m_group_kind = TRIANGLES;
    array<float> m_group_points;     // x, y pairs
    array<float> m_output_points;    // x, y pairs
    array<std::uint16_t> m_output_indices;
    array<part*> m_parts;
    bool m_boundary_only;
    bool m_strip_output;
    GLUtesselator* m_tess;

private:
    void end_group_indexed();
    void end_group_strip();
    // Moves the output so far into a finished part.
    void close_part();
    void append_point(int i);
};

// Fills an empty mesh bundle from the shape's paths. A tolerance that is not a positive finite
// number becomes 1.0.
void tessellate_shape(mesh_bundle* bundle, const shape_definition* shape, float tolerance);

// Strip output, no boundary-only, intersect winding: for the mask code.
polygon_tessellator* create_clip_tessellator();
void destroy_clip_tessellator(polygon_tessellator* t);
// a and b are three x, y pairs each; out becomes one triangle strip covering their overlap.
void intersect_triangles(polygon_tessellator* t, const float* a, const float* b, array<float>* out);

// Vertex pool entries in use by the last polygon (for tests).
int tessellator_pool_used();
// Segments a curve is flattened into at most: 2^16.
constexpr int MAX_CURVE_DEPTH = 16;

} // namespace swfplayer
