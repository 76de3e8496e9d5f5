// Game's frame drawing: the brackets of the device screen and of the external display, one full
// view, one player view and the split-screen views of a shared-screen race.
#include "core/BaseState.h"
#include "core/DebugOverlay.h"
#include "core/Draw2D.h"
#include "core/FrameDrawing.h"
#include "core/Game.h"
#include "core/GameShell.h"
#include "core/ScreenLayout.h"
#include "core/StateStack.h"

#include "menus/SWFTables.h"
#include "menus/T_SWFManager.h"

#include "race/DeviceDetailSettings.h"
#include "render/GameSceneManager.h"

#include "IDevice.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/ISceneNode.h"
#include "video/IFramebuffer.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace {

zorvik::video::IVideoDriver* frameDriver(Game* game) {
    const FrameDrawHooks& hooks = GetFrameDrawHooks();
    if (hooks.driver) return hooks.driver();
    return game->m_pDevice ? game->m_pDevice->getVideoDriver() : nullptr;
}

FrameScene* frameScene() {
    const FrameDrawHooks& hooks = GetFrameDrawHooks();
    return hooks.scene ? hooks.scene() : nullptr;
}

FramePostEffects* postEffects(int32_t index) {
    const FrameDrawHooks& hooks = GetFrameDrawHooks();
    return hooks.postEffects ? hooks.postEffects(index) : nullptr;
}

bool postEffectsSuppressed() {
    const FrameDrawHooks& hooks = GetFrameDrawHooks();
    return hooks.postEffectsSuppressed && hooks.postEffectsSuppressed();
}

bool connectionLostShown() {
    const FrameDrawHooks& hooks = GetFrameDrawHooks();
    return hooks.connectionLostShown && hooks.connectionLostShown();
}

bool appPaused() {
    return GetGameShell().IsPaused();
}

// The name of the top state; "" without one.
const char* topStateName(Game* game) {
    BaseState* top = game->GetCurrentState();
    return top ? top->GetName() : "";
}

// The game scene manager's frame: the one place that reaches it. Its flags are the registration
// root, keep-depth (the menu view over the garage reflection), register-lights (the mirrored
// pass) and force-rebuild.
void drawScene(Game* game, zorvik::scene::ISceneNode* start, bool menu, bool mirrored, int32_t pass) {
    const FrameDrawHooks& hooks = GetFrameDrawHooks();
    if (hooks.drawAll) {
        hooks.drawAll(start, menu, mirrored, pass);
        return;
    }
    if (auto* manager = dynamic_cast<GameSceneManager*>(game->m_pSceneManager)) {
        manager->drawAll(start, menu, mirrored, pass != 0);
        return;
    }
    if (auto* manager = dynamic_cast<zorvik::scene::CSceneManager*>(game->m_pSceneManager)) manager->drawAll(start);
}

// The next frame collects the scene's lights again.
void markLightsChanged(Game* game) {
    if (auto* manager = dynamic_cast<zorvik::scene::CSceneManager*>(game->m_pSceneManager)) manager->requestRefresh();
}

// The current render target's viewport = the active camera's (empty without a scene or camera).
void applyActiveViewport(zorvik::video::IVideoDriver* driver) {
    zorvik::core::recti viewport(0, 0, 0, 0);
    if (FrameScene* scene = frameScene())
        if (!scene->GetActiveViewport(viewport)) viewport = zorvik::core::recti(0, 0, 0, 0);
    if (zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr)
        target->setViewport(viewport);
}

// Every race car but one gets the minimum (true) or normal reflection.
void setOtherCarsMinReflection(FrameScene* scene, int32_t except, bool on) {
    if (!scene) return;
    const int32_t cars = scene->GetRaceCarCount();
    for (int32_t car = 0; car < cars; ++car)
        if (car != except && scene->GetRaceCar(car)) scene->SetMinReflection(car, on);
}

void clearFrame(zorvik::video::IVideoDriver* driver) {
    driver->setClearColor(zorvik::video::SColor(0, 0, 0, 255));
    driver->clearBuffers(zorvik::video::ECB_COLOR | zorvik::video::ECB_DEPTH);
}

// The shell's overlay (the text entry box, the alerts) belongs to the window: it is laid out in
// the window's pixels, over the bars beside a narrower view too.
void drawShellOverlay(zorvik::video::IVideoDriver* driver) {
    zorvik::video::IFramebuffer* screen = driver->getScreenRenderTarget();
    const bool band = screen && (screen->getMargin().Width != 0 || screen->getMargin().Height != 0);
    const zorvik::core::recti view = band ? driver->mapRectToPhysical(zorvik::core::recti(
                                                0, 0, screen->getSize().Width, screen->getSize().Height))
                                          : zorvik::core::recti();
    if (band)
        driver->setScreenArea(zorvik::core::recti(0, 0, screen->getSize().Width + screen->getMargin().Width,
                                                  screen->getSize().Height + screen->getMargin().Height));
    {
        Scoped2DMode mode2D(driver);
        GetGameShell().DrawOverlay(driver);
    }
    if (band) driver->setScreenArea(view);
}

