// Registration into the game's passes: each pass to its list (with and without a bake), pass 3
// by its material, the camera list, passes left to the engine, registration-time culling by the
// camera's frustum and projected size, and the registration walk against the near frustum set.
#include "GameSceneTestSupport.h"

#include <cmath>

namespace gamerender {
// Everything below stays inside this file when unity builds join test files.
namespace game_registration_test {
namespace {

using L = GameSceneManager::SViewportLists;

// The values double as indexes into the vector that sizes() returns, so both must keep the same
// order. LNone is 14, one past the last of the 14 lists, and therefore matches no index.
enum EList {
    LCamera,
    LLight,
    LSky,
    LSolid,
    LTransparent,
    LVolume,
    LPost,
    LTarget,
    LTrack,
    LOverlay,
    LFar,
    LCar,
    LCarBlend,
    LFlare,
    LNone
};

// Element i is the size of the list that EList value i stands for. A list added here needs its
// enumerator at the same position, before LNone.
std::vector<size_t> sizes(const L& l) {
    return {l.Camera.size(),         l.Light.size(),        l.Sky.size(),        l.Solid.size(),
            l.Transparent.size(),    l.ShadowVolume.size(), l.PostShadow.size(), l.RenderTarget.size(),
            l.Track.size(),          l.Overlay.size(),      l.Far.size(),        l.Car.size(),
            l.CarTransparent.size(), l.Flare.size()};
}

class GameRegistrationTest : public GameSceneFixture {
protected:
    // Most tests here register nodes directly, without drawing a frame first, so the transforms
    // and the camera's view matrix are brought up to date once before each test.
    void SetUp() override {
        GameSceneFixture::SetUp();
        Smgr->animate(0.f);
        Camera->recalculateViewMatrix();
    }
    // A node with a box of half size h centred on the position.
    TypedNode* boxNode(const std::string& name, const vector3df& position, f32 h, u32 type = ESNT_UNKNOWN) {
        auto* n = new TypedNode(name, nullptr, type, core::aabbox3df(-h, -h, -h, h, h, h), position);
        Smgr->Root->addChild(n);
        // The root now holds the only reference. The returned pointer stays valid until the node
        // is removed from the tree.
        n->drop();
        // No frame runs between creation and registration in most tests, so the absolute position
        // that culling and distances depend on is computed here.
        n->updateAbsolutePosition();
        return n;
    }
};

TEST_F(GameRegistrationTest, EachPassFilesIntoItsList) {
    enum EMat { NoMat, SolidMat, BlendMat };
    // Pass 3 chooses by material: a blended one goes to Transparent, or to Solid while baking,
    // whereas pass 4 files into Solid either way. Baking also turns pass 8 from Transparent to
    // Solid and pass 13 from CarTransparent to Car. Flares in pass 14 keep their list.
    const struct {
        s32 Pass;
        EMat Material;
        bool Baking;
        EList Expected;
    } cases[] = {
        {0, NoMat, false, LCamera},         {1, NoMat, false, LLight},    {2, NoMat, false, LSky},
        {3, NoMat, false, LSolid},          {3, SolidMat, false, LSolid}, {3, BlendMat, false, LTransparent},
        {3, BlendMat, true, LSolid},        {4, BlendMat, false, LSolid}, {4, BlendMat, true, LSolid},
        {5, NoMat, false, LVolume},         {6, NoMat, true, LPost},      {7, NoMat, false, LTarget},
        {8, SolidMat, false, LTransparent}, {8, BlendMat, true, LSolid},  {9, SolidMat, true, LTrack},
        {10, SolidMat, false, LOverlay},    {11, NoMat, false, LFar},     {12, SolidMat, true, LCar},
        {13, BlendMat, false, LCarBlend},   {13, BlendMat, true, LCar},   {14, BlendMat, false, LFlare},
        {14, BlendMat, true, LFlare},       {-1, NoMat, false, LNone},    {15, SolidMat, false, LNone},
        {100, NoMat, true, LNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pass " << c.Pass << " material " << c.Material << " bake " << c.Baking);
        auto node = adopt(new RenderNode("n", nullptr));
        const boost::intrusive_ptr<CMaterial> material = c.Material == SolidMat   ? solidMaterial()
                                                         : c.Material == BlendMat ? blendMaterial()
                                                                                  : nullptr;
        // The flag is raised only around the call, so the checks and the clearing below run with
        // baking off.
        Smgr->IsBaking = c.Baking;
        const bool filed = Smgr->registerNodeForRendering(node.get(), material, reinterpret_cast<void*>(7), c.Pass);
        Smgr->IsBaking = false;
        // The result tells whether one of the game's lists took the node: passes -1, 15 and 100
        // must return false.
        EXPECT_EQ(filed, c.Expected != LNone);
        const std::vector<size_t> got = sizes(Smgr->getLists(0));
        // Checking all the lists catches double filing as well as wrong filing. With LNone the
        // comparison is false for every index, so each list must be empty.
        for (size_t list = 0; list < got.size(); ++list)
            EXPECT_EQ(got[list], list == static_cast<size_t>(c.Expected) ? 1u : 0u) << "list " << list;
        // Passes outside 0 to 14 reach the engine, whose lists stay empty for them.
        EXPECT_TRUE(Smgr->SolidEntries.empty() && Smgr->CameraEntries.empty() && Smgr->ViewPassEntries.empty());
        if (c.Expected == LSolid) EXPECT_EQ(Smgr->getLists(0).Solid[0].Material, material);
        Smgr->clearRenderLists();
        // The render target lists are emptied separately, so that the entry of the pass 7 case
        // cannot be counted in the cases after it.
        for (s32 v = 0; v < 4; ++v) Smgr->getLists(v).RenderTarget.clear();
    }
}

// Distances are squared, and the camera offset is added to the square. From the camera at the
// origin to z = 10 that is 100 + 2 = 102; with the sort point at z = 3 it is 9 + 2 = 11, because
// the sort point replaces the node's position.
TEST_F(GameRegistrationTest, EntriesCarryTheirLayerAndDistance) {
    TypedNode* n = boxNode("n", vector3df(0.f, 0.f, 10.f), 0.f);
    n->setRenderingLayer(5);
    n->setCameraOffset(2.f);
    const vector3df sortPoint(0.f, 0.f, 3.f);
    Smgr->CameraPosition = vector3df(0.f, 0.f, 0.f);
    // NodeRenderingLayer asks for the layer set on the node, here 5. Another value, such as the -2
    // of the next call, is stored as given.
    ASSERT_TRUE(Smgr->registerNodeForRendering(n, blendMaterial(), nullptr, 8, nullptr, NodeRenderingLayer));
    ASSERT_TRUE(Smgr->registerNodeForRendering(n, blendMaterial(), nullptr, 8, &sortPoint, -2));
    ASSERT_TRUE(Smgr->registerNodeForRendering(n, solidMaterial(), nullptr, 9, nullptr, NodeRenderingLayer));
    const L& l = Smgr->getLists(0);
    EXPECT_EQ(l.Transparent[0].Layer, 5) << "the node's own layer";
    EXPECT_FLOAT_EQ(l.Transparent[0].Distance, 102.f);
    EXPECT_EQ(l.Transparent[1].Layer, -2);
    EXPECT_FLOAT_EQ(l.Transparent[1].Distance, 11.f);
    EXPECT_EQ(l.Track[0].Layer, 5);

    // A light: squared distance less half the squared extent of its box.
    TypedNode* light = boxNode("light", vector3df(0.f, 0.f, 10.f), 1.f);
    ASSERT_TRUE(Smgr->registerNodeForRendering(light, nullptr, nullptr, 1));
    // The box runs from -1 to 1 on each axis, so its squared extent is 4 + 4 + 4 = 12 and the
    // expected distance is 100 - 6 = 94. A light close to the camera can thus get a negative
    // distance.
    EXPECT_DOUBLE_EQ(l.Light[0].Distance, 100.0 - 0.5 * 12.0);
}

// Duplicates are recognised by the node alone: the second call passes other render data and is
// still refused with false.
TEST_F(GameRegistrationTest, TheActiveCameraIsFiledOnce) {
    Smgr->getLists(0).Camera.clear();
    EXPECT_TRUE(Smgr->registerNodeForRendering(Camera, nullptr, nullptr, 0));
    EXPECT_FALSE(Smgr->registerNodeForRendering(Camera, nullptr, reinterpret_cast<void*>(3), 0));
    EXPECT_EQ(Smgr->getLists(0).Camera.size(), 1u);
    // Through the camera's own registration too.
    Camera->onRegisterSceneNode();
    EXPECT_EQ(Smgr->getLists(0).Camera.size(), 1u);
}

// Camera at the origin looking along +z, near 1, 64 pixels wide: a node of box diagonal d at
// depth z covers (64 * d / z)^2 * 3.14 square pixels.
f32 halfSizeForArea(f32 area, f32 depth) {
    // Inverts the area formula for a cube, whose diagonal is 2 * sqrt(3) times its half size. For
    // area 1010 at depth 100: sqrt(1010 / 3.14) is about 17.9 pixels, the diagonal about 28.0 and
    // the half size about 8.09. Area 990 gives about 8.01, so the two cases around the threshold
    // differ by only 0.08.
    const f32 projected = std::sqrt(area / 3.14f);
    const f32 diagonal = projected * depth / 64.f;
    return diagonal / (2.f * std::sqrt(3.f));
}

// A node is refused only while registration culling is open and the threshold is above 0; a
// threshold of 0 switches off the frustum test too, not just the size test. A box without extent
// passes even behind the camera. Nodes of type 'cam_' skip the frustum test but must still reach
// the projected size.
TEST_F(GameRegistrationTest, RegistrationCullsByFrustumAndProjectedSizeWhileOpen) {
    const u32 cameraType = makeSceneNodeType('c', 'a', 'm', '_');
    const u32 colladaCamera = makeSceneNodeType('d', 'a', 'e', 'c');
    const struct {
        const char* Name;
        vector3df Position;
        f32 HalfSize;
        u32 Type;
        s32 Threshold;
        bool Open;
        bool Filed;
    } cases[] = {
        {"in view, large", {0, 0, 100}, 20.f, ESNT_UNKNOWN, 1000, true, true},
        {"behind the camera", {0, 0, -100}, 20.f, ESNT_UNKNOWN, 1000, true, false},
        {"point box behind the camera", {0, 0, -100}, 0.f, ESNT_UNKNOWN, 1000, true, true},
        {"threshold 0: behind the camera", {0, 0, -100}, 20.f, ESNT_UNKNOWN, 0, true, true},
        {"registration closed", {0, 0, -100}, 20.f, ESNT_UNKNOWN, 1000, false, true},
        {"area just under 1000", {0, 0, 100}, halfSizeForArea(990.f, 100.f), ESNT_UNKNOWN, 1000, true, false},
        {"area just over 1000", {0, 0, 100}, halfSizeForArea(1010.f, 100.f), ESNT_UNKNOWN, 1000, true, true},
        {"threshold 0: tiny", {0, 0, 100}, 0.001f, ESNT_UNKNOWN, 0, true, true},
        {"'cam_' outside, reaching the threshold", {0, 0, -100}, 20.f, cameraType, 1000, true, true},
        {"'cam_' outside, too small", {0, 0, -100}, halfSizeForArea(990.f, 100.f), cameraType, 1000, true, false},
        {"'daec' outside", {0, 0, -100}, 20.f, colladaCamera, 1000, true, true},
        {"far to the side", {5000, 0, 100}, 20.f, ESNT_UNKNOWN, 1000, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TypedNode* n = boxNode("n", c.Position, c.HalfSize, c.Type);
        Smgr->setSmallObjectThreshold(c.Threshold);
        Smgr->CullingEnabled = c.Open;
        // Set by hand because no frame runs in this test to do it.
        Smgr->CameraPosition = Camera->getAbsolutePosition();
        EXPECT_EQ(Smgr->registerNodeForRendering(n, solidMaterial(), nullptr, 4), c.Filed);
        EXPECT_EQ(Smgr->getLists(0).Solid.size(), c.Filed ? 1u : 0u);
        Smgr->CullingEnabled = true;
        // The lists are emptied before the node goes, so each case counts from zero.
        Smgr->clearRenderLists();
        n->remove();
    }
}

// The same box behind the camera with the same threshold is refused in the test above; without an
// active camera there is nothing to test it against, so it is filed.
TEST_F(GameRegistrationTest, WithoutCameraNothingIsCulledAtRegistration) {
    TypedNode* n = boxNode("n", vector3df(0.f, 0.f, -100.f), 20.f);
    Smgr->setSmallObjectThreshold(1000);
    Smgr->setActiveCamera(nullptr);
    EXPECT_TRUE(Smgr->registerNodeForRendering(n, nullptr, nullptr, 4));
}

TEST_F(GameRegistrationTest, TheWalkEntersVisibleUnculledNodesThatAskForIt) {
    // A threshold of 0 keeps the registration-time culling out of the way, so that only the walk
    // decides which nodes are reached.
    Smgr->setSmallObjectThreshold(0);
    // a (culled by the near set with mode 2) > a1; b (hidden) > b1; c (no children entered) > c1;
    // d > d1 > d2; start's sibling e.
    TypedNode* start = addNode("start", 4);
    TypedNode* a = addNode("a", 4, nullptr, start, vector3df(0.f, 0.f, -500.f));
    a->Box = core::aabbox3df(-1, -1, -1, 1, 1, 1);
    a->setAutomaticCulling(EAC_FRUSTUM_BOX);
    addNode("a1", 4, nullptr, a);
    TypedNode* b = addNode("b", 4, nullptr, start);
    b->setVisible(false);
    addNode("b1", 4, nullptr, b);
    TypedNode* cNode = addNode("c", 4, nullptr, start);
    // c itself is still registered; only the descent to c1 is stopped. A culled or hidden node, in
    // contrast, loses its own registration along with its children's.
    cNode->EnterChildren = false;
    addNode("c1", 4, nullptr, cNode);
    TypedNode* d = addNode("d", 4, nullptr, start);
    TypedNode* d1 = addNode("d1", 4, nullptr, d);
    addNode("d2", 4, nullptr, d1);
    addNode("e", 4);
    Values.frameCounter = 1;
    // The walk begins at start instead of the root, which is why its sibling e must stay
    // unregistered.
    frame(false, true, start);

    std::vector<std::string> walked;
    for (const char* name : {"start", "a", "a1", "b", "b1", "c", "c1", "d", "d1", "d2", "e"})
        if (static_cast<TypedNode*>(Smgr->getSceneNodeFromName(name))->Registered > 0) walked.push_back(name);
    EXPECT_EQ(walked, (std::vector<std::string>{"start", "c", "d", "d1", "d2"}));

    // A start node that is hidden visits itself only.
    for (const char* name : {"start", "c", "d"})
        static_cast<TypedNode*>(Smgr->getSceneNodeFromName(name))->Registered = 0;
    start->setVisible(false);
    Smgr->registerSceneNodes(start);
    EXPECT_EQ(start->Registered, 0);
    EXPECT_EQ(static_cast<TypedNode*>(Smgr->getSceneNodeFromName("c"))->Registered, 0);
}

TEST_F(GameRegistrationTest, FrustumSetCullingFollowsTheNodesCullingMode) {
    // A frame is drawn first so that the frustum sets which isCulled reads have been filled from
    // the camera.
    ++Values.frameCounter;
    frame();
    // Near set: depth 1 to s (0.4 of 3000 + 1 with the default split).
    const struct {
        const char* Name;
        vector3df Position;
        s32 Mode;
        s32 Set;
        bool Culled;
    } cases[] = {
        {"in the near range", {0, 0, 100}, EAC_FRUSTUM_BOX, 1, false},
        {"past the near range", {0, 0, 2000}, EAC_FRUSTUM_BOX, 1, true},
        {"past the near range, far set", {0, 0, 2000}, EAC_FRUSTUM_BOX, 0, false},
        {"behind, box mode", {0, 0, -5000}, EAC_BOX, 1, true},
        {"beside, inside the box, box mode", {1100, 0, 300}, EAC_BOX, 1, false},
        {"beside, inside the box, planes", {1100, 0, 300}, EAC_FRUSTUM_BOX, 1, true},
        {"beside, three planes", {1100, 0, 300}, EAC_BOX_THREE_PLANES, 1, true},
        {"above, three planes ignore top", {0, 700, 300}, EAC_BOX_THREE_PLANES, 1, false},
        {"above, all planes", {0, 700, 300}, EAC_FRUSTUM_BOX, 1, true},
        {"culling off", {0, 0, -5000}, EAC_OFF, 1, false},
        {"sphere mode is never culled", {0, 0, -5000}, EAC_FRUSTUM_SPHERE, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TypedNode* n = boxNode("n", c.Position, 1.f);
        n->setAutomaticCulling(c.Mode);
        EXPECT_EQ(Smgr->isCulled(n, c.Set), c.Culled);
        // With registration closed the answer is false for every mode and set, even for nodes that
        // were culled a line earlier.
        Smgr->CullingEnabled = false;
        EXPECT_FALSE(Smgr->isCulled(n, c.Set)) << "registration closed";
        Smgr->CullingEnabled = true;
        n->remove();
    }
}

// The lamp sits under a hidden parent, which the ordinary walk does not enter. Only the drawAll
// call with its third argument true finds it, so lights are collected regardless of their parents'
// visibility.
TEST_F(GameRegistrationTest, RegisteringLightsWalksEveryLightOfTheTree) {
    auto* light = new TypedNode("lamp", &Driver->Log, ESNT_LIGHT, core::aabbox3df());
    light->add(1);
    TypedNode* hidden = addNode("parent", -2000);
    hidden->setVisible(false);
    hidden->addChild(light);
    light->drop();
    ++Values.frameCounter;
    Smgr->drawAll(nullptr, false, false, true);
    EXPECT_EQ(light->Registered, 0);
    // The counter moves on before each drawAll, so the second call counts as a new frame.
    ++Values.frameCounter;
    Smgr->drawAll(nullptr, false, true, true);
    EXPECT_EQ(light->Registered, 1);
    EXPECT_TRUE(logged("lamp:1"));
}

} // namespace
}  // namespace game_registration_test
} // namespace gamerender
