// Game's frame drawing reaches the areas that draw the world, the menus and the race through the
// hooks below; each area installs its own when it exists, and a step whose hook is unset is left
// out. Also: the split-screen view index and viewports, and the garage reflection helpers.
#pragma once

#include "rect.h"

#include <cstdint>
#include <functional>

namespace zorvik::scene {
class ISceneNode;
}
namespace zorvik::video {
class IVideoDriver;
}
class Game;
class RaceCar;

// The split-screen view being drawn by Game::RenderRaceViews or Game::RenderViews.
extern int32_t g_nRenderViewIndex;

// What the frame drawing calls of one post-effect manager.
class FramePostEffects {
public:
    virtual ~FramePostEffects() = default;
    virtual void Update() = 0;
    virtual void Render() = 0;
    // -1: none.
    virtual int32_t GetCurrentEffect() = 0;
    virtual void SelectEffect(int32_t effect) = 0;
    // The device screen changed size: the effects draw and cover the new one.
    virtual void ScreenResized() = 0;
};

// The current scene as the frame drawing sees it: its cameras, its overlay, its colour fades (its
// own and one per split-screen view) and its race cars.
class FrameScene {
public:
    virtual ~FrameScene() = default;

    virtual int32_t GetActiveCameraIndex() = 0;
    // Camera index active (camera 0 when that slot is empty), its viewport applied.
    virtual void SetActiveCamera(int32_t index) = 0;
    // The active camera's viewport; false without an active camera.
    virtual bool GetActiveViewport(zorvik::core::recti& out) = 0;
    virtual void SetActiveViewport(const zorvik::core::recti& viewport) = 0;
    // Each of the five camera slots that holds a camera with a node takes its viewport's aspect.
    virtual void UpdateAspectRatios() = 0;
    // The track scene's pause look.
    virtual bool IsPauseLookOn() = 0;
    virtual void SetOverlayVisible(bool visible) = 0;
    // The scene's own colour fade.
    virtual void StopColorFade() = 0;

    // The colour fade of split-screen view i.
    virtual void StartViewFade(int32_t view, int32_t a, int32_t b, const uint32_t colours[3]) = 0;
    virtual void AdvanceViewFade(int32_t view, int32_t dtMs) = 0;
    // Applies the interpolated colour to the track materials.
    virtual void UpdateViewFade(int32_t view) = 0;
    virtual void RestoreViewFade(int32_t view) = 0;
    virtual void StopViewFade(int32_t view) = 0;

    virtual int32_t GetRaceCarCount() = 0;
    // Null when absent.
    virtual RaceCar* GetRaceCar(int32_t index) = 0;
    virtual void SetMinReflection(int32_t car, bool on) = 0;
    // The car's view-fade flags; false for an absent car.
    virtual bool GetViewFade(int32_t car, bool& requested, bool& running) = 0;
    virtual void SetViewFadeRunning(int32_t car, bool running) = 0;
};

struct FrameDrawHooks {
    // The video driver the frame draws with; unset, the device's.
    std::function<zorvik::video::IVideoDriver*()> driver;
    // Stands in for the scene manager's frame (start node or null, menu, mirrored, 0); unset, the
    // game scene manager draws it as (root, keep depth, register lights, force rebuild), or an
    // engine scene manager from the start node.
    std::function<void(zorvik::scene::ISceneNode* start, bool menu, bool mirrored, int32_t)> drawAll;
    // The game scene manager's post-effect suppression flag.
    std::function<bool()> postEffectsSuppressed;
    // The post-effect manager of a camera index, or null.
    std::function<FramePostEffects*(int32_t index)> postEffects;
    // T_SWFManager::Render.
    std::function<void(int32_t)> renderMovies;
    // The car the garage shows (its scene node), or null.
    std::function<zorvik::scene::ISceneNode*()> shownCar;
    // The garage reflection flag of the device's detail settings; unset, reflections are drawn.
    std::function<bool()> garageReflection;
    // The race state's connection-lost-shown flag.
    std::function<bool()> connectionLostShown;
    // The current scene, or null.
    std::function<FrameScene*()> scene;
    // The three packed colours of the loaded track's track-list entry (words 18 to 20).
    std::function<bool(uint32_t colours[3])> trackFadeColours;
    // The second screen: the device minimap and the head-up display's overlay.
    std::function<void()> drawMinimap;
    std::function<void()> hideSecondScreenHud;
    std::function<void()> showSecondScreenHud;
};

FrameDrawHooks& GetFrameDrawHooks();
// Every hook unset again.
void ResetFrameDrawHooks();

// The external display's frame of a menu or plain state: one full view inside the external
// bracket, over the whole target unless a post effect is running.
void DrawExternalScreenFrame(Game* game);

// Negates the y of every light node's position under the root; twice puts them back.
void MirrorLightsY(zorvik::scene::ISceneNode* root);
// Sets or clears the front-face winding bit of every pass of every scene-file mesh material under
// the root, marking the passes whose bit changed.
void SetFrontFaceFlip(zorvik::scene::ISceneNode* root, bool flip);

// The offsets (fx, fy) of split-screen view i of n.
void GetSplitScreenViewOffsets(int32_t view, int32_t views, float& fx, float& fy);
// The viewport of split-screen view i of n on a render target of width x height.
zorvik::core::recti GetSplitScreenViewport(int32_t view, int32_t views, int32_t width, int32_t height);
