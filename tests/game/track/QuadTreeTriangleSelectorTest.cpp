// The wall selector's quadrant tree: construction (leaves only, straddling triangles in every
// quadrant they touch, degenerate boxes unsplit), the three walks in child order with their stop
// at capacity, query and output transformations, and oracles on random meshes and on the walls
// of a generated track against the engine's flat selector.
#include "game/track/CollisionMeshSupport.h"
#include "game/track/TrackTestSupport.h"
#include "support/TestSupport.h"
#include "track/QuadTreeTriangleSelector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

// Everything below stays inside this file when unity builds join test files.
namespace quad_tree_triangle_selector_test {

using namespace collisionmesh;
using qxtest::adopt;

using Tri = core::triangle3df;

boost::intrusive_ptr<QuadTreeTriangleSelector> quadTree(const std::vector<Tri>& triangles, scene::ISceneNode* node = nullptr,
                                                        int depth = 4) {
    return adopt(new QuadTreeTriangleSelector(meshOfTriangles(triangles), node, depth));
}

// The indices a walk must give: leaves in child order, the node test given, each listed
// triangle kept by the triangle test, cut at the capacity.
template <typename NodeTest, typename TriangleTest>
void expectedWalk(const QuadTreeNode* node, NodeTest nodeTest, TriangleTest triangleTest, std::vector<s32>& out) {
    if (!node || !nodeTest(node->m_box)) return;
    for (s32 i : node->m_indices)
        if (triangleTest(i)) out.push_back(i);
    for (const QuadTreeNode* child : node->m_children) expectedWalk(child, nodeTest, triangleTest, out);
}

// The walk of the box: every triangle of the leaves the box overlaps.
std::vector<s32> expectedBoxWalk(const QuadTreeTriangleSelector& s, const core::aabbox3df& box) {
    std::vector<s32> out;
    expectedWalk(s.getRoot(), [&](const core::aabbox3df& b) { return b.intersectsWithBox(box); }, [](s32) { return true; }, out);
    return out;
}

// The walk of the triangles touching the box: of those leaves, the triangles whose own box
// overlaps it.
std::vector<s32> expectedTouchingWalk(const QuadTreeTriangleSelector& s, const core::aabbox3df& box) {
    std::vector<s32> out;
    expectedWalk(s.getRoot(), [&](const core::aabbox3df& b) { return b.intersectsWithBox(box); },
                 [&](s32 i) { return s.getStoredTriangles()[static_cast<size_t>(i)].getBoundingBox().intersectsWithBox(box); },
                 out);
    return out;
}

// The walk of the segment: leaves the segment's box overlaps and the segment crosses, triangles
// not wholly outside the segment's box.
std::vector<s32> expectedLineWalk(const QuadTreeTriangleSelector& s, const core::line3df& line) {
    core::aabbox3df lineBox(line.start);
    lineBox.addInternalPoint(line.end);
    std::vector<s32> out;
    expectedWalk(s.getRoot(), [&](const core::aabbox3df& b) { f32 t0, t1; return b.intersectsWithBox(lineBox) && b.clipLine(line, t0, t1); },
                 [&](s32 i) { return !s.getStoredTriangles()[static_cast<size_t>(i)].isTotalOutsideBox(lineBox); }, out);
    return out;
}

// Output triangles back to their indices in the stored list (the mesh space equals the output).
std::vector<s32> indicesOf(const QuadTreeTriangleSelector& s, const std::vector<Tri>& out, s32 count) {
    std::vector<s32> result;
    const auto& stored = s.getStoredTriangles();
    for (s32 k = 0; k < count; ++k) {
        const auto it = std::find(stored.begin(), stored.end(), out[static_cast<size_t>(k)]);
        result.push_back(it == stored.end() ? -1 : static_cast<s32>(it - stored.begin()));
    }
    return result;
}

void checkLeavesOnly(const QuadTreeNode* node, int depth, int& leaves) {
    bool inner = false;
    for (const QuadTreeNode* child : node->m_children) {
        if (!child) continue;
        inner = true;
        EXPECT_GE(child->m_box.MinEdge.Y, node->m_box.MinEdge.Y);
        EXPECT_EQ(child->m_box.MaxEdge.Y, node->m_box.MaxEdge.Y); // every quadrant keeps the full height
        checkLeavesOnly(child, depth + 1, leaves);
    }
    if (inner) EXPECT_TRUE(node->m_indices.empty());
    else {
        EXPECT_FALSE(node->m_indices.empty());
        ++leaves;
    }
    EXPECT_LE(depth, 4);
}

TEST(QuadTreeTriangleSelector, EmptyMeshHasNoRootAndAnswersNothing) {
    auto s = adopt(new QuadTreeTriangleSelector(meshOf({}), nullptr, 4));
    EXPECT_EQ(s->getRoot(), nullptr);
    EXPECT_EQ(s->getTriangleCount(), 0);
    Tri out[4];
    s32 count = 7;
    s->getTriangles(out, 4, count, core::aabbox3df(-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f));
    EXPECT_EQ(count, 0);
    count = 7;
    EXPECT_EQ(s->getTrianglesTouchingBox(out, 4, count, core::aabbox3df(-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f)), 0);
    EXPECT_EQ(count, 0);
    count = 7;
    s->getTriangles(out, 4, count, core::line3df(-1e6f, 0.f, 0.f, 1e6f, 0.f, 0.f));
    EXPECT_EQ(count, 0);
}

TEST(QuadTreeTriangleSelector, CoincidentVerticesStayInTheRoot) {
    const core::vector3df p(3.f, 4.f, 5.f);
    auto s = quadTree({Tri(p, p, p), Tri(p, p, p), Tri(p, p, p)});
    ASSERT_NE(s->getRoot(), nullptr);
    EXPECT_EQ(s->getRoot()->m_indices.size(), 3u);
    for (const QuadTreeNode* child : s->getRoot()->m_children) EXPECT_EQ(child, nullptr);
    EXPECT_EQ(s->getRoot()->m_box, core::aabbox3df(p));
    Tri out[8];
    s32 count = 0;
    s->getTriangles(out, 8, count, core::aabbox3df(p));
    EXPECT_EQ(count, 3);
}

TEST(QuadTreeTriangleSelector, StraddlingTriangleIsListedInEveryQuadrantItTouches) {
    // corner triangles fix the box to x, z in [0, 8]; the middle one crosses both centre lines
    const std::vector<Tri> triangles = {Tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), Tri({8, 0, 8}, {7, 0, 8}, {8, 0, 7}),
                                        Tri({3, 0, 3}, {5, 0, 3}, {4, 1, 5})};
    auto s = quadTree(triangles, nullptr, 1);
    const QuadTreeNode* root = s->getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->m_indices.empty());
    const std::vector<std::vector<s32>> lists = {{0, 2}, {2}, {2}, {1, 2}};
    for (int k = 0; k < 4; ++k) {
        ASSERT_NE(root->m_children[k], nullptr) << k;
        EXPECT_EQ(std::vector<s32>(root->m_children[k]->m_indices.begin(), root->m_children[k]->m_indices.end()), lists[k]) << k;
    }
    EXPECT_EQ(root->m_children[1]->m_box, core::aabbox3df(0.f, 0.f, 4.f, 4.f, 1.f, 8.f));
    // the box query returns it once per leaf, in child order
    Tri out[16];
    s32 count = 0;
    s->getTriangles(out, 16, count, core::aabbox3df(-1.f, -1.f, -1.f, 9.f, 9.f, 9.f));
    EXPECT_EQ(indicesOf(*s, std::vector<Tri>(out, out + count), count), (std::vector<s32>{0, 2, 2, 2, 1, 2}));
}

