// The track objects around the race on scene files over the null driver: the navigation-line
// settings, the jump trigger and its camera positions, the sound triggers and zones, the weather
// zones and the grouped scenery.
#include "game/race/NavLoopSupport.h"
#include "game/track/SceneObjectSupport.h"

#include "track/NavLineManager.h"
#include "track/SceneObjectZoneTypes.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace track_object_zones_test {

using namespace sceneobjtest;
using racestate::SetCarSpeed;

// The id the fixture's lookup gives for SFX_ZONE. Variants count up from it, so a zone with three
// of them may play 30, 31 or 32.
constexpr int32_t kZoneSound = 30;

// Replaces the services a zone calls with lambdas that log each call in a vector. Tests drive the
// objects by hand, then compare the logs, clearing them between phases so that a comparison sees
// only its own phase. One-shot sounds are checked through Played, looping ones through Calls.
class TrackObjectZones : public SceneObjectFixture {
protected:
    void SetUp() override {
        SceneObjectFixture::SetUp();
        // The reference matters: the assignments below change the shared services, not a copy.
        // Most of the lambdas capture this, so they may only be called while the fixture lives.
        SceneObjectServices& s = GetSceneObjectServices();
        // Compares by content, not by pointer, so the name must not be null. An unlisted name
        // gives -1.
        s.findSoundId = [](const char* name) {
            const std::string n = name;
            return n == "SFX_PICKUP" ? 7 : n == "SFX_ZONE" ? kZoneSound : -1;
        };
        // The expectations run inside the callback, so every state change in every test here is
        // checked for argument 0 and force 1, and the test itself need only look at the states.
        s.changeState = [this](int state, int argument, int force) {
            States.push_back(state);
            EXPECT_EQ(argument, 0);
            EXPECT_EQ(force, 1);
        };
        s.setJumpPosition = [this](const vector3df& p) { JumpPositions.push_back(p); };
        // Setting Playing here closes the loop with isSoundPlaying: on its next update the zone is
        // told that its sound runs, and so moves it instead of starting it again.
        s.playLoopSound3D = [this](int32_t id, const vector3df&, float volume) {
            Calls.push_back("loop3d " + std::to_string(id));
            EXPECT_FLOAT_EQ(volume, 1.f);
            Playing = true;
        };
        s.playLoopSound = [this](int32_t id) {
            Calls.push_back("loop " + std::to_string(id));
            Playing = true;
        };
        s.setSoundPosition = [this](int32_t id, const vector3df&) { Calls.push_back("move " + std::to_string(id)); };
        // Logs the stop even when nothing plays, which lets the ambience test see stops sent to a
        // silent sound.
        s.stopSound = [this](int32_t id, int32_t fadeMs) {
            Calls.push_back("stop " + std::to_string(id) + " " + std::to_string(fadeMs));
            Playing = false;
        };
        // One flag answers for every id. That is enough while a test loops a single sound; a test
        // with two loops at once would need a flag per id.
        s.isSoundPlaying = [this](int32_t) { return Playing; };
        s.setWeather = [this](int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) { Weather.push_back({a, b, c, d, e}); };
        // Fixed seeds make the random choices repeat from run to run. The share of jumps and the
        // set of variants heard are both checked against such choices.
        SceneObjectType18::SetSeed(20261218);
        SceneObjectType21::SetSeed(5);
    }
    void TearDown() override {
        NavLineManager::ManageInstance(true);
        SceneObjectFixture::TearDown();
    }

    std::vector<int> States;
    // One entry per call, not per jump: a jump that matches two cameras adds two.
    std::vector<vector3df> JumpPositions;
    // Sound calls in the order made, as text: "loop3d 30", "loop 30", "move 30", or "stop 30 500"
    // with the fade time last.
    std::vector<std::string> Calls;
    std::vector<std::array<int32_t, 5>> Weather;
    bool Playing = false;
};

// ---- line settings ----

