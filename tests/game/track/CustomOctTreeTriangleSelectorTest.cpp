// The floor selector: triangle records from every position layout with their colour, surface kind
// and navigation line; the octree's split rules; box and line queries in traversal order with the
// stop at capacity and the node's placement; brute-force oracles on random meshes; and the floor of
// a generated track.
#include "game/track/CollisionMeshSupport.h"
#include "game/track/TrackTestSupport.h"
#include "scene/CTriangleSelector.h"
#include "support/TestSupport.h"
#include "track/CustomOctTreeTriangleSelector.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace custom_oct_tree_triangle_selector_test {

using namespace collisionmesh;
using qxtest::adopt;

using Tri = core::triangle3df;
using Selector = CustomOctTreeTriangleSelector;

// The new selector starts with one reference, and adopt takes it over without adding another, so
// the returned pointer is its owner; a test below checks for a count of exactly 1. Without a node
// the queries run in mesh space, and an empty lookup leaves the navigation line at 0.
boost::intrusive_ptr<Selector> octTree(const boost::intrusive_ptr<scene::IMesh>& mesh, int minimal = 2,
                                       scene::ISceneNode* node = nullptr,
                                       const Selector::NavLineLookup& lookup = Selector::NavLineLookup()) {
    return adopt(new Selector(mesh, node, minimal, lookup));
}

// Raw element bytes of one value per component.
void put(std::vector<u8>& out, u16 valueType, double v) {
    // The lambda copies sizeof(x) bytes, so the cast at each call is what fixes the element's
    // width. Passing v itself would append eight bytes for any type.
    auto raw = [&](const auto& x) {
        const u8* p = reinterpret_cast<const u8*>(&x);
        out.insert(out.end(), p, p + sizeof(x));
    };
    switch (valueType) {
    // Signed and unsigned types share one bit pattern here. 200 is stored as 0xC8, which reads
    // back as 200 unsigned and as 200 - 256 = -56 signed.
    case video::EVAVT_BYTE:
    case video::EVAVT_UBYTE: raw(static_cast<u8>(static_cast<int>(v))); break;
    case video::EVAVT_SHORT:
    case video::EVAVT_USHORT: raw(static_cast<u16>(static_cast<int>(v))); break;
    case video::EVAVT_INT:
    case video::EVAVT_UINT: raw(static_cast<u32>(static_cast<long long>(v))); break;
    default: raw(static_cast<f32>(v)); break;
    }
}

