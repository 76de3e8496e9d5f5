/*
 * Turns the paths of a shape into triangles for its fills and point runs for its strokes, and
 * intersects pairs of triangles. tessellate_shape flattens curves into contours per style, and
 * emit feeds the fill contours to the GLU tessellator, whose callbacks gather primitive groups in
 * a polygon_tessellator. end_group converts the groups to indexed triangles or one strip, and
 * finish moves the result into the newest layer of the bundle. Stroke points skip GLU but share
 * the route from end_group on. One static vertex pool serves all of this and is rewound before a
 * polygon starts, so polygons must not overlap in time.
 */
#include "swfplayer/shape_tessellator.h"

#include "swfplayer/shape_definition.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace swfplayer {

namespace {

// GLU keeps pointers to the vertices it is given and creates, so the pool grows in blocks that
// never move. Shared by every wrapper: tessellation is not reentrant.
constexpr int POOL_BLOCK = 8192;

struct vertex_pool {
    std::vector<std::unique_ptr<GLdouble[]>> blocks;
    int used = 0;

    // Keeps the blocks for reuse, so vertices handed out earlier get overwritten. GLU must be done
    // with the previous polygon by then.
    void reset() { used = 0; }
    GLdouble* next() {
        // used = 8191 takes the last slot of block 0, and used = 8192 opens block 1. As used grows
        // by one, at most one block is missing here.
        const int block = used / POOL_BLOCK;
        if (block == static_cast<int>(blocks.size())) blocks.emplace_back(new GLdouble[POOL_BLOCK * 3]);
        GLdouble* v = &blocks[static_cast<std::size_t>(block)][static_cast<std::size_t>(used % POOL_BLOCK) * 3];
        used++;
        return v;
    }
};

vertex_pool& pool() {
    static vertex_pool p;
    return p;
}

GLdouble* pool_vertex(float x, float y) {
    GLdouble* v = pool().next();
    v[0] = x;
    v[1] = y;
    v[2] = 0;
    return v;
}

// data is the wrapper given to gluTessBeginPolygon. One polygon can arrive as several groups; the
// points of the previous group can go because end_group has already copied them to the output.
void GLAPIENTRY on_begin(GLenum type, void* data) {
    auto* t = static_cast<polygon_tessellator*>(data);
    t->m_group_kind = static_cast<int>(type);
    t->m_group_points.resize(0);
}

// vertex is the data pointer passed to gluTessVertex or returned by on_combine, so both must point
// at coordinates that last until the polygon ends.
void GLAPIENTRY on_vertex(void* vertex, void* data) {
    auto* t = static_cast<polygon_tessellator*>(data);
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    t->m_group_points.push_back(static_cast<float>(v[0]));
    t->m_group_points.push_back(static_cast<float>(v[1]));
}

// GLU needs this callback to handle contours that cross. The source vertices and weights are
// ignored because a vertex carries nothing but its position. The new vertex comes from the pool
// since it must outlive the call.
void GLAPIENTRY on_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void*) {
    GLdouble* v = pool().next();
    v[0] = coords[0];
    v[1] = coords[1];
    v[2] = coords[2];
    *out = v;
}

void GLAPIENTRY on_error(GLenum, void*) {}

void GLAPIENTRY on_end(void* data) { static_cast<polygon_tessellator*>(data)->end_group(); }

} // namespace

// Counts the vertices taken since the last rewind, those made by on_combine included.
int tessellator_pool_used() { return pool().used; }