TEST_F(TrackObjectZones, LineSettingsAreWrittenByEachValuesKindAndMissingLinesAreSkipped) {
    // The lines must exist before the records load: the settings are checked right after Load,
    // with no update between, so loading is what looks the lines up by name and writes to them.
    ASSERT_TRUE(navloop::LoadLines({{"CENTER_ROUTE", navloop::Circle(32, 10000.f)},
                                    {"alpha_customspline", navloop::Circle(8, 12000.f)},
                                    {"beta_customspline", navloop::Circle(8, 14000.f)}}));
    NavLineManager& nav = *NavLineManager::ManageInstance();
    const int alpha = nav.FindLineByName("alpha_customspline");
    const int beta = nav.FindLineByName("beta_customspline");
    ASSERT_GE(alpha, 0);
    ASSERT_GE(beta, 0);
    // The values are line name, chance, shortcut name and discovered flag. The second record gives
    // booleans where a number and a text are usual, and the third names a line that does not exist
    // and must be passed over.
    Load<SceneObjectType15>(15, {MakeRecord(15, {}, {std::string("alpha_customspline"), 35, std::string("gate"), false}),
                                 MakeRecord(15, {}, {std::string("beta_customspline"), true, true, true}),
                                 MakeRecord(15, {}, {std::string("no_such_line"), 90, std::string("x"), true})});
    EXPECT_EQ(nav.GetLine(alpha)->choicePercent, 35);
    EXPECT_EQ(nav.GetLine(alpha)->shortcutName, "gate");
    EXPECT_EQ(nav.GetLine(alpha)->discovered, 0);
    EXPECT_EQ(nav.GetLine(beta)->choicePercent, 1) << "a boolean chance is 0 or 1";
    EXPECT_EQ(nav.GetLine(beta)->shortcutName, std::string(1, '\1')) << "a boolean name is its one character";
    EXPECT_EQ(nav.GetLine(beta)->discovered, 1);

    // A second load on the same line overwrites what the first one left: the chance goes from 1 to
    // 0 and the name from one character to empty.
    Load<SceneObjectType15>(15, {MakeRecord(15, {}, {std::string("beta_customspline"), false, false, false})});
    EXPECT_EQ(nav.GetLine(beta)->choicePercent, 0);
    EXPECT_EQ(nav.GetLine(beta)->shortcutName, "") << "a zero character is no condition";

    // The count of 0 must be stored as given, not replaced on loading. The record for the missing
    // line must not spill into beta, which keeps its -1.
    Load<SceneObjectType16>(16, {MakeRecord(16, {}, {std::string("alpha_customspline"), 0, 4, true}),
                                 MakeRecord(16, {}, {std::string("no_such_line"), 2, 1, false})});
    EXPECT_EQ(nav.GetLine(alpha)->trafficCount, 0) << "below 1 the traffic manager allows seven";
    EXPECT_EQ(nav.GetLine(alpha)->trafficModel, 4);
    EXPECT_EQ(nav.GetLine(alpha)->openLine, 1);
    EXPECT_EQ(nav.GetLine(beta)->trafficCount, -1) << "untouched";
}

// ---- the jump trigger ----

// A jump trigger: model, two unused texts, minimum speed, reset time, radius, camera id.
TrackObject* JumpRecord(int minimumKmh, int cameraId) {
    return MakeRecord(18, {}, {std::string("post.bdae"), std::string(""), std::string(""), minimumKmh, 1000, 500, cameraId});
}

