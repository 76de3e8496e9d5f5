#include "core/Game.h"

#include "core/AirplayManager.h"
#include "core/HudLayout.h"
#include "core/LoadingScreen.h"
#include "core/MemoryWarning.h"
#include "net/NetworkManager.h"
#include "net/CNetSession.h"

#include "core/BaseState.h"
#include "core/DebugOverlay.h"
#include "core/GameAccessors.h"
#include "core/GameEffects.h"
#include "core/GameShell.h"
#include "core/GameRenderLink.h"
#include "core/ItemManagers.h"
#include "core/MotionInput.h"
#include "core/OnlineLogListener.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"
#include "race/CarManager.h"
#include "race/GS_Race.h"
#include "race/RaceManager.h"
#include "race/ScriptManager.h"
#include "track/MenuScene.h"
#include "track/NavLineManager.h"
#include "track/TrafficManager.h"
#include "track/SceneObjectManager.h"
#include "race/DeviceDetailSettings.h"

#include "core/FrameDrawing.h"
#include "menus/FlashDataBase.h"
#include "menus/T_SWFManager.h"
#include "profile/CStoreFacade.h"
#include "profile/IAPGlue.h"
#include "profile/IAPToolsManager.h"
#include "menus/StoreDeliveryScreens.h"
#include "menus/StoreAlerts.h"
#include "net/QuellariumManager.h"
#include "OnlineLib/Uzo.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/Profile.h"
#include "services/push/KVAppleMain.h"
#include "profile/ProfileManager.h"
#include "profile/TrophyManager.h"
#include "profile/UnlockManager.h"
#include "race/ResultManager.h"
#include "menus/TextManager.h"
#include "sound/SoundManager.h"
#include "track/TrackList.h"

#include "FileIndexFormat.h"
#include "IDevice.h"
#include "IFileSystem.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "gui/IGUISpriteBank.h"
#include "os.h"
#include "video/CFPSCounter.h"
#include "video/CTextureManager.h"
#include "video/ITexture.h"
#include "video/IFramebuffer.h"
#include "video/IVideoDriver.h"
#include "zorvikTask.h"

#include "render/GameEngineObjectFactory.h"
#include "render/TextureNameResolver.h"
#include "render/WeatherManager.h"
#include "services/tracking/TrackingManager.h"
#include "collada/CResFileManager.h"

#include <cstdio>
#include <cstring>

int32_t g_nFrameDelta = 0;
bool g_bMultiplayerRace = false;
int32_t g_nLastStoreState = 0;
bool g_bNetworkAtStart = false;
bool g_bOpenStoreRequest = false;
bool g_bRemoteLaunchPending = false;
bool g_bRemoteLaunchAlertShown = false;
int32_t g_nTestSelection = 0;
int32_t sEngineDriver = 1;
int32_t sScreenWidth = 480;
int32_t sScreenHeight = 320;
int32_t sDriverType = 1;
int32_t sFrameDelta = 0;
bool sFrameCapEnabled = false;
int32_t sFrameCapFps = 15;
bool sEffectsAdvance = true;

const char* const kTextureArchives[kTextureArchiveCount] = {
    "trackTextures.zip", "carTextures.zip", "trafficTextures.zip",
    "objectsTextures.zip", "sceneTextures.zip", "particleTextures.zip",
};

Game* Game::s_pGame = nullptr;

void Game::Create() {
    if (s_pGame) {
        delete s_pGame;
        s_pGame = nullptr;
    }
    new Game();
}

void Game::Destroy() {
    if (!s_pGame) return;
    delete s_pGame;
    s_pGame = nullptr;
    // The next game starts from its device's own row until its detail is chosen again.
    ForceDetailRow(-1);
}

