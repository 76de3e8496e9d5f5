// Triangles taken from mesh buffers of every position format and index width, and the flat
// selector's all, box and segment queries with node and caller transforms.
#include "TriangleSelectorTestSupport.h"

#include "scene/CTriangleSelector.h"

#include <cmath>

namespace collisiontest {
// Everything below stays inside this file when unity builds join test files.
namespace triangle_selector_test {
namespace {

core::array<core::triangle3df> extract(const boost::intrusive_ptr<CMesh>& mesh) {
    core::array<core::triangle3df> out;
    extractMeshTriangles(mesh, out);
    return out;
}

// Builds a one-triangle mesh for each combination of value type, component count and index layout.
// Stepping the value type with ++ relies on the enumerators from EVAVT_BYTE to EVAVT_FLOAT having
// consecutive numbers.
TEST(MeshTriangleExtraction, ReadsEveryValueTypeComponentCountAndIndexWidth) {
    // Index layouts: none, 8-bit, 16-bit, 32-bit.
    struct SIndexing {
        bool Indexed;
        u16 Type;
    };
    const SIndexing indexings[] = {{false, EIT_NONE}, {true, 0}, {true, EIT_16BIT}, {true, EIT_32BIT}};
    for (u16 valueType = EVAVT_BYTE; valueType <= EVAVT_FLOAT; ++valueType) {
        for (u16 components : {2, 3, 4}) {
            for (const SIndexing& indexing : indexings) {
                SCOPED_TRACE(::testing::Message() << "value type " << valueType << ", components " << components
                                                  << ", index type " << indexing.Type);
                // No number exceeds 100, so one table fits a signed byte as well as the wider
                // types. The fourth column is 7 so that a reader which lets it affect the position
                // gives a wrong corner.
                const f64 corners[3][4] = {{1, 2, 3, 7}, {4, 5, 6, 7}, {100, 20, 30, 7}};
                SBufferLayout layout;
                layout.ValueType = valueType;
                layout.Components = components;
                // Makes the stride differ from the packed size, for example 3 * 4 + 3 = 15 bytes
                // for three floats, so a reader that assumes packed vertices goes wrong from the
                // second vertex on.
                layout.Padding = 3;
                for (const auto& c : corners) layout.Values.insert(layout.Values.end(), c, c + components);
                layout.Indexed = indexing.Indexed;
                layout.IndexType = indexing.Type;
                layout.Indices = {0, 1, 2};
                const auto triangles = extract(makeMesh({layout}));
                ASSERT_EQ(triangles.size(), 1u);
                const f32 z = components == 2 ? 0.f : 1.f;
                // The third index supplies pointA and the first pointC: indices 0, 1, 2 put vertex
                // 2, (100, 20, 30), into pointA.
                EXPECT_EQ(triangles[0].pointA, core::vector3df(100.f, 20.f, 30.f * z));
                EXPECT_EQ(triangles[0].pointB, core::vector3df(4.f, 5.f, 6.f * z));
                EXPECT_EQ(triangles[0].pointC, core::vector3df(1.f, 2.f, 3.f * z));
            }
        }
    }
}

// Integer components must arrive as plain numbers: 200 in an unsigned byte stays 200.f and is
// neither scaled to 200 / 255 nor read as the signed value -56.
TEST(MeshTriangleExtraction, ConvertsSignedAndLargeComponentsWithoutNormalising) {
    SBufferLayout shorts;
    shorts.ValueType = EVAVT_SHORT;
    shorts.Components = 2;
    shorts.Values = {10, -20, 0, 0, 1, 1};
    SBufferLayout bytes;
    bytes.ValueType = EVAVT_UBYTE;
    bytes.Components = 3;
    bytes.Values = {200, 255, 0, 0, 0, 0, 0, 0, 0};
    // The two buffers differ in value type and component count, so both have to be taken from the
    // stream of the buffer being read.
    const auto triangles = extract(makeMesh({shorts, bytes}));
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles[0].pointC, core::vector3df(10.f, -20.f, 0.f));
    EXPECT_EQ(triangles[1].pointC, core::vector3df(200.f, 255.f, 0.f));
}

TEST(MeshTriangleExtraction, WalksBuffersInOrderAndTrianglesInIndexOrder) {
    SBufferLayout plain; // six vertices, no indices
    for (int v = 0; v < 6; ++v) plain.Values.insert(plain.Values.end(), {f64(v), 0, 0});
    SBufferLayout indexed;
    indexed.Values = {0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0};
    indexed.Indexed = true;
    // Four bytes hold two 16-bit indices of filler, which makeBuffer places ahead of the real
    // ones. Read without the offset, the first triple would start with 0xCDCD and its triangle
    // would be lost.
    indexed.IndexOffset = 4;
    indexed.Indices = {3, 2, 1, 0, 1, 2};
    const auto triangles = extract(makeMesh({plain, indexed}));
    ASSERT_EQ(triangles.size(), 4u);
    EXPECT_EQ(triangles[0], core::triangle3df({2, 0, 0}, {1, 0, 0}, {0, 0, 0}));
    EXPECT_EQ(triangles[1], core::triangle3df({5, 0, 0}, {4, 0, 0}, {3, 0, 0}));
    // Indices 3, 2, 1 select y = 4, 3, 2, stored in reverse as 2, 3, 4. These follow the plain
    // buffer's triangles because that buffer was added first.
    EXPECT_EQ(triangles[2], core::triangle3df({0, 2, 0}, {0, 3, 0}, {0, 4, 0}));
    EXPECT_EQ(triangles[3], core::triangle3df({0, 3, 0}, {0, 2, 0}, {0, 1, 0}));
}

TEST(MeshTriangleExtraction, SkipsTrianglesReachingOutsideTheVerticesOrIndices) {
    SBufferLayout layout;
    layout.Values = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    layout.Indexed = true;
    layout.IndexType = EIT_32BIT;
    // the second triangle reaches vertex 3, the third one a huge index; a trailing pair is no triangle
    layout.Indices = {0, 1, 2, 0, 1, 3, 2, 0xFFFFFFF0u, 0, 2, 1, 0, 1, 2};
    auto mesh = makeMesh({layout});
    auto triangles = extract(mesh);
    // Fourteen indices form four triples and a leftover pair. Triples 0 1 2 and 2 1 0 are kept,
    // and the two bad ones between them do not end the walk.
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles[0].pointA, core::vector3df(0.f, 1.f, 0.f));
    EXPECT_EQ(triangles[1].pointA, core::vector3df(0.f, 0.f, 0.f));