// Under the odd rule a contour inside another cuts a hole whichever way it runs. With intersect, a
// region is kept where the winding number is at least 2 in either direction, as where two
// triangles of equal direction overlap. If gluNewTess fails, m_tess stays null and the functions
// below return early.
polygon_tessellator::polygon_tessellator(bool strip_output, bool boundary_only, bool intersect)
    : m_boundary_only(boundary_only), m_strip_output(strip_output), m_tess(gluNewTess()) {
    if (!m_tess) return;
    gluTessProperty(m_tess, GLU_TESS_WINDING_RULE, intersect ? GLU_TESS_WINDING_ABS_GEQ_TWO : GLU_TESS_WINDING_ODD);
    gluTessProperty(m_tess, GLU_TESS_BOUNDARY_ONLY, boundary_only ? GL_TRUE : GL_FALSE);
    gluTessCallback(m_tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(on_begin));
    gluTessCallback(m_tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(on_vertex));
    gluTessCallback(m_tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(on_combine));
    gluTessCallback(m_tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(on_error));
    gluTessCallback(m_tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(on_end));
}

polygon_tessellator::~polygon_tessellator() {
    if (m_tess) gluDeleteTess(m_tess);
    reset();
}

// Deletes the parts, which the wrapper owns, so their contents must be copied out first.
void polygon_tessellator::reset() {
    m_group_points.resize(0);
    m_output_points.resize(0);
    m_output_indices.resize(0);
    for (part* p : m_parts) delete p;
    m_parts.resize(0);
}

void polygon_tessellator::end_group() {
    if (m_strip_output)
        end_group_strip();
    else
        end_group_indexed();
}

void polygon_tessellator::append_point(int i) {
    m_output_points.push_back(m_group_points[2 * i]);
    m_output_points.push_back(m_group_points[2 * i + 1]);
}

void polygon_tessellator::close_part() {
    if (m_output_points.empty()) return;
    part* p = new part;
    // The swaps leave the output arrays empty, so the next part counts its indices from 0.
    p->m_points.swap(m_output_points);
    p->m_indices.swap(m_output_indices);
    m_parts.push_back(p);
}

void polygon_tessellator::end_group_indexed() {
    const int k = m_group_points.size() / 2;
    if (k == 0) return;
    const int kind = m_group_kind;
    if (kind == POLYLINE || kind == LINE_LOOP) {
        for (int i = 0; i < k; i++) append_point(i);
        // A loop arrives without its first point repeated; adding it closes the outline.
        if (kind == LINE_LOOP) append_point(0);
        return;
    }
    if (kind != TRIANGLES && kind != TRIANGLE_STRIP && kind != TRIANGLE_FAN) return;
    // The triangles of the group as point numbers within it.
    auto for_each_triangle = [&](auto&& tri) {
        if (kind == TRIANGLES)
            for (int t = 0; t + 2 < k; t += 3) tri(t, t + 1, t + 2);
        else if (kind == TRIANGLE_STRIP)
            for (int j = 0; j + 2 < k; j++) tri(j, j + 1, j + 2);
        else
            for (int j = 2; j < k; j++) tri(0, j - 1, j);
    };
    // Indices have 16 bits. With a limit of 65,536, 65,000 stored points and a group of 1,000 do
    // not fit together, so the stored ones become a part. A group above the limit on its own also
    // closes the part, and its split starts with empty output.
    if (m_output_points.size() / 2 + k > MAX_MESH_VERTICES) close_part();
    if (k <= MAX_MESH_VERTICES) {
        // Group point 0 lands at b. With 10 points stored, a strip of 4 adds the triangles 10 11
        // 12 and 11 12 13, while a fan of 4 adds 10 11 12 and 10 12 13.
        const std::uint16_t b = static_cast<std::uint16_t>(m_output_points.size() / 2);
        for (int i = 0; i < k; i++) append_point(i);
        for_each_triangle([&](int i0, int i1, int i2) {
            m_output_indices.push_back(static_cast<std::uint16_t>(b + i0));
            m_output_indices.push_back(static_cast<std::uint16_t>(b + i1));
            m_output_indices.push_back(static_cast<std::uint16_t>(b + i2));
        });
        return;
    }
    // A group larger than one mesh: its triangles with their own corners, split across parts.
    for_each_triangle([&](int i0, int i1, int i2) {
        // Checked per triangle so that its three corners share a part. The base is read afterwards
        // because closing the part takes it back to 0.
        if (m_output_points.size() / 2 + 3 > MAX_MESH_VERTICES) close_part();
        const int b = m_output_points.size() / 2;
        append_point(i0);
        append_point(i1);
        append_point(i2);
        for (int i = 0; i < 3; i++) m_output_indices.push_back(static_cast<std::uint16_t>(b + i));
    });
}

