/*
 * Fills the options movie from the current profile and carries the player's choices back into the
 * sound, the race, the HUD and the profile. Activate writes the profile's values as flash
 * variables and then has the movie read them; Update repeats that reading when the language
 * changes. Events from the movie arrive in OnFlashEvent, and "Option Menu" leads to ApplyOptions,
 * which reads the variables back, applies them and saves. The step kept in m_shownDetailStep tells
 * a new graphics choice from the one that was merely shown. Sound and race camera are reached
 * through small interfaces, so the volume and view rules work without a running game.
 */
#include "menus/OptionsPage.h"

#include "menus/FlashDataBase.h"
#include "menus/RaceHudPage.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"

#include "core/AirplayManager.h"
#include "core/BaseState.h"
#include "core/Game.h"
#include "core/GameEffects.h"
#include "core/HudLayout.h"
#include "net/NetworkManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/CarManager.h"
#include "race/DeviceDetailSettings.h"
#include "race/DrivingModel.h"
#include "race/LogicCar.h"
#include "race/PlayerControl.h"
#include "race/RaceCar.h"
#include "sound/SoundManager.h"
#include "swfplayer/as_object.h"
#include "swfplayer/sprite_instance.h"
#include "track/Scene.h"
#include "track/SceneCamera.h"

#include <cmath>
#include <cstring>

namespace {

namespace options_page {
constexpr int32_t kOptionsMovie = 20;
} // namespace options_page
// The two long previews: applyGroup starts them, and the back button stops them in OnFlashEvent.
constexpr int32_t kMusicPreview = 602;
constexpr int32_t kEnginePreview = 630;

// Looks the sound manager up on every call, so none has to exist: volumes then read 0, nothing
// counts as playing, the current music is -1 and the setters do nothing.
class GameAudio final : public OptionsAudio {
public:
    float GroupVolume(int32_t group) override { return sound() ? sound()->GetGroupVolume(group) : 0.f; }
    void SetGroupVolume(int32_t group, float volume) override {
        if (sound()) sound()->SetGroupVolume(group, volume);
    }
    void SetMasterVolume(float volume) override {
        if (sound()) sound()->SetMasterVolume(volume);
    }
    bool IsPlaying(int32_t id) override { return sound() && sound()->IsSoundPlaying(id, -1); }
    // The volume is set by the sound's id, so it follows the start of the sound.
    void Play(int32_t id, float volume) override {
        if (!sound()) return;
        sound()->PlaySound(id, false, 0, false);
        sound()->SetSoundVolume(id, -1, volume);
    }
    int32_t CurrentMusic() override { return sound() ? sound()->GetCurrentMusic() : -1; }

private:
    static SoundManager* sound() { return SoundManager::FindInstance(); }
};

// Holds no state of its own; ApplyOptions uses it while SetAudio has given no other.
GameAudio sGameAudio;

constexpr int kViewColumnParam = 13;

// Built on the stack for one ApplyOptions call; the car may be null, in which case the column is 0
// and no view is announced.
class GameRaceCamera final : public OptionsRaceCamera {
public:
    GameRaceCamera(Game& game, RaceCar* car) : m_game(game), m_car(car) {}
    int32_t CarViewColumn() override {
        CarManager* cars = CarManager::FindInstance();
        const int index = cars && m_car ? cars->GetCarIndexById(m_car->CarModel::m_carId) : -1;
        return index >= 0 ? cars->GetCarParam(index, kViewColumnParam) : 0;
    }
    void ResetCamera(int32_t viewMode) override {
        if (SceneCamera* camera = m_game.GetActiveCamera()) {
            camera->Reset();
            camera->SetViewMode(viewMode);
        }
    }
    bool NetworkGame() override { return DrivingModel::IsNetworkGame(); }
    void AnnounceView(int32_t view) override {
        if (m_car) m_car->m_announcedView = view;
    }

private:
    Game& m_game;
    RaceCar* m_car;
};

namespace options_page {
FlashDataBase* flash() { return FlashDataBase::ManageInstance(); }
} // namespace options_page
int var(const char* name) { return FlashDataBase::FindVariable(name); }
// A value that is not finite becomes 0, since callers cast the result to int32_t and a NaN or
// infinity has no defined integer value.
double number(const char* name) {
    const double v = options_page::flash()->GetNumber(var(name));
    return std::isfinite(v) ? v : 0.0;
}

// Sliders run on a scale of 100 against group volumes of 1. With a group at 0.7, a slider of 80
// differs by 10 and plays the preview, while 70.3 differs by 0.3 and stays silent; the volume is
// set in both cases.
void applyGroup(OptionsAudio& audio, int32_t group, double slider) {
    // Indexed by group, so the group must be 1 to 4; entry 0 only fills the place before them.
    static constexpr int32_t kPreview[5] = {0, kMusicPreview, 53, 123, kEnginePreview};
    // The comparison has to come before SetGroupVolume below, or the old volume would be gone and
    // no change would be seen.
    if (std::fabs(slider - audio.GroupVolume(group) * 100.0) > 0.5) {
        const int32_t preview = kPreview[group];
        // The music preview may already run as the current music, which counts as playing just as
        // a started sound does, so it is not started a second time.
        const bool musicPlaying = group == 1 && audio.CurrentMusic() == kMusicPreview;
        if (!musicPlaying && !audio.IsPlaying(preview)) audio.Play(preview, preview == kEnginePreview ? 0.4f : 1.f);
    }
    audio.SetGroupVolume(group, float(slider / 100.0));
}

} // namespace

