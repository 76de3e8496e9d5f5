// Render lists outlive frames: a node removed through the manager, deleted by the deferred
// deletion, destroyed outright or destroyed while a list is being drawn is never drawn or touched
// again (run under AddressSanitizer). Also the scene-file and removal services and the lists'
// emptying.
#include "GameSceneTestSupport.h"

#include "zorvik/collada/SceneTestSupport.h"

#include "collada/CResFileManager.h"

namespace gamerender {
// Everything below stays inside this file when unity builds join test files.
namespace game_node_removal_test {
namespace {

class GameNodeRemovalTest : public GameSceneFixture {
protected:
    // A car-like subtree registered in several passes, drawn once so that the lists hold it.
    TypedNode* addCar() {
        TypedNode* car = addNode("car", GameSceneManager::EGP_CAR, solidMaterial());
        car->add(GameSceneManager::EGP_CAR_TRANSPARENT, blendMaterial());
        addNode("wheel", GameSceneManager::EGP_SOLID, solidMaterial(), car)->add(GameSceneManager::EGP_SHADOW_VOLUME);
        addNode("glass", GameSceneManager::EGP_TRANSPARENT, blendMaterial(), car);
        return car;
    }
    void drawOnce() {
        Values.frameCounter = 1;
        frame();
        ASSERT_TRUE(logged("car:4"));
        ASSERT_TRUE(logged("wheel:4"));
        ASSERT_TRUE(logged("glass:8"));
        // The next frames reuse the lists (viewport 0: countdown 0 -> 3 -> 2).
        Smgr->RefreshRequested = Smgr->TreeChanged = false;
    }
    // A frame that draws the kept lists again (removals ask the engine for a refresh; that
    // request is dropped here).
    void reuseFrame() {
        Smgr->RefreshRequested = Smgr->TreeChanged = false;
        ++Values.frameCounter;
        Driver->Log.clear();
        frame();
    }
    size_t entries() {
        size_t n = 0;
        for (s32 v = 0; v < 4; ++v) {
            const auto& l = Smgr->getLists(v);
            n += l.Car.size() + l.CarTransparent.size() + l.Solid.size() + l.Transparent.size() + l.ShadowVolume.size();
        }
        return n;
    }
    void expectCarGone() {
        EXPECT_FALSE(logged("car:4"));
        EXPECT_FALSE(logged("car:8"));
        EXPECT_FALSE(logged("wheel:4"));
        EXPECT_FALSE(logged("glass:8"));
        EXPECT_TRUE(logged("other:4")) << "the rest is still drawn";
    }
};

TEST_F(GameNodeRemovalTest, ARemovedAndFreedNodeIsNeitherDrawnNorTouched) {
    TypedNode* car = addCar();
    addNode("other", 4, solidMaterial());
    drawOnce();
    car->grab(); // the caller's reference, as AddColladaScene hands it out
    Smgr->RemoveSceneNode(car, nullptr);
    EXPECT_EQ(entries(), 1u) << "only other's entry is left";
    reuseFrame();
    expectCarGone();
    EXPECT_EQ(Smgr->getLastRebuildFrame(0), 1) << "the lists were reused";
}

TEST_F(GameNodeRemovalTest, ARemovedNodeThatLivesOnIsNotDrawnEither) {
    TypedNode* car = addCar();
    addNode("other", 4, solidMaterial());
    drawOnce();
    boost::intrusive_ptr<TypedNode> held(car); // kept by its owner
    car->grab();
    Smgr->RemoveSceneNode(car, nullptr);
    EXPECT_EQ(car->getReferenceCount(), 1) << "the parent's and the caller's references went";
    EXPECT_EQ(car->getParent(), nullptr);
    reuseFrame();
    expectCarGone();
}

TEST_F(GameNodeRemovalTest, RemovingANodeWithoutAReferenceOfTheCallerFreesItOnce) {
    TypedNode* car = addCar();
    addNode("other", 4, solidMaterial());
    drawOnce();
    Smgr->RemoveSceneNode(car, Smgr->Root); // the parent held the only reference
    reuseFrame();
    expectCarGone();
}

TEST_F(GameNodeRemovalTest, TheDeferredDeletionDropsTheEntriesOfWhatItDeletes) {
    TypedNode* car = addCar();
    addNode("other", 4, solidMaterial());
    drawOnce();
    Smgr->addToDeletionQueue(car);
    reuseFrame(); // drawn once more, deleted at the end of the frame
    EXPECT_TRUE(logged("car:4"));
    reuseFrame();
    expectCarGone();
}

TEST_F(GameNodeRemovalTest, ANodeDestroyedDirectlyLeavesEveryViewportsLists) {
    s32 viewport = 0;
    Smgr->hooks().activeCameraIndex = [&viewport] { return viewport; };
    TypedNode* car = addCar();
    addNode("other", 4, solidMaterial());
    for (viewport = 0; viewport < 4; ++viewport) {
        Values.frameCounter = 1;
        frame(false, true);
    }
    Smgr->RefreshRequested = Smgr->TreeChanged = false;
    car->remove(); // the engine's own removal: the last reference goes
    Smgr->RefreshRequested = Smgr->TreeChanged = false;
    for (viewport = 0; viewport < 4; ++viewport) {
        Driver->Log.clear();
        Values.frameCounter = 2;
        frame();
        SCOPED_TRACE(viewport);
        expectCarGone();
    }
}

TEST_F(GameNodeRemovalTest, ANodeDestroyedWhileTheListsAreDrawnIsSkipped) {
    TypedNode* car = addCar();
    TypedNode* other = addNode("other", 4, solidMaterial());
    TypedNode* first = addNode("first", GameSceneManager::EGP_TRACK, solidMaterial());
    // The track list is drawn before the car and solid lists; its node removes the car.
    first->OnRender = [&] {
        if (car) car->remove();
        car = nullptr;
    };
    Values.frameCounter = 1;
    Driver->Log.clear();
    frame();
    EXPECT_TRUE(logged("first:4"));
    expectCarGone();
    EXPECT_EQ(other->Registered, 1);
    EXPECT_EQ(entries(), 1u) << "the holes were closed after the drawing";
    reuseFrame();
    expectCarGone();
    EXPECT_EQ(entries(), 1u) << "the holes were closed";
}

TEST_F(GameNodeRemovalTest, ClearingTheListsEmptiesEveryViewport) {
    s32 viewport = 0;
    Smgr->hooks().activeCameraIndex = [&viewport] { return viewport; };
    addCar();
    for (viewport = 0; viewport < 4; ++viewport) frame(false, true);
    ASSERT_GT(entries(), 0u);
    Smgr->clearRenderLists();
    EXPECT_EQ(entries(), 0u);
    for (s32 v = 0; v < 4; ++v) EXPECT_TRUE(Smgr->getLists(v).Camera.empty());
}

TEST_F(GameNodeRemovalTest, ColladaScenesAreAddedUnderTheirParentWithoutTheirLights) {
    qxtest::TempDir folder;
    boost::intrusive_ptr<collada::CResFileManager> files(new collada::CResFileManager(nullptr), false);
    const std::string file = folder.file("lit.bdae");
    qxtest::writeFileBytes(file, scenetest::compileScene(R"({"nodes": [{"name": "body", "children": [
        {"name": "lamp", "light": {"type": "point"}},
        {"name": "lamp2", "light": {"type": "point"}},
        {"name": "wheel"}]}]})"));
    const vector3df position(1.f, 2.f, 3.f);
    const core::quaternion rotation(0.f, 0.70710677f, 0.f, 0.70710677f);
    const vector3df scale(2.f, 2.f, 2.f);
    TypedNode* parent = addNode("parent", -2000);
    for (bool strip : {false, true}) {
        SCOPED_TRACE(strip);
        ISceneNode* root = Smgr->AddColladaScene(parent, file.c_str(), 0, &position, &rotation, &scale, strip);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getParent(), parent);
        EXPECT_EQ(root->getReferenceCount(), 2) << "the parent's and the caller's";
        EXPECT_TRUE(root->getPosition().equals(position));
        EXPECT_EQ(root->getRotation().Y, rotation.Y);
        EXPECT_TRUE(root->getScale().equals(scale));
        core::array<ISceneNode*> lights;
        root->getSceneNodesFromType(ESNT_LIGHT, lights);
        EXPECT_EQ(lights.size(), strip ? 0u : 2u);
        EXPECT_NE(root->getSceneNodeFromName("wheel"), nullptr) << "the node after the lights stays";
        Smgr->RemoveSceneNode(root, parent);
        EXPECT_TRUE(parent->getChildren().empty());
    }
    EXPECT_EQ(Smgr->AddColladaScene(nullptr, folder.file("missing.bdae").c_str(), 0, nullptr, nullptr, nullptr, true),
              nullptr);
}  // namespace game_node_removal_test
}

} // namespace
} // namespace gamerender