void polygon_tessellator::end_group_strip() {
    const int k = m_group_points.size() / 2;
    if (k == 0) return;
    // All groups of a polygon go into one strip. Repeating the last stored point and the first new
    // one makes triangles without area, which bridge the gap unseen.
    const bool joined = !m_output_points.empty();
    if (joined) {
        const float x = m_output_points[m_output_points.size() - 2];
        const float y = m_output_points[m_output_points.size() - 1];
        m_output_points.push_back(x);
        m_output_points.push_back(y);
    }
    switch (m_group_kind) {
    // The hub, point 0, is repeated to turn a fan into a strip. Five points become 1 0 2 3 0 4,
    // which covers 0 1 2, 0 2 3 and 0 3 4; a sixth point adds 0 5.
    case TRIANGLE_FAN:
        if (joined && k >= 2) append_point(1);
        if (k >= 3) {
            append_point(1);
            append_point(0);
            append_point(2);
        }
        if (k >= 4) append_point(3);
        for (int j = 4; j < k; j++) {
            append_point(0);
            append_point(j);
        }
        break;
    case TRIANGLE_STRIP:
        if (joined) append_point(0);
        for (int i = 0; i < k; i++) append_point(i);
        break;
    case TRIANGLES:
        if (joined) append_point(0);
        // Two triangles become 0 1 2 2 3 3 4 5, where the doubled 2 and 3 are the bridge. The
        // values are read before pushing, since each push changes what size() - 1 refers to.
        for (int t = 0; 3 * t + 2 < k; t++) {
            if (t > 0) {
                const float x = m_output_points[m_output_points.size() - 2];
                const float y = m_output_points[m_output_points.size() - 1];
                m_output_points.push_back(x);
                m_output_points.push_back(y);
                append_point(3 * t);
            }
            append_point(3 * t);
            append_point(3 * t + 1);
            append_point(3 * t + 2);
        }
        break;
    default:
        break;
    }
}

namespace {

// One per fill style and one per line style while a bundle is built.
struct contour_collector {
    bool m_is_line = false;
    int m_style = 0;
    float m_tolerance = 1.0f;
    array<array<float>> m_contours;
    // The points of the path being added, kept apart until they join a contour or become one.
    array<float> m_piece;
    float m_x = 0, m_y = 0;

    void add_point(float x, float y) {
        m_piece.push_back(x);
        m_piece.push_back(y);
        m_x = x;
        m_y = y;
    }

    // Halves the curve until the middle of the chord is close enough to the middle of the curve,
    // q. From (0,0) by (50,100) to (100,0) they are 50 apart. At tolerance 20 the curve splits at
    // (50,50), both halves measure 12.5, and the points (50,50) and (100,0) are added. The start
    // point is not added; the caller must have done that.
    void flatten(float x0, float y0, float cx, float cy, float x1, float y1, int depth) {
        const float mx = (x0 + x1) * 0.5f, my = (y0 + y1) * 0.5f;
        const float qx = (mx + cx) * 0.5f, qy = (my + cy) * 0.5f;
        // The depth limit keeps huge or broken coordinates from recursing without end.
        if (m_tolerance > std::fabs(mx - qx) + std::fabs(my - qy) || depth >= MAX_CURVE_DEPTH ||
            !(std::isfinite(qx) && std::isfinite(qy))) {
            add_point(x1, y1);
            return;
        }
        // The half before q goes first, so points are added in drawing order.
        flatten(x0, y0, (x0 + cx) * 0.5f, (y0 + cy) * 0.5f, qx, qy, depth + 1);
        flatten(qx, qy, (cx + x1) * 0.5f, (cy + y1) * 0.5f, x1, y1, depth + 1);
    }

