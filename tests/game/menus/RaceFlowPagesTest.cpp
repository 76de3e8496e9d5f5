// The race chain's pages on a recording game with its own clock: the preview's end and skip, the
// intro line, the countdown's start sound, the crash views' times and slow motion, the takedown's
// nitro, the network waits and the tutorial's pages.
#include "menus/RaceFlowPages.h"

#include "core/KeyState.h"
#include "menus/T_SWFMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace race_flow_test {

// This storage holds no character object. Its address serves as the button's identity, so it may
// be compared but must not be read through.
alignas(8) char g_skipButton[8];
swfplayer::character* skipButton() { return reinterpret_cast<swfplayer::character*>(g_skipButton); }

// Plays the game for the pages. Some fields are answers that a test sets beforehand, others record
// what a page asked for, and log keeps the relative order of the calls that write to it. Nothing
// moves by itself: sounds, fader, camera and countdown change state when the test says so.
// Overrides with empty bodies are calls no test here looks at.
class RecordingEnv : public RaceFlowEnv {
public:
    bool network = false;
    std::vector<int32_t> states;
    // The crash, takedown, camera cut and slow motion tests advance by this frame time, not by the
    // argument of Update.
    int32_t frameMs = 33;
    std::map<int, uint32_t> keyWords;
    std::vector<int32_t> sounds;
    std::set<int32_t> playing;
    std::vector<std::pair<int32_t, int32_t>> stopped;
    std::vector<std::pair<int32_t, int32_t>> carSounds;
    std::vector<int32_t> remarks;
    std::vector<std::vector<int32_t>> fades;
    // The tests use 2 for a fader still running and 3 for one that has faded out. StartFade leaves
    // this value alone.
    int32_t fader = 0;
    std::vector<int32_t> slowMotion;
    bool skipShown = false;
    int32_t raceMode = 0;
    bool onlineNotice = false;
    int countdowns = 0;
    bool countdownFinished = false;
    std::vector<bool> paused;
    int pauseRequests = 0;
    int32_t raceType = 0;
    int32_t raceSetup = 0;
    int32_t trackLocation = 3;
    std::set<int32_t> voicesPlayed;
    int32_t scheme = 0;
    bool schemeSeen = false, raceTypeSeen = false;
    int32_t engineType = 8;
    std::vector<std::string> log;
    bool cameraFinished = false;
    bool allReady = false;
    int connectionLost = 0;
    int skipBroadcasts = 0;
    int32_t victim = 2;
    float gauge = 55.5f;
    int32_t level = 1;
    // Together with the -9 below, a value the takedown test never saves, so a restore that didn't
    // happen can't pass for a correct one.
    float restoredGauge = -1.f;
    int32_t restoredLevel = -9;
    bool hasMovie = true;
    std::vector<std::pair<std::string, std::string>> tutorialPages;
    std::vector<bool> tutorialShown;

