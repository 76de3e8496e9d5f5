// Scene baking over the recording driver: batches per material, segments per piece the clustering
// driver appends (by cell size and by vertex-byte count), the split filter, dynamic owners, the
// segment callback, the "ZeTechnique" renderers and generated names that collide.
#include "RenderListTestSupport.h"

#include "scene/CBatchSceneNode.h"
#include "scene/CMeshSceneNode.h"
#include "scene/SBakeBatchCollector.h"
#include "scene/makeRandomName.h"
#include "video/CSpatialClusteringDriver.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace scene_baking_test {

namespace {

using namespace rendertest;
using batchtest::CRecordingDriver;
using batchtest::Vec3;

// count separate triangles along x, triangle i over [i, i + 1] x [0, 1] at z = 0.
boost::intrusive_ptr<IMeshBuffer> makeRow(IVideoDriver* driver, u32 count, u32 colour) {
    // Vertices are not shared between triangles: triangle i owns vertices 3i to 3i + 2, so
    // triangle 2 has indices 6, 7 and 8. A cut between two triangles thus never needs to duplicate
    // a vertex, and a row of n triangles has 3n vertices and 3n indices, the numbers the tests
    // count on. Indices are 16 bits wide, which limits a row to 21845 triangles; beyond that the
    // base would wrap to 0.
    std::vector<Vec3> positions;
    std::vector<u16> indices;
    for (u32 i = 0; i < count; ++i) {
        const f32 x = static_cast<f32>(i);
        const u16 base = static_cast<u16>(positions.size());
        positions.push_back({x, 0.f, 0.f});
        positions.push_back({x + 1.f, 0.f, 0.f});
        positions.push_back({x, 1.f, 0.f});
        for (u16 k = 0; k < 3; ++k) indices.push_back(static_cast<u16>(base + k));
    }
    batchtest::SGeometry g = batchtest::makeGeometry(driver, positions, colour, indices, EPT_TRIANGLES);
    return adopt<IMeshBuffer>(new CTestMeshBuffer(g.Streams, g.Primitives));
}

// Adds nothing to its base. The tests tell owners apart by address and set Dynamic on the object
// itself.
class COwner : public IBatchSegmentOwner {};

// A mesh node that hands an owner to the clustering driver with its draws.
class COwnedMeshNode : public CMeshSceneNode {
public:
    // The owner is kept as a plain pointer without a reference, so the test must keep it alive
    // while the node can still be rendered. It may be null, which gives draws without an owner.
    // The node sits at the origin with no rotation and scale 1.
    COwnedMeshNode(const boost::intrusive_ptr<IMesh>& mesh, IBatchSegmentOwner* owner)
        : CMeshSceneNode(mesh, -1, core::vector3df(0.f, 0.f, 0.f), noRotation(), core::vector3df(1.f, 1.f, 1.f)),
          Owner(owner) {}
    // The owner is state of the clustering driver, not an argument of the draw, so it has to be
    // set before the base class draws and taken back afterwards. The scene manager is used without
    // a check: the node must be attached to the tree before it is rendered.
    void render(void* data) override {
        video::CSpatialClusteringDriver* clusterer = getSceneManager()->getClusteringDriver();
        clusterer->setDrawOwner(Owner);
        CMeshSceneNode::render(data);
        // Without this reset the draws of the next node in the list would be credited to this
        // owner too. The owner test checks after its bake that null is left behind.
        clusterer->setDrawOwner(nullptr);
    }
    IBatchSegmentOwner* Owner;
};

// Keeps five parallel lists, where entry i of each describes the i-th call. Meshes, owners and
// managers are noted as plain pointers for comparison by address and are not kept alive.
class CRecordingSegmentCallback : public IBakeSegmentCallback {
public:
    void onSegment(CBatchMesh* mesh, u32 id, const SBakedSegment& segment) override {
        Meshes.push_back(mesh);
        Ids.push_back(id);
        Owners.push_back(segment.Owner);
        Managers.push_back(segment.Manager);
        // A segment reported without primitives counts as 0 indices. Just the number is copied, so
        // the record does not depend on the stream after the call returns.
        Indices.push_back(segment.Primitives ? segment.Primitives->ElementCount : 0);
    }
    std::vector<CBatchMesh*> Meshes;
    std::vector<u32> Ids;
    std::vector<IBatchSegmentOwner*> Owners;
    std::vector<CSceneManager*> Managers;
    std::vector<u32> Indices;
};

// Gives one fixed answer to each draw it is asked about: true lets the clustering driver cut the
// draw, false keeps it in one segment. Elements is not cleared between bakes, so it adds up over a
// whole test.
class CSplitFilter : public IDrawListener {
public:
    bool onDraw(u32, u32, const SReportedDraw& draw) override {
        // Noted before the answer is given, so this is the size of the draw as submitted, not the
        // size of a piece.
        Elements.push_back(draw.Primitives->ElementCount);
        return Answer;
    }
    std::vector<u32> Elements;
    bool Answer = true;
};

class SceneBaking : public SceneFixture {
protected:
    void TearDown() override {
        // The baked nodes go first, while the things the base fixture tears down still exist.
        // Clearing them after the base call would release batch meshes into a fixture that has
        // already been taken apart.
        Baked.clear();
        SceneFixture::TearDown();
    }

