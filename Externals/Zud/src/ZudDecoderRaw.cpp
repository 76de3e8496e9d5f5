/*
 * Passes PCM bytes from the input stream straight to the caller, in a format given when the
 * decoder is made. Decode copies, while DecodeDirect hands out pointers if the stream supports it;
 * both rewind the stream at its end when looping.
 */
#include "ZudDecoderRaw.h"

#include "ZudInputStream.h"

#include <climits>

namespace zud {

DecoderRaw::DecoderRaw(const SoundFormat* format) {
    if (format) m_format = *format;
}

DecoderCursor* DecoderRaw::CreateCursor(InputStream* stream) { return new DecoderRawCursor(this, stream, m_format); }

DecoderRawCursor::DecoderRawCursor(DecoderRaw* decoder, InputStream* stream, const SoundFormat& format)
    : DecoderCursor(decoder, stream) {
    m_format = format;
}

std::int32_t DecoderRawCursor::Decode(void* buffer, std::int32_t bytes) {
    if (!m_stream || !buffer || bytes <= 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int32_t done = 0;
    while (done < bytes) {
        const std::int32_t got = m_stream->Read(out + done, bytes - done);
        done += got;
        // Rewinding inside the loop fills the buffer across the loop point: with 10 bytes left and
        // 100 asked for, 10 come from the end and 90 from the start.
        if (m_loop && m_stream->IsEnd() && m_stream->Seek(0, 0) != 0) break;
        if (got <= 0) break;
    }
    return done;
}

std::int32_t DecoderRawCursor::DecodeDirect(void** buffer, std::int32_t bytes) {
    if (!m_stream || !buffer) return 0;
    if (!m_stream->SupportsDirectRead()) return DecoderCursor::DecodeDirect(buffer, bytes);
    const std::int32_t got = m_stream->ReadDirect(buffer, bytes);
    // A single pointer cannot span the loop point, so a looping call returns the rest and the next
    // one begins at the start.
    if (m_loop && m_stream->IsEnd()) m_stream->Seek(0, 0);
    return got;
}

bool DecoderRawCursor::IsPlaying() { return m_stream && !m_stream->IsEnd(); }

int DecoderRawCursor::SeekToSample(std::int32_t sample) {
    if (!m_stream || sample < 0 || sample > m_format.sampleCount) return -1;
    // Sample 1000 of 16-bit stereo lies at byte 1000 * 2 * 2 = 4000.
    const std::int64_t offset = static_cast<std::int64_t>(sample) * m_format.channels * (m_format.bitsPerSample / 8);
    if (offset < 0 || offset > INT32_MAX) return -1;
    return m_stream->Seek(static_cast<std::int32_t>(offset), 0) == 0 ? 0 : -1;
}

bool DecoderRawCursor::SupportsDirectDecode() { return m_stream && m_stream->SupportsDirectRead(); }

Decoder* CreateRawDecoder(const void* format) { return new DecoderRaw(static_cast<const SoundFormat*>(format)); }

} // namespace zud
