/*
 * Plays a car engine as looping sound layers whose volume and pitch follow the revs, with optional
 * rumble and turbo sounds on top. Setup copies the description, SetupTurbo may follow it, and
 * Update is then called repeatedly with the current state, revs and load. Two banks share the
 * work: one sounds under load, the other without it, and a load change fades between them.
 * Emitters are created on demand and their handles dropped when stopped, so an empty handle means
 * "make a new one when needed". The previous state, load and revs are stored at the end of Update
 * because the transitions are detected by comparison with them.
 */
#include "sound/EngineSound.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr float kBankFade = 0.25f;
constexpr float kPauseFade = 0.2f;
constexpr float kPi = 3.1415927f;

void CopyBank(const EngineSoundBankSet& from, EngineSound::Bank& to) {
    // A bank holds at most ten layers, and no more than its rev arrays describe.
    int32_t count = std::clamp(from.layerCount, 0, kEngineSoundMaxLayers);
    // The shortest array decides, so UpdateBank can index all three without checks. Three layers
    // with two highRevs entries give a bank of two.
    count = std::min<int32_t>(count, static_cast<int32_t>(std::min(
                                          {from.pitchRevs.size(), from.lowRevs.size(), from.highRevs.size()})));
    to.layerCount = count;
    // Slots past the count are emptied as well, so a second Setup keeps no sound data of the
    // first.
    for (int32_t i = 0; i < kEngineSoundMaxLayers; ++i) to.data[i] = i < count ? from.layers[i] : zud::SoundDataHandle();
    to.volume = from.volume;
    to.pitchRevs.assign(from.pitchRevs.begin(), from.pitchRevs.begin() + count);
    to.lowRevs.assign(from.lowRevs.begin(), from.lowRevs.begin() + count);
    to.highRevs.assign(from.highRevs.begin(), from.highRevs.begin() + count);
    // A bank stays silent until the first load comparison in Update switches it on.
    to.active = false;
}

} // namespace

EngineSoundSet::EngineSoundSet(int32_t loadLayers, int32_t noLoadLayers) {
    parameters.relative = 0;
    parameters.maxDistance = FLT_MAX;
    parameters.referenceDistance = 1.0f;
    parameters.rolloff = 1.0f;
    // A full-circle cone has no outside, so the outer gain of 0 has no effect until a caller
    // narrows the cone.
    parameters.coneInner = 360.0f;
    parameters.coneOuter = 360.0f;
    parameters.coneOuterGain = 0.0f;
    loadBank.layerCount = std::clamp(loadLayers, 0, kEngineSoundMaxLayers);
    noLoadBank.layerCount = std::clamp(noLoadLayers, 0, kEngineSoundMaxLayers);
    for (EngineSoundBankSet* bank : {&loadBank, &noLoadBank}) {
        // The arrays match the layer count, so CopyBank keeps all layers. A pitchRevs entry left
        // at 0 means "play at pitch 1".
        bank->pitchRevs.assign(bank->layerCount, 0);
        bank->lowRevs.assign(bank->layerCount, 0);
        bank->highRevs.assign(bank->layerCount, 0);
    }
}

// The vector is sized from the member blowOffCount, so that member has to be declared before it in
// the class.
EngineSoundTurboSet::EngineSoundTurboSet(int32_t count) : blowOffCount(std::max(count, 0)), blowOffs(blowOffCount) {}

// May be null, so callers test the result or run behind a test made earlier in the same update.
zud::ZudEngineIPod* EngineSound::Engine() { return zud::ZudEngineIPod::PeekInstance(); }

EngineSound::~EngineSound() {
    if (!m_bSetUp) return;
    // The emitters are stopped before the data they play is let go.
    StopAll();
    for (Bank* bank : {&m_loadBank, &m_noLoadBank})
        for (zud::SoundDataHandle& data : bank->data) data = zud::SoundDataHandle();
    m_rumble = zud::SoundDataHandle();
    m_whine = zud::SoundDataHandle();
    m_hiss = zud::SoundDataHandle();
    for (zud::SoundDataHandle& data : m_blowOffs) data = zud::SoundDataHandle();
}