    bool NetworkGame() override { return network; }
    void ChangeState(int32_t id, bool force, bool reenter) override {
        (void)force;
        (void)reenter;
        states.push_back(id);
    }
    int32_t GameTime() override { return 0; }
    int32_t FrameTimeMs() override { return frameMs; }
    uint32_t KeyWord(int word) override { return keyWords[word]; }
    // The handle is the sound's id, which lets a test mark a sound as playing by inserting its id.
    // Playing a sound does not insert it.
    int32_t PlaySound(int32_t id) override {
        sounds.push_back(id);
        return id;
    }
    bool SoundPlaying(int32_t handle) override { return playing.count(handle) != 0; }
    void StopSound(int32_t handle, int32_t fadeMs) override { stopped.emplace_back(handle, fadeMs); }
    void PlaySoundAtCar(int32_t id, int32_t car) override { carSounds.emplace_back(id, car); }
    void FollowCarWithSound(int32_t, int32_t) override {}
    void PlayRemark(int32_t baseId) override { remarks.push_back(baseId); }
    void PlayCrashSound(int32_t car) override { log.push_back("crash sound " + std::to_string(car)); }
    void StartFade(int32_t delayMs, int32_t durationMs, int32_t from, int32_t to) override {
        fades.push_back({delayMs, durationMs, from, to});
    }
    int32_t FaderState() override { return fader; }
    void SetSlowMotion(int32_t factor) override { slowMotion.push_back(factor); }
    void SetSkipShown(bool shown) override { skipShown = shown; }
    const void* SkipButton() override { return skipButton(); }
    bool SkipShown() override { return skipShown; }
    int32_t RaceMode() override { return raceMode; }
    void SetOnlineNotice(bool on) override { onlineNotice = on; }
    void SetRaceLoaded() override {}
    // The arguments are checked here, so each test that reaches the countdown also proves its five
    // steps of one second.
    void SetCountdown(int32_t steps, int32_t stepMs) override {
        EXPECT_EQ(steps, 5);
        EXPECT_EQ(stepMs, 1000);
        ++countdowns;
    }
    // Reading the flag clears it, so one finished countdown is reported to the page a single time.
    bool TakeCountdownFinished() override {
        const bool was = countdownFinished;
        countdownFinished = false;
        return was;
    }
    void SetPaused(bool p) override { paused.push_back(p); }
    void RequestRacePause() override { ++pauseRequests; }
    int32_t RaceType() override { return raceType; }
    int32_t RaceSetup() override { return raceSetup; }
    int32_t TrackLocation() override { return trackLocation; }
    bool VoicePlayed(int32_t id) override { return voicesPlayed.count(id) != 0; }
    void SetVoicePlayed(int32_t id) override { voicesPlayed.insert(id); }
    int32_t ControlScheme() override { return scheme; }
    // One flag answers for every scheme, and the next one for every race type; the number asked
    // about is ignored.
    bool ControlTutorialSeen(int32_t) override { return schemeSeen; }
    bool RaceTypeTutorialSeen(int32_t) override { return raceTypeSeen; }
    std::string Text(uint32_t id) override { return "text " + std::to_string(id); }
    DriveDevice Device() override { return device; }
    int32_t DeviceControlType(DriveDevice) override { return scheme; }
    DriveDevice device = DriveDevice::Touch;
    int32_t CarCount() override { return 3; }
    // Only parameter 8 of car 0 gives the engine type. A page asking for another car or parameter
    // gets 0 and would choose a different start sound.
    int32_t CarParam(int32_t car, int32_t n) override { return car == 0 && n == 8 ? engineType : 0; }
    void RestartTrack() override { log.push_back("restart"); }
    void ResetRaceForPreview() override { log.push_back("reset for preview"); }
    void ResetRaceStats() override { log.push_back("race stats"); }
    // Fills in three values so that the release can log how many it was handed back.
    void HoldCarsOnStartLine(std::vector<int32_t>& saved, int32_t, int32_t, int32_t) override {
        saved = {0, 0, 3};
        log.push_back("hold cars");
    }
    void ReleaseCarsFromStartLine(const std::vector<int32_t>& saved, int32_t, int32_t, int32_t) override {
        log.push_back("release cars " + std::to_string(saved.size()));
    }
    void SendCarControl() override { log.push_back("car control"); }
    void SetTraffic(bool on) override { log.push_back(on ? "traffic on" : "traffic off"); }
    void ResetTrophies() override {}
    void EnableCarsWithoutControl() override {}
    void StartTrackStartSequence() override {}
    void StartLapClocks() override { log.push_back("lap clocks"); }
    void EnablePlayerControlAndNavLines() override { log.push_back("player control"); }
    void PrepareTutorialCars(std::vector<int32_t>& saved) override { saved = {0, 0, 0}; }
    void RestoreTutorialCars(const std::vector<int32_t>&) override { log.push_back("tutorial cars back"); }
    void PlayStartLights(int32_t mode) override { log.push_back("lights " + std::to_string(mode)); }
    void ResetFrameRateAverage() override {}
    void ShowCameraAnimation(int32_t) override {}
    void HideCameraAnimation(int32_t n) override { log.push_back("hide animation " + std::to_string(n)); }
    void StartCameraAnimationAtLineEnd(int32_t n) override { log.push_back("animation " + std::to_string(n)); }
    bool CameraAnimationFinished() override { return cameraFinished; }
    void ResetActiveCamera() override {}
    void SetUpRaceCameras() override { log.push_back("race cameras"); }
    void SetActiveCameraViewMode(int32_t) override {}
    bool AllPlayersReady() override { return allReady; }
    void RaiseConnectionLost() override { ++connectionLost; }
    void BroadcastSkipPreview() override { ++skipBroadcasts; }
    void TellNetworkRaceStarted() override { log.push_back("network started"); }
    void RequestClockSync() override {}
    bool StartCheckPasses() override { return false; }
    int32_t TakedownVictim() override { return victim; }
    void BeginCrashView(int32_t car, int32_t durationMs, bool wreck) override {
        log.push_back("crash view " + std::to_string(car) + " " + std::to_string(durationMs) + (wreck ? " wreck" : ""));
    }
    void EndWreck() override { log.push_back("respawn"); }
    void EndTakedown(int32_t v) override { log.push_back("victim respawn " + std::to_string(v)); }
    float PlayerNitroGauge() override { return gauge; }
    int32_t PlayerNitroLevel() override { return level; }
    void RestorePlayerNitro(float g, int32_t l) override {
        restoredGauge = g;
        restoredLevel = l;
    }
    void HoldPlayerForTakedown(bool) override {}
    // The takedown view uses up nitro meanwhile: the page must put back what it saved.
    void HalveCarVelocity(int32_t) override {
        gauge = 3.f;
        level = -1;
    }
    void FadeTrackColour(int32_t which, bool on) override {
        log.push_back("track colour " + std::to_string(which) + (on ? " on" : " off"));
    }
    void BeginCameraCut() override { log.push_back("cut"); }
    void EndCameraCut() override { log.push_back("cut end"); }
    void ShowPlayerCar() override {}
    bool CameraBlendFinished() override { return true; }
    void CaptureWorkingViewAndBlend(int32_t blendMs, int32_t mode) override {
        log.push_back("capture " + std::to_string(blendMs) + " " + std::to_string(mode));
    }
    bool HasHudMovie() override { return hasMovie; }
    void ShowTutorial(bool shown) override { tutorialShown.push_back(shown); }
    void SetTutorialPage(const std::string& title, const std::string& body) override {
        tutorialPages.emplace_back(title, body);
    }
    void HideTouchToSkipText() override {}
};