Game::Game() {
    IAPGlue::GetInstance();
    m_pFPSCounter = new zorvik::video::CFPSCounter();

    // The device's scene manager is the game's.
    GameEngineObjectFactory::instance();
    m_pDevice = zorvik::createEngineDevice(static_cast<zorvik::u32>(sEngineDriver),
                                           static_cast<zorvik::u32>(sScreenWidth),
                                           static_cast<zorvik::u32>(sScreenHeight), 16, false, sDriverType != 0,
                                           false, GetGameShell().EventReceiver());
    if (m_pDevice)
        m_pSceneManager = m_pDevice->getSceneManager();
    else
        zorvik::os::Log::write("Game: the engine device could not be created", 3);
    ConnectGameRender(m_pSceneManager);
    TextManager::CreateInstance();
    ConnectGameTextsAndCarNodes();
    m_pTextureNameResolver = new TextureNameResolver();
    if (zorvik::collada::CResFileManager* files = zorvik::collada::CResFileManager::getInstance())
        files->setTextureLoader(m_pTextureNameResolver);

    m_nCurrentTrack = -1;
    s_pGame = this;

    // The online libraries log everything through the game's listener.
    InstallOnlineLogListener();

    GetSWFManager();
    GetFlashDataBase();
    GetRayCastManager();
    GetStateStack();
    GetAccelerometer();
    GetGyroscope();
    GetTrophyManager();
    GetIOManager();
    GetProfileManager();
    Singleton<CWeatherManager>::ManageInstance();
    GetNavLineManager();
    GetScriptManager();
    GetTrafficManager();
    // The sound manager starts the sound engine; the bank is loaded at the end of the
    // application's set-up.
    GetSoundManager();
    InstallTrafficManagerHooks();
    InstallSceneObjectManagerHooks();

    m_nPendingDriverReset = -1;
    KVAppleMain::Inputs registration;
    registration.language = [] {
        Profile* profile = GetCurrentProfile();
        return profile ? profile->GetLanguage() : -1;
    };
    registration.gameVersion = [] {
        return std::string(GetGameShell().Version());
    };
    m_pAppleMain = new KVAppleMain(std::move(registration));
    SetRaceType(0, -1);

    // The online services stay dormant unless a configuration server is set (--online-config).
    if (!KVonlineLib::ServerConfig::GetAddress().host.empty()) QuellariumManager::ManageInstance()->FetchConfiguration();
}

Game::~Game() {
    Game* game = s_pGame ? s_pGame : this;
    if (StateStack* stack = StateStack::FindInstance()) stack->PopAll();
    StopStoreEngine();
    ResetIAPGlue();
    delete game->m_pAppleMain;
    game->m_pAppleMain = nullptr;
    // The online glue and the configuration go while the log and the profile still exist.
    DestroySingletons<QuellariumManager>();
    KVonlineLib::ServerConfig::Release();
    FreeStateTables();
    DeleteScene();

    // Work the worker still runs may post to the main thread: step until the queue is idle.
    zorvik::task::CTaskQueue& queue = zorvik::task::CTaskQueue::instance();
    while (queue.isBusy() && game->m_pDevice) game->m_pDevice->run();
    queue.quit();

    // The sounds stop and the engine's threads end before the sound manager goes.
    if (SoundManager* sound = SoundManager::FindInstance()) {
        sound->StopAllAndReleaseSounds();
        sound->StopEngineThreads();
    }
    DestroySingletons<IOManager>();
    GetAirplayManager(true);
    if (T_SWFManager* movies = T_SWFManager::FindInstance()) movies->UnloadAll();
    DestroySingletons<T_SWFManager>();
    if (GetFrameDrawHooks().renderMovies && m_bMoviesHookInstalled) GetFrameDrawHooks().renderMovies = nullptr;
    DestroySingletons<SoundManager>();
    DestroySingletons<IOManager, FlashDataBase, RayCastManager, StateStack, Accelerometer, TrophyManager, ProfileManager,
                      SponsorMng, DecalsManager, TuningManager, Gyroscope, UnlockManager, ResultManager>();
    TrackList::DestroyInstance();
    // The driving model must not read the catalogues once they are gone.
    DrivingModel::SetCatalogues(nullptr, nullptr);
    DestroySingletons<CarManager>();
    SetEventParamSource(nullptr);
    DestroySingletons<CareerManager, EventManager>();
    DestroyGamePostEffects(m_pPostEffectManager);
    m_pPostEffectManager = nullptr;
    DestroySingletons<CWeatherManager>();
    TextManager::DestroyInstance();
    DestroySingletons<NavLineManager>();
    DestroySingletons<ScriptManager>();
    DestroySingletons<RaceManager>();
    // The manager leaves its listed cars alone: release them first (a scene unloaded without
    // the track scene's hooks leaves them listed).
    if (TrafficManager* traffic = TrafficManager::FindInstance()) traffic->ReleaseCars();
    DestroySingletons<TrafficManager>();
    DestroySingletons<SceneObjectManager>();

    delete m_pFPSCounter;
    m_pFPSCounter = nullptr;

    DisconnectGameRender();
    if (zorvik::collada::CResFileManager* files = zorvik::collada::CResFileManager::getInstance())
        if (files->getTextureLoader() == m_pTextureNameResolver) files->setTextureLoader(nullptr);
    if (m_pDevice) m_pDevice->drop();
    delete m_pTextureNameResolver;
    m_pTextureNameResolver = nullptr;
    m_pDevice = nullptr;
    m_pSceneManager = nullptr;
    if (m_bResourcePathSet && GetResourcePath() == m_resourceRoot + "/" + "data" + "/") SetResourcePath(m_resourceRoot);
    if (s_pGame == this) s_pGame = nullptr;
}

