/*
 * Mixes queued 16-bit voices into one stereo output. Mix clears a shared 32-bit accumulator, lets
 * each voice of the driver add itself, and clamps the sums to 16 bits at the end. A voice holds a
 * ring of slots: QueueBuffer fills the one at the write index, and mixing consumes from the read
 * index under the same voice mutex. MixInto works out the step and the gains, then hands over to a
 * plain copy or to the resampler, and both take their gain ramps from PlanGains. Gains, pitches
 * and steps are fixed-point with 14 fraction bits, so 16384 is 1.0.
 */
#include "ZudMixer.h"

#include "ZudOutputDriver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zud {

namespace {

std::atomic<std::int32_t> g_mixerRate{kDefaultMixerRate};
std::atomic<std::int32_t> g_renderPeriod{0};
std::atomic<MixerReallocHook> g_reallocHook{nullptr};

// Shared by every voice of a mix; used only under the driver mutex.
std::int32_t* g_accumulator = nullptr;
// Capacities count elements, not bytes; growBuffer multiplies by the element size.
std::size_t g_accumulatorCapacity = 0;
std::int16_t* g_scratch = nullptr;
std::size_t g_scratchCapacity = 0;

// Steps above this (256 source frames per output frame) are treated as this, which keeps
// the resampling gather bounded whatever the format claims.
constexpr std::int64_t kMaxStep = std::int64_t{1} << 22;

// Copied bytewise because queued data may start at any address, aligned or not.
inline std::int16_t load16(const std::uint8_t* p) {
    std::int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline float length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
inline float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Gains above 1.0 are not amplified (as OpenAL caps a source at its maximum gain of 1.0);
// that also keeps the fixed-point products inside 32 bits.
std::int32_t gainToQ14(float gain) {
    // Written as a negated test so that NaN becomes silence too.
    if (!(gain > 0.0f)) return 0;
    if (gain >= 1.0f) return kQ14One;
    return static_cast<std::int32_t>(gain * static_cast<float>(kQ14One));
}

// Source-to-listener vector.
void toListener(const Voice3D& voice, const Listener& listener, float* v) {
    for (int i = 0; i < 3; ++i)
        v[i] = voice.relative ? -voice.position[i] : listener.position[i] - voice.position[i];
}

// Grows only, never shrinks. On failure both block and capacity stay as they were, so the old
// buffer is still owned by the caller. Callers pass a void* copy of their typed pointer and must
// store it back after success, since the old address may be gone.
bool growBuffer(void*& block, std::size_t& capacity, std::size_t wanted, std::size_t elementSize) {
    if (wanted <= capacity) return true;
    void* grown = MixerRealloc(block, wanted * elementSize);
    if (!grown) return false;
    block = grown;
    capacity = wanted;
    return true;
}

} // namespace

std::int32_t GetMixerRate() { return g_mixerRate.load(std::memory_order_relaxed); }
void SetMixerRate(std::int32_t rate) { g_mixerRate.store(rate, std::memory_order_relaxed); }
std::int32_t GetRenderPeriod() { return g_renderPeriod.load(std::memory_order_relaxed); }
void SetRenderPeriod(std::int32_t period) { g_renderPeriod.store(period, std::memory_order_relaxed); }

void SetMixerReallocHook(MixerReallocHook hook) { g_reallocHook.store(hook); }

// A hook replaces realloc only. MixerFree still calls std::free, so whatever a hook returns must
// be memory that std::free accepts.
void* MixerRealloc(void* block, std::size_t bytes) {
    if (MixerReallocHook hook = g_reallocHook.load()) return hook(block, bytes);
    return std::realloc(block, bytes);
}

void MixerFree(void* block) { std::free(block); }

// The next mix grows both buffers again from null. As the pointers are shared by all voices, this
// must not run while a mix is under way.
void ResetMixerBuffers() {
    MixerFree(g_accumulator);
    g_accumulator = nullptr;
    g_accumulatorCapacity = 0;
    MixerFree(g_scratch);
    g_scratch = nullptr;
    g_scratchCapacity = 0;
}

// Gain from distance alone. With the inverse model, reference 1, rolloff 1 and distance 4, it is 1
// / (1 + 3) = 0.25, returned as 4096. Without clamping, distance 0.5 gives 2.0, which gainToQ14
// holds at 1.0.
std::int32_t ComputeDistanceGain(const Voice3D& voice, const Listener& listener) {
    float d;
    if (voice.relative) {
        d = length3(voice.position);
    } else {
        const float diff[3] = {voice.position[0] - listener.position[0], voice.position[1] - listener.position[1],
                               voice.position[2] - listener.position[2]};
        d = length3(diff);
    }
    const float ref = voice.referenceDistance;
    const float max = voice.maxDistance;
    const float f = voice.rolloff;
    const std::int32_t model = listener.distanceModel;
    const bool clamped = model == EDM_INVERSE_CLAMPED || model == EDM_LINEAR_CLAMPED || model == EDM_EXPONENT_CLAMPED;
    if (clamped) {
        // The maximum is applied last, so it wins when it is smaller than the reference distance.
        d = std::max(d, ref);
        d = std::min(d, max);
    }
    float gain = 1.0f;
    switch (model) {
    case EDM_INVERSE:
    case EDM_INVERSE_CLAMPED: {
        const float denominator = ref + f * (d - ref);
        gain = denominator > 0.0f ? ref / denominator : 1.0f;
        break;
    }
    case EDM_LINEAR:
    case EDM_LINEAR_CLAMPED:
        // With no span between the two distances there is nothing to fade over, and the division
        // below would be by zero or turn the slope round.
        if (max - ref <= 0.0f)
            gain = 1.0f;
        else
            gain = std::max(0.0f, 1.0f - f * (d - ref) / (max - ref));
        break;
    case EDM_EXPONENT:
    case EDM_EXPONENT_CLAMPED:
        // Reference 1, rolloff 2 and distance 2 give 2^-2 = 0.25. A distance of 0 makes the power
        // infinite, which gainToQ14 also holds at 1.0.
        gain = (f <= 0.0f || ref <= 0.0f) ? 1.0f : std::pow(d / ref, -f);
        break;
    default:
        gain = 1.0f;
        break;
    }
    return gainToQ14(gain);
}

// Gain from the angle between the voice's direction and the line to the listener. A voice without
// a direction, or with a full inner cone, is heard equally all round.
std::int32_t ComputeConeGain(const Voice3D& voice, const Listener& listener) {
    const float* dir = voice.direction;
    if (voice.coneInner >= 360.0f || (dir[0] == 0.0f && dir[1] == 0.0f && dir[2] == 0.0f)) return kQ14One;
    float v[3];
    toListener(voice, listener, v);
    const float vv = dot3(v, v);
    const float dd = dot3(dir, dir);
    const float dv = dot3(dir, v);
    // At the listener's position there is no angle: heard as inside the cone.
    if (!(vv > 0.0f) || !(dd > 0.0f)) return kQ14One;
    // The squared form loses the sign of the dot product, so the angle comes out as 0 to 90
    // degrees and is mirrored below when dv is negative: 60 becomes 120. The minimum keeps
    // rounding from handing acos a value above 1.
    const float cosine = std::min(1.0f, std::sqrt((dv * dv) / (vv * dd)));
    float angle = std::acos(cosine) * (180.0f / 3.14159265358979f);
    if (dv < 0.0f) angle = 180.0f - angle;
    // The cone settings are full angles, while the measured angle is from the axis, hence the
    // halves.
    const float innerHalf = voice.coneInner / 2.0f;
    const float outerHalf = voice.coneOuter / 2.0f;
    float gain;
    if (angle <= innerHalf) {
        gain = 1.0f;
    } else if (angle >= outerHalf) {
        gain = voice.coneOuterGain;
    } else {
        // Blends linearly between the cones. Inner 60, outer 120, outer gain 0.5 and an angle of
        // 45 give (15 + 0.5 * 15) / 30 = 0.75.
        const float denominator = outerHalf - innerHalf;
        gain = denominator <= 0.0f ? 1.0f
                                   : ((outerHalf - angle) + voice.coneOuterGain * (angle - innerHalf)) / denominator;
    }
    return gainToQ14(gain);
}

// Equal-power panning: the squares of the two gains add up to about 1.0, so loudness holds as a
// voice moves across. x runs from -1 (left) to 1 (right). Straight ahead x is 0 and both sides get
// 11585, about 0.707; at x = 1 the right gets 16384 and the left 0.
void ComputePan(const Voice3D& voice, const Listener& listener, std::int32_t& left, std::int32_t& right) {
    float x = 0.0f;
    if (!voice.relative) {
        const float d[3] = {voice.position[0] - listener.position[0], voice.position[1] - listener.position[1],
                            voice.position[2] - listener.position[2]};
        const float* at = listener.orientation;
        const float* up = listener.orientation + 3;
        // The cross product of the at and up vectors points to the listener's right; x is the
        // cosine between it and the direction to the voice. If either vector has no length, x
        // stays 0 and the voice is centred.
        const float r[3] = {at[1] * up[2] - at[2] * up[1], at[2] * up[0] - at[0] * up[2], at[0] * up[1] - at[1] * up[0]};
        const float dl = length3(d);
        const float rl = length3(r);
        if (dl > 0.0f && rl > 0.0f) x = (d[0] / dl) * (r[0] / rl) + (d[1] / dl) * (r[1] / rl) + (d[2] / dl) * (r[2] / rl);
    } else {
        const float pl = length3(voice.position);
        // A relative position is already in the listener's own axes, so its x part serves
        // directly.
        if (pl > 0.0f) x = voice.position[0] / pl;
    }
    if (!(x >= -1.0f)) x = x < -1.0f ? -1.0f : 0.0f; // also catches NaN
    if (x > 1.0f) x = 1.0f;
    const float g = std::sqrt((x + 1.0f) * 0.5f);
    right = static_cast<std::int32_t>(g * static_cast<float>(kQ14One));
    left = static_cast<std::int32_t>(std::sqrt(std::max(0.0f, 1.0f - g * g)) * static_cast<float>(kQ14One));
}

// Pitch factor from motion along the line between voice and listener, equal to (c - l) / (c - s).
// Both speeds are left multiplied by the distance, and so is c, which avoids a division by it. At
// speed 340 and distance 1, a voice approaching at 34 gives 34 / 306 + 1 = 1.111, or 18204.
std::int32_t ComputeDopplerRatio(const Voice3D& voice, const Listener& listener) {
    if (!(listener.dopplerFactor > 0.0f)) return kQ14One;
    const float speed = listener.speedOfSound / listener.dopplerFactor;
    float v[3];
    toListener(voice, listener, v);
    float l = voice.relative ? 0.0f : dot3(listener.velocity, v);
    const float s = dot3(voice.velocity, v);
    const float c = speed * length3(v);
    // Fails when the voice approaches at the speed of sound or faster, and also when it sits on
    // the listener, where every term is 0. Both play without a shift.
    if (!(c - s > 0.0f)) return kQ14One;
    // A listener receding faster than sound would make the ratio negative; with the cap it is 0
    // and then rises to the floor of 0.001.
    l = std::min(l, c);
    float ratio = (s - l) / (c - s) + 1.0f;
    if (!(ratio >= 0.001f)) ratio = 0.001f;
    if (ratio > 2.9f) ratio = 2.9f;
    return static_cast<std::int32_t>(ratio * static_cast<float>(kQ14One));
}

void Mix(OutputDriver* driver, std::int16_t* output, std::int32_t frames) {
    if (!driver || !output || frames <= 0) return;
    // One copy serves the whole mix, so every voice is placed against the same listener.
    const Listener listener = driver->GetListener();
    const std::size_t values = static_cast<std::size_t>(frames) * 2;
    void* block = g_accumulator;
    if (!growBuffer(block, g_accumulatorCapacity, values, sizeof(std::int32_t))) {
        // Growing failed, so the old block is released and the output is silence. The voices
        // aren't run, so none of their queued data is consumed by this call.
        MixerFree(g_accumulator);
        g_accumulator = nullptr;
        g_accumulatorCapacity = 0;
        std::memset(output, 0, values * sizeof(std::int16_t));
        return;
    }
    g_accumulator = static_cast<std::int32_t*>(block);
    // Voices add to what is there, so the sums must start at 0.
    std::memset(g_accumulator, 0, values * sizeof(std::int32_t));
    for (MixerVoice* voice : driver->GetVoices()) voice->MixInto(g_accumulator, frames, listener);
    // Clamping only the finished sum lets loud voices cancel each other out instead of clipping
    // one by one.
    for (std::size_t i = 0; i < values; ++i)
        output[i] = static_cast<std::int16_t>(std::clamp(g_accumulator[i], -32768, 32767));
}

// ---------------------------------------------------------------------------------------

struct MixerVoice::GainRun {
    std::int32_t frames;
    // Gains before the run's first frame; each frame adds the deltas, then uses the gains.
    std::int32_t left;
    std::int32_t right;
    std::int32_t deltaLeft;
    std::int32_t deltaRight;
};

MixerVoice::MixerVoice(const SoundFormat& format, std::int32_t queueLength, std::int32_t voiceNumber)
    : m_format(format), m_queueLength(queueLength), m_voiceNumber(voiceNumber) {
    m_mutex.Init();
    // A ramp lasts about 3 ms at the format's rate: 44100 gives 132 frames. A rate of 0 gives 0,
    // and gains then change at once.
    m_rampLength = static_cast<std::int32_t>(static_cast<double>(std::max(0, format.sampleRate)) * 0.003);
}

MixerVoice::~MixerVoice() {
    m_queue.clear();
    m_queue.shrink_to_fit();
    m_mutex.Destroy();
}

void MixerVoice::Init() {
    m_mutex.Lock();
    m_gain = kQ14One;
    m_targetPitch = kQ14One;
    m_currentPitch = kQ14One;
    m_pitchIncrement = 0;
    const std::int32_t rate = GetMixerRate();
    const std::int64_t sampleRate = std::max(0, m_format.sampleRate);
    // Source frames per output frame: a 22050 Hz voice in a 44100 Hz mix gets 8192, or 0.5. The
    // product needs 64 bits from a rate of 131072 upwards. The mixer rate is read only here, so a
    // later SetMixerRate reaches this voice at its next Init.
    m_baseStep = rate > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>((sampleRate * kQ14One) / rate, kMaxStep))
                          : kQ14One;
    m_3d = Voice3D();
    m_dopplerRatio = kQ14One;
    m_readIndex = 0;
    m_writeIndex = 0;
    const std::int64_t bytesPerSample = std::max(0, m_format.bitsPerSample) / 8;
    const std::int64_t frameBytes = std::max(0, m_format.channels) * bytesPerSample;
    // A slot's default size is 250 ms of data, cut to whole frames. Mono 16-bit at 22050 Hz gives
    // 11025 bytes, trimmed to 11024. QueueBuffer later replaces this size with that of the real
    // buffer.
    std::int64_t slotBytes = sampleRate * std::max(0, m_format.channels) * bytesPerSample * 250 / 1000;
    if (frameBytes > 0) slotBytes -= slotBytes % frameBytes;
    m_slotBytes = static_cast<std::int32_t>(std::min<std::int64_t>(slotBytes, INT32_MAX));
    m_queue.clear();
    if (m_queueLength < 1) {
        // Play, Stop and QueueBuffer all refuse a failed voice. When the length is valid, Init
        // leaves the state as it found it.
        m_state = EVS_FAILED;
    } else {
        VoiceSlot slot;
        slot.size = m_slotBytes;
        slot.capacity = m_slotBytes;
        m_queue.assign(static_cast<std::size_t>(m_queueLength), slot);
    }
    m_consumedBytes = 0;
    m_mutex.Unlock();
}