    // A mesh node of a row of count triangles with the material, at the position.
    CMeshSceneNode* addRow(u32 count, const boost::intrusive_ptr<CMaterial>& material, const core::vector3df& position,
                           ISceneNode* parent = nullptr) {
        // The row is built in local space from x = 0 to x = count, and the position lives on the
        // node alone. A baked vertex that shows the position therefore proves that the node's
        // transformation was applied.
        auto mesh = adopt(new CTestMesh());
        mesh->add(makeRow(Driver.get(), count, 0xFF00FF00), material);
        mesh->Box = core::aabbox3df(0.f, 0.f, 0.f, static_cast<f32>(count), 1.f, 0.f);
        auto* node = new CMeshSceneNode(mesh, -1, position, noRotation(), core::vector3df(1.f, 1.f, 1.f));
        (parent ? parent : Smgr->Root)->addChild(node);
        // Gives up the creation reference once the parent holds its own. The returned pointer is
        // borrowed and stays valid as long as the node remains in the tree.
        node->drop();
        return node;
    }

    // Takes over the creation reference of a node without adding one, which is why a kept node
    // still counts 1. A node must be passed once only: a second call for the same node would
    // release it twice at tear-down.
    CBatchSceneNode* keep(CBatchSceneNode* node) {
        Baked.push_back(adopt(node));
        return node;
    }

    static u32 segmentCount(const CBatchMesh& mesh, u32 batch) { return mesh.getBatch(batch).getSegmentCount(); }

    std::vector<boost::intrusive_ptr<CBatchSceneNode>> Baked;
};

// With nothing to draw, baking still returns a usable node: it has a mesh with no batches rather
// than a null one. When no node is passed in, the one made for the caller has the id -1 and a
// single reference, which the caller owns.
TEST_F(SceneBaking, EmptySubtreeGivesPreparedNodeWithEmptyMesh) {
    ISceneNode* empty = addNode("empty");
    CBatchSceneNode* node = keep(Smgr->bakeSceneNodes(empty, nullptr, false, nullptr, nullptr, core::vector3df()));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getID(), -1);
    EXPECT_EQ(node->getReferenceCount(), 1);
    ASSERT_TRUE(node->getBatchMesh());
    EXPECT_EQ(node->getBatchMesh()->getBatchCount(), 0u);
    EXPECT_EQ(node->getBatchMesh()->getSegmentCount(), 0u);

    // A given node is the one returned, and the driver goes back to the real one.
    CBatchSceneNode* given = keep(new CBatchSceneNode(7));
    // The integer argument selects the overload that cuts by vertex-byte count, where a vector
    // selects the one that cuts by cell size. The returned pointer is the node already kept above,
    // so it must not be kept again.
    EXPECT_EQ(Smgr->bakeSceneNodes(empty, given, true, nullptr, nullptr, 100), given);
    // Baking works by putting the clustering driver in place of the real one while the nodes draw,
    // so the driver, the baking flag and the append buffers all have to be back to rest when it
    // returns.
    EXPECT_EQ(Smgr->CurrentDriver, Driver.get());
    EXPECT_FALSE(Smgr->IsBaking);
    EXPECT_EQ(Smgr->getClusteringDriver()->getAppendBufferCount(), 0u);
}