// The garage: the car's mirrored reflection first, then the menu view.
void drawGarage(Game* game, zorvik::scene::ISceneNode* car) {
    const FrameDrawHooks& hooks = GetFrameDrawHooks();
    if (!hooks.garageReflection || hooks.garageReflection()) {
        zorvik::scene::ISceneNode* root = game->m_pSceneManager ? game->m_pSceneManager->getRootSceneNode() : nullptr;
        SetFrontFaceFlip(car, true);
        car->setScale(zorvik::core::vector3df(1.f, -1.f, 1.f));
        car->updateAbsolutePosition();
        MirrorLightsY(root);
        markLightsChanged(game);
        drawScene(game, car, false, true, 0);
        MirrorLightsY(root);
        SetFrontFaceFlip(car, false);
        car->setScale(zorvik::core::vector3df(1.f, 1.f, 1.f));
        car->updateAbsolutePosition();
        markLightsChanged(game);
    }
    drawScene(game, nullptr, true, false, 0);
}

} // namespace

void Game::BeginScreen() {
    zorvik::video::IVideoDriver* driver = frameDriver(this);
    if (!driver) return;
    driver->beginScene();
    // The buffers hold nothing defined after a present: every frame starts from black, the bars
    // beside a view narrower than the window too.
    const zorvik::video::IFramebuffer* screen = driver->getScreenRenderTarget();
    if (screen && (screen->getMargin().Width != 0 || screen->getMargin().Height != 0)) driver->requestFullClear();
    clearFrame(driver);
}

void Game::EndScreen() {
    zorvik::video::IVideoDriver* driver = frameDriver(this);
    if (driver) {
        drawShellOverlay(driver);
        // The debug lines queued this frame go over everything else, once.
        DrawScreenDebug(driver);
        driver->endScene();
    }
    GetGameShell().RequestPresentMainScreen();
}

void Game::ResizeScreen(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    const bool sizeChanged = width != sScreenWidth || height != sScreenHeight;
    sScreenWidth = width;
    sScreenHeight = height;
    if (SetScreenLayout(ScreenLayoutForView(width, height))) m_bLayoutReloadPending = true;
    if (zorvik::video::IVideoDriver* driver = frameDriver(this)) {
        const zorvik::core::dimension2di size(width, height);
        if (sizeChanged) {
            driver->onResize(size);
            driver->resizeScreenRenderTarget(size);
        }
        if (!PlaceScreenFrame()) {
            // The view kept its place in the window: its whole viewport again, and a new size of it
            // (the window's own) re-projects the cameras and resizes the post effects.
            if (zorvik::video::IFramebuffer* screen = driver->getScreenRenderTarget())
                screen->setViewport(zorvik::core::recti(0, 0, screen->getSize().Width, screen->getSize().Height));
            if (sizeChanged) {
                if (FrameScene* scene = frameScene()) scene->UpdateAspectRatios();
                if (FramePostEffects* effects = postEffects(0)) effects->ScreenResized();
            }
        }
    }
    // The menus' 3D screens of movies loaded from now on take their width for this screen.
    ApplySwfScreenWidth(width);
}

bool Game::PlaceScreenFrame() {
    zorvik::video::IVideoDriver* driver = frameDriver(this);
    zorvik::video::IFramebuffer* screen = driver ? driver->getScreenRenderTarget() : nullptr;
    if (!screen) return false;
    const ScreenFrame frame = IsScreenLayoutChosen() ? ScreenFrameInWindow(sScreenWidth, sScreenHeight, GetScreenLayout())
                                                     : ScreenFrame{0, 0, sScreenWidth, sScreenHeight};
    if (frame.width <= 0 || frame.height <= 0) return false;
    const zorvik::core::dimension2di surface(screen->getSize().Width + screen->getMargin().Width,
                                             screen->getSize().Height + screen->getMargin().Height);
    if (surface == zorvik::core::dimension2di(sScreenWidth, sScreenHeight) &&
        screen->getOrigin() == zorvik::core::position2di(frame.x, frame.y) &&
        screen->getSize() == zorvik::core::dimension2di(frame.width, frame.height))
        return false;
    driver->setScreenArea(zorvik::core::recti(frame.x, frame.y, frame.x + frame.width, frame.y + frame.height));
    if (FrameScene* scene = frameScene()) scene->UpdateAspectRatios();
    if (FramePostEffects* effects = postEffects(0)) effects->ScreenResized();
    return true;
}

