/*
 * Ties the post effects and the weather to the frame drawing, and moves the graphics detail as one
 * unit. The frame reaches the post-effect manager through an adapter held in s_link, so creating,
 * replacing and destroying must keep that pointer and the hooks in step. The weather is looked up
 * by its hooks at each draw instead. Start-up and later detail choices both end in
 * followDetailRow, which updates the settings before the effects that depend on them.
 */
#include "core/GameEffects.h"

#include "core/FrameDrawing.h"
#include "core/Game.h"
#include "core/GameRenderLink.h"
#include "core/GameShell.h"

#include "menus/T_SWFManager.h"
#include "profile/Profile.h"
#include "race/DeviceDetailSettings.h"

#include "render/GameSceneManager.h"
#include "render/PostEffectManager.h"
#include "render/WeatherManager.h"
#include "track/SceneCamera.h"

namespace {

// What the frame drawing calls of the manager.
class FramePostEffectsLink : public FramePostEffects {
public:
    // Borrows the manager: deleting the adapter leaves it alive, and DestroyGamePostEffects
    // deletes the two separately.
    explicit FramePostEffectsLink(PostEffectManager* manager) : m_manager(manager) {}
    void Update() override { m_manager->Update(); }
    void Render() override { m_manager->Render(); }
    int32_t GetCurrentEffect() override { return m_manager->GetCurrentEffect(); }
    void SelectEffect(int32_t effect) override { m_manager->SelectEffect(effect); }
    void ScreenResized() override {
        // The menus' 3D screens that draw into the colour texture follow it to its new size.
        boost::intrusive_ptr<zorvik::video::ITexture> before = m_manager->GetColorTarget();
        // The old texture is still held here, so its address stays valid as the key by which the
        // movies find what to replace. False means there is nothing to swap.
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

// The caller owns the returned manager and hands it back to DestroyGamePostEffects. The game's
// scene manager must already be set, or the result is null.
PostEffectManager* CreateGamePostEffects(Game* game) {
    auto* scene = game ? dynamic_cast<GameSceneManager*>(game->m_pSceneManager) : nullptr;
    if (!scene || sDriverType != 1) return nullptr;
    // The detail model and the render scale of this device decide the target and the effects.
    UpdateGameRenderValues(GetGameShell().FrameCounter());
    auto* manager = new PostEffectManager(scene);
    // A second call drops only the old adapter; the earlier manager still belongs to whoever
    // received it.
    delete s_link;
    s_link = new FramePostEffectsLink(manager);
    // The view index is ignored, so split-screen views share one adapter. The lambda reads s_link
    // at each call and so follows a replacement.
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

// Init runs even when the scene manager is null or of another type; the drawing hooks and the
// rain-drop source are then left as they were.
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
    // If manager B has replaced A, destroying A leaves B's hooks in place. The hooks and the
    // adapter go before the manager, so the frame drawing keeps no path to a deleted object.
    if (s_link && (!manager || s_link->manager() == manager)) {
        GetFrameDrawHooks().postEffects = nullptr;
        PostEffectManager::SetAspectRatioRefresh(nullptr);
        delete s_link;
        s_link = nullptr;
    }
    delete manager;
}

namespace {

// Written only by ChooseStartingGraphicsDetail, so it still describes the start-up choice after
// the player picks another step.
std::string s_detailReport;

const char* stepName(int32_t step) {
    switch (step) {
    case kDetailLow: return "low";
    case kDetailMedium: return "medium";
    case kDetailHigh: return "high";
    default: return "";
    }
}

// The detail settings, the frame's render values and the post effects on the row.
void followDetailRow(int32_t row) {
    // The row comes first because what follows works from it. The effects get DetailRowInUse(),
    // read after the settings are reapplied, rather than the argument.
    SetDetailRow(row);
    ReapplyDeviceDetailSettings();
    UpdateGameRenderValues(GetGameShell().FrameCounter());
    Game* game = Game::GetInstance();
    if (PostEffectManager* effects = game ? game->GetPostEffectManager() : nullptr) effects->ApplyDetail(DetailRowInUse());
}

} // namespace

bool ApplyGraphicsDetail(int32_t step) {
    const int32_t row = DetailRowOfStep(step);
    // A step without a row is refused before anything has changed.
    if (row < 0) return false;
    followDetailRow(row);
    return true;
}

bool ChooseStartingGraphicsDetail(Profile* profile, const char* renderer) {
    // A forced row is applied directly, since it may match none of the steps; the report then
    // gives the row alone.
    if (IsDetailRowForced()) {
        const int32_t row = GetDetailRow();
        followDetailRow(row);
        const int32_t step = StepOfDetailRow(row);
        s_detailReport = step != kDetailNotChosen ? std::string(stepName(step)) + " (device row " +
                                                        std::to_string(row) + " from --device-model)"
                                                  : "of device row " + std::to_string(row) +
                                                        " from --device-model (none of the Options' steps)";
        return false;
    }
    int32_t step = profile ? profile->m_graphicsDetail : kDetailNotChosen;
    // A stored value that maps to no row also counts as a first launch: a 7 in the profile is
    // replaced just like an unset step.
    const bool firstLaunch = DetailRowOfStep(step) < 0;
    if (firstLaunch) {
        step = FirstLaunchDetailStep(renderer);
        if (profile) profile->m_graphicsDetail = static_cast<uint8_t>(step);
    }
    ApplyGraphicsDetail(step);
    s_detailReport = std::string(stepName(step)) + " (device row " + std::to_string(DetailRowOfStep(step)) + ", ";
    if (!firstLaunch)
        s_detailReport += "the player's choice)";
    else if (IsSoftwareRenderer(renderer))
        s_detailReport += std::string("chosen for the software renderer ") + (renderer ? renderer : "") + ")";
    else
        s_detailReport += "chosen for this machine)";
    // Without a profile the step is applied for this run only, and the result is false because
    // there is nothing to save.
    return firstLaunch && profile;
}

const std::string& GetGraphicsDetailReport() { return s_detailReport; }
