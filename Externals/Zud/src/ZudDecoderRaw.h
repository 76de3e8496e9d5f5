// Raw PCM of a given format; over a memory stream it hands out pointers instead of copying.
#pragma once

#include "ZudDecoder.h"

namespace zud {

class DecoderRaw : public Decoder {
public:
    explicit DecoderRaw(const SoundFormat* format);

    DecoderCursor* CreateCursor(InputStream* stream) override;
    std::int32_t GetType() override { return EDT_RAW; }
    const SoundFormat* GetFormat() override { return &m_format; }

private:
    SoundFormat m_format;
};

class DecoderRawCursor : public DecoderCursor {
public:
    DecoderRawCursor(DecoderRaw* decoder, InputStream* stream, const SoundFormat& format);

    std::int32_t Decode(void* buffer, std::int32_t bytes) override;
    std::int32_t DecodeDirect(void** buffer, std::int32_t bytes) override;
    bool IsPlaying() override;
    int SeekToSample(std::int32_t sample) override;
    bool SupportsDirectDecode() override;
};

} // namespace zud
