// The racing page (state 42, page slot 10): the touches on the HUD movie's buttons become the key
// bits of the player's car, the steering wheel turns and steers, the nitro gauge runs the boost
// levels and the super nitro, the camera button cycles the race view, and a few keys act.
// Everything outside the page goes through RaceHudEnv, so tests run the page on fakes.
#pragma once

#include "core/GamePage.h"
#include "race/RaceHudCharacters.h"

#include <cstdint>

namespace swfplayer {
class character;
}

// The player car as the HUD sees it.
class RaceHudCar {
public:
    virtual ~RaceHudCar() = default;
    virtual float NitroGauge() const = 0;
    virtual void SetNitroGauge(float gauge) = 0;
    virtual int32_t NitroLevel() const = 0;
    // 0..2, -1 boost off, -2 super-nitro flag raised.
    virtual void SetNitroLevel(int32_t level) = 0;
    virtual float NitroDurationFactor() const = 0;
    virtual float Speed() const = 0;
    virtual int32_t RaceStatus() const = 0;
    virtual void SetDisplayedNitro(int32_t value) = 0;
    virtual void SetSuperNitroFlag(bool on) = 0;
    virtual void SetWheelSteering(float value) = 0;
    virtual void ClearBoostTimer() = 0;
    // Car parameter 18 (the view-table column, 0 or 1).
    virtual int32_t ViewClass() const = 0;
    virtual void SetAnnouncedView(int32_t view) = 0;
    // Where the car's own steering (keys, stick) has turned its wheel, as a fraction of the full
    // turn with the touch wheel's sign (positive to the right).
    virtual float SteeringShown() const { return 0.f; }
};

// What the HUD page asks of the game.
class RaceHudEnv {
public:
    virtual ~RaceHudEnv() = default;
    virtual const RaceHudCharacters& Characters() = 0;
    virtual RaceHudCar* PlayerCar() = 0;
    virtual int32_t ControlScheme() = 0;
    // Key bit of device 0 latched down or up.
    virtual void SendKey(uint32_t bit, bool down) = 0;
    virtual bool TestKey(int word, uint32_t mask) = 0;
    virtual bool HudEditorOpen() = 0;
    virtual bool NetworkGame() = 0;
    virtual bool CameraAnnounceSuppressed() = 0;
    virtual int32_t GameTime() = 0;
    // The state current now (while the page deactivates: the state being entered).
    virtual int32_t CurrentStateId() = 0;
    virtual void ScreenSize(int32_t& width, int32_t& height) = 0;
    virtual void RotateToOrientation(int& x, int& y) = 0;
    // The HUD movie's root size in pixels.
    virtual void MovieSize(int32_t& width, int32_t& height) = 0;
    // The held cursor controllers' active characters (index 0..3); null when it is up.
    virtual swfplayer::character* HeldControllerCharacter(int index) = 0;
    // "halfScreenButtonGotEvent" with one empty string on the character.
    virtual void HalfScreenButtonEvent(swfplayer::character* button) = 0;
    virtual void SetCharacterPosition(swfplayer::character* clip, int x, int y) = 0;
    // The character's matrix translation in twips.
    virtual void CharacterTranslation(swfplayer::character* clip, float& x, float& y) = 0;
    // The rotation replaced, the scale kept (an override record on first use).
    virtual void SetCharacterRotation(swfplayer::character* clip, float radians) = 0;
    // A pedal shown held down (darkened) or let go.
    virtual void SetCharacterPressed(swfplayer::character* clip, bool pressed) {
        (void)clip;
        (void)pressed;
    }
    // The wheel's centre recomputed by the race state (movie pixels).
    virtual void UpdateWheelCentre(float& x, float& y) = 0;
    virtual void SetPauseEffect(bool on, bool count) = 0;
    // Strength 0.025 with post effects 2 and 8 (when post effects exist and are on).
    virtual void StartBoostPostEffects() = 0;
    virtual void ResetPostEffects() = 0;
    virtual bool SoundPlaying(int32_t id) = 0;
    virtual void PlaySoundAtPlayer(int32_t id) = 0;
    virtual void EnablePlayerControlAll() = 0;
    virtual void SetTrafficEnabled(bool enabled) = 0;
    virtual void SetExternalLayout(int32_t layout) = 0;
    // The profile's camera views and the game's alternate-view flag.
    virtual int32_t CameraView() = 0;
    virtual void SetCameraView(int32_t view) = 0;
    virtual bool AlternateViewFlag() = 0;
    virtual void SetAlternateCameraView(int32_t view) = 0;
    virtual void SaveProfile() = 0;
    // The active camera reset to its preset with a view mode.
    virtual void ApplyCameraViewMode(int32_t mode) = 0;
    // 'A': the active camera's preset index + 1 (wrapping after 39 to 0).
    virtual void NextCameraPreset() = 0;
    // 'W': the player's position 1 and the race ended as a win.
    virtual void WinRace() = 0;
    // 'F': the external screen's race HUD made and refreshed.
    virtual void RefreshExternalHud() = 0;
};

