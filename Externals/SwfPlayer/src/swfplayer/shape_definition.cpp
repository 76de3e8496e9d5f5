/*
 * Reads vector shapes from a tag into style arrays and paths, draws them as triangle and line
 * meshes, tests points against them, and stores the meshes in a cache file. Meshes are made on
 * demand in draw_tessellated, one bundle per range of scales, and kept in m_cached_meshes. The
 * shape owns these bundles and keeps them sorted from the coarsest tolerance to the finest, an
 * order that the lookup relies on. New geometry must empty this cache, since the bundles describe
 * the old paths.
 */
#include "swfplayer/shape_definition.h"

#include "swfplayer/character.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/shape_tessellator.h"
#include "swfplayer/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swfplayer {

// Each mesh owns the next one of its slot, so deleting the first frees the whole chain.
fill_mesh::~fill_mesh() { delete m_next; }

bundle_layer::~bundle_layer() {
    for (fill_mesh* m : m_meshes) delete m;
    for (stroke_strip* s : m_strips) delete s;
}

// The meshes form one unbroken run of slots from m_first_style on, with null for a style that has
// no mesh. The returned reference points into the array and stays valid only until the array is
// resized or swapped.
fill_mesh*& bundle_layer::slot(int style) {
    if (m_meshes.empty()) {
        m_first_style = style;
        m_meshes.push_back(nullptr);
    } else if (style < m_first_style) {
        // Styles come in rising order from the tessellation; an earlier one moves the slots up.
        array<fill_mesh*> moved;
        // With slots for styles 3 and 4, asking for style 1 gives 3 - 1 + 2 = 4 slots, and the old
        // meshes move to places 2 and 3.
        moved.resize(m_first_style - style + m_meshes.size());
        for (int i = 0; i < moved.size(); i++) moved[i] = nullptr;
        for (int i = 0; i < m_meshes.size(); i++) moved[m_first_style - style + i] = m_meshes[i];
        m_meshes.swap(moved);
        m_first_style = style;
    } else if (style >= slot_end()) {
        const int old = m_meshes.size();
        m_meshes.resize(style - m_first_style + 1);
        // The added slots are set to null by hand, because mesh_for takes null as the sign that a
        // mesh must be created.
        for (int i = old; i < m_meshes.size(); i++) m_meshes[i] = nullptr;
    }
    return m_meshes[style - m_first_style];
}

fill_mesh* bundle_layer::mesh_for(int style) {
    fill_mesh*& mesh = slot(style);
    if (!mesh) mesh = new fill_mesh;
    return mesh;
}


mesh_bundle::~mesh_bundle() {
    for (bundle_layer* l : m_layers) delete l;
}

// Paints layer by layer, the fills of a layer before its strokes, so a later layer covers an
// earlier one. Styles come from the caller, which lets the same meshes be drawn with other fills
// and strokes.
void mesh_bundle::display(const matrix& m, const cxform& cx, array<fill_style>& fills,
                          array<stroke_style>& strokes) const {
    render_handler* r = get_render_handler();
    if (!r) return;
    r->set_matrix(m);
    r->set_cxform(cx);
    for (const bundle_layer* layer : m_layers) {
        for (int j = 0; j < layer->m_meshes.size(); j++) {
            const int style = layer->m_first_style + j;
            // A slot beyond the caller's styles has nothing to paint with.
            if (style < 0 || style >= fills.size()) break;
            // One style can have several meshes in a chain, and each may hold a strip, indexed
            // triangles or both.
            for (const fill_mesh* mesh = layer->m_meshes[j]; mesh; mesh = mesh->m_next) {
                if (!mesh->m_strip_points.empty()) {
                    fills[style].apply(0);
                    // Points are stored as x, y pairs, so the point count is half the number of
                    // floats.
                    r->draw_triangle_strip(mesh->m_strip_points.data(), mesh->m_strip_points.size() / 2);
                }
                if (!mesh->m_vertices.empty()) {
                    fills[style].apply(0);
                    r->draw_indexed_triangles(mesh->m_vertices.data(), mesh->m_vertices.size() / 2,
                                              mesh->m_indices.data(), mesh->m_indices.size());
                }
            }
        }
        for (const stroke_strip* strip : layer->m_strips) {
            // Strips are not indexed by their style, so a bad one is skipped and the rest are
            // still drawn.
            if (strip->m_style < 0 || strip->m_style >= strokes.size()) continue;
            strokes[strip->m_style].apply(1.0f);
            r->draw_line_strip(strip->m_points.data(), strip->m_points.size() / 2);
        }
    }
}