// The GUI skin's default font: the bitmap font "font_simple1.bmp", sampled nearest.
void Game::UseSkinFont() {
    zorvik::gui::IGUIEnvironment* gui = m_pDevice ? m_pDevice->getGUIEnvironment() : nullptr;
    if (!gui) return;
    zorvik::gui::IGUISkin* skin = gui->getSkin();
    zorvik::gui::IGUIFont* font = gui->getFont(kSkinFontFile);
    if (!font) return;
    if (font->getType() == zorvik::gui::EGFT_BITMAP) {
        if (zorvik::gui::IGUISpriteBank* bank = static_cast<zorvik::gui::IGUIFontBitmap*>(font)->getSpriteBank()) {
            for (zorvik::u32 i = 0; i < bank->getTextureCount(); ++i) {
                if (boost::intrusive_ptr<zorvik::video::ITexture> texture = bank->getTexture(i)) {
                    texture->setMinFilter(zorvik::video::ETF_NEAREST);
                    texture->setMagFilter(zorvik::video::ETF_NEAREST);
                }
            }
        }
    }
    if (skin) skin->setFont(font, zorvik::gui::EGDF_DEFAULT);
}

bool Game::Init() {
    BuildStateTables();

    zorvik::io::IFileSystem* fs = m_pDevice ? m_pDevice->getFileSystem() : nullptr;
    // The game's files are in the data folder of the resource path; the game puts the path back
    // when it ends, so that a next game in this process starts from the same folder.
    m_resourceRoot = GetResourcePath();
    m_bResourcePathSet = true;
    SetResourcePath(m_resourceRoot + "/" + "data" + "/");
    if (fs) {
        fs->changeWorkingDirectoryTo(GetResourcePath().c_str());
        fs->loadFileIndex("file000000.dat", zorvik::io::kDefaultFileIndexFormat.key, "");
    }

    if (zorvik::video::IVideoDriver* driver = m_pDevice ? m_pDevice->getVideoDriver() : nullptr) {
        if (zorvik::video::CTextureManager* textures = driver->getTextureManager())
            textures->setFlags(textures->getFlags() & ~1u);
    }
    // The view's place in the window, before anything reads its size (the post effects).
    PlaceScreenFrame();
    // The Flash player, and the frame's drawing of the movies into the 3D screens.
    InstallLoadingScreenHooks();
    InstallHudLayoutHooks();
    GetSWFManager()->Startup();
    InstallMenuSceneHooks();
    InstallAirplayGameHooks();
    FrameDrawHooks& frameHooks = GetFrameDrawHooks();
    if (!frameHooks.renderMovies) {
        frameHooks.renderMovies = [](int32_t toTargets) {
            if (T_SWFManager* movies = T_SWFManager::FindInstance()) movies->Render(toTargets != 0);
        };
        m_bMoviesHookInstalled = true;
    }
    TextManager::GetInstance()->SetLanguageIndex(1);

    if (fs) {
        for (const char* archive : kTextureArchives) fs->addZipFileArchive(archive, true, true, 1);
    }
    UseSkinFont();

    GetCarManager()->LoadCars();
    GetTrafficManager()->LoadTrafficData();
    DrivingModel::SetCatalogues(GetCarManager(), GetTrafficManager());
    // A car is paid from the player's money.
    GetCarManager()->PurchaseHooks().payPrice = [](int32_t price) {
        Profile* profile = GetCurrentProfile();
        if (!profile || profile->m_money <= price) return false;
        profile->AddMoney(-static_cast<int64_t>(price));
        return true;
    };
    GetCarManager()->PurchaseHooks().trackPurchase = [](int32_t itemCode, int32_t price) {
        TrackEvent(1657, 0, itemCode, price);
    };
    // The career: events before cups (the first cup opens its waiting events).
    GetEventManager()->Load(fs);
    GetCareerManager()->Load(fs);
    SetEventParamSource([](int32_t eventIndex, int32_t k) {
        EventManager* events = EventManager::FindInstance();
        return events ? events->GetEventListEntry(eventIndex, k) : 0;
    });

    GetSponsorMng()->Init();
    GetTuningManager()->Init();
    GetDecalsManager()->Init();
    ConnectGameWeather(this);
    if (!m_pPostEffectManager) m_pPostEffectManager = CreateGamePostEffects(this);

    // Online features start with the game only when a network was there at launch.
    if (GetGameShell().IsWifiConnected() || GetGameShell().HasInternetThroughWWAN()) g_bNetworkAtStart = true;

    TrackList* tracks = TrackList::GetInstance();
    tracks->SetFileSystem(fs, GetResourcePath());
    // The camera's far distance of a track: its value for the detail row, bounded by the view
    // distance (the detail settings step keeps them current from here on). A game whose detail
    // was not filled yet keeps the model row and the list's own limit until it is.
    if (g_deviceDetailSettings.viewDistance > 0.f) {
        tracks->SetDeviceModel(g_deviceDetailSettings.deviceRow);
        tracks->SetDeviceLimit(g_deviceDetailSettings.viewDistance);
    } else {
        tracks->SetDeviceModel(m_nDeviceModel);
    }
    tracks->Load();

    // The store on the run's backend (offline unless --store chooses another): the glue with its
    // calls and screens, the store, then the catalogue and its list requests.
    IAPGlue::GetInstance();
    IAPGlue::InstallStoreHooks();
    InstallStoreDeliveryScreens();
    InstallStoreAlertHooks();
    IAPGlue::CreateStore();
    IAPToolsManager::Get()->initialise();

    ChangeState(1, false, true);
    return true;
}