void EngineSound::Setup(const EngineSoundSet& set) {
    m_parameters = set.parameters;
    std::copy(set.position, set.position + 3, m_position);
    std::copy(set.direction, set.direction + 3, m_direction);
    std::copy(set.velocity, set.velocity + 3, m_velocity);
    m_nPriority = set.layerPriority;
    m_nRevMin = set.revMin;
    m_nRevMax = set.revMax;
    m_nRevs = set.startRevs;
    m_nPrevRevs = set.startRevs;
    m_nOverlap = set.overlap;
    // No load seen yet: the first playing Update then finds a change whether the load is 0 or
    // positive, and activates the fitting bank.
    m_nPrevLoad = -1;
    m_fBlend = 0.5f;
    m_fBlendGain = set.blendGain;
    // The floor of 1 keeps the division in Update away from zero.
    m_fBlendScale = std::max(set.blendScale * 100.0f, 1.0f);
    m_fBlendAccumulator = 0.0f;
    m_fBlendMargin = set.blendMargin;
    m_bSmoothing = set.smoothing;
    m_fSmoothY = 0.0f;
    if (m_bSmoothing) {
        // Coefficients of a one-pole low-pass filter. They add up so that a steady input comes out
        // unchanged. A cutoff of 0.5 gives c = 2, u = -0.268 and A = 0.732: revs jumping from 0 to
        // 1000 read 732, then 928.
        const double c = 2.0 - std::cos(static_cast<double>(kPi * set.smoothingCutoff));
        const double u = std::sqrt(c * c - 1.0) - c;
        m_fSmoothA = static_cast<float>(1.0 + u);
        m_fSmoothB = static_cast<float>(u);
    }
    CopyBank(set.loadBank, m_loadBank);
    CopyBank(set.noLoadBank, m_noLoadBank);
    m_bRumble = set.rumbleEnabled;
    m_bRumblePitch = set.rumblePitchFollowsRevs;
    m_rumble = set.rumble;
    m_fRumbleVolume = set.rumbleVolume;
    m_nRumblePitchRevs = set.rumblePitchRevs;
    m_nRumbleFullRevs = set.rumbleFullRevs;
    m_nRumbleLowRevs = set.rumbleLowRevs;
    m_nRumbleHighRevs = set.rumbleHighRevs;
    m_fBlendStart = set.blendStart;
    m_fBlendEnd = set.blendEnd;
    m_bSetUp = true;
}

void EngineSound::SetupTurbo(const EngineSoundTurboSet& set) {
    // Needs Setup first, as the thresholds below are fractions of its maximum revs.
    if (!m_bSetUp) return;
    m_bTurbo = true;
    m_bHiss = set.hissEnabled;
    m_nTurboRevs = m_nRevs;
    const float top = static_cast<float>(m_nRevMax);
    // With a maximum of 8000, the whine reaches pitch 1 at 2400 revs, starts to be heard above 640
    // and has full volume from 4800.
    m_nWhinePitchRevs = static_cast<int32_t>(0.3f * top);
    m_nWhineUpper = static_cast<int32_t>(0.6f * top);
    m_nWhineLower = static_cast<int32_t>(0.08f * top);
    if (m_bHiss) {
        m_nHissUpper = m_nRevMax;
        m_nHissLower = 0;
    }
    m_whine = set.whine;
    m_fWhineVolume = set.whineVolume;
    m_fWhineBasePitch = 1.0f - set.whinePitchDrop;
    m_hiss = set.hiss;
    m_fHissVolume = set.hissVolume;
    // No more blow-offs than the set holds and the engine sound keeps.
    const int32_t n = std::min({set.blowOffCount, static_cast<int32_t>(set.blowOffs.size()), kEngineSoundMaxBlowOffs});
    m_nBlowOffCount = std::max(n, 0);
    if (m_nBlowOffCount >= 1) {
        for (int32_t i = 0; i < m_nBlowOffCount; ++i) m_blowOffs[i] = set.blowOffs[i];
        m_nBlowOffPlaying = -1;
        // Edges of the rev bands, one more than there are blow-offs, so that band k lies between
        // entries k and k + 1.
        m_blowOffRevs.assign(m_nBlowOffCount + 1, 0);
        m_blowOffRevs[0] = 0;
        m_blowOffRevs[m_nBlowOffCount] = m_nRevMax;
        // Equal steps counted down from the top, leaving the rounding remainder to the lowest
        // band. For 8000 and three sounds the step is 2666 and the edges are 0, 2668, 5334 and
        // 8000.
        const auto step = static_cast<int32_t>(top / static_cast<float>(m_nBlowOffCount));
        for (int32_t j = m_nBlowOffCount; j >= 2; --j) m_blowOffRevs[j - 1] = m_blowOffRevs[j] - step;
        m_fBlowOffVolume = set.blowOffVolume;
    }
}

