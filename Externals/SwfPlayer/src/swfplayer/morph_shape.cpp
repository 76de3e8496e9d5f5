/*
 * Loads a shape that blends between a start and an end form, and draws it at the ratio of the
 * instance. Reading fills two inner shapes, first from interleaved style pairs and then from their
 * outlines, and sizes this shape's own styles, paths and edges after the start shape. Drawing
 * first overwrites those own arrays with values for the current ratio and then tessellates them,
 * so interpolate has to run before mesh_for_ratio. Instances share the definition, and a draw
 * leaves its geometry and mesh behind for the next one.
 */
#include "swfplayer/character.h"
#include "swfplayer/fill_style.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/shape_tessellator.h"
#include "swfplayer/stream.h"

#include <algorithm>
#include <cmath>

namespace swfplayer {

morph_shape_definition::morph_shape_definition(player* p)
    : shape_definition(p), m_shape1(new shape_definition(p)), m_shape2(new shape_definition(p)) {}

morph_shape_definition::~morph_shape_definition() { delete m_mesh; }

// Reads one fill for both shapes at once. The type is stored a single time in the data and applies
// to both, while colours, matrices and gradient records come in pairs, start before end. A type
// not handled here reads nothing beyond its type byte.
void morph_shape_definition::read_fill_pair(stream* in, int tag_type, movie_definition_sub* m, fill_style* start,
                                            fill_style* end) {
    const int type = in->read_u8();
    start->m_type = type;
    end->m_type = type;
    if (type == fill_style::SOLID) {
        start->m_color.read_rgba(in);
        end->m_color.read_rgba(in);
        return;
    }
    if (type == fill_style::LINEAR_GRADIENT || type == fill_style::RADIAL_GRADIENT) {
        matrix start_matrix, end_matrix;
        start_matrix.read(in);
        end_matrix.read(in);
        start->set_gradient_matrix(start_matrix);
        end->set_gradient_matrix(end_matrix);
        // Each record pair is ten bytes; the count is bounded by what the tag holds.
        int n = std::min(static_cast<int>(in->read_u8()), bytes_left_in_tag(in) / 10);
        start->m_gradients.resize(n);
        end->m_gradients.resize(n);
        for (int i = 0; i < n; i++) {
            start->m_gradients[i].read(in, tag_type);
            end->m_gradients[i].read(in, tag_type);
        }
        if (n > 0) {
            // A gradient fill also gets a plain colour, that of its first record; with no records
            // the colour stays as it was.
            start->m_color = start->m_gradients[0].m_color;
            end->m_color = end->m_gradients[0].m_color;
        }
        return;
    }
    if (type == fill_style::BITMAP_REPEAT || type == fill_style::BITMAP_CLIP) {
        const int id = in->read_u16();
        // Both ends share one bitmap and differ in their matrices alone. An unknown id, or no
        // movie to ask, leaves the bitmap null, but the matrices are still read so that the stream
        // stays in step.
        bitmap_character* bitmap = m ? m->find_bitmap_character(id) : nullptr;
        start->m_bitmap_character = bitmap;
        end->m_bitmap_character = bitmap;
        matrix start_matrix, end_matrix;
        start_matrix.read(in);
        end_matrix.read(in);
        // The matrix in the data is stored inverted, so code that uses m_bitmap_matrix must not
        // invert it again.
        start->m_bitmap_matrix.invert(start_matrix);
        end->m_bitmap_matrix.invert(end_matrix);
    }
}

void morph_shape_definition::read(stream* in, int tag_type, bool, movie_definition_sub* m) {
    rect start_bound, end_bound;
    start_bound.read(in);
    end_bound.read(in);
    m_shape1->set_bound(start_bound);
    m_shape2->set_bound(end_bound);
    // Until the first interpolate call the bounds are those of the start shape.
    m_bound = start_bound;
    if (tag_type == 84) {
        rect edge_bound;
        // The two edge bounds are read just to move past them; the second read overwrites the
        // first.
        edge_bound.read(in);
        edge_bound.read(in);
        in->byte_align();
        in->read_bits(6);
        m_uses_non_scaling_strokes = in->read_bit();
        m_uses_scaling_strokes = in->read_bit();
    }
    m_offset = in->read_u32();

    array<fill_style>& start_fills = m_shape1->get_fill_styles();
    array<fill_style>& end_fills = m_shape2->get_fill_styles();
    m_fill_style_count = in->read_u8();
    // A count byte of 0xFF means that the real count follows in 16 bits.
    if (m_fill_style_count == 0xFF) m_fill_style_count = in->read_u16();
    // A fill takes at least its type byte, so a count above the bytes left cannot be real. The cap
    // keeps a damaged count from sizing huge arrays.
    m_fill_style_count = std::min(m_fill_style_count, bytes_left_in_tag(in));
    start_fills.resize(m_fill_style_count);
    end_fills.resize(m_fill_style_count);
    for (int i = 0; i < m_fill_style_count; i++) read_fill_pair(in, tag_type, m, &start_fills[i], &end_fills[i]);

    array<stroke_style>& start_lines = m_shape1->get_line_styles();
    array<stroke_style>& end_lines = m_shape2->get_line_styles();
    m_line_style_count = in->read_u8();
    if (m_line_style_count == 0xFF) m_line_style_count = in->read_u16();
    // The divisor is the smallest size of a line style pair. For tag 84 that is 4 bytes of widths,
    // 2 of flags and 1 of fill type, which makes 7; otherwise it is 4 bytes of widths and two
    // 4-byte colours, which makes 12.
    m_line_style_count = std::min(m_line_style_count, bytes_left_in_tag(in) / (tag_type == 84 ? 7 : 12));
    start_lines.resize(m_line_style_count);
    end_lines.resize(m_line_style_count);
    for (int i = 0; i < m_line_style_count; i++) {
        stroke_style& a = start_lines[i];
        stroke_style& b = end_lines[i];
        a.m_width = in->read_u16();
        b.m_width = in->read_u16();
        if (tag_type == 84) {
            in->read_bits(2); // start cap
            const int join = static_cast<int>(in->read_bits(2));
            const bool has_fill = in->read_bit();
            in->read_bits(11);
            // The extra field is present for this join alone, and leaving it unread would shift
            // whatever follows.
            if (join == 2) in->read_u16(); // miter limit
            if (has_fill) {
                a.m_has_fill = b.m_has_fill = true;
                read_fill_pair(in, tag_type, m, &a.m_fill, &b.m_fill);
                // A stroke with a fill has no colour pair in the data, so the colour reads below
                // must be skipped.
                continue;
            }
        }
        a.m_color.read_rgba(in);
        b.m_color.read_rgba(in);
    }

    m_shape1->read(in, tag_type, false, m);
    // The end shape's records start on a byte boundary, while the start shape's may stop inside a
    // byte.
    in->byte_align();
    m_shape2->read(in, tag_type, false, m);

    // The own shape takes the start shape's structure.
    m_fill_styles.resize(m_shape1->get_fill_styles().size());
    for (int i = 0; i < m_fill_styles.size(); i++)
        m_fill_styles[i].m_gradients.resize(m_shape1->get_fill_styles()[i].m_gradients.size());
    m_line_styles.resize(m_shape1->get_line_styles().size());
    const array<shape_path>& start_paths = m_shape1->get_paths();
    m_paths.resize(start_paths.size());
    // The edge counts come from the start shape and stay fixed, so interpolate can write in place
    // without resizing.
    for (int i = 0; i < m_paths.size(); i++) m_paths[i].m_edges.resize(start_paths[i].m_edges.size());
}

// Fills the own bounds, styles and paths with start + (end - start) * t, so 0 gives the start
// shape and 1 the end shape. The ratio is not clamped here. The loops run over the start shape's
// counts, and where the end shape has fewer entries the start value stands in for the missing one.
void morph_shape_definition::interpolate(float t) {
    const rect& a = m_shape1->get_bound_rect();
    const rect& b = m_shape2->get_bound_rect();
    m_bound.m_x_min = a.m_x_min + (b.m_x_min - a.m_x_min) * t;
    m_bound.m_x_max = a.m_x_max + (b.m_x_max - a.m_x_max) * t;
    m_bound.m_y_min = a.m_y_min + (b.m_y_min - a.m_y_min) * t;
    m_bound.m_y_max = a.m_y_max + (b.m_y_max - a.m_y_max) * t;

    const array<fill_style>& fa = m_shape1->get_fill_styles();
    const array<fill_style>& fb = m_shape2->get_fill_styles();
    for (int i = 0; i < m_fill_styles.size(); i++) m_fill_styles[i].interpolate(fa[i], i < fb.size() ? fb[i] : fa[i], t);

    const array<stroke_style>& la = m_shape1->get_line_styles();
    const array<stroke_style>& lb = m_shape2->get_line_styles();
    for (int i = 0; i < m_line_styles.size(); i++) {
        const stroke_style& sa = la[i];
        const stroke_style& sb = i < lb.size() ? lb[i] : la[i];
        // Adding 0.5 makes the cast below round to nearest: widths 20 and 41 at ratio 0.5 give
        // 30.5 + 0.5 = 31.
        float w = (static_cast<float>(sb.m_width) - static_cast<float>(sa.m_width)) * t + sa.m_width + 0.5f;
        // Written as a negated test so that it also catches NaN, which clamp would let through to
        // the integer cast.
        if (!(w >= 0.0f)) w = 0.0f;
        m_line_styles[i].m_width = static_cast<std::uint16_t>(std::clamp(w, 0.0f, 65535.0f));
        m_line_styles[i].m_color.interpolate(sa.m_color, sb.m_color, t);
    }

    const array<shape_path>& pa = m_shape1->get_paths();
    const array<shape_path>& pb = m_shape2->get_paths();
    auto lerp = [t](float x, float y) { return x + (y - x) * t; };
    // The end shape is walked as one run of edges, whatever its path borders, because the two
    // shapes may split their edges differently. With start paths of 2 and 2 edges against end
    // paths of 3 and 1, the first edge of the second start path pairs with the third edge of the
    // first end path.
    int end_path = 0, end_edge = 0;
    for (int i = 0; i < m_paths.size(); i++) {
        const shape_path& src = pa[i];
        shape_path& dst = m_paths[i];
        dst.m_line = src.m_line;
        dst.m_fill0 = src.m_fill1;
        dst.m_fill1 = src.m_fill0;
        dst.m_new_shape = src.m_new_shape;
        // Skip end paths whose edges are used up (or that have none).
        while (end_path < pb.size() && end_edge >= pb[end_path].m_edges.size()) {
            end_path++;
            end_edge = 0;
        }
        float ex = src.m_ax, ey = src.m_ay;
        if (end_path < pb.size()) {
            const shape_path& e = pb[end_path];
            // The matching start point is where the end shape's pen stands: the path's own start
            // before its first edge, or else the anchor of the edge used last.
            ex = end_edge == 0 ? e.m_ax : e.m_edges[end_edge - 1].m_ax;
            ey = end_edge == 0 ? e.m_ay : e.m_edges[end_edge - 1].m_ay;
        }
        dst.m_ax = lerp(src.m_ax, ex);
        dst.m_ay = lerp(src.m_ay, ey);
        for (int j = 0; j < dst.m_edges.size(); j++) {
            const edge& s = src.m_edges[j];
            // Checked again for each edge, since an end path can run out in the middle of a start
            // path.
            while (end_path < pb.size() && end_edge >= pb[end_path].m_edges.size()) {
                end_path++;
                end_edge = 0;
            }
            // An end shape with fewer edges leaves the rest where the start shape has them.
            const edge& e = end_path < pb.size() ? pb[end_path].m_edges[end_edge] : s;
            if (end_path < pb.size()) end_edge++;
            dst.m_edges[j] = edge(lerp(s.m_cx, e.m_cx), lerp(s.m_cy, e.m_cy), lerp(s.m_ax, e.m_ax), lerp(s.m_ay, e.m_ay));
        }
    }
}

// Returns a mesh owned by this definition, valid until a call with another ratio deletes it. The
// ratio alone decides whether the mesh is kept; the tolerance counts when one is built. The mesh
// is made from the own paths, which must already be interpolated for the same ratio.
mesh_bundle* morph_shape_definition::mesh_for_ratio(float t, float tolerance) {
    if (t != m_last_ratio || !m_mesh) {
        delete m_mesh;
        m_mesh = nullptr;
        m_last_ratio = t;
        m_mesh = new mesh_bundle;
        tessellate_shape(m_mesh, this, tolerance);
        m_tessellations++;
    }
    return m_mesh;
}

void morph_shape_definition::display(character* instance) {
    const float t = instance->get_ratio();
    interpolate(t);
    const matrix& m = instance->get_world_matrix();
    const cxform& cx = instance->get_world_cxform();
    character* parent = instance->get_parent();
    float s = parent ? parent->get_screen_scale() : 1.0f;
    // The negated test turns NaN away as well as zero and negative scales.
    if (!(s > 0.0f) || !std::isfinite(s)) s = 1.0f;
    const double row0 = static_cast<double>(m.m_[0][0]) * m.m_[0][0] + static_cast<double>(m.m_[0][1]) * m.m_[0][1];
    const double row1 = static_cast<double>(m.m_[1][0]) * m.m_[1][0] + static_cast<double>(m.m_[1][1]) * m.m_[1][1];
    // The longer matrix row sets the scale, so a shape stretched along one axis gets the finer
    // tolerance that axis needs. With rows of length 2 and 1 and a screen scale of 1, the
    // tolerance is 20 / 2 * 0.75 = 7.5.
    const float scale = static_cast<float>(std::sqrt(std::max(row0, row1)));
    const float tolerance = 20.0f / scale / s * 0.75f;
    mesh_for_ratio(t, tolerance)->display(m, cx, m_fill_styles, m_line_styles);
}

} // namespace swfplayer
