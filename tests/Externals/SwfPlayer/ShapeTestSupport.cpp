/*
 * Records what gets drawn and turns it into geometry that tests can measure. The recorder's
 * handler methods append one entry per call to m_log, so the log keeps the drawing order, and
 * ops() condenses it into one string. Strip coordinates and fill_mesh chains become plain triangle
 * lists, which area_of and cover_count then measure. For input, polyline builds one path and
 * make_shape gathers paths into a definition with matching bounds.
 */
#include "ShapeTestSupport.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace shapetest {

using namespace swfplayer;

void draw_recorder::set_matrix(const matrix& m) {
    call c;
    c.m_op = "matrix";
    c.m_matrix = m;
    m_log.push_back(c);
}

void draw_recorder::fill_style_color(int, rgba col) {
    call c;
    c.m_op = "fill_color";
    c.m_color = col;
    m_log.push_back(c);
}

void draw_recorder::fill_style_bitmap(int, bitmap_info* b, const matrix& m, bool wrap) {
    call c;
    c.m_op = "fill_bitmap";
    c.m_bitmap = b;
    c.m_matrix = m;
    c.m_wrap = wrap;
    m_log.push_back(c);
}

void draw_recorder::line_style_color(rgba col) {
    call c;
    c.m_op = "line_color";
    c.m_color = col;
    m_log.push_back(c);
}

void draw_recorder::line_style_width(float w) {
    call c;
    c.m_op = "line_width";
    c.m_width = w;
    m_log.push_back(c);
}

void draw_recorder::draw_indexed_triangles(const float* coords, int vertex_count, const std::uint16_t* indices,
                                           int index_count) {
    call c;
    c.m_op = "tris";
    // Coordinates are x, y pairs, so 3 vertices are 6 floats. They are copied, which keeps the log
    // valid after the caller's buffer is gone.
    c.m_coords.assign(coords, coords + 2 * vertex_count);
    c.m_indices.assign(indices, indices + index_count);
    m_log.push_back(c);
}

void draw_recorder::draw_triangle_strip(const float* coords, int vertex_count) {
    call c;
    c.m_op = "strip";
    c.m_coords.assign(coords, coords + 2 * vertex_count);
    m_log.push_back(c);
}

void draw_recorder::draw_line_strip(const float* coords, int vertex_count) {
    call c;
    c.m_op = "lines";
    c.m_coords.assign(coords, coords + 2 * vertex_count);
    m_log.push_back(c);
}

std::string draw_recorder::ops() const {
    std::string out;
    for (const call& c : m_log) {
        if (c.m_op == "matrix") continue;
        if (!out.empty()) out += ' ';
        out += c.m_op;
    }
    return out;
}

std::vector<triangle> mesh_triangles(const fill_mesh* mesh) {
    std::vector<triangle> out;
    for (; mesh; mesh = mesh->m_next) {
        // A trailing incomplete triple is dropped: 7 indices give two triangles. A null mesh gives
        // an empty list.
        for (int i = 0; i + 2 < mesh->m_indices.size(); i += 3) {
            triangle t;
            for (int k = 0; k < 3; k++) {
                // Indices count vertices within their own mesh of the chain, not across it.
                t.x[k] = mesh->m_vertices[2 * mesh->m_indices[i + k]];
                t.y[k] = mesh->m_vertices[2 * mesh->m_indices[i + k] + 1];
            }
            out.push_back(t);
        }
    }
    return out;
}

std::vector<triangle> strip_triangles(const std::vector<float>& strip) {
    std::vector<triangle> out;
    const int n = static_cast<int>(strip.size() / 2);
    // Each vertex after the second closes a triangle with the two before it: 5 vertices give 3.
    // Winding alternates along a strip and is left so, since area_of and cover_count accept both
    // directions.
    for (int i = 0; i + 2 < n; i++) {
        triangle t;
        for (int k = 0; k < 3; k++) {
            t.x[k] = strip[2 * (i + k)];
            t.y[k] = strip[2 * (i + k) + 1];
        }
        out.push_back(t);
    }
    return out;
}