// Returns true when the emitter can be used. Parameters are set on creation alone; if that fails
// the caller skips the sound for this update and tries again in the next.
bool EngineSound::Ensure(zud::EmitterHandle& emitter, const zud::SoundDataHandle& data) {
    zud::ZudEngineIPod* engine = Engine();
    if (!engine) return false;
    if (!engine->IsEmitterValid(emitter)) {
        emitter = engine->CreateEmitterImmediate(data, m_nPriority, nullptr);
        if (engine->IsEmitterValid(emitter)) engine->SetEmitterParameters(emitter, m_parameters);
    }
    return engine->IsEmitterValid(emitter);
}

// Does not test the engine, so it must be called after Ensure or another check has shown that
// there is one.
void EngineSound::Place(const zud::EmitterHandle& emitter) {
    zud::ZudEngineIPod* engine = Engine();
    engine->SetEmitterPosition(emitter, m_position[0], m_position[1], m_position[2]);
    engine->SetEmitterDirection(emitter, m_direction[0], m_direction[1], m_direction[2]);
    engine->SetEmitterVelocity(emitter, m_velocity[0], m_velocity[1], m_velocity[2]);
}

void EngineSound::Update(const EngineSoundInput& input) {
    m_nState = input.state;
    // Stopping and pausing act on the change of state alone, so repeated calls in state 0 or 1 do
    // not restart the fades.
    if (m_nState == 0) {
        if (m_nPrevState != 0) StopAll();
    } else if (m_nState == 1) {
        if (m_nPrevState == 2) PauseAll();
    } else if (m_nState == 2 && m_bSetUp && Engine()) {
        m_fVolumeFactor = input.volumeFactor;
        std::copy(input.position, input.position + 3, m_position);
        std::copy(input.direction, input.direction + 3, m_direction);
        std::copy(input.velocity, input.velocity + 3, m_velocity);
        int32_t revs = input.revs;
        if (m_bSmoothing) {
            // The subtraction adds part of the last output, since B is negative or zero.
            m_fSmoothY = m_fSmoothA * static_cast<float>(revs) - m_fSmoothB * m_fSmoothY;
            revs = static_cast<int32_t>(m_fSmoothY);
        }
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // does not allow.
        m_nRevs = std::clamp(revs, m_nRevMin, std::max(m_nRevMin, m_nRevMax));
        m_nLoad = input.load;
        if (m_bRumble) {
            // Rising revs push the sum up, falling revs push it down, and a gain below 1 lets it
            // decay. With gain 0.9 and scale 50, a rise of 10 gives 0.18 and a blend of 0.68;
            // steady revs then bring it to 0.662 and on towards 0.5.
            m_fBlendAccumulator =
                m_fBlendGain * (m_fBlendAccumulator + static_cast<float>(m_nRevs - m_nPrevRevs) / m_fBlendScale);
            m_fBlend = std::clamp(m_fBlendAccumulator + 0.5f, 0.0f, 1.0f);
        }
        float fadeIn = 0.0f;
        // The bank swap by the load change: L = 0 makes the no-load bank the active one.
        if (m_nLoad != m_nPrevLoad) {
            // Any other change, such as load 1 to 2, swaps nothing. Without a swap fadeIn stays 0,
            // so a layer that merely enters its rev range starts at once and relies on its volume
            // ramp.
            if (m_nLoad == 0) {
                SwitchBank(m_loadBank, false, fadeIn);
                SwitchBank(m_noLoadBank, true, fadeIn);
            } else if (m_nPrevLoad <= 0) {
                SwitchBank(m_noLoadBank, false, fadeIn);
                SwitchBank(m_loadBank, true, fadeIn);
            }
        }
        // Called for both banks; the inactive one returns immediately.
        UpdateBank(m_noLoadBank, fadeIn);
        UpdateBank(m_loadBank, fadeIn);
        if (m_bRumble) UpdateRumble();
        if (m_bTurbo) {
            m_nTurboRevs = m_nRevs;
            UpdateTurbo();
        }
        // Stored after UpdateTurbo, which needs the old load to notice that the throttle was just
        // released.
        m_nPrevLoad = m_nLoad;
        m_nPrevRevs = m_nRevs;
    }
    m_nPrevState = m_nState;
}