// Builds one unindexed triangle for seven value types times three component counts and compares
// the corners with the stored numbers. Integers must arrive unscaled, not normalised to 0..1, and
// a fourth component must be ignored.
TEST(TriangleExtraction, EveryPositionLayoutGivesTheStoredNumbers) {
    // three vertices of four stored components each; the layout reads the first 2, 3 or 4
    const double stored[3][4] = {{200, 3, 4, 9}, {1, 2, 3, 9}, {100, 50, 7, 9}};
    struct Type {
        u16 ValueType;
        f32 First; // how the stored 200 reads
    } types[] = {{video::EVAVT_BYTE, -56.f},   {video::EVAVT_UBYTE, 200.f}, {video::EVAVT_SHORT, 200.f},
                 {video::EVAVT_USHORT, 200.f}, {video::EVAVT_INT, 200.f},   {video::EVAVT_UINT, 200.f},
                 {video::EVAVT_FLOAT, 200.f}};
    for (const Type& t : types) {
        for (u16 components = 2; components <= 4; ++components) {
            BufferDesc desc;
            for (const auto& v : stored)
                for (u16 c = 0; c < components; ++c) put(desc.Positions, t.ValueType, v[c]);
            // The bytes are written before the layout is described, so the type set here has to be
            // the one given to put, or the selector would read the wrong widths.
            desc.ValueType = t.ValueType;
            desc.Components = components;
            // The vertices are packed without gaps, so the stride is the total size over three.
            // Three shorts per vertex give 18 bytes in all and a stride of 6.
            desc.Stride = static_cast<u16>(desc.Positions.size() / 3);
            desc.VertexCount = 3;
            auto s = octTree(meshOf({desc}));
            // The assertion ends the test on a wrong count, because the next line reads element 0.
            ASSERT_EQ(s->getTriangleCount(), 1) << t.ValueType << "/" << components;
            const Tri& tri = s->getTriangleList()[0].triangle;
            // A layout of two components has no z, which must read as 0 and not as the bytes of
            // the following vertex.
            const f32 z0 = components >= 3 ? 4.f : 0.f;
            // corners in reverse vertex order
            EXPECT_EQ(tri.pointC, core::vector3df(t.First, 3.f, z0)) << t.ValueType << "/" << components;
            EXPECT_EQ(tri.pointB, core::vector3df(1.f, 2.f, components >= 3 ? 3.f : 0.f)) << t.ValueType << "/" << components;
            EXPECT_EQ(tri.pointA, core::vector3df(100.f, 50.f, components >= 3 ? 7.f : 0.f)) << t.ValueType << "/" << components;
        }
    }
    // an unlisted layout adds nothing, the next buffer still counts
    BufferDesc bad = floatBuffer({0, 0, 0, 1, 0, 0, 0, 0, 1});
    // One component is too few for a position. The count of 1 has to come from the second buffer,
    // so skipping a buffer must not end the extraction.
    bad.Components = 1;
    BufferDesc good = floatBuffer({0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(octTree(meshOf({bad, good}))->getTriangleCount(), 1);
}

// Each channel is the mean of three vertex colours. The primaries sum to 255 per channel, so the
// mean is 85: 85 / 256 = 0.33203125 with indices and 85 / 255 = 0.3333 without. White gives 255 /
// 256 = 0.99609375 or exactly 1.
TEST(TriangleExtraction, ColourIsTheMeanScaledBy256WithIndicesAnd255Without) {
    const std::vector<u8> primaries = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    // Parentheses give twelve bytes of 255, four per vertex. Braces would make a list of the two
    // values 12 and 255.
    const std::vector<u8> white(12, 255);
    struct Case {
        std::vector<u8> Colours;
        bool Indexed;
        u16 IndexType;
        f32 Expected;
    } cases[] = {{primaries, true, video::EIT_16BIT, 0.33203125f},
                 {primaries, true, video::EIT_32BIT, 0.33203125f},
                 {primaries, false, 0, 85.f / 255.f},
                 {white, true, video::EIT_16BIT, 0.99609375f},
                 {white, false, 0, 1.f},
                 {{}, true, video::EIT_16BIT, 1.f}, // no colour stream: white, still used
                 {{}, false, 0, 1.f}};
    for (const Case& c : cases) {
        BufferDesc desc = floatBuffer({0, 0, 0, 1, 0, 0, 0, 0, 1});
        // An empty colour list stands for a buffer without the stream. Its result is 1 even with
        // indices, so the 256 scale applies to stored colours and not to the white default.
        desc.Colours = c.Colours;
        if (c.Indexed) {
            desc.Indices = {0, 1, 2};
            desc.IndexType = c.IndexType;
        }
        auto s = octTree(meshOf({desc}));
        ASSERT_EQ(s->getTriangleCount(), 1);
        // The tolerance is far below the 0.0013 between 85 / 255 and 85 / 256, so a mix-up of the
        // two scales fails.
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(s->getTriangleList()[0].colour[ch], c.Expected, 1e-7f) << c.Indexed << " " << c.Colours.size();
    }
}

// The record count is bounded by the element count, by the indices or vertices that exist, and by
// whole triples: seven indices give two triangles and the seventh is dropped. A triangle with one
// index out of range is left out while the others stay. The index 0x10001 would become the valid
// vertex 1 if it were cut to 16 bits, so a single record shows that the full width is read.
TEST(TriangleExtraction, CountsIndexWidthsAndRanges) {
    // Four vertices, so 3 is the highest valid index and 4 is the first one past the end.
    const std::vector<f32> square = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    struct Case {
        const char* Name;
        std::vector<u32> Indices;
        u16 IndexType;
        u32 ElementCount;
        s32 Records;
    } cases[] = {{"count 0", {0, 1, 2}, video::EIT_16BIT, 0, 0},
                 {"count 3", {0, 1, 2}, video::EIT_16BIT, 3, 1},
                 {"seven indices", {0, 1, 2, 0, 2, 3, 1}, video::EIT_16BIT, 7, 2},
                 {"32-bit", {0, 1, 2, 0, 2, 3}, video::EIT_32BIT, 6, 2},
                 {"32-bit index past 65535", {0, 1, 2, 0x10001, 2, 3}, video::EIT_32BIT, 6, 1},
                 {"index past the vertices", {0, 1, 2, 0, 2, 4}, video::EIT_16BIT, 6, 1},
                 {"count past the index buffer", {0, 1, 2}, video::EIT_16BIT, 600, 1},
                 {"no indices, 4 vertices", {}, 0, 4, 1},
                 {"no indices, count past the vertices", {}, 0, 9, 1}};
    for (const Case& c : cases) {
        BufferDesc desc = floatBuffer(square);
        desc.Indices = c.Indices;
        desc.IndexType = c.IndexType;
        // The count is set independently of the index list, which lets a case claim 600 elements
        // with three indices, or 9 with four vertices and no indices.
        desc.ElementCount = c.ElementCount;
        EXPECT_EQ(octTree(meshOf({desc}))->getTriangleCount(), c.Records) << c.Name;
    }
    // the same three vertices with and without indices give the same corners
    BufferDesc indexed = floatBuffer({0, 0, 0, 1, 0, 0, 0, 0, 1});
    indexed.Indices = {0, 1, 2};
    // The triangle is copied, because the temporary selector that owns the list is gone at the end
    // of the statement.
    const Tri a = octTree(meshOf({indexed}))->getTriangleList()[0].triangle;
    const Tri b = octTree(meshOf({floatBuffer({0, 0, 0, 1, 0, 0, 0, 0, 1})}))->getTriangleList()[0].triangle;
    EXPECT_EQ(a, b);
    // Vertex 2 becomes pointA and vertex 0 becomes pointC. Comparing a with b alone would also
    // pass if both paths kept the buffer order.
    EXPECT_EQ(a, Tri({0, 0, 1}, {1, 0, 0}, {0, 0, 0}));
}

// The lookup compares whole names including case, so "Grass" is not "grass". Unknown names and a
// null pointer fall back to kind 0, while the empty string is a listed name with its own kind, 13.
TEST(TriangleExtraction, SurfaceNamesAreLookedUpExactly) {
    // Since each name has to return its own index, this also requires the table to have no
    // duplicates: a second copy would return the index of the first.
    for (int i = 0; i < kSurfaceKindCount; ++i) EXPECT_EQ(SurfaceKindOfName(kSurfaceNames[i]), static_cast<u32>(i)) << i;
    struct Case {
        const char* Name;
        u32 Kind;
    } cases[] = {{nullptr, 0}, {"", 13}, {"grass", 2}, {"Grass", 0}, {"killzone", 14}, {"road", 0}, {"quorvex ", 0}};
    for (const Case& c : cases) EXPECT_EQ(SurfaceKindOfName(c.Name), c.Kind) << (c.Name ? c.Name : "(null)");
}

// A node splits when it holds more triangles than the minimum, not when it holds just as many.
// With four triangles, a minimum of 4 keeps them in the root and a minimum of 3 splits it.
TEST(OctTree, SplitsOnlyAboveTheMinimumAndNeverAnEmptyBox) {
    // four small triangles, one per x/z corner region, all at y = 0
    const std::vector<Tri> four = {Tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), Tri({9, 0, 0}, {10, 0, 0}, {10, 0, 1}),
                                   Tri({0, 0, 9}, {0, 0, 10}, {1, 0, 10}), Tri({9, 0, 10}, {10, 0, 10}, {10, 0, 9})};
    auto atMinimum = octTree(meshOfTriangles(four), 4);
    EXPECT_EQ(atMinimum->getRoot()->m_triangles.size(), 4u);
    for (const OctTreeNode* child : atMinimum->getRoot()->m_children) EXPECT_EQ(child, nullptr);

    auto above = octTree(meshOfTriangles(four), 3);
    const OctTreeNode* root = above->getRoot();
    EXPECT_TRUE(root->m_triangles.empty());
    // bit 2 max x, bit 1 max z; a flat box puts everything in the min-y children
    const int expected[8] = {1, 0, 1, 0, 1, 0, 1, 0};
    // The centre is (5, 0, 5). The triangle at high x and low z gets bit 2 and lands in child 4,
    // the one at low x and high z gets bit 1 and lands in child 2, and the one high in both lands
    // in child 6. Bit 0 stands for y and stays clear here, so the odd slots remain null.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(root->m_children[k] != nullptr, expected[k] == 1) << k;
        if (root->m_children[k]) EXPECT_EQ(root->m_children[k]->m_triangles.size(), 1u) << k;
    }
    // The box has no height and the root was still divided, so a single flat axis does not prevent
    // a split.
    EXPECT_EQ(root->m_box, core::aabbox3df(0.f, 0.f, 0.f, 10.f, 0.f, 10.f));

    const core::vector3df p(5.f, 5.f, 5.f);
    // Twenty copies of one point are well above the minimum of 1, but their box has no size on any
    // axis. Halving it would hand the same twenty triangles to the same child at each level, so
    // the root has to keep them.
    auto collapsed = octTree(meshOfTriangles(std::vector<Tri>(20, Tri(p, p, p))), 1);
    EXPECT_EQ(collapsed->getRoot()->m_triangles.size(), 20u);
    for (const OctTreeNode* child : collapsed->getRoot()->m_children) EXPECT_EQ(child, nullptr);
}