void Game::ReloadMoviesForLayout() {
    BaseState* top = GetCurrentState();
    StateStack* stack = StateStack::FindInstance();
    // A state being changed to loads its movies in the new layout anyway; a busy one waits.
    if (!top || top->IsBusy()) return;
    m_bLayoutReloadPending = false;
    if (stack && stack->GetRequestKind() != StateStack::None) return;
    T_SWFManager* movies = T_SWFManager::FindInstance();
    if (movies && movies->ReloadForLayout()) top->OnMoviesReloaded();
}

void Game::BeginExternalScreen() {
    m_bExternalScreenPass = true;
    zorvik::video::IVideoDriver* driver = frameDriver(this);
    boost::intrusive_ptr<zorvik::video::IRenderTarget> target;
    GetGameShell().GetExternalDisplayRenderTarget(target);
    m_bExternalTargetPushed = false;
    // A target of no area (a screen without a usable mode) cannot be drawn into.
    if (target && (target->getSize().Width <= 0 || target->getSize().Height <= 0)) target = nullptr;
    if (driver && target) {
        driver->pushRenderTarget(target);
        m_bExternalTargetPushed = true;
    } else if (driver) {
        static bool s_logged = false;
        if (!s_logged) zorvik::os::Log::write("Game: no external display render target to draw into", 2);
        s_logged = true;
    }
    if (driver) {
        driver->beginScene();
        if (m_bExternalTargetPushed) clearFrame(driver);
    }
    if (FrameScene* scene = frameScene()) scene->UpdateAspectRatios();
}

int32_t Game::EndExternalScreen() {
    zorvik::video::IVideoDriver* driver = frameDriver(this);
    if (driver) {
        driver->endScene();
        if (m_bExternalTargetPushed) driver->popRenderTarget();
    }
    m_bExternalTargetPushed = false;
    if (FrameScene* scene = frameScene()) scene->UpdateAspectRatios();
    GetGameShell().RequestPresentExternalScreen();
    m_bExternalScreenPass = false;
    return 0;
}

void Game::Render() {
    zorvik::video::IVideoDriver* driver = frameDriver(this);
    if (driver) driver->setOption(zorvik::video::EDO_BATCHING, true);
    const char* name = topStateName(this);
    // A menu movie over the whole screen hides the scene and the 3D screens: they are not drawn.
    T_SWFManager* movies = std::strcmp(name, "GS_Race") != 0 ? T_SWFManager::FindInstance() : nullptr;
    const bool covered = movies && driver && driver->getCurrentRenderTarget() == driver->getScreenRenderTarget() &&
                         movies->ScreenCovered();
    FramePostEffects* effects = postEffects(0);
    if (effects) effects->Update();
    const FrameDrawHooks& hooks = GetFrameDrawHooks();
    if (hooks.renderMovies && !covered) hooks.renderMovies(1);

    if (covered) {
        // Nothing under the movie shows.
    } else if (std::strcmp(name, "GS_MenuMain") == 0) {
        zorvik::scene::ISceneNode* car = hooks.shownCar ? hooks.shownCar() : nullptr;
        if (car)
            drawGarage(this, car);
        else
            drawScene(this, nullptr, false, false, 0);
    } else if (std::strcmp(name, "GS_Race") == 0) {
        if (!connectionLostShown()) {
            if (m_bMultiplayerRace) applyActiveViewport(driver);
            // The device row the detail comes from (the player's graphics detail).
            if (DetailRowInUse() == 12 && sDriverType == 1 && effects) {
                const int32_t current = effects->GetCurrentEffect();
                if (current == -1 || current == 0) effects->SelectEffect(19);
            }
            if (!appPaused()) {
                FrameScene* scene = frameScene();
                setOtherCarsMinReflection(scene, 0, scene && scene->IsPauseLookOn());
            }
            drawScene(this, nullptr, false, false, 0);
        }
    } else {
        drawScene(this, nullptr, false, false, 0);
    }

    if (effects && !postEffectsSuppressed()) effects->Render();
    StateStack* stack = StateStack::FindInstance();
    if (stack) stack->RenderTop();

    const int32_t id = stack ? stack->GetCurrentId() : -1;
    if (!m_bMultiplayerRace && !m_bExternalScreenPass && id >= 42 && id <= 46 && hooks.drawMinimap) hooks.drawMinimap();
}