void MixerVoice::Play() {
    m_mutex.Lock();
    if (m_state != EVS_FAILED) m_state = EVS_PLAYING;
    m_mutex.Unlock();
}

void MixerVoice::Stop() {
    m_mutex.Lock();
    if (m_state != EVS_FAILED) {
        m_state = EVS_STOPPED;
        // Freeing each slot gives up the queued buffers without counting them as consumed.
        for (VoiceSlot& slot : m_queue) slot.free = 1;
        m_readIndex = 0;
        m_writeIndex = 0;
        m_consumedBytes = 0;
        // The next Play then ramps up from silence instead of starting with a click.
        m_previousLeft = 0;
        m_previousRight = 0;
    }
    m_mutex.Unlock();
}

void MixerVoice::Pause() {
    m_mutex.Lock();
    if (m_state == EVS_PLAYING) {
        // The slots and the read position stay, so Play carries on from the same frame, with a
        // fresh ramp from 0.
        m_state = EVS_PAUSED;
        m_previousLeft = 0;
        m_previousRight = 0;
    }
    m_mutex.Unlock();
}

void MixerVoice::Reset() {
    m_mutex.Lock();
    if (QueueExists()) {
        // This lifts even a failed state as long as the queue exists, for example after
        // MixResampled ran out of memory. Unlike Stop, it keeps the previous gains, so the next
        // ramp starts from them.
        m_state = EVS_IDLE;
        for (VoiceSlot& slot : m_queue) slot.free = 1;
        m_readIndex = 0;
        m_writeIndex = 0;
        m_consumedBytes = 0;
    }
    m_mutex.Unlock();
}

