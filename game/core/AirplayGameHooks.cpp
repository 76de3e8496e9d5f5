// The second screen's view of the running game: the current track scene's race cars, the
// network session, the profile, the track list and the overview movie.
#include "core/AirplayHud.h"
#include "core/AirplayManager.h"
#include "core/FrameDrawing.h"
#include "core/GameShell.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/GameRenderLink.h"

#include "menus/FlashDataBase.h"
#include "menus/T_SWFManager.h"
#include "menus/TextManager.h"
#include "net/CNetSession.h"
#include "net/NetworkManager.h"
#include "net/PlayerInfo.h"
#include "profile/Profile.h"
#include "render/GameSceneManager.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "track/SceneCamera.h"
#include "track/SceneObjectManager.h"
#include "track/TrackList.h"
#include "track/TrackScene.h"

#include "IDevice.h"
#include "scene/ICameraSceneNode.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace {

// Each link of the chain is looked up afresh and may be missing before the game or its device
// exists, in which case the result is null. The lowResolution hook relies on that null.
zorvik::video::IVideoDriver* gameDriver() {
    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    return device ? device->getVideoDriver() : nullptr;
}

// Any index is accepted: one below 0 or at the car count and above gives null, as does having no
// track scene. placeOfPlayer counts on this when it passes -1.
RaceCar* raceCar(int32_t index) {
    TrackScene* scene = GetCurrentTrackScene();
    return scene && index >= 0 && index < scene->GetRaceCarCount() ? scene->GetRaceCar(index) : nullptr;
}

// Location numbers of the twelve tracks by file base name (rows of the minimap table).
int32_t locationOfTrack(int32_t index) {
    // The order carries meaning: the position plus one is the location number that indexes both
    // the minimap rows and the location texts. "Tokyo" stands at index 8, gives 9, and
    // GetAirplayMinimapRow(9 - 1) is the Tokyo row, so the three tables must be reordered
    // together.
    static const char* const kNames[12] = {"Bahamas", "NewOrleans", "Alps",    "Havana",   "LA",     "CapeTown",
                                           "Iceland", "Moscow",     "Tokyo",   "Shanghai", "Monaco", "NewYork"};
    TrackList* list = TrackList::FindInstance();
    if (!list || index < 0) return 0;
    const zorvik::core::stringc base = list->GetTrackBaseName(index);
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(base.c_str(), kNames[i]) == 0) return i + 1;
    // 0 stands for no known track. GetLocationTexts(0) then returns null, and the minimap row
    // lookup gets -1 and returns null too.
    return 0;
}

// Covers the session list alone, so an index that belongs to an AI player gives null. There is no
// check for a negative index; callers count up from 0.
PlayerInfo* sessionPlayer(int32_t j) {
    NetworkManager& network = NetworkManager::GetInstance();
    const int32_t session = network.GetPlayerCount();
    return j < session ? network.GetPlayer(j) : nullptr;
}

// The index j runs over the session players first and the AI players after them. With 2 session
// and 3 AI players, j = 0 and 1 take the car index from the PlayerInfo, while j = 2 to 4 are used
// as the car index itself.
int32_t placeOfPlayer(int32_t j) {
    NetworkManager& network = NetworkManager::GetInstance();
    const int32_t session = network.GetPlayerCount();
    // Stays -1 when j is past both lists or the session player can't be fetched; raceCar turns
    // that into null and the place becomes 0.
    int32_t carIndex = -1;
    if (j < session) {
        if (PlayerInfo* p = network.GetPlayer(j)) carIndex = p->m_carIndex;
    } else if (j - session < network.GetAIPlayerCount()) {
        carIndex = session + (j - session);
    }
    RaceCar* car = raceCar(carIndex);
    return car ? car->m_racePosition : 0;
}

} // namespace

// Declared ahead because its definition follows further down, after the helpers it uses.
void InstallAirplaySceneHooks();

