// The racing page on a recording game: the HUD buttons' mouse events become key bits, touch
// slots and steering; the nitro gauge runs levels and the super nitro; the camera button cycles
// the race view.
#include "menus/RaceHudPage.h"

#include "menus/DriveControls.h"

#include "core/DebugKeys.h"
#include "core/KeyState.h"
#include "menus/T_SWFMovie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace race_hud_test {

// Stand-ins for the HUD movie's characters: distinct addresses the page only compares.
alignas(8) char g_characterStore[16][8];
// The index must stay below 16, the number of rows in the store. RecordingEnv hands out 0 to 10 as
// HUD characters, and 12 serves as a character that is not on the HUD.
swfplayer::character* fakeCharacter(int i) { return reinterpret_cast<swfplayer::character*>(g_characterStore[i]); }

// A car held in plain fields: a test sets what the getters return, and what the page writes is
// kept, so the gauge drained in one frame is the gauge the page reads back in the next.
class RecordingCar : public RaceHudCar {
public:
    float gauge = 0.f;
    // -1 means that no nitro level is running; the running levels count up from 0.
    int32_t level = -1;
    float factor = 1.f;
    float speed = 100.f;
    int32_t status = 0;
    int32_t displayed = -1;
    bool superFlag = false;
    float wheel = 0.f;
    int boostTimerClears = 0;
    int32_t viewClass = 0;
    int32_t announced = -1;
    float steeringShown = 0.f;
    // Keeps each requested level in call order, -2 included, although -2 never reaches the level
    // field. Tests compare the whole list, so a repeated or extra call fails them.
    std::vector<int32_t> levelsSet;

    float NitroGauge() const override { return gauge; }
    void SetNitroGauge(float g) override { gauge = g; }
    int32_t NitroLevel() const override { return level; }
    // Two values are special: -2 raises the super nitro flag and leaves the level alone, and -1
    // stops the level and lowers the flag. The sequence -2, 2 therefore ends with level 2 running
    // and superFlag still true.
    void SetNitroLevel(int32_t l) override {
        levelsSet.push_back(l);
        if (l == -2) {
            superFlag = true;
            return;
        }
        if (l == -1) superFlag = false;
        level = l;
    }
    float NitroDurationFactor() const override { return factor; }
    float Speed() const override { return speed; }
    int32_t RaceStatus() const override { return status; }
    void SetDisplayedNitro(int32_t v) override { displayed = v; }
    void SetSuperNitroFlag(bool on) override { superFlag = on; }
    void SetWheelSteering(float v) override { wheel = v; }
    void ClearBoostTimer() override { ++boostTimerClears; }
    int32_t ViewClass() const override { return viewClass; }
    void SetAnnouncedView(int32_t v) override { announced = v; }
    float SteeringShown() const override { return steeringShown; }
};

// Stands in for the rest of the game around the page. Public fields are either inputs a test sets
// before a call or logs it reads afterwards, so the page's effects can be checked without a movie,
// sound or a race.
class RecordingEnv : public RaceHudEnv {
public:
    RaceHudCharacters hud;
    RecordingCar car;
    // When false, PlayerCar returns null, which the page has to accept in its calls.
    bool hasCar = true;
    int32_t scheme = 0;
    std::vector<std::pair<uint32_t, bool>> keys;
    std::map<int, uint32_t> keyWords; // KeyState word -> bits
    bool editor = false;
    bool network = false;
    int32_t time = 0;
    // Tests that leave the page set this to the state taking over before Deactivate, and put 42
    // back before Activate.
    int32_t stateId = 42;
    // One entry per touch, null when that touch holds nothing. HeldControllerCharacter indexes it
    // directly, so indices run from 0 to 3.
    swfplayer::character* held[4] = {};
    std::vector<swfplayer::character*> halfScreenEvents;
    std::vector<std::pair<swfplayer::character*, std::pair<int, int>>> positions;
    std::map<swfplayer::character*, float> rotations;
    // The wheel's centre that UpdateWheelCentre reports. With a scale of 1, a touch at 150, 150 is
    // thus 50 right of the centre and 50 below it.
    float centreX = 100.f, centreY = 100.f;
    std::vector<std::pair<bool, bool>> pauseEffects;
    int boostPostEffects = 0;
    int postEffectResets = 0;
    bool soundPlaying = false;
    std::vector<int32_t> sounds;
    int playerControlEnables = 0;
    std::vector<bool> trafficEnabled;
    int32_t cameraView = 0;
    bool alternateFlag = false;
    int32_t alternateView = -1;
    int saves = 0;
    std::vector<int32_t> viewModes;
    int presetSteps = 0;
    int wins = 0;
    int externalHuds = 0;

    // The indices given here are the values of the Button enum below; changing one without the
    // other makes the event table press the wrong button.
    RecordingEnv() {
        hud.wheel = fakeCharacter(0);
        hud.brake = fakeCharacter(1);
        hud.brakeIcon = fakeCharacter(2);
        hud.nitro = fakeCharacter(3);
        hud.nitroIcon = fakeCharacter(4);
        hud.pedalBrake = fakeCharacter(5);
        hud.pedalBrakeRight = fakeCharacter(6);
        hud.nitro2 = fakeCharacter(7);
        hud.pedal = fakeCharacter(8);
        hud.info = fakeCharacter(9);
        hud.igm = fakeCharacter(10);
    }