// Calls OnTriggered directly, so no car has to move and no reset time has to pass between the
// thousands of passes.
TEST_F(TrackObjectZones, TheJumpTriggerFiresAboutOnceInSevenFastPassesAndNeverBelowItsSpeed) {
    RaceCar& car = AddCar();
    auto& cameras = Load<JumpCamPosition>(19, {MakeRecord(19, {1.f, 2.f, 3.f}, {std::string(""), 1}),
                                               MakeRecord(19, {4.f, 5.f, 6.f}, {std::string(""), 2}),
                                               MakeRecord(19, {7.f, 8.f, 9.f}, {std::string(""), 1})});
    // Three cases of camera id: 1 is carried by two cameras, 9 by none, and -1 asks for none.
    auto& jumps = Load<SceneObjectType18>(18, {JumpRecord(80, 1), JumpRecord(80, 9), JumpRecord(80, -1)});
    jumps.SetCameraPositions(&cameras);
    EXPECT_EQ(jumps.GetRange(0), 500);

    // Just under the minimum of 80. With a chance of one in seven, 500 passes would fire about 71
    // times if the speed were ignored, so an empty list is not luck.
    SetCarSpeed(car, 79.f);
    for (int k = 0; k < 500; ++k) jumps.OnTriggered(0, &car);
    EXPECT_TRUE(States.empty()) << "below the speed never";

    SetCarSpeed(car, 120.f);
    // One in seven of 2100 is 300, a share of 0.143. The bounds below accept 253 to 377 jumps.
    constexpr int kPasses = 2100;
    for (int k = 0; k < kPasses; ++k) jumps.OnTriggered(0, &car);
    const double share = static_cast<double>(States.size()) / kPasses;
    EXPECT_GT(share, 0.12);
    EXPECT_LT(share, 0.18);
    for (int state : States) EXPECT_EQ(state, SceneObjectType18::kJumpState);
    ASSERT_EQ(JumpPositions.size(), 2 * States.size()) << "two cameras carry id 1";
    EXPECT_EQ(JumpPositions.back(), vector3df(7.f, 8.f, 9.f)) << "the last match wins";

    // No camera with the id, or none asked: the state still changes, the camera keeps its place.
    const size_t positions = JumpPositions.size();
    States.clear();
    // These 600 calls should give about 86 state changes, while the number of jump positions must
    // not grow at all.
    for (int k = 0; k < 300; ++k) {
        jumps.OnTriggered(1, &car);
        jumps.OnTriggered(2, &car);
    }
    EXPECT_FALSE(States.empty());
    EXPECT_EQ(JumpPositions.size(), positions);

    States.clear();
    // The two flags are raised one at a time, because either alone must keep the trigger quiet.
    Multiplayer = true;
    for (int k = 0; k < 300; ++k) jumps.OnTriggered(0, &car);
    Multiplayer = false;
    NetworkGame = true;
    for (int k = 0; k < 300; ++k) jumps.OnTriggered(0, &car);
    EXPECT_TRUE(States.empty()) << "never in a multiplayer race";
}

// ---- sound triggers and zones ----

TEST_F(TrackObjectZones, ASoundTriggerSoundsForThePlayerAndFiresSilentlyForOthers) {
    RaceCar& player = AddCar();
    RaceCar& rival = AddCar();
    auto& triggers = Load<SceneObjectType9>(9, {MakeRecord(9, {0.f, 0.f, 0.f}, {0, false, 100, std::string("post.bdae"), 300,
                                                                               std::string("SFX_ZONE")})});
    rival.SetPosition(vector3df(0.f, 0.f, 200.f));
    // An elapsed time of 0 keeps the reset time from running down, so the trigger is still in its
    // fired state after the third update.
    for (int k = 0; k < 3; ++k) triggers.Update(9, 0, &rival);
    EXPECT_EQ(triggers.GetItem(0)->state, 3) << "the computer car fired it";
    EXPECT_TRUE(Played.empty());
    player.SetPosition(vector3df(0.f, 0.f, 200.f));
    // Four steps of 50 let the reset time run out and the trigger arm and fire again. The single
    // entry in Played shows both that the rival left no sound and that the player got just one.
    for (int k = 0; k < 4; ++k) triggers.Update(9, 50, &player);
    EXPECT_EQ(Played, std::vector<int32_t>{kZoneSound}) << "re-armed after its reset time, then the player's sound";
}