    // Extends the first contour the piece fits onto.
    bool join_piece() {
        // End points are compared exactly, so pieces meet only where their coordinates are
        // identical. Turning a piece round is harmless because the odd winding rule ignores
        // direction.
        const array<float>& n = m_piece;
        const int k = n.size() / 2;
        const float fx = n[0], fy = n[1], lx = n[2 * k - 2], ly = n[2 * k - 1];
        for (array<float>& c : m_contours) {
            const int m = c.size() / 2;
            if (m == 0) continue;
            const float cfx = c[0], cfy = c[1], clx = c[2 * m - 2], cly = c[2 * m - 1];
            array<float> joined;
            // Each case stores the shared point once. A contour (0,0) (10,0) and a piece (20,0)
            // (10,0) match at their last points, so the piece is appended backwards, giving (0,0)
            // (10,0) (20,0).
            if (cfx == lx && cfy == ly) {
                joined.reserve(2 * (k - 1 + m));
                for (int i = 0; i < 2 * (k - 1); i++) joined.push_back(n[i]);
                for (float v : c) joined.push_back(v);
            } else if (clx == lx && cly == ly) {
                joined = c;
                for (int i = k - 2; i >= 0; i--) {
                    joined.push_back(n[2 * i]);
                    joined.push_back(n[2 * i + 1]);
                }
            } else if (clx == fx && cly == fy) {
                joined.reserve(2 * (m - 1 + k));
                for (int i = 0; i < 2 * (m - 1); i++) joined.push_back(c[i]);
                for (float v : n) joined.push_back(v);
            } else if (cfx == fx && cfy == fy) {
                for (int i = k - 1; i >= 1; i--) {
                    joined.push_back(n[2 * i]);
                    joined.push_back(n[2 * i + 1]);
                }
                for (float v : c) joined.push_back(v);
            } else {
                continue;
            }
            c = std::move(joined);
            return true;
        }
        return false;
    }
};

void finish(polygon_tessellator* w, mesh_bundle* bundle, int style) {
    // GLU runs the callbacks inside this call at the latest, so the fill output is complete
    // afterwards.
    gluTessEndPolygon(w->m_tess);
    bundle_layer* layer = bundle ? bundle->m_layers.back() : nullptr;
    if (w->m_boundary_only) {
        // No callback fires for strokes, as emit put their points straight into the group. The
        // kind and the end of the group are therefore set by hand.
        w->m_group_kind = polygon_tessellator::POLYLINE;
        w->end_group();
        if (layer && w->m_output_points.size() / 2 > 1) {
            stroke_strip* strip = new stroke_strip;
            strip->m_style = style;
            strip->m_points.swap(w->m_output_points);
            layer->m_strips.push_back(strip);
        }
    } else if (w->m_strip_output) {
        if (layer && !w->m_output_points.empty()) {
            fill_mesh* mesh = layer->mesh_for(style);
            mesh->m_strip_points.swap(w->m_output_points);
        }
    } else if (layer) {
        // The parts first, then the rest; each run goes to the first mesh of the chain with room.
        auto store = [&](array<float>& points, array<std::uint16_t>& indices) {
            if (points.empty()) return;
            fill_mesh* mesh = layer->mesh_for(style);
            // A run never exceeds the limit by itself, because end_group_indexed splits it, so an
            // empty mesh at the end of the chain takes it and the loop ends.
            while (mesh->m_vertices.size() / 2 + points.size() / 2 > polygon_tessellator::MAX_MESH_VERTICES) {
                if (!mesh->m_next) mesh->m_next = new fill_mesh;
                mesh = mesh->m_next;
            }
            // Indices count from the start of their run. With 100 vertices already in the mesh,
            // index 4 becomes 104.
            const int b = mesh->m_vertices.size() / 2;
            for (float v : points) mesh->m_vertices.push_back(v);
            for (std::uint16_t i : indices) mesh->m_indices.push_back(static_cast<std::uint16_t>(b + i));
        };
        for (polygon_tessellator::part* p : w->m_parts) store(p->m_points, p->m_indices);
        store(w->m_output_points, w->m_output_indices);
    }
    w->reset();
}

void emit(polygon_tessellator* w, contour_collector& c, mesh_bundle* bundle) {
    pool().reset();
    w->reset();
    gluTessBeginPolygon(w->m_tess, w);
    if (w->m_boundary_only) w->m_group_kind = polygon_tessellator::POLYLINE;
    gluTessBeginContour(w->m_tess);
    for (const array<float>& contour : c.m_contours) {
        const int count = contour.size() / 2;
        if (count == 0) continue;
        // A contour is closed when its first and last points are equal. GLU closes contours
        // itself, so a square stored as 5 points is fed as 4, while a stroke keeps all 5 to return
        // to its start.
        const bool closed = contour[0] == contour[2 * count - 2] && contour[1] == contour[2 * count - 1];
        const int used = !c.m_is_line && closed ? count - 1 : count;
        for (int i = 0; i < used; i++) {
            GLdouble* v = pool_vertex(contour[2 * i], contour[2 * i + 1]);
            if (c.m_is_line) {
                w->m_group_points.push_back(contour[2 * i]);
                w->m_group_points.push_back(contour[2 * i + 1]);
            } else {
                // The first v gives the coordinates, the second is the pointer that on_vertex gets
                // back.
                gluTessVertex(w->m_tess, v, v);
            }
        }
        // An open contour is not ended here, so the points of the next one continue it.
        if (closed) {
            gluTessEndContour(w->m_tess);
            gluTessBeginContour(w->m_tess);
        }
    }
    gluTessEndContour(w->m_tess);
    finish(w, bundle, c.m_style);
    // Emptied so that the next style group can use the same collector.
    c.m_contours.resize(0);
}

} // namespace