    const RaceHudCharacters& Characters() override { return hud; }
    RaceHudCar* PlayerCar() override { return hasCar ? &car : nullptr; }
    int32_t ControlScheme() override { return scheme; }
    // Logs the key bit with its direction in the order sent, and tests compare that order as well
    // as the contents.
    void SendKey(uint32_t bit, bool down) override { keys.emplace_back(bit, down); }
    // Indexing the map creates a missing word as 0, so a word no test has set reads as no keys
    // down.
    bool TestKey(int word, uint32_t mask) override { return (keyWords[word] & mask) != 0; }
    bool HudEditorOpen() override { return editor; }
    bool NetworkGame() override { return network; }
    bool CameraAnnounceSuppressed() override { return false; }
    int32_t GameTime() override { return time; }
    int32_t CurrentStateId() override { return stateId; }
    // Together with MovieSize this makes the movie twice the screen on both axes, so a missing
    // screen-to-movie conversion shows up in the icon's position.
    void ScreenSize(int32_t& w, int32_t& h) override {
        w = 480;
        h = 320;
    }
    // Leaves the point as it is: the touch coordinates in these tests are already in the screen's
    // orientation.
    void RotateToOrientation(int& x, int& y) override {
        (void)x;
        (void)y;
    }
    void MovieSize(int32_t& w, int32_t& h) override {
        w = 960;
        h = 640;
    }
    swfplayer::character* HeldControllerCharacter(int index) override { return held[index]; }
    void HalfScreenButtonEvent(swfplayer::character* button) override { halfScreenEvents.push_back(button); }
    void SetCharacterPosition(swfplayer::character* clip, int x, int y) override {
        positions.push_back({clip, {x, y}});
    }
    // Reports the offset in twips, twenty to a pixel, and gives the same offset for every clip.
    void CharacterTranslation(swfplayer::character* clip, float& x, float& y) override {
        (void)clip;
        x = 400.f; // 20 pixels
        y = 200.f; // 10 pixels
    }
    void SetCharacterRotation(swfplayer::character* clip, float radians) override { rotations[clip] = radians; }
    void SetCharacterPressed(swfplayer::character* clip, bool on) override { pressed[clip] = on; }
    // The last pressed look given to each character. A character never set reads as false through
    // the map's indexing.
    std::map<swfplayer::character*, bool> pressed;
    void UpdateWheelCentre(float& x, float& y) override {
        x = centreX;
        y = centreY;
    }
    void SetPauseEffect(bool on, bool count) override { pauseEffects.emplace_back(on, count); }
    void StartBoostPostEffects() override { ++boostPostEffects; }
    void ResetPostEffects() override { ++postEffectResets; }
    // Answers only for the empty gauge sound, so the flag cannot silence any other sound the page
    // asks about.
    bool SoundPlaying(int32_t id) override { return soundPlaying && id == GP_RaceHud::kEmptyGaugeSound; }
    void PlaySoundAtPlayer(int32_t id) override { sounds.push_back(id); }
    void EnablePlayerControlAll() override { ++playerControlEnables; }
    void SetTrafficEnabled(bool enabled) override { trafficEnabled.push_back(enabled); }
    void SetExternalLayout(int32_t layout) override { (void)layout; }
    int32_t CameraView() override { return cameraView; }
    void SetCameraView(int32_t view) override { cameraView = view; }
    bool AlternateViewFlag() override { return alternateFlag; }
    void SetAlternateCameraView(int32_t view) override { alternateView = view; }
    void SaveProfile() override { ++saves; }
    void ApplyCameraViewMode(int32_t mode) override { viewModes.push_back(mode); }
    void NextCameraPreset() override { ++presetSteps; }
    void WinRace() override { ++wins; }
    void RefreshExternalHud() override { ++externalHuds; }
};

// Gives each test one page on one recording game. The page class has static state, such as what
// IsNitroActive reads, so it is reset on both sides of a test. The members are built before SetUp
// runs, which makes the reset in TearDown the one that precedes the next page's constructor.
class RaceHud : public ::testing::Test {
protected:
    void SetUp() override { GP_RaceHud::ResetStatics(); }
    void TearDown() override { GP_RaceHud::ResetStatics(); }

    // Delivers one event to the page and keeps its handled flag. Most handlers only latch state,
    // so a test usually has to call page.Update before the car or the sent keys change.
    void Mouse(swfplayer::character* ch, int kind, int touch) {
        MenuEvent event;
        event.character = ch;
        event.type = kind;
        event.controller = touch;
        page.OnFlashMouseEvent(&event);
        lastHandled = event.handled;
    }

    RecordingEnv env;
    // Must stay declared after env, because it is built with env's address and has to be destroyed
    // first.
    GP_RaceHud page{&env};
    bool lastHandled = false;
};

using Keys = std::vector<std::pair<uint32_t, bool>>;

struct MouseStep {
    int button; // index into the fake characters
    // The event type. In these tests 4 is a press, 6 a release, 7 a release outside, 8 a roll
    // over, 9 a roll out, 10 a drag over, 11 a drag out and 1 a loss of focus.
    int kind;
    int touch;
};