std::int32_t MixerVoice::GetState() {
    m_mutex.Lock();
    std::int32_t state = m_state;
    // A playing voice that has run dry is reported as stopped, but m_state stays EVS_PLAYING.
    // Queueing another buffer is enough to make it sound again, without a new Play.
    if (state == EVS_PLAYING && (!QueueExists() || m_queue[m_readIndex].free)) state = EVS_STOPPED;
    m_mutex.Unlock();
    return state;
}

std::int32_t MixerVoice::GetConsumedBytes() {
    m_mutex.Lock();
    const std::int32_t bytes = m_consumedBytes;
    m_mutex.Unlock();
    return bytes;
}

void MixerVoice::SetConsumedBytes(std::int32_t bytes) {
    m_mutex.Lock();
    m_consumedBytes = bytes;
    m_mutex.Unlock();
}

bool MixerVoice::HasFreeSlot() {
    m_mutex.Lock();
    const bool result = m_state != EVS_FAILED && QueueExists() && m_queue[m_writeIndex].free;
    m_mutex.Unlock();
    return result;
}

void MixerVoice::QueueBuffer(const void* data, std::int32_t bytes) {
    m_mutex.Lock();
    // When the ring is full the write slot is still in use and the buffer is dropped without
    // notice, so callers need HasFreeSlot first.
    if (m_state != EVS_FAILED && data && bytes > 0 && QueueExists() && m_queue[m_writeIndex].free) {
        VoiceSlot& slot = m_queue[m_writeIndex];
        // Only the pointer is kept. The caller's bytes must stay valid and unchanged until the
        // slot is freed by mixing, Stop or Reset.
        slot.data = static_cast<const std::uint8_t*>(data);
        slot.size = bytes;
        slot.capacity = bytes;
        slot.fraction = 0;
        slot.position = 0;
        slot.free = 0;
        m_writeIndex = (m_writeIndex + 1) % static_cast<std::int32_t>(m_queue.size());
    }
    m_mutex.Unlock();
}