// Without a character the event stands for a click beside every button. The tests use kind 2 for a
// click and kind 6 for a release.
MenuEvent event(int kind, swfplayer::character* ch = nullptr) {
    MenuEvent e;
    e.type = kind;
    e.character = ch;
    return e;
}

// Two conditions must both hold before the preview ends: the camera flight is over and the intro
// no longer plays. The page then fades for 1000 ms from 250 to 1 and moves to state 40 once the
// fader reports 3, not when the fade is requested.
TEST(RacePreview, EndsByItselfAfterTheFlyOverAndTheIntroThenFadesBeforeTheTutorial) {
    RecordingEnv env;
    GP_RaceStart page(&env);
    page.Activate();
    ASSERT_EQ(env.sounds, std::vector<int32_t>{90});
    // The recording game doesn't mark sounds as playing, so the test has to; without this line the
    // intro would count as finished at once.
    env.playing.insert(90);
    page.UpdateScene(33);
    EXPECT_TRUE(env.skipShown);
    // The fly-over ended, the intro still speaks: the preview goes on.
    env.cameraFinished = true;
    page.UpdateScene(33);
    EXPECT_TRUE(env.fades.empty());
    env.playing.clear();
    page.UpdateScene(33);
    ASSERT_EQ(env.fades, (std::vector<std::vector<int32_t>>{{0, 1000, 250, 1}}));
    // No state change until the fader has faded out.
    env.fader = 2;
    page.UpdateScene(33);
    EXPECT_TRUE(env.states.empty());
    env.fader = 3;
    page.UpdateScene(33);
    EXPECT_EQ(env.states, std::vector<int32_t>{40});
    page.Deactivate();
    EXPECT_FALSE(env.skipShown);
    EXPECT_EQ(env.log.back(), "hide animation 0");
}

