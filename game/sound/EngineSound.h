// A car's engine sound: two banks of up to ten looping layers (engine under load and without
// load) picked by rev windows, crossfaded between neighbours and pitched by the revs, swapped
// with short fades when the load changes; a rumble layer while the revs fall; and for the
// player's turbo car a whine, a hiss and a blow-off when the throttle is released.
#pragma once

#include "ZudEmitter.h"
#include "ZudEngineIPod.h"
#include "ZudHandle.h"

#include <cstdint>
#include <vector>

// Sizes the fixed layer arrays in both EngineSoundBankSet and EngineSound::Bank, so valid layer
// indices run from 0 to 9 and a layerCount above 10 would index past the end. The rev lists beside
// those arrays are vectors and are not bounded by it.
constexpr int32_t kEngineSoundMaxLayers = 10;
// Limits EngineSound::m_blowOffs to indices 0 to 2. The vector in EngineSoundTurboSet has no such
// limit, so a set must not ask for more than three.
constexpr int32_t kEngineSoundMaxBlowOffs = 3;

// Written by the track scene before each EngineSound::Update.
struct EngineSoundInput {
    // 0 stopped, 1 paused, 2 running.
    int32_t state = 0;
    int32_t revs = 0;
    float volumeFactor = 1.0f;
    // 0 no load (throttle off), anything else load.
    int32_t load = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
};

// The three rev lists start empty whatever layerCount says, so they have to be filled before a
// layer index is used on them.
struct EngineSoundBankSet {
    int32_t layerCount = 0;
    zud::SoundDataHandle layers[kEngineSoundMaxLayers];
    float volume = 1.0f;
    std::vector<int32_t> pitchRevs;
    std::vector<int32_t> lowRevs;
    std::vector<int32_t> highRevs;
};

struct EngineSoundSet {
    // There is no default constructor: whoever builds a set must state the layer counts of both
    // banks, load first. Both are int32_t, so swapped arguments still compile.
    EngineSoundSet(int32_t loadLayers, int32_t noLoadLayers);

    zud::EmitterParameters parameters;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    int32_t layerPriority = 50;
    int32_t revMin = 0;
    int32_t revMax = 0;
    int32_t startRevs = 0;
    int32_t overlap = 20;
    float blendGain = 0.5f;
    float blendScale = 5.0f;
    float blendMargin = 0.04f;
    EngineSoundBankSet loadBank;
    EngineSoundBankSet noLoadBank;
    bool rumbleEnabled = false;
    bool rumblePitchFollowsRevs = false;
    zud::SoundDataHandle rumble;
    float rumbleVolume = 1.0f;
    int32_t rumblePitchRevs = 0;
    int32_t rumbleFullRevs = 0;
    int32_t rumbleLowRevs = 0;
    int32_t rumbleHighRevs = 0;
    float blendStart = 0.2f;
    float blendEnd = 0.3f;
    bool smoothing = false;
    float smoothingCutoff = 0.1f;
};

struct EngineSoundTurboSet {
    // Marked explicit so that a bare number cannot silently turn into a turbo set when SetupTurbo
    // is called.
    explicit EngineSoundTurboSet(int32_t blowOffCount);

    zud::SoundDataHandle whine;
    float whinePitchDrop = 1.0f;
    float whineVolume = 1.0f;
    bool hissEnabled = false;
    zud::SoundDataHandle hiss;
    float hissVolume = 1.0f;
    int32_t blowOffCount = 0;
    std::vector<zud::SoundDataHandle> blowOffs;
    float blowOffVolume = 1.0f;
};

class EngineSound {
public:
    // The running counterpart of EngineSoundBankSet: the same layer data and rev lists, plus one
    // emitter per layer at the same index and the flag that tells whether the bank is in use. A
    // fresh bank has no layers and is inactive.
    struct Bank {
        int32_t layerCount = 0;
        zud::SoundDataHandle data[kEngineSoundMaxLayers];
        zud::EmitterHandle emitters[kEngineSoundMaxLayers];
        float volume = 1.0f;
        std::vector<int32_t> pitchRevs;
        std::vector<int32_t> lowRevs;
        std::vector<int32_t> highRevs;
        bool active = false;
    };

    EngineSound() = default;
    ~EngineSound();
    // The object holds emitter handles, and a copy would leave two engines steering the same
    // emitters. Deleting the copies also suppresses moves, so the object must stay where it was
    // built, for example behind a pointer.
    EngineSound(const EngineSound&) = delete;
    EngineSound& operator=(const EngineSound&) = delete;

    void Setup(const EngineSoundSet& set);
    void SetupTurbo(const EngineSoundTurboSet& set);
    void Update(const EngineSoundInput& input);
    void StopAll();
    void PauseAll();