struct EventRow {
    const char* name;
    int32_t scheme;
    std::vector<MouseStep> steps;
    Keys keys; // sent by one Update after the steps
    // The finger expected in each slot after the steps, or -1 when no finger holds it.
    int32_t brakeTouch, leftTouch, rightTouch, nitroTouch;
    // Nitro sends no key bit, so this flag is the only trace of it besides the touch slot: the
    // nitro rows expect an empty key list.
    bool nitro;
};

enum Button { kWheel = 0, kBrake = 1, kNitro = 3, kPedalBrake = 5, kPedalBrakeRight = 6, kNitro2 = 7, kPedal = 8 };

// Each row feeds events to a new page and then runs one frame. Keys go out in Update and not in
// the event handler, so a press and release within the same frame send nothing. Scheme 3 turns the
// brake and nitro halves into left and right, while the separate brake pedals and second nitro
// button keep their actions. Lifting one of two fingers that hold brakes lets go of the brake
// altogether.
TEST_F(RaceHud, ButtonEventsLatchKeyBitsAndTouchSlots) {
    const EventRow rows[] = {
        {"pedal press", 0, {{kPedal, 4, 0}}, {{1, true}}, -1, -1, -1, -1, false},
        {"pedal drag over then roll out", 0, {{kPedal, 10, 0}, {kPedal, 9, 0}}, {}, -1, -1, -1, -1, false},
        {"brake half screen", 0, {{kBrake, 4, 1}}, {{2, true}}, 1, -1, -1, -1, false},
        {"brake in scheme 3 steers left", 3, {{kBrake, 4, 1}}, {{4, true}}, -1, 1, -1, -1, false},
        {"nitro in scheme 3 steers right", 3, {{kNitro, 10, 2}}, {{8, true}}, -1, -1, 2, -1, false},
        {"nitro in scheme 0", 0, {{kNitro, 4, 2}}, {}, -1, -1, -1, 2, true},
        {"second nitro button in scheme 3", 3, {{kNitro2, 4, 3}}, {}, -1, -1, -1, 3, true},
        {"pedal brake in scheme 3 brakes", 3, {{kPedalBrake, 4, 0}}, {{2, true}}, 0, -1, -1, -1, false},
        {"brake pressed twice sends once", 0, {{kPedalBrakeRight, 4, 0}, {kPedalBrakeRight, 10, 0}}, {{2, true}},
         0, -1, -1, -1, false},
        {"brake focus out of its touch", 0, {{kBrake, 4, 1}, {kBrake, 1, 1}}, {}, -1, -1, -1, -1, false},
        {"brake release outside of its touch", 0, {{kBrake, 4, 1}, {kBrake, 7, 1}}, {}, -1, -1, -1, -1, false},
        {"left released by its touch", 3, {{kBrake, 4, 1}, {kBrake, 6, 1}}, {}, -1, -1, -1, -1, false},
        {"two fingers on two brakes, one lifted", 0, {{kPedalBrake, 4, 0}, {kPedalBrakeRight, 4, 1},
                                                      {kPedalBrakeRight, 6, 1}},
         {}, -1, -1, -1, -1, false},
        {"roll over changes no key", 0, {{kPedal, 8, 0}}, {}, -1, -1, -1, -1, false},
        {"right released by its touch", 3, {{kNitro, 4, 2}, {kNitro, 6, 2}}, {}, -1, -1, -1, -1, false},
        {"accelerate and left together", 3, {{kPedal, 4, 0}, {kBrake, 4, 1}}, {{4, true}, {1, true}}, -1, 1, -1, -1,
         false},
    };
    for (const EventRow& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingEnv e;
        e.scheme = row.scheme;
        // An empty gauge keeps the nitro rows from starting a level, so they test only the latched
        // flag and touch.
        e.car.gauge = 0.f;
        e.soundPlaying = true;
        // The fixture resets the statics once per test, not once per row, so each row has to do it
        // before building its own page.
        GP_RaceHud::ResetStatics();
        GP_RaceHud p(&e);
        for (const MouseStep& step : row.steps) {
            MenuEvent event;
            event.character = fakeCharacter(step.button);
            event.type = step.kind;
            event.controller = step.touch;
            p.OnFlashMouseEvent(&event);
            EXPECT_TRUE(event.handled);
        }
        p.Update(33);
        // The order matters here: in the row that accelerates and steers together, the left bit 4
        // goes out before the accelerate bit 1.
        EXPECT_EQ(e.keys, row.keys);
        EXPECT_EQ(p.m_brakeTouch, row.brakeTouch);
        EXPECT_EQ(p.m_leftTouch, row.leftTouch);
        EXPECT_EQ(p.m_rightTouch, row.rightTouch);
        EXPECT_EQ(p.m_nitroTouch, row.nitroTouch);
        EXPECT_EQ(p.m_bNitro, row.nitro);
        // A second frame sends nothing new: keys go out only when they change.
        e.keys.clear();
        p.Update(33);
        EXPECT_TRUE(e.keys.empty());
    }
}

// Neither an unknown character nor a null one may be claimed by the page, even for a release, so
// that others can still treat the event as theirs.
TEST_F(RaceHud, AnEventOnAnotherCharacterIsNotHandled) {
    Mouse(fakeCharacter(12), 4, 0);
    EXPECT_FALSE(lastHandled);
    Mouse(nullptr, 6, 0);
    EXPECT_FALSE(lastHandled);
}

