/*
 * Carries the game from launch to shutdown and runs its frames. CreateGameApp builds the single
 * app object, whose Init brings up the game, hooks, profile, language, texts and sound in an order
 * where later parts use earlier ones. Update then runs one frame: it measures the step, services
 * the network, and updates and draws through m_steps, a table of replaceable functions. Events,
 * pauses and orientation requests mostly set flags that the next Update acts on. Engine objects
 * are looked up when needed, and the lookups allow for there being none.
 */
#include "app/GameApp.h"
#include "app/ShellFonts.h"

#include "app/AppShell.h"
#include "app/Alerts.h"
#include "profile/IAPGlue.h"

#include "menus/GS_MenuMain.h"
#include "menus/RaceResultPages.h"
#include "net/QuellariumManager.h"
#include "services/promo/GameInfoSender.h"
#include "services/promo/PromoLinks.h"
#include "app/AirplayFrame.h"
#include "core/LoadingScreen.h"
#include "core/ScreenLayout.h"

#include "app/AppDelegate.h"
#include "core/BaseState.h"
#include "app/Connectivity.h"
#include "core/FrameDrawing.h"
#include "core/Game.h"
#include "core/GameAlloc.h"
#include "core/GameName.h"
#include "core/GameEffects.h"
#include "core/GameRenderLink.h"
#include "app/MainLoop.h"
#include "core/StateStack.h"
#include "app/TextEntry.h"
#include "app/ViewInput.h"
#include "menus/SWFTables.h"
#include "menus/T_SWFManager.h"
#include "menus/TextManager.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/CBluetoothController.h"
#include "net/NetServices.h"
#include "net/COnlineSession.h"
#include "core/GameAcademy.h"
#include "net/NetworkManager.h"
#include "net/NetworkNatives.h"
#include "profile/CareerManager.h"
#include "profile/ProfileManager.h"
#include "race/CarRaceHooks.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "render/GameColladaFactory.h"
#include "render/TextureNameResolver.h"
#include "sound/SoundGameHooks.h"
#include "sound/SoundManager.h"
#include "sound/SoundMusicNatives.h"
#include "services/push/KVAppleMain.h"
#include "services/tracking/TrackingManager.h"

#include "IDevice.h"
#include "os.h"
#include "scene/ISceneManager.h"
#include "video/CFPSCounter.h"
#include "video/IVideoDriver.h"
#include "zorvikMemory.h"
#include "zorvikString.h"
#include "zorvikTask.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

int32_t sFixedFrameMs = 0;

// A positive value replaces the measured frame step in Update; zero or less returns to real time.
// A synchronised network game still overrides it.
void SetFixedFrameMs(int32_t ms) { sFixedFrameMs = ms > 0 ? ms : 0; }
// Timer reading up to which play time has been credited; moving it forward after each credit keeps
// time from being counted twice.
uint32_t sPlayTimeStart = 0;
int32_t sCameraSlot = 0;
int32_t sTiltSignLocal = 1;
int32_t sTiltSignShared = 1;

namespace {

// Bluetooth play starts the local peer broker that the build places beside the tools when no
// broker answers.
void InstallBluetoothBrokerProgram() {
    // The error code form does not throw, so on a system without this link the broker program is
    // simply left unset.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return;
    // For a program at /opt/game/bin/run this tries /opt/game/bin/qxpeerbroker, then
    // /opt/game/tools/qxpeerbroker; the first regular file wins.
    for (const std::filesystem::path& p : {exe.parent_path() / "qxpeerbroker",
                                           exe.parent_path().parent_path() / "tools" / "qxpeerbroker"})
        if (std::filesystem::is_regular_file(p, ec)) {
            CBluetoothController::SetBrokerProgram(p.string());
            return;
        }
}

} // namespace

namespace {

// The owning pointer: CreateGameApp fills it, and CreateGameApp or DestroyGameApp deletes the
// object. GetGameApp hands it out without ownership, and it is null while no app exists.
GameApp* s_pGameApp = nullptr;

// Race kind of the state the stack shows; 0 without a game.
int32_t currentRaceKind() {
    StateStack* stack = StateStack::FindInstance();
    if (!Game::GetInstance() || !stack) return 0;
    const StateInfo* info = GetStateInfo(stack->GetCurrentId());
    return info ? info->raceKind : 0;
}

int32_t currentStateId() {
    StateStack* stack = StateStack::FindInstance();
    // Without a stack the id is -1, which falls outside the race ranges tested in Update, so a
    // frame takes the plain path.
    return stack ? stack->GetCurrentId() : -1;
}

} // namespace

GameApp* GetGameApp() { return s_pGameApp; }