// The row, not the raw view, is what gets announced: view 7 resets the camera to row 0 and goes
// out to the other players as 0.
void ApplyRaceCameraView(int32_t view, OptionsRaceCamera& race) {
    const int32_t row = view >= 0 && view <= 2 ? view : 0;
    int32_t column = race.CarViewColumn();
    if (column < 0 || column > 1) column = 0;
    race.ResetCamera(GP_RaceHud::kViewTable[row][column]);
    if (race.NetworkGame() && !NetworkManager::GetInstance().m_bCameraAnnounceSuppressed) race.AnnounceView(row);
}

// Compares the sliders with the values still in the profile, so the profile may be overwritten
// only at the end.
void ApplyOptionVolumes(const OptionSliders& s, Profile& profile, OptionsAudio& audio) {
    audio.SetMasterVolume(float(s.master / 100.0));
    const bool masterChanged = s.master != profile.m_masterVolume;
    // An unchanged music slider leaves the music group alone, except when the master leaves 0:
    // with a stored master of 0 and music of 60, a new master of 50 applies the music again at 60.
    if (s.music != profile.m_musicVolume ||
        (masterChanged && profile.m_musicVolume != 0 && profile.m_masterVolume == 0))
        applyGroup(audio, 1, s.music);
    // These three go through each time; applyGroup itself decides whether a preview is heard.
    applyGroup(audio, 2, s.effects);
    applyGroup(audio, 4, s.engine);
    applyGroup(audio, 3, s.coDriver);
    profile.m_masterVolume = float(s.master);
    profile.m_musicVolume = float(s.music);
    profile.m_effectsVolume = float(s.effects);
    profile.m_engineVolume = float(s.engine);
    profile.m_coDriverVolume = float(s.coDriver);
}

// One set for the whole program, made at the first call. Each hook may be unset, so it is tested
// before it is called.
OptionsWindowHooks& GetOptionsWindowHooks() {
    static OptionsWindowHooks hooks;
    return hooks;
}

namespace {
// The page's members of the desktop's options: whether they show, the window's mode and the
// language (1 English .. 9 Korean) its language button shows.
void showWindowOptions() {
    // Does nothing until the movie is loaded; as Update calls this again each time, the members
    // arrive once it is.
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* page = movies ? movies->GetMovie(options_page::kOptionsMovie) : nullptr;
    swfplayer::sprite_instance* root = page && page->IsLoaded() ? page->GetRootMovie() : nullptr;
    if (!root) return;
    const OptionsWindowHooks& window = GetOptionsWindowHooks();
    const bool desktop = window.windowed && window.windowed();
    root->set_member("desktop_window", swfplayer::as_value(desktop));
    root->set_member("fullscreen", swfplayer::as_value(desktop && window.fullscreen && window.fullscreen()));
    TextManager* texts = TextManager::GetInstance();
    root->set_member("language_index", swfplayer::as_value(texts ? texts->GetLanguageIndex() : 1));
}
} // namespace

// Without a profile nothing is filled in and the movie is not initialised.
void GP_Options::Activate() {
    Profile* profile = GetCurrentProfile();
    if (!profile) return;
    FlashDataBase* f = options_page::flash();
    f->SetNumber(var("sound_master_lvl"), profile->m_masterVolume);
    f->SetNumber(var("sound_music_lvl"), profile->m_musicVolume);
    f->SetNumber(var("sound_sfx_lvl"), profile->m_effectsVolume);
    f->SetNumber(var("sound_engine_lvl"), profile->m_engineVolume);
    f->SetNumber(var("sound_co_driver_lvl"), profile->m_coDriverVolume);
    f->SetBool(var("units_kmh"), profile->m_unitsKmh != 0);
    f->SetNumber(var("camera_type"), profile->m_cameraType);
    f->SetNumber(var("control_type"), profile->m_controlType);
    f->SetNumber(var("control_sensitivity"), profile->m_controlSensitivity);
    f->SetBool(var("mini_map_option"), profile->m_miniMapOption != 0);
    // The step of the row the detail comes from (none marked for a row of no step).
    m_shownDetailStep = StepOfDetailRow(DetailRowInUse());
    // Kept as the reference for ApplyOptions, which treats only a different step as the player's
    // pick.
    f->SetNumber(var("graphics_detail"), m_shownDetailStep);
    // Called after all the variables above are written, because init_options shows what they hold
    // at that moment.
    if (T_SWFManager* movies = T_SWFManager::FindInstance())
        movies->CallMethod(options_page::kOptionsMovie, "_root", "init_options", nullptr, 0);
    const TextManager* texts = TextManager::GetInstance();
    m_language = texts ? texts->GetLanguageIndex() : -1;
    showWindowOptions();
}