// Fills the two hook tables and the frame hooks. The lambdas capture nothing and look up the game
// objects on each call, so installing works before a race, profile or movie exists, and a hook
// follows whatever object is current later.
void InstallAirplayGameHooks() {
    AirplayHooks& h = GetAirplayHooks();
    h.driver = gameDriver;
    h.carCount = [] {
        TrackScene* scene = GetCurrentTrackScene();
        return scene ? scene->GetRaceCarCount() : 0;
    };
    // On false the output is left untouched, so callers must test the result before they read any
    // field.
    h.car = [](int32_t index, AirplayCar& out) {
        RaceCar* car = raceCar(index);
        if (!car) return false;
        out.x = car->m_position.X;
        out.z = car->m_position.Z;
        out.heading = car->m_angles.Y;
        out.speedKmh = car->GetSpeed(false);
        out.lap = car->m_lap;
        out.place = car->m_racePosition;
        out.nitro = car->GetNitroLevel();
        out.wrongWay = (car->m_flagWord & DrivingModel::kFlagWrongWay) != 0;
        out.out = car->IsOut();
        // Both names are handed over; UpdateHud prefers the network name and falls back to the
        // display name when it is empty.
        out.playerName = car->m_netPlayerName;
        car->GetDisplayName(out.defaultName);
        return true;
    };
    h.sessionPlayers = [] { return NetworkManager::GetInstance().GetPlayerCount(); };
    h.host = [] { return NetworkManager::GetInstance().m_bRaceMaster; };
    h.raceLaps = [] {
        Game* game = Game::GetInstance();
        return game ? game->m_nLapCount : 0;
    };
    h.menuMode = [] {
        Game* game = Game::GetInstance();
        // dynamic_cast of a null pointer yields null, so a missing game, a missing state and a
        // state of another type all end in 0, which InMenu reads as not in a menu.
        auto* race = dynamic_cast<GS_Race*>(game ? game->GetCurrentState() : nullptr);
        return race ? race->m_menuMode : 0;
    };
    h.externalPass = [] {
        Game* game = Game::GetInstance();
        return game && game->m_bExternalScreenPass;
    };
    h.speedUnit = [] {
        Profile* profile = GetCurrentProfile();
        return profile ? profile->GetUnitsKmh() : 0;
    };
    h.minimapOption = [] {
        Profile* profile = GetCurrentProfile();
        return profile && profile->m_miniMapOption != 0;
    };
    h.trackLocation = [] { return locationOfTrack(GetCurrentTrackIndex()); };
    h.trackName = [] {
        // The location's name from the location text table, in the current language.
        const int32_t* texts = GetLocationTexts(locationOfTrack(GetCurrentTrackIndex()));
        TextManager* manager = TextManager::GetInstance();
        // The first of the three texts in the row is the one used as the name. Either a track
        // outside the table or a missing text manager leaves the pointer null.
        const char* name = texts && manager ? manager->GetText(texts[0]) : nullptr;
        // A std::string must not be built from a null pointer, hence the empty text.
        return std::string(name ? name : "");
    };
    // Compares the area, not the sides: 320 x 480 counts as low just like 480 x 320 (153600
    // pixels), and 960 x 640 does not. With no render target the answer is false, which selects
    // the "_hr" textures.
    h.lowResolution = [] {
        zorvik::video::IVideoDriver* driver = gameDriver();
        zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
        if (!target) return false;
        const auto size = target->getSize();
        return size.Width * size.Height <= 480 * 320;
    };
    h.colladaFactory = []() -> zorvik::collada::CColladaFactory* {
        GameSceneManager* scenes = GetGameSceneManager();
        return scenes ? scenes->getColladaFactory() : nullptr;
    };
    h.movieLoaded = [] {
        T_SWFManager* movies = T_SWFManager::FindInstance();
        return movies && movies->GetMovie(CAirplayManager::kMovieId) != nullptr;
    };
    h.setUseState = [](int32_t controller, int32_t value) {
        if (T_SWFManager* movies = T_SWFManager::FindInstance())
            movies->SetUseState(CAirplayManager::kMovieId, controller, value);
    };
    // An empty argument list is passed as a null pointer with count 0. Without a movie manager the
    // call is dropped.
    h.call = [](const char* method, const std::vector<swfplayer::as_value>& args) {
        if (T_SWFManager* movies = T_SWFManager::FindInstance())
            movies->CallMethod(CAirplayManager::kMovieId, CAirplayManager::kControllerPath, method,
                               args.empty() ? nullptr : args.data(), static_cast<int32_t>(args.size()));
    };
    h.setInt = [](const char* variable, int32_t value) {
        FlashDataBase::ManageInstance()->SetInt(FlashDataBase::FindVariable(variable), value);
    };
    // Unlike the single integer above, arrays are stored together with the id of the overview
    // movie.
    h.setIntArray = [](const char* variable, const std::vector<int32_t>& values) {
        FlashDataBase::ManageInstance()->SetIntArray(FlashDataBase::FindVariable(variable), values,
                                                     CAirplayManager::kMovieId);
    };
    h.setStringArray = [](const char* variable, const std::vector<std::string>& values) {
        FlashDataBase::ManageInstance()->SetStringArray(FlashDataBase::FindVariable(variable), values,
                                                        CAirplayManager::kMovieId);
    };

    AirplayHudHooks& d = GetAirplayHudHooks();
    d.externalAttached = [] { return GetGameShell().IsExternalDisplayConnected(); };
    d.networkActive = [] { return NetworkManager::IsNetworkGameActive(); };
    d.host = [] { return NetworkManager::GetInstance().m_bRaceMaster; };
    d.sessionMode = [] {
        CNetSession::GetInstance();
        return CNetSession::GetMode();
    };
    d.sessionPlayers = [] { return NetworkManager::GetInstance().GetPlayerCount(); };
    // Must stay the sum of the same two lists that placeOfPlayer walks, since CAirplayHud::Update
    // uses it as the upper bound for that index.
    d.allPlayers = [] {
        NetworkManager& network = NetworkManager::GetInstance();
        return network.GetPlayerCount() + network.GetAIPlayerCount();
    };
    d.playerPlace = placeOfPlayer;
    // False for AI players, because sessionPlayer returns null beyond the session count.
    d.playerFinished = [](int32_t i) {
        PlayerInfo* p = sessionPlayer(i);
        return p && p->m_bFinished;
    };
    d.raceCarCount = [] {
        TrackScene* scene = GetCurrentTrackScene();
        return scene ? scene->GetRaceCarCount() : 0;
    };
    // Matches the exact state name, where menuMode tests the type; renaming the state would switch
    // the finish presentation off.
    d.inRaceState = [] {
        Game* game = Game::GetInstance();
        BaseState* top = game ? game->GetCurrentState() : nullptr;
        return top && std::strcmp(top->GetName(), "GS_Race") == 0;
    };
    d.hidePanel = [](int32_t panel) {
        if (T_SWFManager* movies = T_SWFManager::FindInstance()) {
            // The argument is a local that has to live until CallMethod returns, because its
            // address is passed with a count of 1.
            const swfplayer::as_value arg(static_cast<double>(panel));
            movies->CallMethod(CAirplayManager::kMovieId, CAirplayManager::kControllerPath, "APHUDHide", &arg, 1);
        }
    };

    FrameDrawHooks& frame = GetFrameDrawHooks();
    // FindInstance keeps a frame without a manager from drawing anything here.
    frame.drawMinimap = [] {
        if (CAirplayManager* manager = CAirplayManager::FindInstance()) manager->DrawDeviceMinimap();
    };
    // Runs the per-panel finish presentation; Get creates the object if this is its first use.
    frame.hideSecondScreenHud = [] { CAirplayHud::Get()->ShowFinishedCar(); };
    frame.showSecondScreenHud = [] { CAirplayHud::Get()->RenderViewport(); };
    // Completes the table d started above with the scene, camera and car entries.
    InstallAirplaySceneHooks();
}

