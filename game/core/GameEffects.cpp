#include "core/GameEffects.h"

#include "core/FrameDrawing.h"
#include "core/Game.h"
#include "core/GameRenderLink.h"
#include "core/GameShell.h"

#include "menus/T_SWFManager.h"

#include "render/GameSceneManager.h"
#include "render/PostEffectManager.h"
#include "render/WeatherManager.h"
#include "track/SceneCamera.h"

namespace {

// What the frame drawing calls of the manager.
class FramePostEffectsLink : public FramePostEffects {
public:
    explicit FramePostEffectsLink(PostEffectManager* manager) : m_manager(manager) {}
    void Update() override { m_manager->Update(); }
    void Render() override { m_manager->Render(); }
    int32_t GetCurrentEffect() override { return m_manager->GetCurrentEffect(); }
    void SelectEffect(int32_t effect) override { m_manager->SelectEffect(effect); }
    void ScreenResized() override {
        // The menus' 3D screens that draw into the colour texture follow it to its new size.
        boost::intrusive_ptr<zorvik::video::ITexture> before = m_manager->GetColorTarget();
        if (!m_manager->ResizeScreen()) return;
        if (T_SWFManager* movies = T_SWFManager::FindInstance())
            movies->ReplaceScreenTexture(before.get(), m_manager->GetColorTarget());
    }
    PostEffectManager* manager() const { return m_manager; }

private:
    PostEffectManager* m_manager;
};

FramePostEffectsLink* s_link = nullptr;

} // namespace

PostEffectManager* CreateGamePostEffects(Game* game) {
    auto* scene = game ? dynamic_cast<GameSceneManager*>(game->m_pSceneManager) : nullptr;
    if (!scene || sDriverType != 1) return nullptr;
    // The detail model and the render scale of this device decide the target and the effects.
    UpdateGameRenderValues(GetGameShell().FrameCounter());
    auto* manager = new PostEffectManager(scene);
    delete s_link;
    s_link = new FramePostEffectsLink(manager);
    GetFrameDrawHooks().postEffects = [](int32_t) -> FramePostEffects* { return s_link; };
    // Reset refreshes the aspect ratio through the track world's scene camera when there is one.
    PostEffectManager::SetAspectRatioRefresh([] {
        Game* current = Game::GetInstance();
        SceneCamera* camera = current ? current->GetActiveCamera() : nullptr;
        if (!camera) return false;
        camera->UpdateAspectRatio();
        return true;
    });
    return manager;
}

void ConnectGameWeather(Game* game) {
    auto* scene = game ? dynamic_cast<GameSceneManager*>(game->m_pSceneManager) : nullptr;
    CWeatherManager* weather = Singleton<CWeatherManager>::ManageInstance();
    weather->Init(scene);
    if (!scene) return;
    GameRenderHooks& hooks = scene->hooks();
    hooks.renderWeatherParticles = [] {
        if (CWeatherManager* w = Singleton<CWeatherManager>::FindInstance()) w->RenderParticles();
    };
    hooks.submitRainDrops = [] {
        if (CWeatherManager* w = Singleton<CWeatherManager>::FindInstance()) w->SubmitRainDrops();
    };
    hooks.renderNightLights = [] {
        if (CWeatherManager* w = Singleton<CWeatherManager>::FindInstance()) w->RenderNightLights();
    };
    // The plain copy goes through the post effects' target while the weather lays drops over it.
    PostEffectManager::SetRainDropSource([] {
        const CWeatherManager* w = Singleton<CWeatherManager>::FindInstance();
        return w && w->QueuesRainDrops();
    });
}

void DestroyGamePostEffects(PostEffectManager* manager) {
    if (s_link && (!manager || s_link->manager() == manager)) {
        GetFrameDrawHooks().postEffects = nullptr;
        PostEffectManager::SetAspectRatioRefresh(nullptr);
        delete s_link;
        s_link = nullptr;
    }
    delete manager;
}