// A triangle moves down when it fits wholly inside a child's box, borders included, and the lower
// child gets it when two would fit. A triangle that fits in no child stays with the parent and is
// not cut or stored twice.
TEST(OctTree, CentrePlaneTrianglesGoToTheLowerChildAndCrossingOnesStay) {
    const std::vector<Tri> triangles = {Tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),      // fixes the min corner
                                        Tri({10, 10, 10}, {9, 10, 10}, {10, 9, 10}), // and the max
                                        Tri({5, 1, 1}, {5, 2, 1}, {5, 1, 2}),        // on x = 5: children 0 and 4
                                        Tri({4, 1, 1}, {6, 1, 1}, {4, 2, 1})};       // crosses x = 5
    // The first two triangles span the box 0..10 on each axis, which puts the centre plane at
    // exactly x = 5. Changing their corners would move the plane away from the third and fourth
    // triangles.
    auto s = octTree(meshOfTriangles(triangles), 1);
    const OctTreeNode* root = s->getRoot();
    // The root must hold just the triangle reaching from x = 4 to 6, and the assertion protects
    // the read of element 0 that follows.
    ASSERT_EQ(root->m_triangles.size(), 1u);
    EXPECT_EQ(root->m_triangles[0].triangle, s->getTriangleList()[3].triangle);
    ASSERT_NE(root->m_children[0], nullptr);
    EXPECT_EQ(root->m_children[4], nullptr);
    std::set<size_t> inChild0;
    // Child 0 receives two triangles with a minimum of 1 and so may divide again, which is why its
    // whole subtree is searched. The std::function lets the lambda call itself. Records are
    // matched to the list by their corners, which works because the four triangles differ.
    std::function<void(const OctTreeNode*)> collect = [&](const OctTreeNode* n) {
        for (const TriangleSection& t : n->m_triangles)
            for (size_t i = 0; i < s->getTriangleList().size(); ++i)
                if (s->getTriangleList()[i].triangle == t.triangle) inChild0.insert(i);
        for (const OctTreeNode* c : n->m_children)
            if (c) collect(c);
    };
    collect(root->m_children[0]);
    EXPECT_EQ(inChild0, (std::set<size_t>{0, 2}));
}

// The largest triangle crosses the centre and stays, and the remaining ones fit into child 0, so a
// level removes one triangle. With a minimum of 0 the 120 triangles would make a chain deeper than
// kMaxDepth; the limit has to stop it and the last node must keep what is left.
TEST(OctTree, HostileNestingStopsAtTheDepthLimit) {
    // each triangle spans twice the next one from the origin: one more level per triangle
    std::vector<Tri> nested;
    for (int k = 0; k < 120; ++k) {
        // Powers of two are exact in f32, so the triangle of span 2^(k-1) ends precisely on the
        // centre plane of the box of span 2^k and goes to the lower child. The largest span,
        // 2^119, is still within the f32 range.
        const f32 s = std::ldexp(1.f, k);
        nested.push_back(Tri({0, 0, 0}, {s, 0, 0}, {0, s, s}));
    }
    auto s = octTree(meshOfTriangles(nested), 0);
    int depth = 0;
    size_t held = 0;
    std::function<void(const OctTreeNode*, int)> walk = [&](const OctTreeNode* n, int d) {
        depth = std::max(depth, d);
        // Adding up the triangles of each node shows that none is lost or duplicated where the
        // depth limit cuts the splitting short.
        held += n->m_triangles.size();
        for (const OctTreeNode* c : n->m_children)
            if (c) walk(c, d + 1);
    };
    walk(s->getRoot(), 0);
    EXPECT_EQ(depth, Selector::kMaxDepth);
    EXPECT_EQ(held, nested.size());
    // The room for 200 records exceeds the 120 triangles, so the capacity cannot shorten the
    // answer.
    std::vector<TriangleSection> out(200);
    s32 count = 0;
    // the deep triangles are still found: as many hits as the plain test over the list gives
    const core::line3df line(0.25f, -1.f, 0.1f, 0.25f, 2.f, 0.1f);
    // The box is started at one end and extended to the other, which gives ordered corners
    // whichever way the line runs.
    core::aabbox3df lineBox(line.start);
    lineBox.addInternalPoint(line.end);
    s32 expected = 0;
    for (const TriangleSection& t : s->getTriangleList()) {
        core::vector3df hit;
        // The test's bool result adds 0 or 1. The line meets the triangles' common plane y = z at
        // (0.25, 0.1, 0.1), but products of two spans leave the f32 range from a span of 2^64 on,
        // so the hits are counted and not assumed to be 120.
        expected += t.triangle.getIntersectionWithLimitedLine(line, line.getLengthSQ(), {0.f, 1.f, 0.f}, lineBox, hit);
    }
    s->getTriangles(out.data(), 200, count, line);
    // Without this lower bound the comparison below would also pass with no hits on either side.
    EXPECT_GT(expected, 20);
    EXPECT_EQ(count, expected);
}