void Game::RenderPlayerView(bool withPostEffects) {
    zorvik::video::IVideoDriver* driver = frameDriver(this);
    if (driver) driver->setOption(zorvik::video::EDO_BATCHING, true);
    FramePostEffects* effects = nullptr;
    if (withPostEffects) {
        FrameScene* scene = frameScene();
        effects = postEffects(scene ? scene->GetActiveCameraIndex() : 0);
        if (effects) effects->Update();
    }
    if (std::strcmp(topStateName(this), "GS_Race") == 0 && !connectionLostShown()) {
        if (!m_bMultiplayerRace) {
            drawScene(this, nullptr, false, false, 0);
        } else {
            const FrameDrawHooks& hooks = GetFrameDrawHooks();
            if (hooks.hideSecondScreenHud) hooks.hideSecondScreenHud();
            applyActiveViewport(driver);
            drawScene(this, nullptr, false, false, 0);
            if (hooks.showSecondScreenHud) hooks.showSecondScreenHud();
        }
    }
    if (effects && !postEffectsSuppressed()) effects->Render();
}

namespace {

// The loop shared by the race views and the race-start views.
void renderSplitViews(Game* game, bool raceViews) {
    FrameScene* scene = frameScene();
    if (scene) scene->StopColorFade();
    const int32_t views = game->m_nViewCount;
    zorvik::video::IVideoDriver* driver = frameDriver(game);
    const FrameDrawHooks& hooks = GetFrameDrawHooks();

    for (int32_t i = 0; i < views; ++i) {
        g_nRenderViewIndex = i;
        const bool paused = appPaused();
        if (!paused && i > 0) {
            // View 0 keeps the viewport the frame loop set.
            const zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
            const int32_t width = target ? target->getSize().Width : 0;
            const int32_t height = target ? target->getSize().Height : 0;
            if (scene) {
                scene->SetActiveCamera(i);
                scene->SetActiveViewport(GetSplitScreenViewport(i, views, width, height));
            }
            if (BaseState* top = game->GetCurrentState()) {
                if (raceViews) {
                    sEffectsAdvance = false;
                    top->UpdateScene(sFrameDelta / views);
                    sEffectsAdvance = true;
                } else {
                    top->UpdateScene(sFrameDelta);
                }
            }
        }
        if (!paused) {
            if (!raceViews) {
                game->RenderPlayerView(false);
            } else {
                bool requested = false, running = false;
                const bool car = scene && scene->GetViewFade(i, requested, running);
                if (car && requested) {
                    if (!running) {
                        scene->SetViewFadeRunning(i, true);
                        uint32_t colours[3] = {0, 0, 0};
                        if (hooks.trackFadeColours) hooks.trackFadeColours(colours);
                        scene->StartViewFade(i, 200, 1400, colours);
                    }
                    scene->SetOverlayVisible(true);
                    scene->AdvanceViewFade(i, sFrameDelta);
                    scene->UpdateViewFade(i);
                    setOtherCarsMinReflection(scene, i, true);
                }
                game->RenderPlayerView(false);
                if (scene) {
                    scene->SetOverlayVisible(false);
                    setOtherCarsMinReflection(scene, i, false);
                }
                if (car && scene->GetViewFade(i, requested, running)) {
                    if (requested) {
                        scene->RestoreViewFade(i);
                    } else if (running) {
                        scene->SetViewFadeRunning(i, false);
                        scene->StopViewFade(i);
                    }
                }
            }
        }
        if (i != views - 1) {
            if (driver) driver->flushBatch();
            zorvik::os::Timer::tick();
        }
    }
}

} // namespace

void Game::RenderRaceViews() { renderSplitViews(this, true); }

void DrawExternalScreenFrame(Game* game) {
    if (!game) return;
    // Nothing to draw into (no target, or one of no area): the external picture would land on the
    // device screen's finished frame.
    boost::intrusive_ptr<zorvik::video::IRenderTarget> target;
    GetGameShell().GetExternalDisplayRenderTarget(target);
    if (!target || target->getSize().Width <= 0 || target->getSize().Height <= 0) return;
    target = nullptr;
    game->BeginExternalScreen();
    zorvik::os::Timer::tick();
    FramePostEffects* effects = postEffects(0);
    const int32_t effect = effects ? effects->GetCurrentEffect() : -1;
    if (effect == -1 || effect == 0) {
        zorvik::video::IVideoDriver* driver = frameDriver(game);
        if (zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr)
            target->setViewport(zorvik::core::recti(0, 0, target->getSize().Width, target->getSize().Height));
    }
    game->Render();
    game->EndExternalScreen();
}

void Game::RenderViews() { renderSplitViews(this, false); }