void MixerVoice::SetGain(float gain) {
    std::int32_t q;
    if (gain > 1.0f)
        q = kQ14One;
    else if (!(gain >= 0.0f))
        q = 0; // below 0, or NaN
    else
        q = static_cast<std::int32_t>(gain * static_cast<float>(kQ14One));
    m_mutex.Lock();
    m_gain = q;
    m_mutex.Unlock();
}

void MixerVoice::SetPitch(float pitch) {
    std::int32_t target;
    if (pitch > 2.0f)
        target = 2 * kQ14One;
    else if (!(pitch > 0.0f))
        target = 1; // 0 or below, or NaN
    else
        target = std::max(1, static_cast<std::int32_t>(pitch * static_cast<float>(kQ14One)));
    m_mutex.Lock();
    m_targetPitch = target;
    // A playing voice glides to the new pitch over the mixes expected before the next update; any
    // other voice takes it at once. With a render period of 100 and an update interval of 400, c
    // is 4096, so going from 16384 to 20480 adds 1024 in each of four mixes. The two times are
    // divided directly, so they must share a unit. If the period isn't shorter than the interval,
    // the next mix covers the whole distance.
    if (m_state == EVS_PLAYING) {
        const std::int32_t period = GetRenderPeriod();
        const std::int64_t c =
            (m_updateInterval > 0 && period < m_updateInterval) ? (std::int64_t{period} << 14) / m_updateInterval : kQ14One;
        m_pitchIncrement = static_cast<std::int32_t>((c * (target - m_currentPitch)) >> 14);
    } else {
        m_currentPitch = target;
    }
    m_mutex.Unlock();
}

