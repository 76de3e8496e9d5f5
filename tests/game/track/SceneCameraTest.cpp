// The scene camera: the set-up of each mode it builds, the update of the free and first-person
// cameras from keys, the look delta and the move stick, the view mode in and out of the race, the
// collision response and the frustum test against the engine's own culling.
#include "game/track/SceneCameraSupport.h"

#include "core/MotionInput.h"
#include "race/CarRaceHooks.h"
#include "IDevice.h"
#include "collada/CMeshSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CMesh.h"
#include "scene/CShapeMeshBuilder.h"
#include "scene/ISceneNodeAnimatorCollisionResponse.h"
#include "scene/ITriangleSelector.h"
#include "scene/SViewFrustum.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace scene_camera_test {

namespace {

using namespace scenecamtest;
using zorvik::core::vector3df;
using zorvik::scene::ICameraSceneNode;

// Drives the scene's first camera through its own Setup and Update calls and reads the results
// back from the engine's camera node. A set-up replaces the node, so a test fetches the node again
// after each Setup and then places it, points it along +z and feeds it keys, look deltas, stick
// values or gyroscope samples. Angles are compared in degrees, with yaw measured from +z towards
// +x. The car links are put back by the fixture's TearDown, but the near clip global and the
// external display hook are not, so the tests that change those restore them at their end.
constexpr float kDegrees = 57.295776f;

// Adds a scene to the game fixture, so a test body can begin at Setup. The scene is looked up
// again at each camera() call, which is why the destruction test keeps to the node pointer it
// saved once the scene is gone.
class SceneCameraTest : public CameraGameFixture {
protected:
    SceneCamera& camera() { return *game->GetScene()->GetCamera(0); }
    void SetUp() override {
        // The base set-up has to come first: it creates the game that makeScene hands the scene
        // to.
        CameraGameFixture::SetUp();
        makeScene();
    }
    // Holds the keys of the mask for the next update.
    void holdKeys(uint32_t mask) {
        // Every key let go first: a reset keeps the keys still held down.
        game->SetKey(false, 0xFFFFFFFFu);
        game->KeyState::Reset();
        game->SetKey(true, mask);
        game->KeyState::Update();
    }
};

// The pitch the first-person camera reads from its view direction, in [0, 360).
float viewPitch(const ICameraSceneNode* node) {
    // The angle is taken from the vertical and then shifted by 90, so level is 0, looking down is
    // positive and looking up wraps below 360. A direction of (0, -100, 100) gives atan2(100,
    // -100) = 135 and so 45; (0, 100, 100) gives 45 - 90 = -45 and so 315. A view a hair above
    // level therefore reads as nearly 360, not as 0.
    const vector3df d = node->getTarget() - node->getPosition();
    float pitch = std::atan2(std::sqrt(d.X * d.X + d.Z * d.Z), d.Y) * kDegrees - 90.f;
    if (pitch < 0.f) pitch += 360.f;
    return pitch;
}

} // namespace