shape_definition::~shape_definition() { clear_meshes(); }

void shape_definition::clear_meshes() {
    for (mesh_bundle* b : m_cached_meshes) delete b;
    m_cached_meshes.clear();
}

namespace {

// Style arrays of a style-change record: a count byte, 0xFF followed by a 16-bit count (for fill
// styles only when the tag type is above 2). Counts are bounded by the bytes the tag holds.
void read_style_arrays(stream* in, int tag_type, movie_definition_sub* m, array<fill_style>* fills,
                       array<stroke_style>* lines) {
    int fill_count = in->read_u8();
    if (tag_type > 2 && fill_count == 0xFF) fill_count = in->read_u16();
    // A fill style takes at least one byte, so a count larger than the bytes left cannot be real.
    // The limit keeps a damaged count from reserving a large array.
    fill_count = std::min(fill_count, bytes_left_in_tag(in));
    fills->reserve(fills->size() + fill_count);
    for (int i = 0; i < fill_count; i++) {
        fills->push_back(fill_style());
        fills->back().read(in, tag_type, m);
    }
    int line_count = in->read_u8();
    if (line_count == 0xFF) line_count = in->read_u16();
    // A line style takes at least a width and three colour bytes.
    line_count = std::min(line_count, bytes_left_in_tag(in) / 5);
    lines->reserve(lines->size() + line_count);
    for (int i = 0; i < line_count; i++) {
        lines->push_back(stroke_style());
        lines->back().read(in, tag_type, m);
    }
}

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// An overrun that was already there before the shape records began is not held against them; a new
// one is. The second test catches a position beyond the open tag while the file still has data.
bool past_tag_end(stream* in, bool ran_past_before) {
    if (!ran_past_before && in->ran_past_data()) return true;
    return in->open_tag_count() > 0 && in->get_position() > in->get_tag_end_position();
}

} // namespace