// Both ways of skipping must lead to the same result: one fade, and the intro stopped over the
// same 1000 ms as the screen. The camera flight has not ended in either case.
TEST(RacePreview, TheSkipButtonOrSpaceEndsItAtOnceAndStopsTheIntro) {
    for (bool space : {false, true}) {
        SCOPED_TRACE(space);
        RecordingEnv env;
        GP_RaceStart page(&env);
        page.Activate();
        env.playing.insert(90);
        page.UpdateScene(33);
        if (space) {
            // The key word has to be set before OnKey is called, because an unset word reads as 0
            // and the page would see no key.
            env.keyWords[KeyState::Released] = 512u;
            page.OnKey(2, 0);
        } else {
            // A click elsewhere, or a release of the button, skips nothing.
            MenuEvent other = event(2);
            page.OnFlashMouseEvent(&other);
            MenuEvent release = event(6, skipButton());
            page.OnFlashMouseEvent(&release);
            EXPECT_TRUE(env.fades.empty());
            MenuEvent click = event(2, skipButton());
            page.OnFlashMouseEvent(&click);
            EXPECT_FALSE(env.skipShown);
            EXPECT_EQ(env.sounds.back(), GP_RaceStart::kSkipSound);
        }
        EXPECT_EQ(env.fades.size(), 1u);
        EXPECT_EQ(env.stopped, (std::vector<std::pair<int32_t, int32_t>>{{90, 1000}}));
        // A second skip does nothing.
        page.SkipPreview(true);
        EXPECT_EQ(env.fades.size(), 1u);
    }
}

// A race type's own line plays the first time; after that the track's line takes its place. Type 2
// gives 92, then 106 for location 5. Type 3 is new and gives 93, and back at type 2 it is 106
// again, so the track's line may repeat. The record of played voices sits in the environment and
// outlasts each activation.
TEST(RacePreview, TheIntroLinePlaysOncePerRaceTypeAndProfile) {
    RecordingEnv env;
    env.raceType = 2;
    env.trackLocation = 5;
    GP_RaceStart page(&env);
    page.Activate();
    page.Activate();
    env.raceType = 3;
    page.Activate();
    env.raceType = 2;
    page.Activate();
    // 92, then the track's line for location 5 (106), 93, 106 again.
    EXPECT_EQ(env.sounds, (std::vector<int32_t>{92, 106, 93, 106}));
    // Locations count from 1, so location 1 is entry 0 of this list. Location 0 has no line and
    // gives -1.
    const int32_t intros[12] = {102, 109, 101, 104, 106, 103, 105, 108, 112, 111, 107, 110};
    for (int loc = 1; loc <= 12; ++loc) EXPECT_EQ(GP_RaceStart::IntroSound(0, loc, true), intros[loc - 1]);
    EXPECT_EQ(GP_RaceStart::IntroSound(0, 0, true), -1);
}

// The limit is strict: sixty updates of 1000 ms make exactly 60000 and raise nothing, one more
// millisecond does. The page isn't finished by that: when everybody is ready afterwards, it still
// broadcasts the skip and fades.
TEST(RacePreview, ANetworkGameWaitsForEveryPlayerAndRaisesTheConnectionLossAfterSixtySeconds) {
    RecordingEnv env;
    env.network = true;
    GP_RaceStart page(&env);
    page.Activate();
    // Indexes the third entry, so another logged call earlier in Activate would shift it and fail
    // here.
    EXPECT_EQ(env.log[2], "car control");
    // A local skip before everybody is ready is refused.
    page.SkipPreview(true);
    EXPECT_TRUE(env.fades.empty());
    for (int t = 0; t < 60000; t += 1000) page.UpdateScene(1000);
    EXPECT_EQ(env.connectionLost, 0);
    page.UpdateScene(1);
    EXPECT_EQ(env.connectionLost, 1);
    EXPECT_FALSE(env.skipShown);
    env.allReady = true;
    // The camera flight never ends in this test; in a network game, readiness of all players is
    // enough to end the preview.
    page.UpdateScene(33);
    EXPECT_EQ(env.skipBroadcasts, 1);
    EXPECT_EQ(env.fades.size(), 1u);
}