TEST(QuadTreeTriangleSelector, WalksStopExactlyAtTheCapacity) {
    const std::vector<Tri> triangles = {Tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), Tri({0, 0, 0}, {1, 0, 1}, {0, 0, 1}),
                                        Tri({8, 0, 8}, {7, 0, 8}, {8, 0, 7}), Tri({8, 0, 0}, {7, 0, 0}, {8, 0, 1})};
    auto s = quadTree(triangles, nullptr, 1);
    const core::aabbox3df all(-1.f, -1.f, -1.f, 9.f, 9.f, 9.f);
    struct Case {
        s32 Capacity;
        std::vector<s32> Expected;
    } cases[] = {{0, {}}, {-3, {}}, {1, {0}}, {2, {0, 1}}, {3, {0, 1, 3}}, {4, {0, 1, 3, 2}}, {9, {0, 1, 3, 2}}};
    for (const Case& c : cases) {
        std::vector<Tri> out(10);
        s32 count = -1;
        const s32 returned = s->getTrianglesTouchingBox(out.data(), c.Capacity, count, all);
        EXPECT_EQ(returned, count);
        EXPECT_EQ(indicesOf(*s, out, count), c.Expected) << c.Capacity;
        count = -1;
        s->getTriangles(out.data(), c.Capacity, count, all);
        EXPECT_EQ(indicesOf(*s, out, count), c.Expected) << c.Capacity;
        count = -1;
        // along z = 0.5: children 0 and 2 only
        const std::vector<s32> line = {0, 1, 3};
        s->getTriangles(out.data(), c.Capacity, count, core::line3df(-1.f, 0.f, 0.5f, 9.f, 0.f, 0.5f));
        EXPECT_EQ(indicesOf(*s, out, count),
                  std::vector<s32>(line.begin(), line.begin() + std::min<size_t>(line.size(), c.Expected.size())))
            << c.Capacity;
    }
}

