// The race states' update and drawing of one frame (states 42 to 46), with the second screen:
// the split-screen race of a local session hosted here on the external screen, the race on the
// external screen with the overview on the device, the overview of another device's shared
// screen, and the plain race with the device minimap. The race start (states 38 to 41) on an
// external screen: the split views of the session's players from the tutorial on.
#include "app/AirplayFrame.h"

#include "core/AirplayManager.h"
#include "core/BaseState.h"
#include "core/FrameDrawing.h"
#include "core/Game.h"
#include "app/GameApp.h"
#include "app/MainLoop.h"

#include "menus/T_SWFManager.h"
#include "net/CNetSession.h"
#include "net/NetworkManager.h"
#include "net/PlayerInfo.h"

#include "IDevice.h"
#include "os.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include <algorithm>

namespace {

zorvik::video::IVideoDriver* driverOf(Game* game) {
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    return device ? device->getVideoDriver() : nullptr;
}

FrameScene* sceneOf() {
    const FrameDrawHooks& hooks = GetFrameDrawHooks();
    return hooks.scene ? hooks.scene() : nullptr;
}

void renderMovies() {
    if (T_SWFManager* movies = T_SWFManager::FindInstance()) movies->Render(false);
}

void fullViewport(zorvik::video::IVideoDriver* driver) {
    zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
    if (!target) return;
    const auto size = target->getSize();
    target->setViewport(zorvik::core::recti(0, 0, size.Width, size.Height));
}

// The device screen's overview: layout 1, backgrounds, the state's HUD, the feed, the state's
// drawing and the external minimap.
void drawOverview(Game* game, CAirplayManager* airplay, int32_t dt, bool feed) {
    BaseState* top = game->GetCurrentState();
    game->BeginScreen();
    airplay->SetLayoutMode(1);
    if (top) top->UpdateHud(dt);
    airplay->DrawBackground();
    if (feed) airplay->UpdateHud();
    if (top) top->Render();
    airplay->DrawExternalMinimap();
    renderMovies();
    game->EndScreen();
}

} // namespace

bool IsLocalSessionActive() {
    if (!NetworkManager::IsNetworkGameActive()) return false;
    CNetSession::GetInstance();
    const int mode = CNetSession::GetMode();
    return mode == NET_SESSION_MODE_LAN || mode == NET_SESSION_MODE_BLUETOOTH;
}

int32_t SharedScreenCamera() {
    NetworkManager& network = NetworkManager::GetInstance();
    PlayerInfo* first = network.GetPlayerCount() > 0 ? network.GetPlayer(0) : nullptr;
    return first && first->m_carIndex >= 0 ? first->m_carIndex : 0;
}