// The argument tells a local skip from a received one. A received skip is obeyed even though
// allReady is still false, and is not sent on, or the peers would keep answering each other.
TEST(RacePreview, AnotherPeersSkipIsTakenWithoutBroadcast) {
    RecordingEnv env;
    env.network = true;
    GP_RaceStart page(&env);
    page.Activate();
    page.SkipPreview(false);
    EXPECT_EQ(env.skipBroadcasts, 0);
    EXPECT_EQ(env.fades.size(), 1u);
}

// The sounds come in threes, one for each set-up value, and values above 2 count as 2. Engine type
// 8 starts at 17, so set-up 5 gives 17 + 2 = 19; engine type 4 starts at 23, so set-up 2 gives 25.
// The second number of each recorded pair is the car, here the player's car 0.
TEST(RaceCountdown, TheStartSoundFollowsTheSetUpValueAndTheEngineType) {
    struct Row {
        int32_t setup, engine, sound;
    };
    const Row rows[] = {{0, 8, 17}, {1, 8, 18}, {5, 8, 19}, {0, 4, 23}, {1, 6, 21}, {2, 4, 25}};
    for (const Row& row : rows) {
        RecordingEnv env;
        env.raceSetup = row.setup;
        env.engineType = row.engine;
        GP_RaceCountdown page(&env);
        page.Activate();
        EXPECT_EQ(env.carSounds, (std::vector<std::pair<int32_t, int32_t>>{{row.sound, 0}})) << row.setup;
        EXPECT_EQ(env.countdowns, 1);
    }
}

// The connection loss is raised after more than 40000 ms, so forty full seconds are still fine. It
// changes no state by itself: the finished countdown can still start the race.
TEST(RaceCountdown, TheFinishedCountdownStartsTheClocksAndTheRace) {
    RecordingEnv env;
    env.network = true;
    GP_RaceCountdown page(&env);
    page.Activate();
    for (int t = 0; t < 40000; t += 1000) page.Update(1000);
    EXPECT_EQ(env.connectionLost, 0);
    page.Update(1);
    EXPECT_EQ(env.connectionLost, 1);
    EXPECT_TRUE(env.states.empty());
    env.countdownFinished = true;
    page.Update(33);
    EXPECT_EQ(env.states, std::vector<int32_t>{42});
    // The whole log is compared, so an added, missing or reordered call fails here. Lap clocks
    // start before the network is told and before the lights.
    EXPECT_EQ(env.log, (std::vector<std::string>{"race stats", "traffic off", "lap clocks", "network started", "lights 2"}));
    page.Deactivate();
    EXPECT_EQ(env.log.back(), "hide animation 2");
}

// The factor is 50 * time left / 2500, held between 1 and 50: with 1250 ms left it is 25. It never
// reaches 0, not even when the time has run out.
TEST(RaceWreck, SlowMotionEasesFromFiftyToOneOverTheWreckAndTheScreenFadesAtTheEnd) {
    EXPECT_EQ(GP_RaceWreck::SlowMotionFactor(2501), 50);
    EXPECT_EQ(GP_RaceWreck::SlowMotionFactor(2500), 50);
    EXPECT_EQ(GP_RaceWreck::SlowMotionFactor(1250), 25);
    EXPECT_EQ(GP_RaceWreck::SlowMotionFactor(0), 1);
    EXPECT_EQ(GP_RaceWreck::SlowMotionFactor(-1), 1);
    RecordingEnv env;
    env.frameMs = 100;
    GP_RaceWreck page(&env);
    page.Activate();
    // The fade starts 2000 ms in and lasts 500 ms: the wreck's last half second.
    EXPECT_EQ(env.fades, (std::vector<std::vector<int32_t>>{{2000, 500, 1, 0}}));
    EXPECT_EQ(env.log[1], "crash view 0 2500 wreck");
    int frames = 0;
    // The cap on frames turns a page that never ends into a failed check instead of a hanging
    // test.
    while (env.states.empty() && frames < 100) {
        // The argument of 1 is deliberately different from the frame time of 100. A page counting
        // the argument would run into the cap.
        page.Update(1);
        ++frames;
    }
    // After 25 frames of 100 ms exactly 0 ms are left and the wreck still goes on; the 26th frame
    // goes below zero and ends it. The first frame leaves 2400 ms, which gives the factor 48
    // checked below.
    EXPECT_EQ(frames, 26);
    EXPECT_EQ(env.states, std::vector<int32_t>{42});
    EXPECT_EQ(env.slowMotion.front(), 48);
    EXPECT_EQ(env.slowMotion.back(), 1);
    for (size_t i = 1; i < env.slowMotion.size(); ++i) EXPECT_LE(env.slowMotion[i], env.slowMotion[i - 1]);
    page.Deactivate();
    // Leaving the page has to put the factor back to 1, or the race would go on in slow motion.
    EXPECT_EQ(env.slowMotion.back(), 1);
    EXPECT_EQ(env.log.back(), "track colour 2 off");
    // A fader already running is left alone.
    RecordingEnv busy;
    busy.fader = 2;
    GP_RaceWreck other(&busy);
    other.Activate();
    EXPECT_TRUE(busy.fades.empty());
}

