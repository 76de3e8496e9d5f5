// The race chain's pages around the racing page: the track preview (38), the tutorial (40), the
// countdown (41) and the interruptions that return to the race: the wreck (43), the takedown
// (44), the camera cut (45) and the slow motion (46). Everything outside the pages goes through
// RaceFlowEnv, so tests run them on a recording game with a clock of their own.
#pragma once

#include "core/GamePage.h"
#include "core/InputKind.h"
#include "menus/DriveControls.h"

#include <cstdint>
#include <string>
#include <vector>

class RaceFlowEnv {
public:
    virtual ~RaceFlowEnv() = default;
    virtual bool NetworkGame() = 0;
    virtual void ChangeState(int32_t id, bool force, bool reenter) = 0;
    virtual int32_t GameTime() = 0;
    // The frame's real time (ms): the crash views run on it, not on the slowed race step.
    virtual int32_t FrameTimeMs() = 0;
    // Word 0..4 of the game's key state (device 0).
    virtual uint32_t KeyWord(int word) = 0;

    // Sounds: a played sound's handle, 2D or at a race car.
    virtual int32_t PlaySound(int32_t id) = 0;
    virtual bool SoundPlaying(int32_t handle) = 0;
    virtual void StopSound(int32_t handle, int32_t fadeMs) = 0;
    virtual void PlaySoundAtCar(int32_t id, int32_t car) = 0;
    virtual void FollowCarWithSound(int32_t handle, int32_t car) = 0;
    // A co-driver remark: a random variant of the base id.
    virtual void PlayRemark(int32_t baseId) = 0;
    // The race state's crash sound of a car.
    virtual void PlayCrashSound(int32_t car) = 0;

    // The race state's screen fader (state 3: faded out; below 2: idle).
    virtual void StartFade(int32_t delayMs, int32_t durationMs, int32_t from, int32_t to) = 0;
    virtual int32_t FaderState() = 0;
    virtual void SetSlowMotion(int32_t factor) = 0;

    // The race state.
    virtual void SetSkipShown(bool shown) = 0;
    // The race state's skip button ("hud.mc_touchToSkip.btn_skip"); null without the movie.
    virtual const void* SkipButton() = 0;
    virtual bool SkipShown() = 0;
    virtual int32_t RaceMode() = 0;
    virtual void SetOnlineNotice(bool on) = 0;
    virtual void SetRaceLoaded() = 0;
    virtual void SetCountdown(int32_t steps, int32_t stepMs) = 0;
    virtual bool TakeCountdownFinished() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void RequestRacePause() = 0;

    // The race's settings and the profile.
    virtual int32_t RaceType() = 0;
    virtual int32_t RaceSetup() = 0;
    // The track's location 1..12 (0 unknown).
    virtual int32_t TrackLocation() = 0;
    virtual bool VoicePlayed(int32_t soundId) = 0;
    virtual void SetVoicePlayed(int32_t soundId) = 0;
    virtual int32_t ControlScheme() = 0;
    virtual bool ControlTutorialSeen(int32_t scheme) = 0;
    virtual bool RaceTypeTutorialSeen(int32_t raceType) = 0;
    virtual std::string Text(uint32_t id) = 0;
    // The kind of input the player used last (the view's input notes it).
    // The device the player drives with now (the race's input kind), and the control type the
    // player's car takes on it.
    virtual DriveDevice Device() = 0;
    virtual int32_t DeviceControlType(DriveDevice device) = 0;

    // The race world.
    virtual int32_t CarCount() = 0;
    virtual int32_t CarParam(int32_t car, int32_t n) = 0;
    virtual void RestartTrack() = 0;
    virtual void ResetRaceForPreview() = 0; // traffic off, trophies, Flash race start, restart, cameras
    // The race's statistics for its start; the race type and control scheme recorded as raced
    // (their tutorials seen) and the profile saved.
    virtual void ResetRaceStats() = 0;
    // Every car placed on the start line with the arguments, status kept in `saved` and set to 1,
    // cars not driven here disabled, start flags raised.
    virtual void HoldCarsOnStartLine(std::vector<int32_t>& saved, int32_t a, int32_t b, int32_t c) = 0;
    // Every car back on its line with the arguments and its saved status, inputs uncapped.
    virtual void ReleaseCarsFromStartLine(const std::vector<int32_t>& saved, int32_t a, int32_t b, int32_t c) = 0;
    virtual void SendCarControl() = 0;
    virtual void SetTraffic(bool on) = 0;
    virtual void ResetTrophies() = 0;
    virtual void EnableCarsWithoutControl() = 0;
    virtual void StartTrackStartSequence() = 0;
    // Lap clocks of every car started at the game time; for race type 1 the scene's hook.
    virtual void StartLapClocks() = 0;
    virtual void EnablePlayerControlAndNavLines() = 0;
    virtual void PrepareTutorialCars(std::vector<int32_t>& saved) = 0;
    virtual void RestoreTutorialCars(const std::vector<int32_t>& saved) = 0;
    virtual void PlayStartLights(int32_t mode) = 0;
    virtual void ResetFrameRateAverage() = 0;