// A sound zone: model, sound, variants, minimum speed, reset time, looping flag; radius 10 x scale x.
TrackObject* SoundZoneRecord(int variants, int minimumKmh, bool looping, float scaleX = 50.f) {
    TrackObject* record = MakeRecord(21, {0.f, 0.f, 0.f}, {std::string("post.bdae"), std::string("SFX_ZONE"), variants,
                                                          minimumKmh, 0, looping});
    // Must be set before the record is loaded, since the range comes from it: the default 50 gives
    // 10 x 50 = 500.
    record->m_scale.X = scaleX;
    return record;
}

TEST_F(TrackObjectZones, ALoopingZoneNeverPlaysTwiceAtOnce) {
    RaceCar& player = AddCar();
    // No variants means the plain id 30, and the minimum of -1 lets a car through whose speed is
    // never set.
    auto& zones = Load<SceneObjectType21>(21, {SoundZoneRecord(0, -1, true)});
    EXPECT_EQ(zones.GetRange(0), 500);
    EXPECT_TRUE(zones.IsAlwaysVisible(0));
    EXPECT_TRUE(zones.IsAlwaysHidden());
    const std::string id = std::to_string(kZoneSound);
    struct Step {
        float z;
        std::vector<std::string> calls;
    } steps[] = {
        {900.f, {}},                   // outside: the zone arms
        {400.f, {"loop3d " + id}},     // in: plays
        {300.f, {"move " + id}},       // still in: only moves
        {100.f, {"move " + id}},
        {600.f, {"stop " + id + " 500"}}, // out: stops with a fade
        {700.f, {}},
        {0.f, {"loop3d " + id}},       // in again: plays again
    };
    // One update per step, with Playing carried over from the step before. That is why 400 starts
    // the sound while 300 and 100, also inside the 500 range, only move it.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.z);
        Calls.clear();
        player.SetPosition(vector3df(0.f, 0.f, step.z));
        zones.Update(21, 16, &player);
        EXPECT_EQ(Calls, step.calls);
        EXPECT_EQ(zones.GetItem(0)->state, 1) << "a looping zone never fires";
    }
    EXPECT_TRUE(Played.empty());
    Calls.clear();
    // The last step left the car at the centre with the sound running, so the reset has something
    // to stop.
    zones.ResetInstances();
    EXPECT_EQ(Calls, std::vector<std::string>{"stop " + id + " 500"}) << "the restart stops what plays";
    EXPECT_FALSE(zones.IsLoopPlaying(0));
}

TEST_F(TrackObjectZones, AOneShotZonePlaysAVariantAndASlowCarTheSoundChosenLast) {
    RaceCar& player = AddCar();
    auto& zones = Load<SceneObjectType21>(21, {SoundZoneRecord(3, 100, false)});
    // Stands outside for four updates so that a zone fired by the previous pass can arm again,
    // then enters for a single update. Without the wait outside, a later pass could find the zone
    // still fired and add no sound.
    auto pass = [&](float kmh) {
        SetCarSpeed(player, kmh);
        player.SetPosition(vector3df(0.f, 0.f, 900.f));
        for (int k = 0; k < 4; ++k) zones.Update(21, 16, &player);
        player.SetPosition(vector3df(0.f, 0.f, 100.f));
        zones.Update(21, 16, &player);
    };
    pass(50.f);
    ASSERT_EQ(Played.size(), 1u);
    EXPECT_EQ(Played.back(), kZoneSound) << "before any fast pass: the first variant";
    std::set<int32_t> seen;
    // With three equally likely variants, the chance that 30 fast passes miss a given one is about
    // 5 in a million.
    for (int k = 0; k < 30; ++k) {
        pass(150.f);
        seen.insert(Played.back());
        // Copied before the slow pass, which adds its own entry to Played.
        const int32_t chosen = Played.back();
        pass(50.f);
        EXPECT_EQ(Played.back(), chosen) << "a slow car plays the sound chosen last";
    }
    EXPECT_EQ(seen, (std::set<int32_t>{kZoneSound, kZoneSound + 1, kZoneSound + 2}));
}