TEST_F(RaceHud, TheWheelTurnsToTheFingerAndSteersTheCar) {
    // The page starts with the scale for a 480 wide screen, 2.39. A scale of 1 lets the touch
    // coordinates be compared directly with the centre.
    page.m_scaleX = page.m_scaleY = 1.f;
    Mouse(env.hud.wheel, 4, 0);
    // Right of the centre and as far below: s = cos 45 degrees.
    page.OnTouch(1, 150, 150, 0);
    page.Update(33);
    const float s = std::sqrt(0.5f);
    // Steering is the horizontal offset divided by the distance from the centre: 50 / 70.71 =
    // 0.7071. The drawn wheel turns by the arcsine of that, 45 degrees, about 0.785 radians.
    EXPECT_NEAR(env.car.wheel, s, 1e-4f);
    EXPECT_NEAR(env.rotations[env.hud.wheel], std::asin(s), 1e-4f);
    // Straight left of the centre: full lock.
    page.OnTouch(1, 10, 100, 0);
    page.Update(33);
    EXPECT_NEAR(env.car.wheel, -1.f, 1e-5f);
    // The scale of the screen applies before the centre is taken off.
    page.m_scaleX = 2.f;
    // 60 x 2 - 100 = 20, right of the centre, hence full right. Without the scale, or with the
    // centre taken off first, the offset would be negative and the sign would flip.
    page.OnTouch(1, 60, 100, 0);
    page.Update(33);
    EXPECT_NEAR(env.car.wheel, 1.f, 1e-5f);
    // Another finger moving does not steer.
    page.OnTouch(1, 10, 100, 1);
    page.Update(33);
    EXPECT_NEAR(env.car.wheel, 1.f, 1e-5f);
    // Lifting the finger centres the wheel.
    Mouse(env.hud.wheel, 6, 0);
    page.Update(33);
    EXPECT_FALSE(page.m_bSteering);
    EXPECT_EQ(env.car.wheel, 0.f);
    EXPECT_EQ(env.rotations[env.hud.wheel], 0.f);
}

// The drawn wheel takes its angle from the car's SteeringShown, and the pedals take their pressed
// look from the held keys. Both brake pedals light up together, as either one brakes.
TEST_F(RaceHud, TheWheelAndPedalsFollowTheKeysWhileNoFingerHoldsThem) {
    page.Activate();
    struct Row {
        float steering;    // the car's own steering, as a fraction of the wheel's turn
        uint32_t heldKeys; // the held-keys word
        float rotation;
        // The second row goes past full lock: -1.5 is limited to -1 before the arcsine, which is
        // undefined beyond that, and gives a quarter turn left, about -1.571 radians.
        bool accelerate, brake;
    } rows[] = {
        {0.5f, GP_RaceHud::kKeyAccelerate | GP_RaceHud::kKeyRight, std::asin(0.5f), true, false},
        {-1.5f, GP_RaceHud::kKeyBrake | GP_RaceHud::kKeyLeft, std::asin(-1.f), false, true},
        {0.f, 0u, 0.f, false, false},
    };
    for (const Row& row : rows) {
        env.car.steeringShown = row.steering;
        // Word 1 is the one for keys held down, as opposed to the words for keys just pressed or
        // released.
        env.keyWords[1] = row.heldKeys;
        page.Update(33);
        EXPECT_NEAR(env.rotations[env.hud.wheel], row.rotation, 1e-5f) << row.steering;
        EXPECT_EQ(env.pressed[env.hud.pedal], row.accelerate) << row.heldKeys;
        EXPECT_EQ(env.pressed[env.hud.pedalBrake], row.brake) << row.heldKeys;
        EXPECT_EQ(env.pressed[env.hud.pedalBrakeRight], row.brake) << row.heldKeys;
    }
    // A finger on the wheel steers it: the car's own steering does not turn it away.
    page.m_scaleX = page.m_scaleY = 1.f;
    Mouse(env.hud.wheel, 4, 0);
    // The finger is level with the centre and 50 to its right, so it asks for full right lock,
    // about 1.571 radians. Following the car's -0.5 instead would give about -0.524.
    page.OnTouch(1, 150, 100, 0);
    env.car.steeringShown = -0.5f;
    page.Update(33);
    EXPECT_NEAR(env.rotations[env.hud.wheel], std::asin(1.f), 1e-5f);
}

TEST_F(RaceHud, AFingerSlidOffTheWheelAndLiftedOutsideStillDropsTheSteering) {
    Mouse(env.hud.wheel, 4, 0);
    page.OnTouch(1, 150, 100, 0);
    page.Update(33);
    ASSERT_TRUE(page.m_bSteering);
    // Sliding off marks the finger as outside but keeps the steering, so a thumb that drifts off
    // the wheel does not lose it. The release that follows may land on any character and must
    // still be noticed.
    Mouse(env.hud.wheel, 11, 0);
    EXPECT_TRUE(page.m_bFingerOutside);
    // The release lands on the pedal: the pedal's rule runs, then the outside rule drops the wheel.
    Mouse(env.hud.pedal, 7, 0);
    EXPECT_TRUE(lastHandled);
    EXPECT_FALSE(page.m_bSteering);
    EXPECT_EQ(page.m_steeringTouch, -1);
    EXPECT_FALSE(page.m_bFingerOutside);
    page.Update(33);
    EXPECT_EQ(env.car.wheel, 0.f);
    // Rolling back over the wheel clears the outside flag without dropping anything.
    Mouse(env.hud.wheel, 10, 1);
    Mouse(env.hud.wheel, 9, 1);
    Mouse(env.hud.wheel, 8, 1);
    EXPECT_FALSE(page.m_bFingerOutside);
    // The wheel differs from the pedal here: in the event table a roll out lets go of the pedal,
    // but the wheel stays held.
    EXPECT_TRUE(page.m_bSteering);
}

