// Shape tessellation: stitched fill contours, the odd rule, curve flattening, the GLU output
// forms, stroke strips, mesh bundles per scale band, hit tests, triangle intersection, the cache
// blocks, and hostile shapes.
#include "ShapeTestSupport.h"

#include "SwfTestSupport.h"

#include "swfplayer/rt_file.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/shape_tessellator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Everything below stays inside this file when unity builds join test files.
namespace shape_tessellation_test {

using namespace swfplayer;
using namespace shapetest;

namespace {

// The layer's mesh of the style (fill style number - 1), or null.
const fill_mesh* mesh_at(const bundle_layer* l, int style) {
    // Slots count from the layer's first style, so a layer that starts at style 5 keeps style 5 in
    // slot 0. Style 4 gives -1 and falls out as null.
    const int j = style - l->m_first_style;
    return j >= 0 && j < l->m_meshes.size() ? l->m_meshes[j] : nullptr;
}

// Layer and style are zero-based here, while paths number their styles from 1. A missing layer
// gives null, and so does a style outside the layer's slots.
const fill_mesh* first_mesh(const mesh_bundle& b, int layer = 0, int style = 0) {
    if (layer >= b.m_layers.size()) return nullptr;
    return mesh_at(b.m_layers[layer], style);
}

std::vector<float> to_vector(const array<float>& a) { return std::vector<float>(a.begin(), a.end()); }

// Scales x and y alike with no translation. scale(0) gives the collapsed matrix that one test
// draws with.
matrix scale(float s) {
    matrix m;
    m.set(0, 0, s);
    m.set(1, 1, s);
    return m;
}

} // namespace

// Each side of the square is a path of its own, so the tessellator has to chain four open pieces
// by their shared end points before there is a closed contour to fill.
TEST(ShapeTessellation, FourPathsOfOneStyleMakeOneContourAndTwoTriangles) {
    auto s = make_shape({polyline({0, 0, 100, 0}, 1), polyline({100, 0, 100, 100}, 1), polyline({100, 100, 0, 100}, 1),
                         polyline({0, 100, 0, 0}, 1)});
    mesh_bundle b;
    tessellate_shape(&b, s.get_ptr(), 1.0f);
    ASSERT_EQ(b.m_layers.size(), 1);
    const fill_mesh* m = first_mesh(b);
    ASSERT_NE(m, nullptr);
    // Two triangles of three indices. Fill meshes use the indexed form, which is why the strip
    // points stay empty.
    EXPECT_EQ(m->m_indices.size(), 6);
    EXPECT_TRUE(m->m_strip_points.empty());
    auto tris = mesh_triangles(m);
    EXPECT_DOUBLE_EQ(area_of(tris), 10000);
    // The sample point lies on neither diagonal of the square, so it cannot fall on the edge
    // shared by the two triangles and be counted twice.
    EXPECT_EQ(cover_count(tris, 23, 71), 1);
}

TEST(ShapeTessellation, PiecesJoinInEveryDirection) {
    // Two halves of a square's outline, given in the four ways their ends can meet.
    struct row {
        const char* name;
        std::vector<float> a, b;
    };
    // In the end to end and start to start rows both halves run the same way round between their
    // common points, so one of them has to be reversed before they form a loop.
    const row rows[] = {
        {"end to start", {0, 0, 100, 0, 100, 100}, {100, 100, 0, 100, 0, 0}},
        {"end to end", {0, 0, 100, 0, 100, 100}, {0, 0, 0, 100, 100, 100}},
        {"start to start", {100, 100, 100, 0, 0, 0}, {100, 100, 0, 100, 0, 0}},
        {"start to end", {100, 100, 0, 100, 0, 0}, {0, 0, 100, 0, 100, 100}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Fill style 0 of one path and fill style 1 of the next collect into the same contour.
        auto s = make_shape({polyline(r.a, 1, 0), polyline(r.b, 0, 1)});
        mesh_bundle b;
        tessellate_shape(&b, s.get_ptr(), 1.0f);
        auto tris = mesh_triangles(first_mesh(b));
        // A repeated vertex at a joint or a lost corner would change this count.
        EXPECT_EQ(tris.size(), 2u);
        EXPECT_DOUBLE_EQ(area_of(tris), 10000);
        // The two samples lie on opposite sides of the diagonal that joins the pieces, so the loss
        // of either half is noticed.
        EXPECT_EQ(cover_count(tris, 20, 80), 1);
        EXPECT_EQ(cover_count(tris, 80, 20), 1);
    }
}

TEST(ShapeTessellation, SelfOverlappingFillLeavesItsDoubleCoverAsAHole) {
    auto s = make_shape({polyline({0, 0, 100, 0, 100, 100, 0, 100, 0, 0}, 1),
                         polyline({50, 50, 150, 50, 150, 150, 50, 150, 50, 50}, 1)});
    mesh_bundle b;
    tessellate_shape(&b, s.get_ptr(), 1.0f);
    auto tris = mesh_triangles(first_mesh(b));
    // The two squares share a 50 by 50 region. The odd rule takes it away from both, so 20000 -
    // 5000 = 15000 remains.
    EXPECT_DOUBLE_EQ(area_of(tris), 20000 - 2 * 2500);
    // The samples are inside the first square alone, inside both, and inside the second alone.
    EXPECT_EQ(cover_count(tris, 23, 31), 1);
    EXPECT_EQ(cover_count(tris, 71, 83), 0);
    EXPECT_EQ(cover_count(tris, 131, 117), 1);
}

// The curve with control height 100 rises 50 above its chord. Halving a quadratic quarters that
// height: 12.5, 3.1, 0.78, 0.2. Four halvings get below 0.5 and give 16 pieces, or 17 points. The
// upper limits leave room for a stricter measure of flatness.
TEST(ShapeTessellation, CurvesFlattenToTheTolerance) {
    struct row {
        const char* name;
        float cx, cy, tolerance;
        int min_points, max_points;
    };
    const row rows[] = {
        {"control on the chord: the end point only", 50, 0, 1.0f, 2, 2},
        {"bulging curve, coarse", 50, 100, 40.0f, 3, 5},
        {"bulging curve, fine", 50, 100, 0.5f, 17, 129},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        shape_path p;
        // A line style without a fill returns the flattened points as a strip in path order, so
        // they can be checked without going through triangles.
        p.m_line = 1;
        p.m_edges.push_back(edge(r.cx, r.cy, 100, 0));
        auto s = make_shape({p}, 0, 1);
        mesh_bundle b;
        tessellate_shape(&b, s.get_ptr(), r.tolerance);
        ASSERT_EQ(b.m_layers[0]->m_strips.size(), 1);
        // Strips hold x and y alternately, so half the size is the number of points and the second
        // last entry is the final x.
        const array<float>& pts = b.m_layers[0]->m_strips[0]->m_points;
        EXPECT_GE(pts.size() / 2, r.min_points);
        EXPECT_LE(pts.size() / 2, r.max_points);
        // Flattening ends on the curve's own end point, not on a nearby sample.
        EXPECT_FLOAT_EQ(pts[pts.size() - 2], 100);
        // Every point lies on the curve's side of the chord and within its hull.
        for (int i = 0; i < pts.size(); i += 2) {
            EXPECT_GE(pts[i + 1], 0);
            EXPECT_LE(pts[i + 1], 50);
        }
    }
}

TEST(ShapeTessellation, OneLineStyleInThreePathsGivesThreeStripsInPathOrder) {
    auto s = make_shape({polyline({0, 0, 10, 0}, 0, 0, 1), polyline({0, 10, 20, 10}, 0, 0, 1),
                         polyline({0, 20, 30, 20, 30, 40}, 0, 0, 1)},
                        0, 1);
    mesh_bundle b;
    tessellate_shape(&b, s.get_ptr(), 1.0f);
    ASSERT_EQ(b.m_layers.size(), 1);
    // Sharing a style does not join strokes: each path keeps a strip of its own.
    const array<stroke_strip*>& strips = b.m_layers[0]->m_strips;
    ASSERT_EQ(strips.size(), 3);
    EXPECT_EQ(to_vector(strips[0]->m_points), (std::vector<float>{0, 0, 10, 0}));
    EXPECT_EQ(to_vector(strips[1]->m_points), (std::vector<float>{0, 10, 20, 10}));
    EXPECT_EQ(to_vector(strips[2]->m_points), (std::vector<float>{0, 20, 30, 20, 30, 40}));
    // Strips store the zero-based slot, so line number 1 in the path becomes 0 here.
    for (const stroke_strip* st : strips) EXPECT_EQ(st->m_style, 0);
}

// Feeds finished primitive groups straight into end_group, without running a tessellation, so each
// conversion is tested alone. Kinds 4, 5 and 6 are the GL numbers for triangles, strip and fan.
TEST(ShapeTessellation, GroupsConvertInBothOutputForms) {
    const std::vector<float> p = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    struct row {
        const char* name;
        int kind, points;
        bool strip;
        std::vector<float> before; // output already present
        std::vector<int> expected; // indices, or point numbers of the strip (-1: the old last point)
    };
    // Separate pieces within one strip are bridged by repeated points. For two triangles, 0 1 2 2
    // 3 3 4 5 gives 122, 223, 233 and 334 between them. Each has two equal corners and covers no
    // area.
    const row rows[] = {
        {"triangles, indexed", 4, 3, false, {}, {0, 1, 2}},
        {"strip, indexed (orientation not alternated)", 5, 4, false, {}, {0, 1, 2, 1, 2, 3}},
        {"fan, indexed", 6, 5, false, {}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"indices follow earlier output", 4, 3, false, {9, 9}, {1, 2, 3}},
        {"fan of three, strip", 6, 3, true, {}, {1, 0, 2}},
        {"triangles of three, strip", 4, 3, true, {}, {0, 1, 2}},
        {"fan of five, strip", 6, 5, true, {}, {1, 0, 2, 3, 0, 4}},
        {"strip joined to earlier output", 5, 3, true, {9, 9}, {-1, 0, 0, 1, 2}},
        {"two triangles, strip", 4, 6, true, {}, {0, 1, 2, 2, 3, 3, 4, 5}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        polygon_tessellator t(r.strip, false, false);
        // The two floats in before form one point, (9, 9), so output that follows it has to start
        // at index 1.
        for (float v : r.before) t.m_output_points.push_back(v);
        t.m_group_kind = r.kind;
        for (int i = 0; i < r.points; i++) {
            t.m_group_points.push_back(static_cast<float>(i));
            // Points on a parabola are all distinct, so a coordinate pair names its point number
            // without doubt.
            t.m_group_points.push_back(static_cast<float>(i * i));
        }
        t.end_group();
        if (!r.strip) {
            std::vector<int> got(t.m_output_indices.begin(), t.m_output_indices.end());
            EXPECT_EQ(got, r.expected);
            // The indexed form stores a point once however many triangles use it, so the output
            // grows by exactly the group's points.
            EXPECT_EQ(t.m_output_points.size(), static_cast<int>(r.before.size()) + 2 * r.points);
        } else {
            std::vector<float> want(r.before.begin(), r.before.end());
            for (int i : r.expected) {
                // An entry of -1 stands for the earlier last point, (9, 9), repeated to start the
                // bridge to the new group.
                want.push_back(i < 0 ? 9.0f : static_cast<float>(i));
                want.push_back(i < 0 ? 9.0f : static_cast<float>(i * i));
            }
            EXPECT_EQ(to_vector(t.m_output_points), want);
        }
    }
    (void)p;
}

TEST(ShapeTessellation, BundlesAreKeptPerScaleBand) {
    scoped_recorder rec;
    auto s = make_shape({polyline({0, 0, 1000, 0, 1000, 1000, 0, 0}, 1)});
    const float scales[] = {1.0f, 1.2f, 4.0f, 1.0f};
    for (float k : scales) s->draw_tessellated(scale(k), cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    const array<mesh_bundle*>& bundles = s->get_mesh_bundles();
    // The tolerance is 15 divided by the scale, giving 15 and 15 / 4 = 3.75. Scale 1.2 would ask
    // for 12.5 but is served by the first bundle, and the final 1.0 finds that bundle again.
    ASSERT_EQ(bundles.size(), 2);
    EXPECT_FLOAT_EQ(bundles[0]->m_tolerance, 15.0f);
    EXPECT_FLOAT_EQ(bundles[1]->m_tolerance, 3.75f);
    // Four draws, each with the fill applied before its triangles.
    EXPECT_EQ(rec.handler.ops(), "fill_color tris fill_color tris fill_color tris fill_color tris");
    // A collapsed matrix draws nothing and builds nothing.
    s->draw_tessellated(scale(0), cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    EXPECT_EQ(s->get_mesh_bundles().size(), 2);
    // A pixel scale that is not a number counts as 1: the first band serves it.
    s->draw_tessellated(scale(1), cxform(), std::numeric_limits<float>::quiet_NaN(), s->get_fill_styles(),
                        s->get_line_styles());
    EXPECT_EQ(s->get_mesh_bundles().size(), 2);
}

TEST(ShapeTessellation, LayersDrawFillsByStyleThenStrokesByPath) {
    scoped_recorder rec;
    shape_path marker;
    marker.m_new_shape = true;
    // The path with fill 2 is given first on purpose, so that drawing in path order and drawing in
    // style order give different results.
    auto s = make_shape({polyline({0, 0, 10, 0, 10, 10, 0, 0}, 2, 0, 1), polyline({20, 0, 30, 0, 30, 10, 20, 0}, 1),
                         marker, polyline({0, 50, 10, 50, 10, 60, 0, 50}, 1, 0, 2)},
                        2, 2);
    s->draw_tessellated(scale(1), cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    EXPECT_EQ(rec.handler.ops(), "fill_color tris fill_color tris line_color line_width lines "
                                 "fill_color tris line_color line_width lines");
    // Style order within the first layer: style 1 (red 20) before style 2 (red 10... 20).
    EXPECT_EQ(rec.handler.m_log[1].m_color.m_r, 10);
    // The recorder stamps the current colour and width on draw calls, so they are read at the tris
    // and lines entries. Red is 10 for style 1 and 20 for style 2, and the line widths are 20 and
    // 40.
    EXPECT_EQ(rec.handler.m_log[3].m_color.m_r, 20);
    EXPECT_FLOAT_EQ(rec.handler.m_log[6].m_width, 20);
    EXPECT_FLOAT_EQ(rec.handler.m_log[11].m_width, 40);
    ASSERT_EQ(s->get_mesh_bundles().size(), 1);
    // The marker path starts the second layer. Its fill is drawn after the first layer's strokes,
    // so a later group can cover an earlier outline.
    EXPECT_EQ(s->get_mesh_bundles()[0]->m_layers.size(), 2);
}

TEST(ShapeTessellation, HitTests) {
    auto square = make_shape({polyline({0, 0, 100, 0, 100, 100, 0, 100, 0, 0}, 1)});
    shape_path bulge;
    bulge.m_fill0 = 0;
    // The fill is on side 1 while side 0 is explicitly 0. This shape can be hit, unlike the one
    // below that has -1 on side 0.
    bulge.m_fill1 = 1;
    bulge.m_edges.push_back(edge(100, 0, 100, 0));
    bulge.m_edges.push_back(edge(50, 100, 0, 0)); // a curve back to the start, peaking at y = 50
    auto curve = make_shape({bulge});
    auto cleared = make_shape({polyline({0, 0, 100, 0, 100, 100, 0, 100, 0, 0}, -1, 1)});
    auto clipped = make_shape({polyline({0, 0, 100, 0, 100, 100, 0, 100, 0, 0}, 1)});
    // The path still covers the whole 100 by 100 square. Shrinking the bounds alone shows that
    // they are tested as well as the edges.
    clipped->set_bound(rect(0, 50, 0, 50));
    struct row {
        const char* name;
        shape_definition* shape;
        float x, y;
        bool hit;
    };
    // The edge rows fix the half-open rule: the top and right edges are out, the left and bottom
    // ones in. Two shapes that share a side therefore do not both claim a point on it. For the
    // curve, y at x = 10 is 200 * 0.9 * 0.1 = 18, so (10, 30) lies beyond it.
    const row rows[] = {
        {"inside", square.get_ptr(), 50, 50, true},
        {"on the top edge (half-open: out)", square.get_ptr(), 50, 0, false},
        {"on the bottom edge (half-open: in)", square.get_ptr(), 50, 100, true},
        {"on the left edge", square.get_ptr(), 0, 50, true},
        {"on the right edge", square.get_ptr(), 100, 50, false},
        {"outside", square.get_ptr(), 150, 50, false},
        {"under the curve", curve.get_ptr(), 50, 40, true},
        {"above the curve's peak", curve.get_ptr(), 50, 60, false},
        {"beside the curve", curve.get_ptr(), 10, 30, false},
        {"fill style 0 of -1 never hits", cleared.get_ptr(), 50, 50, false},
        {"outside the bounds although the path holds it", clipped.get_ptr(), 75, 75, false},
        {"inside the bounds", clipped.get_ptr(), 25, 25, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.shape->contains_point(r.x, r.y), r.hit);
        // Both entry points have to give the same answer for a plain shape.
        EXPECT_EQ(r.shape->point_test_local(r.x, r.y), r.hit);
    }
}

// Reversing a triangle's corners flips its winding. The strips are compared value by value, so the
// result may not depend on winding even in the order of its points.
TEST(ShapeTessellation, IntersectTrianglesGivesTheSameStripForBothOrientations) {
    polygon_tessellator* t = create_clip_tessellator();
    const float a[6] = {0, 0, 100, 0, 0, 100};
    const float b[6] = {0, 0, 100, 0, 100, 100};
    const float b_reversed[6] = {100, 100, 100, 0, 0, 0};
    array<float> same, opposite;
    intersect_triangles(t, a, b, &same);
    intersect_triangles(t, a, b_reversed, &opposite);
    EXPECT_EQ(to_vector(same), to_vector(opposite));
    auto tris = strip_triangles(to_vector(same));
    // The base is 100 and the height 50, so the area is 100 * 50 / 2 = 2500.
    EXPECT_NEAR(area_of(tris), 2500, 1e-3); // the triangle (0,0) (100,0) (50,50)
    EXPECT_EQ(cover_count(tris, 50, 20), 1);
    EXPECT_EQ(cover_count(tris, 20, 50), 0);
    // Disjoint triangles leave nothing.
    const float far[6] = {500, 500, 600, 500, 500, 600};
    // same still holds the first result at this point, so a size of 0 also shows that the call
    // replaces old output instead of adding to it.
    intersect_triangles(t, a, far, &same);
    EXPECT_EQ(same.size(), 0);
    // One tessellator serves the three calls, and the test has to release it itself.
    destroy_clip_tessellator(t);
}

TEST(ShapeTessellation, StyleNumbersOutsideTheArraysAreNotUsed) {
    scoped_recorder rec;
    // Style 300 of 2 and line 7 of none: that side has no style; the other side still fills.
    auto s = make_shape({polyline({0, 0, 100, 0, 100, 100, 0, 0}, 300, 2, 7)}, 2, 0);
    s->draw_tessellated(scale(1), cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    EXPECT_EQ(rec.handler.ops(), "fill_color tris");
    EXPECT_EQ(rec.handler.m_log[1].m_color.m_r, 20);
    // Fill number 300 has no style, but it is not -1 either, so the hit test still counts this
    // path.
    EXPECT_TRUE(s->contains_point(90, 50));
    // Drawn with shorter style arrays than the bundle was built for, the extra slots are skipped.
    array<fill_style> one;
    // The bundle's mesh belongs to style 2, which is slot 1, and this array ends after slot 0. The
    // scale is unchanged, so the bundle already built is drawn again.
    one.push_back(fill_style());
    rec.handler.m_log.clear();
    s->draw_tessellated(scale(1), cxform(), 1.0f, one, s->get_line_styles());
    EXPECT_EQ(rec.handler.ops(), "");
}

TEST(ShapeTessellation, HostileGeometryEndsWithBoundedOutput) {
    // A curve across 10^30 twips: flattening stops at its depth limit.
    {
        shape_path p;
        p.m_line = 1;
        // Together with the edge below this spans from -1e30 to 1e30. Halving cannot bring such a
        // curve within 15 units before the depth limit is reached.
        p.m_ax = -1e30f;
        p.m_edges.push_back(edge(0, 1e30f, 1e30f, 0));
        auto s = make_shape({p}, 0, 1);
        mesh_bundle b;
        tessellate_shape(&b, s.get_ptr(), 15.0f);
        ASSERT_EQ(b.m_layers[0]->m_strips.size(), 1);
        // Each level at most doubles the pieces, so depth d gives at most 2^d pieces and 2^d + 1
        // points.
        EXPECT_LE(b.m_layers[0]->m_strips[0]->m_points.size() / 2, (1 << MAX_CURVE_DEPTH) + 1);
    }
    // A tolerance that is not a positive number becomes 1.
    {
        auto s = make_shape({polyline({0, 0, 10, 0, 10, 10, 0, 0}, 1)});
        // NaN fails every comparison and infinity passes a plain test for being positive, so each
        // needs a row beside zero and the negative value.
        for (float bad : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            mesh_bundle b;
            tessellate_shape(&b, s.get_ptr(), bad);
            EXPECT_FLOAT_EQ(b.m_tolerance, 1.0f);
            EXPECT_EQ(mesh_triangles(first_mesh(b)).size(), 1u);
        }
    }
    // A 20,000-vertex polygon: the vertex pool grows past its first 8,192 entries.
    {
        std::vector<float> xy;
        const int n = 20000;
        for (int i = 0; i <= n; i++) {
            // The loop runs one step past n, and i % n makes that last point bitwise equal to the
            // first. The sine of a rounded 2 * pi is not exactly 0, so without the remainder the
            // outline would not quite close.
            const double a = 2 * M_PI * (i % n) / n;
            xy.push_back(static_cast<float>(10000 * std::cos(a)));
            xy.push_back(static_cast<float>(10000 * std::sin(a)));
        }
        auto s = make_shape({polyline(xy, 1)});
        mesh_bundle b;
        tessellate_shape(&b, s.get_ptr(), 1.0f);
        EXPECT_GE(tessellator_pool_used(), n);
        auto tris = mesh_triangles(first_mesh(b));
        // With 20,000 sides the polygon is almost a circle of radius 10,000, whose area is pi *
        // 1e8. The allowed error is 1e5.
        EXPECT_NEAR(area_of(tris), M_PI * 1e8, 1e8 * 1e-3);
        EXPECT_EQ(cover_count(tris, 1234, -567), 1);
    }
}

// Mesh indices are 16 bits wide, so one mesh can address 65,536 vertices at most and a larger fill
// has to become a chain of meshes.
TEST(ShapeTessellation, MeshesPast65536VerticesAreSplit) {
    // A comb of 24,000 teeth on a bar: tens of thousands of triangles of one style.
    const int count = 24000;
    std::vector<float> xy = {0, 0};
    for (int i = 0; i < count; i++) {
        xy.push_back(static_cast<float>(10 * i + 5));
        xy.push_back(100);
        xy.push_back(static_cast<float>(10 * i + 10));
        xy.push_back(0);
    }
    // Closes the outline with a bar 10 high below the teeth, running back to the origin.
    xy.insert(xy.end(), {static_cast<float>(10 * count), -10, 0, -10, 0, 0});
    auto s = make_shape({polyline(xy, 1)});
    mesh_bundle b;
    tessellate_shape(&b, s.get_ptr(), 1.0f);
    const fill_mesh* m = first_mesh(b);
    ASSERT_NE(m, nullptr);
    int meshes = 0, vertices = 0;
    // The parts of a split mesh hang together through m_next, and the caller has to follow the
    // chain to see the whole fill.
    for (const fill_mesh* part = m; part; part = part->m_next) {
        meshes++;
        EXPECT_LE(part->m_vertices.size() / 2, polygon_tessellator::MAX_MESH_VERTICES);
        vertices += part->m_vertices.size() / 2;
        // Indices count within their own part, not from the start of the chain, so they are
        // checked against that part's vertices.
        for (std::uint16_t i : part->m_indices) ASSERT_LT(i, part->m_vertices.size() / 2);
    }
    EXPECT_GE(meshes, 2);
    EXPECT_GT(vertices, polygon_tessellator::MAX_MESH_VERTICES);
    auto tris = mesh_triangles(m);
    // A tooth is 10 wide and 100 high, area 500, and the bar adds 10 * 10 = 100 under it.
    EXPECT_NEAR(area_of(tris), count * 500.0 + count * 100.0, 1.0);
    EXPECT_EQ(cover_count(tris, 10 * 777 + 5, 50), 1);
    // One unit into a tooth the slanted side has risen to 20, so y = 50 is in the gap. The sample
    // above, at the tooth's tip, is inside.
    EXPECT_EQ(cover_count(tris, 10 * 777 + 1, 50), 0);
    // The split mesh draws as consecutive draws of the same style.
    scoped_recorder rec;
    array<fill_style> fills = s->get_fill_styles();
    array<stroke_style> lines;
    b.display(matrix(), cxform(), fills, lines);
    // Comparing the first 30 characters covers one whole draw and the start of the next. The
    // number of parts is left open.
    EXPECT_EQ(rec.handler.ops().substr(0, 30), "fill_color tris fill_color tri");
}

TEST(ShapeTessellation, GroupsLargerThanOneMeshAreSplitIntoParts) {
    for (int kind : {polygon_tessellator::TRIANGLES, polygon_tessellator::TRIANGLE_STRIP,
                     polygon_tessellator::TRIANGLE_FAN}) {
        SCOPED_TRACE(kind);
        polygon_tessellator t(false, false, false);
        t.m_group_kind = kind;
        // 70002 is more than one mesh can address and is divisible by 3, so the triangle kind has
        // no leftover points.
        const int k = 70002;
        for (int i = 0; i < k; i++) {
            t.m_group_points.push_back(static_cast<float>(i));
            t.m_group_points.push_back(static_cast<float>(i % 2));
        }
        t.end_group();
        // Full meshes move to m_parts while the last one stays in the output arrays, so both
        // places have to be counted.
        ASSERT_GE(t.m_parts.size(), 1);
        int triangles = t.m_output_indices.size() / 3;
        // ASSERT needs a function that returns void, which this lambda is. A failure leaves the
        // lambda, not the test.
        auto check = [](const array<float>& points, const array<std::uint16_t>& indices) {
            EXPECT_LE(points.size() / 2, polygon_tessellator::MAX_MESH_VERTICES);
            for (std::uint16_t i : indices) ASSERT_LT(i, points.size() / 2);
        };
        check(t.m_output_points, t.m_output_indices);
        for (const polygon_tessellator::part* p : t.m_parts) {
            check(p->m_points, p->m_indices);
            triangles += p->m_indices.size() / 3;
        }
        // Separate triangles give 70002 / 3 = 23334. A strip or fan gives two fewer than its
        // points, 70000, and a split must neither drop nor repeat a triangle at the seam.
        EXPECT_EQ(triangles, kind == polygon_tessellator::TRIANGLES ? k / 3 : k - 2);
    }
}

namespace {

// Reading and writing share one position, so a test sets it back to 0 before it reads what was
// written.
struct memory_file {
    std::vector<std::uint8_t> bytes;
    int position = 0;
};

// The returned file borrows the memory_file, which has to outlive it. The close callback frees
// nothing, so the bytes are still there after the caller deletes the rt_file.
rt_file* writable_memory(memory_file* f) {
    return new rt_file(
        f,
        [](void* dst, int n, void* d) {
            auto* m = static_cast<memory_file*>(d);
            // A read is cut to what is left: 4 bytes wanted at position 8 of 10 give 2. The lower
            // limit of 0 covers a position past the end, where the difference is negative.
            int k = std::max(0, std::min(n, static_cast<int>(m->bytes.size()) - m->position));
            if (k > 0) std::memcpy(dst, m->bytes.data() + m->position, static_cast<std::size_t>(k));
            m->position += k;
            return k;
        },
        [](const void* src, int n, void* d) {
            auto* m = static_cast<memory_file*>(d);
            const auto* s = static_cast<const std::uint8_t*>(src);
            // Data goes to the end whatever the position is, so a block has to be written from
            // front to back.
            m->bytes.insert(m->bytes.end(), s, s + n);
            m->position += n;
            return n;
        },
        [](int pos, void* d) {
            static_cast<memory_file*>(d)->position = pos;
            return 0;
        },
        [](void* d) {
            auto* m = static_cast<memory_file*>(d);
            m->position = static_cast<int>(m->bytes.size());
            return 0;
        },
        [](const void* d) { return static_cast<const memory_file*>(d)->position; },
        [](void* d) {
            auto* m = static_cast<memory_file*>(d);
            return m->position >= static_cast<int>(m->bytes.size());
        },
        [](void*) { return 0; });
}

} // namespace

TEST(ShapeTessellation, CacheBlocksRoundTripAndRefuseWhatDoesNotFit) {
    scoped_recorder rec;
    auto s = make_shape({polyline({0, 0, 100, 0, 100, 100, 0, 0}, 1, 0, 1)}, 1, 1);
    // Drawing at scales 1 and 4 builds two bundles, so the block has to carry more than one.
    s->draw_tessellated(scale(1), cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    s->draw_tessellated(scale(4), cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    memory_file file;
    {
        rt_file* out = writable_memory(&file);
        s->write_cache_data(out, cache_options());
        delete out;
    }
    // The target has the style arrays but no paths. Its meshes can therefore come from the block
    // alone and not from a fresh tessellation.
    auto restored = make_shape({}, 1, 1);
    {
        file.position = 0;
        rt_file* in = writable_memory(&file);
        restored->read_cache_data(in);
        delete in;
    }
    ASSERT_EQ(restored->get_mesh_bundles().size(), 2);
    for (int i = 0; i < 2; i++) {
        const mesh_bundle* a = s->get_mesh_bundles()[i];
        const mesh_bundle* b = restored->get_mesh_bundles()[i];
        EXPECT_FLOAT_EQ(a->m_tolerance, b->m_tolerance);
        const fill_mesh* ma = first_mesh(*a);
        const fill_mesh* mb = first_mesh(*b);
        ASSERT_NE(mb, nullptr);
        EXPECT_EQ(to_vector(ma->m_vertices), to_vector(mb->m_vertices));
        EXPECT_EQ(mesh_triangles(mb).size(), mesh_triangles(ma).size());
        EXPECT_EQ(to_vector(a->m_layers[0]->m_strips[0]->m_points), to_vector(b->m_layers[0]->m_strips[0]->m_points));
    }

    struct row {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const row rows[] = {
        {"cut in the middle", [](std::vector<std::uint8_t>& b) { b.resize(b.size() / 2); }},
        {"a bundle count of 2^31", [](std::vector<std::uint8_t>& b) { b[3] = 0x80; }},
        {"a vertex count far beyond the file",
         [](std::vector<std::uint8_t>& b) {
             // bundle count, tolerance, layer count, slot count, presence byte, strip count, vertex count
             const std::size_t vertex_count = 4 + 4 + 4 + 4 + 1 + 4;
             // Setting the third byte of the little-endian count adds 0x7F0000, about 8.3 million,
             // which the file cannot hold.
             b[vertex_count + 2] = 0x7F;
         }},
        {"an index beyond the vertices",
         [](std::vector<std::uint8_t>& b) {
             const std::size_t first_vertex = 4 + 4 + 4 + 4 + 1 + 4 + 4;
             // The low byte is enough because the count is small: one triangle has 3 vertices, or
             // 6 numbers. The index count is then at 25 + 4 * 6 = 49, and the first index at 53
             // becomes 255 with 3 vertices present.
             std::uint32_t vertex_numbers = b[first_vertex - 4];
             const std::size_t index_count = first_vertex + 4 * vertex_numbers;
             b[index_count + 4] = 0xFF;
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh copy for each row keeps the damage of one from reaching the next.
        memory_file bad = file;
        r.damage(bad.bytes);
        bad.position = 0;
        swftest::LogRecorder log;
        auto target = make_shape({}, 1, 1);
        rt_file* in = writable_memory(&bad);
        target->read_cache_data(in);
        delete in;
        // A block is taken whole or not at all: damage in one place leaves no bundle behind, not
        // even those read before it.
        EXPECT_EQ(target->get_mesh_bundles().size(), 0);
        EXPECT_TRUE(log.contains("shape cache block does not fit"));
    }
}

// A shape of many style groups, each filling its own style (the shape's n-th style in group n):
// every layer holds the one slot its group uses, draws with that style, and keeps it through
// the cache block (whose slots count from style 1).
TEST(ShapeTessellation, EachLayerHoldsOnlyTheStylesOfItsGroup) {
    // More than 255 groups, so a style number kept in one byte would be found out.
    constexpr int kGroups = 300;
    std::vector<shape_path> paths;
    for (int g = 0; g < kGroups; g++) {
        // Markers stand between groups and not before the first, so 299 of them separate 300
        // layers.
        if (g > 0) {
            shape_path marker;
            marker.m_new_shape = true;
            paths.push_back(marker);
        }
        // Squares 100 wide are placed 200 apart, so no two of them touch and each area can be
        // checked alone.
        const float x = static_cast<float>(g * 200);
        paths.push_back(polyline({x, 0, x + 100, 0, x + 100, 100, x, 100, x, 0}, g + 1));
    }
    auto s = make_shape(paths, kGroups);
    // Packs the group number into red and green. Group 299 becomes red 43 and green 1, and the
    // check below rebuilds 43 + 256 = 299 from the recorded colour.
    for (int g = 0; g < kGroups; g++) s->get_fill_styles()[g].m_color = rgba(g & 0xFF, g >> 8, 7, 255);
    scoped_recorder rec;
    s->draw_tessellated(scale(1), cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    ASSERT_EQ(s->get_mesh_bundles().size(), 1);
    const mesh_bundle& b = *s->get_mesh_bundles()[0];
    ASSERT_EQ(b.m_layers.size(), kGroups);
    for (int g = 0; g < kGroups; g++) {
        SCOPED_TRACE(g);
        const bundle_layer* layer = b.m_layers[g];
        EXPECT_EQ(layer->m_first_style, g);
        EXPECT_EQ(layer->m_meshes.size(), 1);
        // slot_end is one past the last style held, so a layer with a single slot at g ends at g +
        // 1.
        EXPECT_EQ(layer->slot_end(), g + 1);
        ASSERT_NE(mesh_at(layer, g), nullptr);
        // For the first group this asks for style -1, which has to give null as well.
        EXPECT_EQ(mesh_at(layer, g - 1), nullptr);
        EXPECT_DOUBLE_EQ(area_of(mesh_triangles(mesh_at(layer, g))), 10000);
    }
    // Each layer draws with its own style, in order.
    std::vector<int> drawn;
    for (const call& c : rec.handler.m_log)
        if (c.m_op == "fill_color") drawn.push_back(c.m_color.m_r | c.m_color.m_g << 8);
    // Asserted before the loop, which indexes drawn up to the last group.
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kGroups));
    for (int g = 0; g < kGroups; g++) EXPECT_EQ(drawn[g], g);

    memory_file file;
    {
        rt_file* out = writable_memory(&file);
        s->write_cache_data(out, cache_options());
        delete out;
    }
    auto restored = make_shape({}, kGroups);
    file.position = 0;
    rt_file* in = writable_memory(&file);
    restored->read_cache_data(in);
    delete in;
    ASSERT_EQ(restored->get_mesh_bundles().size(), 1);
    const mesh_bundle& r = *restored->get_mesh_bundles()[0];
    ASSERT_EQ(r.m_layers.size(), kGroups);
    // Steps of 37 sample nine layers, 0 to 296, with both low and high style numbers among them.
    for (int g = 0; g < kGroups; g += 37) {
        SCOPED_TRACE(g);
        // The block counts slots from style 1, yet the restored layer starts at g again with one
        // slot, so the empty leading slots are not kept.
        EXPECT_EQ(r.m_layers[g]->m_first_style, g);
        EXPECT_EQ(r.m_layers[g]->m_meshes.size(), 1);
        ASSERT_NE(mesh_at(r.m_layers[g], g), nullptr);
        EXPECT_EQ(to_vector(mesh_at(r.m_layers[g], g)->m_vertices), to_vector(mesh_at(b.m_layers[g], g)->m_vertices));
    }
}

TEST(ShapeTessellation, CopyGeometrySharesStylesAndLeavesTheBundles) {
    scoped_recorder rec;
    auto s = make_shape({polyline({0, 0, 100, 0, 100, 100, 0, 0}, 1, 0, 1)}, 1, 1);
    fill_style& g = s->get_fill_styles()[0];
    // Turns the solid style into a gradient by hand and gives it an image, so there is a pointer
    // to compare after the copy.
    g.m_type = fill_style::LINEAR_GRADIENT;
    g.m_gradients.resize(2);
    g.m_gradient_bitmap_info = g.make_gradient_image();
    // Gives the source a bundle. Without this draw, the check that the copy has none would prove
    // nothing.
    s->draw_tessellated(scale(1), cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    auto copy = make_shape({}, 0, 0);
    copy->copy_geometry(*s);
    EXPECT_EQ(copy->get_fill_styles().size(), 1);
    // Compares addresses: the copy refers to the same image object and has not made another one.
    EXPECT_EQ(copy->get_fill_styles()[0].m_gradient_bitmap_info.get_ptr(), g.m_gradient_bitmap_info.get_ptr());
    EXPECT_EQ(copy->get_line_styles().size(), 1);
    EXPECT_EQ(copy->get_paths().size(), 1);
    EXPECT_EQ(copy->get_paths()[0].m_edges.size(), 3);
    EXPECT_FLOAT_EQ(copy->get_bound_rect().m_x_max, 100);
    EXPECT_EQ(copy->get_mesh_bundles().size(), 0);
    // Hit tests work from the copied paths and bounds, so they need no mesh.
    EXPECT_TRUE(copy->contains_point(90, 50));
}

} // namespace shape_tessellation_test
