// The options screen (state 21): the options movie filled from the profile, and the sliders and
// choices applied to the sound, the race and the profile.
#pragma once

#include "core/GamePage.h"

#include <cstdint>

class Profile;

// The sounds the options reach; the page's own goes to the game's sound manager.
class OptionsAudio {
public:
    virtual ~OptionsAudio() = default;
    virtual float GroupVolume(int32_t group) = 0;
    virtual void SetGroupVolume(int32_t group, float volume) = 0;
    virtual void SetMasterVolume(float volume) = 0;
    virtual bool IsPlaying(int32_t sound) = 0;
    virtual void Play(int32_t sound, float volume) = 0;
    virtual int32_t CurrentMusic() = 0;
};

struct OptionSliders {
    double master = 0, music = 0, effects = 0, engine = 0, coDriver = 0;
};

// Steps 1-4 of applying the options: the volumes with their preview sounds, the five sliders
// kept in the profile.
void ApplyOptionVolumes(const OptionSliders& sliders, Profile& profile, OptionsAudio& audio);

// The race's side of a camera-view change made on the options screen.
class OptionsRaceCamera {
public:
    virtual ~OptionsRaceCamera() = default;
    // The view table's column of the player's car (its parameter 13).
    virtual int32_t CarViewColumn() = 0;
    // The active camera reset to its preset, then given the view mode.
    virtual void ResetCamera(int32_t viewMode) = 0;
    virtual bool NetworkGame() = 0;
    // The player car's camera view as the other players are told it.
    virtual void AnnounceView(int32_t view) = 0;
};

// The camera of a race after the camera view option changed: the view mode of the race's view
// table (a view outside 0..2 reads row 0, a column outside 0..1 column 0); in a network game the
// view is announced unless the network manager keeps it back.
void ApplyRaceCameraView(int32_t view, OptionsRaceCamera& race);

// The window of a desktop, as the application runs it: whether the game shows in a window (the
// options offer fullscreen or a window then, and the language), whether it is fullscreen now,
// and the player's choice (the application keeps it for the next start). Unset: no window.
struct OptionsWindowHooks {
    bool (*windowed)() = nullptr;
    bool (*fullscreen)() = nullptr;
    void (*setFullscreen)(bool on) = nullptr;
};
OptionsWindowHooks& GetOptionsWindowHooks();

class GP_Options : public GamePage {
public:
    void Activate() override;
    // The desktop's options follow the window (F11 too) and the language.
    void Update(int dtMs) override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
    // Every option applied and the profile saved.
    void ApplyOptions();
    // Tests hear the sounds; null: the game's sound manager.
    void SetAudio(OptionsAudio* audio) { m_audio = audio; }

private:
    OptionsAudio* m_audio = nullptr;
    // The language the page's values were shown in: another one shows them again.
    int32_t m_language = -1;
    // The graphics detail step the screen showed (0: none).
    int32_t m_shownDetailStep = 0;
};