float MixerVoice::GetGain() {
    m_mutex.Lock();
    const float gain = static_cast<float>(m_gain) / static_cast<float>(kQ14One);
    m_mutex.Unlock();
    return gain;
}

float MixerVoice::GetPitch() {
    m_mutex.Lock();
    const float pitch = static_cast<float>(m_targetPitch) / static_cast<float>(kQ14One);
    m_mutex.Unlock();
    return pitch;
}

void MixerVoice::SetParameter(std::int32_t number, const void* value) {
    if (!value) return;
    float f[3];
    std::int32_t i = 0;
    // The value is copied out before the lock is taken, and unknown numbers leave here. Position,
    // velocity and direction read three floats, so the caller must supply all three.
    switch (number) {
    case EVP_RELATIVE:
        std::memcpy(&i, value, sizeof i);
        break;
    case EVP_POSITION:
    case EVP_VELOCITY:
    case EVP_DIRECTION:
        std::memcpy(f, value, sizeof f);
        break;
    case EVP_MAX_DISTANCE:
    case EVP_REFERENCE_DISTANCE:
    case EVP_ROLLOFF:
    case EVP_CONE_INNER:
    case EVP_CONE_OUTER:
    case EVP_CONE_OUTER_GAIN:
        std::memcpy(f, value, sizeof(float));
        break;
    default:
        return;
    }
    m_mutex.Lock();
    switch (number) {
    case EVP_RELATIVE: m_3d.relative = i; break;
    case EVP_MAX_DISTANCE: m_3d.maxDistance = f[0]; break;
    case EVP_REFERENCE_DISTANCE: m_3d.referenceDistance = f[0]; break;
    case EVP_ROLLOFF: m_3d.rolloff = f[0]; break;
    case EVP_CONE_INNER: m_3d.coneInner = f[0]; break;
    case EVP_CONE_OUTER: m_3d.coneOuter = f[0]; break;
    case EVP_CONE_OUTER_GAIN: m_3d.coneOuterGain = f[0]; break;
    case EVP_POSITION: std::copy(f, f + 3, m_3d.position); break;
    case EVP_VELOCITY: std::copy(f, f + 3, m_3d.velocity); break;
    case EVP_DIRECTION: std::copy(f, f + 3, m_3d.direction); break;
    default: break;
    }
    m_mutex.Unlock();
}

void MixerVoice::UpdateInterval(float seconds) {
    if (!(seconds >= 0.0f)) seconds = 0.0f;
    // Together with the test above, this keeps the fixed-point value between 0 and 983040.
    seconds = std::min(seconds, 60.0f);
    const std::int32_t q = static_cast<std::int32_t>(seconds * static_cast<float>(kQ14One));
    m_mutex.Lock();
    // Moves an eighth of the way to each new measurement, so one slow update hardly changes the
    // glide in SetPitch. From 0, two readings of 800 give 100 and then 187.
    m_updateInterval += (q - m_updateInterval) >> 3;
    m_mutex.Unlock();
}

std::int32_t MixerVoice::GetQueueLength() {
    m_mutex.Lock();
    // The configured length, which ClearQueue leaves unchanged.
    const std::int32_t length = m_queueLength;
    m_mutex.Unlock();
    return length;
}

void MixerVoice::ClearQueue() {
    m_mutex.Lock();
    // With the slots gone, any index into the queue is out of range, which is why the other
    // methods test QueueExists first.
    m_queue.clear();
    m_readIndex = 0;
    m_writeIndex = 0;
    m_mutex.Unlock();
}

// Needs the voice mutex and a queue that isn't empty, as the modulo would otherwise divide by 0.
void MixerVoice::FreeReadSlot() {
    m_queue[m_readIndex].free = 1;
    m_readIndex = (m_readIndex + 1) % static_cast<std::int32_t>(m_queue.size());
}