TEST(QuadTreeTriangleSelector, TouchingFacesCount) {
    auto s = quadTree({Tri({0, 0, 0}, {2, 0, 0}, {0, 2, 2}), Tri({5, 0, 5}, {6, 0, 5}, {6, 1, 6})});
    struct Case {
        core::aabbox3df Box;
        s32 Touching;
    } cases[] = {{{2.f, 0.f, 0.f, 3.f, 1.f, 1.f}, 1},     // face x = 2
                 {{-1.f, 2.f, -1.f, 1.f, 3.f, 1.f}, 1},   // face y = 2
                 {{2.0001f, 0.f, 0.f, 3.f, 1.f, 1.f}, 0}, // just off it
                 {{2.f, 0.f, 2.f, 5.f, 0.f, 5.f}, 2},     // both, corner to corner
                 {{3.f, 3.f, 3.f, 4.f, 4.f, 4.f}, 0}};
    for (const Case& c : cases) {
        Tri out[16];
        s32 count = 0;
        s->getTrianglesTouchingBox(out, 16, count, c.Box);
        std::set<s32> unique;
        for (s32 i : indicesOf(*s, std::vector<Tri>(out, out + count), count)) unique.insert(i);
        EXPECT_EQ(static_cast<s32>(unique.size()), c.Touching) << c.Box.MinEdge.X;
    }
}