    // a count larger than the index buffer holds reads only what is there
    auto buffer = boost::static_pointer_cast<CMeshBuffer>(mesh->getMeshBuffer(0));
    // The count now claims 1000 triangles while the buffer still holds 14 indices, or 56 bytes.
    buffer->getPrimitiveStream().ElementCount = 3000;
    EXPECT_EQ(extract(mesh).size(), 2u);
    // an offset past the end of the index buffer reads nothing
    buffer->getPrimitiveStream().IndexOffset = 1000;
    // The count of 3000 is still set, so the offset has to stop the read: byte 1000 lies beyond
    // the 56 bytes held.
    EXPECT_TRUE(extract(mesh).empty());

    // a non-indexed count larger than the vertex buffer
    SBufferLayout plain;
    plain.Values = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5};
    auto plainMesh = makeMesh({plain});
    // Nine elements claim three triangles over four vertices. Vertices 0, 1, 2 form the first, but
    // the second would need 3, 4 and 5.
    boost::static_pointer_cast<CMeshBuffer>(plainMesh->getMeshBuffer(0))->getPrimitiveStream().ElementCount = 9;
    EXPECT_EQ(extract(plainMesh).size(), 1u);
}

TEST(MeshTriangleExtraction, OnlyReadableTriangleListsContribute) {
    const std::vector<f64> values = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    SBufferLayout strip;
    strip.Values = values;
    strip.PrimitiveType = EPT_TRIANGLE_STRIP;
    SBufferLayout list;
    list.Values = values;
    SBufferLayout oneComponent;
    oneComponent.Components = 1;
    oneComponent.Values = {0, 1, 2};
    SBufferLayout unknownIndexType;
    unknownIndexType.Values = values;
    unknownIndexType.Indexed = true;
    unknownIndexType.IndexType = 7;
    unknownIndexType.Indices = {0, 1, 2};
    // The readable list stands between rejected buffers, so a rejected buffer must be skipped
    // without ending the walk over the mesh.
    auto mesh = makeMesh({strip, list, oneComponent, unknownIndexType});
    EXPECT_EQ(extract(mesh).size(), 1u);

    // unknown value types and five components are not read either
    auto badType = makeMesh({list});
    // Changed after makeMesh, so the bytes and the stride remain those of a float stream and the
    // type number alone keeps it from being read.
    badType->getMeshBuffer(0)->getVertexStreams()->getStreams()[0].ValueType = 7;
    EXPECT_TRUE(extract(badType).empty());
    auto fiveComponents = makeMesh({list});
    fiveComponents->getMeshBuffer(0)->getVertexStreams()->getStreams()[0].ComponentCount = 5;
    EXPECT_TRUE(extract(fiveComponents).empty());
    EXPECT_TRUE(extract(adopt(new CMesh())).empty());
}