// A button already down when racing starts sends no new press event, so Activate asks which
// character each touch holds and sends the keys itself, before any Update.
TEST_F(RaceHud, ActivateTakesButtonsHeldThroughTheCountdown) {
    env.held[0] = env.hud.pedal;
    env.held[2] = env.hud.pedalBrake;
    page.Activate();
    EXPECT_EQ(env.keys, (Keys{{2, true}, {1, true}}));
    // Held buttons set the action without claiming a touch slot, and -1 is what lets a release by
    // another finger clear them below.
    EXPECT_EQ(page.m_brakeTouch, -1);
    EXPECT_EQ(env.playerControlEnables, 1);
    EXPECT_EQ(env.trafficEnabled, std::vector<bool>{true});
    // A release by a finger that holds no slot clears the held brake.
    env.keys.clear();
    Mouse(env.hud.pedalBrake, 6, 3);
    page.Update(33);
    // Only the brake goes up. The accelerator was not released, its state has not changed, and so
    // nothing is sent for it.
    EXPECT_EQ(env.keys, (Keys{{2, false}}));
    // Scheme 3: the held brake and nitro buttons steer.
    RecordingEnv e;
    e.scheme = 3;
    e.network = true;
    e.held[1] = e.hud.brake;
    e.held[3] = e.hud.nitro;
    GP_RaceHud p(&e);
    p.Activate();
    EXPECT_EQ(e.keys, (Keys{{4, true}, {8, true}}));
    // Traffic is switched off in a network game and on in a single one, as the first page in this
    // test shows.
    EXPECT_EQ(e.trafficEnabled, std::vector<bool>{false});
}

TEST_F(RaceHud, TheBrakeIconFollowsItsFingerOnTheHalfScreenButton) {
    Mouse(env.hud.brake, 4, 1);
    page.OnTouch(0, 240, 160, 1);
    page.Update(33);
    ASSERT_EQ(env.halfScreenEvents, std::vector<swfplayer::character*>{env.hud.brake});
    // 240 / 480 x 960 - 20, 160 / 320 x 640 - 10.
    ASSERT_EQ(env.positions.size(), 1u);
    EXPECT_EQ(env.positions[0].first, env.hud.brakeIcon);
    EXPECT_EQ(env.positions[0].second, std::make_pair(460, 310));
    // Scheme 3 has no half-screen buttons.
    env.scheme = 3;
    env.halfScreenEvents.clear();
    page.Update(33);
    EXPECT_TRUE(env.halfScreenEvents.empty());
}

TEST_F(RaceHud, TheEmptyGaugeSoundPlaysOncePerPressAndOnlyWithNoLevelRunning) {
    env.car.gauge = 10.f;
    Mouse(env.hud.nitro, 4, 0);
    // Five frames with the button held must give one sound: the page reacts to the press, not to
    // the button being down.
    for (int i = 0; i < 5; ++i) page.Update(33);
    EXPECT_EQ(env.sounds, std::vector<int32_t>{GP_RaceHud::kEmptyGaugeSound});
    Mouse(env.hud.nitro, 6, 0);
    page.Update(33);
    Mouse(env.hud.nitro, 4, 0);
    page.Update(33);
    EXPECT_EQ(env.sounds.size(), 2u);
    // Not while the sound still plays, nor with a level running.
    Mouse(env.hud.nitro, 6, 0);
    page.Update(33);
    env.soundPlaying = true;
    Mouse(env.hud.nitro, 4, 0);
    page.Update(33);
    env.soundPlaying = false;
    Mouse(env.hud.nitro, 6, 0);
    page.Update(33);
    // None of the presses so far started a level, because 10 units are less than the 16 a level
    // reserves.
    EXPECT_TRUE(env.car.levelsSet.empty());
    // With a level running, a press short of gauge stays silent.
    env.car.gauge = 20.f;
    Mouse(env.hud.nitro, 4, 0);
    page.Update(33);
    Mouse(env.hud.nitro, 6, 0);
    page.Update(33);
    ASSERT_EQ(env.car.level, 0);
    // The first level has reserved 16 of the 20 units. About 4 are left, too few for another
    // level, so this press neither raises the level nor plays the sound.
    Mouse(env.hud.nitro, 4, 0);
    page.Update(33);
    EXPECT_EQ(env.sounds.size(), 2u);
    EXPECT_EQ(env.car.levelsSet, std::vector<int32_t>{0});
}

