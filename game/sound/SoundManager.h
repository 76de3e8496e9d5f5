// The game's one door to sound: the 635-sound bank of file00a.bin, flat and positional plays,
// the two addressable instances of each sound, counted pause, the music (a fixed track or
// random electro tracks one after another), random variants of the co-driver's lines, the
// volumes, and the browsing state of the menus' own-music pages (SoundMusicNatives.h).
#pragma once

#include "core/Singleton.h"
#include "sound/SoundBankTable.h"

#include "ZudEngineIPod.h"
#include "ZudHandle.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "vector3d.h"

namespace zorvik::scene {
class ICameraSceneNode;
}

// What the sound manager asks of areas that decide it elsewhere; unset, the defaults.
struct SoundManagerHooks {
    // The device's high-memory flag (set from the device model before the bank loads); unset, true.
    std::function<bool()> highMemory;
};
SoundManagerHooks& GetSoundManagerHooks();
bool IsHighMemoryDevice();

// Bits of SoundBankEntry::flags.
constexpr uint32_t kSoundGroupMask = 0xF;
constexpr uint32_t kSoundOnDemand = 0x10;
constexpr uint32_t kSoundPreloaded = 0x20;
constexpr int kSoundDecoderShift = 12;
constexpr uint32_t kSoundDecoderMask = 0xFF000;

// Sound groups of the engine the game uses.
enum ESoundGroup : int32_t { SOUND_GROUP_MUSIC = 1, SOUND_GROUP_EFFECTS = 2, SOUND_GROUP_VOICE = 3, SOUND_GROUP_ENGINE = 4 };

struct SoundBankEntry {
    uint32_t flags = 0;
    zud::SoundDataHandle soundData;
    zud::EmitterHandle slots[2];
    int32_t nextSlot = 0;

    int32_t Group() const { return static_cast<int32_t>(flags & kSoundGroupMask); }
    int32_t DecoderType() const { return static_cast<int32_t>((flags & kSoundDecoderMask) >> kSoundDecoderShift); }
    bool IsOnDemand() const { return (flags & kSoundOnDemand) != 0; }
};

// A world position in the listener space of a camera at c looking at t with up vector u:
// x to the right, y up, z forward.
zorvik::core::vector3df ToListenerSpace(const zorvik::core::vector3df& c, const zorvik::core::vector3df& t,
                                        const zorvik::core::vector3df& u, const zorvik::core::vector3df& p);
// The position in the listener space of the game's active camera; without a scene, camera or
// camera node the listener stands at the origin facing forward (the position comes back as is).
zorvik::core::vector3df WorldToListener(const zorvik::core::vector3df& p);

class SoundManager : public Singleton<SoundManager> {
public:
    static constexpr int32_t kBankSize = soundbank::kSoundCount;
    static constexpr int32_t kFamilyCount = 9;

    SoundManager();
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void LoadBank();
    void LoadSound(int32_t id);
    static int32_t FindSoundId(const char* name);
    zud::SoundDataHandle GetSourceHandle(int32_t id) const;

    int32_t PlaySound(int32_t id, bool loop, int32_t fadeInMs, bool keep);
    int32_t PlaySound3D(int32_t id, const zorvik::core::vector3df& position, bool loop, float rolloff);
    void SetSoundPosition(int32_t id, const zorvik::core::vector3df& position, int32_t slot);
    void StopSound(int32_t id, int32_t fadeMs, int32_t slot);
    void StopAndReleaseSound(int32_t id);
    bool IsSoundPlaying(int32_t id, int32_t slot);
    void SetSoundVolume(int32_t id, int32_t slot, float volume);
    float GetGroupVolume(int32_t group);
    void SetGroupVolume(int32_t group, float volume);
    void SetMasterVolume(float volume);

    void PauseAll();
    void ResumeAll();

    void SetMusicEnabled(bool on);
    void PlayMusic(int32_t id);
    void PlayRandomMusic();
    void UpdateMusic();
    void StopAllSounds();
    void StopAllAndReleaseSounds();

    int32_t PickRandomVariant(int32_t baseId);
    int32_t PlayRandomVariant(int32_t baseId);

    // Stops the engine's threads (the facade's Shutdown) ahead of the application's exit; the
    // log names the output and the frames it pulled.
    void StopEngineThreads();
    // The sound output: its backend ("sdl", "wav", "null"), its device (0 for none) and the
    // frames pulled from the mixer so far; false while the engine has no output unit.
    bool GetOutputStatus(std::string& backend, uint32_t& device, uint64_t& frames) const;

    // The game's random step (state × 389569705 + 1196435762, the upper 16 bits).
    uint32_t NextRandom();
    void SetRandomState(uint32_t state) { m_randomState = state; }

    zud::ZudEngineIPod* GetEngine() const { return m_pEngine; }
    const SoundBankEntry& GetEntry(int32_t id) const { return m_pBank[id]; }
    int32_t GetCurrentMusic() const { return m_nCurrentMusic; }
    bool IsMusicEnabled() const { return m_bMusicEnabled; }
    bool IsRandomMusic() const { return m_bRandomMusic; }
    int32_t GetPauseCount() const { return m_nPauseCount; }

    // Own-music browsing state (SoundMusicNatives.h).
    int32_t m_nCollectionType = 4;
    int32_t m_nBrowseIndex = 0;
    int32_t m_nSelectedIndex = -1;

private:
    struct Family {
        int32_t baseId;
        int32_t lastId;
    };
    static const Family kFamilies[kFamilyCount];

    bool IsValidId(int32_t id) const { return id >= 0 && id < m_nBankSize; }
    int32_t AllocateInstanceSlot(int32_t id);
    bool SoundReady(const SoundBankEntry& entry);
    int32_t CollectEmitters(const SoundBankEntry& entry, zud::EmitterHandle* out);

    int32_t m_nCurrentMusic = -1;
    int32_t m_nMusicSlot = 0;
    bool m_bMusicEnabled = true;
    bool m_bRandomMusic = false;
    std::deque<int32_t> m_history[kFamilyCount];
    zud::ZudEngineIPod* m_pEngine = nullptr;
    SoundBankEntry* m_pBank = nullptr;
    int32_t m_nPauseCount = 0;
    int32_t m_nBankSize = kBankSize;
    int32_t m_nLastLimited3D = -1;
    int32_t m_nLastVoiceLine = -1;
    uint32_t m_randomState = 0;
};