TEST_F(TrackObjectZones, AmbienceZonesStartTheirSoundOnceAndAlwaysSendTheirStop) {
    RaceCar& player = AddCar();
    // The last value decides whether the zone starts or stops the sound. A scale of 20 gives a
    // range of 200, so 150 is inside and 250 outside.
    auto ambience = [](bool start) {
        TrackObject* record = MakeRecord(22, {0.f, 0.f, 0.f}, {std::string("post.bdae"), std::string("SFX_ZONE"), 0, 0, 0, start});
        record->m_scale.X = 20.f;
        return record;
    };
    auto& starts = Load<SceneObjectType22>(22, {ambience(true)});
    auto& stops = Load<SceneObjectType22>(22, {ambience(false)});
    const std::string id = std::to_string(kZoneSound);
    player.SetPosition(vector3df(0.f, 0.f, 150.f));
    for (int k = 0; k < 3; ++k) starts.Update(22, 16, &player);
    EXPECT_EQ(Calls, std::vector<std::string>{"loop " + id}) << "started once, then it plays";
    Calls.clear();
    // Three updates give two stops because the first only arms the zone. The first stop clears
    // Playing and the second is sent all the same.
    for (int k = 0; k < 3; ++k) stops.Update(22, 16, &player);
    EXPECT_EQ(Calls, (std::vector<std::string>{"stop " + id + " 100", "stop " + id + " 100"}));
    Calls.clear();
    stops.Update(22, 16, &player);
    EXPECT_EQ(Calls, std::vector<std::string>{"stop " + id + " 100"}) << "not playing: the stop still goes";
    player.SetPosition(vector3df(0.f, 0.f, 250.f));
    Calls.clear();
    starts.Update(22, 16, &player);
    stops.Update(22, 16, &player);
    EXPECT_TRUE(Calls.empty()) << "outside 10 x scale";
    EXPECT_EQ(starts.GetItem(0)->state, 1) << "never fires";
}

// ---- weather zones ----

TEST_F(TrackObjectZones, AWeatherZoneChangesTheWeatherOnlyForAFastCarButAnyCarOfThePlayerConsumesIt) {
    RaceCar& player = AddCar();
    // After the model come the five weather values, then minimum speed 90, range 400 and reset
    // time 1000. The speeds of 60 and 130 used below lie on either side of the minimum.
    auto& zones = Load<SceneObjectType23>(
        23, {MakeRecord(23, {0.f, 0.f, 0.f}, {std::string("post.bdae"), 2, 60, 800, 75, 4, 90, 400, 1000})});
    EXPECT_EQ(zones.GetRange(0), 400);
    player.SetPosition(vector3df(0.f, 0.f, 100.f));
    SetCarSpeed(player, 60.f);
    for (int k = 0; k < 3; ++k) zones.Update(23, 16, &player);
    EXPECT_TRUE(Weather.empty());
    EXPECT_EQ(zones.GetItem(0)->state, 3) << "consumed by the slow car";
    SetCarSpeed(player, 130.f);
    // Half of the reset time of 1000: the car is now fast enough, but the zone is still used up.
    zones.Update(23, 500, &player);
    EXPECT_TRUE(Weather.empty()) << "until its reset time";
    for (int k = 0; k < 3; ++k) zones.Update(23, 500, &player);
    ASSERT_EQ(Weather.size(), 1u);
    EXPECT_EQ(Weather[0], (std::array<int32_t, 5>{2, 60, 800, 75, 4})) << "the five values in order";
}

