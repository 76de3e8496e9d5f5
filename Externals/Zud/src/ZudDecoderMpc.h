// Musepack through Debian's libmpcdec (demultiplexer API), reading the cursor's input stream.
#pragma once

#include "ZudDecoder.h"

#include <mpc/mpcdec.h>

namespace zud {

class DecoderMpc : public Decoder {
public:
    // Override of the reported sample rate; -1 for none.
    explicit DecoderMpc(std::int32_t sampleRateOverride) : m_sampleRateOverride(sampleRateOverride) {}

    DecoderCursor* CreateCursor(InputStream* stream) override;
    std::int32_t GetType() override { return EDT_MPC; }

    std::int32_t GetSampleRateOverride() const { return m_sampleRateOverride; }

private:
    std::int32_t m_sampleRateOverride;
};

class DecoderMpcCursor : public DecoderCursor {
public:
    static constexpr std::size_t kFrameBufferBytes = 18432;

    DecoderMpcCursor(DecoderMpc* decoder, InputStream* stream);
    ~DecoderMpcCursor() override;

    std::int32_t Decode(void* buffer, std::int32_t bytes) override;
    bool IsPlaying() override { return m_position < m_format.sampleCount; }
    // The library restarts itself when looping; cursors cannot seek.
    int SeekToSample(std::int32_t) override { return -1; }

    std::int32_t GetPosition() const { return m_position; }

private:
    // Converts up to frames buffered frames into out; returns the frames delivered.
    std::int32_t Deliver(std::int16_t* out, std::int32_t frames);
    bool RestartLibrary();

    std::int32_t m_position = 0;
    std::int32_t m_decodedFrames = 0;
    std::int32_t m_deliveredFrames = 0;
    mpc_demux* m_demux = nullptr;
    mpc_reader m_reader{};
    MPC_SAMPLE_FORMAT* m_frameBuffer = nullptr;
};

} // namespace zud
