// The spatial clustering driver: grid keys and cells, the kd-tree budget, re-emitted clusters with
// their own vertices, the consumer and the callbacks, and entries too large for a buffer or for
// 16-bit indices.
#include "zorvik/video/BatchingTestSupport.h"

#include "scene/CAppendMeshBuffer.h"
#include "video/CSpatialClusteringDriver.h"

#include <algorithm>
#include <set>

// Everything below stays inside this file when unity builds join test files.
namespace clustering_test {

using namespace batchtest;

namespace {

// One separate triangle (three own vertices) centred on each point.
SGeometry separateTriangles(IVideoDriver* driver, const std::vector<Vec3>& centres, f32 size = 0.1f) {
    // Takes up to 21845 centres: each needs three new vertices, and the indices must fit in 16
    // bits.
    std::vector<Vec3> positions;
    std::vector<u16> indices;
    for (const Vec3& c : centres) {
        const u16 base = static_cast<u16>(positions.size());
        // The offsets cancel out, so the average of the corners is the centre itself. In y, for a
        // centre at 5 and size 0.1, the corners are 4.9, 4.9 and 5.2, whose mean is 5.
        positions.push_back({c[0] - size, c[1] - size, c[2]});
        positions.push_back({c[0] + size, c[1] - size, c[2]});
        positions.push_back({c[0], c[1] + 2 * size, c[2]});
        for (u16 k = 0; k < 3; ++k) indices.push_back(static_cast<u16>(base + k));
    }
    return makeGeometry(driver, positions, 0xFFFFFFFF, indices, EPT_TRIANGLES);
}

// Takes down the counts during the call, because the driver resets the append buffer once the
// consumer returns.
class CConsumer : public IAppendBufferConsumer {
public:
    void consume(scene::CAppendMeshBuffer* buffer, const boost::intrusive_ptr<CMaterial>& material) override {
        Vertices.push_back(buffer->getVertexCount());
        Indices.push_back(buffer->getIndexCount());
        Materials.push_back(material.get());
        // Every index names a vertex of the buffer.
        const u8* data = buffer->getMappedIndices() ? buffer->getMappedIndices()
                                                     : static_cast<const u8*>(buffer->getIndexBuffer()->getData());
        // The indices are read as raw bytes, two per index, and copied with memcpy so that the
        // pointer needs no particular alignment. Bad ones are counted and left for the test to
        // judge.
        for (u32 i = 0; i < buffer->getIndexCount(); ++i) {
            u16 v;
            std::memcpy(&v, data + 2 * i, 2);
            if (v >= buffer->getVertexCount()) ++IndicesOutOfRange;
        }
    }
    std::vector<u32> Vertices;
    std::vector<u32> Indices;
    std::vector<CMaterial*> Materials;
    u32 IndicesOutOfRange = 0;
};

// Serves both as append listener and as submission filter; as a filter, Answer decides whether a
// draw may be clustered. The stream pointers are kept for identity checks and must not be
// dereferenced later, since no reference is held.
class CListener : public IDrawListener {
public:
    bool onDraw(u32, u32, const SReportedDraw& draw) override {
        VertexCounts.push_back(draw.Streams->getVertexCount());
        Elements.push_back(draw.Primitives->ElementCount);
        Streams.push_back(draw.Streams.get());
        return Answer;
    }
    std::vector<u32> VertexCounts;
    std::vector<u32> Elements;
    std::vector<const CVertexStreams*> Streams;
    bool Answer = true;
};

class Clustering : public BatchFixture {
protected:
    void SetUp() override {
        BatchFixture::SetUp();
        makeClusterer(2097152, 262144);
    }
    void TearDown() override {
        dropClusterer();
        BatchFixture::TearDown();
    }
    // The two sizes are used for the driver and its single append buffer alike. The consumer and
    // listener are fixture members passed by address, so the clusterer has to be dropped before
    // the fixture goes away.
    void makeClusterer(u32 vertexBytes, u32 indexBytes) {
        Clusterer = new CSpatialClusteringDriver(vertexBytes, indexBytes, Driver);
        Clusterer->addAppendBuffer(boost::intrusive_ptr<scene::CAppendMeshBuffer>(
            new scene::CAppendMeshBuffer(vertexBytes, indexBytes, Clusterer, EBU_DYNAMIC, 0xFFFFFFFF), false));
        Clusterer->setBufferConsumer(&Consumer);
        Clusterer->setAppendListener(&Listener);
        Clusterer->setMaterial(Material, 0, nullptr);
    }
    // Releases the append buffer first, because it was created with the clusterer as its driver;
    // drop then gives up the reference from new. The null check and the reset to null let a test
    // call this early and TearDown call it again.
    void dropClusterer() {
        if (!Clusterer) return;
        Clusterer->releaseAppendBuffers();
        Clusterer->releaseBatchObjects();
        Clusterer->releaseResources();
        Clusterer->drop();
        Clusterer = nullptr;
    }
    // Triangle numbers per cluster, in cluster order.
    std::vector<std::vector<u32>> clusters(const SGeometry& g) {
        // Runs the clustering step without drawing. An empty result means the draw is to be left
        // whole.
        std::vector<std::vector<u32>> out;
        for (const auto& c : Clusterer->computeClusters(*g.Streams, g.Primitives)) out.emplace_back(c.begin(), c.end());
        return out;
    }