void tessellate_shape(mesh_bundle* bundle, const shape_definition* shape, float tolerance) {
    // The negated comparison also catches NaN, which would fail a plain test for <= 0.
    if (!(tolerance > 0.0f) || !std::isfinite(tolerance)) tolerance = 1.0f;
    bundle->m_tolerance = tolerance;
    polygon_tessellator fills(false, false, false);
    polygon_tessellator lines(false, true, false);
    if (!fills.m_tess || !lines.m_tess) return;

    const array<shape_path>& paths = shape->get_paths();
    // At least one collector, so fill number 1 still produces triangles for a shape without fill
    // styles.
    const int fill_count = std::max(1, shape->get_fill_styles().size());
    const int line_count = shape->get_line_styles().size();
    array<contour_collector> fill_collectors;
    array<contour_collector> line_collectors;
    fill_collectors.resize(fill_count);
    line_collectors.resize(line_count);
    for (int i = 0; i < fill_count; i++) {
        fill_collectors[i].m_style = i;
        fill_collectors[i].m_tolerance = tolerance;
    }
    for (int i = 0; i < line_count; i++) {
        line_collectors[i].m_is_line = true;
        line_collectors[i].m_style = i;
        line_collectors[i].m_tolerance = tolerance;
    }
    // finish writes to the last layer, so one must exist before the first emit. A group mark on
    // the first path adds no other.
    bundle->m_layers.push_back(new bundle_layer);

    // The collectors holding contours, so a group's end costs what the group used and not the
    // shape's style count. Fills are emitted in style order, lines as their paths come.
    array<int> pending_fills;
    int pending_line = -1;
    auto emit_fills = [&]() {
        std::sort(pending_fills.begin(), pending_fills.end());
        for (int i : pending_fills)
            if (!fill_collectors[i].m_contours.empty()) emit(&fills, fill_collectors[i], bundle);
        pending_fills.resize(0);
    };

    const int n = paths.size();
    for (int i = 0; i < n; i++) {
        const shape_path& p = paths[i];
        // Skipping an empty group marker loses nothing, because the path before it has looked
        // ahead. With edges, marker, edges, path 0 flushes its fills and adds layer 1, path 1 is
        // skipped, and path 2 fills layer 1.
        if (p.m_edges.empty()) continue;
        const bool next_marks_group = i + 1 < n && paths[i + 1].m_new_shape;
        const bool flush_fills = next_marks_group || i + 1 == n;
        // The edge goes to the fills on both sides and to the line. With fills 1 and 2, both
        // collectors receive it as part of their outlines.
        const int numbers[3] = {p.m_fill0, p.m_fill1, p.m_line};
        for (int side = 0; side < 3; side++) {
            const int number = numbers[side];
            const bool is_line = side == 2;
            // No style, -1 and numbers beyond the arrays leave that side unstyled.
            if (number < 1 || number > (is_line ? line_count : fill_count)) continue;
            contour_collector& c = is_line ? line_collectors[number - 1] : fill_collectors[number - 1];
            c.m_x = p.m_ax;
            c.m_y = p.m_ay;
            c.add_point(p.m_ax, p.m_ay);
            for (const edge& e : p.m_edges) {
                if (e.is_straight())
                    c.add_point(e.m_ax, e.m_ay);
                else
                    c.flatten(c.m_x, c.m_y, e.m_cx, e.m_cy, e.m_ax, e.m_ay, 0);
            }
            if (!c.m_piece.empty()) {
                // A style is listed with its first piece only, so it appears once per group.
                if (c.m_contours.empty()) {
                    if (is_line)
                        pending_line = number - 1;
                    else
                        pending_fills.push_back(number - 1);
                }
                // Fill pieces are joined into outlines; a line path stays a strip of its own.
                if (c.m_is_line || !c.join_piece()) c.m_contours.push_back(c.m_piece);
                c.m_piece.resize(0);
            }
        }
        if (flush_fills) emit_fills();
        // A path has one line style, so at most one line collector holds contours here.
        if (pending_line >= 0) {
            emit(&lines, line_collectors[pending_line], bundle);
            pending_line = -1;
        }
        // Comes after both emits, since they must still reach the layer of the ending group.
        if (next_marks_group) bundle->m_layers.push_back(new bundle_layer);
    }
    // Pieces of a group whose last path has no edges (a drawing canvas) are still filled.
    emit_fills();
}

