// The application object: creates Game, receives the engine device's events and runs the
// per-frame order of the whole game (the state change, Game::Update in game/core/Game.h, the
// drawing). One instance, behind a process-wide pointer.
#pragma once

#include "IEventReceiver.h"

#include <cstdint>
#include <functional>

namespace zorvik {
class IDevice;
}
class TextEntryRequest;
class GameColladaFactory;

// Values of the frame kept by the application object (the game's own are in core/Game.h).
// Every frame lasts this many ms instead of the real time between frames (the launcher's
// --frame-ms); 0: the real clock.
extern int32_t sFixedFrameMs;
void SetFixedFrameMs(int32_t ms);
extern uint32_t sPlayTimeStart;
extern int32_t sCameraSlot;
extern int32_t sTiltSignLocal;
extern int32_t sTiltSignShared;

// The game's language index of the device's preferred language: en 1, fr 2, de 3, es 4, it 5,
// ja 6, pt 7, zh 8, ko 9; -1 for any other.
int32_t LanguageIndexFromDevice();

// The game's language index: the player's language as GameApp set-up keeps it in the profile (the
// profile's, else the device's) or the first-language screen chooses it; 0 while none is known (no
// profile, or a language still unset). The delegate schedules launch reminders only when it is not
// 0, so a player who leaves on the first-language screen gets none.
int32_t GetGameLanguageIndex();

// Steps of a frame that reach outside the application object. The defaults work on Game and its
// device; tests replace them with recorders.
struct FrameSteps {
    std::function<bool()> deviceRun;        // one engine device step
    std::function<bool()> stateUpdate;      // at most one state change; true: a state was reactivated
    std::function<uint32_t()> realTime;     // milliseconds
    std::function<void(int32_t)> gameUpdate;
    std::function<void()> draw;             // drawing for the device screen
    std::function<void()> drawExternal;     // drawing for an external display
    std::function<bool()> externalConnected;
    std::function<bool()> networkGameActive;
    std::function<int32_t()> raceKind;      // race kind of the current state id
    std::function<void()> closeConnection;  // the network game is lost (more than 7500 ms paused)
    // The network clock's start and end of frame; its update and the network manager's (a
    // connection loss waiting on the multiplayer menu is shown first); the synchronised network
    // time (false while not synchronised); the shared-screen step of every frame.
    std::function<void()> networkPreUpdate;
    std::function<void(int32_t)> networkUpdate;
    std::function<void()> networkPostUpdate;
    std::function<bool(int32_t&)> networkTime;
    std::function<void()> secondScreen;
    // The race states' (42 to 46) update and drawing with the second screen; update(dt) runs the
    // game's update and answers whether the game still runs. Unset: the plain states' steps.
    std::function<void(int32_t, bool, const std::function<bool(int32_t)>&)> raceFrame;
    // The race start's (38 to 41) update and drawing while an external display is connected
    // (dt, state id, update). Unset: the plain states' steps.
    std::function<void(int32_t, int32_t, const std::function<bool(int32_t)>&)> raceStartFrame;
    // The top state's menu mode (0 for states without one) and the shared-screen flag.
    std::function<int32_t()> menuMode;
    std::function<bool()> sharedScreen;
    std::function<void(uint32_t)> sleepMs;  // the frame cap's wait
};

class GameApp : public zorvik::IEventReceiver {
public:
    GameApp();
    ~GameApp() override;
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    void Init(const char* version, const char* resourcePath, int32_t driverType, int32_t unused);
    void Update();
    bool OnEvent(const zorvik::SEvent& event) override;

    void Pause();
    void Resume();
    bool IsPaused() const { return m_bPaused; }
    void SetOrientation(int32_t orientation, bool force);
    int32_t GetPendingOrientation() const { return m_nPendingOrientation; }
    void PushTouch(int32_t phase, float x, float y, double timestamp, int32_t tapCount, float prevX, float prevY,
                   const void* identity);
    void OnAccelerometer(float x, float y, float z);
    TextEntryRequest* GetTextInput();
    bool IsTextInputActive() const;

    // Platform services: plain forwards to the view's side, answering what it answers.
    static void ShowAlert(const char* message, const char* title, const char* button);
    // Adds the whole seconds since the previous call to the current profile's play time.
    static void AccumulatePlayTime();
    static bool IsBluetoothSupported();
    static bool IsBluetoothConnected();
    static bool IsWifiConnected();
    static bool HasInternetConnection();
    static bool HasInternetThroughWWAN();

    FrameSteps& Steps() { return m_steps; }
    const char* GetVersion() const { return m_version; }
    int32_t GetNetworkTimeout() const { return m_nNetworkTimeout; }
    // Advanced once by every frame Update runs.
    uint32_t GetFrameCounter() const { return m_nFrameCounter; }
    // The game's factory of the scene files, made with the application object.
    GameColladaFactory* GetColladaFactory() const { return m_pColladaFactory; }

    bool m_bStatusBarHidden = false;
    bool m_bHoldClockA = false;
    bool m_bHoldClockB = false;

private:
    void UseDefaultSteps();
    // The profile's calls into the shell (play time, alerts) and the race's control scheme.
    static void InstallProfileHooks();

    int32_t m_nLastNetworkTime = 0;
    bool m_bLastNetworkTimeValid = false;
    uint32_t m_nFrameBase = 0;
    char* m_resourcePath = nullptr;
    int32_t m_nPendingOrientation = -1;
    TextEntryRequest* m_pTextEntry = nullptr;
    char m_version[16] = {};
    bool m_bPaused = false;
    int32_t m_nNetworkTimeout = 0;
    FrameSteps m_steps;
    uint32_t m_nFrameCounter = 0;
    GameColladaFactory* m_pColladaFactory = nullptr;
};

GameApp* GetGameApp();
// Back in front: a Wi-Fi or online network game whose Wi-Fi went away is closed with an alert and
// the multiplayer menus go back to their root.
void CheckWifiSessionOnResume();
// Into the background: a running network game is marked lost (told when the game comes back).
void FlagNetworkLossOnBackground();
// A connection loss marked while the game could not tell it, told on the multiplayer menu (state
// 11 of "GS_MenuMain") with the menus' error; the connection closes. False when nothing was told.
bool ShowDeferredConnectionLoss(const char* topState, int32_t stateId);
void CreateGameApp(const char* version, const char* resourcePath, int32_t driverType, int32_t unused, int32_t width,
                   int32_t height);
void DestroyGameApp();
zorvik::IDevice* GetEngineDevice();