// Follows a pen held in x and y. Edges collect in current until the pen jumps or a style changes,
// and flush then stores them as one path. Without with_style the bounds and the first style arrays
// are not read, and the records begin at once.
void shape_definition::read(stream* in, int tag_type, bool with_style, movie_definition_sub* m) {
    // A group's cost, charged to the movie: false once the movie's shapes cost too much (the
    // reading stops, the movie refuses the tag).
    auto charge = [&](int new_lines) {
        // All fill styles read so far are counted again for each group: 10 fills followed by a
        // group of 5 more charge 10 and then 15, plus the new lines each time. Without a movie
        // nothing is charged.
        return !m || m->take_shape_style_slots(static_cast<long long>(m_fill_styles.size()) + new_lines);
    };
    if (with_style) {
        m_bound.read(in);
        // Only this tag type carries a second bound and a byte of stroke flags, which must be
        // consumed before the style arrays.
        if (tag_type == 83) {
            m_edge_bound.read(in);
            int b = in->read_u8();
            m_uses_non_scaling_strokes = (b & 2) != 0;
            m_uses_scaling_strokes = (b & 1) != 0;
        }
        read_style_arrays(in, tag_type, m, &m_fill_styles, &m_line_styles);
        if (!charge(m_line_styles.size())) return;
    }
    // Taken before the records are read, so that past_tag_end can tell a new overrun from an old
    // one.
    const bool ran_past_before = in->ran_past_data();
    in->byte_align();
    // These widths say how many bits each style index takes in the records that follow, until a
    // new style group replaces them.
    int fill_bits = static_cast<int>(in->read_bits(4));
    int line_bits = static_cast<int>(in->read_bits(4));

    shape_path current;
    float x = 0, y = 0;
    // Style indices in the records count within the latest group. The bases shift them to places
    // in the joined arrays.
    int fill_base = 0, line_base = 0;
    // Only the edges and the new-shape mark are cleared, so the next path inherits the styles. The
    // result tells the caller whether a path was stored, in which case the start point must move
    // to the pen.
    auto flush = [&]() {
        if (current.m_edges.empty()) return false;
        m_paths.push_back(current);
        current.m_edges.resize(0);
        current.m_new_shape = false;
        return true;
    };

    for (;;) {
        // The records have no count in front, so this is checked before each one. After the break
        // the edges gathered so far are still stored by the last flush.
        if (past_tag_end(in, ran_past_before)) {
            log_error("error: shape records run past the end of their tag\n");
            break;
        }
        if (in->read_bit()) {
            const bool straight = in->read_bit();
            // Four bits plus 2 give a width of 2 to 17 bits for each delta of this edge.
            const int n = static_cast<int>(in->read_bits(4)) + 2;
            if (!straight) {
                // The control point is relative to the pen and the end point is relative to the
                // control point. From a pen at (100, 100), the deltas 20, 0 and 0, 20 give control
                // (120, 100) and end (120, 120).
                float cx = finite_or_zero(x + static_cast<float>(in->read_signed_bits(n)));
                float cy = finite_or_zero(y + static_cast<float>(in->read_signed_bits(n)));
                float ax = finite_or_zero(cx + static_cast<float>(in->read_signed_bits(n)));
                float ay = finite_or_zero(cy + static_cast<float>(in->read_signed_bits(n)));
                current.m_edges.push_back(edge(cx, cy, ax, ay));
                x = ax;
                y = ay;
            } else {
                float dx = 0, dy = 0;
                // The first bit set means both deltas follow, x before y. Otherwise a second bit
                // picks a vertical line when set and a horizontal one when clear, with a single
                // delta.
                if (in->read_bit()) {
                    dx = static_cast<float>(in->read_signed_bits(n));
                    dy = static_cast<float>(in->read_signed_bits(n));
                } else if (in->read_bit()) {
                    dy = static_cast<float>(in->read_signed_bits(n));
                } else {
                    dx = static_cast<float>(in->read_signed_bits(n));
                }
                x = finite_or_zero(x + dx);
                y = finite_or_zero(y + dy);
                // A straight edge is stored with its control point equal to its end point.
                current.m_edges.push_back(edge(x, y, x, y));
            }
            continue;
        }
        const int flags = static_cast<int>(in->read_bits(5));
        // An edge record begins with a set bit, so a clear bit followed by five zero flags marks
        // the end of the records.
        if (flags == 0) break;
        if (flags & 1) {
            // The gathered edges belong to the old start point, so they are stored before the pen
            // moves.
            flush();
            int bits = static_cast<int>(in->read_bits(5));
            // A move gives an absolute position, unlike the deltas of the edges.
            x = static_cast<float>(in->read_signed_bits(bits));
            y = static_cast<float>(in->read_signed_bits(bits));
            current.m_ax = x;
            current.m_ay = y;
        }
        // A style index ends the current path; the next one starts at the pen.
        auto read_style = [&](int bits, int base, int* field) {
            // One record may change several styles. Only the first of them finds edges to store,
            // so the path is split once.
            if (flush()) {
                current.m_ax = x;
                current.m_ay = y;
            }
            // Index 2 with a base of 4 is stored as 6, while index 0 is kept as it is.
            int s = static_cast<int>(in->read_bits(bits));
            *field = s >= 1 ? s + base : s;
        };
        // With a width of zero there is no index in the data to read, and the path keeps the style
        // it has.
        if ((flags & 2) && fill_bits > 0) read_style(fill_bits, fill_base, &current.m_fill0);
        if ((flags & 4) && fill_bits > 0) read_style(fill_bits, fill_base, &current.m_fill1);
        if ((flags & 8) && line_bits > 0) read_style(line_bits, line_base, &current.m_line);
        if (flags & 16) {
            if (flush()) {
                current.m_fill0 = -1;
                current.m_fill1 = -1;
                current.m_line = -1;
                // The following path starts at the pen, as after any other style change.
                current.m_ax = x;
                current.m_ay = y;
            }
            // An empty path marks where a new group of styles begins in m_paths.
            shape_path marker;
            marker.m_new_shape = true;
            m_paths.push_back(marker);
            // Both bases must be taken before the arrays grow: with 4 fills in place, index 1 of
            // the new group becomes 5.
            fill_base = m_fill_styles.size();
            line_base = m_line_styles.size();
            read_style_arrays(in, tag_type, m, &m_fill_styles, &m_line_styles);
            if (!charge(m_line_styles.size() - line_base)) return;
            // The new group brings its own index widths, written right after its style arrays.
            fill_bits = static_cast<int>(in->read_bits(4));
            line_bits = static_cast<int>(in->read_bits(4));
        }
    }
    // The end of the records does not store the last path by itself.
    flush();
}

