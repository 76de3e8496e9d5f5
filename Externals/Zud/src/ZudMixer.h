// The fixed-point mixer: voices hold queued 16-bit PCM buffers and are resampled,
// ramped, panned and summed at the mixer rate into interleaved stereo.
// Gains, pitches and steps are Q14 (16384 = 1.0); accumulation is 32-bit.
#pragma once

#include "ZudDecoder.h"
#include "ZudObject.h"
#include "ZudThread.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>

namespace zud {

class OutputDriver;

constexpr std::int32_t kQ14One = 16384;
constexpr std::int32_t kDefaultMixerRate = 32000;
constexpr std::int32_t kDefaultQueueLength = 3;

// Voice states.
enum EVoiceState : std::int32_t {
    EVS_FAILED = -1,
    EVS_IDLE = 0,
    EVS_PLAYING = 1,
    EVS_PAUSED = 2,
    EVS_STOPPED = 3,
};

// Distance models (the OpenAL ones).
enum EDistanceModel : std::int32_t {
    EDM_INVERSE = 1,
    EDM_INVERSE_CLAMPED = 2,
    EDM_LINEAR = 3,
    EDM_LINEAR_CLAMPED = 4,
    EDM_EXPONENT = 5,
    EDM_EXPONENT_CLAMPED = 6,
};

// Listener parameter numbers of OutputDriver::SetListenerParameter.
enum EListenerParameter : std::int32_t {
    ELP_DOPPLER_FACTOR = 0,
    ELP_SPEED_OF_SOUND = 1,
    ELP_DISTANCE_MODEL = 2,
    ELP_POSITION = 3,
    ELP_VELOCITY = 4,
    ELP_ORIENTATION = 5,
};

// Voice parameter numbers of MixerVoice::SetParameter.
enum EVoiceParameter : std::int32_t {
    EVP_RELATIVE = 0,
    EVP_MAX_DISTANCE = 1,
    EVP_REFERENCE_DISTANCE = 2,
    EVP_ROLLOFF = 3,
    EVP_CONE_INNER = 4,
    EVP_CONE_OUTER = 5,
    EVP_CONE_OUTER_GAIN = 6,
    EVP_POSITION = 8,
    EVP_VELOCITY = 9,
    EVP_DIRECTION = 10,
};

struct Listener {
    float dopplerFactor = 1.0f;
    float speedOfSound = 34.029f;
    std::int32_t distanceModel = EDM_EXPONENT_CLAMPED;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    // The at vector, then the up vector.
    float orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
};

// Process-wide mixer state, set by the output driver.
std::int32_t GetMixerRate();
void SetMixerRate(std::int32_t rate);
// Q14 seconds of mixer time covered by one render call.
std::int32_t GetRenderPeriod();
void SetRenderPeriod(std::int32_t period);
// Frees the shared scratch and accumulation buffers (they grow again on demand).
void ResetMixerBuffers();

// The shared buffers and the driver's intermediate buffer are (re)allocated through this
// realloc-like hook, which returns null on failure instead of throwing (the audio thread
// must not throw). Null restores the default. For tests of the failure paths.
using MixerReallocHook = void* (*)(void* block, std::size_t bytes);
void SetMixerReallocHook(MixerReallocHook hook);
void* MixerRealloc(void* block, std::size_t bytes);
void MixerFree(void* block);

// Mixes every voice of the driver into frames of interleaved stereo, clipped to 16 bits.
// Called with the driver mutex held.
void Mix(OutputDriver* driver, std::int16_t* output, std::int32_t frames);

// The 3D gains of a mono voice, as the mixer computes them (Q14), for a given listener.
struct Voice3D {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t relative = 0;
    float maxDistance = FLT_MAX;
    float referenceDistance = 1.0f;
    float rolloff = 1.0f;
    float coneInner = 360.0f;
    float coneOuter = 360.0f;
    float coneOuterGain = 0.0f;
};

std::int32_t ComputeDistanceGain(const Voice3D& voice, const Listener& listener);
std::int32_t ComputeConeGain(const Voice3D& voice, const Listener& listener);
// Left and right pan gains.
void ComputePan(const Voice3D& voice, const Listener& listener, std::int32_t& left, std::int32_t& right);
std::int32_t ComputeDopplerRatio(const Voice3D& voice, const Listener& listener);

struct VoiceSlot {
    const std::uint8_t* data = nullptr;
    std::int32_t size = 0;
    std::int32_t capacity = 0;
    // Q14 sub-frame position carried between calls.
    std::int32_t fraction = 0;
    // Frames already taken.
    std::int32_t position = 0;
    std::uint8_t free = 1;
};

class MixerVoice : public ZudObject {
public:
    MixerVoice(const SoundFormat& format, std::int32_t queueLength, std::int32_t voiceNumber);
    virtual ~MixerVoice();
    MixerVoice(const MixerVoice&) = delete;
    MixerVoice& operator=(const MixerVoice&) = delete;