TEST_F(SceneCameraTest, SetupBuildsEachModesNode) {
    const vector3df roadside(1200.f, 300.f, -450.f);
    // One row per mode passed to Setup. Mode 7 is the one whose stored mode differs from the one
    // passed, as it is kept as 3. The last three rows build no node, yet their mode is stored all
    // the same.
    struct Case {
        int mode;
        bool node;
        int storedMode;
        float farClip;
        float fov;  // 0: the engine's default
        vector3df position;
    } cases[] = {
        {0, true, 0, 100000.f, 0.f, {0, 0, 0}},
        {2, true, 2, 100000.f, 0.f, {0, 0, 0}},
        {3, true, 3, 100000.f, SceneCamera::kChaseFov, {0, 0, 0}},
        {4, true, 4, 20000.f, 0.f, {0, 0, 0}},
        {5, true, 5, 100000.f, 0.f, {0, 1000, 0}},
        {6, true, 6, 100000.f, SceneCamera::kRoadsideFov, roadside},
        {7, true, 3, 100000.f, SceneCamera::kChaseFov, {0, 0, 0}},
        {8, true, 8, 100000.f, SceneCamera::kRoadsideFov, roadside},
        {-1, false, -1, 0.f, 0.f, {0, 0, 0}},
        {11, false, 11, 0.f, 0.f, {0, 0, 0}},
        {-3, false, -3, 0.f, 0.f, {0, 0, 0}},
    };
    // Read from a mode 2 camera, whose set-up leaves the engine's field of view alone. It also
    // leaves a node behind, so the first row of the table already has a previous node to see
    // removed.
    const float defaultFov = [&] {
        camera().Setup(2, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        return camera().GetCameraNode()->getFOV();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // The node of the previous set-up leaves the graph.
        ICameraSceneNode* before = camera().GetCameraNode();
        // The extra reference keeps the old node alive across the set-up that lets go of it;
        // without it the parent check could read a destroyed node. It is null after a mode that
        // built none.
        if (before) before->grab();
        camera().Setup(c.mode, 1, nullptr, nullptr, nullptr, nullptr, &roadside, false);
        if (before) {
            EXPECT_EQ(before->getParent(), nullptr);
            before->drop();
        }
        EXPECT_EQ(camera().m_nMode, c.storedMode);
        ICameraSceneNode* node = camera().GetCameraNode();
        // An assertion rather than an expectation, since the checks further down go through the
        // pointer. Rows that rightly have no node stop at the continue.
        ASSERT_EQ(node != nullptr, c.node);
        EXPECT_EQ(camera().m_bOwnsNode, c.node);
        if (!node) continue;
        EXPECT_STREQ(node->getName(), "createdCam");
        EXPECT_EQ(node->getParent(), manager->getRootSceneNode());
        EXPECT_EQ(manager->getActiveCamera(), node) << "set-up ends in activation";
        EXPECT_FLOAT_EQ(node->getNearValue(), 4.f);
        EXPECT_FLOAT_EQ(node->getFarValue(), c.farClip);
        EXPECT_NEAR(node->getFOV(), c.fov != 0.f ? c.fov : defaultFov, 1e-6f);
        // The roadside point is passed for every row, but just modes 6 and 8 take it. Mode 5
        // starts 1000 up and the others stay at the origin.
        EXPECT_EQ(node->getPosition(), c.position);
        EXPECT_NEAR(node->getAspectRatio(), static_cast<float>(kWidth) / kHeight, 1e-5f);
    }
    // Without storeMode the mode stays; a chase set-up always stores 3.
    camera().m_nMode = 9;
    camera().Setup(4, 0, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(camera().m_nMode, 9);
    camera().Setup(7, 0, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(camera().m_nMode, 3);
    EXPECT_TRUE(camera().m_bSnap);
    // The near clip follows the detail level's global.
    g_fRaceCameraNearClip = 10.f;
    camera().Setup(4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_FLOAT_EQ(camera().GetCameraNode()->getNearValue(), 10.f);
    g_fRaceCameraNearClip = 4.f;
}

// The pending point stands in when Setup gets no roadside point of its own. Setup sets it back to
// zero after using it, so a later set-up does not land on an old place.
TEST_F(SceneCameraTest, ThePendingRoadsidePointIsUsedOnce) {
    camera().m_pendingRoadsidePoint = vector3df(10.f, 20.f, 30.f);
    camera().Setup(6, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(camera().GetCameraNode()->getPosition(), vector3df(10.f, 20.f, 30.f));
    EXPECT_EQ(camera().m_pendingRoadsidePoint, vector3df(0.f, 0.f, 0.f));
    // The roadside update looks at the player's car.
    GetCameraCarLinks().carPosition = [](int32_t index, bool traffic, vector3df& out) {
        out = vector3df(100.f * static_cast<float>(index), traffic ? 1.f : 0.f, 5.f);
        return true;
    };
    // A wrong field of view is planted so that the check below sees the update write the roadside
    // value, not the one left from set-up.
    camera().GetCameraNode()->setFOV(1.f);
    camera().Update(16);
    EXPECT_EQ(camera().GetCameraNode()->getTarget(), vector3df(0.f, 0.f, 5.f));
    EXPECT_NEAR(camera().GetCameraNode()->getFOV(), SceneCamera::kRoadsideFov, 1e-6f);
}

TEST_F(SceneCameraTest, DestructionRemovesTheOwnedNodeAndClearsTheActiveCamera) {
    camera().Setup(4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    ICameraSceneNode* node = camera().GetCameraNode();
    // Held across the deletion of the scene so its parent can still be read. The scene manager
    // belongs to the game and outlives the scene, so it must not keep the removed node as its
    // active camera. TearDown calls DeleteScene a second time, with the scene already gone.
    node->grab();
    game->DeleteScene();
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(manager->getActiveCamera(), nullptr);
    node->drop();
}

TEST_F(SceneCameraTest, FreeFlightKeysTestedFirstWin) {
    // dt 10 at move speed 0.3 and turn speed 0.2: 3 units and 2 degrees.
    struct Case {
        // Keys work in opposing pairs, and with both held the one tested first wins instead of the
        // two cancelling out. For 0x8 | 0x4 the side move is -3, not 0.
        const char* what;
        uint32_t keys;
        vector3df move;  // side, up, forward
        float yaw, pitch;
    } cases[] = {
        {"forward", 0x1, {0, 0, 3}, 0, 0},
        {"forward over back", 0x1 | 0x2, {0, 0, 3}, 0, 0},
        {"back", 0x2, {0, 0, -3}, 0, 0},
        {"negative side over positive", 0x8 | 0x4, {-3, 0, 0}, 0, 0},
        {"positive side", 0x4, {3, 0, 0}, 0, 0},
        {"up over down", 0x40 | 0x80, {0, 3, 0}, 0, 0},
        {"down", 0x80, {0, -3, 0}, 0, 0},
        {"yaw left key over right", 0x400 | 0x800, {0, 0, 0}, 2, 0},
        {"yaw right", 0x800, {0, 0, 0}, -2, 0},
        {"pitch key over its opposite", 0x1000 | 0x2000, {0, 0, 0}, 0, 2},
        {"pitch the other way", 0x2000, {0, 0, 0}, 0, -2},
        {"nothing held", 0, {0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new set-up for each row gives a fresh node, so the movement of one row does not add to
        // the next.
        camera().Setup(0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        camera().m_bFreeCameraEnabled = true;
        ICameraSceneNode* node = camera().GetCameraNode();
        // Looking along +z from the origin: side is +x, up +y, forward +z.
        node->setPosition(vector3df(0, 0, 0));
        node->updateAbsolutePosition();
        node->setTarget(vector3df(0, 0, 100));
        holdKeys(c.keys);
        camera().Update(10);
        const vector3df p = node->getPosition();
        EXPECT_NEAR(p.X, c.move.X, 1e-4f);
        EXPECT_NEAR(p.Y, c.move.Y, 1e-4f);
        EXPECT_NEAR(p.Z, c.move.Z, 1e-4f);
        const vector3df d = node->getTarget() - p;
        // Yaw is 0 along +z and grows towards +x, so the 0x400 key turns the view towards +x.
        EXPECT_NEAR(std::atan2(d.X, d.Z) * kDegrees, c.yaw, 1e-3f);
        float pitch = viewPitch(node);
        // Folds the upper half of the circle to negative angles: a pitch of -2 is read as 358 and
        // becomes -2 again.
        if (pitch > 180.f) pitch -= 360.f;
        EXPECT_NEAR(pitch, c.pitch, 1e-3f);
        // The target travels and turns with the camera at its old distance, so neither a move nor
        // a turn may change the length of 100.
        EXPECT_NEAR(d.getLength(), 100.f, 1e-2f);
    }
    // The high free camera moves 30 per ms.
    camera().Setup(5, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    camera().m_bFreeCameraEnabled = true;
    // Mode 5 starts at a height of 1000, so the target is given the same height to keep the view
    // level and the whole step on z: 10 ms x 30 = 300.
    camera().GetCameraNode()->setTarget(vector3df(0, 1000, 100));
    holdKeys(0x1);
    camera().Update(10);
    EXPECT_NEAR(camera().GetCameraNode()->getPosition().Z, 300.f, 1e-3f);
}

TEST_F(SceneCameraTest, FreeFlightDoesNothingWhileDisabled) {
    camera().Setup(0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    camera().m_bFreeCameraEnabled = false;
    ICameraSceneNode* node = camera().GetCameraNode();
    node->setTarget(vector3df(0, 0, 100));
    // With the camera enabled, 50 ms of these keys would move it 15 units forward and 15 up and
    // turn it 10 degrees.
    holdKeys(0x1 | 0x40 | 0x400);
    camera().Update(50);
    EXPECT_EQ(node->getPosition(), vector3df(0, 0, 0));
    EXPECT_EQ(node->getTarget(), vector3df(0, 0, 100));
    // Init enables it again.
    enter(49);
    camera().Init();
    EXPECT_TRUE(camera().m_bFreeCameraEnabled);
}

TEST_F(SceneCameraTest, FirstPersonPitchStaysWithin88Degrees) {
    // A look delta of dy / height x 50 degrees from a level view.
    struct Case {
        // Pitches between 88 and 272 are pushed to one of the two limits, and the switch lies just
        // above 176, twice 88, not at 180: 176 goes to 88 while 177 goes to 272. The limits
        // themselves pass unchanged.
        float pitch, expected;
    } cases[] = {{200.f, 272.f}, {100.f, 88.f}, {88.f, 88.f}, {272.f, 272.f}, {177.f, 272.f}, {176.f, 88.f},
                 {40.f, 40.f}, {300.f, 300.f}};
    for (const Case& c : cases) {
        camera().Setup(2, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        ICameraSceneNode* node = camera().GetCameraNode();
        node->setTarget(vector3df(0, 0, 100));
        // The inverse of the look formula: for 200 degrees the delta is 200 / 50 x 48 = 192
        // pixels, which the update turns back into 192 / 48 x 50 = 200.
        camera().SetLookDelta(0.f, c.pitch / 50.f * static_cast<float>(kHeight));
        camera().Update(16);
        EXPECT_NEAR(viewPitch(node), c.expected, 1e-2f) << c.pitch;
        // A delta left in place would turn the view again on every later update.
        EXPECT_EQ(camera().m_lookDelta[1], 0.f) << "the delta is used up";
    }
    // Yaw from a horizontal look delta: half the screen width turns 25 degrees to the left.
    camera().Setup(2, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    ICameraSceneNode* node = camera().GetCameraNode();
    node->setTarget(vector3df(0, 0, 100));
    // 32 of 64 pixels x 50 = 25 degrees. A positive horizontal delta turns towards -x, hence the
    // negative yaw.
    camera().SetLookDelta(static_cast<float>(kWidth) / 2.f, 0.f);
    camera().Update(16);
    const vector3df d = node->getTarget() - node->getPosition();
    EXPECT_NEAR(std::atan2(d.X, d.Z) * kDegrees, -25.f, 1e-3f);
}

TEST_F(SceneCameraTest, FirstPersonMovesWithTheStickAndTheGyroscope) {
    // Both axes are negated and limited to -1..1: 2 becomes -1, -0.5 becomes 0.5 and -3 becomes 1.
    // The steps below write m_moveInput directly and so use the already negated values.
    camera().SetMoveInput(2.f, -0.5f);
    EXPECT_EQ(camera().m_moveInput[0], -1.f);
    EXPECT_EQ(camera().m_moveInput[1], 0.5f);
    camera().SetMoveInput(-3.f, 0.f);
    EXPECT_EQ(camera().m_moveInput[0], 1.f);

    camera().Setup(2, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    ICameraSceneNode* node = camera().GetCameraNode();
    node->setTarget(vector3df(0, 0, 100));
    camera().m_moveInput[0] = 0.f;
    camera().m_moveInput[1] = 0.5f;
    camera().Update(100);
    // Full deflection is 0.5 units per ms: 0.5 x 100 ms x 0.5 = 25 forward here, and 1 x 100 x 0.5
    // = 50 to the side below. The target moves by the same amount, so the direction of view is
    // kept.
    EXPECT_NEAR(node->getPosition().Z, 25.f, 1e-3f);
    EXPECT_NEAR(node->getTarget().Z, 125.f, 1e-3f);
    camera().m_moveInput[0] = 1.f;
    camera().m_moveInput[1] = 0.f;
    camera().Update(100);
    // The side is up x view: +x looking along +z.
    EXPECT_NEAR(node->getPosition().X, 50.f, 1e-3f);

    // The gyroscope turns the view only with the gyroscope look on and no shared view.
    Gyroscope* gyroscope = game->GetGyroscope();
    node->setPosition(vector3df(0, 0, 0));
    node->updateAbsolutePosition();
    node->setTarget(vector3df(0, 0, 100));
    camera().m_moveInput[0] = 0.f;
    gyroscope->Update(0, 0, 0, 0, 0, 0);
    gyroscope->Update(0, 0, 0, 0, 0.1f, 0.2f);
    // Zero elapsed time rules out any stick movement and shows that the gyroscope turn is not
    // scaled by the frame time.
    camera().Update(0);
    EXPECT_NEAR(viewPitch(node), 0.f, 1e-3f);
    game->m_bGyroscopeLook = true;
    camera().Update(0);
    EXPECT_NEAR(viewPitch(node), 0.2f * kDegrees, 1e-2f);
    const vector3df d = node->getTarget() - node->getPosition();
    // The horizontal turn counts double: 0.1 x 114.59 and the pitch's 0.2 x 57.30 both come to
    // 11.46 degrees.
    EXPECT_NEAR(std::atan2(d.X, d.Z) * kDegrees, 0.1f * 114.59155f, 1e-2f);
    game->m_bSharedView = true;
    // The view is levelled again before each negative check, since the update before it may have
    // turned the view.
    node->setTarget(vector3df(0, 0, 100));
    camera().Update(0);
    EXPECT_NEAR(viewPitch(node), 0.f, 1e-3f);
    // Nor while an external display is connected.
    game->m_bSharedView = false;
    GetCarRaceHooks().externalDisplay = [] { return true; };
    node->setTarget(vector3df(0, 0, 100));
    camera().Update(0);
    EXPECT_NEAR(viewPitch(node), 0.f, 1e-3f);
    // The hooks are global and not reset by the fixture, so the stub is taken out here.
    GetCarRaceHooks().externalDisplay = nullptr;
    game->m_bGyroscopeLook = false;
}

TEST_F(SceneCameraTest, ViewModeOutsideTheRaceOnlyStoresTheMode) {
    int shown = 0;
    // A show adds 1 and a hide subtracts 100, so one counter tells the two apart: 0 means no call
    // so far, 1 a single show, and a hide would take it far below zero.
    GetCameraCarLinks().setPlayerCarVisible = [&shown](bool visible) { shown += visible ? 1 : -100; };
    enter(3);
    camera().SetViewMode(6);
    EXPECT_EQ(camera().m_nViewMode, 6);
    EXPECT_FALSE(camera().m_bHidePlayerCar);
    camera().SetViewMode(3);
    EXPECT_EQ(shown, 0);

    // In the race a view without the car hides it once the transition ends; a view with it
    // shows it at once.
    enter(42);
    camera().SetViewMode(6);
    // In the race the set-up of view 6 just raises the flag; the hide call itself has not happened
    // yet, so the counter is still 0.
    EXPECT_TRUE(camera().m_bHidePlayerCar);
    EXPECT_EQ(shown, 0);
    camera().SetViewMode(3);
    EXPECT_FALSE(camera().m_bHidePlayerCar);
    EXPECT_EQ(shown, 1);
}

TEST_F(SceneCameraTest, CollisionResponseOverTheNamedNodesMesh) {
    camera().Setup(4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    ICameraSceneNode* node = camera().GetCameraNode();
    zorvik::scene::ISceneNode* world = new zorvik::scene::CEmptySceneNode(-1);
    world->setName("world");
    manager->getRootSceneNode()->addChild(world);
    // The creator's reference is given up once the parent holds its own, so from here the tree
    // alone keeps the node alive. The other nodes of this test follow the same pattern.
    world->drop();
    zorvik::scene::ISceneNode* bare = new zorvik::scene::CEmptySceneNode(-1);
    bare->setName("Bare");
    world->addChild(bare);
    bare->drop();

    const vector3df radius(30, 60, 30), gravity(0, -10, 0), translation(0, 50, 0);
    // The result is not simply whether something was added: a name that is not found returns true
    // and adds nothing, while a node that is found without any mesh to collide with returns false.
    EXPECT_TRUE(camera().AddCollisionResponse(world, "missing", radius, gravity, translation));
    EXPECT_TRUE(node->getAnimators().empty()) << "nothing added for a missing node";
    EXPECT_FALSE(camera().AddCollisionResponse(world, "bare", radius, gravity, translation))
        << "a node without a mesh anywhere below the root";
    EXPECT_TRUE(node->getAnimators().empty());

    // A mesh child of the named node (found case-insensitively).
    zorvik::scene::ISceneNode* walls = new zorvik::scene::CEmptySceneNode(-1);
    walls->setName("Walls");
    world->addChild(walls);
    walls->drop();
    boost::intrusive_ptr<zorvik::scene::CMesh> mesh = zorvik::scene::CShapeMeshBuilder::buildCube(
        zorvik::scene::CShapeMeshBuilder::DefaultAttributeMask, game->GetDevice()->getVideoDriver(), 100.f);
    auto* meshNode = new zorvik::collada::CMeshSceneNode(mesh, -1, {0.f, 0.f, 0.f}, zorvik::core::quaternion(),
                                                         {1.f, 1.f, 1.f});
    walls->addChild(meshNode);
    meshNode->drop();
    ASSERT_TRUE(camera().AddCollisionResponse(world, "walls", radius, gravity, translation));
    ASSERT_EQ(node->getAnimators().size(), 1u);
    auto* response =
        dynamic_cast<zorvik::scene::ISceneNodeAnimatorCollisionResponse*>(*node->getAnimators().begin());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->getEllipsoidRadius(), radius);
    EXPECT_EQ(response->getGravity(), gravity);
    EXPECT_EQ(response->getEllipsoidTranslation(), translation);
    ASSERT_NE(response->getWorld(), nullptr);
    // A cube has 6 faces of 2 triangles each, so 12 shows that the selector was built from the
    // mesh below the named node.
    EXPECT_EQ(response->getWorld()->getTriangleCount(), 12);
    // Now "bare" finds the first mesh below the root.
    EXPECT_TRUE(camera().AddCollisionResponse(world, "bare", radius, gravity, translation));
    EXPECT_EQ(node->getAnimators().size(), 2u);
}

TEST_F(SceneCameraTest, BoxVisibilityAgreesWithTheEnginesFrustumCulling) {
    camera().Setup(4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    ICameraSceneNode* node = camera().GetCameraNode();
    node->setPosition(vector3df(100, 200, -300));
    node->setTarget(vector3df(400, 100, 500));
    node->updateAbsolutePosition();
    // No frame is drawn here, so the view matrix is recalculated by hand for the frustum to match
    // the new position and target before it is queried.
    node->recalculateViewMatrix();
    const unsigned seed = 20261218u;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-25000.f, 25000.f), size(1.f, 4000.f);
    int visible = 0, hidden = 0;
    for (int i = 0; i < 4000; ++i) {
        const vector3df a(place(random), place(random), place(random));
        const zorvik::core::aabbox3df box(a, a + vector3df(size(random), size(random), size(random)));
        // isBoxCulled answers true for a box outside the view, so it is negated to mean the same
        // as IsBoxVisible.
        const bool engine = !manager->isBoxCulled(box, zorvik::scene::EAC_FRUSTUM_BOX);
        ASSERT_EQ(SceneCamera::IsBoxVisible(box), engine) << "seed " << seed << " box " << i;
        (engine ? visible : hidden) += 1;
    }
    // Both outcomes must occur often enough, or a function that gives one fixed answer could agree
    // with the engine by chance.
    EXPECT_GT(visible, 50);
    EXPECT_GT(hidden, 50);

    // A box touching a plane exactly is visible; a little beyond it is not. The frustum is made
    // axis-aligned here so the touch is exact: -10 <= x, y, z <= 10.
    auto* frustum = const_cast<zorvik::scene::SViewFrustum*>(node->getViewFrustum());
    // The normals point outwards, and a point p is inside a plane when normal . p + D <= 0. For
    // the first plane x = 10 gives 10 - 10 = 0, still visible, while 10.001 gives 0.001 and is
    // out.
    const zorvik::core::plane3df planes[6] = {{{1, 0, 0}, -10}, {{-1, 0, 0}, -10}, {{0, 1, 0}, -10},
                                              {{0, -1, 0}, -10}, {{0, 0, 1}, -10}, {{0, 0, -1}, -10}};
    for (int p = 0; p < 6; ++p) frustum->Planes[p] = planes[p];
    // Kept in step with the planes, so that a test by bounding box and a test by plane describe
    // the same volume.
    frustum->BoundingBox = zorvik::core::aabbox3df(-10, -10, -10, 10, 10, 10);
    struct Case {
        const char* what;
        zorvik::core::aabbox3df box;
        bool visible;
    } cases[] = {
        {"inside", {-1, -1, -1, 1, 1, 1}, true},
        {"touching x = 10", {10, 0, 0, 20, 1, 1}, true},
        {"touching z = -10 from behind", {0, 0, -20, 1, 1, -10}, true},
        {"just beyond x = 10", {10.001f, 0, 0, 20, 1, 1}, false},
        {"around the whole frustum", {-50, -50, -50, 50, 50, 50}, true},
        {"beyond the box on y only", {0, 11, 0, 1, 12, 1}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SceneCamera::IsBoxVisible(c.box), c.visible) << c.what;
}

} // namespace scene_camera_test