TEST_F(SceneBaking, MaterialsBecomeBatchesAndTransparentNodesAreCaptured) {
    ISceneNode* group = addNode("group");
    auto solid = solidMaterial();
    // One node drawing two buffers of the solid material one after the other, and a blending one.
    CMeshSceneNode* pair = addRow(2, solid, core::vector3df(10.f, 0.f, 0.f), group);
    // The cast holds because addRow builds its mesh as a CTestMesh. Both buffers share one
    // material object, so the node issues two draws, of 2 and 3 triangles, that belong in the same
    // batch.
    static_cast<CTestMesh*>(pair->getMesh().get())->add(makeRow(Driver.get(), 3, 0xFF00FF00), solid);
    addRow(1, blendMaterial(), core::vector3df(30.f, 0.f, 0.f), group);

    // A zero cell size switches cutting off, so each of the three draws gives exactly one segment.
    CBatchSceneNode* node = keep(Smgr->bakeSceneNodes(group, nullptr, false, nullptr, nullptr, core::vector3df()));
    CBatchMesh& mesh = *node->getBatchMesh();
    ASSERT_EQ(mesh.getBatchCount(), 2u);
    ASSERT_EQ(mesh.getSegmentCount(), 3u);

    // Solid first after preparation; two consecutive segments, the second starting where the
    // first ends.
    EXPECT_FALSE(CBatchMesh::isTransparent(mesh.getBatch(0).Material.get()));
    EXPECT_TRUE(CBatchMesh::isTransparent(mesh.getBatch(1).Material.get()));
    ASSERT_EQ(segmentCount(mesh, 0), 2u);
    ASSERT_EQ(segmentCount(mesh, 1), 1u);
    // getSlot takes a place in the order of the batches, counted on from FirstSegment. It is not
    // the id handed to a segment callback, which getSegment takes.
    const CBatchMesh::SSegment* first = mesh.getSlot(mesh.getBatch(0).FirstSegment);
    const CBatchMesh::SSegment* second = mesh.getSlot(mesh.getBatch(0).FirstSegment + 1);
    // 2 triangles give 6 indices and 3 triangles give 9, so 15 together. The two ranges must join
    // without a gap, in indices and in vertices alike, for the batch to be drawable as a single
    // range.
    EXPECT_EQ(first->getIndexCount() + second->getIndexCount(), 15u);
    EXPECT_EQ(second->FirstIndex, first->EndIndex);
    EXPECT_EQ(second->FirstVertex, first->EndVertex);

    // Each batch: its own buffer of exactly its vertices, pre-transformed into the world.
    for (u32 b = 0; b < 2; ++b) {
        const CBatchMesh::SBatch& batch = mesh.getBatch(b);
        ASSERT_TRUE(batch.MeshBuffer);
        const SPrimitiveStream& p = batch.MeshBuffer->getPrimitiveStream();
        EXPECT_EQ(p.IndexType, EIT_16BIT);
        EXPECT_EQ(p.PrimitiveType, EPT_TRIANGLES);
        EXPECT_EQ(p.ElementCount, b == 0 ? 15u : 3u);
        EXPECT_EQ(p.EndVertex, b == 0 ? 15u : 3u);
        // Vertex 0 is the left corner of a row: local x = 0 becomes 10 in the solid batch and 30
        // in the blending one. Untransformed data would read 0 and fail.
        const Vec3 corner = CRecordingDriver::readPosition(*batch.MeshBuffer->getVertexStreams(), 0);
        EXPECT_GE(corner[0], 10.f);
    }
    // Vertex 1 of a row is its right corner, local x = 1, moved by the node's 30 to 31.
    const Vec3 blended = CRecordingDriver::readPosition(*mesh.getBatch(1).MeshBuffer->getVertexStreams(), 1);
    EXPECT_FLOAT_EQ(blended[0], 31.f);

    // Every batch material is of a renderer of one technique "ZeTechnique" with one pass.
    for (u32 b = 0; b < 2; ++b) {
        const CMaterialRenderer* renderer = mesh.getBatch(b).Material->getRenderer();
        ASSERT_TRUE(renderer);
        ASSERT_EQ(renderer->getTechniqueCount(), 1);
        EXPECT_STREQ(renderer->getTechnique(0)->Name.c_str(), "ZeTechnique");
        EXPECT_EQ(renderer->getTechnique(0)->PassCount, 1);
        EXPECT_EQ(std::string(renderer->getName()).size(), 20u);
        // Looking the name up again must lead to the same id, which shows that the renderer is
        // registered under its generated name and not shadowed by another of that name.
        EXPECT_EQ(Driver->getMaterialRendererManager()->getMaterialRendererID(renderer->getName()),
                  renderer->getID());
    }
    EXPECT_NE(mesh.getBatch(0).Material->getRenderer(), mesh.getBatch(1).Material->getRenderer());
}