TEST(QuadTreeTriangleSelector, NodeAndCallerTransformations) {
    const std::vector<Tri> triangles = {Tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), Tri({10, 0, 10}, {11, 0, 10}, {10, 0, 11})};
    PlacedNode node;
    core::matrix4 m;
    m.setTranslation({100.f, 0.f, 0.f});
    node.place(m);
    auto s = quadTree(triangles, &node);
    Tri out[4];
    s32 count = 0;
    // world box near the first triangle moved by +100 in x
    s->getTrianglesTouchingBox(out, 4, count, core::aabbox3df(99.f, -1.f, -1.f, 100.5f, 1.f, 0.5f));
    ASSERT_EQ(count, 1);
    // stored corners are in reverse order
    EXPECT_EQ(out[0], Tri({100, 0, 1}, {101, 0, 0}, {100, 0, 0}));
    // with a caller's transformation: output = caller x node
    core::matrix4 up;
    up.setTranslation({0.f, 7.f, 0.f});
    s->getTriangles(out, 4, count, core::line3df(110.2f, 5.f, 10.2f, 110.2f, -5.f, 10.2f), &up);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0], Tri({110, 7, 11}, {111, 7, 10}, {110, 7, 10}));
    // no node: mesh space, caller's transformation only
    auto bare = quadTree(triangles);
    bare->getTrianglesTouchingBox(out, 4, count, core::aabbox3df(-1.f, -1.f, -1.f, 0.5f, 1.f, 0.5f), &up);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0], Tri({0, 7, 1}, {1, 7, 0}, {0, 7, 0}));
    // the node moves: the next queries follow its new placement
    m.setTranslation({200.f, 0.f, 0.f});
    node.place(m);
    s->getTrianglesTouchingBox(out, 4, count, core::aabbox3df(99.f, -1.f, -1.f, 100.5f, 1.f, 0.5f));
    EXPECT_EQ(count, 0);
    s->getTrianglesTouchingBox(out, 4, count, core::aabbox3df(199.f, -1.f, -1.f, 200.5f, 1.f, 0.5f));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0], Tri({200, 0, 1}, {201, 0, 0}, {200, 0, 0}));
    s->getTriangles(out, 4, count, core::line3df(210.2f, 5.f, 10.2f, 210.2f, -5.f, 10.2f));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0], Tri({210, 0, 11}, {211, 0, 10}, {210, 0, 10}));
}

TEST(QuadTreeTriangleSelector, RandomMeshesAgreeWithTheFlatSelectorAndTheTree) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<f32> pos(-60.f, 60.f), size(0.f, 30.f);
    for (int mesh = 0; mesh < 12; ++mesh) {
        const std::vector<Tri> triangles = randomTriangles(rng, 50 + mesh * 40, 50.f);
        auto s = quadTree(triangles);
        auto flat = adopt(new scene::CTriangleSelector(meshOfTriangles(triangles), nullptr, false));
        int leaves = 0;
        checkLeavesOnly(s->getRoot(), 0, leaves);
        EXPECT_LE(leaves, 256);
        std::vector<Tri> out(triangles.size() * 8);
        for (int q = 0; q < 30; ++q) {
            const core::vector3df a(pos(rng), pos(rng), pos(rng));
            const core::aabbox3df box(a, a + core::vector3df(size(rng), size(rng), size(rng)));
            s32 count = 0;
            flat->getTriangles(out.data(), static_cast<s32>(out.size()), count, box);
            std::set<s32> truth;
            for (s32 k = 0; k < count; ++k) truth.insert(indicesOf(*s, {out[static_cast<size_t>(k)]}, 1)[0]);

            const std::vector<s32> expectTouching = expectedTouchingWalk(*s, box);
            const std::vector<s32> expectBox = expectedBoxWalk(*s, box);

            s->getTrianglesTouchingBox(out.data(), static_cast<s32>(out.size()), count, box);
            const std::vector<s32> touching = indicesOf(*s, out, count);
            EXPECT_EQ(touching, expectTouching);
            EXPECT_EQ(std::set<s32>(touching.begin(), touching.end()), truth) << mesh << " " << q;

            s->getTriangles(out.data(), static_cast<s32>(out.size()), count, box);
            const std::vector<s32> inBox = indicesOf(*s, out, count);
            EXPECT_EQ(inBox, expectBox);
            const std::set<s32> boxSet(inBox.begin(), inBox.end());
            EXPECT_TRUE(std::includes(boxSet.begin(), boxSet.end(), truth.begin(), truth.end()));

            // a short capacity gives the first entries of the full walk
            const s32 cap = static_cast<s32>(expectBox.size() / 2);
            s->getTriangles(out.data(), cap, count, box);
            EXPECT_EQ(indicesOf(*s, out, count), std::vector<s32>(expectBox.begin(), expectBox.begin() + cap));

            const core::line3df line(a, a + core::vector3df(size(rng) - 15.f, size(rng) - 15.f, size(rng) - 15.f));
            const std::vector<s32> expectLine = expectedLineWalk(*s, line);
            s->getTriangles(out.data(), static_cast<s32>(out.size()), count, line);
            EXPECT_EQ(indicesOf(*s, out, count), expectLine);
            // every triangle the segment really hits is among them
            std::set<s32> lineSet(expectLine.begin(), expectLine.end());
            for (size_t i = 0; i < triangles.size(); ++i) {
                core::vector3df hit;
                if (s->getStoredTriangles()[i].getIntersectionWithLimitedLine(line, hit)) EXPECT_TRUE(lineSet.count(static_cast<s32>(i))) << i;
            }
        }
    }
}