namespace {
double signed_area(const triangle& t) {
    return 0.5 * ((static_cast<double>(t.x[1]) - t.x[0]) * (static_cast<double>(t.y[2]) - t.y[0]) -
                  (static_cast<double>(t.x[2]) - t.x[0]) * (static_cast<double>(t.y[1]) - t.y[0]));
}
} // namespace

double area_of(const std::vector<triangle>& tris) {
    double a = 0;
    // The absolute value keeps triangles of opposite winding from cancelling out. Overlaps count
    // once per triangle, so a mesh that covers a spot twice shows a larger area.
    for (const triangle& t : tris) a += std::fabs(signed_area(t));
    return a;
}

int cover_count(const std::vector<triangle>& tris, float x, float y) {
    int n = 0;
    for (const triangle& t : tris) {
        double d[3];
        for (int k = 0; k < 3; k++) {
            const int j = (k + 1) % 3;
            // The sign tells on which side of edge k the point lies. For (0,0), (4,0), (0,4) and
            // the point (1,1) the values are 4, 8, 4: inside.
            d[k] = (static_cast<double>(t.x[j]) - t.x[k]) * (static_cast<double>(y) - t.y[k]) -
                   (static_cast<double>(t.y[j]) - t.y[k]) * (static_cast<double>(x) - t.x[k]);
        }
        // A point on an edge gives a zero and is not counted, so test points should stay off the
        // seams between triangles.
        const bool pos = d[0] > 0 && d[1] > 0 && d[2] > 0;
        const bool neg = d[0] < 0 && d[1] < 0 && d[2] < 0;
        if (pos || neg) n++;
    }
    return n;
}

// Needs at least one point, as xy[0] and xy[1] are read unchecked. The path is not closed: repeat
// the first point at the end for a closed outline.
shape_path polyline(std::vector<float> xy, int fill0, int fill1, int line) {
    shape_path p;
    p.m_fill0 = fill0;
    p.m_fill1 = fill1;
    p.m_line = line;
    p.m_ax = xy[0];
    p.m_ay = xy[1];
    // Putting the control point on the end point makes the edge straight.
    for (std::size_t i = 2; i + 1 < xy.size(); i += 2) p.m_edges.push_back(edge(xy[i], xy[i + 1], xy[i], xy[i + 1]));
    return p;
}

smart_ptr<shape_definition> make_shape(std::vector<shape_path> paths, int fills, int lines) {
    smart_ptr<shape_definition> s(new shape_definition(nullptr));
    for (int i = 0; i < fills; i++) {
        fill_style f;
        // Red tells the fills apart: 10, 20, 30 and so on, up to 250 for the 25th; the next would
        // wrap to 4.
        f.m_color = rgba(static_cast<std::uint8_t>(10 * (i + 1)), 0, 0, 255);
        s->get_fill_styles().push_back(f);
    }
    for (int i = 0; i < lines; i++) {
        stroke_style l;
        l.m_width = static_cast<std::uint16_t>(20 * (i + 1));
        s->get_line_styles().push_back(l);
    }
    bool any = false;
    rect b;
    auto add = [&](float x, float y) {
        // The first point starts the box, so the origin is not included by accident.
        if (!any) {
            b = rect(x, x, y, y);
            any = true;
        }
        b.m_x_min = std::min(b.m_x_min, x);
        b.m_x_max = std::max(b.m_x_max, x);
        b.m_y_min = std::min(b.m_y_min, y);
        b.m_y_max = std::max(b.m_y_max, y);
    };
    for (const shape_path& p : paths) {
        add(p.m_ax, p.m_ay);
        for (const edge& e : p.m_edges) {
            // A quadratic curve stays within the hull of its end and control points, so the box
            // holds it, perhaps loosely. Line widths are not added.
            add(e.m_cx, e.m_cy);
            add(e.m_ax, e.m_ay);
        }
        s->get_paths().push_back(p);
    }
    s->set_bound(b);
    return s;
}

} // namespace shapetest