// Covers the limits of a query: capacities of zero, below zero, below the total and equal to it, a
// line without length, and lines whose end lies on a triangle.
TEST(OctTree, CapacityStartEqualsEndAndStrictEnds) {
    // a grid of 16 floor triangles at y = 0 over [0, 4] x [0, 4]
    std::vector<Tri> grid;
    for (int x = 0; x < 4; ++x)
        for (int z = 0; z < 4; ++z)
            grid.push_back(Tri({f32(x), 0, f32(z)}, {f32(x) + 1, 0, f32(z)}, {f32(x), 0, f32(z) + 1}));
    auto s = octTree(meshOfTriangles(grid), 2);
    std::vector<TriangleSection> full(32), out(32);
    const core::aabbox3df all(-1.f, -1.f, -1.f, 5.f, 1.f, 5.f);
    s32 total = 0;
    s->getTriangles(full.data(), 32, total, all);
    ASSERT_EQ(total, 16);
    // A smaller capacity must return the first n records of the full answer in the same order.
    // Zero and negative capacities must give a count of 0.
    for (s32 n : {0, -1, 1, 5, 15, 16}) {
        // Starting from -1 shows that the query writes the count itself even when it returns
        // nothing.
        s32 count = -1;
        s->getTriangles(out.data(), n, count, all);
        ASSERT_EQ(count, std::max(0, n)) << n;
        for (s32 k = 0; k < count; ++k) EXPECT_EQ(out[k].triangle, full[k].triangle) << n << " " << k;
    }
    // A hit counts when it lies strictly between the two ends. From y = 1 down to 0 the floor is
    // exactly at the end and is missed, while going on to -0.001 finds it. The slanted line
    // crosses y = 0 halfway, at (1.2, 0, 0.2), inside the triangle of the next square.
    struct Case {
        core::line3df Line;
        s32 Hits;
    } cases[] = {{{0.2f, 1.f, 0.2f, 0.2f, -1.f, 0.2f}, 1},
                 {{0.2f, 0.f, 0.2f, 0.2f, 0.f, 0.2f}, 0}, // start = end
                 {{0.2f, 1.f, 0.2f, 0.2f, 0.f, 0.2f}, 0}, // the hit is one length from the start
                 {{0.2f, 0.f, 0.2f, 0.2f, -1.f, 0.2f}, 0}, // and from the end here
                 {{0.2f, 1.f, 0.2f, 0.2f, -0.001f, 0.2f}, 1},
                 {{0.2f, 1.f, 0.2f, 2.2f, -1.f, 0.2f}, 1}};
    for (const Case& c : cases) {
        s32 count = -1;
        s->getTriangles(out.data(), 32, count, c.Line);
        EXPECT_EQ(count, c.Hits) << c.Line.start.Y << " " << c.Line.end.Y;
    }
}

// Queries arrive in world space, are carried into mesh space by the node's inverse transform, and
// their results are carried back out.
TEST(OctTree, RotatedNodeQueriesWithTheTwoCornerBox) {
    // a triangle near (3, 0, 0) in the mesh; the node turns it 90 degrees about y (x -> -z)
    const std::vector<Tri> triangles = {Tri({3, 0, 0}, {3.5f, 0, 0}, {3, 0, 0.5f}), Tri({-9, 0, -9}, {-8, 0, -9}, {-9, 0, -8})};
    PlacedNode node;
    core::matrix4 m;
    // With these four elements a point (x, y, z) goes to (z, y, -x), so the corner (3, 0, 0)
    // arrives at (0, 0, -3). The second triangle lies far away and must not be found.
    m[0] = 0.f;
    m[2] = -1.f;
    m[8] = 1.f;
    m[10] = 0.f;
    node.place(m);
    // The selector reads the node's transform while answering, so the node has to outlive it;
    // being declared first, it is destroyed last.
    auto s = octTree(meshOfTriangles(triangles), 0, &node);
    std::vector<TriangleSection> out(4);
    s32 count = 0;
    // world box around (0, 0, -3): only its corners are carried back, giving x in [2.5, 3.5]
    s->getTriangles(out.data(), 4, count, core::aabbox3df(-0.5f, -0.5f, -3.5f, 0.5f, 0.5f, -2.5f));
    ASSERT_EQ(count, 1);
    EXPECT_LT(out[0].triangle.pointC.getDistanceFrom({0.f, 0.f, -3.f}), 1e-5f); // returned in world space
    // a vertical cast through the world position of the first triangle
    s->getTriangles(out.data(), 4, count, core::line3df(0.1f, 1.f, -3.1f, 0.1f, -1.f, -3.1f));
    // The cast at world (0.1, -3.1) goes back to mesh x = 3.1 and z = 0.1. That is 0.1 along both
    // legs of a triangle whose legs are 0.5 long, so it is inside.
    EXPECT_EQ(count, 1);
    // a singular placement leaves the query as given and places the output with it
    core::matrix4 flat;
    // Element 5 is the y scale. With it at 0 the matrix flattens the mesh and has no inverse.
    flat[5] = 0.f;
    // The existing selector is queried again after the node has moved, so the transform must be
    // taken at query time and not kept from construction.
    node.place(flat);
    s->getTriangles(out.data(), 4, count, core::aabbox3df(2.9f, -1.f, -0.1f, 3.1f, 1.f, 0.1f));
    ASSERT_EQ(count, 1);
    // The triangle already lies at y = 0, so flattening leaves its corners as they were. The first
    // vertex, (3, 0, 0), is pointC because extraction reverses the corners.
    EXPECT_EQ(out[0].triangle.pointC, core::vector3df(3.f, 0.f, 0.f));
}

TEST(OctTree, NavigationLineFromTheNodesUserText) {
    const std::map<std::string, s32> lines = {{"CENTER_ROUTE", 0}, {"traffic_1", 1}, {"shortcut_customspline", 3}};
    const Selector::NavLineLookup lookup = [&](const char* name) {
        // The find builds a std::string from the name, which is undefined for a null pointer. The
        // case without text therefore relies on the selector not calling the lookup at all.
        const auto it = lines.find(name);
        return it == lines.end() ? -1 : it->second;
    };
    struct Case {
        const char* Text;
        bool WithLookup;
        s32 Line;
    } cases[] = {{"shortcut_customspline", true, 3}, {"CENTER_ROUTE", true, 0}, {"traffic_1", true, 1},
                 {"nowhere", true, 0},               {nullptr, true, 0},        {"traffic_1", false, 0}};
    for (const Case& c : cases) {
        PlacedNode node;
        node.Text = c.Text;
        auto s = octTree(meshOfTriangles({Tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1})}), 2, &node,
                         c.WithLookup ? lookup : Selector::NavLineLookup());
        EXPECT_EQ(s->getTriangleList()[0].navLineIndex, c.Line) << (c.Text ? c.Text : "(none)");
        // The adopted pointer must hold the sole reference; an extra one would keep the selector
        // alive after the test drops it.
        EXPECT_EQ(s->getReferenceCount(), 1);
    }
}