TEST_F(SceneBaking, ClusterSettingsCutDrawsIntoSegments) {
    // ByCount decides which setting is used: Count goes to the byte-count overload, Cell to the
    // other, and the unused one is ignored. An axis of size 0 is not cut. With {2, 0, 0} the
    // centres 0.33 to 7.33 fall two to a cell, giving 4 segments; with {1, 0, 0} each has its own
    // cell, giving 8.
    struct SCase {
        const char* Name;
        bool ByCount;
        core::vector3df Cell;
        s32 Count;
        u32 Segments;
    };
    // Eight triangles, centres at x = 0.33 + i.
    const SCase cases[] = {
        {"no cell size", false, {0.f, 0.f, 0.f}, 0, 1},
        {"cells of two", false, {2.f, 0.f, 0.f}, 0, 4},
        {"cells of one", false, {1.f, 0.f, 0.f}, 0, 8},
        {"one large cell", false, {100.f, 100.f, 100.f}, 0, 1},
        {"no byte count", true, {}, 0, 1},
        {"count above the draw", true, {}, 1000, 1},
        {"count of a quarter", true, {}, 96, 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A root for each case keeps the rows of other cases out of the bake. The test holds its
        // own reference, so the root outlives its removal from the tree below.
        auto root = adopt<ISceneNode>(new RenderNode("root", nullptr));
        Smgr->Root->addChild(root.get());
        addRow(8, solidMaterial(), core::vector3df(0.f, 0.f, 0.f), root.get());
        CRecordingSegmentCallback callback;
        CBatchSceneNode* node =
            c.ByCount ? keep(Smgr->bakeSceneNodes(root.get(), nullptr, false, &callback, nullptr, c.Count))
                      : keep(Smgr->bakeSceneNodes(root.get(), nullptr, false, &callback, nullptr, c.Cell));
        // Detached before the checks, so they read the baked mesh with its source no longer in the
        // scene.
        root->remove();
        const CBatchMesh& mesh = *node->getBatchMesh();
        ASSERT_EQ(mesh.getBatchCount(), 1u);
        EXPECT_EQ(mesh.getSegmentCount(), c.Segments);
        // Cutting changes how the indices are grouped, not how many there are: 8 triangles give 24
        // indices in the one batch, whether they form 1 segment or 8.
        EXPECT_EQ(mesh.getBatch(0).MeshBuffer->getPrimitiveStream().ElementCount, 24u);
        ASSERT_EQ(callback.Ids.size(), c.Segments);
        u32 indices = 0;
        for (u32 i = 0; i < callback.Ids.size(); ++i) {
            // Ids run from 0 in the order in which the callback is called, so a callback may use
            // them as indices into a list of its own.
            EXPECT_EQ(callback.Ids[i], i);
            EXPECT_EQ(callback.Meshes[i], &mesh);
            EXPECT_EQ(callback.Managers[i], Smgr.get());
            indices += callback.Indices[i];
        }
        // The pieces together must hold the indices of the whole draw, so a triangle dropped or
        // stored twice by the cut would show here.
        EXPECT_EQ(indices, 24u);
        // The settings stay in the driver.
        video::CSpatialClusteringDriver* clusterer = Smgr->getClusteringDriver();
        EXPECT_EQ(clusterer->isKdTreeMode(), c.ByCount);
        if (c.ByCount) EXPECT_EQ(clusterer->getBudget(), static_cast<u32>(c.Count));
        else EXPECT_EQ(clusterer->getCellSize(), c.Cell);
    }
}

TEST_F(SceneBaking, SplitFilterKeepsADrawWhole) {
    addRow(4, solidMaterial(), core::vector3df(0.f, 0.f, 0.f));
    addRow(4, solidMaterial(), core::vector3df(0.f, 5.f, 0.f));
    core::array<ISceneNode*> roots;
    // The roots are collected once and used for three bakes. The baked nodes are not attached to
    // the tree, so they do not become input of the next bake.
    for (ISceneNode* child : Smgr->Root->getChildren()) roots.push_back(child);

    CSplitFilter filter;
    filter.Answer = false;
    CBatchSceneNode* whole =
        keep(Smgr->bakeSceneNodes(roots, nullptr, false, nullptr, &filter, core::vector3df(1.f, 0.f, 0.f)));
    // The filter is asked once for each draw, with the full 4 x 3 = 12 indices. Cells of width 1
    // would part each row into 4, but the answer false leaves 2 segments.
    EXPECT_EQ(filter.Elements, (std::vector<u32>{12u, 12u}));
    EXPECT_EQ(whole->getBatchMesh()->getSegmentCount(), 2u);

    filter.Answer = true;
    CBatchSceneNode* cut =
        keep(Smgr->bakeSceneNodes(roots, nullptr, false, nullptr, &filter, core::vector3df(1.f, 0.f, 0.f)));
    // Now both rows are cut at each unit of x: 2 x 4 = 8 segments.
    EXPECT_EQ(cut->getBatchMesh()->getSegmentCount(), 8u);

    // Without a filter every draw is cut.
    CBatchSceneNode* unfiltered =
        keep(Smgr->bakeSceneNodes(roots, nullptr, false, nullptr, nullptr, core::vector3df(1.f, 0.f, 0.f)));
    EXPECT_EQ(unfiltered->getBatchMesh()->getSegmentCount(), 8u);
    // Two entries from each of the two filtered bakes. The bake without a filter added none, so a
    // filter does not stay installed after the bake it was passed to.
    EXPECT_EQ(filter.Elements.size(), 4u);
}

TEST_F(SceneBaking, DynamicOwnersAreHandedToTheirSegments) {
    auto moving = adopt(new COwner());
    auto resting = adopt(new COwner());
    // Dynamic is the one difference between the two owners; the other keeps its default value,
    // which the checks below expect to count as dynamic.
    resting->Dynamic = 0;
    ISceneNode* group = addNode("group");
    auto addOwned = [&](IBatchSegmentOwner* owner) {
        auto mesh = adopt(new CTestMesh());
        mesh->add(makeRow(Driver.get(), 2, 0xFF0000FF), solidMaterial());
        mesh->Box = core::aabbox3df(0.f, 0.f, 0.f, 2.f, 1.f, 0.f);
        auto* node = new COwnedMeshNode(mesh, owner);
        group->addChild(node);
        node->drop();
        return node;
    };
    COwnedMeshNode* movingNode = addOwned(moving.get());
    addOwned(resting.get());
    addOwned(nullptr);

    CRecordingSegmentCallback callback;
    CBatchSceneNode* node = keep(Smgr->bakeSceneNodes(group, nullptr, true, &callback, nullptr, core::vector3df()));
    CBatchMesh& mesh = *node->getBatchMesh();
    ASSERT_EQ(mesh.getSegmentCount(), 3u);
    ASSERT_EQ(callback.Owners.size(), 3u);
    u32 dynamicSegments = 0;
    for (u32 i = 0; i < 3; ++i) {
        // Segments are looked up by the id the callback received, so the test does not depend on
        // the order in which the three nodes were drawn.
        const CBatchMesh::SSegment* segment = mesh.getSegment(callback.Ids[i]);
        if (callback.Owners[i] == moving.get()) {
            ++dynamicSegments;
            EXPECT_EQ(segment->Owner, moving.get());
            // Addresses are compared, not values: the segment refers to the node's own box, so it
            // sees later changes of that box. The node must therefore outlive the use of the
            // segment's box.
            EXPECT_EQ(segment->Box, &movingNode->getBoundingBox());
        } else {
            EXPECT_EQ(segment->Owner, nullptr);
        }
    }
    EXPECT_EQ(dynamicSegments, 1u);
    // The callback is told of the resting owner as well, although the segment itself does not keep
    // it. An owner that is not dynamic can be seen at this point only.
    EXPECT_EQ(std::count(callback.Owners.begin(), callback.Owners.end(), resting.get()), 1);
    EXPECT_EQ(Smgr->getClusteringDriver()->getDrawOwner(), nullptr);
}

// Baking restores the flag to the value it found instead of clearing it, so a bake started while
// baking is already on does not end the outer one. The blending node must still be captured in
// that state.
TEST_F(SceneBaking, BakingThatWasOnStaysOn) {
    addRow(1, blendMaterial(), core::vector3df(0.f, 0.f, 0.f));
    Smgr->IsBaking = true;
    CBatchSceneNode* node = keep(Smgr->bakeSceneNodes(Smgr->Root, nullptr, false, nullptr, nullptr, 0));
    EXPECT_TRUE(Smgr->IsBaking);
    EXPECT_EQ(node->getBatchMesh()->getSegmentCount(), 1u);
    Smgr->IsBaking = false;
}

TEST_F(SceneBaking, CollidingRendererNameIsRetried) {
    addRow(2, solidMaterial(), core::vector3df(0.f, 0.f, 0.f));
    // A first bake makes the bakers' own renderers, so that the seeded bakes below draw the same
    // random names.
    keep(Smgr->bakeSceneNodes(Smgr->Root, nullptr, false, nullptr, nullptr, 0));
    // Baking draws its names from the global std::rand sequence, so seeding just before each bake
    // makes the two start from the same names. Any other use of std::rand in between would spoil
    // the collision.
    for (const unsigned seed : {7u, 1234u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        CBatchSceneNode* first = keep(Smgr->bakeSceneNodes(Smgr->Root, nullptr, false, nullptr, nullptr, 0));
        const CMaterialRenderer* taken = first->getBatchMesh()->getBatch(0).Material->getRenderer();
        const std::string takenName = taken->getName();

        // The same seed draws the same renderer name again: it is taken, so another is drawn.
        std::srand(seed);
        CBatchSceneNode* second = keep(Smgr->bakeSceneNodes(Smgr->Root, nullptr, false, nullptr, nullptr, 0));
        const CMaterialRenderer* made = second->getBatchMesh()->getBatch(0).Material->getRenderer();
        EXPECT_NE(made, taken);
        EXPECT_NE(std::string(made->getName()), takenName);
        // A retry must produce a complete new name of 20 characters rather than a longer or
        // shortened form of the one that was taken.
        EXPECT_EQ(std::string(made->getName()).size(), 20u);
        ASSERT_EQ(made->getTechniqueCount(), 1);
        EXPECT_STREQ(made->getTechnique(0)->Name.c_str(), "ZeTechnique");
    }
}

// A length of zero or less gives an empty string. Otherwise each character takes one value of
// std::rand, modulo the 62 characters of the alphabet: 10 digits, then 26 capitals, then 26 small
// letters. A remainder of 9 gives '9', 10 gives 'A' and 36 gives 'a'.
TEST(MakeRandomName, DrawsFromDigitsAndLettersWithTheStandardGenerator) {
    EXPECT_TRUE(core::makeRandomName(0).empty());
    EXPECT_TRUE(core::makeRandomName(-3).empty());
    std::srand(99);
    const core::stringc a = core::makeRandomName(40);
    std::srand(99);
    const core::stringc b = core::makeRandomName(40);
    ASSERT_EQ(a.size(), 40u);
    EXPECT_EQ(a, b);
    // Seeded a third time so that the loop replays the very values used for the name. The loop
    // must call std::rand once per character, in order, to stay in step.
    std::srand(99);
    const char* alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (u32 i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], alphabet[std::rand() % 62]);
}

} // namespace

}  // namespace scene_baking_test