void MixerVoice::DropQueuedData() {
    for (std::size_t n = 0; n < m_queue.size() && !m_queue[m_readIndex].free; ++n) {
        const VoiceSlot& slot = m_queue[m_readIndex];
        // Frames thrown away count as consumed, so the byte total still covers everything that was
        // queued.
        m_consumedBytes += std::max(0, SlotFrames(slot) - slot.position) * FrameBytes();
        FreeReadSlot();
    }
}

std::int64_t MixerVoice::QueuedFrames() const {
    std::int64_t total = 0;
    std::size_t index = static_cast<std::size_t>(m_readIndex);
    // The count ends the walk after one lap; in a full ring no slot is free, and the loop would
    // otherwise never stop.
    for (std::size_t n = 0; n < m_queue.size(); ++n) {
        const VoiceSlot& slot = m_queue[index];
        if (slot.free) break;
        total += std::max(0, SlotFrames(slot) - slot.position);
        index = (index + 1) % m_queue.size();
    }
    return total;
}

void MixerVoice::AdvanceFrames(std::int64_t frames, std::int32_t fraction) {
    while (frames > 0 && !m_queue[m_readIndex].free) {
        VoiceSlot& slot = m_queue[m_readIndex];
        const std::int64_t left = std::max(0, SlotFrames(slot) - slot.position);
        // Strictly less, so a slot used up exactly is freed. With 10 frames left, advancing by 15
        // frees the slot and puts the next one at position 5.
        if (frames < left) {
            slot.position += static_cast<std::int32_t>(frames);
            m_consumedBytes += static_cast<std::int32_t>(frames) * FrameBytes();
            frames = 0;
            break;
        }
        m_consumedBytes += static_cast<std::int32_t>(left) * FrameBytes();
        frames -= left;
        FreeReadSlot();
    }
    // The fraction belongs to whichever slot is now being read. If the queue ran out, it is
    // dropped.
    if (!m_queue[m_readIndex].free) m_queue[m_readIndex].fraction = fraction;
}

// Splits one mix into at most three runs: a ramp to the new gains, a steady stretch, and a
// fade-out when the data ends before the mix does. The run lengths add up to mixable. The gains
// reached are kept as the start of the next mix.
std::int32_t MixerVoice::PlanGains(std::int32_t mixable, std::int32_t frames, std::int32_t left, std::int32_t right,
                                   GainRun* runs) {
    std::int32_t count = 0;
    std::int32_t gl = m_previousLeft;
    std::int32_t gr = m_previousRight;
    // The first mix of a voice has no earlier gains to ramp from and starts at the target.
    if (!m_gainsStarted) {
        gl = left;
        gr = right;
        m_gainsStarted = 1;
    }
    std::int32_t ramp = 0;
    std::int32_t incLeft = 0;
    std::int32_t incRight = 0;
    if (gl != left || gr != right) {
        ramp = std::min(m_rampLength, frames);
        if (ramp > 0) {
            incLeft = (left - gl) / ramp;
            incRight = (right - gr) / ramp;
        }
    }
    std::int32_t fadeLength = 0;
    std::int32_t fadeStart = mixable;
    // The queue runs dry in this mix, so its last frames fade out instead of breaking off.
    if (mixable < frames) {
        fadeLength = std::min(m_rampLength, mixable);
        fadeStart = mixable - fadeLength;
    }
    // The fade takes precedence: a ramp that would run into it is cut short, and the fade then
    // starts from the gains reached so far.
    const std::int32_t rampRun = std::min(ramp, fadeStart);
    if (rampRun > 0) {
        runs[count++] = {rampRun, gl, gr, incLeft, incRight};
        gl += incLeft * rampRun;
        gr += incRight * rampRun;
    }
    // Integer division leaves a remainder: 0 to 16384 over 132 frames adds 124 each and ends at
    // 16368. A finished ramp is therefore set to the exact target.
    if (rampRun == ramp) {
        gl = left;
        gr = right;
    }
    if (fadeStart > rampRun) runs[count++] = {fadeStart - rampRun, gl, gr, 0, 0};
    if (fadeLength > 0) {
        // Rounds towards 0, so the fade never passes below silence. From 16384 over 132 frames it
        // ends at 16, and the next data ramps up from there.
        const std::int32_t dl = -std::abs(gl / fadeLength);
        const std::int32_t dr = -std::abs(gr / fadeLength);
        runs[count++] = {fadeLength, gl, gr, dl, dr};
        gl += dl * fadeLength;
        gr += dr * fadeLength;
    }
    m_previousLeft = gl;
    m_previousRight = gr;
    return count;
}