    // Cameras.
    virtual void ShowCameraAnimation(int32_t n) = 0;
    virtual void HideCameraAnimation(int32_t n) = 0;
    virtual void StartCameraAnimationAtLineEnd(int32_t n) = 0;
    virtual bool CameraAnimationFinished() = 0;
    virtual void ResetActiveCamera() = 0;
    virtual void SetUpRaceCameras() = 0;
    virtual void SetActiveCameraViewMode(int32_t mode) = 0;

    // The network game.
    virtual bool AllPlayersReady() = 0;
    virtual void RaiseConnectionLost() = 0;
    virtual void BroadcastSkipPreview() = 0;
    virtual void TellNetworkRaceStarted() = 0;
    virtual void RequestClockSync() = 0;
    virtual bool StartCheckPasses() = 0;

    // The crash views. `victim` is a race car index.
    virtual int32_t TakedownVictim() = 0;
    virtual void BeginCrashView(int32_t car, int32_t durationMs, bool wreck) = 0;
    virtual void EndWreck() = 0;
    virtual void EndTakedown(int32_t victim) = 0;
    virtual float PlayerNitroGauge() = 0;
    virtual int32_t PlayerNitroLevel() = 0;
    virtual void RestorePlayerNitro(float gauge, int32_t level) = 0;
    virtual void HoldPlayerForTakedown(bool on) = 0;
    virtual void HalveCarVelocity(int32_t car) = 0;
    virtual void FadeTrackColour(int32_t which, bool on) = 0;
    virtual void BeginCameraCut() = 0;
    virtual void EndCameraCut() = 0;
    virtual void ShowPlayerCar() = 0;
    virtual bool CameraBlendFinished() = 0;
    virtual void CaptureWorkingViewAndBlend(int32_t blendMs, int32_t mode) = 0;

    // The tutorial's text fields of the HUD movie.
    virtual bool HasHudMovie() = 0;
    virtual void ShowTutorial(bool shown) = 0;
    virtual void SetTutorialPage(const std::string& title, const std::string& body) = 0;
    virtual void HideTouchToSkipText() = 0;
};

// The game's RaceFlowEnv.
RaceFlowEnv& GameRaceFlowEnv();

// The co-driver remarks' generator: seed x 1664525 + 1013904223; a draw is (seed >> 16) / 65535.
struct RemarkRandom {
    uint32_t seed = 0;
    float Draw();
};
RemarkRandom& GetRemarkRandom();

class RaceFlowPage : public GamePage {
public:
    explicit RaceFlowPage(RaceFlowEnv* env) : m_env(env) {}
    void SetEnv(RaceFlowEnv* env) { m_env = env; }

protected:
    RaceFlowEnv& Env() { return m_env ? *m_env : GameRaceFlowEnv(); }

private:
    RaceFlowEnv* m_env = nullptr;
};

class GP_RaceStart : public RaceFlowPage {
public:
    static constexpr int32_t kFadeMs = 1000;
    static constexpr int32_t kNetworkWaitMs = 60000;
    static constexpr int32_t kSkipSound = 616;
    explicit GP_RaceStart(RaceFlowEnv* env = nullptr) : RaceFlowPage(env) {}
    bool NeedsReactivate() override { return true; }
    void Activate() override;
    void UpdateScene(int dtMs) override;
    void OnFlashMouseEvent(const MenuEvent* event) override;
    void OnKey(int action, int key) override;
    void Deactivate() override;
    void SkipPreview(bool local);
    // The intro line of a race type: the co-driver's once per profile, then the track's.
    static int32_t IntroSound(int32_t raceType, int32_t trackLocation, bool voicePlayed);

    std::vector<int32_t> m_savedStatus;
    bool m_bSkipping = false;
    bool m_bFirstUpdate = false;
    int32_t m_introSoundId = -1;
    int32_t m_introHandle = -1;
    int32_t m_networkWaitMs = 0;
};