TEST_F(RaceHud, ANitroLevelDrainsTheGaugeAsItsTimeRunsAndMakesItWholeAtTheEnd) {
    env.car.gauge = 50.3f;
    Mouse(env.hud.nitro, 4, 0);
    page.Update(300);
    EXPECT_EQ(env.car.levelsSet, std::vector<int32_t>{0});
    EXPECT_EQ(env.car.boostTimerClears, 1);
    EXPECT_TRUE(page.m_bNitroInProgress);
    EXPECT_EQ(page.m_nitroRemainingMs, 2700);
    // 16 units reserved; 10 % of the time gone: 1.6 units used.
    EXPECT_NEAR(env.car.gauge, 50.3f - 1.6f, 1e-3f);
    // The display drops the fraction instead of rounding: the gauge is at 48.7 and 48 is shown.
    EXPECT_EQ(env.car.displayed, 48);
    page.Update(1200);
    // 1500 of the 3000 ms have now run, so half of the 16 reserved units are gone: 50.3 - 8 =
    // 42.3.
    EXPECT_NEAR(env.car.gauge, 50.3f - 8.f, 1e-3f);
    EXPECT_TRUE(GP_RaceHud::IsNitroActive());
    // Holding the button fires no second level; the end makes the gauge whole.
    page.Update(1500);
    EXPECT_EQ(page.m_nitroRemainingMs, 0);
    // The gauge stood at 42.3 before this frame. The frame that ends the level takes off the
    // fraction and leaves 42.
    EXPECT_NEAR(env.car.gauge, 42.f, 1e-5f);
    EXPECT_EQ(env.car.levelsSet, (std::vector<int32_t>{0, -1}));
    EXPECT_FALSE(page.m_bNitroInProgress);
    // A finished car keeps its displayed value.
    env.car.status = 2;
    env.car.displayed = 7;
    Mouse(env.hud.nitro, 6, 0);
    page.Update(33);
    Mouse(env.hud.nitro, 4, 0);
    page.Update(33);
    // The new press still has 42 units to draw on, but with race status 2 the displayed number is
    // no longer updated.
    EXPECT_EQ(env.car.displayed, 7);
}

TEST_F(RaceHud, BrakingEndsTheNitroLevelAtOnce) {
    env.car.gauge = 60.f;
    Mouse(env.hud.nitro, 4, 0);
    page.Update(33);
    ASSERT_EQ(env.car.level, 0);
    // Another finger presses the brake while finger 0 still holds nitro, so the end of the level
    // comes from the brake and not from a released button.
    Mouse(env.hud.pedalBrake, 4, 1);
    page.Update(33);
    EXPECT_EQ(env.car.level, -1);
    EXPECT_EQ(page.m_nitroRemainingMs, 0);
}

TEST_F(RaceHud, EachPressFiresTheNextLevelAndAFourthOnlyAtAGaugeOfOneHundred) {
    env.car.gauge = 80.f;
    // The expected log after each press. The first three each add a level, and the fourth adds
    // nothing because the gauge is below 100.
    const std::vector<std::vector<int32_t>> afterPress = {{0}, {0, 1}, {0, 1, 2}, {0, 1, 2}};
    for (const std::vector<int32_t>& levels : afterPress) {
        Mouse(env.hud.nitro2, 4, 0);
        page.Update(1);
        EXPECT_EQ(env.car.levelsSet, levels);
        Mouse(env.hud.nitro2, 6, 0);
        page.Update(1);
    }
    // The boost times add up; each ms runs (level + 1) ms of them: 1+1, 2+2, 3+3, 3+3.
    EXPECT_EQ(page.m_nitroRemainingMs, 9000 - 18);
    env.car.gauge = 100.f;
    Mouse(env.hud.nitro2, 4, 0);
    page.Update(1);
    EXPECT_EQ(env.car.levelsSet, (std::vector<int32_t>{0, 1, 2, 3}));
}

// Runs twice, each time with a new page and reset statics: once ended by the brake, once by a
// negative speed.
TEST_F(RaceHud, AFullGaugeStartsSuperNitroThatBrakingOrReversingEnds) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        RecordingEnv e;
        e.car.gauge = GP_RaceHud::kGaugeFull;
        GP_RaceHud::ResetStatics();
        GP_RaceHud p(&e);
        MenuEvent press;
        press.character = e.hud.nitro;
        press.type = 4;
        p.OnFlashMouseEvent(&press);
        p.Update(33);
        EXPECT_TRUE(p.m_bSuperNitro);
        // The flag request -2 comes first and is followed by the actual level, 2, so super nitro
        // skips levels 0 and 1.
        EXPECT_EQ(e.car.levelsSet, (std::vector<int32_t>{-2, 2}));
        EXPECT_EQ(e.pauseEffects, (std::vector<std::pair<bool, bool>>{{true, true}}));
        // The super nitro drains (level 2: three times the frame's time).
        p.Update(100);
        EXPECT_TRUE(e.car.superFlag);
        p.Update(100);
        // A 100 ms frame counts as 300 ms at level 2, so the drain is 16 x 300 / 3000 = 1.6 and
        // the gauge reads 94.4.
        EXPECT_NEAR(e.car.gauge, 96.f - 16.f * 300.f / 3000.f, 1e-3f);
        if (reverse) {
            e.car.speed = -3.f;
        } else {
            MenuEvent brake;
            brake.character = e.hud.pedalBrake;
            brake.type = 4;
            // Finger 1, because the nitro press kept the event's own controller value and the
            // brake should come from another finger.
            brake.controller = 1;
            p.OnFlashMouseEvent(&brake);
        }
        p.Update(33);
        EXPECT_FALSE(p.m_bSuperNitro);
        EXPECT_EQ(e.pauseEffects.back(), std::make_pair(false, false));
    }
}

