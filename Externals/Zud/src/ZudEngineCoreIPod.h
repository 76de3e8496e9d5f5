// The engine core the game runs: the base core with the audio session and the system music
// bridge folded in. It stops the output while an interruption (the output device lost) is in
// force and restarts it when the interruption ends, or by itself after about 1.5 s of update
// time when the end never comes; it suspends the output and the bridge together, with nesting
// counts; and it silences the duck groups while the system player plays the player's own
// music, restoring them when it stops.
#pragma once

#include "ZudEngineCore.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <semaphore>

namespace zud {

class IPodPlayer;

// The session category the core writes: ambient ('ambi').
constexpr std::uint32_t kAmbientAudioCategory = 0x616D6269;
// The session property it is written to ('acat').
constexpr std::uint32_t kAudioCategoryProperty = 0x61636174;

class EngineCoreIPod : public EngineCore {
public:
    using StateCallback = std::function<void(std::int32_t)>;
    using NotifyCallback = std::function<void()>;

    // Without the bridge the core never drives the system player (tests of the core alone).
    explicit EngineCoreIPod(bool withMusicBridge = true);
    ~EngineCoreIPod() override;

    void Init() override;
    void Suspend() override;
    void Resume() override;
    void UpdateSources() override;
    void Update(float dt) override;
    void DestroyEmitter(Emitter* emitter) override;
    void SetGroupVolume(std::uint32_t groupMask, float volume, float fade) override;

    // The platform's interruption listener (user: the core); 1 begins, 0 ends an interruption.
    static void OnAudioInterruption(void* user, int state);
    // The state function handed to the bridge: records whether the system player plays.
    void OnSystemPlayerState(std::int32_t state);

    // Silences the output and the mix of every emitter after an interruption, cuts the
    // non-looping ones and completes every pending fade.
    void RestartEmitters();

    void SetDuckGroups(std::uint32_t mask) { m_duckGroups.store(mask); }
    std::uint32_t GetDuckGroups() const { return m_duckGroups.load(); }
    // The game's callbacks (under the engine lock; each call runs a copy taken under it).
    void SetStateCallback(StateCallback callback);
    void SetSongCallback(NotifyCallback callback);
    void SetLibraryCallback(NotifyCallback callback);

    IPodPlayer* GetMusicBridge() const { return m_musicBridge; }
    std::int32_t GetInterruptionCount();
    bool IsBegunSinceResume();
    std::int32_t GetMusicSuspendCount();
    bool IsSystemPlayerPlaying() const { return m_systemPlayerPlaying.load() != 0; }
    bool IsGameMusicDucked() const { return m_gameMusicDucked.load() != 0; }
    float GetSavedVolume(std::int32_t group);

private:
    void BeginInterruption();
    void EndInterruption();
    // With the engine lock held: category, activation, output started.
    void RestartSessionLocked();
    template <typename Callback>
    Callback Copy(const Callback& callback);

    // Held while an interruption is in force, and otherwise for each update pass. The
    // watchdog releases it for the thread that took it, so it is not an owned mutex.
    std::binary_semaphore m_interruptionLock{1};
    std::int32_t m_interruptionCount = 0;
    std::uint8_t m_begunSinceResume = 0;
    float m_waitedTime = 0.0f;
    std::int32_t m_waitTicks = 0;
    std::int32_t m_musicSuspendCount = 0;
    IPodPlayer* m_musicBridge = nullptr;
    std::atomic<std::uint8_t> m_systemPlayerPlaying{0};
    std::atomic<std::uint8_t> m_gameMusicDucked{0};
    std::atomic<std::uint32_t> m_duckGroups{0};
    float m_savedVolumes[kGroupCount];
    StateCallback m_stateCallback;
    NotifyCallback m_songCallback;
    NotifyCallback m_libraryCallback;
    std::uint32_t m_audioCategory = kAmbientAudioCategory;
    bool m_withMusicBridge = true;
};

} // namespace zud