void CreateGameApp(const char* version, const char* resourcePath, int32_t driverType, int32_t unused, int32_t width,
                   int32_t height) {
    if (s_pGameApp) {
        GameApp* old = s_pGameApp;
        // Cleared before the delete, so code running during the destructor gets null from
        // GetGameApp instead of a half-destroyed app.
        s_pGameApp = nullptr;
        delete old;
    }
    // Size and layout are settled before the app is made, so whatever Init starts already sees the
    // final values.
    sScreenWidth = width;
    sScreenHeight = height;
    // Small screens draw the large 3D-screen movies at half width.
    ApplySwfScreenWidth(width);
    // The menus and the head-up display take the layout nearest to the view's shape.
    SetScreenLayout(ScreenLayoutForView(width, height));
    s_pGameApp = new GameApp();
    // Init runs after the pointer is stored, so code called during it can already reach the app
    // through GetGameApp. Running it inside the constructor would lose that.
    s_pGameApp->Init(version, resourcePath, driverType, unused);
}

void DestroyGameApp() {
    if (!s_pGameApp) return;
    GameApp* app = s_pGameApp;
    s_pGameApp = nullptr;
    delete app;
    ClearScreenLayout();
}

zorvik::IDevice* GetEngineDevice() {
    Game* game = Game::GetInstance();
    return game ? game->m_pDevice : nullptr;
}

GameApp::GameApp() {
    InstallAppShell();
    sPlayTimeStart = 0;
    m_pTextEntry = new TextEntryRequest();
    m_pColladaFactory = new GameColladaFactory();
    m_pColladaFactory->externalDisplayConnected = [] { return IsExternalDisplayConnected(); };
    sPlayTimeStart = zorvik::os::Timer::getRealTime();
    // Done here because Init already reads the clock through m_steps.
    UseDefaultSteps();
}

GameApp::~GameApp() {
    CNetworkClock::Shutdown();
    // The shell's fonts hold glyphs of the game's driver.
    app::ReleaseShellFonts();
    // The shell's fonts have to be gone by now, while the collada factory must still exist; the
    // order of this destructor depends on both.
    Game::Destroy();
    // After the game: the device's scene manager holds it to the end.
    delete m_pColladaFactory;
    m_pColladaFactory = nullptr;
    delete m_pTextEntry;
    m_pTextEntry = nullptr;
    delete[] m_resourcePath;
    m_resourcePath = nullptr;
    // Matters only when the app is deleted directly; CreateGameApp and DestroyGameApp have cleared
    // the pointer beforehand.
    if (s_pGameApp == this) s_pGameApp = nullptr;
}

