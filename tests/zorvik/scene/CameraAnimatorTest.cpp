// The camera animators: the first-person camera walks with keys and turns with the cursor over
// time, the orbiting camera rotates, zooms and pans while mouse buttons are held and commits
// each drag on release. Input reaches them through the camera node's event entry.
#include "CCursorControl.h"
#include "support/TestSupport.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSceneNodeAnimatorCameraFPS.h"
#include "scene/CSceneNodeAnimatorCameraMaya.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace camera_animator_test {

namespace {

using namespace zorvik;
using namespace zorvik::scene;

using qxtest::adopt;

constexpr f64 DegToRad = 0.017453292519943295;

::testing::AssertionResult near(const core::vector3df& actual, const core::vector3df& expected, f32 tolerance = 1e-3f) {
    if (std::fabs(actual.X - expected.X) <= tolerance && std::fabs(actual.Y - expected.Y) <= tolerance &&
        std::fabs(actual.Z - expected.Z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.X << ", " << actual.Y << ", " << actual.Z << ") expected ("
                                         << expected.X << ", " << expected.Y << ", " << expected.Z << ")";
}

::testing::AssertionResult near(const core::vector2df& actual, const core::vector2df& expected) {
    if (std::fabs(actual.X - expected.X) <= 1e-6f && std::fabs(actual.Y - expected.Y) <= 1e-6f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.X << ", " << actual.Y << ") expected (" << expected.X << ", "
                                         << expected.Y << ")";
}

SEvent keyEvent(u32 key, bool down) {
    SEvent e;
    e.EventType = EET_KEY_INPUT_EVENT;
    e.KeyInput = {0, key, down, false, false};
    return e;
}

SEvent mouseEvent(u32 kind, s32 x = 0, s32 y = 0) {
    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    e.MouseInput = {x, y, 0.f, kind};
    return e;
}

// A camera with an animator, driven the way the scene manager drives it: events through the
// camera's event entry, frames through onAnimate, then the view rebuilt.
class CameraRig {
public:
    CameraRig(ISceneNodeAnimator* animator, const core::vector3df& position, const core::vector3df& target)
        : Camera(adopt(new CCameraSceneNode(-1, position, target))), Animator(adopt(animator)) {
        Camera->addAnimator(animator);
        Camera->updateAbsolutePosition();
        Camera->recalculateViewMatrix();
    }
    bool send(const SEvent& e) { return Camera->OnEvent(e); }
    void frame(u32 timeMs) {
        Camera->onAnimate(timeMs);
        Camera->recalculateViewMatrix();
    }
    core::vector3df look() const { return Camera->getTarget() - Camera->getPosition(); }

    boost::intrusive_ptr<CCameraSceneNode> Camera;
    boost::intrusive_ptr<ISceneNodeAnimator> Animator;
};

// ---- first-person camera ----

TEST(CameraFPS, DefaultsAndTheDefaultKeyMap) {
    auto fps = adopt(new CSceneNodeAnimatorCameraFPS(nullptr, 100.f, 500.f, 0.25f));
    EXPECT_EQ(fps->getType(), ESNAT_CAMERA_FPS);
    EXPECT_TRUE(fps->isEventReceiverEnabled());
    EXPECT_FLOAT_EQ(fps->getMoveSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(fps->getRotateSpeed(), 100.f);
    EXPECT_FLOAT_EQ(fps->getJumpSpeed(), 0.25f);
    EXPECT_FLOAT_EQ(fps->getMaxVerticalAngle(), 88.f);
    EXPECT_TRUE(fps->isVerticalMovementAllowed());
    EXPECT_EQ(fps->getCursorPosition(), core::vector2df(0.f, 0.f));
    const std::vector<std::pair<s32, s32>> expected = {{0, 38}, {1, 40}, {2, 37}, {3, 39}, {4, 74}};
    ASSERT_EQ(fps->getKeyMap().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fps->getKeyMap()[i].Action, expected[i].first) << i;
        EXPECT_EQ(fps->getKeyMap()[i].KeyCode, expected[i].second) << i;
    }
    // A given but empty map also gives the default one.
    const SCamKeyMap one[1] = {{EKA_JUMP_UP, 32}};
    EXPECT_EQ(adopt(new CSceneNodeAnimatorCameraFPS(nullptr, 1.f, 1.f, 0.f, one, 0))->getKeyMap().size(), 5u);

    // The move speed setter takes units per millisecond as they are.
    fps->setMoveSpeed(2.f);
    EXPECT_FLOAT_EQ(fps->getMoveSpeed(), 2.f);
    fps->setRotateSpeed(7.f);
    EXPECT_FLOAT_EQ(fps->getRotateSpeed(), 7.f);
    fps->setVerticalMovement(false);
    EXPECT_FALSE(fps->isVerticalMovementAllowed());
}

TEST(CameraFPS, KeyEventsFollowTheFirstMatchingKeyMapEntry) {
    // Actions outside 0..4 are dropped; the second entry for key 87 never acts.
    const SCamKeyMap map[] = {{EKA_MOVE_FORWARD, 87}, {7, 88}, {EKA_JUMP_UP, 87}, {-1, 89}, {EKA_STRAFE_LEFT, 65}};
    auto fps = adopt(new CSceneNodeAnimatorCameraFPS(nullptr, 100.f, 500.f, 0.f, map, 5));
    ASSERT_EQ(fps->getKeyMap().size(), 3u);
    EXPECT_EQ(fps->getKeyMap()[1].Action, EKA_JUMP_UP);

    struct Case {
        SEvent Event;
        bool Consumed;
        bool Forward, Jump, StrafeLeft;
    };
    const Case cases[] = {
        {keyEvent(87, true), true, true, false, false},
        {keyEvent(65, true), true, true, false, true},
        {keyEvent(88, true), false, true, false, true}, // its entry was dropped
        {keyEvent(38, true), false, true, false, true}, // not in this map
        {keyEvent(87, false), true, false, false, true},
        {keyEvent(65, false), true, false, false, false},
        {mouseEvent(EMIE_LMOUSE_PRESSED_DOWN), false, false, false, false},
        {SEvent(), false, false, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(fps->OnEvent(c.Event), c.Consumed) << i;
        EXPECT_EQ(fps->isKeyDown(EKA_MOVE_FORWARD), c.Forward) << i;
        EXPECT_EQ(fps->isKeyDown(EKA_JUMP_UP), c.Jump) << i;
        EXPECT_EQ(fps->isKeyDown(EKA_STRAFE_LEFT), c.StrafeLeft) << i;
    }

    // setKeyMap replaces the map; a null array empties it.
    const SCamKeyMap replacement[] = {{EKA_MOVE_BACKWARD, 83}};
    fps->setKeyMap(replacement, 1);
    EXPECT_FALSE(fps->OnEvent(keyEvent(87, true)));
    EXPECT_TRUE(fps->OnEvent(keyEvent(83, true)));
    EXPECT_TRUE(fps->isKeyDown(EKA_MOVE_BACKWARD));
    fps->setKeyMap(nullptr, 4);
    EXPECT_TRUE(fps->getKeyMap().empty());
}

// With a cursor control that stays at the centre the camera does not turn; the keys move it by
// speed x elapsed time along the look direction (+Z), the strafe vector up x look (+X) and up.
TEST(CameraFPS, KeysMoveTheCameraOverTime) {
    struct Case {
        const char* Name;
        std::vector<u32> Keys;
        core::vector3df Moved; // after 100 ms at 0.5 units per ms, jump 0.2 per ms
    };
    const Case cases[] = {
        {"forward", {38}, {0.f, 0.f, 50.f}},
        {"backward", {40}, {0.f, 0.f, -50.f}},
        {"strafe left", {37}, {50.f, 0.f, 0.f}},
        {"strafe right", {39}, {-50.f, 0.f, 0.f}},
        {"jump", {74}, {0.f, 20.f, 0.f}},
        {"forward and left", {38, 37}, {50.f, 0.f, 50.f}},
        {"forward and backward", {38, 40}, {0.f, 0.f, 0.f}},
        {"nothing", {}, {0.f, 0.f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto cursor = adopt(new CCursorControl(640, 480, nullptr));
        cursor->moveTo(320, 240);
        const core::vector3df start(1.f, 2.f, 3.f);
        CameraRig rig(new CSceneNodeAnimatorCameraFPS(cursor.get(), 100.f, 500.f, 0.2f), start,
                      start + core::vector3df(0.f, 0.f, 100.f));
        for (u32 key : c.Keys) EXPECT_TRUE(rig.send(keyEvent(key, true)));
        // First frame: cursor and time taken, no movement even with keys down.
        rig.frame(5000);
        EXPECT_TRUE(near(rig.Camera->getPosition(), start));
        rig.frame(5100);
        EXPECT_TRUE(near(rig.Camera->getPosition(), start + c.Moved));
        EXPECT_TRUE(near(rig.look(), core::vector3df(0.f, 0.f, 100.f)));
        // Released keys stop it.
        for (u32 key : c.Keys) rig.send(keyEvent(key, false));
        rig.frame(5300);
        EXPECT_TRUE(near(rig.Camera->getPosition(), start + c.Moved));
    }
}

TEST(CameraFPS, TimeDifferencesWrapAsUnsigned) {
    CameraRig rig(new CSceneNodeAnimatorCameraFPS(adopt(new CCursorControl(640, 480, nullptr)).get(), 100.f, 1000.f),
                  core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 100.f));
    // The cursor control sits at (0, 0): the first frame takes it as the rest position.
    rig.send(keyEvent(38, true));
    rig.frame(0xFFFFFFF0u);
    rig.frame(0x10u); // 32 ms later
    EXPECT_TRUE(near(rig.Camera->getPosition(), core::vector3df(0.f, 0.f, 32.f)));
}

TEST(CameraFPS, CursorControlTurnsOnceAndIsCentredAgain) {
    auto cursor = adopt(new CCursorControl(640, 480, nullptr));
    cursor->moveTo(320, 240);
    CameraRig rig(new CSceneNodeAnimatorCameraFPS(cursor.get(), 100.f, 500.f), core::vector3df(0.f, 0.f, 0.f),
                  core::vector3df(0.f, 0.f, 100.f));
    auto* fps = static_cast<CSceneNodeAnimatorCameraFPS*>(rig.Animator.get());
    rig.frame(0);
    rig.frame(10);
    EXPECT_TRUE(near(rig.look(), core::vector3df(0.f, 0.f, 100.f)));

    // (0.6, 0.5): yaw -= 0.1 x 100 once, and the cursor goes back to the centre.
    cursor->moveTo(384, 240);
    EXPECT_TRUE(rig.send(mouseEvent(EMIE_MOUSE_MOVED, 9999, 9999)));
    EXPECT_TRUE(near(fps->getCursorPosition(), core::vector2df(0.6f, 0.5f)));
    rig.frame(20);
    const f64 yaw = -10.0 * DegToRad;
    const core::vector3df turned(static_cast<f32>(100.0 * std::sin(yaw)), 0.f, static_cast<f32>(100.0 * std::cos(yaw)));
    EXPECT_TRUE(near(rig.look(), turned));
    EXPECT_EQ(cursor->position(), core::position2di(320, 240));
    EXPECT_TRUE(near(fps->getCenterCursor(), core::vector2df(0.5f, 0.5f)));
    EXPECT_TRUE(near(fps->getCursorPosition(), core::vector2df(0.5f, 0.5f)));
    rig.frame(30);
    EXPECT_TRUE(near(rig.look(), turned));

    // Down by a tenth of the screen: pitch +10, looking down.
    cursor->moveTo(320, 288);
    rig.send(mouseEvent(EMIE_MOUSE_MOVED));
    rig.frame(40);
    const f64 pitch = 10.0 * DegToRad;
    EXPECT_TRUE(near(rig.look(), core::vector3df(static_cast<f32>(100.0 * std::cos(pitch) * std::sin(yaw)),
                                                 static_cast<f32>(-100.0 * std::sin(pitch)),
                                                 static_cast<f32>(100.0 * std::cos(pitch) * std::cos(yaw)))));
}

// Without a cursor control the cursor comes from the event's pixels over 640 x 480 and the
// camera turns by its offset from the centre in every frame.
TEST(CameraFPS, WithoutCursorControlAnOffCentreCursorKeepsTurning) {
    CameraRig rig(new CSceneNodeAnimatorCameraFPS(nullptr, 10.f, 500.f), core::vector3df(0.f, 0.f, 0.f),
                  core::vector3df(0.f, 0.f, 100.f));
    auto* fps = static_cast<CSceneNodeAnimatorCameraFPS*>(rig.Animator.get());
    const auto direction = [](f64 pitchDeg, f64 yawDeg) {
        const f64 p = pitchDeg * DegToRad, y = yawDeg * DegToRad;
        return core::vector3df(static_cast<f32>(100.0 * std::cos(p) * std::sin(y)),
                               static_cast<f32>(-100.0 * std::sin(p)),
                               static_cast<f32>(100.0 * std::cos(p) * std::cos(y)));
    };
    // The cursor starts at (0, 0), the top left: up and to the side by 5 degrees per frame.
    rig.frame(0);
    EXPECT_TRUE(near(rig.look(), direction(-5.0, 5.0)));
    rig.frame(16);
    EXPECT_TRUE(near(rig.look(), direction(-10.0, 10.0), 2e-3f));

    // At the centre pixel it stops.
    EXPECT_TRUE(rig.send(mouseEvent(EMIE_MOUSE_MOVED, 320, 240)));
    EXPECT_EQ(fps->getCursorPosition(), core::vector2df(0.5f, 0.5f));
    rig.frame(32);
    rig.frame(48);
    EXPECT_TRUE(near(rig.look(), direction(-10.0, 10.0), 2e-3f));

    // 64 pixels to the right: 0.1 of the width, yaw -1 per frame.
    rig.send(mouseEvent(EMIE_MOUSE_MOVED, 384, 240));
    EXPECT_FLOAT_EQ(fps->getCursorPosition().X, 0.6f);
    rig.frame(64);
    rig.frame(80);
    EXPECT_TRUE(near(rig.look(), direction(-10.0, 8.0), 2e-3f));
}

// The pitch limit 88: a pitch between 88 and 272 goes to the nearer side, split at 176.
TEST(CameraFPS, PitchLimitSplitsAtTwiceTheLimit) {
    struct Case {
        s32 PixelY;    // with rotate speed 480 the pitch becomes PixelY - 240
        f64 Expected;  // pitch after the limit
    };
    const Case cases[] = {{300, 60.0}, {340, 88.0}, {415, 88.0}, {440, 272.0}, {540, 300.0}, {150, -90.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.PixelY);
        CameraRig rig(new CSceneNodeAnimatorCameraFPS(nullptr, 480.f, 500.f), core::vector3df(0.f, 0.f, 0.f),
                      core::vector3df(0.f, 0.f, 100.f));
        rig.send(mouseEvent(EMIE_MOUSE_MOVED, 320, c.PixelY));
        rig.frame(0);
        const f64 p = c.Expected * DegToRad;
        EXPECT_TRUE(near(rig.look(), core::vector3df(0.f, static_cast<f32>(-100.0 * std::sin(p)),
                                                     static_cast<f32>(100.0 * std::cos(p))),
                         2e-3f));
    }
}

TEST(CameraFPS, VerticalMovementFlagKeepsWalkingLevel) {
    // Looking 45 degrees down; forward for 100 ms at 1 unit per ms.
    const f32 s = static_cast<f32>(100.0 / std::sqrt(2.0));
    struct Case {
        bool AllowVertical;
        core::vector3df Moved;
    };
    const Case cases[] = {{false, {0.f, 0.f, 100.f}}, {true, {0.f, -s, s}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.AllowVertical);
        auto cursor = adopt(new CCursorControl(640, 480, nullptr));
        cursor->moveTo(320, 240);
        auto* fps = new CSceneNodeAnimatorCameraFPS(cursor.get(), 100.f, 1000.f, 0.f, nullptr, 0, true);
        fps->setVerticalMovement(c.AllowVertical);
        CameraRig rig(fps, core::vector3df(0.f, 10.f, 0.f), core::vector3df(0.f, -90.f, 100.f));
        rig.send(keyEvent(38, true));
        rig.frame(0);
        rig.frame(100);
        EXPECT_TRUE(near(rig.Camera->getPosition(), core::vector3df(0.f, 10.f, 0.f) + c.Moved, 2e-3f));
    }
}

// With a tilted up vector (1, 1, 0) and a look along +Z the strafe vector is (1, -1, 0): without
// vertical movement its Y is dropped.
TEST(CameraFPS, VerticalMovementFlagKeepsStrafingLevel) {
    const f32 s = static_cast<f32>(100.0 / std::sqrt(2.0));
    struct Case {
        bool NoVertical;
        core::vector3df Moved;
    };
    const Case cases[] = {{true, {100.f, 0.f, 0.f}}, {false, {s, -s, 0.f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.NoVertical);
        auto cursor = adopt(new CCursorControl(640, 480, nullptr));
        CameraRig rig(new CSceneNodeAnimatorCameraFPS(cursor.get(), 100.f, 1000.f, 0.f, nullptr, 0, c.NoVertical),
                      core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 100.f));
        rig.Camera->setUpVector(core::vector3df(1.f, 1.f, 0.f));
        rig.send(keyEvent(37, true));
        rig.frame(0);
        rig.frame(100);
        EXPECT_TRUE(near(rig.Camera->getPosition(), c.Moved, 2e-3f));
    }
}

TEST(CameraFPS, IgnoresNodesThatAreNotCameras) {
    auto node = adopt(new CEmptySceneNode(-1));
    node->setPosition(core::vector3df(1.f, 2.f, 3.f));
    auto fps = adopt(new CSceneNodeAnimatorCameraFPS(nullptr, 100.f, 500.f));
    fps->OnEvent(keyEvent(38, true));
    fps->animateNode(node.get(), 0);
    fps->animateNode(node.get(), 1000);
    fps->animateNode(nullptr, 2000);
    EXPECT_EQ(node->getPosition(), core::vector3df(1.f, 2.f, 3.f));
}

TEST(CameraFPS, CloneStartsFromTheConstructionArguments) {
    auto cursor = adopt(new CCursorControl(640, 480, nullptr));
    std::vector<SCamKeyMap> map = {{EKA_MOVE_FORWARD, 87}, {EKA_JUMP_UP, 32}};
    auto fps = adopt(new CSceneNodeAnimatorCameraFPS(cursor.get(), 30.f, 250.f, 0.5f, map.data(), 2, true));
    map.assign(2, SCamKeyMap{EKA_STRAFE_LEFT, 1}); // the caller's array may change or go away
    const SCamKeyMap later[] = {{EKA_MOVE_BACKWARD, 40}};
    fps->setKeyMap(later, 1);
    fps->OnEvent(keyEvent(40, true));

    auto copy = adopt(static_cast<CSceneNodeAnimatorCameraFPS*>(fps->clone()));
    ASSERT_TRUE(copy);
    EXPECT_FLOAT_EQ(copy->getRotateSpeed(), 30.f);
    EXPECT_FLOAT_EQ(copy->getMoveSpeed(), 0.25f);
    EXPECT_FLOAT_EQ(copy->getJumpSpeed(), 0.5f);
    EXPECT_FALSE(copy->isVerticalMovementAllowed());
    EXPECT_FALSE(copy->isKeyDown(EKA_MOVE_BACKWARD));
    ASSERT_EQ(copy->getKeyMap().size(), 2u);
    EXPECT_EQ(copy->getKeyMap()[0].KeyCode, 87);
    EXPECT_EQ(copy->getKeyMap()[1].KeyCode, 32);

    // Without a construction map the clone has the default one, whatever setKeyMap did.
    auto plain = adopt(new CSceneNodeAnimatorCameraFPS(nullptr, 1.f, 1000.f));
    plain->setKeyMap(later, 1);
    auto plainCopy = adopt(static_cast<CSceneNodeAnimatorCameraFPS*>(plain->clone()));
    EXPECT_EQ(plainCopy->getKeyMap().size(), 5u);
    EXPECT_FLOAT_EQ(plainCopy->getMoveSpeed(), 1.f);
}

TEST(CameraFPS, HoldsAReferenceOnItsCursorControl) {
    auto cursor = adopt(new CCursorControl(640, 480, nullptr));
    const s32 before = cursor->getReferenceCount();
    {
        auto fps = adopt(new CSceneNodeAnimatorCameraFPS(cursor.get()));
        EXPECT_EQ(cursor->getReferenceCount(), before + 1);
        auto maya = adopt(new CSceneNodeAnimatorCameraMaya(cursor.get()));
        EXPECT_EQ(cursor->getReferenceCount(), before + 2);
    }
    EXPECT_EQ(cursor->getReferenceCount(), before);
}

// ---- orbiting camera ----

// Speeds: rotate 100 degrees, zoom 200 and translate 10 units per unit of cursor offset.
class CameraMaya : public ::testing::Test {
protected:
    void SetUp() override {
        Cursor = adopt(new CCursorControl(640, 480, nullptr));
        Cursor->moveTo(320, 240);
        Maya = new CSceneNodeAnimatorCameraMaya(Cursor.get(), 100.f, 200.f, 10.f);
        Rig = std::make_unique<CameraRig>(Maya, core::vector3df(0.f, 0.f, 0.f), Target);
        Rig->frame(0);
    }
    // To the pixel nearest the relative position.
    void moveCursor(f32 x, f32 y) {
        Cursor->moveTo(static_cast<s32>(std::lround(x * 640.f)), static_cast<s32>(std::lround(y * 480.f)));
        EXPECT_TRUE(Rig->send(mouseEvent(EMIE_MOUSE_MOVED)));
    }
    void button(u32 kind) { EXPECT_TRUE(Rig->send(mouseEvent(kind))); }
    // Where the camera sits for a zoom and angles around a target.
    static core::vector3df orbit(const core::vector3df& target, f64 zoom, f64 rxDeg, f64 ryDeg) {
        const f64 rx = rxDeg * DegToRad, ry = ryDeg * DegToRad;
        return target + core::vector3df(static_cast<f32>(zoom * std::cos(ry) * std::cos(rx)),
                                        static_cast<f32>(zoom * std::sin(ry)),
                                        static_cast<f32>(zoom * std::cos(ry) * std::sin(rx)));
    }
    ::testing::AssertionResult at(const core::vector3df& target, f64 zoom, f64 rx, f64 ry) {
        auto r = near(Rig->Camera->getPosition(), orbit(target, zoom, rx, ry));
        if (!r) return r;
        return near(Rig->Camera->getTarget(), target);
    }

    const core::vector3df Target{1.f, 2.f, 3.f};
    boost::intrusive_ptr<CCursorControl> Cursor;
    CSceneNodeAnimatorCameraMaya* Maya = nullptr;
    std::unique_ptr<CameraRig> Rig;
};

TEST_F(CameraMaya, StartsAtTheDefaultZoomOnTheCameraTarget) {
    EXPECT_EQ(Maya->getType(), ESNAT_CAMERA_MAYA);
    EXPECT_TRUE(Maya->isEventReceiverEnabled());
    EXPECT_FLOAT_EQ(Maya->getCurrentZoom(), 70.f);
    EXPECT_EQ(Maya->getTranslation(), Target);
    EXPECT_TRUE(at(Target, 70.0, 0.0, 0.0));
    EXPECT_EQ(Rig->Camera->getUpVector(), core::vector3df(0.f, 1.f, 0.f));
    EXPECT_FLOAT_EQ(Maya->getMoveSpeed(), 10.f);
    EXPECT_FLOAT_EQ(Maya->getRotateSpeed(), 100.f);
    EXPECT_FLOAT_EQ(Maya->getZoomSpeed(), 200.f);
    Maya->setMoveSpeed(1.f);
    Maya->setRotateSpeed(2.f);
    Maya->setZoomSpeed(3.f);
    EXPECT_FLOAT_EQ(Maya->getMoveSpeed(), 1.f);
    EXPECT_FLOAT_EQ(Maya->getRotateSpeed(), 2.f);
    EXPECT_FLOAT_EQ(Maya->getZoomSpeed(), 3.f);
    // The mouse position starts at the cursor control's.
    EXPECT_TRUE(near(Maya->getMousePosition(), core::vector2df(0.5f, 0.5f)));
    EXPECT_EQ(adopt(new CSceneNodeAnimatorCameraMaya(nullptr))->getMousePosition(), core::vector2df(0.5f, 0.5f));
}

TEST_F(CameraMaya, EventConsumptionByKind) {
    struct Case {
        SEvent Event;
        bool Consumed;
    };
    const Case cases[] = {
        {mouseEvent(0), true}, {mouseEvent(1), true},  {mouseEvent(2), true},  {mouseEvent(3), true},
        {mouseEvent(4), true}, {mouseEvent(5), true},  {mouseEvent(6), true},  {mouseEvent(7), false},
        {mouseEvent(8), false}, {mouseEvent(9), true}, {mouseEvent(200), true}, {keyEvent(38, true), false},
        {SEvent(), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Maya->OnEvent(cases[i].Event), cases[i].Consumed) << i;
    // Without a cursor control a move takes the event's pixels over 640 x 480.
    auto bare = adopt(new CSceneNodeAnimatorCameraMaya(nullptr));
    EXPECT_TRUE(bare->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 160, 360)));
    EXPECT_EQ(bare->getMousePosition(), core::vector2df(0.25f, 0.75f));
}

// A rotate drag previews, commits on release, and the next drag starts from the committed angles.
TEST_F(CameraMaya, RotateDragPreviewsThenCommits) {
    button(EMIE_LMOUSE_PRESSED_DOWN);
    Rig->frame(10); // drag begins: no change
    EXPECT_TRUE(at(Target, 70.0, 0.0, 0.0));
    moveCursor(0.6f, 0.55f);
    Rig->frame(20);
    EXPECT_TRUE(at(Target, 70.0, -10.0, -5.0));
    EXPECT_FLOAT_EQ(Maya->getRotationX(), 0.f);
    const f64 rx = -10.0 * DegToRad, ry = -5.0 * DegToRad;
    EXPECT_TRUE(near(Rig->Camera->getUpVector(),
                     core::vector3df(static_cast<f32>(-std::sin(ry) * std::cos(rx)), static_cast<f32>(std::cos(ry)),
                                     static_cast<f32>(-std::sin(ry) * std::sin(rx)))));

    button(EMIE_LMOUSE_LEFT_UP);
    Rig->frame(30);
    EXPECT_FLOAT_EQ(Maya->getRotationX(), -10.f);
    EXPECT_NEAR(Maya->getRotationY(), -5.f, 1e-4f);
    EXPECT_TRUE(at(Target, 70.0, -10.0, -5.0));

    // The next drag adds to the committed angles.
    button(EMIE_LMOUSE_PRESSED_DOWN);
    Rig->frame(40);
    moveCursor(0.5f, 0.55f);
    Rig->frame(50);
    EXPECT_TRUE(at(Target, 70.0, 0.0, -5.0));
}

TEST_F(CameraMaya, ZoomDragClampsAndAReleaseBelowZeroKeepsTheZoom) {
    struct Case {
        const char* Name;
        u32 Press, Release;
        f32 CursorX;
        f64 Dragging;  // zoom shown while held
        f64 Committed; // zoom after the release
    };
    const Case cases[] = {
        {"third button out", EMIE_MMOUSE_PRESSED_DOWN, EMIE_MMOUSE_LEFT_UP, 0.4f, 90.0, 90.0},
        {"third button in", EMIE_MMOUSE_PRESSED_DOWN, EMIE_MMOUSE_LEFT_UP, 0.6f, 50.0, 50.0},
        // 70 - 0.4 x 200 = -10: 0.1 while held, the previous zoom after the release
        {"beyond the target", EMIE_MMOUSE_PRESSED_DOWN, EMIE_MMOUSE_LEFT_UP, 0.9f, 0.1, 70.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        button(c.Press);
        Rig->frame(10);
        moveCursor(c.CursorX, 0.5f);
        Rig->frame(20);
        EXPECT_TRUE(at(Target, c.Dragging, 0.0, 0.0));
        EXPECT_FLOAT_EQ(Maya->getCurrentZoom(), 70.f);
        button(c.Release);
        Rig->frame(30);
        EXPECT_NEAR(Maya->getCurrentZoom(), c.Committed, 1e-4);
        EXPECT_TRUE(at(Target, c.Committed, 0.0, 0.0));
    }
}

TEST_F(CameraMaya, FirstAndSecondButtonsTogetherZoomWithoutRotatingOrPanning) {
    button(EMIE_LMOUSE_PRESSED_DOWN);
    button(EMIE_RMOUSE_PRESSED_DOWN);
    Rig->frame(10);
    moveCursor(0.6f, 0.7f);
    Rig->frame(20);
    EXPECT_TRUE(at(Target, 50.0, 0.0, 0.0));
    button(EMIE_RMOUSE_LEFT_UP);
    // Only the first button now: zoom committed, a rotate drag begins from here.
    Rig->frame(30);
    EXPECT_FLOAT_EQ(Maya->getCurrentZoom(), 50.f);
    EXPECT_FLOAT_EQ(Maya->getRotationX(), 0.f);
    EXPECT_EQ(Maya->getTranslation(), Target);
    EXPECT_TRUE(at(Target, 50.0, 0.0, 0.0));
}

// Looking along -X from (71, 2, 3): pan X is up x (position - target) = -Z, pan Y comes from
// the far corners and is -Y; both scaled by the cursor offset x 10.
TEST_F(CameraMaya, TranslateDragPansTheTarget) {
    struct Case {
        const char* Name;
        f32 X, Y;
        core::vector3df Pan;
    };
    const Case cases[] = {
        {"right", 0.6f, 0.5f, {0.f, 0.f, 1.f}},
        {"left", 0.3f, 0.5f, {0.f, 0.f, -2.f}},
        {"down", 0.5f, 0.6f, {0.f, 1.f, 0.f}},
        {"diagonal", 0.6f, 0.4f, {0.f, -1.f, 1.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        button(EMIE_RMOUSE_PRESSED_DOWN);
        Rig->frame(10);
        moveCursor(c.X, c.Y);
        Rig->frame(20);
        EXPECT_TRUE(at(Target + c.Pan, 70.0, 0.0, 0.0));
        EXPECT_EQ(Maya->getTranslation(), Target);
        button(EMIE_RMOUSE_LEFT_UP);
        Rig->frame(30);
        EXPECT_TRUE(near(Maya->getTranslation(), Target + c.Pan));
        EXPECT_TRUE(at(Target + c.Pan, 70.0, 0.0, 0.0));
        // Nothing held: the camera stays.
        moveCursor(0.1f, 0.1f);
        Rig->frame(40);
        EXPECT_TRUE(at(Target + c.Pan, 70.0, 0.0, 0.0));
    }
}

TEST_F(CameraMaya, AnotherCameraBringsItsOwnTarget) {
    auto other = adopt(new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(-5.f, 0.f, 0.f)));
    Maya->animateNode(other.get(), 100);
    EXPECT_EQ(Maya->getTranslation(), core::vector3df(-5.f, 0.f, 0.f));
    EXPECT_TRUE(near(other->getPosition(), orbit(core::vector3df(-5.f, 0.f, 0.f), 70.0, 0.0, 0.0)));

    auto empty = adopt(new CEmptySceneNode(-1));
    Maya->animateNode(empty.get(), 200);
    EXPECT_EQ(empty->getPosition(), core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(Maya->getTranslation(), core::vector3df(-5.f, 0.f, 0.f));
}

TEST_F(CameraMaya, CloneHasTheSpeedsButNotTheState) {
    button(EMIE_LMOUSE_PRESSED_DOWN);
    Rig->frame(10);
    moveCursor(0.7f, 0.5f);
    Rig->frame(20);
    button(EMIE_LMOUSE_LEFT_UP);
    Rig->frame(30);
    ASSERT_NE(Maya->getRotationX(), 0.f);
    auto copy = adopt(static_cast<CSceneNodeAnimatorCameraMaya*>(Maya->clone()));
    ASSERT_TRUE(copy);
    EXPECT_FLOAT_EQ(copy->getRotateSpeed(), 100.f);
    EXPECT_FLOAT_EQ(copy->getZoomSpeed(), 200.f);
    EXPECT_FLOAT_EQ(copy->getMoveSpeed(), 10.f);
    EXPECT_FLOAT_EQ(copy->getRotationX(), 0.f);
    EXPECT_FLOAT_EQ(copy->getCurrentZoom(), 70.f);
    EXPECT_EQ(copy->getTranslation(), core::vector3df(0.f, 0.f, 0.f));
    EXPECT_TRUE(near(copy->getMousePosition(), core::vector2df(0.7f, 0.5f)));
}

} // namespace

}  // namespace camera_animator_test
