/*
 * Connects the game's hook tables to the sound manager, so that the race, traffic, track, weather
 * and profile code can ask for sounds without calling the manager directly. InstallSoundHooks
 * fills the tables with small functions that keep no state and look the manager up on each call.
 * They can thus be installed before a manager exists, and while there is none the play and stop
 * requests do nothing and the queries answer false or -1. The free functions at the end follow the
 * same rule for pausing, race music and looped sounds.
 */
#include "sound/SoundGameHooks.h"

#include "core/Game.h"
#include "profile/ProfileManager.h"
#include "race/CarRaceHooks.h"
#include "render/WeatherManager.h"
#include "sound/SoundManager.h"
#include "track/AIDriver.h"
#include "track/SceneObject.h"
#include "track/TrackLook.h"
#include "track/TrackScene.h"
#include "track/TrafficCar.h"

// Lists the low-memory rows, so any other value counts as high memory, including a negative or
// newly added row.
bool IsHighMemoryDeviceRow(int32_t row) { return row != 0 && row != 1 && row != 5 && row != 6; }

void InstallSoundHooks() {
    // The device model row is stored in the game before the bank loads.
    GetSoundManagerHooks().highMemory = [] {
        Game* game = Game::GetInstance();
        return !game || IsHighMemoryDeviceRow(game->m_nDeviceModel);
    };

    CarRaceHooks& race = GetCarRaceHooks();
    race.playRandomVariant = [](int id) {
        if (SoundManager* s = SoundManager::FindInstance()) s->PlayRandomVariant(id);
    };
    race.stopSound = [](int id, int fadeMs) {
        if (SoundManager* s = SoundManager::FindInstance()) s->StopSound(id, fadeMs, -1);
    };

    GetAIDriverServices().playRandomVariant = [](int id) {
        if (SoundManager* s = SoundManager::FindInstance()) s->PlayRandomVariant(id);
    };

    // Traffic: pass-bys ask by sound id; the cars' looped sounds keep a handle of id and slot.
    TrafficHooks& traffic = GetTrafficHooks();
    traffic.playSound3D = [](int id, const zorvik::core::vector3df& position, bool loop, float rolloff) {
        SoundManager* s = SoundManager::FindInstance();
        // Packs id and slot into one int, which the hooks below take apart as handle / 2 and
        // handle % 2: id 60 in slot 1 travels as 121. This works only while a slot is 0 or 1.
        return s ? SoundHandle(id, s->PlaySound3D(id, position, loop, rolloff)) : -1;
    };
    traffic.isSoundPlaying = [](int id) {
        SoundManager* s = SoundManager::FindInstance();
        return s && s->IsSoundPlaying(id, -1);
    };
    traffic.setSoundPosition = [](int handle, const zorvik::core::vector3df& position) {
        // The sign test matters because -1 / 2 is 0 in C++, so a handle from a failed play would
        // otherwise address sound 0.
        if (SoundManager* s = SoundManager::FindInstance(); s && handle >= 0)
            s->SetSoundPosition(handle / 2, position, handle % 2);
    };
    traffic.stopSound = [](int handle, int fadeMs) {
        if (SoundManager* s = SoundManager::FindInstance(); s && handle >= 0) s->StopSound(handle / 2, fadeMs, handle % 2);
    };
    traffic.loadSound = [](int id) {
        if (SoundManager* s = SoundManager::FindInstance()) s->LoadSound(id);
    };
    traffic.stopAndReleaseSound = [](int id) {
        if (SoundManager* s = SoundManager::FindInstance()) s->StopAndReleaseSound(id);
    };
    // Tells only that a manager exists; the volume settings play no part.
    traffic.soundOn = [] { return SoundManager::FindInstance() != nullptr; };

    GetTrackSceneHooks().playVoice = [](int id) {
        if (SoundManager* s = SoundManager::FindInstance()) s->PlaySound(id, false, 0, false);
    };

    TrackLookHooks& look = GetTrackLookHooks();
    // The pause look's sound plays once, at full volume (a one-shot play keeps no instance
    // whose volume could be set).
    look.playSound = [](int id, const zorvik::core::vector3df& position, float /*volume*/) {
        if (SoundManager* s = SoundManager::FindInstance()) s->PlaySound3D(id, position, false, 1.0f);
    };
    look.stopSound = [](int id, int fadeMs) {
        if (SoundManager* s = SoundManager::FindInstance()) s->StopSound(id, fadeMs, -1);
    };

    // Track objects: the trigger sounds by name, 2D or at the instance.
    SceneObjectServices& objects = GetSceneObjectServices();
    objects.findSoundId = [](const char* name) { return SoundManager::FindSoundId(name); };
    objects.playSound = [](int32_t id) {
        if (SoundManager* s = SoundManager::FindInstance()) s->PlaySound(id, false, 0, false);
    };
    objects.playSound3D = [](int32_t id, const zorvik::core::vector3df& position, float volume) {
        SoundManager* s = SoundManager::FindInstance();
        if (!s) return;
        const int slot = s->PlaySound3D(id, position, false, 1.0f);
        // A negative slot means there is no instance to adjust, and a volume of 1 needs no extra
        // call.
        if (slot >= 0 && volume != 1.0f) s->SetSoundVolume(id, slot, volume);
    };

    // The sound zones' looped sounds: at the zone, moved with it, stopped with a fade, or 2D.
    objects.playLoopSound3D = [](int32_t id, const zorvik::core::vector3df& position, float volume) {
        SoundManager* s = SoundManager::FindInstance();
        if (!s) return;
        const int slot = s->PlaySound3D(id, position, true, 1.0f);
        if (slot >= 0 && volume != 1.0f) s->SetSoundVolume(id, slot, volume);
    };
    objects.playLoopSound = [](int32_t id) {
        if (SoundManager* s = SoundManager::FindInstance()) s->PlaySound(id, true, 0, false);
    };
    objects.setSoundPosition = [](int32_t id, const zorvik::core::vector3df& position) {
        if (SoundManager* s = SoundManager::FindInstance()) s->SetSoundPosition(id, position, -1);
    };
    objects.stopSound = [](int32_t id, int32_t fadeMs) {
        if (SoundManager* s = SoundManager::FindInstance()) s->StopSound(id, fadeMs, -1);
    };
    objects.isSoundPlaying = [](int32_t id) {
        SoundManager* s = SoundManager::FindInstance();
        return s && s->IsSoundPlaying(id, -1);
    };

    WeatherSoundHooks& weather = GetWeatherSoundHooks();
    weather.findSoundId = [](const char* name) { return SoundManager::FindSoundId(name); };
    weather.playSound = [](int32_t id, bool loop, int32_t fadeInMs, bool keep) {
        SoundManager* s = SoundManager::FindInstance();
        // Unlike the track objects, the weather code gets the result of PlaySound back and can
        // pass it as the slot when it stops the sound.
        return s ? s->PlaySound(id, loop, fadeInMs, keep) : -1;
    };
    weather.stopSound = [](int32_t id, int32_t fadeMs, int32_t slot) {
        if (SoundManager* s = SoundManager::FindInstance()) s->StopSound(id, fadeMs, slot);
    };

    // All five arguments are floats, so a mixed-up order compiles. The co-driver volume comes
    // before the engine volume and goes to the voice group.
    GetProfileHooks().setVolumes = [](float master, float music, float effects, float coDriver, float engine) {
        SoundManager* s = SoundManager::FindInstance();
        if (!s) return;
        s->SetMasterVolume(master);
        s->SetGroupVolume(SOUND_GROUP_MUSIC, music);
        s->SetGroupVolume(SOUND_GROUP_EFFECTS, effects);
        s->SetGroupVolume(SOUND_GROUP_ENGINE, engine);
        s->SetGroupVolume(SOUND_GROUP_VOICE, coDriver);
    };
}

// withSound adds the menu sound for the change: 611 is SFX_MENU_PAUSE and 612 is SFX_MENU_UNPAUSE
// in the name table, and both numbers must follow if that table shifts.
void SoundRacePause(bool paused, bool withSound) {
    SoundManager* s = SoundManager::FindInstance();
    if (!s) return;
    if (paused) {
        // Pausing comes first so that the pause sound, started afterwards, is not paused with the
        // rest.
        s->PauseAll();
        if (withSound) s->PlaySound(611, false, 0, false);
    } else {
        s->ResumeAll();
        if (withSound) s->PlaySound(612, false, 0, false);
    }
}

void SoundPlayRaceMusic() {
    if (SoundManager* s = SoundManager::FindInstance()) s->PlayRandomMusic();
}

void SoundPlayLooped(int soundId) {
    if (SoundManager* s = SoundManager::FindInstance()) s->PlaySound(soundId, true, 0, false);
}

// Stops without a fade and by id alone, which matches SoundPlayLooped, since that returns no slot
// to its caller.
void SoundStop(int soundId) {
    if (SoundManager* s = SoundManager::FindInstance()) s->StopSound(soundId, 0, -1);
}