bool Game::Update(int dtMs) {
    Game* game = s_pGame;
    g_bMultiplayerRace = game->m_bMultiplayerRace;
    g_nFrameDelta = dtMs;
    game->m_nGameTime += dtMs;
    if (game->m_bMultiplayerRace) {
        sEffectsAdvance = false;
        g_deviceDetailSettings.gameUpdateFlag = 0;
    }

    if (game->m_bShowDebugFPS) {
        zorvik::video::IVideoDriver* driver = game->m_pDevice ? game->m_pDevice->getVideoDriver() : nullptr;
        const int fps = game->m_pFPSCounter ? game->m_pFPSCounter->getFPS() : 0;
        PrintFrameRateLine(fps, driver ? driver->getDrawCalls() : 0u, driver ? driver->getPrimitiveCountDrawn(0) : 0u,
                           {game->m_bAverageFPS, game->m_nFPSSampleCount, game->m_fFPSSampleSum});
    }

    // A launch by a promotion push opens its link at the first update.
    GetGameShell().OpenPendingPushPromotion();
    game->ProcessAll();
    game->KeyState::Update();

    if (game->m_bLayoutReloadPending) game->ReloadMoviesForLayout();
    GetStateStack()->UpdateTop(dtMs);
    SK_Update();
    game->m_storeWatchdog.Step(dtMs, GetStateStack()->GetCurrentId());
    // The registration advances one step a frame while a network was there at launch.
    if (g_bNetworkAtStart && game->m_pAppleMain) game->m_pAppleMain->RunToEnd();
    if (SoundManager* sound = SoundManager::FindInstance()) sound->UpdateMusic();
    kvot::TrackingManager::GetInstance()->Update(dtMs);
    if (QuellariumManager* online = QuellariumManager::FindInstance()) online->Update();
    // A memory warning since the last update: the driver's caches go.
    ResetDriverCachesIfWarned(*game);
    return true;
}