// In a network race every player's car runs the zones on this device, but the weather is this
// screen's: another player's car that passes a zone first neither switches it nor uses the zone up
// (the snow of a zone that car had used up would stay on this screen for a lap, and on the podium).
TEST_F(TrackObjectZones, AnotherPlayersCarNeitherChangesTheWeatherNorConsumesTheZone) {
    RaceCar& player = AddCar();
    RaceCar& other = AddCar(2);
    auto& zones = Load<SceneObjectType23>(
        23, {MakeRecord(23, {0.f, 0.f, 0.f}, {std::string("post.bdae"), 0, 50, 1000, 90, 3, -1, 400, 30000})});
    other.SetPosition(vector3df(0.f, 0.f, 100.f));
    SetCarSpeed(other, 130.f);
    // These updates arm the zone but must not fire it, which is why the player's single update
    // below is enough to change the weather.
    for (int k = 0; k < 3; ++k) zones.Update(23, 16, &other);
    EXPECT_TRUE(Weather.empty());
    EXPECT_EQ(zones.GetItem(0)->state, 1) << "still armed";
    player.SetPosition(vector3df(0.f, 0.f, 100.f));
    SetCarSpeed(player, 130.f);
    zones.Update(23, 16, &player);
    ASSERT_EQ(Weather.size(), 1u);
    EXPECT_EQ(Weather[0][0], 0) << "the player's own car switches the snow off";
}

// ---- grouped scenery ----

TEST_F(TrackObjectZones, SceneryGroupsShowWholeHaveTheirOwnViewDistanceAndChooseTheStartPhase) {
    // With the camera at the origin, the z of each object is its distance.
    AddCamera(vector3df(0.f, 0.f, 0.f));
    // Group 5: one member near, one beyond its 1000-unit view distance; group 6 far alone.
    auto& scenery = Load<SceneObjectType13>(
        13, {MakeRecord(13, {0.f, 0.f, 500.f}, {false, std::string("post.bdae"), std::string(""), 5, 10, true}),
             MakeRecord(13, {0.f, 0.f, 4000.f}, {false, std::string("post.bdae"), std::string(""), 5, 10, false}),
             MakeRecord(13, {0.f, 0.f, 5000.f}, {false, std::string("post.bdae"), std::string(""), 6, 10, false}),
             MakeRecord(13, {0.f, 0.f, 20000.f}, {false, std::string("post.bdae"), std::string(""), 7, -1, false})});
    // Ranges are compared squared. The value 10 in the record means 1000 units, and -1 falls back
    // to 30000, whose square is 9.0e8.
    EXPECT_FLOAT_EQ(scenery.GetVisibleRangeSq(0, {}), 1000.f * 1000.f);
    EXPECT_FLOAT_EQ(scenery.GetVisibleRangeSq(3, {}), 9.0e8f);
    scenery.UpdateVisibility();
    EXPECT_TRUE(scenery.GetItem(0)->node->isVisible());
    EXPECT_TRUE(scenery.GetItem(1)->node->isVisible()) << "drawn with its group";
    EXPECT_FALSE(scenery.GetItem(2)->node->isVisible());
    EXPECT_TRUE(scenery.GetItem(3)->node->isVisible()) << "-1: 30000 units";

    // In this mode the last value of the record decides, not the distance: object 3 was visible a
    // moment ago and is now hidden because its flag is false.
    Mode = 1;
    scenery.UpdateVisibility();
    EXPECT_TRUE(scenery.GetItem(0)->node->isVisible()) << "shown in the start and outro";
    EXPECT_FALSE(scenery.GetItem(3)->node->isVisible());

    RaceCar& car = AddCar();
    car.SetPosition(vector3df(0.f, 0.f, 500.f));
    Mode = 2;
    // The car stands right on the first object, and three updates were enough to fire the sound
    // trigger and the weather zone, so a state still at 1 means that scenery does not react.
    for (int k = 0; k < 3; ++k) scenery.Update(13, 16, &car);
    EXPECT_EQ(scenery.GetItem(0)->state, 1) << "scenery never triggers";
}

} // namespace track_object_zones_test