// Compares the tree with a plain loop over the triangle list, for lines and for boxes. The meshes
// grow from 60 to 510 triangles and the split minimum cycles through 0 to 3, which gives trees of
// different shapes.
TEST(OctTree, RandomMeshesAgreeWithBruteForce) {
    std::mt19937 rng(2026);
    std::uniform_real_distribution<f32> pos(-60.f, 60.f), size(0.f, 40.f);
    for (int mesh = 0; mesh < 10; ++mesh) {
        const std::vector<Tri> triangles = randomTriangles(rng, 60 + 50 * mesh, 50.f);
        auto s = octTree(meshOfTriangles(triangles), mesh % 4);
        // A second selector from the same triangles must answer in the same order, so the order
        // may depend on the input but not on things such as addresses.
        auto twin = octTree(meshOfTriangles(triangles), mesh % 4);
        const auto& list = s->getTriangleList();
        // One slot more than there are triangles keeps the capacity stop out of this test, so a
        // missing record means a branch was wrongly skipped.
        std::vector<TriangleSection> out(list.size() + 1), other(list.size() + 1);
        // Turns the records now in out into list positions by comparing corners, so it has to run
        // before the next query overwrites out. The multiset exposes a triangle returned twice.
        // Equal triangles would both map to the first position, so the comparison needs distinct
        // ones.
        auto indices = [&](s32 count) {
            std::multiset<size_t> found;
            for (s32 k = 0; k < count; ++k)
                for (size_t i = 0; i < list.size(); ++i)
                    if (list[i].triangle == out[static_cast<size_t>(k)].triangle) {
                        found.insert(i);
                        break;
                    }
            return found;
        };
        for (int q = 0; q < 25; ++q) {
            const core::vector3df a(pos(rng), pos(rng), pos(rng));
            const core::line3df line(a, a + core::vector3df(size(rng) - 20.f, size(rng) - 20.f, size(rng) - 20.f) * 3.f);
            const f32 lengthSQ = line.getLengthSQ();
            // A line without length would divide by zero, so its direction stays at the zero
            // vector.
            core::vector3df direction = line.getLength() > 0.f ? line.getVector() / line.getLength() : core::vector3df();
            core::aabbox3df lineBox(line.start);
            lineBox.addInternalPoint(line.end);
            std::multiset<size_t> hits;
            for (size_t i = 0; i < list.size(); ++i) {
                core::vector3df hit;
                if (list[i].triangle.getIntersectionWithLimitedLine(line, lengthSQ, direction, lineBox, hit)) hits.insert(i);
            }
            s32 count = 0, twinCount = 0;
            s->getTriangles(out.data(), static_cast<s32>(out.size()), count, line);
            EXPECT_EQ(indices(count), hits) << mesh << " " << q;

            // The added sizes are not negative, so the first corner is the minimum on each axis as
            // the box requires.
            const core::aabbox3df box(a, a + core::vector3df(size(rng), size(rng), size(rng)));
            std::multiset<size_t> inside;
            for (size_t i = 0; i < list.size(); ++i)
                if (!list[i].triangle.isTotalOutsideBox(box)) inside.insert(i);
            s->getTriangles(out.data(), static_cast<s32>(out.size()), count, box);
            EXPECT_EQ(indices(count), inside) << mesh << " " << q;
            twin->getTriangles(other.data(), static_cast<s32>(other.size()), twinCount, box);
            // A different count ends the test here, before the loop would compare entries that one
            // of the two queries did not fill.
            ASSERT_EQ(twinCount, count);
            for (s32 k = 0; k < count; ++k) EXPECT_EQ(other[k].triangle, out[k].triangle);
        }
    }
}

// The line query as the plain walk of the tree gives it: a node whose box the segment misses is
// skipped with its children; the node's triangles, then children 0 to 7; stops at capacity.
struct TreeWalk {
    core::line3df Line;
    f32 LengthSQ = 0.f;
    core::vector3df Direction;
    core::aabbox3df Box;
    size_t Capacity = 0;
    // These point at the records inside the tree's nodes, so the selector must outlive the walk.
    std::vector<const TriangleSection*> Out;

    TreeWalk(const core::line3df& line, size_t capacity) : Line(line), Capacity(capacity) {
        LengthSQ = line.getLengthSQ();
        // A zero length leaves the direction at its default. A NaN length is not equal to 0, so
        // the division runs and gives a NaN direction, which the non-finite cases carry into the
        // triangle test.
        if (line.getLength() != 0.f) Direction = line.getVector() / line.getLength();
        Box.reset(line.start);
        Box.addInternalPoint(line.end);
    }
    // Returns false once the output is full, and callers must then stop at once. A node that the
    // segment misses returns true, so its siblings are still visited.
    bool walk(const OctTreeNode* n) {
        f32 enter = 0.f, exit = 1.f;
        // The box comparison is the cheap first test, and the clipping then rejects segments whose
        // own box overlaps the node while the segment passes beside it.
        if (!n->m_box.intersectsWithBox(Box) || !n->m_box.clipLine(Line, enter, exit)) return true;
        core::vector3df hit;
        for (const TriangleSection& t : n->m_triangles) {
            if (!t.triangle.getIntersectionWithLimitedLine(Line, LengthSQ, Direction, Box, hit)) continue;
            // Matters for a capacity of 0: the first hit ends the walk without being stored.
            if (Out.size() >= Capacity) return false;
            Out.push_back(&t);
            // Stopping right after the last free slot is filled spares the tests of further
            // triangles, whose hits could not be stored.
            if (Out.size() >= Capacity) return false;
        }
        for (const OctTreeNode* c : n->m_children)
            if (c && !walk(c)) return false;
        return true;
    }
};

