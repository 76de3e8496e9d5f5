// The game's clustered build: when materials are shared, the callback that keeps one material per
// sort key, the depth-first swap over baked and nested mesh nodes, and the lists emptied first.
#include "GameSceneTestSupport.h"

#include "render/MaterialCallback.h"
#include "scene/CBatchSceneNode.h"
#include "scene/CMeshBuffer.h"
#include "scene/CMeshSceneNode.h"

// Everything below stays inside this file when unity builds join test files.
namespace clustered_build_test {
namespace {

using namespace gamerender;

// Trees of nodes whose materials differ in nothing but the tint, so a test decides through the
// tint which materials count as the same. Both node helpers hand back a node whose creation
// reference belongs to the caller, which drops it once addChild has taken its own.
class ClusteredBuildFixture : public GameSceneFixture {
protected:
    // A material of the solid renderer with a tint; equal tints give equal sort keys.
    boost::intrusive_ptr<CMaterial> tinted(f32 tint) {
        boost::intrusive_ptr<CMaterial> m = solidMaterial("tinted");
        m->setParameter(0, 0, core::vector4df(tint, 0.f, 0.f, 1.f));
        return m;
    }
    // A batch node whose batches draw one triangle each with the given materials.
    CBatchSceneNode* batchNode(std::initializer_list<boost::intrusive_ptr<CMaterial>> materials) {
        auto* node = new CBatchSceneNode(-1);
        CBatchMesh* mesh = node->getBatchMesh();
        for (const auto& m : materials) {
            // The index from addBatch is the slot that setBatch fills below, so the batches keep
            // the order of the list and the tests can read material i back at slot i.
            const u32 b = mesh->addBatch();
            mesh->addSegment(3, 3, 0);
            batchtest::SGeometry g = batchtest::makeGeometry(
                Driver.get(), {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}}, 0xFF0000FF, {0, 1, 2}, EPT_TRIANGLES);
            auto buffer = adopt(new CMeshBuffer());
            buffer->setVertexStreams(g.Streams);
            buffer->getPrimitiveStream() = g.Primitives;
            mesh->setBatch(b, buffer, m);
        }
        return node;
    }
    CMeshSceneNode* meshNode(std::initializer_list<boost::intrusive_ptr<CMaterial>> materials) {
        auto mesh = adopt(new CTestMesh());
        for (const auto& m : materials) mesh->add(makeTriangleBuffer(Driver.get()), m);
        return new CMeshSceneNode(mesh, -1, vector3df(0.f, 0.f, 0.f), noRotation(), vector3df(1.f, 1.f, 1.f));
    }
};

TEST_F(ClusteredBuildFixture, FirstMaterialOfAKeyIsKept) {
    MaterialCallback callback;
    const auto a = tinted(0.25f), b = tinted(0.25f), c = tinted(0.5f);
    // The counts below mean something only if a and b collide and c does not, so the test stops
    // here when the tints fail to give such keys.
    ASSERT_EQ(a->getSortKey(), b->getSortKey());
    ASSERT_NE(a->getSortKey(), c->getSortKey());
    callback.onMaterial(a, a);
    callback.onMaterial(b, b);
    callback.onMaterial(c, c);
    // The key of c is already stored by now, so a call with a null first argument must neither add
    // a third entry nor replace c.
    callback.onMaterial(nullptr, c);
    ASSERT_EQ(callback.materials().size(), 2u);
    EXPECT_EQ(callback.materials().at(a->getSortKey()), a);
    EXPECT_EQ(callback.materials().at(c->getSortKey()), c);
}

// The tree is root {0.25, 0.25, 0.5}, child {0.25, 0.75}, grandchild {0.25}, a node of another
// type, and below it {0.5}. One call on the root has to reach the last mesh through the node that
// has no materials to swap.
TEST_F(ClusteredBuildFixture, EqualKeysShareOneMaterialAtEveryLevel) {
    const auto a = tinted(0.25f), b = tinted(0.25f), c = tinted(0.5f), unseen = tinted(0.75f);
    CBatchSceneNode* root = batchNode({a, b, c});
    Smgr->Root->addChild(root);
    root->drop();
    CMeshSceneNode* child = meshNode({b, unseen});
    root->addChild(child);
    child->drop();
    CMeshSceneNode* grandchild = meshNode({tinted(0.25f)});
    child->addChild(grandchild);
    grandchild->drop();
    // A node of another type keeps its materials; its children are still visited.
    TypedNode* other = addNode("other", -2000, nullptr, grandchild);
    CMeshSceneNode* below = meshNode({tinted(0.5f)});
    other->addChild(below);
    below->drop();

    MaterialCallback callback;
    // The bake's batch materials: the batch mesh's copies of a and c.
    const auto firstA = root->getBatchMesh()->getMaterial(0), firstC = root->getBatchMesh()->getMaterial(2);
    // The map gets the keys of tints 0.25 and 0.5. Tint 0.75 is left out, so that one material has
    // no shared counterpart.
    callback.onMaterial(firstA, firstA);
    callback.onMaterial(firstC, firstC);
    GameSceneManager::applySharedMaterials(root, callback.materials());

    CBatchMesh& mesh = *root->getBatchMesh();
    EXPECT_EQ(mesh.getMaterial(0), firstA);
    // Slot 1 was built with b, whose key equals that of a, so it now points at the material of
    // slot 0.
    EXPECT_EQ(mesh.getMaterial(1), firstA);
    EXPECT_EQ(mesh.getMaterial(2), firstC);
    // A swapped slot must still have its vertex attribute map.
    EXPECT_TRUE(mesh.getMaterialVertexAttributeMap(1));
    EXPECT_EQ(child->getMesh()->getMaterial(0), firstA);
    // A key with no entry in the map leaves the slot as it was.
    EXPECT_EQ(child->getMesh()->getMaterial(1), unseen);
    EXPECT_EQ(grandchild->getMesh()->getMaterial(0), firstA);
    EXPECT_EQ(below->getMesh()->getMaterial(0), firstC);
}

// Track 6 turns sharing on whatever the light map says; on the other tracks tried here, 0 and -1,
// it is on only with the light map off.
TEST_F(ClusteredBuildFixture, SharingIsOnWithoutTheRoadLightMapOrOnTrackSix) {
    const struct {
        bool LightMap;
        s32 Track;
        bool Sharing;
    } cases[] = {{true, 0, false}, {true, -1, false}, {false, 0, true}, {true, 6, true}, {false, 6, true}};
    for (const auto& c : cases) {
        // The same manager serves all the cases, so it has to read the settings at the time of the
        // call and not keep an earlier answer.
        Values.detail.roadLightMap = c.LightMap;
        Values.currentTrack = c.Track;
        EXPECT_EQ(Smgr->isMaterialSharingOn(), c.Sharing) << c.LightMap << " " << c.Track;
    }
}

TEST_F(ClusteredBuildFixture, BuildEmptiesEveryViewportAndLeavesNoCallback) {
    s32 viewport = 0;
    Smgr->hooks().activeCameraIndex = [&] { return viewport; };
    TypedNode* n = addNode("n", GameSceneManager::EGP_TRACK, solidMaterial());
    // The hook captures viewport by reference, so the loop variable itself selects the viewport
    // that receives the entries: 4 viewports with 3 passes make 12 registrations.
    for (viewport = 0; viewport < 4; ++viewport)
        for (s32 pass : {GameSceneManager::EGP_TRACK, GameSceneManager::EGP_FAR, GameSceneManager::EGP_SHADOW_VOLUME})
            Smgr->registerNodeForRendering(n, nullptr, nullptr, pass);
    n->setVisible(false);
    // The loop leaves viewport at 4, outside the range used, so it is set to one valid index. The
    // bake then runs with viewport 2 active and must still empty the other three.
    viewport = 2;
    // The lists are filled once, before the first round. The round with the light map off is the
    // one where sharing is sure to be on, so it shows that the callback is gone after a shared
    // bake too.
    for (bool lightMap : {true, false}) {
        Values.detail.roadLightMap = lightMap;
        core::array<ISceneNode*> roots;
        roots.push_back(n);
        CBatchSceneNode* baked = Smgr->bakeSceneNodes(roots, nullptr, false, nullptr, nullptr,
                                                      GameSceneManager::kTrackCellSize);
        ASSERT_TRUE(baked);
        baked->drop();
        for (s32 v = 0; v < 4; ++v) Smgr->getLists(v).forEach([&](auto& list) { EXPECT_TRUE(list.empty()) << v; });
        EXPECT_FALSE(Smgr->getClusteringDriver()->getBatchMaterialCallback());
    }
    // The Y size is the largest finite float, so the cells divide the track in X and Z but not by
    // height.
    EXPECT_EQ(GameSceneManager::kTrackCellSize.X, 12000.f);
    EXPECT_EQ(GameSceneManager::kTrackCellSize.Y, 3.40282347e38f);
    EXPECT_EQ(GameSceneManager::kTrackCellSize.Z, 12000.f);
}

} // namespace
} // namespace clustered_build_test
