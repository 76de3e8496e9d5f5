// The HUD page's view of the game: the race state's HUD characters, car 0 of the track scene, the
// current profile, the HUD movie and the race's look.
#include "menus/RaceHudPage.h"

#include "core/AirplayHud.h"
#include "core/AirplayManager.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/StateStack.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "net/NetworkManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/CarManager.h"
#include "race/DrivingModel.h"
#include "race/GS_Race.h"
#include "race/PlayerControl.h"
#include "race/RaceCar.h"
#include "render/PostEffectManager.h"
#include "sound/SoundManager.h"
#include "track/SceneCamera.h"
#include "track/TrackScene.h"
#include "track/TrafficManager.h"

#include "swfplayer/as_value.h"
#include "swfplayer/character.h"
#include "swfplayer/root.h"
#include "swfplayer/swf_types.h"

#include <algorithm>

namespace {

namespace race_hud_env {
constexpr int32_t kHudMovieId = 9;
} // namespace race_hud_env
constexpr int kViewClassParam = 18;
constexpr float kBoostPostEffectStrength = 0.025f;

// Gives null when there is no game, no scene, or a scene that is not a TrackScene, since
// dynamic_cast passes a null pointer through. The methods below test the result before they use
// it.
TrackScene* trackScene() {
    Game* game = Game::GetInstance();
    return game ? dynamic_cast<TrackScene*>(game->GetScene()) : nullptr;
}

namespace race_hud_env {
// A movie that exists but has not finished loading counts as no movie, so callers need a single
// null test and don't reach into a half-loaded one.
T_SWFMovie* hudMovie() {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(kHudMovieId) : nullptr;
    return movie && movie->IsLoaded() ? movie : nullptr;
}

// The race state's service decides when one is installed; the driving model's own flag is only the
// fallback.
bool networkGame() {
    const GS_Race::Services& services = GS_Race::GetServices();
    return services.networkGame ? services.networkGame() : DrivingModel::IsNetworkGame();
}
} // namespace race_hud_env

// The parameter table goes by index, not by car id, so the id is looked up first. A missing
// manager, car or id gives 0, which a caller can't tell from a stored 0.
int32_t carParam(const RaceCar* car, int n) {
    CarManager* cars = CarManager::FindInstance();
    if (!cars || !car) return 0;
    const int index = cars->GetCarIndexById(car->CarModel::m_carId);
    return index >= 0 ? cars->GetCarParam(index, n) : 0;
}

// Race car 0 through the HUD's car interface.
class PlayerCarView : public RaceHudCar {
public:
    // Borrowed, and used without a null test by the methods below. HudGameEnv::PlayerCar points it
    // at the current car and hands the view out only when that car exists.
    RaceCar* car = nullptr;