// The selector's line query against the walk, record for record and in order.
void expectWalkAnswer(Selector& s, const core::line3df& line, size_t capacity, const std::string& what) {
    // Runs the reference walk and the selector on one line and compares count, order, surface kind
    // and hit point. The selector keeps its latest results for getLimitedLineHit, so the hits are
    // read before the next query replaces them.
    TreeWalk walk(line, capacity);
    // A selector may have no root, in which case the expected answer is empty. A capacity of 0 is
    // expected to give no records either.
    if (s.getRoot() && capacity > 0) walk.walk(s.getRoot());
    // The extra slot keeps the buffer non-empty for a capacity of 0, and the box query further
    // down uses the full size as its capacity.
    std::vector<TriangleSection> out(capacity + 1);
    s32 count = -1;
    s.getTriangles(out.data(), static_cast<s32>(capacity), count, line);
    // The assertion leaves this helper alone; the calling test goes on with its next line.
    ASSERT_EQ(count, static_cast<s32>(walk.Out.size())) << what;
    for (size_t k = 0; k < walk.Out.size(); ++k) {
        EXPECT_EQ(out[k].triangle, walk.Out[k]->triangle) << what << " #" << k;
        EXPECT_EQ(out[k].surfaceType, walk.Out[k]->surfaceType) << what << " #" << k;
        // The found triangle's hit for the caller, bit for bit the triangle's own both-ends test.
        core::vector3df kept(-7.f, -7.f, -7.f), own(-7.f, -7.f, -7.f);
        // The index k is the position in the last query's output. Both points start at -7, so a
        // miss that writes nothing leaves them equal and the comparison below still holds.
        const bool keptHit = s.getLimitedLineHit(static_cast<s32>(k), line, kept);
        EXPECT_EQ(keptHit, out[k].triangle.getIntersectionWithLimitedLine(line, own)) << what << " #" << k;
        // Bits are compared because NaN is unequal to itself and -0 equals +0; a float comparison
        // would reject the first and overlook the second.
        const f32 keptAxes[3] = {kept.X, kept.Y, kept.Z}, ownAxes[3] = {own.X, own.Y, own.Z};
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(std::bit_cast<u32>(keptAxes[c]), std::bit_cast<u32>(ownAxes[c])) << what << " #" << k << " axis " << c;
    }
    core::vector3df untouched(-7.f, -7.f, -7.f);
    // The index equal to the count is the first one without a result and must be refused, as must
    // a negative one.
    EXPECT_FALSE(s.getLimitedLineHit(static_cast<s32>(walk.Out.size()), line, untouched)) << what;
    EXPECT_FALSE(s.getLimitedLineHit(-1, line, untouched)) << what;
    // After a box query the hits are those of the box query's triangles.
    core::aabbox3df box(line.start);
    box.addInternalPoint(line.end);
    // The box query replaces the kept results, so index k now means the k-th triangle of the box.
    // Many of these are not crossed by the line, which exercises misses as well as hits.
    s.getTriangles(out.data(), static_cast<s32>(out.size()), count, box);
    for (s32 k = 0; k < count; ++k) {
        core::vector3df kept(-7.f, -7.f, -7.f), own(-7.f, -7.f, -7.f);
        const bool keptHit = s.getLimitedLineHit(k, line, kept);
        ASSERT_EQ(keptHit, out[static_cast<size_t>(k)].triangle.getIntersectionWithLimitedLine(line, own)) << what << " box #" << k;
        if (keptHit) EXPECT_EQ(kept, own) << what << " box #" << k;
    }
}