    bool IsSetUp() const { return m_bSetUp; }
    int32_t GetRevs() const { return m_nRevs; }
    float GetBlend() const { return m_fBlend; }
    float GetSmoothingA() const { return m_fSmoothA; }
    float GetSmoothingB() const { return m_fSmoothB; }
    // The getters that return references expose live state: the contents may change with the next
    // non-const call, and the reference ends with this object.
    const Bank& GetLoadBank() const { return m_loadBank; }
    const Bank& GetNoLoadBank() const { return m_noLoadBank; }
    const zud::EmitterHandle& GetRumbleEmitter() const { return m_rumbleEmitter; }
    const zud::EmitterHandle& GetWhineEmitter() const { return m_whineEmitter; }
    const zud::EmitterHandle& GetHissEmitter() const { return m_hissEmitter; }
    const zud::EmitterHandle& GetBlowOffEmitter() const { return m_blowOffEmitter; }
    // Holds -1 until a blow-off has been chosen, so check the sign before using it as an index.
    int32_t GetBlowOffIndex() const { return m_nBlowOffPlaying; }
    const std::vector<int32_t>& GetBlowOffThresholds() const { return m_blowOffRevs; }

private:
    static zud::ZudEngineIPod* Engine();
    // Takes the emitter by non-const reference because it may replace the handle; Place only reads
    // one.
    bool Ensure(zud::EmitterHandle& emitter, const zud::SoundDataHandle& data);
    void Place(const zud::EmitterHandle& emitter);
    // fadeIn is a reference here but a plain value in UpdateBank, so the switch can set the fade
    // that the bank's update then uses. Keep the two calls in that order.
    void SwitchBank(Bank& bank, bool active, float& fadeIn);
    void UpdateBank(Bank& bank, float fadeIn);
    void UpdateRumble();
    void UpdateTurbo();
    // The raised-cosine volume of the whine and the hiss.
    float TurboVolume(float volume, int32_t upper, int32_t lower) const;

    int32_t m_nState = 0;
    // The previous state, revs and load are kept so that changes can be told from steady values. A
    // load going from 1 to 0 is a throttle release, 0 to 0 is not. Since every nonzero load means
    // the same, 2 to 1 is no change either.
    int32_t m_nPrevState = 0;
    bool m_bSetUp = false;
    float m_fVolumeFactor = 1.0f;
    zud::EmitterParameters m_parameters;
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    float m_direction[3] = {0.0f, 0.0f, 0.0f};
    float m_velocity[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nPriority = 50;
    int32_t m_nRevMin = 0;
    int32_t m_nRevMax = 0;
    int32_t m_nRevs = 0;
    int32_t m_nPrevRevs = 0;
    int32_t m_nOverlap = 20;
    int32_t m_nLoad = 0;
    int32_t m_nPrevLoad = 0;
    float m_fBlend = 0.5f;
    float m_fBlendGain = 0.5f;
    // Starts at 500 while EngineSoundSet::blendScale starts at 5, so the two defaults cannot be
    // swapped for each other.
    float m_fBlendScale = 500.0f;
    float m_fBlendAccumulator = 0.0f;
    float m_fBlendMargin = 0.04f;
    bool m_bSmoothing = false;
    float m_fSmoothY = 0.0f;
    float m_fSmoothA = 0.0f;
    float m_fSmoothB = 0.0f;
    Bank m_loadBank;
    Bank m_noLoadBank;
    bool m_bRumble = false;
    bool m_bRumblePitch = false;
    zud::SoundDataHandle m_rumble;
    zud::EmitterHandle m_rumbleEmitter;
    float m_fRumbleVolume = 1.0f;
    int32_t m_nRumblePitchRevs = 0;
    int32_t m_nRumbleFullRevs = 0;
    int32_t m_nRumbleLowRevs = 0;
    int32_t m_nRumbleHighRevs = 0;
    float m_fBlendStart = 0.2f;
    float m_fBlendEnd = 0.3f;
    bool m_bTurbo = false;
    int32_t m_nTurboRevs = 0;
    zud::SoundDataHandle m_whine;
    zud::EmitterHandle m_whineEmitter;
    float m_fWhineBasePitch = 0.0f;
    int32_t m_nWhinePitchRevs = 0;
    float m_fWhineVolume = 1.0f;
    // The whine and hiss bounds match the last two arguments of TurboVolume, which takes the upper
    // one first.
    int32_t m_nWhineUpper = 0;
    int32_t m_nWhineLower = 0;
    bool m_bHiss = false;
    zud::SoundDataHandle m_hiss;
    zud::EmitterHandle m_hissEmitter;
    float m_fHissVolume = 1.0f;
    int32_t m_nHissUpper = 0;
    int32_t m_nHissLower = 0;
    int32_t m_nBlowOffCount = 0;
    zud::SoundDataHandle m_blowOffs[kEngineSoundMaxBlowOffs];
    zud::EmitterHandle m_blowOffEmitter;
    int32_t m_nBlowOffPlaying = -1;
    // EngineSoundTurboSet has no field for these thresholds, so they are filled inside the class
    // and outsiders can only read them.
    std::vector<int32_t> m_blowOffRevs;
    float m_fBlowOffVolume = 1.0f;
};