// On leaving, the page looks at which state comes next and either keeps super nitro for its return
// or ends it. Keeping it and keeping its look are separate choices: 44 keeps the boost but drops
// the look, 46 keeps both, and 43 and 48 keep neither.
TEST_F(RaceHud, SuperNitroOutlivesTheTakedownViewButNoOtherInterruption) {
    struct Row {
        int32_t next;
        bool kept;
        bool boostLookOff;
    };
    const Row rows[] = {{44, true, true}, {46, true, false}, {43, false, true}, {48, false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.next);
        RecordingEnv e;
        e.car.gauge = GP_RaceHud::kGaugeFull;
        GP_RaceHud::ResetStatics();
        GP_RaceHud p(&e);
        MenuEvent press;
        press.character = e.hud.nitro;
        press.type = 4;
        p.OnFlashMouseEvent(&press);
        p.Update(33);
        ASSERT_TRUE(p.m_bSuperNitro);
        // Starting super nitro has already logged its effect, so the log is cleared to leave only
        // what Deactivate does.
        e.pauseEffects.clear();
        e.stateId = row.next;
        p.Deactivate();
        EXPECT_EQ(p.m_bSuperNitro, row.kept);
        EXPECT_EQ(e.postEffectResets, 1);
        // An empty log means the look was left on. Otherwise the last entry must be the call that
        // switches it off.
        EXPECT_EQ(!e.pauseEffects.empty() && e.pauseEffects.back() == std::make_pair(false, false), row.boostLookOff);
        e.car.levelsSet.clear();
        e.stateId = 42;
        p.Activate();
        // Coming back with super nitro kept restarts the boost effects and sets level 2 again. If
        // it was ended, Activate sets no level at all.
        EXPECT_EQ(e.boostPostEffects, row.kept ? 1 : 0);
        EXPECT_EQ(e.car.levelsSet, row.kept ? std::vector<int32_t>{2} : std::vector<int32_t>{});
    }
}

TEST_F(RaceHud, TheCameraButtonCyclesTheViewsAndIgnoresQuickPresses) {
    env.car.viewClass = 1;
    env.alternateFlag = true;
    struct Press {
        int32_t time;
        int32_t view;
        int32_t mode;
    };
    // Views 1, 2, 0 with class 1's modes; a press 999 ms after a switch changes nothing.
    const Press presses[] = {{0, 1, 32}, {999, 1, 32}, {1000, 2, 3}, {2500, 0, 6}, {3000, 0, 6}, {3500, 1, 32}};
    for (const Press& press : presses) {
        SCOPED_TRACE(press.time);
        env.time = press.time;
        page.RequestCameraSwitch();
        page.Update(33);
        // The request is cleared even when the press comes too soon, so an ignored press is
        // dropped and not carried out later.
        EXPECT_FALSE(page.m_bCameraRequested);
        EXPECT_EQ(env.cameraView, press.view);
        EXPECT_EQ(env.alternateView, press.view);
        EXPECT_EQ(env.viewModes.back(), press.mode);
    }
    // Six presses, two of them ignored, give four mode changes and as many profile saves; an
    // ignored press must not write the profile.
    EXPECT_EQ(env.viewModes.size(), 4u);
    EXPECT_EQ(env.saves, 4);
    // In a network game the car announces the view.
    env.network = true;
    env.time = 10000;
    page.RequestCameraSwitch();
    page.Update(33);
    // The last press left view 1, so the next one is 2, and that is the value announced.
    EXPECT_EQ(env.car.announced, 2);
}

TEST_F(RaceHud, KeysSetNitroAndRunTheDebugActionsOnlyWithTheDebugKeys) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "with the debug keys" : "a player's run");
        // This setting outlives the fixture, so it is switched off again at the end to keep other
        // tests from running with debug keys.
        SetDebugKeysEnabled(debug);
        // Both passes share one page and one recording game, so the counts of the first must not
        // carry into the second.
        env.presetSteps = env.wins = env.externalHuds = 0;
        page.m_bCameraRequested = false;
        env.car.gauge = 60.f;
        env.keyWords[KeyState::Released] = 0;
        env.keyWords[KeyState::Pressed] = GP_RaceHud::kKeySpace;
        page.OnKey(0, 0);
        EXPECT_TRUE(page.m_bNitro);
        env.keyWords[KeyState::Pressed] = 0;
        // All the keys are released at once: nitro and the camera request must respond in both
        // passes, the other three only with debug keys on.
        env.keyWords[KeyState::Released] = GP_RaceHud::kKeySpace | GP_RaceHud::kKeyA | GP_RaceHud::kKeyW |
                                          GP_RaceHud::kKeyF | GP_RaceHud::kKeyCamera;
        page.OnKey(2, 0);
        EXPECT_FALSE(page.m_bNitro);
        EXPECT_TRUE(page.m_bCameraRequested);
        // W wins the race, A steps the camera presets, F refreshes the external HUD: developers' keys.
        EXPECT_EQ(env.presetSteps, debug ? 1 : 0);
        EXPECT_EQ(env.wins, debug ? 1 : 0);
        EXPECT_EQ(env.externalHuds, debug ? 1 : 0);
    }
    SetDebugKeysEnabled(false);
}