class GP_RaceTutorial : public RaceFlowPage {
public:
    explicit GP_RaceTutorial(RaceFlowEnv* env = nullptr) : RaceFlowPage(env) {}
    void OnSceneLoaded() override;
    void Activate() override;
    void Update(int dtMs) override;
    void OnFlashMouseEvent(const MenuEvent* event) override;
    void OnKey(int action, int key) override;
    void OnCameraEvent() override;
    void Deactivate() override;
    // The page texts of a control scheme and a race type (ids of pack 11), two a page.
    static std::vector<uint32_t> PageTextIds(int32_t scheme, bool schemeSeen, int32_t raceType, bool raceTypeSeen);
    // The control scheme's two pages speak only of tilting and touching; the pages shown in their
    // place name the controls of the device in use, as they are bound (DriveControls.h), so every
    // device learns what accelerates, brakes, steers, fires the nitro, changes the camera and
    // pauses. The race type's page stays.
    static constexpr uint32_t kFirstSchemeText = 0xB0022;
    static constexpr uint32_t kLastSchemeText = 0xB0031;
    static bool IsSchemeText(uint32_t id) { return id >= kFirstSchemeText && id <= kLastSchemeText; }
    // The next page, or the countdown after the last one: a tap anywhere, Return or the
    // controller's A while the pages show (outside network games).
    void TurnPage();
    bool ShowsPages() const { return m_bRunning; }

    std::vector<int32_t> m_savedStatus;
    bool m_bSkipRequested = false, m_bShown = false, m_bRunning = false, m_bBuilt = false, m_bSpare = false;
    int32_t m_page = 0;
    std::vector<std::string> m_texts;
    bool m_bHasMovie = false;

private:
    bool StartTutorial();
    void ShowPage(int32_t n);
};

class GP_RaceCountdown : public RaceFlowPage {
public:
    static constexpr int32_t kNetworkWaitMs = 40000;
    explicit GP_RaceCountdown(RaceFlowEnv* env = nullptr) : RaceFlowPage(env) {}
    void OnSceneLoaded() override;
    void Activate() override;
    void Update(int dtMs) override;
    void OnCameraEvent() override;
    void Deactivate() override;
    // 17, 18 or 19 by the set-up value, + 6 for engine sound type 4, + 3 for type 6.
    static int32_t StartSound(int32_t raceSetup, int32_t engineType);

    int32_t m_startSoundId = -1;
    int32_t m_startHandle = -1;
    int32_t m_networkWaitMs = 0;
};

class GP_RaceWreck : public RaceFlowPage {
public:
    static constexpr int32_t kDurationMs = 2500;
    explicit GP_RaceWreck(RaceFlowEnv* env = nullptr) : RaceFlowPage(env) {}
    void Activate() override;
    void Update(int dtMs) override;
    void Deactivate() override;
    // int(remaining x 49 / 2500 + 1); 50 above 2500, 1 below 0.
    static int32_t SlowMotionFactor(int32_t remainingMs);

    int32_t m_remainingMs = 0;
};

class GP_RaceTakedown : public RaceFlowPage {
public:
    static constexpr int32_t kDurationMs = 2000;
    explicit GP_RaceTakedown(RaceFlowEnv* env = nullptr) : RaceFlowPage(env) {}
    void Activate() override;
    void Update(int dtMs) override;
    void Deactivate() override;

    int32_t m_remainingMs = 0;
    int32_t m_victim = -1;
    float m_savedGauge = 0.f;
    int32_t m_savedLevel = -1;
    bool m_bSpare = false;
};

class GP_RaceCameraCut : public RaceFlowPage {
public:
    static constexpr int32_t kDurationMs = 2350;
    explicit GP_RaceCameraCut(RaceFlowEnv* env = nullptr) : RaceFlowPage(env) {}
    void Activate() override;
    void Update(int dtMs) override;
    void OnCameraEvent() override {}
    void Deactivate() override;

    int32_t m_remainingMs = 0;
};

class GP_RaceSlowMotion : public RaceFlowPage {
public:
    static constexpr int32_t kDurationMs = 2000;
    explicit GP_RaceSlowMotion(RaceFlowEnv* env = nullptr) : RaceFlowPage(env) {}
    void Activate() override;
    void Update(int dtMs) override;
    void Deactivate() override;

    int32_t m_remainingMs = 0;
    bool m_bCaptured = false;
};

// "MsgSkipTrackPreview" from another peer: the preview page's skip (not local).
void OnRemoteSkipTrackPreview();
