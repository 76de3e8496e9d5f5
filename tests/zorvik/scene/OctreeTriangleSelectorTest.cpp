// The octree selector: how the tree splits, the build message, and box and segment queries that
// match the flat selector's.
#include "TriangleSelectorTestSupport.h"

#include "support/TestSupport.h"
#include "scene/COctTreeTriangleSelector.h"

#include <algorithm>
#include <regex>

namespace collisiontest {
// Everything below stays inside this file when unity builds join test files.
namespace octree_triangle_selector_test {
namespace {

using Node = COctTreeTriangleSelector::SOctTreeNode;

// No scene node is passed, so the triangles the tree stores and returns can be compared directly
// with the mesh's own coordinates.
boost::intrusive_ptr<COctTreeTriangleSelector> makeOctree(const std::vector<core::triangle3df>& triangles,
                                                          s32 minimalPolys) {
    return adopt(new COctTreeTriangleSelector(makeTriangleMesh(triangles), nullptr, minimalPolys, false));
}

// Sums the node and its subtrees, with a null child counting as 0. A triangle lost by the build,
// or stored in two nodes, makes the sum differ from the mesh's triangle count.
s32 countTriangles(const Node* node) {
    if (!node) return 0;
    s32 n = static_cast<s32>(node->Triangles.size());
    for (const Node* child : node->Child) n += countTriangles(child);
    return n;
}

// Orders by the nine coordinates in turn, compared exactly. Two triangles with the same corners in
// a different corner order count as different.
bool lessTriangle(const core::triangle3df& a, const core::triangle3df& b) {
    const f32 x[9] = {a.pointA.X, a.pointA.Y, a.pointA.Z, a.pointB.X, a.pointB.Y, a.pointB.Z, a.pointC.X, a.pointC.Y, a.pointC.Z};
    const f32 y[9] = {b.pointA.X, b.pointA.Y, b.pointA.Z, b.pointB.X, b.pointB.Y, b.pointB.Z, b.pointC.X, b.pointC.Y, b.pointC.Z};
    return std::lexicographical_compare(x, x + 9, y, y + 9);
}

// The tree returns triangles in walk order and the flat selector in its own, so both results are
// sorted before comparing. Duplicates survive the sort, so a triangle returned twice still shows.
std::vector<core::triangle3df> sorted(const core::triangle3df* t, s32 n) {
    std::vector<core::triangle3df> v(t, t + n);
    std::sort(v.begin(), v.end(), lessTriangle);
    return v;
}

// Four triangles with a limit of 4 stay in the root, so a node splits only above the limit. The
// logger has to be installed before the selector is made, because the message comes from the
// build; its time varies, hence the pattern.
TEST(OctreeTriangleSelector, SmallMeshIsOneNodeAndTheBuildIsLogged) {
    qxtest::RecordingLogger logger;
    logger.install();
    auto selector = makeOctree(randomTriangles(7, 4, 10.f, 1.f), 4);
    EXPECT_EQ(selector->getNodeCount(), 1);
    ASSERT_NE(selector->getRoot(), nullptr);
    EXPECT_EQ(selector->getRoot()->Triangles.size(), 4u);
    ASSERT_EQ(logger.lines().size(), 1u);
    EXPECT_TRUE(std::regex_match(logger.lines()[0].text,
                                 std::regex(R"(Needed \d+ms to create OctTreeTriangleSelector\.\(1 nodes, 4 polys\))")))
        << logger.lines()[0].text;
    EXPECT_EQ(logger.lines()[0].level, 1);
}

TEST(OctreeTriangleSelector, EmptyMeshBuildsNoTreeAndLogsNothing) {
    qxtest::RecordingLogger logger;
    logger.install();
    auto selector = makeOctree({}, 4);
    EXPECT_EQ(selector->getRoot(), nullptr);
    EXPECT_EQ(selector->getNodeCount(), 0);
    EXPECT_TRUE(logger.lines().empty());
    core::triangle3df out[1];
    // Starting from -1 shows that the query itself writes the 0, even with no tree to walk.
    s32 count = -1;
    selector->getTriangles(out, 1, count, core::aabbox3df(-9, -9, -9, 9, 9, 9));
    EXPECT_EQ(count, 0);
    count = -1;
    selector->getTriangles(out, 1, count, core::line3df(0, -9, 0, 0, 9, 0));
    EXPECT_EQ(count, 0);
}

// The root box runs from 0 to 10 and is halved at 5. The triangle within 0..1 fits the low corner,
// child 0, and the one within 9..10 fits the high corner, child 7. The third runs from 1 to 9,
// crosses the middle and stays in the root, which gives three nodes.
TEST(OctreeTriangleSelector, TrianglesMoveToTheFirstChildHoldingThemWhole) {
    const core::triangle3df low({0, 0, 0}, {1, 0, 0}, {0, 1, 1});
    const core::triangle3df high({10, 10, 10}, {9, 10, 10}, {10, 9, 9});
    const core::triangle3df spanning({1, 1, 1}, {9, 9, 9}, {1, 9, 1});
    auto selector = makeOctree({low, high, spanning}, 1);
    const Node* root = selector->getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Box, core::aabbox3df(0, 0, 0, 10, 10, 10));
    ASSERT_EQ(root->Triangles.size(), 1u);
    EXPECT_EQ(root->Triangles[0], spanning);
    // Corners that receive no triangle get no node.
    for (int k = 1; k < 7; ++k) EXPECT_EQ(root->Child[k], nullptr) << k;
    ASSERT_NE(root->Child[0], nullptr);
    ASSERT_NE(root->Child[7], nullptr);
    EXPECT_EQ(root->Child[0]->Triangles[0], low);
    EXPECT_EQ(root->Child[7]->Triangles[0], high);
    EXPECT_EQ(selector->getNodeCount(), 3);
    // the flat list keeps every triangle
    EXPECT_EQ(selector->getTriangleCount(), 3);
}

// The floor's box has no height but still has width and depth to halve, so its 16 triangles spread
// over several nodes.
TEST(OctreeTriangleSelector, FlatFloorSplitsButPointTrianglesDoNot) {
    std::vector<core::triangle3df> floor;
    for (int x = 0; x < 4; ++x)
        for (int z = 0; z < 4; ++z)
            floor.emplace_back(core::vector3df(x, 0, z), core::vector3df(x + 0.5f, 0, z), core::vector3df(x, 0, z + 0.5f));
    auto flat = makeOctree(floor, 1);
    EXPECT_GT(flat->getNodeCount(), 1);
    EXPECT_EQ(countTriangles(flat->getRoot()), 16);

    // Twenty copies of one point give a box without extent on any axis. Halving it could not
    // separate them, so they stay in one node although the limit is 1.
    const core::vector3df p(3, 3, 3);
    auto points = makeOctree(std::vector<core::triangle3df>(20, core::triangle3df(p, p, p)), 1);
    EXPECT_EQ(points->getNodeCount(), 1);
    EXPECT_EQ(points->getRoot()->Triangles.size(), 20u);
}

TEST(OctreeTriangleSelector, QueriesMatchTheFlatSelectorOnRandomMeshes) {
    struct SCase {
        u32 Seed;
        u32 Triangles;
        s32 MinimalPolys;
    };
    // The limits range from 128, which gives a shallow tree, down to 0, where even a single
    // triangle is above the limit and the build must still end.
    const SCase cases[] = {{1, 300, 2}, {2, 500, 4}, {3, 1000, 128}, {4, 64, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seed " << c.Seed);
        const auto triangles = randomTriangles(c.Seed, c.Triangles, 50.f, 3.f);
        auto mesh = makeTriangleMesh(triangles);
        auto node = adopt(new PlacedNode());
        node->setAbsoluteTransformation([] {
            core::matrix4 m;
            m.setTranslation({5.f, -2.f, 1.f});
            return m;
        }());
        auto flat = adopt(new CTriangleSelector(mesh, node.get(), false));
        auto tree = adopt(new COctTreeTriangleSelector(mesh, node.get(), c.MinimalPolys, false));
        EXPECT_EQ(countTriangles(tree->getRoot()), static_cast<s32>(c.Triangles));

        // Both buffers can hold the whole mesh, so capacity never cuts a result short and the
        // counts can be compared.
        std::vector<core::triangle3df> a(c.Triangles), b(c.Triangles);
        std::mt19937 rng(c.Seed * 31u);
        std::uniform_real_distribution<f32> coord(-60.f, 60.f);
        std::uniform_real_distribution<f32> size(0.5f, 30.f);
        for (int q = 0; q < 40; ++q) {
            const core::vector3df lo(coord(rng), coord(rng), coord(rng));
            const core::aabbox3df box(lo, lo + core::vector3df(size(rng), size(rng), size(rng)));
            s32 na = 0, nb = 0;
            flat->getTriangles(a.data(), static_cast<s32>(a.size()), na, box);
            tree->getTriangles(b.data(), static_cast<s32>(b.size()), nb, box);
            ASSERT_EQ(na, nb) << "box query " << q;
            EXPECT_EQ(sorted(a.data(), na), sorted(b.data(), nb)) << "box query " << q;

            const core::line3df line(coord(rng), coord(rng), coord(rng), coord(rng), coord(rng), coord(rng));
            flat->getTriangles(a.data(), static_cast<s32>(a.size()), na, line);
            tree->getTriangles(b.data(), static_cast<s32>(b.size()), nb, line);
            ASSERT_EQ(na, nb) << "segment query " << q;
            EXPECT_EQ(sorted(a.data(), na), sorted(b.data(), nb)) << "segment query " << q;
        }
    }
}

// The walk order: a node's triangles, then its children in corner order, depth first.
void walk(const Node* node, const core::aabbox3df& box, std::vector<core::triangle3df>& out) {
    // A triangle lies wholly inside its node's box, so a box that misses the node rules out its
    // whole subtree.
    if (!node || !node->Box.intersectsWithBox(box)) return;
    for (const core::triangle3df& t : node->Triangles)
        if (!t.isTotalOutsideBox(box)) out.push_back(t);
    for (const Node* child : node->Child) walk(child, box, out);
}

TEST(OctreeTriangleSelector, CapacityLimitsTheWalkToItsFirstTriangles) {
    auto tree = makeOctree(randomTriangles(11, 400, 20.f, 2.f), 2);
    const core::aabbox3df box(-30, -30, -30, 30, 30, 30);
    std::vector<core::triangle3df> expected;
    walk(tree->getRoot(), box, expected);
    ASSERT_EQ(expected.size(), 400u);
    const core::triangle3df sentinel({7, 7, 7}, {7, 7, 7}, {7, 7, 7});
    for (s32 capacity : {0, 1, 5, 37, 399}) {
        SCOPED_TRACE(capacity);
        // One element more than the capacity holds a sentinel that reveals a write past the end.
        // It also keeps the array non-empty for capacity 0.
        std::vector<core::triangle3df> out(static_cast<size_t>(capacity) + 1, sentinel);
        s32 count = -1;
        tree->getTriangles(out.data(), capacity, count, box);
        ASSERT_EQ(count, capacity);
        for (s32 i = 0; i < capacity; ++i) EXPECT_EQ(out[i], expected[i]) << i;
        EXPECT_EQ(out[capacity], sentinel);

        std::fill(out.begin(), out.end(), sentinel);
        // How many triangles the segment touches is not worked out here, so the count is only held
        // to the capacity.
        tree->getTriangles(out.data(), capacity, count, core::line3df(-20, -20, -20, 20, 20, 20));
        EXPECT_LE(count, capacity);
        EXPECT_EQ(out[capacity], sentinel);
    }
}

} // namespace
}  // namespace octree_triangle_selector_test
} // namespace collisiontest