// Triangles with x spread along the axis, each a unit right triangle at x = i.
std::vector<core::triangle3df> row(int n) {
    std::vector<core::triangle3df> out;
    for (int i = 0; i < n; ++i) {
        const f32 x = static_cast<f32>(i);
        // The three corners share one x, so triangle i lies in the plane x = i and a box can pick
        // a run of triangles by its x range.
        out.emplace_back(core::vector3df(x, 0.f, 0.f), core::vector3df(x, 1.f, 0.f), core::vector3df(x, 0.f, 1.f));
    }
    return out;
}

TEST(TriangleSelector, MeshWithoutTriangleListsAnswersEveryQueryWithNothing) {
    SBufferLayout strip;
    strip.Values = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    strip.PrimitiveType = EPT_TRIANGLE_STRIP;
    auto selector = adopt(new CTriangleSelector(makeMesh({strip}), nullptr, false));
    // This is the reference held by adopt; construction must not leave another one behind, or the
    // selector would outlive the test.
    EXPECT_EQ(selector->getReferenceCount(), 1);
    EXPECT_EQ(selector->getTriangleCount(), 0);
    core::triangle3df out[4];
    // No query can answer -1, so one that returns early without writing its count is noticed.
    s32 count = -1;
    selector->getTriangles(out, 4, count);
    EXPECT_EQ(count, 0);
    count = -1;
    selector->getTriangles(out, 4, count, core::aabbox3df(-100, -100, -100, 100, 100, 100));
    EXPECT_EQ(count, 0);
    count = -1;
    selector->getTriangles(out, 4, count, core::line3df(0, -5, 0, 0, 5, 0));
    EXPECT_EQ(count, 0);
}

TEST(TriangleSelector, QueriesWriteAtMostTheCapacityTakingTheFirstMatches) {
    const auto triangles = row(6);
    auto selector = adopt(new CTriangleSelector(makeTriangleMesh(triangles), nullptr, false));
    ASSERT_EQ(selector->getTriangleCount(), 6);
    core::triangle3df out[5];
    // Equal to none of the row's triangles, so a write past the capacity shows in the slot after
    // it.
    const core::triangle3df sentinel({9, 9, 9}, {9, 9, 9}, {9, 9, 9});
    // Capacity 0 is a valid request: the count becomes 0 and even the first slot keeps its
    // sentinel.
    for (s32 capacity : {0, 1, 3}) {
        SCOPED_TRACE(capacity);
        std::fill(std::begin(out), std::end(out), sentinel);
        s32 count = -1;
        selector->getTriangles(out, capacity, count);
        EXPECT_EQ(count, capacity);
        for (s32 i = 0; i < capacity; ++i) EXPECT_EQ(out[i], triangles[i]);
        EXPECT_EQ(out[capacity], sentinel);

        // box over triangles 2..5: the first matches are 2, 3, 4
        std::fill(std::begin(out), std::end(out), sentinel);
        // The lower x of 1.5 leaves out triangles 0 and 1, so four match. With capacity 3 the
        // count must be 3, the number written, not 4.
        selector->getTriangles(out, capacity, count, core::aabbox3df(1.5f, -1, -1, 9, 2, 2));
        EXPECT_EQ(count, capacity);
        for (s32 i = 0; i < capacity; ++i) EXPECT_EQ(out[i], triangles[2 + i]);
        EXPECT_EQ(out[capacity], sentinel);
    }
}

