// The central game object: owns the engine device, carries the touch and key input, holds the
// values the whole game shares and runs the game side of every frame: Game::Update hands the
// frame to the state on top of the state stack (core/StateStack.h), whose states live in the game
// areas (game/race, game/menus, ...). One instance, reached through a process-wide pointer.
#pragma once

#include "core/KeyState.h"
#include "core/RaceRules.h"
#include "core/TouchInputQueue.h"
#include "profile/StoreWatchdog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zorvik {
class IDevice;
class IEventReceiver;
namespace scene {
class ISceneManager;
}
namespace video {
class CFPSCounter;
}
} // namespace zorvik

class BaseState;
class StateStack;
class T_SWFManager;
struct MenuEvent;
namespace swfplayer {
class as_object;
}
class Accelerometer;
class Gyroscope;
class RayCastManager;
class IOManager;
class SponsorMng;
class DecalsManager;
class TuningManager;
class CarManager;
class CareerManager;
class EventManager;
class ProfileManager;
class TrophyManager;
class UnlockManager;
class ResultManager;
class FlashDataBase;
class NavLineManager;
class ScriptManager;
class TrafficManager;
class SoundManager;
class SceneObjectManager;
class CAirplayManager;
class LogicCar;
class TextureNameResolver;
class PostEffectManager;
class KVAppleMain;
class Scene;
class SceneCamera;

// Screen size and driver type the device is created with (1: OpenGL ES 2.0); set by the shell
// before it makes the game. A game made without the shell (tools, tests) gets the phone's
// landscape screen.
extern int32_t sScreenWidth;
extern int32_t sScreenHeight;
extern int32_t sDriverType;
// The engine driver of the game's device: 1 OpenGL ES (the game), 0 the null driver, which draws
// nothing (benchmarks of the game's own work per frame).
extern int32_t sEngineDriver;

// The frame: its length in ms, the frame cap (on, frames per second) and whether effects advance
// in this frame (main thread only).
extern int32_t sFrameDelta;
extern bool sFrameCapEnabled;
extern int32_t sFrameCapFps;
extern bool sEffectsAdvance;

// Process-wide values of the game side of a frame.
extern int32_t g_nFrameDelta;
extern bool g_bMultiplayerRace;
extern int32_t g_nLastStoreState;
extern bool g_bNetworkAtStart;
extern bool g_bOpenStoreRequest;
extern bool g_bRemoteLaunchPending;
extern bool g_bRemoteLaunchAlertShown;
// The debug test selection of the multiplayer menu's F3 to F8 keys.
extern int32_t g_nTestSelection;

// The six texture archives Init mounts, in mounting order.
constexpr int kTextureArchiveCount = 6;
extern const char* const kTextureArchives[kTextureArchiveCount];

class Game : public TouchInputQueue, public KeyState {
public:
    struct GiftInfo {
        int32_t type;  // 1 cash, 2 stars
        int32_t amount;
    };

    // Destroys a Game that exists, then makes a new one.
    static void Create();
    // Nothing happens without a Game.
    static void Destroy();
    static Game* GetInstance() { return s_pGame; }

    ~Game() override;

