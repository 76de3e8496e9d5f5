/*
 * Decodes Ogg Vorbis by letting stb_vorbis read a FILE* whose callbacks lead to the cursor's input
 * stream. A library read goes through stdio to cookieRead, then VorbisRead, then
 * InputStream::Read. Open builds the chain of file, I/O buffer, library memory and decoder, and
 * CloseAll takes it down in the order their dependencies demand. If Open fails, m_vorbis stays
 * null and Decode and SeekToSample refuse to work.
 */
#include "ZudDecoderOgg.h"

#include "ZudInputStream.h"

#include <climits>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace zud {

namespace {

constexpr std::size_t kIoBufferSize = 4096;
// stb_vorbis cannot tell its memory needs before opening: start here and double on "out of memory".
constexpr int kFirstLibraryBlock = 256 * 1024;
// Doubling from 256 KiB to 16 MiB makes at most seven attempts.
constexpr int kLastLibraryBlock = 16 * 1024 * 1024;

ssize_t cookieRead(void* cookie, char* buffer, std::size_t size) {
    // VorbisRead answers 0 for larger totals, which stdio would take for the end of the file.
    if (size > static_cast<std::size_t>(INT32_MAX)) size = INT32_MAX;
    return static_cast<ssize_t>(VorbisRead(buffer, 1, size, static_cast<InputStream*>(cookie)));
}

// The cookie interface wants the new absolute offset written back through position, so the seek is
// followed by a Tell.
int cookieSeek(void* cookie, off64_t* position, int whence) {
    auto* stream = static_cast<InputStream*>(cookie);
    const int origin = whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0;
    if (*position < LONG_MIN || *position > LONG_MAX) return -1;
    if (VorbisSeek(stream, static_cast<long>(*position), origin) != 0) return -1;
    const long now = VorbisTell(stream);
    if (now < 0) return -1;
    *position = now;
    return 0;
}

// The input stream stays open, because fclose must end just the FILE* and not the cursor's stream.
int cookieClose(void*) { return 0; }

} // namespace

std::size_t VorbisRead(void* buffer, std::size_t size, std::size_t count, InputStream* stream) {
    if (!stream || size == 0 || count == 0) return 0;
    const std::size_t total = size * count;
    // The division detects a product that wrapped around.
    if (total / size != count || total > static_cast<std::size_t>(INT32_MAX)) return 0;
    const std::int32_t got = stream->Read(buffer, static_cast<std::int32_t>(total));
    // Items are counted whole: 30 bytes read for items of 4 give 7, although the stream has moved
    // by 30.
    return got > 0 ? static_cast<std::size_t>(got) / size : 0;
}

int VorbisGetc(InputStream* stream) {
    if (!stream) return -1;
    unsigned char c = 0;
    // The unsigned type keeps a byte of 0xFF at 255, distinct from the -1 for the end.
    return stream->Read(&c, 1) == 1 ? c : -1;
}

int VorbisSeek(InputStream* stream, long offset, int origin) {
    if (!stream || offset < INT32_MIN || offset > INT32_MAX) return -1;
    return stream->Seek(static_cast<std::int32_t>(offset), origin) == 0 ? 0 : -1;
}

long VorbisTell(InputStream* stream) { return stream ? stream->Tell() : -1; }

DecoderCursor* DecoderOgg::CreateCursor(InputStream* stream) { return new DecoderOggCursor(this, stream); }

DecoderOggCursor::DecoderOggCursor(DecoderOgg* decoder, InputStream* stream) : DecoderCursor(decoder, stream) { Open(); }

DecoderOggCursor::~DecoderOggCursor() { CloseAll(); }

void DecoderOggCursor::Open() {
    if (!m_stream) return;
    cookie_io_functions_t io{};
    io.read = cookieRead;
    io.seek = cookieSeek;
    io.close = cookieClose;
    m_file = fopencookie(m_stream, "rb", io);
    if (!m_file) return;
    m_ioBuffer = static_cast<char*>(ZudAllocArray(kIoBufferSize));
    // setvbuf has to come before any other operation on the FILE*, and the buffer must live until
    // fclose.
    setvbuf(m_file, m_ioBuffer, _IOFBF, kIoBufferSize);
    // Attempts begin where the stream stood when the cursor was made, which need not be 0.
    const long start = std::ftell(m_file);
    if (start < 0) {
        CloseAll();
        return;
    }
    for (int size = kFirstLibraryBlock; size <= kLastLibraryBlock && !m_vorbis; size *= 2) {
        m_libraryMemory = static_cast<char*>(ZudAllocArray(static_cast<std::size_t>(size)));
        stb_vorbis_alloc alloc{m_libraryMemory, size};
        int error = 0;
        if (std::fseek(m_file, start, SEEK_SET) != 0) break;
        // The 0 tells the library not to close the file itself; CloseAll does that.
        m_vorbis = stb_vorbis_open_file(m_file, 0, &error, &alloc);
        if (m_vorbis) break;
        ZudFree(m_libraryMemory);
        m_libraryMemory = nullptr;
        // More memory helps with this one error; other errors end the search.
        if (error != VORBIS_outofmem) break;
    }
    if (!m_vorbis) {
        CloseAll();
        return;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(m_vorbis);
    // The library reports 0 when it cannot find the length, and such files are refused, since
    // IsPlaying and Decode compare with the count.
    const unsigned int length = stb_vorbis_stream_length_in_samples(m_vorbis);
    if (info.channels < 1 || info.sample_rate == 0 || info.sample_rate > INT32_MAX || length == 0 ||
        length > static_cast<unsigned int>(INT32_MAX)) {
        CloseAll();
        return;
    }
    m_format.channels = info.channels;
    m_format.sampleRate = static_cast<std::int32_t>(info.sample_rate);
    m_format.bitsPerSample = 16;
    m_format.sampleCount = static_cast<std::int32_t>(length);
}

// The decoder lives in m_libraryMemory and uses m_file, so it is closed first; the FILE* uses
// m_ioBuffer, so it is closed before that is freed. The pointers are nulled because the destructor
// runs this again after a failed Open.
void DecoderOggCursor::CloseAll() {
    if (m_vorbis) stb_vorbis_close(m_vorbis);
    m_vorbis = nullptr;
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    ZudFree(m_ioBuffer);
    m_ioBuffer = nullptr;
    ZudFree(m_libraryMemory);
    m_libraryMemory = nullptr;
}

std::int32_t DecoderOggCursor::Decode(void* buffer, std::int32_t bytes) {
    if (!m_vorbis || !buffer || bytes < 2) return 0;
    const std::int32_t channels = m_format.channels;
    // The library takes a count of shorts and returns frames: 4096 bytes of stereo are 2048 shorts
    // and at most 1024 frames, which are returned as 4096 bytes.
    const int frames =
        stb_vorbis_get_samples_short_interleaved(m_vorbis, channels, static_cast<short*>(buffer), bytes / 2);
    m_position += frames;
    if (frames == 0 || m_position >= m_format.sampleCount) {
        // Looping rewinds for the next call; this one returns what it has, which can be less than
        // was asked.
        if (m_loop)
            SeekToSample(0);
        else if (frames == 0)
            m_position = m_format.sampleCount; // the stream ended before its stated length
    }
    return frames * channels * 2;
}

int DecoderOggCursor::SeekToSample(std::int32_t sample) {
    if (!m_vorbis || sample > m_format.sampleCount || sample != 0) return -1;
    stb_vorbis_seek_start(m_vorbis);
    m_position = 0;
    return 0;
}

Decoder* CreateOggDecoder(const void*) { return new DecoderOgg(); }

} // namespace zud