void EngineSound::SwitchBank(Bank& bank, bool active, float& fadeIn) {
    fadeIn = kBankFade;
    bank.active = active;
    if (active) return;
    // A paused layer is stopped as well: let go of while paused it would hold its voice for good.
    zud::ZudEngineIPod* engine = Engine();
    for (int32_t i = 0; i < bank.layerCount; ++i) {
        if (engine->IsEmitterValid(bank.emitters[i])) engine->StopEmitter(bank.emitters[i], kBankFade);
        // The fading emitter is left to finish alone. If the bank returns before that, Ensure
        // creates new emitters and the two overlap.
        bank.emitters[i] = zud::EmitterHandle();
    }
}

void EngineSound::UpdateBank(Bank& bank, float fadeIn) {
    if (!bank.active) return;
    zud::ZudEngineIPod* engine = Engine();
    const int32_t r = m_nRevs;
    for (int32_t i = 0; i < bank.layerCount; ++i) {
        zud::EmitterHandle& emitter = bank.emitters[i];
        const int32_t lo = bank.lowRevs[i];
        const int32_t hi = bank.highRevs[i];
        const bool playing = engine->IsEmitterPlaying(emitter);
        // Stopping has a wider range than starting, so revs hovering at a limit do not toggle the
        // layer. With 2000 to 4000 and an overlap of 200 it starts inside that range and stops
        // below 1800 or above 4200.
        if (playing && (r < lo - m_nOverlap || r > hi + m_nOverlap)) {
            engine->StopEmitter(emitter, 0.0f);
            emitter = zud::EmitterHandle();
            continue;
        }
        if (!playing && (r < lo || r > hi)) continue;
        if (!Ensure(emitter, bank.data[i])) continue;
        const float V = bank.volume * m_fVolumeFactor;
        // The crossfade points come from the neighbours: P is where the layer below ends and N
        // where the layer above begins. The last layer uses the maximum revs and so has no upper
        // fade before them.
        const int32_t P = i > 0 ? bank.highRevs[i - 1] : 0;
        const int32_t N = i + 1 < bank.layerCount ? bank.lowRevs[i + 1] : m_nRevMax;
        float volume;
        // Rises from lo to P, holds to N, falls to hi. With lo 2000, P 3000, N 3500 and hi 4000,
        // both 2500 and 3750 give half volume. The order of the tests also rules out zero
        // divisors: r < P is reached with r above lo, and r < hi with r above N.
        if (r <= lo)
            volume = 0.0f;
        else if (r < P)
            volume = V * static_cast<float>(r - lo) / static_cast<float>(P - lo);
        else if (r <= N)
            volume = V;
        else if (r < hi)
            volume = V * (1.0f - static_cast<float>(r - N) / static_cast<float>(hi - N));
        else
            volume = 0.0f;
        const int32_t p = bank.pitchRevs[i];
        // Revs relative to those at which the sample sounds natural: 3000 over 2500 plays at 1.2.
        const float pitch = p != 0 ? static_cast<float>(r) / static_cast<float>(p) : 1.0f;
        Place(emitter);
        // Volume and pitch are set before the start, so a new layer does not begin at a wrong
        // level.
        engine->SetEmitterVolume(emitter, volume, 0.0f);
        engine->SetEmitterPitch(emitter, pitch, 0.0f);
        if (!playing) engine->PlayEmitter(emitter, true, fadeIn);
    }
}