// Compares line queries with the walk over several tree shapes, capacities and awkward positions,
// since a shortcut in the query must not change which records come back or their order.
TEST(OctTree, LineCastsAnswerAsTheTreeWalk) {
    // a floor of unit squares (two triangles each) over [0, 24] x [0, 24], a second layer above it,
    // a ramp, triangles wider than the whole floor, one-point and edge-on ones, random clutter
    std::vector<Tri> triangles;
    for (int x = 0; x < 24; ++x)
        for (int z = 0; z < 24; ++z) {
            // Gives the squares heights from 0 to 0.2 in steps of 0.05, so neighbours differ and
            // the boxes have some depth. Square (1, 0) has 7 % 5 = 2 and lies at 0.1.
            const f32 y = 0.05f * static_cast<f32>((x * 7 + z * 3) % 5);
            triangles.push_back(Tri({f32(x), y, f32(z)}, {f32(x) + 1, y, f32(z)}, {f32(x), y, f32(z) + 1}));
            triangles.push_back(Tri({f32(x) + 1, y, f32(z)}, {f32(x) + 1, y, f32(z) + 1}, {f32(x), y, f32(z) + 1}));
        }
    for (int x = 4; x < 12; ++x) triangles.push_back(Tri({f32(x), 3.f, 4.f}, {f32(x) + 1, 3.f, 4.f}, {f32(x), 3.f, 9.f}));
    triangles.push_back(Tri({2.f, 0.f, 2.f}, {20.f, 6.f, 2.f}, {2.f, 0.f, 20.f}));
    // Its legs are 120 long, and it covers the points with x + z up to 40, so it carries the casts
    // off the floor at (-30, -30) but not those at (-50, -50).
    triangles.push_back(Tri({-40.f, -2.f, -40.f}, {80.f, -2.f, -40.f}, {-40.f, -2.f, 80.f}));
    // All three corners coincide, so this triangle has no area and no usable normal.
    triangles.push_back(Tri({5.5f, 1.f, 5.5f}, {5.5f, 1.f, 5.5f}, {5.5f, 1.f, 5.5f}));
    // This triangle stands upright in the plane x = z, so the vertical cast at (7.2, 7.2) runs
    // within its plane and parallel to its surface.
    triangles.push_back(Tri({7.f, -1.f, 7.f}, {7.f, 2.f, 7.f}, {8.f, 2.f, 8.f}));
    std::mt19937 rng(77);
    const core::vector3df middle(12.f, 0.f, 12.f);
    for (const Tri& t : randomTriangles(rng, 300, 12.f))
        triangles.push_back(Tri(t.pointA + middle, t.pointB + middle, t.pointC + middle));

    // Non-finite coordinates make ordinary comparisons false, so the order and form of the query's
    // checks can change the answer; it has to match the walk even there.
    const f32 nan = std::nanf("");
    const f32 inf = std::numeric_limits<f32>::infinity();
    struct Case {
        core::line3df Line;
        const char* What;
    } cases[] = {
        {{3.3f, 5.f, 3.7f, 3.3f, -5.f, 3.7f}, "vertical, inside a square"},
        {{6.f, 5.f, 6.f, 6.f, -5.f, 6.f}, "vertical through a shared corner"},
        {{6.5f, 5.f, 6.f, 6.5f, -5.f, 6.f}, "vertical along a shared edge"},
        {{6.5f, 5.f, 6.5f, 6.5f, -5.f, 6.5f}, "vertical along a diagonal"},
        {{0.f, 5.f, 0.f, 0.f, -5.f, 0.f}, "the floor's corner"},
        {{24.f, 5.f, 24.f, 24.f, -5.f, 24.f}, "the far corner"},
        {{-30.f, 5.f, -30.f, -30.f, -5.f, -30.f}, "off the floor, on the wide triangle"},
        {{-50.f, 5.f, -50.f, -50.f, -5.f, -50.f}, "outside everything"},
        {{5.5f, 5.f, 5.5f, 5.5f, -5.f, 5.5f}, "through the one-point triangle"},
        {{7.2f, 5.f, 7.2f, 7.2f, -5.f, 7.2f}, "past the edge-on triangle"},
        {{5.2f, 4.f, 6.1f, 5.2f, -1.f, 6.1f}, "under the second layer"},
        {{5.2f, 2.f, 6.1f, 5.2f, 4.f, 6.1f}, "upwards into the second layer"},
        {{3.f, 3.f, 3.f, 9.f, -3.f, 14.f}, "slanted over several squares"},
        {{1.f, 1.f, 1.f, 23.f, -1.f, 22.f}, "across the floor"},
        {{-60.f, 1.f, 12.f, 80.f, -1.f, 12.f}, "longer than the floor is wide"},
        {{12.f, 0.5f, 0.f, 12.f, 0.5f, 24.f}, "level, inside the clutter"},
        {{2.25f, 0.f, 2.25f, 2.25f, 0.f, 2.25f}, "start equals end"},
        {{2.25f, 0.1f, 2.25f, 2.25f, 0.05f, 2.25f}, "ends short of the floor"},
        {{nan, 5.f, 3.f, 3.f, -5.f, 3.f}, "a NaN end"},
        {{3.f, 5.f, 3.f, 3.f, nan, 3.f}, "a NaN height"},
        {{inf, 5.f, 3.f, 3.f, -5.f, 3.f}, "an infinite end"},
        {{3.f, 5.f, -inf, 3.f, -5.f, 3.f}, "an infinite depth"},
    };
    // The minimum shapes the tree: 0 divides as far as the boxes allow, while 16 leaves larger
    // groups in the nodes and changes the order of the results.
    for (int minimal : {0, 2, 16}) {
        auto s = octTree(meshOfTriangles(triangles), minimal);
        for (const Case& c : cases)
            for (size_t capacity : {size_t(0), size_t(1), size_t(2), size_t(500)})
                expectWalkAnswer(*s, c.Line, capacity,
                                 std::string(c.What) + " /" + std::to_string(minimal) + " cap " + std::to_string(capacity));
        // random segments over and around the floor, short drops to long slants
        std::uniform_real_distribution<f32> over(-4.f, 28.f), height(-3.f, 6.f), reach(0.f, 1.f);
        for (int q = 0; q < 400; ++q) {
            const core::vector3df a(over(rng), height(rng), over(rng));
            // The horizontal reach is up to half of r to either side: 15, 1.5 or 0.1 units. Half
            // of the queries are the nearly vertical kind.
            const f32 r = q % 4 == 0 ? 30.f : q % 4 == 1 ? 3.f : 0.2f;
            // The end height is a fresh random height minus 1, between -4 and 5, so some segments
            // go up and others down.
            const core::vector3df d((reach(rng) - 0.5f) * r, height(rng) - a.Y - 1.f, (reach(rng) - 0.5f) * r);
            // The small capacity follows q % 3 and the reach follows q % 4, so over twelve queries
            // both capacities meet each reach.
            expectWalkAnswer(*s, core::line3df(a, a + d), q % 3 == 0 ? 3 : 500, "random " + std::to_string(q));
        }
        // vertical drops on a lattice of quarter units over the floor and past its edges (on the
        // squares' corners and edges, the tree's boxes and the floor's bounds), downwards and up,
        // and from just outside the far edges
        for (int i = -2; i <= 98; i += 3)
            for (int j = -2; j <= 98; j += 5) {
                // Multiples of a quarter are exact in f32, so i = 4 gives exactly x = 1, on the
                // edge between two squares, with no rounding to either side.
                const f32 x = 0.25f * static_cast<f32>(i), z = 0.25f * static_cast<f32>(j);
                const std::string at = std::to_string(x) + ", " + std::to_string(z) + " /" + std::to_string(minimal);
                expectWalkAnswer(*s, core::line3df(x, 5.f, z, x, -5.f, z), 500, "drop at " + at);
                // The rise starts above the wide triangle at y = -2 and ends at 0.1, below the
                // squares at 0.15 and 0.2. The capacity of 2 also tests the early stop on the way
                // up.
                expectWalkAnswer(*s, core::line3df(x, -1.f, z, x, 0.1f, z), 2, "rise at " + at);
            }
        // nextafter gives the closest f32 beyond a bound, so these casts miss the floor's bounds
        // by the smallest possible step, where a rounded cell or box test could go wrong.
        for (f32 edge : {24.f, std::nextafter(24.f, 25.f), std::nextafter(0.f, -1.f), 80.f, std::nextafter(80.f, 81.f)})
            expectWalkAnswer(*s, core::line3df(edge, 5.f, edge, edge, -5.f, edge), 500,
                             "drop at the edge " + std::to_string(edge) + " /" + std::to_string(minimal));
    }
    // one triangle, a single flat row and a mesh with no triangles
    for (const std::vector<Tri>& few : {std::vector<Tri>{Tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1})},
                                        std::vector<Tri>{Tri({0, 0, 0}, {1, 0, 0}, {0, 0, 0}), Tri({2, 0, 0}, {3, 0, 0}, {2, 0, 0})}}) {
        // The second mesh is a row of triangles without area along the x axis, so its box has
        // width but neither height nor depth.
        auto s = octTree(meshOfTriangles(few), 0);
        for (const Case& c : cases) expectWalkAnswer(*s, c.Line, 8, std::string(c.What) + " (few)");
        expectWalkAnswer(*s, core::line3df(0.2f, 1.f, 0.2f, 0.2f, -1.f, 0.2f), 8, "onto the one triangle");
    }
    // With no triangles the expected count is 0 for each line, and the hit lookup must refuse
    // index 0.
    auto none = octTree(meshOf({}), 0);
    for (const Case& c : cases) expectWalkAnswer(*none, c.Line, 8, std::string(c.What) + " (none)");
}

class GeneratedFloor : public tracktest::EngineFixture {};