void GP_Options::Update(int dtMs) {
    (void)dtMs;
    // The language button's change lays the movies out again without the page's values: they
    // are read back from the game.
    const TextManager* texts = TextManager::GetInstance();
    const int32_t language = texts ? texts->GetLanguageIndex() : -1;
    // A language of -1 means none was known yet, so the first known one does not count as a
    // change. Going from 1 to 3 calls init_options once, as 3 is stored right after.
    if (m_language >= 0 && language != m_language)
        if (T_SWFManager* movies = T_SWFManager::FindInstance())
            movies->CallMethod(options_page::kOptionsMovie, "_root", "init_options", nullptr, 0);
    m_language = language;
    showWindowOptions();
}

void GP_Options::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    if (!name) return;
    if (std::strcmp(name, "Option Menu") == 0) {
        ApplyOptions();
    } else if (std::strcmp(name, "Option Window") == 0) {
        // Fullscreen or a window, as the player chose: the application keeps it.
        swfplayer::as_value on;
        const OptionsWindowHooks& window = GetOptionsWindowHooks();
        // Without the argument or the hook the window stays as it is; the page is then told the
        // real state in either case.
        if (arguments && arguments->get_member("fullscreen", &on) && window.setFullscreen) window.setFullscreen(on.to_bool());
        showWindowOptions();
    } else if (std::strcmp(name, "buttonClick") == 0) {
        const char* button = options_page::flash()->GetString(FV_BUTTON_CLICK);
        SoundManager* sound = SoundManager::FindInstance();
        if (!button || std::strcmp(button, "btn_back") != 0 || !sound) return;
        sound->StopAndReleaseSound(kEnginePreview);
        // The preview track is left running when it is the current music, since stopping it would
        // silence the menu.
        if (sound->GetCurrentMusic() != kMusicPreview) sound->StopAndReleaseSound(kMusicPreview);
    }
}

// Runs in a fixed order: new values are compared with the profile before they replace it, and the
// save comes after the last of them is stored. Without a profile nothing is applied.
void GP_Options::ApplyOptions() {
    Profile* profile = GetCurrentProfile();
    if (!profile) return;
    OptionsAudio& audio = m_audio ? *m_audio : static_cast<OptionsAudio&>(sGameAudio);
    OptionSliders s;
    s.master = number("sound_master_lvl");
    s.music = number("sound_music_lvl");
    s.effects = number("sound_sfx_lvl");
    s.engine = number("sound_engine_lvl");
    s.coDriver = number("sound_co_driver_lvl");
    ApplyOptionVolumes(s, *profile, audio);
    profile->m_unitsKmh = options_page::flash()->GetBool(var("units_kmh")) ? 1 : 0;
    profile->m_cameraType = static_cast<int32_t>(number("camera_type"));

    Game* game = Game::GetInstance();
    BaseState* state = game ? game->GetCurrentState() : nullptr;
    // True only with a game and a state, which is why game is used below without another test.
    const bool inRace = state && std::strcmp(state->GetName(), "GS_Race") == 0;
    if (inRace) {
        GameRaceCamera race(*game, game->GetScene() ? game->GetScene()->GetPlayerCar() : nullptr);
        ApplyRaceCameraView(profile->m_cameraType, race);
        if (T_SWFManager* movies = T_SWFManager::FindInstance()) movies->ApplyUseStates(false, true);
    }

    const int32_t scheme = static_cast<int32_t>(number("control_type"));
    // Tested before the new scheme is stored; choosing the same scheme again keeps the player's
    // HUD layout.
    if (scheme != profile->m_controlType) ResetHudLayout();
    profile->m_controlType = scheme;
    profile->m_controlSensitivity = static_cast<float>(number("control_sensitivity"));
    // The car's control reloads only after the type and sensitivity are in the profile.
    if (inRace && game->GetScene())
        if (RaceCar* car = game->GetScene()->GetPlayerCar())
            if (PlayerControl* control = car->GetPlayerControl()) control->ReloadSettings();
    profile->m_miniMapOption = options_page::flash()->GetBool(var("mini_map_option")) ? 1 : 0;
    // A graphics detail the player picked: the detail and the post effects follow at once, the
    // rest of the detail at the next track or garage load; the profile keeps the step.
    const int32_t step = static_cast<int32_t>(number("graphics_detail"));
    // A step that ApplyGraphicsDetail refuses changes neither the profile nor the shown step, so
    // the next apply tries it again.
    if (step != m_shownDetailStep && ApplyGraphicsDetail(step)) {
        profile->m_graphicsDetail = static_cast<uint8_t>(step);
        m_shownDetailStep = step;
    }
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    if (CAirplayManager* airplay = CAirplayManager::FindInstance()) airplay->SetLayoutMode(5);
}
