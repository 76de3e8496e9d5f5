// The options screen (state 21): the options movie filled from the profile, and the sliders and
// choices applied to the sound, the race and the profile.
#pragma once

#include "app/GamePage.h"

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

class GP_Options : public GamePage {
public:
    void Activate() override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
    // Every option applied and the profile saved.
    void ApplyOptions();
    // Tests hear the sounds; null: the game's sound manager.
    void SetAudio(OptionsAudio* audio) { m_audio = audio; }

private:
    OptionsAudio* m_audio = nullptr;
};
