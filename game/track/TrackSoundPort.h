// What the track scene's race sounds ask of the game's sound: the sound manager's operations
// (sound ids of the bank, instance slots 0 and 1, -1 for every instance) and where the listener
// stands. The default port is the game's SoundManager and the active camera; tests put a
// recorder in its place.
#pragma once

#include "ZudHandle.h"

#include "vector3d.h"

#include <cstdint>

class TrackSoundPort {
public:
    virtual ~TrackSoundPort() = default;

    // The application's sounds are suspended (it has resigned active): no race sound work.
    virtual bool SoundsSuspended() = 0;
    virtual void LoadSound(int32_t id) = 0;
    // The sound data an engine sound layer plays; invalid when the sound is not loaded.
    virtual zud::SoundDataHandle GetSourceHandle(int32_t id) = 0;
    // A positional sound at a world position: looped (the instance slot is the answer) or once
    // at the volume given (-1).
    virtual int32_t PlaySound3D(int32_t id, const zorvik::core::vector3df& position, bool loop, float volume) = 0;
    virtual void PlayRandomVariant(int32_t baseId) = 0;
    virtual void StopSound(int32_t id, int32_t fadeMs, int32_t slot) = 0;
    virtual bool IsSoundPlaying(int32_t id, int32_t slot) = 0;
    virtual void SetSoundPosition(int32_t id, const zorvik::core::vector3df& position, int32_t slot) = 0;
    virtual void SetSoundVolume(int32_t id, int32_t slot, float volume) = 0;
    virtual float GetGroupVolume(int32_t group) = 0;
    // A world position in the listener's space (x right, y up, z forward) and the listener's
    // world position.
    virtual zorvik::core::vector3df WorldToListener(const zorvik::core::vector3df& p) = 0;
    virtual zorvik::core::vector3df ListenerPosition() = 0;
};

// The port the track scene uses: the one set, else the game's sound (which does nothing while
// the game has no sound manager).
TrackSoundPort& GetTrackSoundPort();
// Null puts the game's sound back.
void SetTrackSoundPort(TrackSoundPort* port);
