// The output driver interface the engine core talks to: it creates and destroys mixer
// voices, holds the listener and renders the mix for the platform's audio thread.
#pragma once

#include "ZudMixer.h"
#include "ZudObject.h"
#include "ZudThread.h"

#include <cstdint>
#include <list>

namespace zud {

// The voice the output driver hands out.
class OutputVoice : public MixerVoice {
public:
    using MixerVoice::MixerVoice;
};

class OutputDriver : public ZudObject {
public:
    using VoiceList = std::list<MixerVoice*, ZudStlAllocator<MixerVoice*>>;

    OutputDriver();
    // Frees the mixer's shared buffers and any voice still listed.
    virtual ~OutputDriver();
    OutputDriver(const OutputDriver&) = delete;
    OutputDriver& operator=(const OutputDriver&) = delete;

    virtual void Init() {}
    virtual void Close() = 0;
    virtual void StopOutput() = 0;
    virtual void StartOutput() = 0;
    // One-buffer fades of the output.
    virtual void FadeOutNextBuffer() {}
    virtual void FadeInNextBuffer() {}
    // The restart watchdog, driven by the engine's update pass.
    virtual void Update(float /*seconds*/) {}
    virtual void SetListenerParameter(std::int32_t /*number*/, const void* /*value*/) {}
    // Null queue length means 3 slots. Null when the driver cannot give a voice.
    virtual MixerVoice* CreateVoice(const SoundFormat& format, const std::int32_t* queueLength) = 0;
    virtual void DestroyVoice(MixerVoice* voice) = 0;
    // Fills frames of interleaved 16-bit stereo.
    virtual void Render(std::int16_t* buffer, std::int32_t frames);

    // Under the driver mutex.
    const Listener& GetListener() const { return m_listener; }
    const VoiceList& GetVoices() const { return m_voices; }
    bool UnitExists() const { return m_unitExists != 0; }
    std::int32_t GetNextVoiceNumber() const { return m_nextVoiceNumber; }

    // Held over the whole mix; voices lock their own mutex inside it.
    Mutex m_mutex;

protected:
    std::uint8_t m_unitExists = 0;
    std::int32_t m_nextVoiceNumber = 1;
    VoiceList m_voices;
    Listener m_listener;
};

} // namespace zud