polygon_tessellator* create_clip_tessellator() { return new polygon_tessellator(true, false, true); }

void destroy_clip_tessellator(polygon_tessellator* t) { delete t; }

// a and b hold three x, y pairs each. out receives the overlap as a triangle strip, and stays
// empty when there is none or no tessellator.
void intersect_triangles(polygon_tessellator* t, const float* a, const float* b, array<float>* out) {
    out->resize(0);
    if (!t || !t->m_tess) return;
    pool().reset();
    t->reset();
    gluTessBeginPolygon(t->m_tess, t);
    gluTessBeginContour(t->m_tess);
    for (int i = 0; i < 3; i++) {
        GLdouble* v = pool_vertex(a[2 * i], a[2 * i + 1]);
        gluTessVertex(t->m_tess, v, v);
    }
    gluTessEndContour(t->m_tess);
    // Twice the signed area, whose sign tells the direction: (0,0) (10,0) (0,10) gives 100, and
    // swapping two corners gives -100.
    auto area = [](const float* p) {
        return static_cast<double>(p[2] - p[0]) * (p[5] - p[1]) - static_cast<double>(p[3] - p[1]) * (p[4] - p[0]);
    };
    const bool same = area(a) * area(b) >= 0;
    gluTessBeginContour(t->m_tess);
    for (int j = 0; j < 3; j++) {
        // Opposite directions would cancel to winding 0 in the overlap and yield nothing, so b is
        // then read as corners 2, 1, 0.
        const int i = same ? j : 2 - j;
        GLdouble* v = pool_vertex(b[2 * i], b[2 * i + 1]);
        gluTessVertex(t->m_tess, v, v);
    }
    gluTessEndContour(t->m_tess);
    gluTessEndPolygon(t->m_tess);
    // Must precede the reset, which clears the output.
    out->swap(t->m_output_points);
    t->reset();
}

} // namespace swfplayer