TEST(TriangleSelector, BoxQueryKeepsTouchingTrianglesAndIsConservative) {
    struct SCase {
        const char* Name;
        core::triangle3df Triangle;
        bool Returned;
    };
    // The next float above 2. Touching at exactly 2 counts and this value does not, so the
    // comparison is inclusive and has no tolerance.
    const f32 beyond = std::nextafter(2.f, 3.f);
    const SCase cases[] = {
        {"on the max-x face", core::triangle3df({2, 0, 0}, {2, 1, 0}, {2, 0, 1}), true},
        {"just beyond the max-x face", core::triangle3df({beyond, 0, 0}, {beyond, 1, 0}, {beyond, 0, 1}), false},
        {"on the min-z face", core::triangle3df({0, 0, -1}, {1, 0, -1}, {0, 1, -1}), true},
        {"below on y", core::triangle3df({0, -3, 0}, {1, -3, 0}, {0, -2, 0}), false},
        // misses the box near its corner though its own box overlaps
        {"across the corner", core::triangle3df({1.5f, 3, 0}, {3, 1.5f, 0}, {3, 3, 0}), true},
        {"straddling", core::triangle3df({-5, 0, 0}, {5, 0, 0}, {0, 0, 5}), true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto selector = adopt(new CTriangleSelector(makeTriangleMesh({c.Triangle}), nullptr, false));
        core::triangle3df out[1];
        s32 count = -1;
        // A triangle is kept when its bounding box overlaps this one. In the corner case that box
        // starts at (1.5, 1.5), within reach, while the triangle's long edge runs along x + y =
        // 4.5 and the query box's corner (2, 2) reaches just 4.
        selector->getTriangles(out, 1, count, core::aabbox3df(-1, -1, -1, 2, 2, 2));
        EXPECT_EQ(count, c.Returned ? 1 : 0);
        if (c.Returned) EXPECT_EQ(out[0], c.Triangle);
    }
}

TEST(TriangleSelector, SegmentQueryNeedsACrossingStrictlyBetweenTheEnds) {
    // floor at y = 0 facing up
    const core::triangle3df floor({-5, 0, -5}, {-5, 0, 5}, {5, 0, -5});
    auto selector = adopt(new CTriangleSelector(makeTriangleMesh({floor}), nullptr, false));
    struct SCase {
        const char* Name;
        core::line3df Line;
        bool Hit;
    };
    const SCase cases[] = {
        {"crossing downwards", core::line3df(-1, 2, -1, -1, -2, -1), true},
        {"crossing upwards", core::line3df(-1, -2, -1, -1, 2, -1), true},
        {"ending on the floor", core::line3df(-1, 2, -1, -1, 0, -1), false},
        {"starting on the floor", core::line3df(-1, 0, -1, -1, 2, -1), false},
        {"zero length", core::line3df(-1, 0, -1, -1, 0, -1), false},
        {"stopping short", core::line3df(-1, 2, -1, -1, 0.5f, -1), false},
        {"outside the triangle", core::line3df(4, 2, 4, 4, -2, 4), false},
        {"parallel in the plane", core::line3df(-4, 0, -1, 1, 0, -1), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        core::triangle3df out[1];
        s32 count = -1;
        selector->getTriangles(out, 1, count, c.Line);
        // Hits are expected from above and from below, so the facing does not matter. A plane
        // reached exactly at an end, or a segment lying in the plane, is a miss.
        EXPECT_EQ(count, c.Hit ? 1 : 0);
    }
}

core::matrix4 translation(f32 x, f32 y, f32 z) {
    core::matrix4 m;
    m.setTranslation({x, y, z});
    return m;
}

core::vector3df apply(const core::matrix4& m, core::vector3df p) {
    m.transformVect(p);
    return p;
}

TEST(TriangleSelector, NodeAndCallerTransformsApplyNodeFirst) {
    const core::triangle3df t({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    auto node = adopt(new PlacedNode());
    core::matrix4 n;
    n.setScale({2.f, 2.f, 2.f});
    n.setTranslation({10.f, 0.f, 0.f});
    node->setAbsoluteTransformation(n);
    auto selector = adopt(new CTriangleSelector(makeTriangleMesh({t}), node.get(), false));
    const core::matrix4 caller = translation(0.f, 5.f, 0.f);

    core::triangle3df out[1];
    s32 count = 0;
    selector->getTriangles(out, 1, count, &caller);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0].pointA, apply(caller, apply(n, t.pointA)));
    // (1, 0, 0) doubles to (2, 0, 0), moves to (12, 0, 0), and the caller lifts it to y = 5. With
    // the caller applied first, y would be 5 * 2 = 10.
    EXPECT_EQ(out[0].pointA, core::vector3df(12.f, 5.f, 0.f));

    // the box arrives in world space: (12, 0, 0) lies at the node's (1, 0, 0)
    selector->getTriangles(out, 1, count, core::aabbox3df(11.5f, -0.5f, -0.5f, 12.5f, 0.5f, 0.5f), &caller);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0].pointB, core::vector3df(10.f, 7.f, 0.f));
    // The box is taken back through the node alone: (11.5 - 10) / 2 = 0.75 and (12.5 - 10) / 2 =
    // 1.25. The caller's shift of 5 must not appear in y.
    EXPECT_EQ(selector->getQueryBox(), core::aabbox3df(0.75f, -0.25f, -0.25f, 1.25f, 0.25f, 0.25f));
    // Overlaps the triangle's object-space coordinates but not its world position, so a query that
    // skipped the inverse would find it.
    selector->getTriangles(out, 1, count, core::aabbox3df(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(count, 0);

    // a segment through the world triangle
    selector->getTriangles(out, 1, count, core::line3df(10.5f, 0.5f, 0.5f, 12.f, 2.f, 2.f));
    // In object space the segment runs from (0.25, 0.25, 0.25) to (1, 1, 1) and crosses the plane
    // x + y + z = 1 at one third on each axis, inside the triangle.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out[0].pointC, core::vector3df(10.f, 0.f, 2.f));
}

TEST(TriangleSelector, WorldSpaceTrianglesDoNotFollowTheNodeLater) {
    const core::triangle3df t({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    auto node = adopt(new PlacedNode());
    node->setAbsoluteTransformation(translation(0.f, 10.f, 0.f));
    auto selector = adopt(new CTriangleSelector(makeTriangleMesh({t}), node.get(), true));
    // Moved after construction: with the last constructor argument true, the triangles were
    // already placed using the node at y = 10 and must ignore this.
    node->setAbsoluteTransformation(translation(0.f, 50.f, 0.f));
    core::triangle3df out[1];
    s32 count = 0;
    selector->getTriangles(out, 1, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0].pointA, core::vector3df(1.f, 10.f, 0.f));
    // The box must be used as given. Taken back through the node, now at y = 50, it would lie at y
    // -41 to -39 and miss.
    selector->getTriangles(out, 1, count, core::aabbox3df(-1, 9, -1, 2, 11, 2));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out[0].pointA, core::vector3df(1.f, 10.f, 0.f));
}

TEST(TriangleSelector, RotatedNodeMovesTheQueryBoxByTwoCornersOnly) {
    // 45 degrees about y; its inverse carries the box's corners into object space
    const f32 s = std::sqrt(0.5f);
    core::matrix4 r;
    r[0] = s, r[2] = -s, r[8] = s, r[10] = s;
    auto node = adopt(new PlacedNode());
    node->setAbsoluteTransformation(r);
    const core::triangle3df t({0, 0, 0}, {0, 1, 0}, {0.1f, 0, 0});
    auto selector = adopt(new CTriangleSelector(makeTriangleMesh({t}), node.get(), false));
    core::triangle3df out[1];
    s32 count = 0;
    // The count is left unchecked; the query is run for the box it leaves in getQueryBox.
    selector->getTriangles(out, 1, count, core::aabbox3df(1, -1, 1, 2, 1, 2));
    core::matrix4 inverse;
    ASSERT_TRUE(r.getInverse(inverse));
    // These become about (0, -1, 1.414) and (0, 1, 2.828). Carrying all eight corners over would
    // spread x from -0.707 to 0.707 instead, which is how the width check below tells the two ways
    // apart.
    const core::vector3df a = apply(inverse, {1, -1, 1}), b = apply(inverse, {2, 1, 2});
    const core::aabbox3df& q = selector->getQueryBox();
    EXPECT_TRUE(near3(q.MinEdge, {std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)}));
    EXPECT_TRUE(near3(q.MaxEdge, {std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)}));
    // both corners land on x = 0 in object space: a flat box
    EXPECT_NEAR(q.MaxEdge.X - q.MinEdge.X, 0.f, 1e-5f);
}

TEST(TriangleSelector, SingularNodeTransformMovesTheQueryForward) {
    core::matrix4 flat;
    flat.setScale({1.f, 0.f, 1.f});
    auto node = adopt(new PlacedNode());
    node->setAbsoluteTransformation(flat);
    auto selector = adopt(new CTriangleSelector(makeTriangleMesh(row(1)), node.get(), false));
    core::triangle3df out[1];
    s32 count = 0;
    selector->getTriangles(out, 1, count, core::aabbox3df(-1, 5, -1, 1, 6, 1));
    // A y scale of 0 has no inverse, so the box goes through the node's own matrix: y 5 to 6
    // flattens to 0 while x and z stay. Left unchanged, the box would miss the triangle, whose y
    // runs from 0 to 1.
    EXPECT_EQ(selector->getQueryBox(), core::aabbox3df(-1, 0, -1, 1, 0, 1));
    EXPECT_EQ(count, 1);
}

} // namespace
}  // namespace triangle_selector_test
} // namespace collisiontest
