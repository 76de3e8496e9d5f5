// The race car's frame on cars built in code with the 42 named nodes as empty nodes: the level of
// detail by device row and camera distance, the visibility table, the hidden-node bit, the stop
// light scale, the wheel turns, the crash effects, the car light, the simulation step's timers and
// shortcut discovery, the race reset and the start-line placement.
#include "game/race/NavLoopSupport.h"
#include "game/race/RaceStateSupport.h"

#include "race/DeviceDetailSettings.h"
#include "race/RaceGlobals.h"
#include "render/GameRenderValues.h"
#include "track/NavLineManager.h"

#include "core/Game.h"
#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_frame_test {

using namespace racestate;
using zorvik::core::vector3df;
using zorvik::scene::CEmptySceneNode;
using zorvik::scene::ISceneNode;

// A car's scene stands in for the track scene; the car never reaches through it.
char g_sceneToken;
// Good as a non-null marker and nothing else: a car that holds it takes the with-scene branches,
// while reading through it would run past a single char.
TrackScene* FakeScene() { return reinterpret_cast<TrackScene*>(&g_sceneToken); }

// Both ends are included, so Range(3, 5) gives {3, 4, 5}; a first above last gives an empty set.
// For node groups it relies on the enumerators between the two ends being consecutive.
std::set<int> Range(int first, int last) {
    std::set<int> out;
    for (int i = first; i <= last; ++i) out.insert(i);
    return out;
}
// A plain union: an index that occurs in two parts counts once, and the order of the parts does
// not matter.
std::set<int> Join(std::initializer_list<std::set<int>> parts) {
    std::set<int> out;
    for (const auto& part : parts) out.insert(part.begin(), part.end());
    return out;
}

// Fixture whose hooks read its public-style fields at the moment of the call, so a test can change
// the camera, the frustum answer or the state name between two updates and see the effect on the
// next one. The hooks capture this, which ties them to the fixture's lifetime.
class RaceCarFrame : public RaceStateFixture {
protected:
    void SetUp() override {
        RaceStateFixture::SetUp();
        // The detail settings are global, so they are copied before a test can change the device
        // row or the levels.
        m_settings = g_deviceDetailSettings;
        // The pointer is into StateName's own buffer. A later assignment may move that buffer, so
        // the hook fetches it afresh on every call.
        GetRaceCarHooks().stateName = [this] { return StateName.c_str(); };
        GetRaceCarRaceHooks().inFrustum = [this](RaceCar&) { return InFrustum; };
        // The position is written even when HasCamera is false; the return value is what tells the
        // car whether to use it.
        GetRaceCarRaceHooks().activeCameraPosition = [this](float p[3]) {
            p[0] = Camera.X, p[1] = Camera.Y, p[2] = Camera.Z;
            return HasCamera;
        };
        // Records the clip name and ignores the animator, which is what allows the crash test to
        // pass animator pointers that lead nowhere real.
        GetRaceCarRaceHooks().playClip = [this](zorvik::collada::CSceneNodeAnimator*, const char* clip, bool) {
            Clips.push_back(clip);
        };
    }
    void TearDown() override {
        // The stateName lambda holds this fixture, so default hooks go back in before the object
        // is destroyed.
        GetRaceCarHooks() = RaceCarHooks();
        g_deviceDetailSettings = m_settings;
        // The hidden-node test ends with the switch off, so it is turned on again here for
        // whichever test runs next.
        HiddenNodeSwitch = true;
        // The line manager is shared between tests; lines loaded by one would otherwise still be
        // found by name or index in another.
        NavLineManager::ManageInstance()->Clear();
        RaceStateFixture::TearDown();
    }
    // The car i with a root and the 42 named nodes, all shown.
    RaceCar& NodedCar(int mode = -1) {
        // The order of calls matters: the tests treat the first car added as the player's and
        // later ones as opponents, unless a mode is passed.
        RaceCar& car = AddCar(mode);
        car.m_pScene = FakeScene();
        auto* root = new CEmptySceneNode();
        // Slot i gets name i, so the numbers collected by Shown can be compared directly with the
        // RaceCar::k... node constants.
        for (int i = 0; i < RaceCar::kNodeCount; ++i) {
            auto* node = new CEmptySceneNode();
            node->setName(RaceCar::kNodeNames[i]);
            root->addChild(node);
            // The parent holds the node after addChild, so the creating reference is given up
            // here. Dropping before addChild would destroy the node while it is still needed.
            node->drop();
            car.m_pNodes[i] = node;
        }
        car.SetRootNode(root);
        // The same rule as for the children: the car must hold the root before the local reference
        // goes, or the whole tree would go with it.
        root->drop();
        return car;
    }
    // Empty slots count as not shown. Returning the complete set lets a test catch a node that is
    // wrongly visible as well as one that is missing.
    static std::set<int> Shown(const RaceCar& car) {
        std::set<int> out;
        for (int i = 0; i < RaceCar::kNodeCount; ++i)
            if (car.m_pNodes[i] && car.m_pNodes[i]->isVisible()) out.insert(i);
        return out;
    }

    std::string StateName = "GS_Race";
    bool InFrustum = true;
    bool HasCamera = true;
    // Left at the origin by the tests, so a car at z = 5000 has a squared distance of 5000 * 5000
    // = 2.5e7.
    vector3df Camera;
    // Clip names in call order, one entry per animator call, so a repeated start shows up as an
    // extra entry.
    std::vector<std::string> Clips;

private:
    DeviceDetailSettings m_settings;
};

