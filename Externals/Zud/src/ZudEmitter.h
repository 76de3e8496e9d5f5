// A playing instance of a sound: one decoder cursor and one mixer voice, a play state
// machine and three linear fades (volume, play, pitch). Priority banks limit how many
// emitters play at once.
#pragma once

#include "ZudEngineObject.h"
#include "ZudThread.h"

#include <cfloat>
#include <cstdint>
#include <utility>

namespace zud {

class DecoderCursor;
class MixerVoice;
class SoundData;

// Emitter states (the voice's as last read) and requested states.
enum EEmitterState : std::int32_t {
    EES_FAILED = -1,
    EES_IDLE = 0,
    EES_PLAYING = 1,
    EES_PAUSED = 2,
    EES_STOPPED = 3,
};

enum EEmitterRequest : std::int32_t {
    EER_FAILED = -1,
    EER_NONE = 0,
    EER_PLAY = 1,
    EER_PAUSE = 2,
    EER_STOP = 3,
};

// Start, target, elapsed, duration (seconds), finished; evaluated linearly.
struct Fade {
    float start = 0.0f;
    float target = 1.0f;
    float elapsed = 0.0f;
    float duration = 0.0f;
    std::uint8_t finished = 0;

    float Level() const;
    // Finished is set by the first advance after the end.
    void Advance(float dt);
    // From the current level towards value over seconds.
    void Retarget(float value, float seconds);
    float TimeLeft() const { return duration - elapsed; }
    // Start 0, target 1, no duration, finished.
    void SetFinished();
};

// The eight 3D parameters in parameter order: the relative flag, then seven floats.
struct EmitterParameters {
    std::int32_t relative = 1;
    float maxDistance = FLT_MAX;
    float referenceDistance = 1000.0f;
    float rolloff = 1.0f;
    float coneInner = 360.0f;
    float coneOuter = 360.0f;
    float coneOuterGain = 0.0f;
    // Kept but never passed to the voice.
    float parameter7 = 0.0f;
};

class Emitter : public EngineObject {
public:
    Emitter();
    ~Emitter() override = default;

    // The update pass's work on one emitter; with the emitter's mutex held.
    void Update(float dt);
    // Opens the cursor and the buffers (deferred kind); with the mutex held. False marks it failed.
    bool SetUp();
    // Sizes and allocates the decode buffers for the open cursor; false when none could be made.
    bool SetUpBuffers();
    // The stop request without leaving the bank; with the mutex held.
    void RequestStop(float fade);
    // With the mutex held.
    bool IsPlayingLocked() const { return m_state == EES_PLAYING || m_requestedState == EER_PLAY; }
    bool IsDoneLocked() const {
        return (m_state == EES_IDLE && m_requestedState == EER_NONE) ||
               (m_state == EES_STOPPED && m_requestedState == EER_STOP);
    }

    std::uint8_t m_needsSetup = 0;
    std::int32_t m_group = 0;
    std::int32_t m_priority = 0;
    std::int32_t m_bank = 0;
    // Guarded by the bank set's mutex.
    std::uint8_t m_inBank = 0;
    float m_voiceGain = 0.0f;
    float m_wantedGain = 0.0f;
    float m_volume = 1.0f;
    float m_gainFactor = 1.0f;
    Fade m_volumeFade{0.0f, 1.0f, 0.0f, 0.0f, 1};
    Fade m_playFade{0.0f, 1.0f, 0.0f, 0.0f, 1};
    float m_voicePitch = 1.0f;
    float m_wantedPitch = 1.0f;
    Fade m_pitchFade{0.0f, 1.0f, 0.0f, 0.0f, 1};
    std::uint8_t m_loopApplied = 0;
    std::uint8_t m_loopRequested = 0;
    std::int32_t m_state = EES_IDLE;
    std::int32_t m_requestedState = EER_NONE;
    std::uint8_t m_restartPending = 0;
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    float m_direction[3] = {0.0f, 0.0f, 0.0f};
    float m_velocity[3] = {0.0f, 0.0f, 0.0f};
    EmitterParameters m_parameters;
    // One flag per parameter 0..7 (7 is read by nobody), then the vectors.
    std::uint8_t m_parameterChanged[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::uint8_t m_positionChanged = 1;
    std::uint8_t m_directionChanged = 1;
    std::uint8_t m_velocityChanged = 1;
    Vector<void*> m_buffers;
    std::int32_t m_nextBuffer = 0;
    std::int32_t m_bufferCount = 0;
    std::int32_t m_bufferSize = 0;
    MixerVoice* m_voice = nullptr;
    DecoderCursor* m_cursor = nullptr;
    SoundData* m_soundData = nullptr;
    std::uint8_t m_failed = 0;

private:
    void Pass3DParameters();
    // Gives the cursor and its stream back to the sound data.
    void CloseCursor();
};

// Admission policies when a bank is full.
enum EBankPolicy : std::int32_t {
    EBP_EVICT_OLDEST = 0,
    EBP_EVICT_LOWER = 1,
    EBP_EVICT_LOWER_OR_EQUAL = 2,
    EBP_ACCEPT_ALWAYS = 3,
};

struct PriorityBank {
    std::int32_t minPriority = -2147483647;
    std::int32_t maxMembers = 2147483647;
    std::int32_t policy = EBP_ACCEPT_ALWAYS;
    Vector<std::pair<Emitter*, std::int32_t>> members;
};

class PriorityBankSet : public ZudObject {
public:
    PriorityBankSet();
    ~PriorityBankSet();
    PriorityBankSet(const PriorityBankSet&) = delete;
    PriorityBankSet& operator=(const PriorityBankSet&) = delete;

    // Returns the new bank's index.
    std::int32_t AddBank(std::int32_t minPriority, std::int32_t maxMembers, std::int32_t policy);
    // Admits the emitter to bank b, evicting (stopping at once) a member as the bank's
    // policy says; false when refused. Marks it in bank.
    bool Admit(Emitter* emitter, std::int32_t bank);
    // Removes the emitter's entry when it is in a bank.
    void Leave(Emitter* emitter);
    // Drops null entries and members that neither play nor are asked to.
    void Maintain();

    std::int32_t GetCount();
    // Members of bank b in admission order (a copy).
    Vector<Emitter*> GetMembers(std::int32_t bank);

private:
    std::int32_t m_count = 0;
    Vector<PriorityBank> m_banks;
    Mutex m_mutex;
};

} // namespace zud