void Game::ChangeState(int stateId, bool force, bool reactivate) {
    StateStack* stack = GetStateStack();
    const int cur = stack->GetCurrentId();
    const StateInfo* info = GetStateInfo(cur);
    if (info && info->lock && !force) return;
    if (cur == stateId) return;
    stack->RequestChange(stateId, reactivate);

    // The main menu's 2D head-up display follows the screens.
    T_SWFManager* movies = T_SWFManager::FindInstance();
    if (!movies) return;
    const char* show = stateId == 5 ? "loadGameData" : cur == 14 ? "hideBtn" : "hideGameData";
    movies->CallMethod(7, "_root", show, nullptr, 0);
    if (cur == 11 || stateId == 18) movies->CallMethod(7, "_root", "hideMultiPlayerBtn", nullptr, 0);
    if (stateId == 11 || stateId == 14 || stateId == 20 || stateId == 38)
        movies->CallMethod(7, "_root", "hideVehicleBTN", nullptr, 0);
}

void Game::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    if (StateStack* stack = StateStack::FindInstance()) stack->FlashEventTop(name, arguments);
}

void Game::OnFlashMouseEvent(const MenuEvent* event) {
    if (StateStack* stack = StateStack::FindInstance()) stack->FlashMouseEventTop(event);
}

BaseState* Game::GetCurrentState() {
    StateStack* stack = StateStack::FindInstance();
    return stack ? stack->GetTop() : nullptr;
}

bool Game::UpdateSceneState(int dtMs) {
    if (BaseState* top = GetCurrentState()) top->UpdateScene(dtMs);
    return true;
}

int32_t Game::GetGameTime() { return s_pGame->m_nGameTime; }

int32_t Game::GetHighestKey(int32_t word) {
    for (int n = 30; n >= 0; --n)
        if (s_pGame->Test(word, 1u << n, 0)) return n;
    return -1;
}

void Game::SetOrientation(int32_t orientation) {
    // A desktop window is the landscape frame in either landscape: the screen never turns; the
    // orientation only keeps the tilt's sign.
    s_pGame->m_nOrientation = orientation;
}

void Game::OnAccelerometer(float x, float y, float z) { GetAccelerometer()->Update(x, y, z); }

bool Game::IsOrientationLocked() {
    if (m_nDeviceModel == 7 || m_nDeviceModel == 11 || m_nDeviceModel == 12) return false;
    return m_bOrientationLock;
}

void Game::RotatePointToOrientation(int& x, int& y) {
    zorvik::video::IVideoDriver* driver = s_pGame->m_pDevice ? s_pGame->m_pDevice->getVideoDriver() : nullptr;
    const zorvik::video::IFramebuffer* screen = driver ? driver->getScreenRenderTarget() : nullptr;
    if (!screen) return;
    // A point of the window lands in the game's view where that is drawn (ScreenFrameInWindow).
    const zorvik::core::position2di p = zorvik::video::IVideoDriver::mapPointToLogical(
        zorvik::core::position2di(x, y), driver->getScreenOrientation(), screen->getSize(), screen->getOrigin(),
        screen->getMargin());
    x = p.X;
    y = p.Y;
}

void Game::RotatePointFromOrientation(float& x, float& y) {
    // The mapping is by quarter turns and a shift: an exact affine map, inverted from three of
    // its points.
    int ox = 0, oy = 0, ux = 1, uy = 0, vx = 0, vy = 1;
    RotatePointToOrientation(ox, oy);
    RotatePointToOrientation(ux, uy);
    RotatePointToOrientation(vx, vy);
    const float a = static_cast<float>(ux - ox), b = static_cast<float>(vx - ox);
    const float c = static_cast<float>(uy - oy), d = static_cast<float>(vy - oy);
    const float det = a * d - b * c;
    if (det == 0.f) return;
    const float px = x - static_cast<float>(ox), py = y - static_cast<float>(oy);
    x = (d * px - b * py) / det;
    y = (a * py - c * px) / det;
}