void MixerVoice::MixCopy(std::int32_t* acc, std::int32_t frames, std::int32_t left, std::int32_t right) {
    VoiceSlot& first = m_queue[m_readIndex];
    // A fraction left by an earlier resampled mix can't be honoured by a plain copy, so reading
    // moves on to the next whole frame and the skipped one counts as consumed.
    if (first.fraction != 0) {
        first.fraction = 0;
        if (first.position < SlotFrames(first)) {
            ++first.position;
            m_consumedBytes += FrameBytes();
        }
    }
    while (!m_queue[m_readIndex].free && m_queue[m_readIndex].position >= SlotFrames(m_queue[m_readIndex])) FreeReadSlot();
    const std::int32_t mixable = static_cast<std::int32_t>(std::min<std::int64_t>(frames, QueuedFrames()));
    if (mixable <= 0 && m_queue[m_readIndex].free) return;

    GainRun runs[3];
    const std::int32_t runCount = PlanGains(mixable, frames, left, right, runs);
    const bool stereo = m_format.channels == 2;
    const std::int32_t frameBytes = FrameBytes();
    std::int32_t* out = acc;
    for (std::int32_t r = 0; r < runCount; ++r) {
        std::int32_t gl = runs[r].left;
        std::int32_t gr = runs[r].right;
        const std::int32_t dl = runs[r].deltaLeft;
        const std::int32_t dr = runs[r].deltaRight;
        std::int32_t remaining = runs[r].frames;
        // A run may span several slots, so each turn takes only what the current slot still has;
        // gl and gr carry on across the border.
        while (remaining > 0) {
            VoiceSlot& slot = m_queue[m_readIndex];
            const std::int32_t slotLeft = SlotFrames(slot) - slot.position;
            if (slotLeft <= 0) {
                FreeReadSlot();
                continue;
            }
            const std::int32_t n = std::min(remaining, slotLeft);
            const std::uint8_t* src = slot.data + static_cast<std::size_t>(slot.position) * frameBytes;
            if (stereo) {
                for (std::int32_t k = 0; k < n; ++k) {
                    gl += dl;
                    gr += dr;
                    // A 16-bit sample times a gain of at most 16384 stays within 2^29, so 32 bits
                    // are enough.
                    out[0] += (load16(src) * gl) >> 14;
                    out[1] += (load16(src + 2) * gr) >> 14;
                    src += 4;
                    out += 2;
                }
            } else {
                for (std::int32_t k = 0; k < n; ++k) {
                    gl += dl;
                    gr += dr;
                    const std::int32_t s = load16(src);
                    out[0] += (s * gl) >> 14;
                    out[1] += (s * gr) >> 14;
                    src += 2;
                    out += 2;
                }
            }
            slot.position += n;
            m_consumedBytes += n * frameBytes;
            remaining -= n;
            if (slot.position >= SlotFrames(slot)) FreeReadSlot();
        }
    }
    if (mixable < frames) DropQueuedData();
}

void MixerVoice::MixResampled(std::int32_t* acc, std::int32_t frames, std::int32_t left, std::int32_t right) {
    const std::int32_t channels = m_format.channels;
    const std::int32_t frameBytes = FrameBytes();
    const std::int64_t step = m_step;
    // The three extra frames cover the starting fraction, the rounding and the right neighbour of
    // the last frame. Half speed for 512 output frames asks for 256 + 3 = 259.
    const std::int64_t need = ((step * frames) >> 14) + 3;

    void* block = g_scratch;
    if (!growBuffer(block, g_scratchCapacity, static_cast<std::size_t>(need * channels), sizeof(std::int16_t))) {
        // The voice adds nothing from now on, until Reset makes it idle again.
        m_state = EVS_FAILED;
        return;
    }
    g_scratch = static_cast<std::int16_t*>(block);

    // Gather from the read position on, across the queued slots.
    std::int64_t got = 0;
    // Copying the frames into one block lets interpolation cross slot borders. No slot is freed
    // yet; that waits until the number of frames really used is known.
    std::size_t index = static_cast<std::size_t>(m_readIndex);
    for (std::size_t n = 0; n < m_queue.size() && got < need; ++n) {
        const VoiceSlot& slot = m_queue[index];
        if (slot.free) break;
        const std::int64_t take = std::min<std::int64_t>(std::max(0, SlotFrames(slot) - slot.position), need - got);
        if (take > 0)
            std::memcpy(g_scratch + got * channels, slot.data + static_cast<std::size_t>(slot.position) * frameBytes,
                        static_cast<std::size_t>(take * frameBytes));
        got += take;
        index = (index + 1) % m_queue.size();
    }

    // Output frames whose source frame has its right neighbour.
    const std::int32_t fraction = m_queue[m_readIndex].fraction;
    std::int32_t mixable = 0;
    if (got >= 2) {
        // The last frame gathered can only serve as a neighbour. With 5 frames, fraction 0 and
        // step 8192, the limit is 65535 and 65535 / 8192 + 1 = 8 outputs, at source positions 0 to
        // 3.5; position 4 would need a sixth frame.
        const std::int64_t limit = ((got - 1) << 14) - 1 - fraction;
        if (limit >= 0) mixable = static_cast<std::int32_t>(std::min<std::int64_t>(frames, limit / step + 1));
    }

    GainRun runs[3];
    const std::int32_t runCount = PlanGains(mixable, frames, left, right, runs);
    const std::int16_t* s = g_scratch;
    std::int32_t f = fraction;
    std::int64_t i = 0;
    std::int32_t* out = acc;
    const std::int32_t step32 = static_cast<std::int32_t>(step);
    for (std::int32_t r = 0; r < runCount; ++r) {
        std::int32_t gl = runs[r].left;
        std::int32_t gr = runs[r].right;
        const std::int32_t dl = runs[r].deltaLeft;
        const std::int32_t dr = runs[r].deltaRight;
        const std::int32_t n = runs[r].frames;
        if (channels == 2) {
            for (std::int32_t k = 0; k < n; ++k) {
                gl += dl;
                gr += dr;
                const std::int16_t* p = s + i * 2;
                // Linear interpolation. The largest difference, 65535, times the largest fraction,
                // 16383, still fits in 32 bits.
                const std::int32_t vl = p[0] + (((p[2] - p[0]) * f) >> 14);
                const std::int32_t vr = p[1] + (((p[3] - p[1]) * f) >> 14);
                out[0] += (vl * gl) >> 14;
                out[1] += (vr * gr) >> 14;
                out += 2;
                f += step32;
                // Whole frames move to the index and the remainder stays as the fraction, so no
                // rounding error builds up along the mix.
                i += f >> 14;
                f &= kQ14One - 1;
            }
        } else {
            for (std::int32_t k = 0; k < n; ++k) {
                gl += dl;
                gr += dr;
                const std::int16_t* p = s + i;
                const std::int32_t v = p[0] + (((p[1] - p[0]) * f) >> 14);
                out[0] += (v * gl) >> 14;
                out[1] += (v * gr) >> 14;
                out += 2;
                f += step32;
                i += f >> 14;
                f &= kQ14One - 1;
            }
        }
    }

    if (mixable < frames) {
        // What is left lacks a right neighbour and is discarded, so a buffer queued later starts
        // on its own first frame.
        DropQueuedData();
    } else {
        // Consumes just what was stepped over; frames gathered as neighbours stay queued. From
        // fraction 8192, three outputs at step 24576 make 81920, which is 5 frames and fraction 0.
        const std::int64_t total = fraction + step * frames;
        AdvanceFrames(total >> 14, static_cast<std::int32_t>(total & (kQ14One - 1)));
    }
}

