// Shape test helpers: a render handler that records style and draw calls, triangle geometry of
// meshes (coverage and area), and shapes built from paths in code.
#pragma once

#include "PlayerDefsTestSupport.h"

#include "swfplayer/shape_definition.h"

#include <string>
#include <vector>

namespace shapetest {

struct call {
    std::string m_op; // "fill_color", "fill_bitmap", "line_color", "line_width", "tris", "strip", "lines", "matrix"
    swfplayer::rgba m_color;
    float m_width = 0;
    swfplayer::bitmap_info* m_bitmap = nullptr;
    swfplayer::matrix m_matrix;
    bool m_wrap = false;
    std::vector<float> m_coords;
    std::vector<std::uint16_t> m_indices;
};

struct draw_recorder : swfdefs::recording_render_handler {
    void set_matrix(const swfplayer::matrix& m) override;
    void fill_style_color(int side, swfplayer::rgba c) override;
    void fill_style_bitmap(int side, swfplayer::bitmap_info* b, const swfplayer::matrix& m, bool wrap) override;
    void line_style_color(swfplayer::rgba c) override;
    void line_style_width(float w) override;
    void draw_indexed_triangles(const float* coords, int vertex_count, const std::uint16_t* indices,
                                int index_count) override;
    void draw_triangle_strip(const float* coords, int vertex_count) override;
    void draw_line_strip(const float* coords, int vertex_count) override;
    // The ops in order, e.g. "fill_color tris line_color line_width lines".
    std::string ops() const;
    std::vector<call> m_log;
};

struct scoped_recorder {
    scoped_recorder() { swfplayer::set_render_handler(&handler); }
    ~scoped_recorder() { swfplayer::set_render_handler(nullptr); }
    draw_recorder handler;
};

struct triangle {
    float x[3], y[3];
};

// Triangles of an indexed mesh (its continuation meshes included) or of a triangle strip.
std::vector<triangle> mesh_triangles(const swfplayer::fill_mesh* mesh);
std::vector<triangle> strip_triangles(const std::vector<float>& strip);
double area_of(const std::vector<triangle>& tris);
// Triangles whose inside (edges excluded) holds the point.
int cover_count(const std::vector<triangle>& tris, float x, float y);

// A path of straight edges through the points (twips) with the styles.
swfplayer::shape_path polyline(std::vector<float> xy, int fill0, int fill1 = 0, int line = 0);
// A shape definition without a player holding the paths, with solid fills and lines of the
// counts given, and bounds covering the points.
swfplayer::smart_ptr<swfplayer::shape_definition> make_shape(std::vector<swfplayer::shape_path> paths,
                                                             int fills = 1, int lines = 0);

} // namespace shapetest