// Crowded leaves (a shallow tree over many triangles) list their triangles by cell: queries within
// one cell, across a few cells and across most of the leaf, with and without a short capacity, still
// give the walk's triangles in the walk's order, written out or handed to a visitor.
TEST(QuadTreeTriangleSelector, CrowdedLeavesGiveTheWalksAnswersInItsOrder) {
    struct Case {
        int Depth;
        int Triangles;
        f32 QuerySize;
    } cases[] = {{0, 400, 0.5f}, {0, 400, 6.f}, {0, 400, 60.f}, {1, 900, 0.f},
                 {1, 900, 3.f},  {2, 1500, 10.f}, {1, 300, 25.f}};
    const std::uint32_t seed = 977;
    std::mt19937 rng(seed);
    for (const Case& c : cases) {
        const std::vector<Tri> triangles = randomTriangles(rng, c.Triangles, 50.f);
        auto s = quadTree(triangles, nullptr, c.Depth);
        std::uniform_real_distribution<f32> pos(-55.f, 55.f), size(0.f, c.QuerySize), turn(-1.f, 1.f);
        std::vector<Tri> out(triangles.size() * 4 + 1);
        for (int q = 0; q < 60; ++q) {
            const core::vector3df a(pos(rng), pos(rng), pos(rng));
            const core::aabbox3df box(a, a + core::vector3df(size(rng), size(rng), size(rng)));
            const std::vector<s32> expectTouching = expectedTouchingWalk(*s, box);
            s32 count = -1;
            s->getTrianglesTouchingBox(out.data(), static_cast<s32>(out.size()), count, box);
            EXPECT_EQ(indicesOf(*s, out, count), expectTouching) << "seed " << seed << " depth " << c.Depth << " query " << q;
            const s32 cap = static_cast<s32>(expectTouching.size() / 2);
            s->getTrianglesTouchingBox(out.data(), cap, count, box);
            EXPECT_EQ(indicesOf(*s, out, count), std::vector<s32>(expectTouching.begin(), expectTouching.begin() + cap));

            const core::line3df line(a, a + core::vector3df(turn(rng), turn(rng), turn(rng)) * c.QuerySize);
            const std::vector<s32> expectLine = expectedLineWalk(*s, line);
            s->getTriangles(out.data(), static_cast<s32>(out.size()), count, line);
            EXPECT_EQ(indicesOf(*s, out, count), expectLine) << "seed " << seed << " depth " << c.Depth << " query " << q;
            const s32 lineCap = static_cast<s32>(expectLine.size() / 3);
            s->getTriangles(out.data(), lineCap, count, line);
            EXPECT_EQ(indicesOf(*s, out, count), std::vector<s32>(expectLine.begin(), expectLine.begin() + lineCap));
            // Handed over one by one: the same triangles, and nothing after the visitor stops.
            std::vector<Tri> visited;
            const s32 all = s->visitTriangles(static_cast<s32>(out.size()), line, [&](const Tri& t) {
                visited.push_back(t);
                return true;
            });
            EXPECT_EQ(all, static_cast<s32>(expectLine.size()));
            EXPECT_EQ(indicesOf(*s, visited, static_cast<s32>(visited.size())), expectLine);
            visited.clear();
            const size_t stopAfter = expectLine.size() / 2 + 1;
            s->visitTriangles(static_cast<s32>(out.size()), line, [&](const Tri& t) {
                visited.push_back(t);
                return visited.size() < stopAfter;
            });
            EXPECT_EQ(visited.size(), std::min(stopAfter, expectLine.size()));
            visited.clear();
            s->visitTriangles(lineCap, line, [&](const Tri& t) {
                visited.push_back(t);
                return true;
            });
            EXPECT_EQ(indicesOf(*s, visited, static_cast<s32>(visited.size())),
                      std::vector<s32>(expectLine.begin(), expectLine.begin() + lineCap));
        }
    }
}