// The game's RaceHudEnv: the race state, the current track scene's car 0, the profile.
RaceHudEnv& GameRaceHudEnv();

class GP_RaceHud : public GamePage {
public:
    static constexpr uint32_t kKeyAccelerate = 1u;
    static constexpr uint32_t kKeyBrake = 2u;
    static constexpr uint32_t kKeyLeft = 4u;
    static constexpr uint32_t kKeyRight = 8u;
    static constexpr uint32_t kKeySpace = 512u;
    static constexpr uint32_t kKeyA = 64u;
    static constexpr uint32_t kKeyW = 2048u;
    static constexpr uint32_t kKeyF = 16u;
    // Page Down: the camera button's switch from the keyboard.
    static constexpr uint32_t kKeyCamera = 32u;
    static constexpr int32_t kTwoButtonScheme = 3;
    static constexpr float kGaugeFull = 96.f;
    static constexpr float kGaugeStep = 16.f;
    static constexpr int32_t kEmptyGaugeSound = 49;
    static constexpr int32_t kCameraSwitchMs = 1000;
    static constexpr int32_t kStateTakedown = 44;
    static constexpr int32_t kStateSlowMotion = 46;
    // View modes of the race views 0..2 by car class 0/1, and their name texts.
    static const int32_t kViewTable[3][3];

    explicit GP_RaceHud(RaceHudEnv* env = nullptr);

    void Activate() override;
    void Update(int dtMs) override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
    void OnFlashMouseEvent(const MenuEvent* event) override;
    void OnTouch(int phase, int x, int y, int slot) override;
    void OnKey(int action, int key) override;
    void Deactivate() override;

    void RequestCameraSwitch() { m_bCameraRequested = true; }
    // The developers' race keys, with the debug keys on: A steps the race camera's preset, W wins
    // the race, F shows every car on the external screen's HUD. The page takes them, and the race
    // state does in a race without its pages.
    static void DebugKeys(RaceHudEnv& env);
    void SetEnv(RaceHudEnv* env) { m_env = env; }
    // The screen-to-HUD scale of a screen width (1.0 for widths the table does not list).
    static void ScaleForWidth(int32_t width, float& x, float& y);
    // The file statics back to their start (a new process).
    static void ResetStatics();
    // The game's nitro-active flag (nitro in progress or super nitro).
    static bool IsNitroActive() { return s_bNitroActive; }

    // Last key values sent: brake, left, right, accelerate; the last steering-active value.
    bool m_sentBrake = false, m_sentLeft = false, m_sentRight = false, m_sentAccelerate = false;
    bool m_lastSteering = false;
    int32_t m_nitroTouch = -1, m_brakeTouch = -1, m_steeringTouch = -1, m_leftTouch = -1, m_rightTouch = -1;
    int32_t m_lastTouch = -1, m_lastTouchX = 0, m_lastTouchY = 0;
    float m_scaleX = 1.f, m_scaleY = 1.f;
    bool m_bLeft = false, m_bRight = false, m_bBrake = false, m_bNitro = false;
    bool m_bSuperNitro = false;
    bool m_bAccelerate = false, m_bSteering = false, m_bFingerOutside = false, m_bCameraRequested = false;
    int32_t m_nitroRemainingMs = 0;
    bool m_bNitroInProgress = false;
    float m_wheelCentreX = 0.f, m_wheelCentreY = 0.f;
    // What the touch controls last showed of the car's own steering and of the pedal keys.
    float m_shownWheel = 0.f;
    bool m_bShownAccelerate = false, m_bShownBrake = false;

private:
    RaceHudEnv& Env() { return m_env ? *m_env : GameRaceHudEnv(); }
    void SendIfChanged(bool value, bool& last, uint32_t bit);
    void BrakeStep();
    void SteeringStep();
    // While no finger holds them, the wheel turns with the car's steering and the pedals show the
    // accelerate and brake keys held.
    void FollowStep();
    void NitroStep(int dtMs);
    void CameraSwitchStep();
    void DropSteering(int32_t touch);
    void MoveIcon(swfplayer::character* button, swfplayer::character* icon);
    void EndSuperNitro();
    // The level running ends: level -1 and the boost counters cleared.
    void EndNitroLevel(RaceHudCar* car);

    RaceHudEnv* m_env = nullptr;

    static bool s_bNitroLatch;
    static float s_reserved;
    static int32_t s_totalBoostMs;
    static float s_boostAmount;
    static int32_t s_lastCameraSwitch;
    static bool s_bNitroActive;
};