void EngineSound::UpdateRumble() {
    zud::ZudEngineIPod* engine = Engine();
    const int32_t r = m_nRevs;
    const float B = m_fBlend;
    const int32_t lo = m_nRumbleLowRevs;
    const int32_t hi = m_nRumbleHighRevs;
    const bool playing = engine->IsEmitterPlaying(m_rumbleEmitter);
    // Leaves by the revs as in UpdateBank, or by the blend once it passes the end by the margin.
    // Since starting needs a blend below the end itself, small swings there do not restart the
    // sound.
    if (playing && (r < lo - m_nOverlap || r > hi + m_nOverlap || B >= m_fBlendEnd + m_fBlendMargin)) {
        engine->StopEmitter(m_rumbleEmitter, 0.0f);
        m_rumbleEmitter = zud::EmitterHandle();
        return;
    }
    if (!playing && (r < lo || r > hi || B >= m_fBlendEnd)) return;
    if (!Ensure(m_rumbleEmitter, m_rumble)) return;
    // Two factors are multiplied in. The blend fades the rumble out as revs climb: with start 0.5
    // and end 0.75, a blend of 0.625 halves it. The revs fade it in between the low limit and the
    // full-volume point.
    float volume = m_fRumbleVolume * m_fVolumeFactor;
    if (B >= m_fBlendStart)
        volume = B < m_fBlendEnd ? volume * (1.0f - (B - m_fBlendStart) / (m_fBlendEnd - m_fBlendStart)) : 0.0f;
    if (r < m_nRumbleFullRevs)
        volume = r > lo ? volume * static_cast<float>(r - lo) / static_cast<float>(m_nRumbleFullRevs - lo) : 0.0f;
    float pitch = 1.0f;
    if (m_bRumblePitch && m_nRumblePitchRevs != 0) pitch = static_cast<float>(r) / static_cast<float>(m_nRumblePitchRevs);
    Place(m_rumbleEmitter);
    engine->SetEmitterVolume(m_rumbleEmitter, volume, 0.0f);
    engine->SetEmitterPitch(m_rumbleEmitter, pitch, 0.0f);
    if (!playing) engine->PlayEmitter(m_rumbleEmitter, true, 0.0f);
}

// A half cosine wave eases the volume in without a kink at either end. Between 640 and 4800 the
// midpoint 2720 gives half. The ramp is reached with r strictly between the limits, so the divisor
// is positive.
float EngineSound::TurboVolume(float volume, int32_t upper, int32_t lower) const {
    const int32_t r = m_nTurboRevs;
    if (r >= upper) return volume;
    if (r > lower && volume != 0.0f)
        return volume * (1.0f - std::cos(kPi * static_cast<float>(r - lower) / static_cast<float>(upper - lower))) / 2.0f;
    return 0.0f;
}