void Game::GetViewSize(int32_t& width, int32_t& height) {
    zorvik::video::IVideoDriver* driver =
        s_pGame && s_pGame->m_pDevice ? s_pGame->m_pDevice->getVideoDriver() : nullptr;
    if (const zorvik::video::IFramebuffer* screen = driver ? driver->getScreenRenderTarget() : nullptr) {
        width = screen->getSize().Width;
        height = screen->getSize().Height;
        return;
    }
    width = sScreenWidth;
    height = sScreenHeight;
}

char* Game::FormatRaceTime(uint32_t ms, char* out) {
    const uint32_t minutes = ms / 60000u;
    const uint32_t seconds = ms / 1000u - 60u * minutes;
    std::sprintf(out, "%02d:%02d.%03d", static_cast<int>(minutes), static_cast<int>(seconds),
                 static_cast<int>(ms % 1000u));
    return out;
}

void Game::ResetAverageFPS() {
    m_nFPSSampleCount = 0;
    m_fFPSSampleSum = 0.f;
}

void Game::InitNetworkOnLaunch() {
    if (!GetGameShell().IsWifiConnected() && !GetGameShell().HasInternetThroughWWAN()) return;
    NetworkManager& network = NetworkManager::GetInstance();
    if (!g_bRemoteLaunchPending)
        network.InitPartial();
    else
        network.InitConnection(NET_SESSION_MODE_ONLINE);
}

void Game::RestartPushRegistration() {
    if (m_pAppleMain && IsPushRegistrationEnabled()) m_pAppleMain->Restart();
}

void Game::OnRemoteLaunchRequest(int kind, const char* text) {
    // An invitation (kind 2) names the inviter, whose room the online login then looks for.
    if (kind == kRemoteLaunchInvitation && text && *text) {
        m_bInvitationPending = true;
        m_bInvitationHost = false;
        std::snprintf(m_szInvitationName, sizeof m_szInvitationName, "%s", text);
    }
    BaseState* top = GetCurrentState();
    const bool racing = top && std::strcmp(top->GetName(), "GS_Race") == 0;
    // Leaving a race for the invitation keeps the player's progress; while the race shows its
    // connection-lost message only the flags are set.
    if (racing) {
        auto* race = dynamic_cast<GS_Race*>(top);
        if (race && race->m_bConnectionLostShown) {
            g_bRemoteLaunchPending = true;
            g_bRemoteLaunchAlertShown = false;
            return;
        }
        if (SoundManager* sound = SoundManager::FindInstance()) sound->StopAllAndReleaseSounds();
        ChangeState(3, false, true);
        GetGameShell().SetStatusBarHidden(true);
        if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    }
    g_bRemoteLaunchPending = true;
    g_bRemoteLaunchAlertShown = false;
    if (top && !racing && std::strcmp(top->GetName(), "GS_MenuMain") != 0) GetStateStack()->RequestPopTo(11);
}

void Game::RefundGiftReceived(const char* type, int32_t amount, const char* message) {
    if (!type) {
        std::printf("!!! ERROR !!! Game::RefundGiftReceived - Gift type is NULL\n");
        return;
    }
    Profile* profile = GetCurrentProfile();
    int32_t kind = 0;
    if (std::strcmp(type, "cash") == 0) {
        kind = 1;
        if (profile) profile->AddMoney(amount);
    } else if (std::strcmp(type, "Stars") == 0) {
        kind = 2;
        if (profile) profile->AddExtraStars(amount);
    } else {
        std::printf("!!! ERROR !!! Game::RefundGiftReceived - Gift type is UNKNOWN\n");
        return;
    }
    if (message) {
        m_giftMessage += "\n";
        m_giftMessage += message;
    }
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    if (T_SWFManager* movies = T_SWFManager::FindInstance()) movies->CallMethod(7, "_root", "loadGameData", nullptr, 0);
    m_bGiftReceived = true;
    m_gifts.push_back({kind, amount});
}

