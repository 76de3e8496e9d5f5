// Ogg Vorbis through Debian's stb_vorbis. The library reads stdio files, so each cursor
// hands it a FILE* whose reads and seeks go to the cursor's input stream (glibc
// fopencookie); all of the library's memory comes from one block of ZudAllocArray.
#pragma once

#include "ZudDecoder.h"

#include <cstddef>
#include <cstdio>

struct stb_vorbis;

namespace zud {

// Stream-backed file functions behind the library's FILE*.
// Whole items read; 0 without a stream.
std::size_t VorbisRead(void* buffer, std::size_t size, std::size_t count, InputStream* stream);
// The next byte (0..255), or -1.
int VorbisGetc(InputStream* stream);
// The stream's Seek result (0 or -1); -1 without a stream.
int VorbisSeek(InputStream* stream, long offset, int origin);
// The stream's Tell; -1 without a stream.
long VorbisTell(InputStream* stream);

class DecoderOgg : public Decoder {
public:
    DecoderCursor* CreateCursor(InputStream* stream) override;
    std::int32_t GetType() override { return EDT_OGG; }
};

class DecoderOggCursor : public DecoderCursor {
public:
    DecoderOggCursor(DecoderOgg* decoder, InputStream* stream);
    ~DecoderOggCursor() override;

    std::int32_t Decode(void* buffer, std::int32_t bytes) override;
    bool IsPlaying() override { return m_position < m_format.sampleCount; }
    // Only sample 0.
    int SeekToSample(std::int32_t sample) override;

    std::int32_t GetPosition() const { return m_position; }

private:
    void Open();
    void CloseAll();

    stb_vorbis* m_vorbis = nullptr;
    std::int32_t m_position = 0;
    std::FILE* m_file = nullptr;
    char* m_ioBuffer = nullptr;
    char* m_libraryMemory = nullptr;
};

} // namespace zud