    float NitroGauge() const override { return car->m_nitroReserve; }
    void SetNitroGauge(float gauge) override { car->m_nitroReserve = gauge; }
    int32_t NitroLevel() const override { return car->DrivingModel::m_nitroLevel; }
    void SetNitroLevel(int32_t level) override { car->SetNitroLevel(level); }
    float NitroDurationFactor() const override { return car->m_nitroDurationFactor; }
    float Speed() const override { return car->GetSpeed(false); }
    int32_t RaceStatus() const override { return car->m_raceStatus; }
    void SetDisplayedNitro(int32_t value) override { car->m_displayedNitro = static_cast<float>(value); }
    void SetSuperNitroFlag(bool on) override { car->m_bSuperNitro = on; }
    void SetWheelSteering(float value) override { car->m_touchWheel = value; }
    void ClearBoostTimer() override { car->m_boostTimeMs = 0; }
    int32_t ViewClass() const override { return carParam(car, kViewClassParam); }
    void SetAnnouncedView(int32_t view) override { car->m_announcedView = view; }
    // Undoes the steering input's offset: kHalfPi is straight ahead and reads 0. With a maximum
    // angle of 0.5, an input of kHalfPi - 0.25 reads 0.5. A maximum of 0 or less gives 0 instead
    // of a division by zero. The result is not limited to -1..1 here; FollowStep clamps it.
    float SteeringShown() const override {
        const float M = car->m_maxSteerAngle;
        return M > 0.f ? (PlayerControl::kHalfPi - car->m_steerInput) / M : 0.f;
    }
};

class HudGameEnv : public RaceHudEnv {
public:
    const RaceHudCharacters& Characters() override {
        // Static because the method returns a reference: without a race the caller still gets a
        // valid object that outlives the call.
        static const RaceHudCharacters none;
        GS_Race* race = GS_Race::FindInstance();
        return race ? race->Hud() : none;
    }
    // One view object is pointed at car 0 afresh on each call. Ask again rather than keep the
    // pointer, since the car behind it is only as current as the last call.
    RaceHudCar* PlayerCar() override {
        TrackScene* scene = trackScene();
        m_car.car = scene ? scene->GetRaceCar(0) : nullptr;
        return m_car.car ? &m_car : nullptr;
    }
    int32_t ControlScheme() override {
        const Profile* profile = GetCurrentProfile();
        return profile ? profile->GetControlType() : 0;
    }
    void SendKey(uint32_t bit, bool down) override {
        if (Game* game = Game::GetInstance()) game->SetKey(down, bit, 0);
    }
    // Without a game every key reads as not set.
    bool TestKey(int word, uint32_t mask) override {
        Game* game = Game::GetInstance();
        return game && game->Test(word, mask, 0);
    }
    bool HudEditorOpen() override {
        GS_Race* race = GS_Race::FindInstance();
        return race && race->m_menuMode == GS_Race::kMenuHudEditor;
    }
    bool NetworkGame() override { return race_hud_env::networkGame(); }
    bool CameraAnnounceSuppressed() override { return NetworkManager::GetInstance().m_bCameraAnnounceSuppressed; }
    int32_t GameTime() override {
        Game* game = Game::GetInstance();
        return game ? game->GetGameTime() : 0;
    }
    int32_t CurrentStateId() override {
        StateStack* stack = StateStack::FindInstance();
        return stack ? stack->GetCurrentId() : -1;
    }
    // The game's view: the HUD's touches come turned into it.
    void ScreenSize(int32_t& width, int32_t& height) override { Game::GetViewSize(width, height); }
    void RotateToOrientation(int& x, int& y) override {
        if (Game* game = Game::GetInstance()) game->RotatePointToOrientation(x, y);
    }
    void MovieSize(int32_t& width, int32_t& height) override {
        // Zeroed first, so a movie that is not loaded gives 0 by 0 and not the caller's old
        // values.
        width = height = 0;
        T_SWFMovie* movie = race_hud_env::hudMovie();
        swfplayer::root* root = movie ? movie->GetRoot() : nullptr;
        if (!root) return;
        width = root->movie_width();
        height = root->movie_height();
    }
    // Reports a character only while that controller's cursor is down. The pressed character comes
    // first and the focused one stands in when there is none, so the result can still be null. The
    // pointer is borrowed from the movie.
    swfplayer::character* HeldControllerCharacter(int index) override {
        T_SWFMovie* movie = race_hud_env::hudMovie();
        if (!movie) return nullptr;
        RenderFX::Controller& controller = movie->GetController(index);
        if (!controller.cursor.down) return nullptr;
        return controller.pressed.get_ptr() ? controller.pressed.get_ptr() : controller.focus.get_ptr();
    }
    void HalfScreenButtonEvent(swfplayer::character* button) override {
        T_SWFMovie* movie = race_hud_env::hudMovie();
        if (!movie || !button) return;
        const swfplayer::as_value args[1] = {swfplayer::as_value("")};
        movie->InvokeMethod(button, "halfScreenButtonGotEvent", args, 1);
    }
    void SetCharacterPosition(swfplayer::character* clip, int x, int y) override {
        if (T_SWFMovie* movie = race_hud_env::hudMovie()) movie->SetPosition(clip, x, y);
    }
    // The translation sits in the third column of the 2x3 matrix and is in twips, 20 to a pixel,
    // so MoveIcon divides it by 20. A null clip gives 0, 0.
    void CharacterTranslation(swfplayer::character* clip, float& x, float& y) override {
        x = y = 0.f;
        if (!clip) return;
        const swfplayer::matrix& m = clip->get_matrix();
        x = m.m_[0][2];
        y = m.m_[1][2];
    }
    // Works on a copy of the clip's matrix and writes it back, which keeps the position. The
    // scales are read before the rotation is set because both share the same four matrix cells.
    void SetCharacterRotation(swfplayer::character* clip, float radians) override {
        if (!clip) return;
        swfplayer::matrix m = clip->get_matrix();
        float xs = m.get_x_scale();
        const float ys = m.get_y_scale();
        // A negative determinant marks a mirrored clip. The sign goes back onto the x scale, or
        // the clip would flip over at its first rotation.
        if (m.get_determinant() < 0.f) xs = -xs;
        m.set_scale_rotation(xs, ys, radians);
        clip->set_matrix(m);
    }
    void SetCharacterPressed(swfplayer::character* clip, bool pressed) override {
        if (!clip) return;
        swfplayer::cxform cx = clip->get_cxform();
        // Only the multipliers of red, green and blue change; alpha and the added terms stay. A
        // pressed clip is dimmed to 60 percent, so a channel of 200 shows as 120. Letting go sets
        // the multiplier to 1, not to an earlier tint.
        for (int channel = 0; channel < 3; ++channel) cx.m_[channel][0] = pressed ? 0.6f : 1.f;
        clip->set_cxform(cx);
    }
    void UpdateWheelCentre(float& x, float& y) override {
        if (GS_Race* race = GS_Race::FindInstance()) race->UpdateHudClipCenter(x, y);
    }
    void SetPauseEffect(bool on, bool count) override {
        if (TrackScene* scene = trackScene()) scene->SetPauseEffect(on, count);
    }
    void StartBoostPostEffects() override {
        Game* game = Game::GetInstance();
        PostEffectManager* effects = game ? game->GetPostEffectManager() : nullptr;
        if (!effects) return;
        PostEffectSettings& settings = GetPostEffectSettings();
        // The settings are shared and taken by reference, so the strength is in place before the
        // effects are switched on.
        settings.customBlurScale = kBoostPostEffectStrength;
        effects->SetEffect(PostEffectManager::kBloom);
        effects->SetEffect(PostEffectManager::kRadialBlur);
    }
    void ResetPostEffects() override {
        Game* game = Game::GetInstance();
        if (PostEffectManager* effects = game ? game->GetPostEffectManager() : nullptr) effects->Reset();
    }
    bool SoundPlaying(int32_t id) override {
        SoundManager* sound = SoundManager::FindInstance();
        return sound && sound->IsSoundPlaying(id, -1);
    }
    void PlaySoundAtPlayer(int32_t id) override {
        SoundManager* sound = SoundManager::FindInstance();
        TrackScene* scene = trackScene();
        RaceCar* car = scene ? scene->GetRaceCar(0) : nullptr;
        if (sound && car) sound->PlaySound3D(id, car->m_position, false, 1.f);
    }
    void EnablePlayerControlAll() override {
        TrackScene* scene = trackScene();
        if (!scene) return;
        // Goes through all the race cars, not just car 0.
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) scene->GetRaceCar(i)->EnablePlayerControl();
    }
    void SetTrafficEnabled(bool enabled) override {
        TrafficManager* traffic = TrafficManager::FindInstance();
        if (!traffic) return;
        traffic->m_bTrafficOn = enabled;
        // Turning traffic on also resets it, after the flag is set. Turning it off only clears the
        // flag.
        if (enabled) traffic->Reset();
    }
    // The external screen's layouts come with the second screen.
    void SetExternalLayout(int32_t layout) override {
        if (CAirplayManager* airplay = CAirplayManager::FindInstance()) airplay->SetLayoutMode(layout);
    }
    int32_t CameraView() override {
        const Profile* profile = GetCurrentProfile();
        return profile ? profile->GetCameraType() : 0;
    }
    // Changes the profile in memory only; CameraSwitchStep calls SaveProfile once its changes are
    // made.
    void SetCameraView(int32_t view) override {
        if (Profile* profile = GetCurrentProfile()) profile->SetCameraType(view);
    }
    bool AlternateViewFlag() override {
        Game* game = Game::GetInstance();
        return game && game->m_nViewCount > 1;
    }
    void SetAlternateCameraView(int32_t view) override {
        if (Profile* profile = GetCurrentProfile()) profile->SetSecondCameraType(view);
    }
    void SaveProfile() override {
        Game* game = Game::GetInstance();
        if (ProfileManager* profiles = game ? game->GetProfileManager() : nullptr) profiles->Save();
    }
    void ApplyCameraViewMode(int32_t mode) override {
        Game* game = Game::GetInstance();
        SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
        if (!camera) return;
        // The reset comes first, so the view mode is the last thing set on the camera.
        camera->Reset();
        camera->SetViewMode(mode);
    }
    void NextCameraPreset() override {
        Game* game = Game::GetInstance();
        SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
        if (!camera) return;
        camera->Reset();
        // Steps through presets 0 to 39 and wraps: 38 goes to 39, and 39 goes to 0. The index is
        // read after the reset.
        camera->SetViewMode(camera->m_nPresetIndex + 1 > 39 ? 0 : camera->m_nPresetIndex + 1);
    }
    // Needs both a race and car 0, else nothing changes. Position, status and time are all filled
    // in before CheckRaceEnd runs, so the check sees a car that has finished.
    void WinRace() override {
        GS_Race* race = GS_Race::FindInstance();
        TrackScene* scene = trackScene();
        RaceCar* car = scene ? scene->GetRaceCar(0) : nullptr;
        if (!race || !car) return;
        car->SetRacePosition(1);
        // The key's win is a finish: the car's time is the race's so far.
        car->m_raceStatus = GS_Race::kStatusFinished;
        // A negative time means none is recorded yet. A time already there is kept, and a clock
        // below zero is stored as 0.
        if (car->m_finishTimeMs < 0) car->m_finishTimeMs = std::max(0, car->m_chrono.GetTime());
        race->m_bRaceOver = race->CheckRaceEnd(true, true);
    }
    // The external screen's race HUD comes with the second screen.
    // Every panel of the external screen shows its car, finished or not.
    void RefreshExternalHud() override { CAirplayHud::Get()->m_bShowAll = true; }

private:
    // Owned here, so the pointer PlayerCar returns stays valid as long as the environment does,
    // whichever car it shows.
    PlayerCarView m_car;
};

} // namespace

// Built on the first call and kept until the program ends; callers share the one instance and must
// not delete it.
RaceHudEnv& GameRaceHudEnv() {
    static HudGameEnv env;
    return env;
}