TEST_F(RaceHud, TheLayoutEditorStopsTheControls) {
    env.editor = true;
    Mouse(env.hud.pedal, 4, 0);
    page.Update(33);
    EXPECT_TRUE(env.keys.empty());
}

// The scales are tied to particular widths, and the two axes can differ, as at 1024. A width
// without an entry, such as 800, leaves both at 1.
TEST_F(RaceHud, ScreenScaleByWidth) {
    struct Row {
        int32_t width;
        float x, y;
    };
    const Row rows[] = {{480, 2.39f, 2.39f}, {960, 1.19f, 1.19f}, {1024, 1.17f, 1.f},
                        {1280, 1.07f, 1.f},  {2048, 1.f, 1.f},    {800, 1.f, 1.f}};
    for (const Row& row : rows) {
        float x = 0.f, y = 0.f;
        GP_RaceHud::ScaleForWidth(row.width, x, y);
        EXPECT_FLOAT_EQ(x, row.x) << row.width;
        EXPECT_FLOAT_EQ(y, row.y) << row.width;
    }
    // The page was built on the 480 wide screen of RecordingEnv and therefore already has that
    // scale without an explicit call.
    EXPECT_FLOAT_EQ(page.m_scaleX, 2.39f);
}

// The on-screen controls the tutorial and the controls page name for the mouse and a touch screen
// are the buttons that do each action on this page, in every control scheme: a press on each sets
// the action's flag.
TEST_F(RaceHud, TheOnScreenControlsNamedForEachActionAreTheButtonsThatDoIt) {
    // Translates a named control into this page's character. An unknown name gives null, which the
    // assertion below reports, so a newly added control must be entered here too.
    auto character = [](const RaceHudCharacters& hud, ScreenControl c) -> swfplayer::character* {
        switch (c) {
        case ScreenControl::Wheel: return hud.wheel;
        case ScreenControl::Pedal: return hud.pedal;
        case ScreenControl::BrakePedal: return hud.pedalBrake;
        case ScreenControl::LeftSide: return hud.brake;
        case ScreenControl::RightSide: return hud.nitro;
        case ScreenControl::NitroButton: return hud.nitro2;
        default: return nullptr;
        }
    };
    int pressed = 0;
    for (int32_t scheme = 0; scheme < 4; ++scheme) {
        for (DriveDevice device : {DriveDevice::Mouse, DriveDevice::Touch}) {
            for (DriveAction action : {DriveAction::Accelerate, DriveAction::Brake, DriveAction::Steer, DriveAction::Nitro}) {
                const std::vector<BoundControl> controls = BoundControls(action, device, scheme);
                ASSERT_FALSE(controls.empty());
                for (size_t k = 0; k < controls.size(); ++k) {
                    // An action may also be bound to something that is not on the screen, and this
                    // page has no character to press for that.
                    if (controls[k].kind != BoundControl::Kind::Screen) continue;
                    SCOPED_TRACE(testing::Message() << "scheme " << scheme << " action " << static_cast<int>(action));
                    // A new page for each press, so that a flag can only come from the button
                    // being tested.
                    RecordingEnv fresh;
                    fresh.scheme = scheme;
                    GP_RaceHud hudPage{&fresh};
                    MenuEvent event;
                    event.character = character(fresh.hud, static_cast<ScreenControl>(controls[k].code));
                    ASSERT_NE(event.character, nullptr);
                    event.type = 4;
                    hudPage.OnFlashMouseEvent(&event);
                    ++pressed;
                    switch (action) {
                    case DriveAction::Accelerate: EXPECT_TRUE(hudPage.m_bAccelerate); break;
                    case DriveAction::Brake: EXPECT_TRUE(hudPage.m_bBrake); break;
                    case DriveAction::Nitro: EXPECT_TRUE(hudPage.m_bNitro); break;
                    default:
                        // The wheel, or the two halves: left first, then right.
                        EXPECT_TRUE(controls.size() == 1 ? hudPage.m_bSteering : (k == 0 ? hudPage.m_bLeft : hudPage.m_bRight));
                        break;
                    }
                }
            }
        }
    }
    // Guards against the loop passing without testing anything: there are 32 combinations of
    // scheme, device and action, and more than half that number must have led to a press.
    EXPECT_GT(pressed, 16);
}

// Takes the page through its whole cycle with a null car while fingers hold nitro and the wheel,
// so the code that would normally change the car is reached.
TEST_F(RaceHud, NoPlayerCarStillRunsTheButtonsWithoutACrash) {
    env.hasCar = false;
    Mouse(env.hud.nitro, 4, 0);
    Mouse(env.hud.wheel, 4, 1);
    page.OnTouch(0, 10, 10, 1);
    page.Activate();
    page.Update(33);
    page.RequestCameraSwitch();
    page.Update(33);
    page.Deactivate();
    // The camera switch still works without a car: the single request applies one view mode, 3,
    // and the frame without a request applies none.
    EXPECT_EQ(env.viewModes, std::vector<int32_t>{3});
}

} // namespace race_hud_test