// Fills the table of functions that Update calls, so single steps can be swapped without changing
// the frame logic. The lambdas capture nothing and look up their singletons on each call, so the
// table stays valid when the game is created or destroyed later.
void GameApp::UseDefaultSteps() {
    m_steps.deviceRun = [] {
        zorvik::IDevice* device = GetEngineDevice();
        return device ? device->run() : false;
    };
    m_steps.stateUpdate = [] {
        StateStack* stack = StateStack::FindInstance();
        return stack ? stack->Update() : false;
    };
    m_steps.realTime = [] { return zorvik::os::Timer::getRealTime(); };
    m_steps.gameUpdate = [](int32_t dt) {
        if (Game* game = Game::GetInstance()) game->Update(dt);
    };
    m_steps.draw = [] {
        Game* game = Game::GetInstance();
        if (!game) return;
        game->BeginScreen();
        game->Render();
        game->EndScreen();
    };
    m_steps.drawExternal = [] { DrawExternalScreenFrame(Game::GetInstance()); };
    m_steps.externalConnected = [] { return IsExternalDisplayConnected(); };
    m_steps.networkGameActive = [] { return NetworkManager::IsNetworkGameActive(); };
    m_steps.raceKind = [] { return currentRaceKind(); };
    // Closes the connection, then decides how the player hears of it. In a race whose message has
    // not been shown, the race shows it now. If the race has shown one already, or cannot be
    // found, the pending flag is set and ShowDeferredConnectionLoss reports it at the main menu.
    // Outside a race nothing further happens here.
    m_steps.closeConnection = [] {
        NetworkManager& network = NetworkManager::GetInstance();
        network.CloseConnection();
        Game* game = Game::GetInstance();
        BaseState* top = game ? game->GetCurrentState() : nullptr;
        if (!top || std::strcmp(top->GetName(), "GS_Race") != 0) return;
        GS_Race* race = GS_Race::FindInstance();
        if (race && !race->m_bConnectionLostShown)
            race->ShowConnectionLost(GS_Race::kReasonConnectionTimeout, true);
        else
            network.m_bConnectionLostPending = true;
    };
    m_steps.networkPreUpdate = [] { CNetworkClock::GetInstance()->PreUpdate(); };
    m_steps.networkUpdate = [](int32_t dt) {
        NetworkManager& network = NetworkManager::GetInstance();
        Game* game = Game::GetInstance();
        BaseState* top = game ? game->GetCurrentState() : nullptr;
        // A loss flagged earlier is reported before the clock and network advance in this frame.
        ShowDeferredConnectionLoss(top ? top->GetName() : nullptr, currentStateId());
        CNetworkClock::GetInstance()->Update();
        network.Update(dt);
    };
    m_steps.networkPostUpdate = [] { CNetworkClock::GetInstance()->PostUpdate(); };
    // Returns false and leaves t untouched while the clock is not synchronised; Update then falls
    // back to the local step.
    m_steps.networkTime = [](int32_t& t) {
        CNetworkClock* clock = CNetworkClock::GetInstance();
        if (!clock->IsSynced()) return false;
        t = clock->GetNetworkTime();
        return true;
    };
    m_steps.secondScreen = [] { NetworkManager::GetInstance().UpdateSecondScreen(); };
    m_steps.raceFrame = [](int32_t dt, bool connected, const std::function<bool(int32_t)>& update) {
        RunRaceFrame(dt, connected, update);
    };
    m_steps.raceStartFrame = [](int32_t dt, int32_t id, const std::function<bool(int32_t)>& update) {
        RunRaceStartFrame(dt, id, update);
    };
    m_steps.menuMode = [] {
        Game* game = Game::GetInstance();
        auto* race = dynamic_cast<GS_Race*>(game ? game->GetCurrentState() : nullptr);
        // Zero unless the current state is a race, so the tilt sign in Update changes only during
        // one.
        return race ? race->m_menuMode : 0;
    };
    m_steps.sharedScreen = [] { return NetworkManager::GetInstance().m_bSecondScreenMode; };
    m_steps.sleepMs = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

int32_t GetGameLanguageIndex() {
    const Profile* profile = GetCurrentProfile();
    const int32_t language = profile ? profile->GetLanguage() : -1;
    // An unset language is negative and becomes 0 here, so callers get an index that is never
    // below zero.
    return language > 0 ? language : 0;
}

// Only the first two letters of the device's code count: "pt-BR" matches "pt" and gives 7. A code
// outside the table, or an empty one, gives -1, which Init treats as still unset.
int32_t LanguageIndexFromDevice() {
    char code[10] = {};
    GetPreferredLanguageCode(code, sizeof code);
    static const struct {
        const char* prefix;
        int32_t index;
    } kCodes[] = {{"en", 1}, {"fr", 2}, {"es", 4}, {"ja", 6}, {"de", 3}, {"it", 5}, {"pt", 7}, {"zh", 8}, {"ko", 9}};
    for (const auto& entry : kCodes)
        if (std::strncmp(code, entry.prefix, 2) == 0) return entry.index;
    return -1;
}

void GameApp::Init(const char* version, const char* resourcePath, int32_t driverType, int32_t /*unused*/) {
    if (version) {
        std::memset(m_version, 0, sizeof m_version);
        // Copies at most one character less than the buffer holds; after the memset the last byte
        // stays zero, so a longer version is cut but still terminated.
        std::strncpy(m_version, version, sizeof m_version - 1);
    }
    sDriverType = driverType;
    Game::Create();
    const std::size_t n = resourcePath ? std::strlen(resourcePath) : 0;
    // Frees the path of an earlier Init; a null path is stored as an empty string, so the member
    // is non-null after this.
    delete[] m_resourcePath;
    m_resourcePath = new char[n + 1];
    if (n) std::memcpy(m_resourcePath, resourcePath, n);
    m_resourcePath[n] = 0;

    zorvik::task::startWorkerThreads(1);
    zorvik::memory::resizeProcessBufferHeap(524288);

    Game* game = Game::GetInstance();
    m_nPendingOrientation = 3;
    if (game) game->SetOrientation(3);
    // -1 means no request is waiting. The orientation was applied directly just now, so Update has
    // nothing left to do.
    m_nPendingOrientation = -1;

    // The detail settings read the device model and the television output from the shell.
    DeviceDetailHooks& detailHooks = GetDeviceDetailHooks();
    detailHooks.deviceModelId = [] { return GetDeviceModelId(); };
    detailHooks.televisionConnected = [] { return IsExternalDisplayConnected(); };
    // Small screens try the small-screen texture files first.
    detailHooks.setSmallScreenTextures = [](bool on) { smallScreenTextures = on; };
    // Comes after the hooks it relies on have been set.
    ApplyDeviceDetailSettings(false);
    // The splash movie of the external display loads only when one is connected.
    GetSwfGameHooks().externalDisplay = [] { return IsExternalDisplayConnected(); };
    // Tilt steering shapes the motion gently while an external display shows the race.
    GetCarRaceHooks().externalDisplay = [] { return IsExternalDisplayConnected(); };
    // The garage draws its mirrored car where the device's detail settings allow it.
    FrameDrawHooks& frameHooks = GetFrameDrawHooks();
    // A hook that was installed earlier is kept; only an empty one gets this default.
    if (!frameHooks.garageReflection)
        frameHooks.garageReflection = [] { return g_deviceDetailSettings.renderFlag != 0; };
    InstallProfileHooks();
    // The menus' promotion page, promotion links and language choice.
    MenuMainHooks& menuHooks = GetMenuMainHooks();
    menuHooks.startPromotion = [](int32_t language) {
        // Without a promotion service the page has nothing to show: the player is told so.
        if (promo::GetPromoHosts().service.empty()) {
            TextManager* texts = TextManager::GetInstance();
            const auto text = [texts](const char* name) {
                const char* t = texts ? texts->GetTextByName("MENU_TEXTS", name) : nullptr;
                // Null texts become empty strings, so the alert still opens when the text manager
                // or an entry is absent.
                return t ? t : "";
            };
            app::ShowAlert(text("MM_MORE_GAMES"), text("MM_NO_PROMOTION"), text("MM_CLOSE"), {}, nullptr);
            return;
        }
        StartIGP(language);
    };
    menuHooks.openPromotionLink = [](bool tracked) { tracked ? RequestPromotionLinkTracked() : RequestPromotionLink(); };
    menuHooks.languageChosen = [](int32_t language) { SendIGPGameInfo(language, false); };
    // The game's pages of the platform store: the update notice and the rate prompt.
    menuHooks.openStoreProductPage = OpenStoreProductPage;
    GetResultPageHooks().openStoreReviewPage = OpenStoreReviewPage;
    // Multiplayer: the message manager, the race's messages and the network manager.
    NetInstallSessionServices();
    // The online session's academy component reaches the game through these.
    online::SetAcademyHooks(MakeGameAcademyHooks());
    InstallBluetoothBrokerProgram();
    NetInstallRaceHooks();
    NetInstallNetworkManager();
    // The hooks installed so far are in place before the game's own Init runs.
    if (game) game->Init();
    // The first Update measures its step from here, so the rest of Init counts towards that first
    // frame.
    m_nFrameBase = m_steps.realTime();
    // The save slots: the starting state, then the player's profile, which stays current.
    ProfileManager* profiles = game ? game->GetProfileManager() : nullptr;
    if (profiles) {
        profiles->SelectSlot(0);
        profiles->SelectSlot(1);
        // Purchases delivered in earlier runs, checked against the profile just loaded.
        IAPGlue::LoadLedger();
    }
    // Fetched only after the slots are selected, so it is the player's profile. It may be null,
    // which the code below allows for.
    Profile* profile = GetCurrentProfile();
    // The player's language: the profile's, else the device's (the language still unset is
    // tracked), kept in the profile.
    int32_t language = profile ? profile->GetLanguage() : -1;
    if (language < 0) {
        kvot::TrackingManager::GetInstance()->AddEvent(14475, 0);
        // The device lookup can also answer -1, so the later tests for a language of at least 0
        // are still needed.
        language = LanguageIndexFromDevice();
        if (profile) {
            profile->SetLanguage(language);
            profiles->Save();
        }
    }
    // The graphics detail: the player's step, or on a first launch the one that fits the
    // machine's renderer, kept in the profile; a row given with --device-model stays.
    {
        zorvik::IDevice* device = GetEngineDevice();
        zorvik::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
        // The choice is made before profiles is tested, so it takes effect even without a profile
        // manager; only the saving is then left out.
        if (ChooseStartingGraphicsDetail(profile, driver ? driver->getRendererName().c_str() : nullptr) && profiles)
            profiles->Save();
    }
    TextManager* texts = TextManager::GetInstance();
    // Has to precede LoadPacks, so that the packs are loaded for this language. With -1 the text
    // manager keeps the language it has.
    if (texts && language >= 0) texts->SetLanguageIndex(language);
    // The promotion service hears of the game and its language.
    if (language >= 0) SendIGPGameInfo(language - 1, false);
    if (game) game->InitNetworkOnLaunch();
    m_nLastNetworkTime = CNetworkClock::GetInstance()->GetNetworkTime();
    if (texts) {
        const int32_t loaded = texts->LoadPacks(1);
        int packs = 0;
        for (int i = 0; i < textpacks::kPackCount; ++i) packs += texts->GetLanguagePack(i).IsLoaded() ? 1 : 0;
        const char* name = texts->GetLanguageName();
        zorvik::os::Log::writef(1, "GameApp: texts in %s (language %d): %d packs loaded (result %d); race type 0 reads \"%s\"",
                                name ? name : "no language", texts->GetLanguageIndex(), packs, loaded, GetRaceTypeText(0));
        // Returns a copy as a string, so the text entry code holds no pointer into the manager's
        // texts; a missing text reads as empty.
        SetEntryTextSource([](uint32_t id) {
            TextManager* manager = TextManager::GetInstance();
            const char* text = manager ? manager->GetText(static_cast<int32_t>(id)) : nullptr;
            return std::string(text ? text : "");
        });
    }
    m_bStatusBarHidden = true;
    if (zorvik::IDevice* device = GetEngineDevice())
        if (zorvik::video::IVideoDriver* driver = device->getVideoDriver()) driver->setOption(256, true);
    // The network clock starts before the sound bank loads.
    CNetworkClock::GetInstance()->Start();
    // The game's sound: the engine starts with the manager, then the bank is mounted and its
    // preloaded sounds created; the game areas reach it through their hooks.
    if (game) {
        InstallSoundHooks();
        game->GetSoundManager()->LoadBank();
        RegisterMusicNatives();
        RegisterNetworkNatives();
    }

    // Play time: a profile that has none counts the time since the start.
    if (profile) {
        if (profile->GetTimeSpent() <= 0) {
            // Whole seconds only: 3400 ms of start-up adds 3. The base then moves to now, so
            // AccumulatePlayTime does not add the same seconds again. A profile with time already
            // on it keeps the old base, and its start-up seconds are added by that later call.
            profile->SetTimeSpent(profile->GetTimeSpent() +
                                  static_cast<int32_t>(zorvik::os::Timer::getRealTime() - sPlayTimeStart) / 1000);
            profiles->Save();
            sPlayTimeStart = zorvik::os::Timer::getRealTime();
        }
        zorvik::os::Log::writef(1, "timeSpent %d", profile->GetTimeSpent());
    }

    // Launch tracking with the profile's play time, stars and launches (this one counted and saved).
    CareerManager* career = CareerManager::FindInstance();
    const int32_t playTime = profile ? profile->GetTimeSpent() : 0;
    const int32_t stars = career ? career->GetTotalStars() : 0;
    int32_t launches = 0;
    if (profile) {
        // Counted before the events below are built, so the number they carry includes this
        // launch.
        launches = profile->CountLaunch();
        if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    }
    kvot::TrackingManager* tracking = kvot::TrackingManager::GetInstance();
    if (const int32_t code = GetLaunchTrackingCode(); code != 0) {
        tracking->AddEvent(HasEnteredForeground() ? 14490 : 14489, 0, code, playTime, stars, launches);
        // Cleared once sent, so one launch code is reported a single time; 0 stands for no code
        // and leads to the ordinary launch event.
        SetLaunchTrackingCode(0);
    } else {
        tracking->AddEvent(2680, 0, playTime, stars, launches);
    }
}

// Runs one frame: applies waiting requests, lets the device and state stack act, fixes the time
// step, services the network, then updates and draws. The network's pre-update and post-update
// enclose the rest, and the step has to be settled before any game code uses it.
void GameApp::Update() {
    sCameraSlot = 0;
    if (m_bPaused) {
        NetworkManager::GetInstance();
        // A paused single-player game stops here. A paused network game goes on, so its session is
        // still serviced while drawing is held back further down.
        if (!m_steps.networkGameActive()) return;
    }
    ++m_nFrameCounter;
    if (m_steps.networkGameActive()) m_steps.networkPreUpdate();

    Game* game = Game::GetInstance();
    // A request made while the orientation is locked, or while paused, stays pending and is tried
    // again in later frames.
    if (!m_bPaused && m_nPendingOrientation != -1 && game && !game->IsOrientationLocked()) {
        game->SetOrientation(m_nPendingOrientation);
        m_nPendingOrientation = -1;
        ReapplyGameOrientation();
    }
    if (game && game->GetCurrentState() && m_steps.menuMode() != 0 && m_steps.networkGameActive()) {
        // Orientation 4 gives 1 and any other gives -1. The sign goes to the shared or the local
        // variable, depending on whether the second-screen mode is on.
        const int32_t sign = game->m_nOrientation == 4 ? 1 : -1;
        (m_steps.sharedScreen() ? sTiltSignShared : sTiltSignLocal) = sign;
    }

    m_steps.deviceRun();
    // True means the state stack has just acted, and the game then neither updates nor draws in
    // this frame.
    const bool reactivated = m_steps.stateUpdate();

    uint32_t now = m_steps.realTime();
    // While either hold is set the base follows the clock, so the measured time starts at 0 and
    // the time spent away does not reach the game as one large step.
    if (m_bHoldClockA || m_bHoldClockB) m_nFrameBase = now;
    sFrameDelta = static_cast<int32_t>(now - m_nFrameBase);
    if (sFrameCapEnabled && sFrameCapFps > 0) {
        const int32_t limit = 1000 / sFrameCapFps;
        // Sleep through the bulk of the wait; only the last millisecond is spun on the clock.
        while (sFrameDelta < limit) {
            // With a cap of 30 the limit is 33 ms: after 10 ms, 23 are left, so it sleeps 22 and
            // spins the rest. If the clock steps back and the delta is -5, the remainder would be
            // 38 and is held to 33. The 64-bit subtraction cannot overflow.
            const int64_t left = std::min<int64_t>(int64_t{limit} - sFrameDelta, limit);
            if (left > 1) m_steps.sleepMs(static_cast<uint32_t>(left - 1));
            now = m_steps.realTime();
            sFrameDelta = static_cast<int32_t>(now - m_nFrameBase);
        }
    }
    // Taken after the wait but before the work, and made the next base at the end of the frame.
    // The time this frame spends updating and drawing therefore counts towards the next delta.
    const uint32_t frameStart = now;

    if (m_bPaused && game && m_steps.raceKind() != 0) {
        // Only a paused network game gets this far. Frame times add up from the moment of the
        // pause, and the connection is closed once the sum reaches 7501 ms; 7500 is not yet
        // enough.
        m_nNetworkTimeout += sFrameDelta;
        if (m_nNetworkTimeout >= 7501) m_steps.closeConnection();
    }
    if (m_steps.networkGameActive()) m_steps.networkUpdate(sFrameDelta);

    // Hidden while the application was inactive: the driver's caches are reset now.
    ApplyPendingDriverReset();
    // A clock that ran backwards would give a negative step, so 1 ms is used. A fixed step
    // replaces either value.
    int32_t dt = sFrameDelta < 0 ? 1 : sFrameDelta;
    if (sFixedFrameMs > 0) dt = sFixedFrameMs;
    // In a synchronised network game the step is the network time that passed.
    int32_t networkTime = 0;
    if (m_steps.networkGameActive() && m_steps.networkTime(networkTime)) {
        // With the last time at 5000 and now 5016, the step is 16. The first synchronised frame
        // has no earlier network time to compare with and keeps the local step. Losing
        // synchronisation clears the flag, so the gap does not turn into one huge step when it
        // returns.
        if (m_bLastNetworkTimeValid) dt = networkTime - m_nLastNetworkTime;
        m_bLastNetworkTimeValid = true;
    } else {
        m_bLastNetworkTimeValid = false;
    }
    m_nLastNetworkTime = networkTime;

    // While the promotion page is open the game neither updates nor draws.
    const bool promotion = !reactivated && IsPromotionOpen();
    // The page counts as open but its view is gone, so the game is restored now. This frame is
    // still skipped because promotion was decided beforehand; play goes on with the next one.
    if (promotion && !CheckPromotionViewOpen()) RestoreAfterPromotion();
    if (!reactivated && !promotion) {
        const int32_t id = currentStateId();
        const bool connected = m_steps.externalConnected();
        if (game) {
            // Put back to a single view before the branches below, so values left by an earlier
            // frame do not carry over.
            game->m_bMultiplayerRace = false;
            game->m_nViewCount = 1;
        }
        // The race frame function receives the game update as a callback and calls it with a step
        // of its own. The callback returns false once the app is paused, which can happen during
        // the update itself. If no function is set, these states take the plain path at the end.
        if (id >= 42 && id <= 46 && m_steps.raceFrame) {
            m_steps.raceFrame(dt, connected, [this](int32_t step) {
                m_steps.gameUpdate(step);
                UpdateGameRenderValues(m_nFrameCounter);
                return !m_bPaused;
            });
        } else if (id >= 38 && id <= 41 && connected && m_steps.raceStartFrame) {
            m_steps.secondScreen();
            m_steps.raceStartFrame(dt, id, [this](int32_t step) {
                m_steps.gameUpdate(step);
                UpdateGameRenderValues(m_nFrameCounter);
                return !m_bPaused;
            });
        } else {
            m_steps.secondScreen();
            m_steps.gameUpdate(dt);
            UpdateGameRenderValues(m_nFrameCounter);
            // Tested after the update, since the update may have paused the game. A paused network
            // game is thus updated but not drawn.
            if (!m_bPaused) {
                m_steps.draw();
                if (connected) m_steps.drawExternal();
            }
        }
    }

    if (m_steps.networkGameActive()) m_steps.networkPostUpdate();
    m_nFrameBase = frameStart;
    if (game && game->m_pFPSCounter) game->m_pFPSCounter->registerFrame(m_steps.realTime(), 0, 0, 0, 0);
}

// Ends a network game that lost its Wi-Fi while the app was away. It does nothing without such a
// game, when play runs over Bluetooth, or when Wi-Fi is still there. Otherwise the player is told,
// the connection is closed and the menu goes back to the multiplayer page.
void CheckWifiSessionOnResume() {
    CNetSession::GetInstance();
    if (!NetworkManager::IsNetworkGameActive() || CNetSession::GetMode() == NET_SESSION_MODE_BLUETOOTH ||
        GameApp::IsWifiConnected())
        return;
    TextManager* texts = TextManager::GetInstance();
    const char* title = texts ? texts->GetText(0x40052) : nullptr;
    const char* button = texts ? texts->GetText(NetworkManager::kTextOk) : nullptr;
    GameApp::ShowAlert("", title ? title : "", button ? button : "");
    NetworkManager& network = NetworkManager::GetInstance();
    network.CloseConnection();
    network.Bridge().MenuCall("goto_Multi_Root", {});
}

// Reports a connection loss that could not be shown when it happened. It waits until the main menu
// is on top in state 11, and the flag stays set until then. Clearing it afterwards shows the
// message once per loss. Returns true only when the message was shown.
bool ShowDeferredConnectionLoss(const char* topState, int32_t stateId) {
    NetworkManager& network = NetworkManager::GetInstance();
    if (!network.m_bConnectionLostPending || !topState || std::strcmp(topState, "GS_MenuMain") != 0 || stateId != 11)
        return false;
    network.ShowError(NetworkManager::kTextConnectionFailed, "menu_3");
    network.m_bConnectionLostPending = false;
    network.CloseConnection();
    return true;
}

void FlagNetworkLossOnBackground() {
    if (!NetworkManager::IsNetworkGameActive()) return;
    // An online game counts only while its login holds; the online login is the online session's.
    if (CNetSession::GetMode() == NET_SESSION_MODE_ONLINE) return;
    // Only a mark: the message and the closing follow in ShowDeferredConnectionLoss, when the menu
    // can show them.
    NetworkManager::GetInstance().m_bConnectionLostPending = true;
}

namespace {

// A pause abandons the registration's run.
void AbandonPushRegistration() {
    Game* game = Game::GetInstance();
    if (game && game->m_pAppleMain) game->m_pAppleMain->SetEndState();
}

} // namespace

// Returns true on every path. Keys and left-button or move events also go on to the scene manager;
// other mouse events and other event types return before that.
bool GameApp::OnEvent(const zorvik::SEvent& event) {
    Game* game = Game::GetInstance();
    if (event.EventType == zorvik::EET_KEY_INPUT_EVENT) {
        const uint32_t key = event.KeyInput.Key;
        if (key == 57) {
            // Key 57 resumes and key 56 pauses. The pause branch repeats what Pause does, and its
            // guard keeps a second key from restarting the network timeout.
            Resume();
        } else if (key == 56 && !m_bPaused) {
            m_bPaused = true;
            m_nNetworkTimeout = 0;
            if (SoundManager* sound = SoundManager::FindInstance()) sound->PauseAll();
            AbandonPushRegistration();
        }
        // The first entry with this code decides, and press and release both pass its bit to the
        // game. Keys 56 and 57 go through this search too.
        for (const EngineKeyMapEntry& entry : kEngineKeyMap) {
            if (entry.code != key) continue;
            if (game) game->SetKey(event.KeyInput.PressedDown, entry.bit, 0);
            break;
        }
    } else if (event.EventType == zorvik::EET_MOUSE_INPUT_EVENT) {
        int32_t phase;
        switch (event.MouseInput.Event) {
        case zorvik::EMIE_LMOUSE_PRESSED_DOWN: phase = 0; break;
        case zorvik::EMIE_MOUSE_MOVED: phase = 1; break;
        case zorvik::EMIE_LMOUSE_LEFT_UP: phase = 2; break;
        default: return true;
        }
        const int32_t x = event.MouseInput.X, y = event.MouseInput.Y;
        char title[64];
        std::snprintf(title, sizeof title, "%s - (%d, %d)", kGameName, x, y);
        if (zorvik::IDevice* device = GetEngineDevice())
            device->setWindowTitle(zorvik::core::stringc2stringw(title).c_str());
        // The mouse has no touch object, so the identity is null. Phases are 0 for press, 1 for
        // move and 2 for release.
        if (game) game->Push(phase, x, y, nullptr);
    } else {
        return true;
    }
    if (zorvik::scene::ISceneManager* scene = game ? game->m_pSceneManager : nullptr) scene->postEventFromUser(event);
    return true;
}

void GameApp::Pause() {
    // A repeated call must not zero the timeout again, or a paused network game would be held open
    // longer.
    if (m_bPaused) return;
    m_bPaused = true;
    m_nNetworkTimeout = 0;
    if (SoundManager* sound = SoundManager::FindInstance()) sound->PauseAll();
    AbandonPushRegistration();
}

void GameApp::Resume() {
    // The shown cars' paint deferred while the window had no focus.
    RaceCar::RepaintShownCars();
    if (!m_bPaused) return;
    m_bPaused = false;
    if (SoundManager* sound = SoundManager::FindInstance()) sound->ResumeAll();
    if (Game::GetInstance()) {
        const int32_t kind = m_steps.raceKind();
        // For these race kinds the clock is held from now on: Update measures no elapsed time
        // while the flag is set, so the race does not jump ahead by the length of the pause.
        if (kind == 1 || kind == 2 || kind == 4) m_bHoldClockA = true;
    }
}

// Only records the request; Update applies it when the game is neither paused nor locked. Without
// force, a request equal to the waiting or current orientation is dropped. With force even the
// current one is queued, which makes Update apply it again.
void GameApp::SetOrientation(int32_t orientation, bool force) {
    if (!force) {
        if (orientation == m_nPendingOrientation) return;
        Game* game = Game::GetInstance();
        if (game && orientation == game->m_nOrientation) return;
    }
    m_nPendingOrientation = orientation;
}

void GameApp::PushTouch(int32_t phase, float x, float y, double /*timestamp*/, int32_t /*tapCount*/,
                        float /*prevX*/, float /*prevY*/, const void* identity) {
    // Coordinates are cut towards zero, so 10.9 becomes 10. The identity is passed on to tell
    // simultaneous touches apart.
    if (Game* game = Game::GetInstance())
        game->Push(phase, static_cast<int32_t>(x), static_cast<int32_t>(y), identity);
}

void GameApp::OnAccelerometer(float x, float y, float z) {
    if (Game* game = Game::GetInstance()) game->OnAccelerometer(x, y, z);
}

TextEntryRequest* GameApp::GetTextInput() {
    // Made on demand, so the result is never null. The app owns the request and deletes it in its
    // destructor; callers must not.
    if (!m_pTextEntry) m_pTextEntry = new TextEntryRequest();
    return m_pTextEntry;
}

bool GameApp::IsTextInputActive() const { return m_pTextEntry && m_pTextEntry->active; }

void GameApp::AccumulatePlayTime() {
    Profile* profile = GetCurrentProfile();
    const uint32_t now = zorvik::os::Timer::getRealTime();
    if (profile) {
        // Adds whole seconds, so 2700 ms counts as 2. The unsigned subtraction stays right if the
        // timer wraps between the two readings.
        profile->SetTimeSpent(profile->GetTimeSpent() + static_cast<int32_t>((now - sPlayTimeStart) / 1000u));
        zorvik::os::Log::writef(1, "timeSpent %d", profile->GetTimeSpent());
    }
    // Moves on even without a profile, so time spent before one exists is not credited to it
    // later.
    sPlayTimeStart = now;
}

// Connects the profile, online messages and race code to the current player. The lambdas fetch the
// profile on each call, so they follow a change of slot instead of keeping a stale pointer.
void GameApp::InstallProfileHooks() {
    ProfileHooks& hooks = GetProfileHooks();
    hooks.accumulatePlayTime = [] { GameApp::AccumulatePlayTime(); };
    // Gifts read from the online messages are credited to the player.
    GetQuellariumHooks().refundGift = [](const char* type, int32_t amount, const char* message) {
        if (Game* game = Game::GetInstance()) game->RefundGiftReceived(type, amount, message);
    };
    // The race reads the player's control scheme from the profile.
    GetCarRaceHooks().controlType = [] {
        Profile* profile = GetCurrentProfile();
        return profile ? static_cast<int>(profile->GetControlType()) : 0;
    };
    // A device that starts to drive keeps its scheme in the profile.
    GetCarRaceHooks().setControlType = [](int type) {
        Profile* profile = GetCurrentProfile();
        // An unchanged scheme returns early, which avoids saving the profile each time the same
        // device drives.
        if (!profile || profile->GetControlType() == type) return;
        profile->SetControlType(type);
        if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    };
}

// The message comes first and the title second; CheckWifiSessionOnResume passes an empty message
// and puts its text in the title.
void GameApp::ShowAlert(const char* message, const char* title, const char* button) {
    ShowNativeAlert(message, title, button);
}
bool GameApp::IsBluetoothSupported() { return CheckBluetoothSupported(); }
bool GameApp::IsBluetoothConnected() { return CheckBluetoothConnection(); }
bool GameApp::IsWifiConnected() { return CheckWifiConnection(); }
bool GameApp::HasInternetConnection() { return CheckInternet(); }
bool GameApp::HasInternetThroughWWAN() { return CheckInternetThroughWWAN(); }
