/*
 * Gives the frame drawing one shared, stateless adapter to whatever scene the game holds right
 * now. Each call looks the scene up again, so a scene change needs no rewiring, and a missing
 * scene, camera or car turns the call into a no-op or a neutral answer. Fades and the pause look
 * exist only on a TrackScene, so those calls go through a dynamic cast and do nothing on other
 * scenes. ConnectSceneFrameDrawing plugs the adapter into the drawing hooks.
 */
#include "track/SceneFrameLink.h"
#include "track/SceneCamera.h"
#include "track/TrackHeader.h"
#include "track/TrackList.h"
#include "track/TrackScene.h"

#include "race/RaceCar.h"

#include "core/FrameDrawing.h"
#include "core/Game.h"

#include <algorithm>

namespace {

Scene* currentScene() {
    Game* game = Game::GetInstance();
    return game ? game->GetScene() : nullptr;
}

TrackScene* currentTrackScene() { return dynamic_cast<TrackScene*>(currentScene()); }

// A negative view gets null here, before ViewFadeIndex could clamp it up to view 0's fade. The
// pointer leads into the track scene, so it is fetched for each call and not kept.
SceneColorFade* viewFade(int32_t view) {
    TrackScene* track = currentTrackScene();
    return track && view >= 0 ? &track->m_colorFades[ViewFadeIndex(view)] : nullptr;
}

class SceneFrameLink : public FrameScene {
public:
    int32_t GetActiveCameraIndex() override {
        Scene* scene = currentScene();
        return scene ? scene->GetActiveCameraIndex() : 0;
    }
    void SetActiveCamera(int32_t index) override {
        if (Scene* scene = currentScene()) scene->SetActiveCamera(index);
    }
    // On false, out keeps its old value, so the caller must test the result before using the
    // rectangle.
    bool GetActiveViewport(zorvik::core::recti& out) override {
        Scene* scene = currentScene();
        SceneCamera* camera = scene ? scene->GetActiveCamera() : nullptr;
        if (!camera) return false;
        // The order is left, top, right, bottom; SetActiveViewport packs its array the same way.
        int32_t v[4];
        camera->GetViewport(v);
        out = zorvik::core::recti(v[0], v[1], v[2], v[3]);
        return true;
    }
    void SetActiveViewport(const zorvik::core::recti& viewport) override {
        Scene* scene = currentScene();
        SceneCamera* camera = scene ? scene->GetActiveCamera() : nullptr;
        if (!camera) return;
        const int32_t v[4] = {viewport.UpperLeftCorner.X, viewport.UpperLeftCorner.Y, viewport.LowerRightCorner.X,
                              viewport.LowerRightCorner.Y};
        camera->SetViewport(v);
    }
    void UpdateAspectRatios() override {
        Scene* scene = currentScene();
        if (!scene) return;
        // All camera slots are refreshed, not just the active one; slots without a camera or a
        // camera node are skipped.
        for (int32_t i = 0; i < Scene::kCameraCount; ++i)
            if (SceneCamera* camera = scene->GetCamera(i); camera && camera->GetCameraNode()) camera->UpdateAspectRatio();
    }
    bool IsPauseLookOn() override {
        TrackScene* track = currentTrackScene();
        return track && track->m_bPauseLook;
    }
    void SetOverlayVisible(bool visible) override {
        if (Scene* scene = currentScene()) scene->SetOverlayVisible(visible);
    }
    void StopColorFade() override {
        if (TrackScene* track = currentTrackScene()) track->m_colorFades[0].Stop();
    }

    void StartViewFade(int32_t view, int32_t a, int32_t b, const uint32_t colours[3]) override {
        if (SceneColorFade* fade = viewFade(view)) fade->Start(a, b, colours[0], colours[1], colours[2]);
    }
    void AdvanceViewFade(int32_t view, int32_t dtMs) override {
        if (SceneColorFade* fade = viewFade(view)) fade->Step(dtMs, false);
    }
    void UpdateViewFade(int32_t view) override {
        if (SceneColorFade* fade = viewFade(view)) fade->Update();
    }
    // The view's tint is taken off the track's materials again.
    void RestoreViewFade(int32_t view) override {
        // The fade pointer serves only as a check that a track scene and a valid view exist. The
        // reset itself takes no view.
        if (viewFade(view)) ResetFadeMaterialColours();
    }
    void StopViewFade(int32_t view) override {
        if (SceneColorFade* fade = viewFade(view)) fade->Stop();
    }

    int32_t GetRaceCarCount() override {
        TrackScene* track = currentTrackScene();
        return track ? track->GetRaceCarCount() : 0;
    }
    RaceCar* GetRaceCar(int32_t index) override {
        Scene* scene = currentScene();
        return scene ? scene->GetRaceCar(index) : nullptr;
    }
    void SetMinReflection(int32_t car, bool on) override {
        if (RaceCar* c = GetRaceCar(car)) c->SetMinReflection(on);
    }
    // On false, neither flag is written.
    bool GetViewFade(int32_t car, bool& requested, bool& running) override {
        RaceCar* c = GetRaceCar(car);
        if (!c) return false;
        requested = c->m_bViewFadeRequested;
        running = c->m_bViewFadeRunning;
        return true;
    }
    void SetViewFadeRunning(int32_t car, bool running) override {
        if (RaceCar* c = GetRaceCar(car)) c->m_bViewFadeRunning = running;
    }
};

SceneFrameLink s_link;

} // namespace

// View 0 gives 1, view 3 gives 4 and view 7 also gives 4; slot 0 is never returned, which keeps
// the scene's own fade apart.
int ViewFadeIndex(int view) { return std::clamp(1 + view, 1, 4); }

// The pointer stays valid across scene changes because it is to a static object, but a null answer
// holds only for the moment of the call.
FrameScene* GetSceneFrameLink() { return currentScene() ? &s_link : nullptr; }

void ConnectSceneFrameDrawing() {
    FrameDrawHooks& hooks = GetFrameDrawHooks();
    if (!hooks.scene) hooks.scene = [] { return GetSceneFrameLink(); };
    if (!hooks.trackFadeColours)
        hooks.trackFadeColours = [](uint32_t colours[3]) {
            TrackScene* track = currentTrackScene();
            TrackList* list = TrackList::FindInstance();
            // False leaves the three colours unwritten.
            if (!track || !list) return false;
            for (int i = 0; i < 3; ++i)
                colours[i] = static_cast<uint32_t>(list->GetHeaderWord(track->GetTrackIndex(), track::WORD_PAUSE_COLOR_A + i));
            return true;
        };
}
