// Decoders turn the bytes of a data source into interleaved PCM. One decoder per
// loaded sound; one cursor per playing voice, each over its own input stream.
#pragma once

#include "ZudObject.h"

#include <cstdint>

namespace zud {

class InputStream;
class DecoderCursor;

struct SoundFormat {
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
    std::int32_t bitsPerSample = 0;
    // Frames (samples per channel).
    std::int32_t sampleCount = 0;

    bool IsZero() const { return channels == 0 && sampleRate == 0 && bitsPerSample == 0 && sampleCount == 0; }
};

// Type ids: the order in which the engine registers the decoder creators.
enum EDecoderType : std::int32_t {
    EDT_RAW = 0,
    EDT_WAV = 1,
    EDT_OGG = 2,
    EDT_MPC = 3,
    EDT_MUSIC = 4,
};

class Decoder : public ZudObject {
public:
    virtual ~Decoder() = default;
    virtual void Prepare() {}
    virtual void Release() {}
    // Never null; a failed set-up gives a cursor with a zero format.
    virtual DecoderCursor* CreateCursor(InputStream* stream) = 0;
    // Null is ignored.
    virtual void DestroyCursor(DecoderCursor* cursor);
    virtual std::int32_t GetType() = 0;
    // The raw decoder's format; null for the others.
    virtual const SoundFormat* GetFormat() { return nullptr; }
};

class DecoderCursor : public ZudObject {
public:
    DecoderCursor(Decoder* decoder, InputStream* stream) : m_decoder(decoder), m_stream(stream) {}
    virtual ~DecoderCursor() = default;
    DecoderCursor(const DecoderCursor&) = delete;
    DecoderCursor& operator=(const DecoderCursor&) = delete;

    virtual void Prepare() {}
    virtual void Release() {}
    // Bytes of interleaved PCM written.
    virtual std::int32_t Decode(void* buffer, std::int32_t bytes) = 0;
    // Decodes into *buffer; a raw cursor over memory may point *buffer at the stream's bytes.
    virtual std::int32_t DecodeDirect(void** buffer, std::int32_t bytes);
    virtual bool IsPlaying() = 0;
    virtual int Rewind() { return SeekToSample(0); }
    // 0 on success, -1 when refused.
    virtual int SeekToSample(std::int32_t sample) = 0;
    virtual void SetLoop(bool loop) { m_loop = loop; }
    virtual InputStream* GetStream() { return m_stream; }
    virtual bool SupportsDirectDecode() { return false; }

    const SoundFormat& GetFormat() const { return m_format; }
    Decoder* GetDecoder() const { return m_decoder; }
    bool IsLooping() const { return m_loop; }

protected:
    SoundFormat m_format;
    Decoder* m_decoder;
    InputStream* m_stream;
    bool m_loop = false;
};

// Creators registered by the engine; each receives the load call's decoder parameter.
using DecoderCreator = Decoder* (*)(const void* params);
// Parameter: a SoundFormat, copied (null gives a zero format).
Decoder* CreateRawDecoder(const void* format);
Decoder* CreateWavDecoder(const void* unused);
Decoder* CreateOggDecoder(const void* unused);
// Parameter: a signed 32-bit sample-rate override, or null.
Decoder* CreateMpcDecoder(const void* sampleRateOverride);
// The interactive-music container (ZudDecoderMusic.h).
Decoder* CreateMusicDecoder(const void* unused);

} // namespace zud