// Adds one voice to the mix. The mutex is held throughout, so a QueueBuffer or Stop from another
// thread waits until the pass ends and can't change a slot being read.
void MixerVoice::MixInto(std::int32_t* accumulator, std::int32_t frames, const Listener& listener) {
    m_mutex.Lock();
    if (m_state == EVS_PLAYING && QueueExists() && !m_queue[m_readIndex].free) {
        // The glide moves once per mix, so the pitch is constant within one.
        if (m_currentPitch != m_targetPitch) {
            const std::int32_t diff = m_targetPitch - m_currentPitch;
            // An increment rounded to 0 would never arrive: finish the glide instead.
            if (m_pitchIncrement == 0 || std::abs(diff) < std::abs(m_pitchIncrement))
                m_currentPitch = m_targetPitch;
            else
                m_currentPitch += m_pitchIncrement;
        }
        const bool mono = m_format.channels == 1;
        // Stereo voices have no place in space and keep the ratio of 1.0 set by Init.
        if (mono) m_dopplerRatio = ComputeDopplerRatio(m_3d, listener);
        // A base step of 8192 at pitch 2.0 without Doppler gives 16384, so a 22050 Hz voice then
        // runs at one source frame per output frame.
        std::int64_t step = ((((std::int64_t{m_baseStep} * m_currentPitch) >> 14) * m_dopplerRatio) >> 14);
        // A step of 0 would stop the voice from advancing and divide by 0 in MixResampled.
        if (step <= 0) step = 1;
        if (step > kMaxStep) step = kMaxStep;
        m_step = static_cast<std::int32_t>(step);

        // Other formats add nothing, and their slots stay queued.
        if (m_format.bitsPerSample == 16 && (m_format.channels == 1 || m_format.channels == 2)) {
            std::int32_t left = m_gain;
            std::int32_t right = m_gain;
            if (mono) {
                const std::int64_t distance = ComputeDistanceGain(m_3d, listener);
                const std::int64_t cone = ComputeConeGain(m_3d, listener);
                std::int32_t panLeft = 0;
                std::int32_t panRight = 0;
                ComputePan(m_3d, listener, panLeft, panRight);
                // Each product is shifted back before the next factor: three factors of 8192 give
                // 4096 and then 2048.
                const std::int64_t total = (((m_gain * distance) >> 14) * cone) >> 14;
                left = static_cast<std::int32_t>((total * panLeft) >> 14);
                right = static_cast<std::int32_t>((total * panRight) >> 14);
            }
            // Only a step of exactly 1.0 can skip interpolation; during a glide or Doppler shift a
            // voice may switch between the two paths from one mix to the next.
            if (step == kQ14One)
                MixCopy(accumulator, frames, left, right);
            else
                MixResampled(accumulator, frames, left, right);
        }
    }
    m_mutex.Unlock();
}

} // namespace zud