void shape_definition::display(character* instance) {
    character* parent = instance->get_parent();
    float p = parent ? parent->get_screen_scale() : 1.0f;
    draw_tessellated(instance->get_world_matrix(), instance->get_world_cxform(), p, m_fill_styles, m_line_styles);
}

// Turns the matrix scale into a tolerance w and looks for a bundle that is fine enough without
// being needlessly fine. If there is none, a new one is tessellated, cached and drawn.
void shape_definition::draw_tessellated(const matrix& m, const cxform& cx, float pixel_scale,
                                        array<fill_style>& fills, array<stroke_style>& strokes) {
    double row0 = static_cast<double>(m.m_[0][0]) * m.m_[0][0] + static_cast<double>(m.m_[0][1]) * m.m_[0][1];
    double row1 = static_cast<double>(m.m_[1][0]) * m.m_[1][0] + static_cast<double>(m.m_[1][1]) * m.m_[1][1];
    float s = static_cast<float>(std::sqrt(std::max(row0, row1)));
    // Written as a negated comparison so that a NaN scale also returns here.
    if (!(std::fabs(s) >= 1e-6f)) return;
    if (!(pixel_scale > 0.0f) || !std::isfinite(pixel_scale)) pixel_scale = 1.0f;
    float w = 20.0f / s / pixel_scale * CURVE_ERROR_PIXELS;
    // A scale beyond what floats hold would otherwise ask for a new bundle every frame.
    if (!(w > 0.0f) || !std::isfinite(w)) w = 1.0f / 0.75f;
    for (mesh_bundle* b : m_cached_meshes) {
        // A bundle of tolerance t serves w above t and up to 3t. Tolerances fall along the array,
        // so once one is too fine the rest are too. For w = 4 and bundles of 6 and 1, the first is
        // too coarse and the second too fine, so a new one is asked for at 3.
        if (3.0f * b->m_tolerance < w) break;
        if (b->m_tolerance < w) {
            b->display(m, cx, fills, strokes);
            return;
        }
    }
    mesh_bundle* bundle = new mesh_bundle;
    tessellate_shape(bundle, this, 0.75f * w);
    m_cached_meshes.push_back(bundle);
    bundle->display(m, cx, fills, strokes);
    // Puts the new bundle in its place, because the search above stops early and needs falling
    // tolerances.
    std::stable_sort(m_cached_meshes.begin(), m_cached_meshes.end(),
                     [](const mesh_bundle* a, const mesh_bundle* b) { return a->m_tolerance > b->m_tolerance; });
}