namespace {

// Takes the components in stored order; the identity is 0, 0, 0, 1, as CAirplayHud initialises its
// rotation.
zorvik::core::quaternion quat(const float r[4]) { return zorvik::core::quaternion(r[0], r[1], r[2], r[3]); }

// The car's presentation nodes: the full-detail body, the interior when it has one, rims and wheels.
constexpr int kShowNodes[] = {RaceCar::kFullRes, RaceCar::kInterior, RaceCar::kRimFL,   RaceCar::kRimFR,
                              RaceCar::kRimBL,   RaceCar::kRimBR,    RaceCar::kWheelFL, RaceCar::kWheelFR,
                              RaceCar::kWheelBL, RaceCar::kWheelBR};

// Entries may be null, for example the interior of a car that has none, so each node is tested.
void setPresentationNodes(RaceCar* car, bool visible) {
    for (int n : kShowNodes)
        if (zorvik::scene::ISceneNode* node = car->m_pNodes[n]) node->setVisible(visible);
}

} // namespace

void InstallAirplaySceneHooks() {
    AirplayHudHooks& d = GetAirplayHudHooks();
    d.scenesLoaded = [] {
        SceneObjectManager* objects = SceneObjectManager::FindInstance();
        return objects && objects->AreCameraAnimationsLoaded();
    };
    // Writes the position only when a camera node is found. Refresh depends on the false result to
    // keep its old anchor.
    d.activeCamera = [](float position[3]) {
        Game* game = Game::GetInstance();
        Scene* scene = game ? game->GetScene() : nullptr;
        SceneCamera* camera = scene ? scene->GetActiveCamera() : nullptr;
        zorvik::scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr;
        if (!node) return false;
        const zorvik::core::vector3df p = node->getAbsolutePosition();
        position[0] = p.X;
        position[1] = p.Y;
        position[2] = p.Z;
        return true;
    };
    d.activeCameraIndex = [] {
        Game* game = Game::GetInstance();
        Scene* scene = game ? game->GetScene() : nullptr;
        // Without a scene the index is -1, which ShowFinishedCar rejects before using it as a
        // slot.
        return scene ? scene->GetActiveCameraIndex() : -1;
    };
    // hideCar and showCar cast this handle straight back to RaceCar, so whatever is stored in it
    // has to be a RaceCar pointer when it turns into void.
    d.panelCar = []() -> void* { return GetSecondScreenCar(); };
    d.showScene = [](int32_t row, const float anchor[3], const float rotation[4]) {
        if (SceneObjectManager* objects = SceneObjectManager::FindInstance())
            objects->ShowCameraAnimation(row, zorvik::core::vector3df(anchor[0], anchor[1], anchor[2]), quat(rotation));
    };
    d.hideScene = [](int32_t row) {
        if (SceneObjectManager* objects = SceneObjectManager::FindInstance()) objects->HideCameraAnimation(row);
    };
    d.playClip = [](int32_t row, const char* clip, bool loop) {
        if (SceneObjectManager* objects = SceneObjectManager::FindInstance())
            objects->PlayCameraAnimationClip(row, clip, loop);
    };
    d.followOutro = [] {
        if (SceneObjectManager* objects = SceneObjectManager::FindInstance())
            objects->PlayCameraAnimation(CAirplayHud::kOutroScene, "", true, false);
    };
    // The handle must not be null. With withParts false just the root node is hidden; with true
    // the listed parts are hidden as well and the node's animation stops, which showCar undoes.
    d.hideCar = [](void* handle, bool withParts) {
        auto* car = static_cast<RaceCar*>(handle);
        zorvik::scene::ISceneNode* node = car->GetRootNode();
        if (!node) return;
        node->setVisible(false);
        if (withParts) {
            setPresentationNodes(car, false);
            node->setFlag(zorvik::scene::ESNF_ANIMATION_ENABLED, false);
        }
        node->onAnimate(1);
    };
    // Freezes the car as an exhibit: driving state is reset first, then position and rotation are
    // set, then the car is disabled and its nodes are made visible. The handle must not be null,
    // while the root node may be.
    d.showCar = [](void* handle, const float anchor[3], const float rotation[4]) {
        auto* car = static_cast<RaceCar*>(handle);
        car->SetControlMode(LogicCar::kModeAI);
        car->m_bEmitParticles = false;
        car->m_frontWheelSpin = car->m_rearWheelSpin = 0.f;
        zorvik::scene::ISceneNode* node = car->GetRootNode();
        // The anchor's rotation starts as all zero, which is no rotation: the car stands unturned.
        const bool zero = rotation[0] == 0.f && rotation[1] == 0.f && rotation[2] == 0.f && rotation[3] == 0.f;
        if (node) node->setRotation(zero ? zorvik::core::quaternion() : quat(rotation));
        const zorvik::core::vector3df at(anchor[0], anchor[1], anchor[2]);
        zorvik::core::vector3df angles(0.f, 0.f, 0.f);
        car->WrapAngles(angles, false);
        car->SetPosition(at);
        // Both positions are set alike, so the jump to the anchor does not read as distance
        // travelled between two updates.
        car->m_previousPosition = at;
        if (node) {
            node->setPosition(at);
            // The root comes before the wheels because a child's absolute position is derived from
            // its parent's. The loop below needs the four wheel indices to be consecutive, from
            // kWheelFL to kWheelBR.
            node->updateAbsolutePosition();
            for (int w = RaceCar::kWheelFL; w <= RaceCar::kWheelBR; ++w)
                if (zorvik::scene::ISceneNode* wheel = car->m_pNodes[w]) wheel->updateAbsolutePosition();
        }
        car->SetEnabled(false);
        car->m_bSnapNode = true;
        if (!node) return;
        node->setVisible(true);
        setPresentationNodes(car, true);
        node->setFlag(zorvik::scene::ESNF_ANIMATION_ENABLED, true);
        // The rank node is not in kShowNodes, so setPresentationNodes leaves it alone and it is
        // hidden separately.
        if (zorvik::scene::ISceneNode* rank = car->m_pNodes[RaceCar::kRank]) rank->setVisible(false);
        node->onAnimate(1);
    };
}