// Sparse walls (two long sides of a road, a slanted one and a short post), so that most of the
// tree's box holds no triangle: boxes and segments on the open road, touching a wall's box exactly
// at a face or one step short of it, across the road and along it all give the walks' answers.
TEST(QuadTreeTriangleSelector, QueriesOnTheOpenRoadAnswerAsTheWalks) {
    std::vector<Tri> triangles;
    auto wall = [&](core::vector3df a, core::vector3df b) {
        triangles.push_back(Tri(a, b, a + core::vector3df(0.f, 2.f, 0.f)));
        triangles.push_back(Tri(b, b + core::vector3df(0.f, 2.f, 0.f), a + core::vector3df(0.f, 2.f, 0.f)));
    };
    for (int k = 0; k < 40; ++k) {
        const f32 z0 = 5.f * static_cast<f32>(k), z1 = z0 + 5.f;
        wall({-8.f, 0.f, z0}, {-8.f, 0.f, z1});
        wall({8.f, 0.f, z0}, {8.f, 0.f, z1});
    }
    wall({-8.f, 0.f, 200.f}, {40.f, 0.f, 260.f});
    wall({2.f, 0.f, 100.f}, {2.5f, 0.f, 100.5f});
    const f32 below = std::nextafter(-8.f, -9.f), above = std::nextafter(8.f, 9.f);
    const f32 inside = std::nextafter(-8.f, 0.f), nan = std::nanf("");
    struct Case {
        core::aabbox3df Box;
        const char* What;
    } cases[] = {
        {{-2.f, 0.f, 50.f, 2.f, 1.5f, 55.f}, "a car on the open road"},
        {{-8.f, 0.f, 50.f, -4.f, 1.5f, 55.f}, "touching the left wall's face"},
        {{inside, 0.f, 50.f, -4.f, 1.5f, 55.f}, "one step short of the left wall"},
        {{4.f, 0.f, 60.f, 8.f, 1.f, 64.f}, "touching the right wall's face"},
        {{4.f, 0.f, 60.f, std::nextafter(8.f, 0.f), 1.f, 64.f}, "one step short of the right wall"},
        {{above, 0.f, 60.f, 12.f, 1.f, 64.f}, "just outside the right wall"},
        {{-12.f, 0.f, 20.f, below, 1.f, 24.f}, "just outside the left wall"},
        {{1.f, 0.f, 99.f, 2.f, 1.f, 100.f}, "touching the post's corner"},
        {{1.f, 0.f, 99.f, std::nextafter(2.f, 0.f), 1.f, 100.f}, "next to the post"},
        {{-9.f, 0.f, -1.f, 9.f, 1.f, 201.f}, "the whole road"},
        {{10.f, 0.f, 230.f, 14.f, 1.f, 234.f}, "beside the slanted wall"},
        {{-2.f, 5.f, 50.f, 2.f, 6.f, 55.f}, "over the road, above the walls"},
        {{nan, 0.f, 50.f, 2.f, 1.f, 55.f}, "a NaN corner"},
        {{-500.f, 0.f, -500.f, -400.f, 1.f, -400.f}, "far off the track"},
    };
    for (int depth : {0, 2, 4}) {
        auto s = quadTree(triangles, nullptr, depth);
        std::vector<Tri> out(triangles.size() * 4 + 1);
        for (const Case& c : cases) {
            const std::string what = std::string(c.What) + " /" + std::to_string(depth);
            s32 count = -1;
            s->getTrianglesTouchingBox(out.data(), static_cast<s32>(out.size()), count, c.Box);
            EXPECT_EQ(indicesOf(*s, out, count), expectedTouchingWalk(*s, c.Box)) << what;
            s->getTriangles(out.data(), static_cast<s32>(out.size()), count, c.Box);
            EXPECT_EQ(indicesOf(*s, out, count), expectedBoxWalk(*s, c.Box)) << what;
            // the box's diagonals as segments, both ways
            for (const core::line3df& line : {core::line3df(c.Box.MinEdge, c.Box.MaxEdge),
                                              core::line3df(c.Box.MaxEdge.X, c.Box.MinEdge.Y, c.Box.MinEdge.Z,
                                                            c.Box.MinEdge.X, c.Box.MaxEdge.Y, c.Box.MaxEdge.Z)}) {
                s->getTriangles(out.data(), static_cast<s32>(out.size()), count, line);
                EXPECT_EQ(indicesOf(*s, out, count), expectedLineWalk(*s, line)) << what << " segment";
            }
        }
        // rays along the road and across it, from the middle and from the walls
        for (int k = 0; k < 60; ++k) {
            const f32 x = -8.f + 0.25f * static_cast<f32>(k % 65), z = 3.3f * static_cast<f32>(k);
            for (const core::line3df& line : {core::line3df(x, 0.5f, z, x, 0.5f, z + 30.f),
                                              core::line3df(0.f, 0.5f, z, x, 0.5f, z + 2.f),
                                              core::line3df(x, 0.5f, z, -x, 0.5f, z)}) {
                s32 count = -1;
                s->getTriangles(out.data(), static_cast<s32>(out.size()), count, line);
                EXPECT_EQ(indicesOf(*s, out, count), expectedLineWalk(*s, line)) << "ray " << k << " /" << depth;
            }
        }
    }
}