namespace {

// Tells whether a ray from the point toward larger x meets the edge. Both sides are multiplied by
// the height difference to avoid a division, which is why the comparison flips for an edge that
// runs the other way. The height of the edge's end counts and that of its start does not; a
// horizontal edge never counts.
bool straight_crosses(float x, float y, float x0, float y0, float x1, float y1) {
    const float rhs = x0 * (y1 - y0) + (x1 - x0) * (y - y0);
    if (y0 < y && y <= y1) return x * (y1 - y0) < rhs;
    if (y1 <= y && y < y0) return x * (y1 - y0) > rhs;
    return false;
}

// Counts how often the same ray meets a quadratic curve. The curve's height equals y where a*t*t +
// b*t + (y0 - y) = 0, and each root counts if it lies on the curve and to the right of the point.
// A curve lies within the hull of its three points, so the first tests can reject it cheaply.
int curve_crossings(float x, float y, float x0, float y0, float cx, float cy, float x1, float y1) {
    if (y > y0 && y > cy && y > y1) return 0;
    if (y < y0 && y < cy && y < y1) return 0;
    if (x > x0 && x > cx && x > x1) return 0;
    const float a = y0 + y1 - 2 * cy;
    const float b = 2 * (cy - y0);
    const float d = b * b - 4 * a * (y0 - y);
    if (!(d >= 0)) return 0;
    const float root = std::sqrt(d);
    // Taking the root with the same sign as b avoids subtracting nearly equal numbers; the other
    // solution follows from the product of the roots. For heights 0, 10, 0 and y = 3.75, a is -20,
    // b is 20 and q is -15, which gives t = 0.75 and t = 0.25.
    const float q = b >= 0 ? -0.5f * (b + root) : -0.5f * (b - root);
    int count = 0;
    auto try_root = [&](float t) {
        if (t >= 0 && t < 1 && x < x0 + 2 * t * (cx - x0) + t * t * (x0 - 2 * cx + x1)) count++;
    };
    // A curve whose height is linear in t has a = 0 and only the second root, and each division is
    // skipped when its divisor is zero.
    if (a != 0) try_root(q / a);
    if (q != 0) try_root((y0 - y) / q);
    return count;
}

} // namespace

// Tests each path on its own by the even-odd rule: an odd number of crossings means the point is
// inside. The bound is checked first, so points outside it cost no edge tests.
bool shape_definition::contains_point(float x, float y) const {
    if (!m_bound.point_test(x, y)) return false;
    for (const shape_path& path : m_paths) {
        if (path.m_edges.empty() || path.m_fill0 < 0) continue;
        int crossings = 0;
        float px = path.m_ax, py = path.m_ay;
        for (const edge& e : path.m_edges) {
            if (e.is_straight())
                crossings += straight_crosses(x, y, px, py, e.m_ax, e.m_ay) ? 1 : 0;
            else
                crossings += curve_crossings(x, y, px, py, e.m_cx, e.m_cy, e.m_ax, e.m_ay);
            px = e.m_ax;
            py = e.m_ay;
        }
        if (crossings & 1) return true;
    }
    return false;
}

void shape_definition::copy_geometry(const shape_definition& other) {
    if (&other == this) return;
    m_fill_styles = other.m_fill_styles;
    m_line_styles = other.m_line_styles;
    m_paths = other.m_paths;
    m_bound = other.m_bound;
    m_edge_bound = other.m_edge_bound;
    m_uses_non_scaling_strokes = other.m_uses_non_scaling_strokes;
    m_uses_scaling_strokes = other.m_uses_scaling_strokes;
    // The bundles were built from the old paths. The other shape's bundles are not taken over,
    // since each shape deletes its own.
    clear_meshes();
}