    // Set-up after construction; true.
    bool Init();
    // The bitmap font the GUI skin draws with.
    static constexpr const char* kSkinFontFile = "font_simple1.bmp";
    void UseSkinFont();
    // The game side of one frame; true.
    bool Update(int dtMs);
    void ChangeState(int stateId, bool force, bool reactivate);
    BaseState* GetCurrentState();
    // The movies' "setGameData" events and menu events, handed to the top state.
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments);
    void OnFlashMouseEvent(const MenuEvent* event);
    bool UpdateSceneState(int dtMs);

    int32_t GetGameTime();
    int32_t GetHighestKey(int32_t word);
    void SetOrientation(int32_t orientation);
    void OnAccelerometer(float x, float y, float z);
    bool IsOrientationLocked();
    // A point of the window (touch, mouse) to the game's view, which may lie in a band of the
    // window (ScreenFrameInWindow): points on the bars fall outside the view.
    void RotatePointToOrientation(int& x, int& y);
    // The other way: a point of the view back to the window's point it is drawn at.
    void RotatePointFromOrientation(float& x, float& y);
    static char* FormatRaceTime(uint32_t ms, char* out);
    // A packed date (yyyymmdd) in the current profile's language.
    static char* FormatDate(int32_t yyyymmdd, char* out);

    zorvik::video::CFPSCounter* GetFPSCounter() { return m_pFPSCounter; }
    void ResetAverageFPS();
    void StartFPSAveraging() { m_bAverageFPS = true; }
    void StopFPSAveraging() { m_bAverageFPS = false; }

    static constexpr int kRemoteLaunchInvitation = 2;
    void OnRemoteLaunchRequest(int kind, const char* text);
    // A gift from the online services: "cash" adds money, "Stars" extra stars (saturating); the
    // message is added to the notification text; saved, shown on the menu's HUD, recorded.
    void RefundGiftReceived(const char* type, int32_t amount, const char* message);
    // With Wi-Fi or a cellular connection: the online session (an online session from an
    // invitation when the game was launched by one).
    void InitNetworkOnLaunch();

    // The race type and the numbers it sets (free race: eventIndex -1).
    void SetRaceType(int32_t raceType, int32_t eventIndex);

    // Frame drawing: the device screen, the external display, one view and the split-screen views.
    void BeginScreen();
    void EndScreen();
    void BeginExternalScreen();
    int32_t EndExternalScreen();
    void Render();
    void RenderPlayerView(bool withPostEffects);
    void RenderRaceViews();
    void RenderViews();
    // The device screen took a new size (the desktop window was resized or went fullscreen): the
    // menus' and the head-up display's layout is chosen again for it (ScreenLayout.h; a change
    // reloads the shown movies at the next update), the driver's screen target takes the window
    // and the game's view its frame in it (PlaceScreenFrame). Sizes of no area are ignored.
    void ResizeScreen(int32_t width, int32_t height);
    // Puts the game's view (the driver's logical screen, its whole viewport) where
    // ScreenFrameInWindow places it in the window for the layout now; when that changed, the
    // cameras re-project and the post effects cover the new view. Answers whether it changed.
    bool PlaceScreenFrame();
    // The size of the game's view: the driver's logical screen (the window without a driver).
    static void GetViewSize(int32_t& width, int32_t& height);

    zorvik::IDevice* GetDevice() { return s_pGame ? s_pGame->m_pDevice : nullptr; }
    zorvik::scene::ISceneManager* GetSceneManager() { return s_pGame ? s_pGame->m_pSceneManager : nullptr; }

    // The current 3D scene (the track scene in a race), null when none; the game states make and
    // delete it. DeleteScene deletes it through its virtual destructor.
    Scene* GetScene() const { return m_pScene; }
    void SetScene(Scene* scene) { m_pScene = scene; }
    void DeleteScene();
    // The current scene deleted and the render lists emptied; then, unless the current state's
    // scene is the race's track scene, a MenuScene of that name made the scene, with its cameras.
    void LoadStateScene();
    // The scene's active camera and camera n (0 to 4); null without a scene.
    SceneCamera* GetActiveCamera();
    SceneCamera* GetCamera(int n);

    // Managers, each made on first use.
    StateStack* GetStateStack();
    T_SWFManager* GetSWFManager();
    Accelerometer* GetAccelerometer();
    Gyroscope* GetGyroscope();
    RayCastManager* GetRayCastManager();
    IOManager* GetIOManager();
    SponsorMng* GetSponsorMng();
    DecalsManager* GetDecalsManager();
    TuningManager* GetTuningManager();
    CarManager* GetCarManager();
    CareerManager* GetCareerManager();
    EventManager* GetEventManager();
    ProfileManager* GetProfileManager();
    // The game's sound manager, made (and its engine started) on the first call.
    SoundManager* GetSoundManager();
    TrophyManager* GetTrophyManager();
    UnlockManager* GetUnlockManager();
    ResultManager* GetResultManager();
    // The post effects: made by Init on the OpenGL ES 2.0 path only, else null.
    PostEffectManager* GetPostEffectManager() { return m_pPostEffectManager; }
    FlashDataBase* GetFlashDataBase();
    NavLineManager* GetNavLineManager();
    ScriptManager* GetScriptManager();
    TrafficManager* GetTrafficManager();
    SceneObjectManager* GetSceneObjectManager();
    // The second screen's manager: made on first use; destroy true deletes it (null).
    CAirplayManager* GetAirplayManager(bool destroy = false);
    // The traffic manager's cars (none before its first CreateCars).
    int GetTrafficCarCount();
    LogicCar* GetTrafficCar(int i);

    // Plain fields, in declaration order.
    zorvik::video::CFPSCounter* m_pFPSCounter = nullptr;
    int32_t m_nFPSSampleCount = 0;
    float m_fFPSSampleSum = 0.f;
    RaceSettings m_raceSettings;
    // Written by the track objects, shown by the race's head-up display.
    RaceHudFields m_raceHud;
    bool m_bMultiplayerRace = false;
    bool m_bHudFlag = false;
    int32_t m_nViewCount = 1;
    int32_t m_nDepartedPlayers = 0;
    bool m_bRaceFlag = false;
    // The last race met its objective (set by the race end).
    bool m_bRaceSuccess = false;
    int32_t m_nGameTime = 0;
    zorvik::IDevice* m_pDevice = nullptr;
    zorvik::scene::ISceneManager* m_pSceneManager = nullptr;
    int32_t m_nOrientation = 0;
    int32_t m_carIndices[6] = {-1, -1, -1, -1, -1, -1};
    int32_t m_nCurrentTrack = -1;
    int32_t m_nSelectedEvent = -1;
    // The cup being played: a cup id as the menus store it; -1 none.
    int32_t m_nCurrentCup = -1;
    int32_t m_nEventId = 0;
    bool m_bEventRace = false;
    int32_t m_nRaceType = 0;
    int32_t m_nGroupAValue = 0;
    int32_t m_nGroupBValue = 0;
    int32_t m_nLapCount = 3;
    int32_t m_nGroupALimit = 5;
    int32_t m_nGroupBLimit = 1;
    // The multiplayer menu's requests, indexed by NetRequest.
    enum NetRequest { kRequestLogin = 0, kRequestNextRaceLobby = 1, kRequestMultiMenu = 2, kRequestAcademyMenu = 3 };
    bool m_netFlags[4] = {false, false, false, false};
    bool m_bOrientationLock = false;
    int32_t m_nStoreTimer = 0;
    StoreWatchdog m_storeWatchdog;
    bool m_bExternalScreenPass = false;
    // The second screen shows the race's head-up display (the device's HUD movie steps aside).
    bool m_bSecondScreenHud = false;
    // A network game ended in the menus: the multiplayer screens take the player back.
    bool m_bNetworkReturn = false;
    bool m_bShowDebugFPS = false;
    bool m_bAverageFPS = false;
    int32_t m_nPendingDriverReset = -1;
    bool m_bMenuFlagA = false;
    bool m_bMenuFlagB = false;
    bool m_bOS4 = false;
    int32_t m_nDeviceModel = 0;
    bool m_bGyroscopeAvailable = false;
    // The first-person camera looks with the gyroscope.
    bool m_bGyroscopeLook = false;
    // Tilt steering reads the gyroscope's gravity and attitude instead of the accelerometer.
    bool m_bGyroscopeSteering = false;
    // The head-up display's accelerate flag: pedal mode 0 accelerates only while it is on.
    bool m_bHudAccelerate = false;
    // Each split-screen car followed by the camera of its start slot (no traffic, no weather).
    bool m_bSharedView = false;
    bool m_bMotionRunning = false;
    bool m_bStartRequest = false;
    // A race's track is loaded and its preview has started: entering the race start again shows
    // no loading screen. Cleared by the race's reset and when the race state ends.
    bool m_bRaceLoaded = false;
    bool m_bGiftReceived = false;
    std::vector<GiftInfo> m_gifts;
    std::string m_giftMessage;
    // The resource path Init found (the data folder's parent), put back when the game ends.
    std::string m_resourceRoot;
    bool m_bResourcePathSet = false;
    // The main menu shows a gift notification now.
    bool m_bNotificationShown = false;
    // The store opened from the main menu on its star tab.
    bool m_bStoreTabFlag = false;
    // Online play asked for from outside the menus: requested, handled, as host, its alert shown.
    bool m_bOnlinePlayRequested = false;
    bool m_bOnlinePlayHandled = false;
    bool m_bOnlineHostWanted = false;
    bool m_bOnlineAlertShown = false;
    bool m_bUseSavedCredentials = false;
    // The race invitation the game was launched from, until the online login takes it: this side
    // joins the inviter's room (or, with the host flag, hosts and invites the inviter).
    bool m_bInvitationPending = false;
    bool m_bInvitationHost = false;
    char m_szInvitationName[32] = {};
    // The login fields (NUL-terminated, at most 16 bytes), their saved copies and the third text.
    char m_szLoginName[17] = {};
    char m_szLoginPassword[17] = {};
    char m_szSavedLoginName[17] = {};
    char m_szSavedLoginPassword[17] = {};
    char m_szLoginText3[17] = {};
    // The garage's turntable stands still.
    bool m_bStillTurntable = false;
    // The two debug switches of the hidden tap sequence.
    bool m_bDebugFlagA = false;
    bool m_bDebugFlagB = false;
    // The scene files' texture loader, installed by the constructor.
    TextureNameResolver* m_pTextureNameResolver = nullptr;
    PostEffectManager* m_pPostEffectManager = nullptr;
    // The push-token registration, made by the constructor; armed after loading only while the
    // player's setting allows it.
    KVAppleMain* m_pAppleMain = nullptr;

    // A language change: the registration runs again with the new language (while allowed).
    void RestartPushRegistration();

protected:
    void OnTouch(int32_t phase, int32_t x, int32_t y, int32_t slot) override;
    virtual void OnKeyEvent(int action, int key);
    void OnKeyChange(int action, int device) override;

private:
    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    static Game* s_pGame;
    Scene* m_pScene = nullptr;
    // BeginExternalScreen pushed a render target that EndExternalScreen pops.
    bool m_bExternalTargetPushed = false;
    // Init installed the frame's movie drawing; the destructor takes it away again.
    bool m_bMoviesHookInstalled = false;
    // The layout changed with the screen's size: the top state's movies load again.
    bool m_bLayoutReloadPending = false;
    void ReloadMoviesForLayout();
};

// A date for the current profile's language: year.month.day in Japanese, day.month.year in
// German, day/month/year in French, Spanish and Italian, month/day/year otherwise.
char* FormatDateForLanguage(int32_t day, int32_t month, int32_t year, char* out);