StateStack* Game::GetStateStack() { return StateStack::ManageInstance(); }
T_SWFManager* Game::GetSWFManager() { return T_SWFManager::ManageInstance(); }
Accelerometer* Game::GetAccelerometer() { return Accelerometer::ManageInstance(); }
Gyroscope* Game::GetGyroscope() { return Gyroscope::ManageInstance(); }
RayCastManager* Game::GetRayCastManager() { return RayCastManager::ManageInstance(); }
IOManager* Game::GetIOManager() { return IOManager::ManageInstance(); }
SponsorMng* Game::GetSponsorMng() { return SponsorMng::ManageInstance(); }
DecalsManager* Game::GetDecalsManager() { return DecalsManager::ManageInstance(); }
TuningManager* Game::GetTuningManager() { return TuningManager::ManageInstance(); }
CarManager* Game::GetCarManager() { return CarManager::ManageInstance(); }

CareerManager* Game::GetCareerManager() { return CareerManager::ManageInstance(); }

EventManager* Game::GetEventManager() { return EventManager::ManageInstance(); }
ProfileManager* Game::GetProfileManager() { return ProfileManager::ManageInstance(); }
SoundManager* Game::GetSoundManager() { return SoundManager::ManageInstance(); }
TrophyManager* Game::GetTrophyManager() { return TrophyManager::ManageInstance(); }
UnlockManager* Game::GetUnlockManager() { return UnlockManager::ManageInstance(); }
ResultManager* Game::GetResultManager() { return ResultManager::ManageInstance(); }

char* Game::FormatDate(int32_t yyyymmdd, char* out) {
    return FormatDateForLanguage(yyyymmdd % 100, (yyyymmdd % 10000) / 100, yyyymmdd / 10000, out);
}

char* FormatDateForLanguage(int32_t day, int32_t month, int32_t year, char* out) {
    Profile* profile = GetCurrentProfile();
    const int32_t language = profile ? profile->GetLanguage() : -1;
    const char* separator = language == 3 || language == 6 ? "." : "/";
    if (language == 6)
        std::sprintf(out, "%04d%s%02d%s%02d", year, separator, month, separator, day);
    else if (language >= 2 && language <= 5)
        std::sprintf(out, "%02d%s%02d%s%04d", day, separator, month, separator, year);
    else
        std::sprintf(out, "%02d%s%02d%s%04d", month, separator, day, separator, year);
    return out;
}
FlashDataBase* Game::GetFlashDataBase() { return FlashDataBase::ManageInstance(); }
NavLineManager* Game::GetNavLineManager() { return NavLineManager::ManageInstance(); }
ScriptManager* Game::GetScriptManager() { return ScriptManager::ManageInstance(); }
TrafficManager* Game::GetTrafficManager() { return TrafficManager::ManageInstance(); }
SceneObjectManager* Game::GetSceneObjectManager() { return SceneObjectManager::ManageInstance(); }
CAirplayManager* Game::GetAirplayManager(bool destroy) { return CAirplayManager::ManageInstance(destroy); }
int Game::GetTrafficCarCount() {
    TrafficManager* traffic = TrafficManager::FindInstance();
    return traffic ? traffic->GetTrafficCarCount() : 0;
}
LogicCar* Game::GetTrafficCar(int i) {
    TrafficManager* traffic = TrafficManager::FindInstance();
    return traffic ? traffic->GetCar(i) : nullptr;
}

void Game::OnTouch(int32_t phase, int32_t x, int32_t y, int32_t slot) {
    if (StateStack* stack = StateStack::FindInstance()) stack->TouchTop(phase, x, y, slot);
}

void Game::OnKeyEvent(int action, int key) {
    if (StateStack* stack = StateStack::FindInstance()) stack->KeyTop(action, key);
}

void Game::OnKeyChange(int action, int device) {
    if (StateStack* stack = StateStack::FindInstance()) stack->KeyTop(action, device);
}