// The page must save gauge and level before it slows the car, since HalveCarVelocity overwrites
// both here with 3 and -1. Saving later would restore those instead of 55.5 and 1.
TEST(RaceTakedown, ThePlayersNitroGaugeAndLevelComeBackExactly) {
    RecordingEnv env;
    env.frameMs = 250;
    GP_RaceTakedown page(&env);
    page.Activate();
    EXPECT_EQ(page.m_victim, 2);
    EXPECT_EQ(env.log[0], "crash sound 2");
    int frames = 0;
    while (env.states.empty() && frames < 100) {
        page.Update(1);
        ++frames;
    }
    // 1750 ms left after the first frame of 250 means 2000 ms in all. Eight frames reach exactly
    // zero, and the takedown ends there, while the wreck needs a frame beyond zero.
    EXPECT_EQ(frames, 8);
    // Factors against the 2500 ms reference: 1750 ms left reads 35.
    EXPECT_EQ(env.slowMotion.front(), 35);
    page.Deactivate();
    EXPECT_FLOAT_EQ(env.restoredGauge, 55.5f);
    EXPECT_EQ(env.restoredLevel, 1);
    EXPECT_EQ(env.slowMotion.back(), 1);
    // A gauge above the full 96 is put back clamped.
    RecordingEnv full;
    full.gauge = 120.f;
    GP_RaceTakedown other(&full);
    other.Activate();
    other.Deactivate();
    EXPECT_FLOAT_EQ(full.restoredGauge, 96.f);
}

// Both pages run until the first frame after their duration: with frames of 50 ms the cut ends at
// (2350 / 50 + 1) * 50 = 2400 and the slow motion at 2050.
TEST(RaceInterludes, TheCameraCutAndTheSlowMotionReturnToTheRaceOnTime) {
    struct Row {
        const char* name;
        int32_t durationMs;
    };
    for (const Row& row : {Row{"camera cut", 2350}, Row{"slow motion", 2000}}) {
        SCOPED_TRACE(row.name);
        RecordingEnv env;
        env.frameMs = 50;
        GP_RaceCameraCut cut(&env);
        GP_RaceSlowMotion slow(&env);
        // The duration decides which page runs. Both are built on the same environment, but just
        // the chosen one is activated, so the other leaves no trace in the states.
        GamePage* page = row.durationMs == 2350 ? static_cast<GamePage*>(&cut) : static_cast<GamePage*>(&slow);
        page->Activate();
        int elapsed = 0;
        while (env.states.empty() && elapsed < 10000) {
            page->Update(1);
            elapsed += env.frameMs;
        }
        // The first frame past the duration.
        EXPECT_EQ(elapsed, (row.durationMs / 50 + 1) * 50);
        page->Deactivate();
    }
    RecordingEnv env;
    env.frameMs = 100;
    GP_RaceSlowMotion slow(&env);
    slow.Activate();
    EXPECT_EQ(env.slowMotion, std::vector<int32_t>{2});
    // Fifteen frames of 100 ms leave 500 of the 2000 ms. The last five frames were all under the
    // 1000 ms mark, yet the log holds a single capture: the blend must not be started again on
    // each frame.
    for (int i = 0; i < 15; ++i) slow.Update(1);
    // Under 1000 ms left the camera takes its view from where it is and blends over 1000 ms.
    EXPECT_EQ(env.log, std::vector<std::string>{"capture 1000 3"});
    slow.Deactivate();
    EXPECT_EQ(env.slowMotion.back(), 1);
}