void EngineSound::UpdateTurbo() {
    zud::ZudEngineIPod* engine = Engine();
    const int32_t r = m_nTurboRevs;
    // The whine is kept looping and turned down to 0 at low revs, unlike the layers, which are
    // stopped outside their range.
    if (Ensure(m_whineEmitter, m_whine)) {
        const float volume = TurboVolume(m_fWhineVolume * m_fVolumeFactor, m_nWhineUpper, m_nWhineLower);
        float pitch = m_fWhineBasePitch;
        if (m_nWhinePitchRevs != 0) {
            const float x = static_cast<float>(r) / static_cast<float>(m_nWhinePitchRevs);
            // A straight line through the base pitch at 0 revs and pitch 1 at the reference revs.
            // With base 0.8 and 2400, 1200 revs give 0.9 and 4800 give 1.2.
            pitch = x + (1.0f - x) * m_fWhineBasePitch;
        }
        Place(m_whineEmitter);
        engine->SetEmitterVolume(m_whineEmitter, volume, 0.0f);
        engine->SetEmitterPitch(m_whineEmitter, pitch, 0.0f);
        if (!engine->IsEmitterPlaying(m_whineEmitter)) engine->PlayEmitter(m_whineEmitter, true, 0.0f);
    }
    if (m_bHiss && Ensure(m_hissEmitter, m_hiss)) {
        const float volume = TurboVolume(m_fHissVolume * m_fVolumeFactor, m_nHissUpper, m_nHissLower);
        Place(m_hissEmitter);
        engine->SetEmitterVolume(m_hissEmitter, volume, 0.0f);
        if (!engine->IsEmitterPlaying(m_hissEmitter)) engine->PlayEmitter(m_hissEmitter, true, 0.0f);
    }
    if (m_nBlowOffCount < 1) return;
    // One blow-off sounds at a time; -1 means none is running.
    if (m_nBlowOffPlaying == -1) {
        const int32_t n = m_nBlowOffCount;
        // Fires on the update in which the load drops to 0, and strictly between the outer edges,
        // so not at maximum revs.
        if (m_nLoad == 0 && m_nPrevLoad >= 1 && m_blowOffRevs[0] < r && r < m_blowOffRevs[n]) {
            // Finds the band of the current revs. With edges 0, 2668, 5334 and 8000, 5000 selects
            // sound 1, while exactly 2668 still belongs to sound 0.
            int32_t k = 0;
            while (k < n - 1 && r > m_blowOffRevs[k + 1]) ++k;
            // Created directly, without Ensure: the data differs from one blow-off to the next,
            // and a finished one must not be revived.
            m_blowOffEmitter = engine->CreateEmitterImmediate(m_blowOffs[k], m_nPriority, nullptr);
            if (engine->IsEmitterValid(m_blowOffEmitter)) {
                engine->SetEmitterParameters(m_blowOffEmitter, m_parameters);
                Place(m_blowOffEmitter);
                engine->SetEmitterVolume(m_blowOffEmitter, m_fBlowOffVolume * m_fVolumeFactor, 0.0f);
                engine->PlayEmitter(m_blowOffEmitter, false, 0.0f);
                // Set after a successful start, so a failed creation does not block the next
                // trigger.
                m_nBlowOffPlaying = k;
            }
        }
    } else if (engine->IsEmitterDone(m_blowOffEmitter)) {
        // The finished one-shot is forgotten, which allows the next release of the throttle to
        // trigger again.
        m_blowOffEmitter = zud::EmitterHandle();
        m_nBlowOffPlaying = -1;
    } else if (m_nPrevState == 1) {
        // The loops above are started again by their own play calls, but a one-shot has none after
        // its start and so has to be resumed explicitly after a pause.
        engine->ResumeEmitter(m_blowOffEmitter, 0.0f);
    }
}

// Keeps the handles, unlike StopAll, so that the next Update in state 2 can go on with the same
// emitters.
void EngineSound::PauseAll() {
    zud::ZudEngineIPod* engine = Engine();
    if (!m_bSetUp || !engine) return;
    for (Bank* bank : {&m_noLoadBank, &m_loadBank})
        for (int32_t i = 0; i < bank->layerCount; ++i)
            if (engine->IsEmitterPlaying(bank->emitters[i])) engine->PauseEmitter(bank->emitters[i], kPauseFade);
    for (zud::EmitterHandle* e : {&m_rumbleEmitter, &m_whineEmitter, &m_hissEmitter, &m_blowOffEmitter})
        if (engine->IsEmitterPlaying(*e)) engine->PauseEmitter(*e, kPauseFade);
}

void EngineSound::StopAll() {
    zud::ZudEngineIPod* engine = Engine();
    // The engine is tested per emitter below instead of here, so the handles are cleared even when
    // it is already gone.
    if (!m_bSetUp) return;
    // Paused emitters too (a race quit from its pause menu): released while paused, they
    // would never end.
    for (Bank* bank : {&m_noLoadBank, &m_loadBank})
        for (int32_t i = 0; i < bank->layerCount; ++i) {
            if (engine && engine->IsEmitterValid(bank->emitters[i])) engine->StopEmitter(bank->emitters[i], kPauseFade);
            bank->emitters[i] = zud::EmitterHandle();
        }
    for (zud::EmitterHandle* e : {&m_rumbleEmitter, &m_whineEmitter, &m_hissEmitter, &m_blowOffEmitter}) {
        if (engine && engine->IsEmitterValid(*e)) engine->StopEmitter(*e, kPauseFade);
        *e = zud::EmitterHandle();
    }
}
