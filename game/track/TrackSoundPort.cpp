/*
 * Connects the track scene's sound code to the sound manager and the active camera through a
 * replaceable port. GetTrackSoundPort answers with the port that was set, or else with a built-in
 * one that looks the manager up again on each call and keeps no state. Most calls are passed
 * straight on; only a one-shot at reduced volume is built directly on the sound engine.
 */
#include "track/TrackSoundPort.h"

#include "track/SceneCamera.h"

#include "sound/SoundManager.h"

#include "core/Game.h"
#include "core/GameShell.h"

#include "scene/ICameraSceneNode.h"

namespace {

using zorvik::core::vector3df;

// The game's sound manager and the active camera; every call does nothing (or answers "none")
// while the game has no sound manager.
class GameSoundPort : public TrackSoundPort {
public:
    bool SoundsSuspended() override {
        return GetGameShell().IsPaused();
    }
    void LoadSound(int32_t id) override {
        if (SoundManager* s = SoundManager::FindInstance()) s->LoadSound(id);
    }
    zud::SoundDataHandle GetSourceHandle(int32_t id) override {
        SoundManager* s = SoundManager::FindInstance();
        return s ? s->GetSourceHandle(id) : zud::SoundDataHandle();
    }
    int32_t PlaySound3D(int32_t id, const vector3df& position, bool loop, float volume) override {
        SoundManager* s = SoundManager::FindInstance();
        if (!s) return -1;
        // Loops and full-volume one-shots go through the manager, and a loop's requested volume is
        // dropped here, so callers set it afterwards with SetSoundVolume.
        if (loop || volume == 1.0f) return s->PlaySound3D(id, position, loop, 1.0f);
        // A one-shot at its own volume: the manager's positional play with the volume set
        // before it starts (the manager keeps no instance of a one-shot to set it on later).
        if (id < 0 || id >= SoundManager::kBankSize) return -1;
        // Loading comes first so that the entry read next can hold sound data. If that data is not
        // valid and ready yet, the sound is skipped and not delayed.
        s->LoadSound(id);
        zud::ZudEngineIPod* engine = s->GetEngine();
        const SoundBankEntry& entry = s->GetEntry(id);
        if (!engine || !engine->IsSoundDataValid(entry.soundData) || !engine->IsSoundDataReady(entry.soundData))
            return -1;
        const zud::EmitterHandle emitter = engine->CreateEmitter(entry.soundData, 0, nullptr);
        // The emitter is placed in the listener's space once, at the start; a one-shot does not
        // follow the car afterwards.
        const vector3df q = ::WorldToListener(position);
        engine->SetEmitterPosition(emitter, q.X, q.Y, q.Z);
        engine->SetEmitterParameter(emitter, 3, 1.0f);
        engine->SetEmitterGroup(emitter, entry.Group());
        engine->SetEmitterVolume(emitter, volume, 0.0f);
        engine->PlayEmitter(emitter, false, 0.0f);
        return -1;
    }
    void PlayRandomVariant(int32_t baseId) override {
        if (SoundManager* s = SoundManager::FindInstance()) s->PlayRandomVariant(baseId);
    }
    void StopSound(int32_t id, int32_t fadeMs, int32_t slot) override {
        if (SoundManager* s = SoundManager::FindInstance()) s->StopSound(id, fadeMs, slot);
    }
    bool IsSoundPlaying(int32_t id, int32_t slot) override {
        SoundManager* s = SoundManager::FindInstance();
        return s && s->IsSoundPlaying(id, slot);
    }
    void SetSoundPosition(int32_t id, const vector3df& position, int32_t slot) override {
        if (SoundManager* s = SoundManager::FindInstance()) s->SetSoundPosition(id, position, slot);
    }
    void SetSoundVolume(int32_t id, int32_t slot, float volume) override {
        if (SoundManager* s = SoundManager::FindInstance()) s->SetSoundVolume(id, slot, volume);
    }
    float GetGroupVolume(int32_t group) override {
        SoundManager* s = SoundManager::FindInstance();
        return s ? s->GetGroupVolume(group) : 0.0f;
    }
    // The leading :: is needed: without it the name would resolve to this method, which would call
    // itself without end.
    vector3df WorldToListener(const vector3df& p) override { return ::WorldToListener(p); }
    vector3df ListenerPosition() override {
        Game* game = Game::GetInstance();
        SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
        zorvik::scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr;
        // Without a camera the world origin stands in, so distances to the listener are then
        // measured from there.
        return node ? node->getAbsolutePosition() : vector3df(0.f, 0.f, 0.f);
    }
};

TrackSoundPort* s_port = nullptr;

} // namespace

TrackSoundPort& GetTrackSoundPort() {
    // Created on the first call and kept until the program ends, so the reference stays valid.
    static GameSoundPort game;
    return s_port ? *s_port : game;
}

// The pointer is only stored, not owned: the caller must keep the port alive until another one, or
// null, is set.
void SetTrackSoundPort(TrackSoundPort* port) { s_port = port; }