// With nothing to show the page still waits for the camera event before going to state 41. It
// never pauses the race, and because the tutorial was never shown, leaving the page doesn't hide
// it either.
TEST(RaceTutorial, AProfileThatHasSeenBothTutorialsGoesToTheCountdownAtTheCameraEvent) {
    RecordingEnv env;
    env.schemeSeen = env.raceTypeSeen = true;
    GP_RaceTutorial page(&env);
    page.OnSceneLoaded();
    page.Activate();
    EXPECT_TRUE(env.skipShown);
    page.OnCameraEvent();
    EXPECT_EQ(env.states, std::vector<int32_t>{41});
    EXPECT_EQ(env.pauseRequests, 0);
    EXPECT_TRUE(env.tutorialPages.empty());
    page.Deactivate();
    EXPECT_TRUE(env.tutorialShown.empty());
}

// Neither tutorial has been seen, so there are three pages: two for the control scheme and one for
// the race type. The camera event shows the first, two taps show the others, and the third tap
// ends the tutorial.
TEST(RaceTutorial, PagesAreBuiltOncePerActivationAndTappedThrough) {
    RecordingEnv env;
    env.scheme = 3;
    env.raceType = 5;
    GP_RaceTutorial page(&env);
    page.Activate();
    // Taps before the tutorial runs advance nothing.
    MenuEvent tap = event(6);
    page.OnFlashMouseEvent(&tap);
    EXPECT_TRUE(env.tutorialPages.empty());
    page.OnCameraEvent();
    EXPECT_EQ(env.pauseRequests, 1);
    ASSERT_EQ(env.tutorialPages.size(), 1u);
    EXPECT_EQ(env.tutorialPages[0].first, "text " + std::to_string(drivetext::kDrivingTitle));
    // A second camera event builds nothing again.
    page.OnCameraEvent();
    EXPECT_EQ(env.pauseRequests, 1);
    EXPECT_EQ(env.tutorialPages.size(), 1u);
    page.OnFlashMouseEvent(&tap);
    page.OnFlashMouseEvent(&tap);
    ASSERT_EQ(env.tutorialPages.size(), 3u);
    EXPECT_EQ(env.tutorialPages[2].second, "text " + std::to_string(0xB0039));
    EXPECT_TRUE(env.states.empty());
    page.OnFlashMouseEvent(&tap);
    EXPECT_EQ(env.states, std::vector<int32_t>{41});
    // The camera event asked for the race pause; ending the tutorial lifts it exactly once, before
    // the countdown has to run.
    EXPECT_EQ(env.paused, std::vector<bool>{false});
    // The tutorial records nothing: the race's start does, once the pages have been read.
    EXPECT_EQ(std::count(env.log.begin(), env.log.end(), "race stats"), 0);
    // Once the tutorial has ended, taps advance nothing.
    page.OnFlashMouseEvent(&tap);
    EXPECT_EQ(env.states.size(), 1u);
    page.Deactivate();
    EXPECT_EQ(env.tutorialShown, (std::vector<bool>{true, false}));
}