// The cache blocks: 32-bit little-endian words, floats as their bit patterns, presence bytes.
namespace {

// Shifts the bytes out one by one, so the file looks the same on hosts of either byte order:
// 0x01020304 is written as 04 03 02 01.
void write_word(rt_file* out, std::uint32_t v) {
    std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    out->write(b, 4);
}

void write_float(rt_file* out, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    write_word(out, v);
}

void write_floats(rt_file* out, const array<float>& values) {
    write_word(out, static_cast<std::uint32_t>(values.size()));
    for (float f : values) write_float(out, f);
}

// Reads with a budget of the bytes left in the file; any short read or count that does not fit
// fails the whole block.
class cache_reader {
public:
    // Measures the bytes up to the end of the file and returns to the starting position. This is
    // the limit for all counts read later.
    explicit cache_reader(rt_file* in) : m_in(in) {
        const int here = in->tell();
        in->seek_to_end();
        const int end = in->tell();
        in->seek(here);
        m_left = std::max(0, end - here);
    }
    bool word(std::uint32_t* v) {
        if (m_left < 4) return false;
        std::uint8_t b[4];
        if (m_in->read(b, 4) != 4) return false;
        m_left -= 4;
        *v = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
             (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        return true;
    }
    bool byte(std::uint8_t* v) {
        if (m_left < 1 || m_in->read(v, 1) != 1) return false;
        m_left -= 1;
        return true;
    }
    // A count of items of item_bytes each that must fit in the bytes left.
    bool count(int item_bytes, int* n) {
        std::uint32_t v;
        if (!word(&v)) return false;
        // Dividing the bytes left cannot overflow as a multiplied count could: with 100 bytes left
        // and 4 bytes per item, at most 25 items pass. Callers can then size arrays by the count.
        if (v > static_cast<std::uint32_t>(m_left / item_bytes)) return false;
        *n = static_cast<int>(v);
        return true;
    }
    bool floats(array<float>* out) {
        int n;
        if (!count(4, &n)) return false;
        out->resize(n);
        for (int i = 0; i < n; i++) {
            std::uint32_t v;
            if (!word(&v)) return false;
            float f;
            std::memcpy(&f, &v, 4);
            (*out)[i] = std::isfinite(f) ? f : 0.0f;
        }
        return true;
    }

private:
    rt_file* m_in;
    int m_left;
};

// Accepts a mesh only if its coordinates come in pairs, its indices point to existing vertices and
// its index count is a multiple of three, because the renderer gets these arrays directly.
bool read_mesh(cache_reader& r, fill_mesh* mesh) {
    if (!r.floats(&mesh->m_strip_points) || !r.floats(&mesh->m_vertices)) return false;
    if ((mesh->m_strip_points.size() & 1) || (mesh->m_vertices.size() & 1)) return false;
    int n;
    if (!r.count(4, &n)) return false;
    mesh->m_indices.resize(n);
    const std::uint32_t vertex_count = static_cast<std::uint32_t>(mesh->m_vertices.size() / 2);
    for (int i = 0; i < n; i++) {
        std::uint32_t v;
        if (!r.word(&v) || v >= vertex_count) return false;
        mesh->m_indices[i] = static_cast<std::uint16_t>(v);
    }
    return n % 3 == 0;
}

} // namespace

// The order of the fields must match read_cache_data exactly, as the block carries no names or
// sizes for its parts.
void shape_definition::write_cache_data(rt_file* out, const cache_options&) {
    write_word(out, static_cast<std::uint32_t>(m_cached_meshes.size()));
    for (const mesh_bundle* b : m_cached_meshes) {
        write_float(out, b->m_tolerance);
        write_word(out, static_cast<std::uint32_t>(b->m_layers.size()));
        for (const bundle_layer* layer : b->m_layers) {
            // Slots count from style 0: the ones below the layer's first are absent.
            write_word(out, static_cast<std::uint32_t>(layer->slot_end()));
            const std::uint8_t absent = 0;
            // One zero byte stands for each style below the layer's first: a first style of 2 with
            // 3 slots writes a count of 5 and two zero bytes, then the three slots.
            for (int s = 0; s < layer->slot_end() - layer->m_meshes.size(); s++) out->write(&absent, 1);
            for (const fill_mesh* mesh : layer->m_meshes) {
                // The presence byte counts the meshes of the slot (more than one when split).
                int chain = 0;
                for (const fill_mesh* part = mesh; part; part = part->m_next) chain++;
                // The count has to fit in a byte, so at most 255 meshes of a chain are written,
                // and the loop below stops at the same number.
                std::uint8_t present = static_cast<std::uint8_t>(std::min(chain, 255));
                out->write(&present, 1);
                int written = 0;
                for (const fill_mesh* part = mesh; part && written < 255; part = part->m_next, written++) {
                    write_floats(out, part->m_strip_points);
                    write_floats(out, part->m_vertices);
                    write_word(out, static_cast<std::uint32_t>(part->m_indices.size()));
                    for (std::uint16_t i : part->m_indices) write_word(out, i);
                }
            }
            write_word(out, static_cast<std::uint32_t>(layer->m_strips.size()));
            for (const stroke_strip* s : layer->m_strips) {
                write_word(out, static_cast<std::uint32_t>(s->m_style));
                write_floats(out, s->m_points);
            }
        }
    }
}

// Replaces the cached bundles with those of a file block. They are built in a separate list and
// taken over only if the whole block could be read, so a failure leaves the cache empty.
void shape_definition::read_cache_data(rt_file* in) {
    clear_meshes();
    cache_reader r(in);
    int bundle_count;
    // The item size is the least a bundle can take: a word for the tolerance and one for the layer
    // count. The layer and strip counts below are bounded the same way.
    if (!r.count(8, &bundle_count)) {
        log_error("error: shape cache block does not fit in the file\n");
        return;
    }
    array<mesh_bundle*> bundles;
    bool ok = true;
    for (int bi = 0; bi < bundle_count && ok; bi++) {
        mesh_bundle* b = new mesh_bundle;
        // Each object is handed to its owner as soon as it exists, so deleting the bundles after a
        // failure also frees the half-read parts.
        bundles.push_back(b);
        std::uint32_t tol;
        int layer_count;
        ok = r.word(&tol) && r.count(8, &layer_count);
        if (!ok) break;
        std::memcpy(&b->m_tolerance, &tol, 4);
        // The lookup in draw_tessellated compares and multiplies tolerances, which needs a finite
        // positive value.
        if (!std::isfinite(b->m_tolerance) || b->m_tolerance <= 0) b->m_tolerance = 1.0f;
        for (int li = 0; li < layer_count && ok; li++) {
            bundle_layer* layer = new bundle_layer;
            b->m_layers.push_back(layer);
            int slot_count;
            ok = r.count(1, &slot_count);
            if (!ok) break;
            for (int s = 0; s < slot_count && ok; s++) {
                std::uint8_t present;
                ok = r.byte(&present);
                // Empty slots are not created, so the first slot with a mesh sets the layer's
                // first style again.
                if (!ok || present == 0) continue;
                // Points at the place where the next mesh is attached: first the slot itself, then
                // the m_next of the last mesh. The slot array does not change while the chain is
                // read, so the pointer stays valid.
                fill_mesh** tail = &layer->slot(s);
                for (int part = 0; part < present && ok; part++) {
                    *tail = new fill_mesh;
                    ok = read_mesh(r, *tail);
                    tail = &(*tail)->m_next;
                }
            }
            int strip_count = 0;
            // After a failed slot the strip count is not read and stays 0, so the strip loop is
            // skipped.
            ok = ok && r.count(8, &strip_count);
            for (int si = 0; si < strip_count && ok; si++) {
                stroke_strip* strip = new stroke_strip;
                layer->m_strips.push_back(strip);
                std::uint32_t style;
                ok = r.word(&style) && r.floats(&strip->m_points);
                // The style is not checked against the shape here; mesh_bundle::display skips
                // strips whose style is out of range.
                strip->m_style = static_cast<int>(style);
            }
        }
    }
    if (!ok) {
        // A block that does not fit ends the reading; the shape is tessellated when drawn.
        log_error("error: shape cache block does not fit in the file\n");
        for (mesh_bundle* b : bundles) delete b;
        return;
    }
    // A mesh with vertices but neither triangles nor a strip would draw nothing: its bundle is
    // dropped, so the shape tessellates again at that scale.
    auto draws_nothing = [](const mesh_bundle* b) {
        for (const bundle_layer* layer : b->m_layers)
            for (const fill_mesh* mesh : layer->m_meshes)
                for (const fill_mesh* part = mesh; part; part = part->m_next)
                    if (part->m_vertices.size() > 0 && part->m_indices.size() == 0 && part->m_strip_points.size() == 0)
                        return true;
        return false;
    };
    m_cached_meshes.clear();
    for (mesh_bundle* b : bundles) {
        if (draws_nothing(b))
            delete b;
        else
            m_cached_meshes.push_back(b);
    }
    // The file's order is not relied on: draw_tessellated needs the tolerances to fall along the
    // array.
    std::stable_sort(m_cached_meshes.begin(), m_cached_meshes.end(),
                     [](const mesh_bundle* a, const mesh_bundle* b) { return a->m_tolerance > b->m_tolerance; });
}

} // namespace swfplayer