    CSpatialClusteringDriver* Clusterer = nullptr;
    CConsumer Consumer;
    CListener Listener;
};

// The key is made from the cell numbers written one after another: 1, 23, 4 and 12, 3, 4 both read
// 1234. Distant cells can therefore share a key, and a cluster is not guaranteed to be one cell.
TEST(ClusterKeys, CellTextsThatReadAlikeShareAKey) {
    EXPECT_EQ(CSpatialClusteringDriver::gridCellKey(1, 23, 4), CSpatialClusteringDriver::gridCellKey(12, 3, 4));
    EXPECT_NE(CSpatialClusteringDriver::gridCellKey(0, 0, 0), CSpatialClusteringDriver::gridCellKey(1, 0, 0));
    EXPECT_NE(CSpatialClusteringDriver::gridCellKey(-1, 0, 0), CSpatialClusteringDriver::gridCellKey(1, 0, 0));
}

TEST_F(Clustering, CopiesTheSourceDriversFeaturesAndBatches) {
    EXPECT_TRUE(Clusterer->getOption(EDO_BATCHING));
    EXPECT_EQ(Clusterer->getFeatures(), Driver->getFeatures());
    EXPECT_EQ(Clusterer->getMaterialRendererManager(), Driver->getMaterialRendererManager());
    EXPECT_EQ(Clusterer->getAppendVertexBytes(), 2097152u);
}

// A centre is divided by the cell size: 5 and 9 fall in cell 0 and 15 in cell 1, so triangles 0
// and 2 go together and triangle 1 stands alone.
TEST_F(Clustering, GridCellsGroupTrianglesByTheirCentres) {
    Clusterer->setGridMode(10.f, 10.f, 10.f);
    SGeometry g = separateTriangles(Driver, {{5, 5, 5}, {15, 5, 5}, {9, 9, 9}});
    const auto c = clusters(g);
    ASSERT_EQ(c.size(), 2u);
    // The groups are compared as a set because their order depends on key values, which is checked
    // separately below.
    std::set<std::vector<u32>> groups(c.begin(), c.end());
    EXPECT_EQ(groups, (std::set<std::vector<u32>>{{0, 2}, {1}}));
    // Ascending key order.
    const u32 k0 = CSpatialClusteringDriver::gridCellKey(0, 0, 0);
    const u32 k1 = CSpatialClusteringDriver::gridCellKey(1, 0, 0);
    EXPECT_EQ(c[0], k0 < k1 ? (std::vector<u32>{0, 2}) : (std::vector<u32>{1}));
}

// A cell size of zero switches the grid off, and the listener then sees the caller's own streams
// instead of a rebuilt cluster.
TEST_F(Clustering, ZeroCellSizeClustersNothing) {
    Clusterer->setGridMode(0.f, 0.f, 0.f);
    SGeometry g = separateTriangles(Driver, {{5, 5, 5}, {15, 5, 5}});
    EXPECT_TRUE(clusters(g).empty());
    Clusterer->drawMeshBuffer(g.Streams, g.Primitives);
    ASSERT_EQ(Listener.Streams.size(), 1u);
    EXPECT_EQ(Listener.Streams[0], g.Streams.get()) << "appended unchanged";
}

// The fan uses nine indices over five vertices, so its cluster must hold five vertices, not nine.
// The single triangle adds three, for totals of 8 vertices and 12 indices.
TEST_F(Clustering, EachClusterGetsItsOwnVerticesWithoutDuplicates) {
    Clusterer->setGridMode(10.f, 10.f, 10.f);
    // Cell (0,0,0): three triangles of a fan over five vertices; cell (1,0,0): one triangle.
    std::vector<Vec3> positions = {{1, 1, 1}, {2, 1, 1}, {2, 2, 1}, {1, 2, 1}, {1, 3, 1}, {15, 1, 1}, {16, 1, 1}, {15, 2, 1}};
    std::vector<u16> indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 6, 7};
    SGeometry g = makeGeometry(Driver, positions, 0xFF00FF00, indices, EPT_TRIANGLES);
    Clusterer->drawMeshBuffer(g.Streams, g.Primitives);