// The ids come in pairs of title and body. A scheme has two pairs starting at 0xB0022 + 4 *
// scheme, so scheme 2 begins at 0xB002A. The race type adds one pair, and type 6 shares that of
// type 0. A tutorial already seen drops its pairs, and with both seen the list is empty.
TEST(RaceTutorial, PageTextsByControlSchemeAndRaceType) {
    struct Row {
        int32_t scheme;
        bool schemeSeen;
        int32_t raceType;
        bool typeSeen;
        std::vector<uint32_t> ids;
    };
    const Row rows[] = {
        {0, false, 0, false, {0xB0022, 0xB0023, 0xB0024, 0xB0025, 0xB0032, 0xB0033}},
        {1, false, 1, true, {0xB0026, 0xB0027, 0xB0028, 0xB0029}},
        {2, true, 2, false, {0xB0040, 0xB0041}},
        {3, true, 3, false, {0xB003A, 0xB003B}},
        {7, true, 4, false, {0xB0036, 0xB0037}},
        {0, true, 8, false, {0xB003E, 0xB003F}},
        {0, true, 9, false, {0xB003C, 0xB003D}},
        {0, true, 6, false, {0xB0032, 0xB0033}},
        {2, false, 5, true, {0xB002A, 0xB002B, 0xB002C, 0xB002D}},
        {0, true, 5, true, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GP_RaceTutorial::PageTextIds(row.scheme, row.schemeSeen, row.raceType, row.typeSeen), row.ids)
            << row.scheme << " " << row.raceType;
}

// The control scheme's two pages name the controls of the device in use; the race type's page
// stays. The pages follow the device used last when they are built.
TEST(RaceTutorial, TheSchemePagesNameTheControlsOfTheDeviceInUse) {
    // Must build the same strings as the environment's Text, since the expected pages below go
    // through this lookup and the shown ones through that method.
    const TextLookup text = [](uint32_t id) { return "text " + std::to_string(id); };
    for (DriveDevice device : {DriveDevice::Keyboard, DriveDevice::Mouse, DriveDevice::Controller, DriveDevice::Touch}) {
        SCOPED_TRACE(static_cast<int>(device));
        RecordingEnv env;
        env.scheme = 2;
        env.raceType = 2;
        // The device has to be known before the camera event, which is when the pages are built.
        env.device = device;
        GP_RaceTutorial page(&env);
        page.Activate();
        page.OnCameraEvent();
        ASSERT_EQ(env.tutorialPages.size(), 1u);
        // The expected page comes from the same function that supplies the texts, so this checks
        // that the page passes on the right index, device and scheme, not the wording itself.
        const ControlPage driving = TutorialControlPage(0, device, 2, text);
        EXPECT_EQ(env.tutorialPages[0], std::make_pair(driving.title, driving.body));
        // Return and the controller's A turn the page as a tap does.
        page.TurnPage();
        ASSERT_EQ(env.tutorialPages.size(), 2u);
        const ControlPage nitro = TutorialControlPage(1, device, 2, text);
        EXPECT_EQ(env.tutorialPages[1], std::make_pair(nitro.title, nitro.body));
        page.TurnPage();
        ASSERT_EQ(env.tutorialPages.size(), 3u);
        EXPECT_EQ(env.tutorialPages[2].first, "text " + std::to_string(0xB0040)) << "the race type's page";
        // The last page still counts as shown until it is turned as well; that turn ends the
        // tutorial and moves to state 41.
        EXPECT_TRUE(page.ShowsPages());
        page.TurnPage();
        EXPECT_FALSE(page.ShowsPages());
        EXPECT_EQ(env.states, std::vector<int32_t>{41});
        page.TurnPage();
        EXPECT_EQ(env.states.size(), 1u) << "the pages are over";
    }
}

// Both seen flags are false, so a single player would get pages here. In a network game the camera
// event shows none, and the page leaves on the first update that finds all players ready.
TEST(RaceTutorial, ANetworkGameOnlyWaitsForTheOthers) {
    RecordingEnv env;
    env.network = true;
    GP_RaceTutorial page(&env);
    page.Activate();
    page.OnCameraEvent();
    EXPECT_TRUE(env.tutorialPages.empty());
    page.Update(33);
    EXPECT_TRUE(env.states.empty());
    env.allReady = true;
    page.Update(33);
    EXPECT_EQ(env.states, std::vector<int32_t>{41});
}

// Each draw first computes seed * 1664525 + 1013904223 in 32 bits, where overflow wraps, and then
// scales the upper 16 bits of the new seed to 0 to 1. From seed 0 the new seed is 1013904223, its
// upper half is 15470, and 15470 / 65535 is about 0.236.
TEST(RemarkRandom, IsTheLinearCongruentialSequence) {
    RemarkRandom random;
    random.seed = 0;
    EXPECT_FLOAT_EQ(random.Draw(), static_cast<float>(1013904223u >> 16) / 65535.f);
    EXPECT_EQ(random.seed, 1013904223u);
    random.Draw();
    // The expected product wraps in the same unsigned arithmetic; with signed numbers the overflow
    // would be undefined.
    EXPECT_EQ(random.seed, 1013904223u * 1664525u + 1013904223u);
}

} // namespace race_flow_test