    virtual void Play();
    virtual void Stop();
    virtual void Pause();
    virtual void Reset();
    // A playing voice whose read slot is free reports EVS_STOPPED.
    virtual std::int32_t GetState();
    virtual std::int32_t GetConsumedBytes();
    virtual void SetConsumedBytes(std::int32_t bytes);
    virtual bool HasFreeSlot();
    // The bytes are not copied: they must stay valid until the slot is free again.
    virtual void QueueBuffer(const void* data, std::int32_t bytes);
    virtual void SetGain(float gain);
    virtual void SetPitch(float pitch);
    virtual float GetGain();
    virtual float GetPitch();
    virtual void SetParameter(std::int32_t number, const void* value);
    // Smooths the time between two engine update passes.
    virtual void UpdateInterval(float seconds);
    virtual bool UsesQueue() { return true; }
    virtual std::int32_t GetQueueLength();
    // Once after construction.
    virtual void Init();
    // Empties the queue; the slot storage stays allocated.
    virtual void ClearQueue();

    // Mixes this voice into frames of the stereo accumulator. Takes the voice mutex.
    void MixInto(std::int32_t* accumulator, std::int32_t frames, const Listener& listener);

    const SoundFormat& GetFormat() const { return m_format; }
    std::int32_t GetVoiceNumber() const { return m_voiceNumber; }
    // Read without the voice mutex; for tests and diagnostics.
    std::int32_t GetStep() const { return m_step; }
    std::int32_t GetCurrentPitchQ14() const { return m_currentPitch; }
    std::int32_t GetTargetPitchQ14() const { return m_targetPitch; }
    std::int32_t GetPitchIncrement() const { return m_pitchIncrement; }
    std::int32_t GetGainQ14() const { return m_gain; }
    std::int32_t GetUpdateIntervalQ14() const { return m_updateInterval; }
    std::int32_t GetRampLength() const { return m_rampLength; }
    std::int32_t GetDopplerRatio() const { return m_dopplerRatio; }
    const Voice3D& Get3D() const { return m_3d; }
    std::int32_t GetSlotBytes() const { return m_slotBytes; }

    Mutex m_mutex;

private:
    struct GainRun;

    bool QueueExists() const { return !m_queue.empty(); }
    std::int32_t FrameBytes() const { return m_format.channels * 2; }
    std::int32_t SlotFrames(const VoiceSlot& slot) const { return slot.size / FrameBytes(); }
    void FreeReadSlot();
    void DropQueuedData();
    // Frames queued from the read position on.
    std::int64_t QueuedFrames() const;
    void AdvanceFrames(std::int64_t frames, std::int32_t fraction);
    std::int32_t PlanGains(std::int32_t mixable, std::int32_t frames, std::int32_t left, std::int32_t right, GainRun* runs);
    void MixCopy(std::int32_t* acc, std::int32_t frames, std::int32_t left, std::int32_t right);
    void MixResampled(std::int32_t* acc, std::int32_t frames, std::int32_t left, std::int32_t right);

    std::int32_t m_updateInterval = 540;
    std::int32_t m_baseStep = kQ14One;
    SoundFormat m_format;
    std::int32_t m_rampLength = 0;
    std::uint8_t m_gainsStarted = 0;
    std::int32_t m_gain = kQ14One;
    std::int32_t m_previousLeft = 0;
    std::int32_t m_previousRight = 0;
    std::int32_t m_targetPitch = kQ14One;
    std::int32_t m_currentPitch = kQ14One;
    std::int32_t m_pitchIncrement = 0;
    std::int32_t m_step = kQ14One;
    std::int32_t m_queueLength = kDefaultQueueLength;
    std::int32_t m_writeIndex = 0;
    std::int32_t m_readIndex = 0;
    std::int32_t m_state = EVS_IDLE;
    std::int32_t m_voiceNumber = 0;
    std::int32_t m_consumedBytes = 0;
    Vector<VoiceSlot> m_queue;
    std::int32_t m_slotBytes = 0;
    Voice3D m_3d;
    std::int32_t m_dopplerRatio = kQ14One;
};

} // namespace zud