TEST_F(GeneratedFloor, SurfacesColoursAndRouteOfTheTracksFloor) {
    const qxtools::track::GeneratedTrack track = tracktest::generate(tracktest::smallTrack());
    collada::CRootSceneNode* root = load(*track.file("SmallCol.bdae"), "SmallCol.bdae");
    ASSERT_NE(root, nullptr);
    collada::CMeshSceneNode* floor = tracktest::meshNodeBelow(root->getSceneNodeFromName("Collision_Floor"));
    ASSERT_NE(floor, nullptr);
    const boost::intrusive_ptr<scene::IMesh> mesh = floor->getMesh();
    // Both selectors get the same node, so their results are in the same space and their corners
    // can be compared directly.
    auto s = octTree(mesh, 2, root);
    auto flat = adopt(new scene::CTriangleSelector(mesh, root, false));
    ASSERT_EQ(s->getTriangleCount(), flat->getTriangleCount());

    // every buffer's triangles carry its material's kind; colours lie in 0..1
    std::set<u32> kinds;
    for (const TriangleSection& t : s->getTriangleList()) {
        kinds.insert(t.surfaceType);
        for (f32 c : t.colour) {
            EXPECT_GE(c, 0.f);
            // The limit is 255 / 256, the brightest value an indexed buffer can give. A white
            // default of 1 would exceed it, so the floor's buffers must have stored colours.
            EXPECT_LE(c, 0.99609375f);
        }
        // No lookup was passed, so the line index stays 0.
        EXPECT_EQ(t.navLineIndex, 0);
    }
    std::set<u32> named;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) named.insert(SurfaceKindOfName(tracktest::materialName(*mesh, b).c_str()));
    // Equality works both ways: no triangle has a kind without a material, and each material's
    // kind appears on at least one triangle.
    EXPECT_EQ(kinds, named);
    EXPECT_TRUE(kinds.count(0)); // "quorvex", the road

    // vertical casts over the floor find what the flat selector finds, in the same geometric set
    std::vector<TriangleSection> out(100);
    std::vector<Tri> flatOut(100);
    const auto& list = s->getTriangleList();
    int hitSomething = 0;
    // Takes about eighty samples: 800 triangles give a step of 10, and lists shorter than 160 are
    // checked completely. The minimum of 1 keeps the loop advancing when the division gives 0.
    for (size_t i = 0; i < list.size(); i += std::max<size_t>(1, list.size() / 80)) {
        const Tri& t = list[i].triangle;
        const core::vector3df c = (t.pointA + t.pointB + t.pointC) / 3.f;
        const core::line3df cast(c + core::vector3df(0.f, 500.f, 0.f), c - core::vector3df(0.f, 500.f, 0.f));
        s32 count = 0, flatCount = 0;
        s->getTriangles(out.data(), 100, count, cast);
        flat->getTriangles(flatOut.data(), 100, flatCount, cast);
        // The two selectors may return their triangles in different orders, so the answers are
        // compared as multisets, which still count repeats.
        std::multiset<std::vector<f32>> a, b;
        // Lists the nine coordinates as a vector, whose built-in ordering lets the triangle serve
        // as a key.
        auto key = [](const Tri& x) { return std::vector<f32>{x.pointA.X, x.pointA.Y, x.pointA.Z, x.pointB.X, x.pointB.Y, x.pointB.Z, x.pointC.X, x.pointC.Y, x.pointC.Z}; };
        for (s32 k = 0; k < count; ++k) a.insert(key(out[k].triangle));
        for (s32 k = 0; k < flatCount; ++k) b.insert(key(flatOut[k]));
        EXPECT_EQ(a, b) << i;
        if (count > 0) ++hitSomething;
    }
    // Two empty answers are equal as well, so this makes sure that most casts really met the
    // floor.
    EXPECT_GT(hitSomething, 60);

    // the shortcut's floor names its route through its node's user text
    scene::ISceneNode* shortcut = root->getSceneNodeFromName("CollisionFloor_shortcut");
    ASSERT_NE(shortcut, nullptr);
    ASSERT_NE(shortcut->getUserText(), nullptr);
    const std::string route = shortcut->getUserText();
    auto routed = adopt(new Selector(tracktest::meshNodeBelow(shortcut)->getMesh(), shortcut, 2,
                                     [&](const char* name) { return route == name ? 5 : -1; }));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_GT(routed->getTriangleCount(), 0);
    for (const TriangleSection& t : routed->getTriangleList()) EXPECT_EQ(t.navLineIndex, 5);

    // material names decide the kind: empty, capitalised, absent
    const boost::intrusive_ptr<video::CMaterial> material = mesh->getMaterial(0);
    ASSERT_NE(material, nullptr);
    const std::vector<f32> one = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The four buffers share one triangle and differ in material alone. The missing material takes
    // kind 0, whereas a material with an empty name takes 13.
    auto named2 = octTree(meshOf({floatBuffer(one), floatBuffer(one), floatBuffer(one), floatBuffer(one)},
                                 {material->clone(""), material->clone("Grass"), material->clone("grass"), nullptr}));
    ASSERT_EQ(named2->getTriangleCount(), 4);
    const u32 expect[4] = {13, 0, 2, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(named2->getTriangleList()[static_cast<size_t>(i)].surfaceType, expect[i]) << i;
}

// Repeats the comparison with the walk on a generated track's floor, using short drops like a
// wheel's and longer slants. No node is given, so everything stays in mesh space.
TEST_F(GeneratedFloor, WheelCastsAnswerAsTheTreeWalk) {
    const qxtools::track::GeneratedTrack track = tracktest::generate(tracktest::smallTrack());
    collada::CRootSceneNode* root = load(*track.file("SmallCol.bdae"), "SmallCol.bdae");
    ASSERT_NE(root, nullptr);
    collada::CMeshSceneNode* floor = tracktest::meshNodeBelow(root->getSceneNodeFromName("Collision_Floor"));
    ASSERT_NE(floor, nullptr);
    auto s = octTree(floor->getMesh(), 8);
    const auto& list = s->getTriangleList();
    ASSERT_GT(list.size(), 100u);
    // wheel-length drops at every corner and centre of a sample of the floor, and slants between them
    std::mt19937 rng(5);
    std::uniform_real_distribution<f32> jitter(-0.5f, 0.5f);
    int hits = 0;
    // Samples about three hundred triangles or more: 900 give a step of 3, 300 samples and 900
    // drops.
    for (size_t i = 0; i < list.size(); i += std::max<size_t>(1, list.size() / 300)) {
        const Tri& t = list[i].triangle;
        for (const core::vector3df& p : {t.pointA, t.pointB, (t.pointA + t.pointB + t.pointC) / 3.f}) {
            // The drop is 3 long with the surface point in its middle, well away from the strict
            // ends. Drops at corners lie on edges shared with neighbouring triangles.
            const core::line3df drop(p + core::vector3df(0.f, 1.5f, 0.f), p - core::vector3df(0.f, 1.5f, 0.f));
            expectWalkAnswer(*s, drop, 16, "drop at " + std::to_string(i));
            // The helper above does not report whether anything was hit, so the walk is run again
            // to count the drops that met the floor.
            TreeWalk probe(drop, 16);
            probe.walk(s->getRoot());
            hits += probe.Out.empty() ? 0 : 1;
        }
        // Multiplying by a large prime and wrapping picks a triangle usually far from the current
        // one, and the same one on each run, so the slants cross many boxes.
        const core::vector3df q = list[(i * 7919) % list.size()].triangle.pointC;
        const core::vector3df from = t.pointA + core::vector3df(jitter(rng), 3.f, jitter(rng));
        expectWalkAnswer(*s, core::line3df(from, q - core::vector3df(0.f, 3.f, 0.f)), 64, "slant from " + std::to_string(i));
    }
    // Keeps the test from passing on empty answers alone.
    EXPECT_GT(hits, 300);
}

} // namespace custom_oct_tree_triangle_selector_test