// Higher levels mean more detail, and -1 means not drawn. Limits apply to the squared distance and
// include the limit itself: row 0 gives level 1 at 1.5e7, about 3873 units, and level 0 at
// 1.5000001e7, the next float above it.
TEST_F(RaceCarFrame, LevelOfDetailTableByDeviceRowAtTheThresholds) {
    // Neighbouring pairs in the table straddle a limit by one float step. Row 12, used again
    // below, gives 2 up to 2e7, 1 up to 4e7 and 0 from there to at least 2.25e8.
    struct Case {
        int row;
        float distanceSq;
        int lod;
    } cases[] = {
        {0, 2.25e8f, 0},   {0, 2.2500002e8f, -1}, {0, 1.5e7f, 1},  {0, 1.5000001e7f, 0}, {0, 7.5e6f, 2},
        {0, 7.5000005e6f, 1}, {1, 1.0e7f, 1},     {5, 1.6e7f, 0},  {6, 8.0e6f, 1},      {2, 1.5e7f, 2},
        {2, 2.75e7f, 1},   {2, 2.7500002e7f, 0},  {13, 2.0e7f, 1}, {11, 3.0e7f, 0},      {12, 4.0e7f, 1},
        {12, 4.0000004e7f, 0}, {12, 2.0e7f, 2},   {12, 2.0000002e7f, 1}, {12, 2.25e8f, 0}, {7, 0.f, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaceCar::LodForDistance(c.row, c.distanceSq), c.lod) << c.row << " " << c.distanceSq;

    // Through the frame: distance from the active camera, the player's own level, the crash view.
    g_deviceDetailSettings.deviceRow = 12;
    // No entry in the table above yields 3, so reading 3 back proves the player's level comes from
    // this setting and not from the distance.
    g_deviceDetailSettings.playerCarDetailLevel = 3;
    RaceCar& player = NodedCar();
    RaceCar& ai = NodedCar();
    ai.SetPosition(vector3df(0.f, 0.f, 5000.f)); // 2.5e7 from the camera at the origin
    player.SetPosition(vector3df(0.f, 0.f, 20000.f));
    ai.UpdateLevelOfDetail();
    player.UpdateLevelOfDetail();
    EXPECT_EQ(ai.m_lod, 1);
    EXPECT_EQ(player.m_lod, 3);
    // Halted with the player as crash partner lifts the car to level 2, although its distance
    // still asks for 1.
    ai.m_stateWord |= DrivingModel::kStateHalted;
    ai.m_crashPartner = &player;
    ai.UpdateLevelOfDetail();
    EXPECT_EQ(ai.m_lod, 2);
    // The car stays halted here; losing the partner alone brings back the distance rule, so the
    // halt by itself does not raise the level.
    ai.m_crashPartner = nullptr;
    ai.UpdateLevelOfDetail();
    EXPECT_EQ(ai.m_lod, 1);
    // Without an active camera the level stays.
    HasCamera = false;
    // Set to 0 because the distance would give 1: an update that wrongly went ahead without a
    // camera would be noticed.
    ai.m_lod = 0;
    ai.UpdateLevelOfDetail();
    EXPECT_EQ(ai.m_lod, 0);
    // Shared view: remote cars at full detail.
    HasCamera = true;
    GetRaceCarRaceHooks().sharedView = [] { return true; };
    RaceCar& remote = NodedCar(LogicCar::kModeRemote);
    // 14000 squared is 1.96e8, where row 12 would give level 0. Reading 2 shows that the shared
    // view overrides the distance.
    remote.SetPosition(vector3df(0.f, 0.f, 14000.f));
    remote.UpdateLevelOfDetail();
    EXPECT_EQ(remote.m_lod, 2);
    // Removed so that the remaining checks run without the shared view.
    GetRaceCarRaceHooks().sharedView = nullptr;
    // Without a scene: the menu level in the main menu, kept elsewhere.
    g_deviceDetailSettings.menuCarDetailLevel = 3;
    ai.m_pScene = nullptr;
    // Differs from the menu level of 3, so the first update shows the level being kept and the
    // second shows it being replaced once the state name changes.
    ai.m_lod = 1;
    ai.UpdateLevelOfDetail();
    EXPECT_EQ(ai.m_lod, 1);
    StateName = "GS_MenuMain";
    ai.UpdateLevelOfDetail();
    EXPECT_EQ(ai.m_lod, 3);
}

// Each row sets up one car and compares the complete set of visible nodes. In the flags, 0x2 adds
// the stop lights, 0x20 suppresses them again, 0x10 turns the head lights off and 0x8 shows the
// driver in the garage state.
TEST_F(RaceCarFrame, VisibilityTable) {
    const std::set<int> wheels = Range(RaceCar::kRimFL, RaceCar::kWheelBR);
    const std::set<int> hiResWheels = Range(RaceCar::kRimHiResFL, RaceCar::kWheelHiResBR);
    const std::set<int> particles = Range(RaceCar::kParticleWheelFL, RaceCar::kParticleFireR);
    const std::set<int> interior = Range(RaceCar::kInterior, RaceCar::kSeatsBack);
    const std::set<int> headLights = {RaceCar::kGlowHead, RaceCar::kLightsHeadOn};
    const std::set<int> stopLights = {RaceCar::kGlowStop, RaceCar::kLightsStopOn};
    const std::set<int> brakes = {RaceCar::kBrakeL, RaceCar::kBrakeR};
    const std::set<int> detailRest = {RaceCar::kGlassLights, RaceCar::kDamageEffect, RaceCar::kShadowPlane};
    const std::set<int> driver = {RaceCar::kDriver}, rank = {RaceCar::kRank}, none = {};
    // The base set for an opponent at level 2. The interior is left out because the rows expect it
    // for the player's car alone.
    const std::set<int> aiFull = Join({{RaceCar::kFullRes}, driver, wheels, headLights, detailRest, particles, brakes, rank});
    // State 42 is racing, 43 the wreck view and 20 the garage. The visible column goes to
    // m_bVisible: when false it removes an opponent's driver, but the racing player's driver
    // stays. Level 1 drops the wheels and lights, and level 0 drops the brakes too.
    struct Case {
        const char* what;
        bool player;
        int state, raceType, lod;
        uint32_t flags;
        bool visible;
        std::set<int> shown;
    } cases[] = {
        {"player racing", true, 42, 0, 2, 0x1, true,
         Join({{RaceCar::kFullRes}, interior, driver, wheels, headLights, detailRest, particles, brakes})},
        {"player racing, driver hidden, full level", true, 42, 0, 2, 0x1, false,
         Join({{RaceCar::kFullRes}, interior, driver, wheels, headLights, detailRest, particles, brakes})},
        {"AI racing", false, 42, 0, 2, 0x1, true, aiFull},
        {"AI in a race without rank markers", false, 42, 2, 2, 0x1, true,
         Join({{RaceCar::kFullRes}, driver, wheels, headLights, detailRest, particles, brakes})},
        {"AI in the wreck view, markers of type 4", false, 43, 4, 2, 0x1, true, aiFull},
        {"AI braking", false, 42, 0, 2, 0x3, true, Join({aiFull, stopLights})},
        {"AI braking, input 1 held", false, 42, 0, 2, 0x23, true, aiFull},
        {"AI lights off", false, 42, 0, 2, 0x11, true, Join({{RaceCar::kFullRes}, driver, wheels, detailRest, particles, brakes, rank})},
        {"AI driver not shown", false, 42, 0, 2, 0x1, false,
         Join({{RaceCar::kFullRes}, wheels, headLights, detailRest, particles, brakes, rank})},
        {"AI low", false, 42, 0, 1, 0x1, true, Join({{RaceCar::kLowRes}, driver, brakes, rank, {RaceCar::kShadowPlane}})},
        {"AI box", false, 42, 0, 0, 0x1, true, Join({{RaceCar::kBoxRes}, driver, rank, {RaceCar::kShadowPlane}})},
        {"garage car, high level", true, 20, 0, 3, 0x9, true,
         Join({{RaceCar::kHiRes}, interior, driver, hiResWheels, headLights, detailRest, particles, brakes})},
        {"garage car, plain, high level", true, 20, 0, 3, 0x1, true,
         Join({{RaceCar::kHiRes}, interior, hiResWheels, headLights, detailRest, particles, brakes})},
        {"racing at high level keeps the normal wheels", false, 42, 0, 3, 0x1, true,
         Join({{RaceCar::kHiRes}, driver, wheels, headLights, detailRest, particles, brakes, rank})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous row's cars, so that the next car added is the first one again and
        // takes the player's place.
        Cars.clear();
        // An opponent must not be the first car, so a player's car is added ahead of it.
        if (!c.player) NodedCar();
        RaceCar& car = c.player ? NodedCar() : NodedCar();
        StateId = c.state;
        RaceType = c.raceType;
        car.m_lod = c.lod;
        car.m_flags = c.flags;
        car.m_bVisible = c.visible;
        car.UpdateVisibility(33);
        // Set equality fails on an extra node as well as on a missing one.
        EXPECT_EQ(Shown(car), c.shown);
    }
}

TEST_F(RaceCarFrame, HiddenCarsAndTheFrustum) {
    // Fills the player's place, so that the next car counts as an opponent.
    NodedCar();
    RaceCar& ai = NodedCar();
    RaceCar& remote = NodedCar(LogicCar::kModeRemote);
    for (RaceCar* car : {&ai, &remote}) car->m_lod = 2;
    // Being outside the frustum hides every node of the opponent, while the remote car keeps its
    // full-detail body.
    InFrustum = false;
    ai.UpdateVisibility(33);
    remote.UpdateVisibility(33);
    EXPECT_TRUE(Shown(ai).empty());
    EXPECT_TRUE(Shown(remote).count(RaceCar::kFullRes));
    // A remote car is tested even when its model is not shown; an AI car is not.
    InFrustum = true;
    // The frustum test passes now, so the empty result comes from m_bShown alone; setting it back
    // brings the body back at the next update.
    ai.m_bShown = false;
    ai.UpdateVisibility(33);
    EXPECT_TRUE(Shown(ai).empty());
    ai.m_bShown = true;
    ai.UpdateVisibility(33);
    EXPECT_TRUE(Shown(ai).count(RaceCar::kFullRes));
    // Level -1 hides every node, whatever else holds.
    remote.m_lod = -1;
    remote.UpdateVisibility(33);
    EXPECT_TRUE(Shown(remote).empty());
    // Outside the race phases the model's own flag decides.
    StateId = 20;
    // The frustum answer is no again and m_bShown is still true from above. The body showing
    // proves that state 20 does not consult the frustum.
    InFrustum = false;
    ai.UpdateVisibility(33);
    EXPECT_TRUE(Shown(ai).count(RaceCar::kFullRes));
}

// Hiding takes two updates: the first makes the node invisible, and the next one, finding it
// already invisible, sets bit 0x400. Showing the node clears the bit in the same update.
TEST_F(RaceCarFrame, HiddenNodeBitAndStopLightScale) {
    NodedCar();
    RaceCar& ai = NodedCar();
    ai.m_lod = 2;
    // Three different factors, so that swapped axes or one factor used for all three would show in
    // the comparison.
    ai.m_stopLightScale[0] = 2.f, ai.m_stopLightScale[1] = 3.f, ai.m_stopLightScale[2] = 4.f;
    ISceneNode* box = ai.m_pNodes[RaceCar::kBoxRes];
    ISceneNode* stop = ai.m_pNodes[RaceCar::kGlowStop];
    // Without 0x2 the stop glow is off, which also means a scale of zero and not just an invisible
    // node.
    ai.m_flags = 0x1;
    ai.UpdateVisibility(33);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->getFlags() & 0x400); // just hidden
    EXPECT_EQ(stop->getScale(), vector3df(0.f, 0.f, 0.f));
    ai.UpdateVisibility(33);
    EXPECT_TRUE(box->getFlags() & 0x400); // stays hidden
    // Adding 0x2 must undo everything at once: visible, bit 0x400 gone and the stored scale of (2,
    // 3, 4) back.
    ai.m_flags = 0x3;
    ai.UpdateVisibility(33);
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(stop->getFlags() & 0x400);
    EXPECT_EQ(stop->getScale(), vector3df(2.f, 3.f, 4.f));
    ai.m_flags = 0x1;
    ai.UpdateVisibility(33);
    EXPECT_EQ(stop->getScale(), vector3df(0.f, 0.f, 0.f));
    EXPECT_FALSE(stop->isVisible());
    // GlowReverse never shows.
    EXPECT_FALSE(ai.m_pNodes[RaceCar::kGlowReverse]->isVisible());
    // With the switch off the bit is left alone.
    HiddenNodeSwitch = false;
    // The bit is cleared by hand on a node that is already hidden. With the switch on, the next
    // update would set it again.
    box->setFlag(0x400, false);
    ai.UpdateVisibility(33);
    EXPECT_FALSE(box->getFlags() & 0x400);
}

// The rotations are quaternions, so the expected values use half angles. The wheel nodes steer,
// and the rim nodes also spin.
TEST_F(RaceCarFrame, WheelsTurnInTheRaceAndStayStraightAtTheCountdown) {
    RaceCar& player = NodedCar();
    player.m_lod = 2;
    // A decoy for the player, whose steering comes from DrivingModel::m_frontWheelAngle. The two
    // base classes each have a field of that name, so the qualifiers are needed: one is the
    // steering, the other the spin.
    player.m_steer = 0.5f;
    player.DrivingModel::m_frontWheelAngle = 0.3f;
    player.CarModel::m_frontWheelAngle = 1.0f;
    player.CarModel::m_rearWheelAngle = 2.0f;
    struct Case {
        // 0.349066 radians is 20 degrees. In state 42 the wheel turns 0.3 of that, 0.10472
        // radians, so Y is about sin(0.05236) = 0.0523. In state 41 the same inputs must give 0.
        int state;
        float angle;
    } cases[] = {{42, 0.3f * 0.349066f}, {41, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        StateId = c.state;
        player.UpdateVisibility(33);
        const auto& steer = player.m_pNodes[RaceCar::kWheelFL]->getRotation();
        EXPECT_NEAR(steer.Y, std::sin(c.angle / 2.f), 1e-5f);
        EXPECT_NEAR(steer.W, std::cos(c.angle / 2.f), 1e-5f);
        const auto& rear = player.m_pNodes[RaceCar::kRimBL]->getRotation();
        // A spin of 2 radians has a half angle of 1; the minus sign is the direction in which the
        // wheels roll.
        EXPECT_NEAR(rear.X, -std::sin(1.f), 1e-5f);
        // The front rim spins, then steers: F x S.
        const auto& rim = player.m_pNodes[RaceCar::kRimFR]->getRotation();
        // F is the spin (fs, 0, 0, fc) and S the steering (0, ss, 0, sc). Swapping the factors
        // changes nothing but the sign of Z, so that check guards the order, and it can do so only
        // in state 42, where ss is not zero.
        const float fs = -std::sin(0.5f), fc = std::cos(0.5f), ss = std::sin(c.angle / 2.f), sc = std::cos(c.angle / 2.f);
        EXPECT_NEAR(rim.X, fs * sc, 1e-5f);
        EXPECT_NEAR(rim.Y, fc * ss, 1e-5f);
        EXPECT_NEAR(rim.Z, fs * ss, 1e-5f);
        EXPECT_NEAR(rim.W, fc * sc, 1e-5f);
    }
    // An AI car turns by its steering share of the maximum; with the steering assist by 45
    // degrees (20 with fine steering) plus the visual offset.
    RaceCar& ai = NodedCar();
    StateId = 42;
    ai.m_lod = 2;
    // 0.2 of a maximum of 0.4 is a share of 0.5, so the wheel turns half of 20 degrees, and Y is
    // the sine of 5 degrees.
    ai.m_steer = 0.2f;
    ai.m_maxSteerAngle = 0.4f;
    ai.UpdateVisibility(33);
    EXPECT_NEAR(ai.m_pNodes[RaceCar::kWheelFR]->getRotation().Y, std::sin(0.5f * 0.349066f / 2.f), 1e-5f);
    player.m_stateWord |= DrivingModel::kStateSteerAssist;
    player.m_visualSteerOffset = 10.f;
    player.UpdateVisibility(33);
    // 0.3 of 45 degrees is 13.5; the offset, kept in degrees, is subtracted, which leaves 3.5
    // degrees or about 0.0611 radians.
    const float a = 0.3f * 0.785398f - 10.f * 3.14159265f / 180.f;
    EXPECT_NEAR(player.m_pNodes[RaceCar::kWheelFL]->getRotation().Y, std::sin(a / 2.f), 1e-5f);
}

TEST_F(RaceCarFrame, RankMarkerLingersWhileThePositionFlashRuns) {
    NodedCar();
    RaceCar& ai = NodedCar();
    ai.m_lod = 2;
    RaceType = 0;
    ai.UpdateVisibility(33);
    ISceneNode* rank = ai.m_pNodes[RaceCar::kRank];
    ASSERT_TRUE(rank->isVisible());
    // With 60 ms updates the timer runs 100, 40, -20. The marker is still shown in the update that
    // takes it below zero; the following one finds it spent, hides the marker and refills the
    // timer with 3000.
    ai.m_positionChangeMs = 100;
    // A race type without markers: the marker lingers for the flash, then goes.
    RaceType = 2;
    ai.UpdateVisibility(60);
    EXPECT_TRUE(rank->isVisible());
    EXPECT_EQ(ai.m_positionChangeMs, 40);
    ai.UpdateVisibility(60);
    EXPECT_TRUE(rank->isVisible());
    EXPECT_EQ(ai.m_positionChangeMs, -20);
    ai.UpdateVisibility(60);
    EXPECT_FALSE(rank->isVisible());
    EXPECT_EQ(ai.m_positionChangeMs, 3000);
}

TEST_F(RaceCarFrame, CrashEffectsFollowTheHalt) {
    RaceCar& ai = AddCar();
    ai.m_pEffectNodes[0] = new CEmptySceneNode();
    ai.m_pEffectNodes[1] = new CEmptySceneNode();
    // Dummy pointers are enough here, since the playClip hook never looks at the animator it is
    // given.
    ai.m_pEffectAnimators[0] = reinterpret_cast<zorvik::collada::CSceneNodeAnimator*>(&g_sceneToken);
    ai.m_pEffectAnimators[1] = reinterpret_cast<zorvik::collada::CSceneNodeAnimator*>(&g_sceneToken);
    ai.m_stateWord = DrivingModel::kStateHalted;
    ai.m_impactPosition.set(10.f, 20.f, 30.f);
    // The direction gives atan2(1, 0), a quarter turn; half of it is pi / 4, so Y is about 0.7071.
    ai.m_impactDirection.set(1.f, 0.f, 0.f);
    ai.UpdateCrashEffects();
    EXPECT_TRUE(ai.m_bCrashEffectShown);
    EXPECT_TRUE(ai.m_pEffectNodes[0]->isVisible());
    EXPECT_EQ(ai.m_pEffectNodes[1]->getPosition(), vector3df(10.f, 20.f, 30.f));
    // Half of atan2(1, 0) about y.
    EXPECT_NEAR(ai.m_pEffectNodes[1]->getRotation().Y, std::sin(3.14159265f / 4.f), 1e-5f);
    // Still halted, so a second update must not start the clips again: two entries, one per
    // animator, and not four. m_bCrashEffectShown remembers that the effects are already running.
    ai.UpdateCrashEffects();
    EXPECT_EQ(Clips, (std::vector<std::string>{"start", "start"}));
    // Ending the halt hides both nodes and sends each animator to its idle clip.
    ai.m_stateWord = 0;
    ai.UpdateCrashEffects();
    EXPECT_FALSE(ai.m_bCrashEffectShown);
    EXPECT_FALSE(ai.m_pEffectNodes[0]->isVisible());
    EXPECT_FALSE(ai.m_pEffectNodes[1]->isVisible());
    EXPECT_EQ(Clips, (std::vector<std::string>{"start", "start", "idle", "idle"}));
    // Cleared before the car is destroyed, because these pointers do not refer to real animators.
    ai.m_pEffectAnimators[0] = ai.m_pEffectAnimators[1] = nullptr;
}

// With dynamic light the ground light is packed into an opaque grey: 0.2 * 255 = 51 = 0x33, giving
// 0xFF333333, and 0.6 * 255 = 153 = 0x99. Without it the light is reset instead, with three values
// that depend on the brightness.
TEST_F(RaceCarFrame, CarLightFollowsThePlayersGroundLight) {
    RaceCar& player = NodedCar();
    RaceCar& ai = NodedCar();
    bool dynamic = true;
    std::vector<std::pair<uint32_t, float>> lights;
    std::vector<std::vector<float>> resets;
    GetRaceCarRaceHooks().dynamicLight = [&] { return dynamic; };
    GetRaceCarRaceHooks().setCarLight = [&](uint32_t colour, float u) { lights.emplace_back(colour, u); };
    GetRaceCarRaceHooks().resetCarLight = [&](float a, float b, float c) { resets.push_back({a, b, c}); };
    struct Case {
        float light;
        bool dynamicLight;
        uint32_t colour;
        float u;
        std::vector<float> reset;
    } cases[] = {
        {1.f, true, 0xFFFFFFFFu, 1.f, {}},
        {0.2f, true, 0xFF333333u, 0.95f, {}},
        {0.6f, true, 0xFF999999u, 1.f, {}},
        {1.f, false, 0, 0.f, {0.f, 1.f, 1.f}},
        {0.5f, false, 0, 0.f, {1.f, 0.75f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light);
        lights.clear();
        resets.clear();
        dynamic = c.dynamicLight;
        // Both cars are updated, yet exactly one call is expected below: the opponent must not
        // touch the light.
        for (RaceCar* car : {&player, &ai}) {
            for (auto& wheel : car->m_wheels) wheel.light[0] = wheel.light[1] = wheel.light[2] = c.light;
            // The current light starts equal to the light at the wheels, so the expected colour
            // does not depend on any blending between the two.
            for (float& g : car->m_groundLight) g = c.light;
            car->UpdateLighting();
        }
        EXPECT_FLOAT_EQ(player.m_groundLightTarget[1], c.light);
        if (c.dynamicLight) {
            ASSERT_EQ(lights.size(), 1u);
            EXPECT_EQ(lights[0].first, c.colour);
            EXPECT_NEAR(lights[0].second, c.u, 1e-6f);
        } else {
            EXPECT_TRUE(lights.empty());
            ASSERT_EQ(resets.size(), 1u);
            EXPECT_EQ(resets[0], c.reset);
        }
    }
}

TEST_F(RaceCarFrame, SimulationStepTimersAndShortcutDiscovery) {
    const auto circle = navloop::Circle(64, 10000.f);
    // A side route that leaves the circle at its point 3, passes a point of its own and rejoins at
    // point 6.
    std::vector<vector3df> route = {circle[3], {11000.f, 0.f, 2500.f}, circle[6]};
    ASSERT_TRUE(navloop::LoadLines({{"CENTER_ROUTE", circle}, {"gate_customspline", route}}));
    NavLineManager& nav = *NavLineManager::ManageInstance();
    const int side = nav.FindLineByName("gate_customspline");
    // The same index is used below for m_navLineUsed, so the side line must have been found and
    // must lie past the lower line numbers.
    ASSERT_GE(side, 8);
    RaceCar& player = AddCar();
    RaceCar& frozen = AddCar(LogicCar::kModeFrozen);
    frozen.m_raceTimeMs = 5;
    // A frozen car skips the step, so its race time stays at 5 and does not become 105.
    frozen.Update(100);
    EXPECT_EQ(frozen.m_raceTimeMs, 5);
    // 50 minus a step of 100 would be -50; the timer is expected to stop at 0.
    player.m_nitroTimers.pushMs = 50;
    player.m_recoveryMs = 1201;
    player.m_recoveryFlag = 1;
    player.m_navLine = side;
    // Position, line and point are set to agree, so the car really is on the side line when the
    // step looks for a discovery.
    player.SetPosition(nav.GetPoint(side, 2));
    player.m_navPoint = 2;
    player.Update(100);
    EXPECT_EQ(player.m_raceTimeMs, 100);
    EXPECT_EQ(player.m_timeAccumulators[0], 100);
    EXPECT_EQ(player.m_nitroTimers.pushMs, 0);
    EXPECT_EQ(player.m_recoveryFlag, 0);
    EXPECT_TRUE(player.m_navLineUsed[side]);
    EXPECT_EQ(Scripts->GetActionTotal(24), 1000);
    // Known to the profile from now on: no second award, on this or a later pass.
    player.Update(100);
    // Clears the mark on the line itself. The total staying at 1000 shows that the profile's
    // record alone prevents a second award.
    nav.GetLine(side)->discovered = 0;
    player.Update(100);
    EXPECT_EQ(Scripts->GetActionTotal(24), 1000);
    // A line index past the 33 flags is not recorded.
    player.m_navLine = 40;
    player.Update(10);
    // There is no value to compare; the point is that the update returns with such an index.
    SUCCEED();
}

TEST_F(RaceCarFrame, ControlsCopyThePlayersFloorAndNavigationFollowsTheLine) {
    ASSERT_TRUE(navloop::LoadCentreRoute(navloop::Circle(64, 10000.f)));
    RaceCar& player = AddCar();
    RaceCar& ai = AddCar();
    for (RaceCar* car : {&player, &ai}) {
        car->m_wheels[0].groundType = 1;
        car->m_wheels[0].onFloor = true;
        car->m_wheelLines[0] = 3;
        car->UpdateControls(33);
    }
    EXPECT_EQ(player.m_groundType, 1);
    EXPECT_EQ(player.m_groundSubType, 3);
    EXPECT_EQ(player.m_groundMaterial, 1);
    EXPECT_EQ(ai.m_groundType, 0);
    EXPECT_TRUE(player.IsOnFlaggedGround());
    // The lateral offset on the current line, except for frozen or halted cars.
    NavLineManager& nav = *NavLineManager::ManageInstance();
    // 300 units outside the circle of radius 10000, which gives an offset far from the marker
    // value of 1 used below.
    player.SetPosition(vector3df(10300.f, 0.f, 0.f));
    player.SetNavLine(0, true);
    const float lateral = nav.GetLateralOffset(0, player.m_navPoint, player.m_position);
    ASSERT_GT(std::fabs(lateral), 250.f);
    struct Case {
        int mode;
        bool halted;
        bool follows;
    } cases[] = {{LogicCar::kModePlayer, false, true}, {LogicCar::kModeRemote, false, true},
                 {LogicCar::kModePlayer, true, false}, {LogicCar::kModeFrozen, false, false},
                 {LogicCar::kModeShowroom, false, false}};
    for (const Case& c : cases) {
        player.m_controlMode = c.mode;
        player.m_stateWord = c.halted ? DrivingModel::kStateHalted : 0u;
        // A marker: a car that does not follow the line must still have 1 after the update.
        player.m_lateralOffset = 1.f;
        player.UpdateNavigation(33);
        EXPECT_FLOAT_EQ(player.m_lateralOffset, c.follows ? lateral : 1.f) << c.mode << c.halted;
    }
}

TEST_F(RaceCarFrame, ResetRestoresTheRaceFieldsAndChoosesTheControlMode) {
    RaceCar& player = AddCar();
    RaceCar& other = AddCar();
    // Every field starts from a value the reset has to change; m_bActionRecordFlag starts false
    // because its reset value is true.
    for (RaceCar* car : {&player, &other}) {
        car->m_bOutFlag = true;
        car->m_bDone = true;
        car->m_nitroTimers = {5.f, 10};
        car->m_racePosition = 4;
        car->m_takedownCount = 3;
        car->m_raceProgress = 9;
        car->m_collectedAmount = 2.f;
        car->m_checkpointCount = 2;
        car->m_raceTimeMs = 7;
        car->m_actionTimerMs = 7;
        car->m_actionValues[2] = 3;
        car->m_bActionFlags[0] = car->m_bActionFlags[1] = car->m_bActionFlags[2] = true;
        car->m_groundType = 1;
        car->m_groundMaterial = 4;
        car->m_groundSubType = 2;
        car->m_nitroFlickerMs = 3.f;
        car->m_bNitroStarted = car->m_bNitroLoopRunning = car->m_bNitroStopped = true;
        car->m_bNitroFlameShown = car->m_bNitroIntroPending = true;
        car->m_nitroLevel = 2;
        car->m_nitroBoostMs = 5;
        car->m_actionRecordA = car->m_actionRecordB = car->m_actionRecordC = 5.f;
        car->m_bActionRecordFlag = false;
        car->m_actionVec[0] = 5.f;
        car->m_eventCount = 2;
        car->m_shownRank = 3;
        car->m_actionTrafficFlags[1][6] = true;
        car->m_resetValues[0] = car->m_resetValues[1] = car->m_resetValues[2] = 1.f;
        // The last of the 33 flags, so a reset that stops one short is caught.
        car->m_navLineUsed[32] = true;
        car->m_emitterLevel[9] = 1.f;
        car->m_idleTimeMs = 0;
        car->m_boostTimeMs = 0;
        car->m_nitroFlameFirst = 1;
        car->m_actionScore = 8.f;
        car->m_actionHeight = 8.f;
        car->m_lap = 3;
        car->ResetRace();
        EXPECT_FALSE(car->m_bOutFlag);
        EXPECT_FALSE(car->m_bDone);
        EXPECT_EQ(car->m_nitroTimers.pushMs, 0);
        EXPECT_FLOAT_EQ(car->m_nitroTimers.speedThreshold, 0.f);
        EXPECT_EQ(car->m_racePosition, 1);
        // All the summed fields were set to positive numbers, so any one that kept its old value
        // pushes the total above 0.
        EXPECT_EQ(car->m_takedownCount + car->m_raceProgress + car->m_checkpointCount + car->m_raceTimeMs +
                      car->m_actionTimerMs + car->m_actionValues[2] + car->m_groundType + car->m_groundSubType +
                      car->m_nitroBoostMs + car->m_eventCount + car->m_nitroFlameFirst,
                  0);
        EXPECT_FLOAT_EQ(car->m_collectedAmount, 0.f);
        EXPECT_FALSE(car->m_bActionFlags[0] || car->m_bActionFlags[1] || car->m_bActionFlags[2]);
        EXPECT_EQ(car->m_groundMaterial, -1);
        EXPECT_FLOAT_EQ(car->m_nitroFlickerMs, -1.f);
        EXPECT_FALSE(car->m_bNitroStarted || car->m_bNitroLoopRunning || car->m_bNitroStopped ||
                     car->m_bNitroFlameShown || car->m_bNitroIntroPending);
        EXPECT_EQ(car->m_nitroLevel, -1);
        EXPECT_FLOAT_EQ(car->m_actionRecordA + car->m_actionRecordB + car->m_actionRecordC + car->m_actionVec[0] +
                            car->m_actionScore + car->m_actionHeight + car->m_emitterLevel[9],
                        0.f);
        EXPECT_TRUE(car->m_bActionRecordFlag);
        EXPECT_EQ(car->m_shownRank, -1);
        EXPECT_FALSE(car->m_actionTrafficFlags[1][6]);
        EXPECT_FLOAT_EQ(car->m_resetValues[0], 32.1f);
        EXPECT_FLOAT_EQ(car->m_resetValues[1], 32.f);
        EXPECT_FLOAT_EQ(car->m_resetValues[2], 0.f);
        EXPECT_FALSE(car->m_navLineUsed[32]);
        // These two do not go back to zero: 4001 and 1001 are the values a fresh race starts with.
        EXPECT_EQ(car->m_idleTimeMs, 4001);
        EXPECT_EQ(car->m_boostTimeMs, 1001);
        EXPECT_EQ(car->m_lap, 0);
    }
    // The control mode by the network rule.
    struct Case {
        // Off the network, index 0 gets mode 0 and the others 1. On it, an index below the player
        // count gets 2, apart from index 0; one beyond it gets 1 if AI fills the places and 3 if
        // not. Index 3 with 2 players shows both of the last two.
        bool network;
        int index, players;
        bool fill;
        int mode;
    } cases[] = {{false, 0, 1, false, 0}, {false, 3, 1, false, 1}, {true, 0, 4, false, 0}, {true, 2, 4, false, 2},
                 {true, 3, 2, true, 1},   {true, 3, 2, false, 3}};
    for (const Case& c : cases) {
        Network = c.network;
        GetRaceCarRaceHooks().networkPlayerCount = [&] { return c.players; };
        GetRaceCarRaceHooks().networkFillsWithAI = [&] { return c.fill; };
        EXPECT_EQ(RaceCar::ResetControlMode(c.index), c.mode) << c.network << c.index << c.players << c.fill;
    }
    Network = true;
    // The second car has index 1, which is below 2, so the reset must turn it into a remote car.
    GetRaceCarRaceHooks().networkPlayerCount = [] { return 2; };
    other.ResetRace();
    EXPECT_EQ(other.GetControlMode(), LogicCar::kModeRemote);
    // A remote car keeps its nitro reserve and meter reset values.
    other.m_resetValues[1] = other.m_resetValues[2] = 5.f;
    // The car is already remote from the reset above, so the 5 survives, where the earlier reset
    // of the same field gave 32.
    other.ResetRace();
    EXPECT_FLOAT_EQ(other.m_resetValues[1], 5.f);
}

// Start lines exist for slots 0 and 2 only, which leaves slot 3 free for the case without a line.
TEST_F(RaceCarFrame, PlaceOnStartLine) {
    const auto circle = navloop::Circle(64, 10000.f);
    ASSERT_TRUE(navloop::LoadLines({{"CENTER_ROUTE", circle},
                                    {"start0_customspline", {{9000.f, 0.f, 0.f}, {9000.f, 0.f, 500.f}, {9000.f, 0.f, 900.f}}},
                                    {"start2_customspline", {{10500.f, 0.f, 0.f}, {11000.f, 0.f, 0.f}, {11500.f, 0.f, 0.f}}}}));
    RaceCar& car = AddCar();
    // The rows build on each other: -1 keeps the current slot, which is 2 from the row before.
    // Slot 6 also ends as 2. With atEnd the car goes to the last point of the line, 11500 for slot
    // 2, and otherwise to the first, 10500.
    struct Case {
        int slot;
        bool atEnd;
        int gridAfter;
        vector3df at, facing;
    } cases[] = {
        {2, false, 2, {10500.f, 0.f, 0.f}, {1.f, 0.f, 0.f}},
        {-1, true, 2, {11500.f, 0.f, 0.f}, {1.f, 0.f, 0.f}},
        {6, false, 2, {10500.f, 0.f, 0.f}, {1.f, 0.f, 0.f}},
        {0, true, 0, {9000.f, 0.f, 900.f}, {0.f, 0.f, 1.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // A non-zero lap, so that the return to 0 is visible in each row.
        car.m_lap = 4;
        car.PlaceOnStartLine(c.slot, false, c.atEnd);
        EXPECT_EQ(car.m_gridSlot, c.gridAfter);
        EXPECT_NEAR(car.m_position.X, c.at.X, 1e-2f);
        EXPECT_NEAR(car.m_position.Z, c.at.Z, 1e-2f);
        // The car's own forward axis in world space must point along the start line.
        const vector3df forward = car.ToWorld(vector3df(0.f, 0.f, 1.f));
        EXPECT_NEAR(forward.X, c.facing.X, 1e-4f);
        EXPECT_NEAR(forward.Z, c.facing.Z, 1e-4f);
        EXPECT_EQ(car.m_navLine, NavLineManager::kFirstStartLine + c.gridAfter);
        EXPECT_EQ(car.m_lap, 0);
    }
    // The second argument leaves the position on the start line but puts the car's navigation on
    // the centre route.
    car.PlaceOnStartLine(2, true, false);
    EXPECT_EQ(car.m_navLine, NavLineManager::kCentreRoute);
    // A slot without a start line leaves the car where it is.
    car.PlaceOnStartLine(3, true, false);
    // The slot is stored even though nothing else happens; 10500 is where the previous call put
    // the car.
    EXPECT_EQ(car.m_gridSlot, 3);
    EXPECT_NEAR(car.m_position.X, 10500.f, 1e-2f);
    EXPECT_EQ(car.m_navLine, NavLineManager::kCentreRoute);
}

TEST_F(RaceCarFrame, FrameCopiesStateBitsAndPushesTheMaterialTuningOnce) {
    RaceCar& ai = NodedCar();
    // 0x20 is bit 5 of the state word, and bit 1 is clear. The flags start the other way round, so
    // the copy has to clear one bit as well as set the other.
    ai.m_stateWord = 0x20;
    ai.m_flags = CarModel::kFlagAlways | CarModel::kFlagStateBit1;
    ai.UpdateFrame(33, 0);
    EXPECT_EQ(ai.m_flags & (CarModel::kFlagStateBit1 | CarModel::kFlagStateBit5), CarModel::kFlagStateBit5);
    EXPECT_FLOAT_EQ(ai.m_appliedSpecularPower, 10.f);
    EXPECT_FLOAT_EQ(ai.m_appliedContrast, 1.f);
    // The flame update counts the time without a boost, once a frame; the animation switch
    // stops it.
    uint32_t& frame = GetGameRenderValues().frameCounter;
    const uint32_t savedFrame = frame;
    // Read after the first frame, so the 33 ms expected next come from one further update.
    const int idle = ai.m_idleTimeMs;
    // The flame update runs once per frame number, so without a new number the second call would
    // add nothing.
    ++frame;
    ai.UpdateFrame(33, 0);
    EXPECT_EQ(ai.m_idleTimeMs, idle + 33);
    CarAnimationSwitch = false;
    // The frame number moves on again, so an unchanged idle time can only come from the animation
    // switch.
    ++frame;
    ai.UpdateFrame(33, 0);
    CarAnimationSwitch = true;
    EXPECT_EQ(ai.m_idleTimeMs, idle + 33);
    // The counter is global, so the value from before the test is put back.
    frame = savedFrame;
}

} // namespace race_car_frame_test
