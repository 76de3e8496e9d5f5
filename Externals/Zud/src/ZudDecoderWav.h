// WAVE files: plain PCM (format tag 1) and IMA ADPCM (format tag 17).
#pragma once

#include "ZudDecoder.h"
#include "ZudImaAdpcm.h"

#include <cstdint>

namespace zud {

struct WavDataChunk {
    static void* operator new(std::size_t size) { return ZudAllocHinted(size, kZudContainerHint); }
    static void operator delete(void* p) { ZudFree(p); }

    // Stream offset of the chunk's 8-byte header.
    std::int32_t offset = 0;
    std::uint32_t size = 0;
    WavDataChunk* next = nullptr;
};

struct WavHeader {
    char riffId[4] = {};
    std::uint32_t riffSize = 0;
    char formType[4] = {};
    char fmtId[4] = {};
    std::uint32_t fmtSize = 0;
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    char dataId[4] = {};
    std::uint32_t currentDataChunkSize = 0;
    char factId[4] = {};
    std::uint32_t factSize = 0;
    std::uint32_t factSampleCount = 0;
    WavDataChunk* dataChunks = nullptr;

    WavHeader() = default;
    ~WavHeader() { Clear(); }
    WavHeader(const WavHeader&) = delete;
    WavHeader& operator=(const WavHeader&) = delete;

    // Frees the data chunk list and zeroes every field.
    void Clear();
    bool IsRiffWave() const;
};

// Reads the chunk structure of a WAVE file from stream into header, leaving the stream's
// position as it was. Data chunks are clamped to the bytes the stream holds. False only without a stream.
bool ParseWavHeader(InputStream* stream, WavHeader* header);

class WavSampleCursor : public ZudObject {
public:
    WavSampleCursor(InputStream* stream, WavHeader* header) : m_stream(stream), m_header(header) {}
    virtual ~WavSampleCursor() = default;
    WavSampleCursor(const WavSampleCursor&) = delete;
    WavSampleCursor& operator=(const WavSampleCursor&) = delete;

    virtual std::int32_t Read(void* buffer, std::int32_t bytes) = 0;
    virtual int SeekToSample(std::int32_t sample) = 0;
    virtual bool HasMore() = 0;

    void SetLoop(bool loop) { m_loop = loop; }
    const SoundFormat& GetFormat() const { return m_format; }

protected:
    // Moves to the first data chunk (no current one) or the next; 1 moved, 0 none left, -1 seek refused.
    int NextDataChunk();

    InputStream* m_stream;
    WavHeader* m_header;
    WavDataChunk* m_chunk = nullptr;
    SoundFormat m_format;
    bool m_loop = false;
};

class WavPcmCursor : public WavSampleCursor {
public:
    WavPcmCursor(InputStream* stream, WavHeader* header);

    std::int32_t Read(void* buffer, std::int32_t bytes) override;
    int SeekToSample(std::int32_t sample) override;
    bool HasMore() override;

    std::int32_t GetPosition() const { return m_position; }

private:
    std::int32_t m_blockAlign = 0;
    std::int32_t m_frameBytes = 0;
    std::uint32_t m_bytesReadInChunk = 0;
    std::int32_t m_position = 0;
};

class WavImaAdpcmCursor : public WavSampleCursor {
public:
    WavImaAdpcmCursor(InputStream* stream, WavHeader* header);
    ~WavImaAdpcmCursor() override;

    std::int32_t Read(void* buffer, std::int32_t bytes) override;
    int SeekToSample(std::int32_t sample) override;
    bool HasMore() override;

    std::int32_t GetPosition() const { return m_position; }
    std::int32_t GetSamplesPerBlock() const { return m_samplesPerBlock; }
    std::int32_t GetDelivered() const { return m_delivered; }

private:
    // Decodes the block at the current data position; blockStart is its first sample.
    std::int32_t DecodeBlock(std::int32_t blockStart);
    std::uint32_t ChunkSize() const { return m_chunk ? m_chunk->size : 0; }

    ImaAdpcmChannelState m_state[kImaAdpcmMaxChannels];
    std::int16_t* m_decoded = nullptr;
    std::int32_t m_blockAlign = 0;
    std::int32_t m_samplesPerBlock = 0;
    std::uint32_t m_bytesConsumed = 0;
    std::int32_t m_dataStart = 0;
    std::int32_t m_buffered = 0;
    std::int32_t m_delivered = 0;
    std::int32_t m_position = 0;
    std::uint8_t* m_block = nullptr;
};

class DecoderWav : public Decoder {
public:
    ~DecoderWav() override;

    DecoderCursor* CreateCursor(InputStream* stream) override;
    std::int32_t GetType() override { return EDT_WAV; }

    const WavHeader& GetHeader() const { return m_header; }
    bool NeedsParse() const { return m_needsParse; }

private:
    WavHeader m_header;
    bool m_needsParse = true;
};

class DecoderWavCursor : public DecoderCursor {
public:
    DecoderWavCursor(DecoderWav* decoder, InputStream* stream, WavSampleCursor* samples);
    ~DecoderWavCursor() override;

    std::int32_t Decode(void* buffer, std::int32_t bytes) override;
    bool IsPlaying() override;
    int SeekToSample(std::int32_t sample) override;
    void SetLoop(bool loop) override;

    WavSampleCursor* GetSampleCursor() const { return m_samples; }

private:
    WavSampleCursor* m_samples;
};

} // namespace zud
