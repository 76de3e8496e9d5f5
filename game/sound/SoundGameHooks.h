// Connects the game areas' sound hooks (race, traffic, AI, track look, weather, profile
// volumes) to the game's SoundManager.
#pragma once

#include <cstdint>

// Installs every hook; each call finds the sound manager when it runs and does nothing
// without one. The sound manager's high-memory flag follows the game's device model row.
void InstallSoundHooks();

// Whether a device model row has the memory for the whole bank: rows 0, 1, 5 and 6 do not.
bool IsHighMemoryDeviceRow(int32_t row);

// A looped positional play's handle for the traffic hooks: the sound id and its instance slot.
constexpr int SoundHandle(int soundId, int slot) { return slot < 0 ? -1 : soundId * 2 + slot; }

// The race's pause: every sound paused (counted) or resumed, with the menu's pause or unpause
// click when asked for.
void SoundRacePause(bool paused, bool withSound);

// The race's music from its start: the race tracks in random order, one after another.
void SoundPlayRaceMusic();

// A sound of the bank played 2D and looped, and stopped; nothing without a sound manager.
void SoundPlayLooped(int soundId);
void SoundStop(int soundId);
