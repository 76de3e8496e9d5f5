/*
 * Decodes Musepack audio to 16-bit PCM with libmpcdec, which reads the input stream through the
 * callbacks defined here. The cursor's constructor connects the stream, opens the demuxer and
 * fills in the format; a failure leaves the demuxer null and the format zero, and Decode then
 * returns 0. Decode has the library fill the float frame buffer and Deliver converts from it, so a
 * frame that does not fit the caller's buffer is finished by the next call.
 */
#include "ZudDecoderMpc.h"

#include "ZudAllocTagged.h"
#include "ZudDataSource.h"
#include "ZudInputStream.h"

#include <algorithm>
#include <climits>

namespace zud {

namespace {

static_assert(sizeof(MPC_SAMPLE_FORMAT) == sizeof(float), "libmpcdec built with float samples");
// Capacity in single samples, counted over all channels together.
constexpr std::int32_t kFrameBufferSamples =
    static_cast<std::int32_t>(DecoderMpcCursor::kFrameBufferBytes / sizeof(MPC_SAMPLE_FORMAT));

InputStream* streamOf(mpc_reader* reader) { return static_cast<InputStream*>(reader->data); }

mpc_int32_t readerRead(mpc_reader* reader, void* buffer, mpc_int32_t size) {
    InputStream* stream = streamOf(reader);
    if (!stream || size <= 0) return 0;
    return stream->Read(buffer, size);
}

mpc_bool_t readerSeek(mpc_reader* reader, mpc_int32_t offset) {
    InputStream* stream = streamOf(reader);
    return stream && stream->Seek(offset, 0) == 0;
}

mpc_int32_t readerTell(mpc_reader* reader) {
    InputStream* stream = streamOf(reader);
    return stream ? stream->Tell() : 0;
}

mpc_int32_t readerGetSize(mpc_reader* reader) {
    InputStream* stream = streamOf(reader);
    return stream && stream->GetSource() ? stream->GetSource()->GetSize() : 0;
}

mpc_bool_t readerCanSeek(mpc_reader*) { return MPC_TRUE; }

std::int16_t toPcm16(float v) {
    // Full scale is 32768, so 0.5 gives 16384 and 1.0 is clamped to 32767. The limits and the NaN
    // test come before the cast, which is undefined for values that do not fit.
    const float s = v * 32768.0f;
    if (s >= 32767.0f) return 32767;
    if (s <= -32768.0f) return -32768;
    if (s != s) return 0;
    return static_cast<std::int16_t>(s);
}

} // namespace

DecoderCursor* DecoderMpc::CreateCursor(InputStream* stream) { return new DecoderMpcCursor(this, stream); }

DecoderMpcCursor::DecoderMpcCursor(DecoderMpc* decoder, InputStream* stream) : DecoderCursor(decoder, stream) {
    // The callbacks and the stream must be in place before mpc_demux_init, which already reads
    // through them.
    m_reader.read = readerRead;
    m_reader.seek = readerSeek;
    m_reader.tell = readerTell;
    m_reader.get_size = readerGetSize;
    m_reader.canseek = readerCanSeek;
    m_reader.data = stream;
    if (!stream) return;
    // The library's own allocations use the C heap: Debian's build has no allocation hook.
    m_frameBuffer = static_cast<MPC_SAMPLE_FORMAT*>(ZudAllocTagged(kFrameBufferBytes, __FILE__, __func__));
    if (!m_frameBuffer) return;
    m_demux = mpc_demux_init(&m_reader);
    if (!m_demux) return;
    mpc_streaminfo info{};
    mpc_demux_get_info(m_demux, &info);
    const mpc_int64_t length = mpc_streaminfo_get_length_samples(&info);
    if (info.channels < 1 || info.channels > 2 || info.sample_freq == 0 || info.sample_freq > INT32_MAX ||
        length <= 0 || length > INT32_MAX) {
        // A null demuxer marks the cursor as unusable, so neither Decode nor the destructor
        // touches it again.
        mpc_demux_exit(m_demux);
        m_demux = nullptr;
        return;
    }
    const std::int32_t override = decoder ? decoder->GetSampleRateOverride() : -1;
    m_format.channels = static_cast<std::int32_t>(info.channels);
    // An override changes only the rate that is reported; the samples are not resampled.
    m_format.sampleRate = override > 0 ? override : static_cast<std::int32_t>(info.sample_freq);
    m_format.bitsPerSample = 16;
    m_format.sampleCount = static_cast<std::int32_t>(length);
}

DecoderMpcCursor::~DecoderMpcCursor() {
    if (m_demux) mpc_demux_exit(m_demux);
    ZudFreeTagged(m_frameBuffer);
}

std::int32_t DecoderMpcCursor::Deliver(std::int16_t* out, std::int32_t frames) {
    const std::int32_t channels = m_format.channels;
    // Hands out no more than what is left of the current frame; Decode loops for the rest.
    const std::int32_t n = std::min(frames, m_decodedFrames - m_deliveredFrames);
    if (n <= 0) return 0;
    const MPC_SAMPLE_FORMAT* in = m_frameBuffer + static_cast<std::size_t>(m_deliveredFrames) * channels;
    for (std::int32_t i = 0; i < n * channels; ++i) out[i] = toPcm16(in[i]);
    m_deliveredFrames += n;
    m_position += n;
    return n;
}

bool DecoderMpcCursor::RestartLibrary() {
    // The counters are reset only after a successful seek. Clearing both frame counts discards
    // what is left in the buffer, so the next pass decodes a fresh frame.
    if (mpc_demux_seek_sample(m_demux, 0) != MPC_STATUS_OK) return false;
    m_position = 0;
    m_decodedFrames = 0;
    m_deliveredFrames = 0;
    return true;
}

std::int32_t DecoderMpcCursor::Decode(void* buffer, std::int32_t bytes) {
    if (!m_demux || !buffer || bytes <= 0) return 0;
    const std::int32_t channels = m_format.channels;
    auto* out = static_cast<std::int16_t*>(buffer);
    // Counts whole frames of two bytes per channel: 4099 bytes of stereo give 1024 frames, and the
    // last 3 bytes stay unwritten. The division is sound because an open demuxer implies one or
    // two channels.
    std::int32_t wanted = bytes / (channels * 2);
    std::int32_t delivered = 0;
    while (wanted > 0) {
        if (m_position >= m_format.sampleCount && (!m_loop || !RestartLibrary())) break;
        if (m_deliveredFrames >= m_decodedFrames) {
            mpc_frame_info frame{};
            frame.buffer = m_frameBuffer;
            if (mpc_demux_decode(m_demux, &frame) != MPC_STATUS_OK || frame.bits == -1 || frame.samples == 0) {
                // The stream ended before its stated length: end here, or restart when looping.
                if (m_loop)
                    RestartLibrary();
                else
                    m_position = m_format.sampleCount;
                // Leaving even after a restart returns a short count, and keeps a stream that
                // yields no frames from looping forever.
                break;
            }
            // Limits the frame count to what the buffer can hold for this number of channels.
            m_decodedFrames = std::min(static_cast<std::int32_t>(frame.samples), kFrameBufferSamples / channels);
            m_deliveredFrames = 0;
        }
        const std::int32_t n = Deliver(out + static_cast<std::size_t>(delivered) * channels, wanted);
        delivered += n;
        wanted -= n;
    }
    return delivered * channels * 2;
}

Decoder* CreateMpcDecoder(const void* sampleRateOverride) {
    const auto* rate = static_cast<const std::int32_t*>(sampleRateOverride);
    // Without a parameter the rate is -1, and the cursor then keeps the stream's own rate, as it
    // does for any value that is not positive.
    return new DecoderMpc(rate ? *rate : -1);
}

} // namespace zud