class GeneratedWalls : public tracktest::EngineFixture {};

TEST_F(GeneratedWalls, CarBoxesAlongTheRoadFindTheFlatSelectorsWalls) {
    const qxtools::track::GeneratedTrack track = tracktest::generate(tracktest::smallTrack());
    collada::CRootSceneNode* root = load(*track.file("SmallCol.bdae"), "SmallCol.bdae");
    ASSERT_NE(root, nullptr);
    collada::CMeshSceneNode* wall = tracktest::meshNodeBelow(root->getSceneNodeFromName("Collision_Wall"));
    ASSERT_NE(wall, nullptr);
    auto s = adopt(new QuadTreeTriangleSelector(wall->getMesh(), wall, 4));
    auto flat = adopt(new scene::CTriangleSelector(wall->getMesh(), wall, false));
    ASSERT_GT(s->getTriangleCount(), 100);
    int leaves = 0;
    checkLeavesOnly(s->getRoot(), 0, leaves);
    // car-sized boxes around points of the wall itself
    const auto& stored = s->getStoredTriangles();
    std::vector<Tri> out(stored.size() * 4), flatOut(stored.size());
    int withWalls = 0;
    for (size_t i = 0; i < stored.size(); i += std::max<size_t>(1, stored.size() / 60)) {
        const core::vector3df c = stored[i].pointA;
        const core::aabbox3df box(c - core::vector3df(250.f, 80.f, 250.f), c + core::vector3df(250.f, 80.f, 250.f));
        s32 count = 0, flatCount = 0;
        s->getTrianglesTouchingBox(out.data(), static_cast<s32>(out.size()), count, box);
        flat->getTriangles(flatOut.data(), static_cast<s32>(flatOut.size()), flatCount, box);
        std::set<std::vector<f32>> a, b;
        auto key = [](const Tri& t) { return std::vector<f32>{t.pointA.X, t.pointA.Y, t.pointA.Z, t.pointB.X, t.pointB.Y, t.pointB.Z, t.pointC.X, t.pointC.Y, t.pointC.Z}; };
        for (s32 k = 0; k < count; ++k) a.insert(key(out[k]));
        for (s32 k = 0; k < flatCount; ++k) b.insert(key(flatOut[k]));
        EXPECT_EQ(a, b) << i;
        if (!b.empty()) ++withWalls;
    }
    EXPECT_GT(withWalls, 30);
}

} // namespace quad_tree_triangle_selector_test