void RunRaceFrame(int32_t dt, bool connected, const std::function<bool(int32_t)>& update) {
    Game* game = Game::GetInstance();
    if (!game) return;
    NetworkManager& network = NetworkManager::GetInstance();
    network.UpdateSecondScreen();
    CAirplayManager* airplay = game->GetAirplayManager();
    zorvik::video::IVideoDriver* driver = driverOf(game);
    const bool clock = NetworkManager::IsNetworkGameActive();

    if (connected && IsLocalSessionActive() && network.m_bSecondScreenMode) {
        // The split-screen race of the session on the external screen.
        game->m_bMultiplayerRace = true;
        const int32_t n = std::min(network.GetPlayerCount(), 4);
        game->m_nViewCount = n;
        if (FrameScene* scene = sceneOf()) scene->SetActiveCamera(SharedScreenCamera());
        sEffectsAdvance = false;
        const bool running = update(dt);
        sEffectsAdvance = true;
        if (!running) return;
        BaseState* top = game->GetCurrentState();
        game->BeginExternalScreen();
        game->m_bExternalScreenPass = true;
        if (top) top->UpdateHud(0);
        if (n >= 2 && n <= 4) airplay->SetLayoutMode(n);
        airplay->DrawBackground();
        if (FrameScene* scene = sceneOf()) {
            zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
            const int32_t w = target ? target->getSize().Width : 0, h = target ? target->getSize().Height : 0;
            scene->SetActiveViewport(zorvik::core::recti(10, h / 2 + 10, w / 2 - 10, h - 10));
        }
        game->RenderRaceViews();
        airplay->UpdateHud();
        if (top) top->Render();
        if (n != 4) airplay->DrawExternalMinimap();
        game->EndExternalScreen();

        // The device screen shows the overview.
        fullViewport(driver);
        if (FrameScene* scene = sceneOf()) {
            zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
            if (target)
                scene->SetActiveViewport(zorvik::core::recti(0, 0, target->getSize().Width, target->getSize().Height));
        }
        game->m_bExternalScreenPass = false;
        game->BeginScreen();
        airplay->SetLayoutMode(1);
        airplay->DrawBackground();
        if (top) top->UpdateHud(0);
        airplay->UpdateHud();
        if (top) top->Render();
        airplay->DrawExternalMinimap();
        game->EndScreen();
        return;
    }

    game->m_bMultiplayerRace = false;
    if (connected) {
        // The race on the external screen, the overview on the device.
        game->m_nViewCount = 1;
        if (FrameScene* scene = sceneOf()) scene->SetActiveCamera(0);
        sEffectsAdvance = true;
        if (!update(dt)) return;
        boost::intrusive_ptr<zorvik::video::IRenderTarget> target;
        GetExternalDisplayRenderTarget(target);
        const bool drawable = target && target->getSize().Width > 0 && target->getSize().Height > 0;
        target = nullptr;
        if (drawable) {
            BaseState* top = game->GetCurrentState();
            game->BeginExternalScreen();
            if (top) top->UpdateHud(dt);
            airplay->SetLayoutMode(5);
            airplay->DrawBackground();
            fullViewport(driver);
            game->Render();
            game->EndExternalScreen();
        }
        drawOverview(game, airplay, dt, !clock);
        return;
    }

    airplay->SetLayoutMode(5);
    game->m_nViewCount = 1;
    if (FrameScene* scene = sceneOf()) scene->SetActiveCamera(0);
    if (!update(dt)) return;
    if (network.IsOtherDeviceSharedScreen() && clock) {
        // Another device shows the race on its external screen: this one shows the overview.
        drawOverview(game, airplay, dt, true);
        return;
    }
    game->BeginScreen();
    game->Render();
    game->EndScreen();
}

void RunRaceStartFrame(int32_t dt, int32_t stateId, const std::function<bool(int32_t)>& update) {
    Game* game = Game::GetInstance();
    if (!game) return;
    NetworkManager& network = NetworkManager::GetInstance();
    CAirplayManager* airplay = game->GetAirplayManager();
    zorvik::video::IVideoDriver* driver = driverOf(game);
    const bool shared = network.m_bSecondScreenMode;
    // The tutorial and the countdown of a local session's shared screen show every player's view.
    const bool split = shared && (stateId == 40 || stateId == 41) && IsLocalSessionActive();
    game->m_bMultiplayerRace = split;
    const int32_t views = split ? std::min(network.GetPlayerCount(), 4) : 0;
    if (split) game->m_nViewCount = views;
    if (FrameScene* scene = sceneOf()) scene->SetActiveCamera(0);
    if (!update(dt)) return;

    game->BeginExternalScreen();
    if (shared) {
        if (views >= 2 && views <= 4) airplay->SetLayoutMode(views);
        airplay->DrawBackground();
    }
    if (split) {
        if (FrameScene* scene = sceneOf()) {
            zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
            const int32_t w = target ? target->getSize().Width : 0, h = target ? target->getSize().Height : 0;
            scene->SetActiveViewport(zorvik::core::recti(10, h / 2 + 10, w / 2 - 10, h - 10));
        }
        game->RenderViews();
        airplay->UpdateHud();
        airplay->DrawExternalMinimap();
        renderMovies();
    } else {
        game->Render();
    }
    game->EndExternalScreen();
    zorvik::os::Timer::tick();

    // The device screen: camera 0 again; after the split views its scene is brought back to it.
    game->BeginScreen();
    FrameScene* scene = sceneOf();
    if (scene) scene->SetActiveCamera(0);
    if (split) game->UpdateSceneState(dt);
    if (scene) {
        zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
        if (target) scene->SetActiveViewport(zorvik::core::recti(0, 0, target->getSize().Width, target->getSize().Height));
    }
    game->Render();
    game->EndScreen();
}
