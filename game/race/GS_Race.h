// The race state (ids 38 to 48, race slot 4 of the state factory): it loads the track scene one
// step per frame behind the loading screen, then runs the race. Without menu pages the race
// driver's own page script runs the start: the countdown of 5 x 1000 ms in state 41, then the
// race in state 42.
#pragma once

#include "app/BaseState.h"

#include <cstdint>

class TrackScene;

// What a race start asks of the race state outside the menus (the launcher's --race).
struct RaceLaunch {
    // The track index to race on; -1: no race asked.
    int32_t trackIndex = -1;
};
RaceLaunch& GetRaceLaunch();

class GS_Race : public BaseState {
public:
    // The load machine, one step per frame.
    enum LoadStep : int32_t {
        kLoadScene,
        kLoadTextures,
        kLoadModel,
        kLoadCollision,
        kLoadNitroLine,
        kLoadSettings,
        kLoadCars,
        kLoadRanks,
        kLoadCameras,
        kLoadDone,
        kLoadFailed,
    };
    static constexpr int kCountdownSteps = 5;
    static constexpr int kCountdownStepMs = 1000;
    static constexpr int kStateLoad = 38;
    static constexpr int kStateCountdown = 41;
    static constexpr int kStateRace = 42;
    // The state a failed load leaves to.
    static constexpr int kStateAfterFailedLoad = 4;
    // The chase camera mode the race's camera preset sets up.
    static constexpr int kChaseCameraMode = 3;
    // Race slot value of an absent opponent (-1 picks one).
    static constexpr int32_t kAbsentRacer = -2;

    GS_Race() = default;

    const char* GetName() override { return "GS_Race"; }
    void Enter() override;
    void Exit(bool leaving) override;
    void Update(int dtMs) override;
    void UpdateScene(int dtMs) override;
    void Render() override;

    // The race state object of the state factory, when it is one.
    static GS_Race* FindInstance();
    // The number of racers the race slots ask for: the player and every slot 1 to 5 that is not
    // absent.
    static int RacerCountFromSlots(const int32_t slots[6]);

    // One loading step; true once the load is done.
    bool LoadStepOnce();
    // The state's own race data back to the start (countdown, flags, timers).
    void ResetRaceState();
    bool IsLoaded() const { return m_loadStep == kLoadDone; }
    TrackScene* GetTrackScene() const { return m_pScene; }

    // Fields read by the scene and the pages.
    bool m_bPositionsFrozen = false;
    bool m_bPaused = false;
    int32_t m_loadStep = kLoadScene;
    int32_t m_countdownStep = 0;
    int32_t m_countdownMs = 0;
    bool m_bCountdownFinished = false;
    int32_t m_raceTimeMs = 0;

private:
    // The page script of the race start: the countdown and the race's start.
    void RunStartScript(int dtMs);
    void FailLoad(const char* why);
    // The cameras reach the race's cars (positions, the player car's visibility) through the
    // current track scene.
    static void LinkCameraCars();

    TrackScene* m_pScene = nullptr;
    bool m_bCarCountSet = false;
};