    ASSERT_EQ(Listener.VertexCounts.size(), 2u);
    std::multiset<std::pair<u32, u32>> seen;
    // Elements counts indices here, not triangles. A multiset is used since the clusters arrive in
    // key order.
    for (std::size_t i = 0; i < 2; ++i) seen.insert({Listener.VertexCounts[i], Listener.Elements[i]});
    EXPECT_EQ(seen, (std::multiset<std::pair<u32, u32>>{{5, 9}, {3, 3}}));
    for (const CVertexStreams* s : Listener.Streams) EXPECT_NE(s, g.Streams.get());

    scene::CAppendMeshBuffer* a = Clusterer->getCurrentAppendBuffer();
    EXPECT_EQ(a->getVertexCount(), 8u);
    EXPECT_EQ(a->getIndexCount(), 12u);
    Clusterer->flushBatch();
    ASSERT_EQ(Consumer.Vertices.size(), 1u);
    EXPECT_EQ(Consumer.Materials[0], Clusterer->getBatchMaterial().get());
    EXPECT_EQ(Consumer.IndicesOutOfRange, 0u);
    EXPECT_EQ(a->getVertexBytesUsed(), 0u) << "reset after consumption";
    EXPECT_EQ(Clusterer->getCurrentAppendBuffer(), a) << "no rotation";
}

// The consumer can rely on getting at least some geometry.
TEST_F(Clustering, FlushingAnEmptyBufferCallsNoConsumer) {
    Clusterer->flushBatch();
    EXPECT_TRUE(Consumer.Vertices.empty());
}

// The grid would cut this draw in two, so one report carrying the original streams shows that the
// filter was asked before clustering and obeyed.
TEST_F(Clustering, FilterSayingNoKeepsTheDrawWhole) {
    Clusterer->setGridMode(10.f, 10.f, 10.f);
    CListener filter;
    filter.Answer = false;
    Clusterer->setSubmissionFilter(&filter);
    SGeometry g = separateTriangles(Driver, {{5, 5, 5}, {15, 5, 5}});
    Clusterer->drawMeshBuffer(g.Streams, g.Primitives);
    ASSERT_EQ(filter.Streams.size(), 1u);
    EXPECT_EQ(filter.Streams[0], g.Streams.get());
    ASSERT_EQ(Listener.Streams.size(), 1u);
    EXPECT_EQ(Listener.Streams[0], g.Streams.get());
    // The filter is a local object while the clusterer lives until TearDown, so the pointer has to
    // be taken back here.
    Clusterer->setSubmissionFilter(nullptr);
}

// The cluster count is total bytes divided by the budget, rounded down. Both 144 / 144 and 144 /
// 100 give one, and a single cluster is no reason to rebuild the draw.
TEST_F(Clustering, KdTreeWithinBudgetLeavesTheDrawWhole) {
    SGeometry g = separateTriangles(Driver, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    // 9 vertices of 16 bytes: 144 bytes.
    Clusterer->setKdTreeMode(144);
    EXPECT_TRUE(clusters(g).empty());
    Clusterer->setKdTreeMode(100);
    EXPECT_TRUE(clusters(g).empty()) << "144 / 100 = 1 cluster";
}

TEST_F(Clustering, KdTreeCutsClustersOfTheBudgetAroundTheFarthestSeeds) {
    // Two groups of 24 triangles far apart: v = 144 vertices of 16 bytes, budget 576 bytes gives
    // n = 4, q = 36 vertices, so clusters of 1 + 12 triangles.
    std::vector<Vec3> centres;
    // Lays out each group as six columns by four rows; i / 6 is an integer division before the
    // cast. The second group starts at x = 100, far beyond any distance inside a group.
    for (int i = 0; i < 24; ++i) centres.push_back({static_cast<f32>(i % 6), static_cast<f32>(i / 6), 0.f});
    for (int i = 0; i < 24; ++i) centres.push_back({100.f + i % 6, static_cast<f32>(i / 6), 0.f});
    SGeometry g = separateTriangles(Driver, centres);
    Clusterer->setKdTreeMode(576);
    const auto c = clusters(g);

    std::vector<std::size_t> sizes;
    std::vector<u32> all;
    for (const auto& cluster : c) {
        sizes.push_back(cluster.size());
        all.insert(all.end(), cluster.begin(), cluster.end());
    }
    // Three clusters of 13 use 39 of the 48 triangles, and the last takes the remaining 9.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{13, 13, 13, 9}));
    std::sort(all.begin(), all.end());
    for (u32 t = 0; t < 48; ++t) ASSERT_EQ(all[t], t) << "every triangle exactly once";

    // The first seed is a corner of a group; its 12 nearest all lie in that group.
    const bool left = c[0][0] < 24;
    for (u32 t : c[0]) EXPECT_EQ(t < 24, left);
    // The nearest are appended from the farthest to the nearest.
    auto centreOf = [&](u32 t) { return centres[t]; };
    auto distance = [&](u32 t) {
        const Vec3 a = centreOf(t);
        const Vec3 s = centreOf(c[0][0]);
        return (a[0] - s[0]) * (a[0] - s[0]) + (a[1] - s[1]) * (a[1] - s[1]);
    };
    // Starts at 2 because entry 0 is the seed and entry 1, the farthest neighbour, has no
    // neighbour before it to compare with. The z term is left out of the distance, as all centres
    // have z = 0.
    for (std::size_t i = 2; i < c[0].size(); ++i) EXPECT_GE(distance(c[0][i - 1]), distance(c[0][i]));
}

// The draw needs 900 vertices. The vertex limit is met first, since 33 separate triangles already
// take 99 of the 100 vertices, so the consumer must be called at least ten times.
TEST_F(Clustering, EntryLargerThanAnEmptyBufferIsCutIntoRunsThatFit) {
    dropClusterer();
    // Room for 100 vertices of 16 bytes and 60 triangles.
    makeClusterer(1600, 360);
    std::vector<Vec3> centres;
    for (int i = 0; i < 300; ++i) centres.push_back({static_cast<f32>(i), 0.f, 0.f});
    SGeometry g = separateTriangles(Driver, centres);
    Clusterer->drawMeshBuffer(g.Streams, g.Primitives);
    // Sends the remainder that did not fill a buffer; without it the triangle total would fall
    // short.
    Clusterer->flushBatch();

    u32 triangles = 0;
    for (std::size_t i = 0; i < Consumer.Vertices.size(); ++i) {
        EXPECT_LE(Consumer.Vertices[i], 100u);
        EXPECT_LE(Consumer.Indices[i], 180u);
        triangles += Consumer.Indices[i] / 3;
    }
    EXPECT_EQ(triangles, 300u) << "nothing lost";
    EXPECT_EQ(Consumer.IndicesOutOfRange, 0u);
    EXPECT_FALSE(Log.contains("skipped"));
}

// The byte limits do not force this split: 65536 vertices of 16 bytes take 1 MiB of the 2 MiB
// vertex room, and 65538 indices take 131076 of 262144 bytes. Only the vertex count is over the
// limit, by one.
TEST_F(Clustering, DrawOfMoreThan65535VerticesIsSplitForSixteenBitIndices) {
    // Every 16-bit index used: 65536 vertices in 21846 triangles, all in one cell.
    Clusterer->setGridMode(1000.f, 1000.f, 1000.f);
    std::vector<Vec3> positions;
    std::vector<u16> indices;
    for (u32 v = 0; v < 65536; ++v) positions.push_back({static_cast<f32>(v % 256), static_cast<f32>(v / 256), 0.f});
    // The loop forms 21845 triangles from indices 0 to 65534. The three indices added next form
    // the last triangle, which brings in vertex 65535 and reuses vertices 0 and 1.
    for (u32 i = 0; i < 65535; ++i) indices.push_back(static_cast<u16>(i));
    for (u16 i : {u16(65535), u16(0), u16(1)}) indices.push_back(i);
    SGeometry g = makeGeometry(Driver, positions, 0xFFFFFFFF, indices, EPT_TRIANGLES);
    Clusterer->drawMeshBuffer(g.Streams, g.Primitives);
    Clusterer->flushBatch();

    u32 triangles = 0;
    for (std::size_t i = 0; i < Consumer.Vertices.size(); ++i) {
        EXPECT_LE(Consumer.Vertices[i], 65535u);
        triangles += Consumer.Indices[i] / 3;
    }
    EXPECT_EQ(triangles, 21846u) << "nothing lost";
    EXPECT_EQ(Consumer.IndicesOutOfRange, 0u);
    // At least two reported draws show that the split took place before appending.
    ASSERT_GE(Listener.VertexCounts.size(), 2u);
    for (u32 v : Listener.VertexCounts) EXPECT_LE(v, 65535u);
}

// A line list is rejected before the listener is told and before anything is appended, so the
// batch stays empty.
TEST_F(Clustering, DrawsThatAreNotSixteenBitTrianglesAreDropped) {
    SGeometry lines = makeStrip(Driver, 4, EPT_LINES);
    Clusterer->drawMeshBuffer(lines.Streams, lines.Primitives);
    EXPECT_TRUE(Listener.Streams.empty());
    EXPECT_EQ(Clusterer->getCurrentAppendBuffer()->getVertexCount(), 0u);
}

} // namespace

}  // namespace clustering_test
