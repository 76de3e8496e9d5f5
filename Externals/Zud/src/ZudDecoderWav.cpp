/*
 * Reads RIFF WAVE files with PCM or IMA ADPCM samples. ParseWavHeader walks the chunks once and
 * records the format and a list of data chunks in a WavHeader that belongs to the decoder.
 * CreateCursor picks a sample cursor by format tag and wraps it in a DecoderWavCursor, which
 * forwards its calls. The sample cursors keep pointers to the shared header and its chunk list, so
 * the decoder has to outlive them.
 */
#include "ZudDecoderWav.h"

#include "ZudBytes.h"
#include "ZudDataSource.h"
#include "ZudInputStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace zud {

namespace {

bool idIs(const void* id, const char* four) { return std::memcmp(id, four, 4) == 0; }

// Total bytes of the stream, -1 when it has no source.
std::int64_t streamSize(InputStream* stream) {
    return stream->GetSource() ? stream->GetSource()->GetSize() : -1;
}

// Skips n bytes forward; a skip past the end lands on the end.
bool skipForward(InputStream* stream, std::uint32_t n) {
    if (n == 0) return true;
    const std::int64_t size = streamSize(stream);
    const std::int32_t pos = stream->Tell();
    if (pos < 0) return false;
    const std::int64_t left = size >= 0 ? size - pos : static_cast<std::int64_t>(INT32_MAX) - pos;
    // A size reaching past the end is taken as the end, so a file with an oversized last chunk
    // still parses. Without a known stream size the limit is the 32-bit range, and such a skip
    // fails.
    if (static_cast<std::int64_t>(n) >= left) return stream->Seek(0, 2) == 0 && size >= 0;
    return stream->Seek(static_cast<std::int32_t>(n), 1) == 0;
}

} // namespace

// Frees the chunk list, so no sample cursor that points into it may still be in use.
void WavHeader::Clear() {
    while (dataChunks) {
        WavDataChunk* next = dataChunks->next;
        delete dataChunks;
        dataChunks = next;
    }
    std::memset(riffId, 0, sizeof riffId);
    riffSize = 0;
    std::memset(formType, 0, sizeof formType);
    std::memset(fmtId, 0, sizeof fmtId);
    fmtSize = 0;
    formatTag = channels = 0;
    sampleRate = byteRate = 0;
    blockAlign = bitsPerSample = 0;
    std::memset(dataId, 0, sizeof dataId);
    currentDataChunkSize = 0;
    std::memset(factId, 0, sizeof factId);
    factSize = factSampleCount = 0;
}

bool WavHeader::IsRiffWave() const { return idIs(riffId, "RIFF") && idIs(formType, "WAVE"); }

// Returns true for non-null arguments even when the stream is not a WAVE file; callers ask
// IsRiffWave afterwards. The stream's position is put back at the end.
bool ParseWavHeader(InputStream* stream, WavHeader* header) {
    if (!stream || !header) return false;
    header->Clear();
    const std::int32_t remembered = stream->Tell();
    const std::int64_t size = streamSize(stream);
    // Points at the link to fill next, so chunks are appended in file order, the order in which
    // they are played.
    WavDataChunk** tail = &header->dataChunks;

    if (stream->Seek(0, 0) == 0) {
        bool first = true;
        while (!stream->IsEnd()) {
            std::int32_t pos = stream->Tell();
            if (pos < 0) break;
            // Chunks start at even offsets.
            if (pos & 1) {
                if (stream->Seek(1, 1) != 0) break;
                ++pos;
            }
            std::uint8_t chunk[8];
            if (stream->Read(chunk, 8) < 8) break;
            const std::uint32_t chunkSize = le32(chunk + 4);
            bool ok = true;
            if (idIs(chunk, "RIFF")) {
                std::memcpy(header->riffId, chunk, 4);
                header->riffSize = chunkSize;
                // Just the form type is read and the RIFF size is not skipped, because the chunks
                // that follow lie inside it.
                ok = stream->Read(header->formType, 4) == 4;
            } else if (idIs(chunk, "fmt ")) {
                std::memcpy(header->fmtId, chunk, 4);
                header->fmtSize = chunkSize;
                // Zeroed first, so fields that the stream is too short to fill read as 0.
                std::uint8_t f[16] = {};
                stream->Read(f, 16);
                header->formatTag = le16(f);
                header->channels = le16(f + 2);
                header->sampleRate = le32(f + 4);
                header->byteRate = le32(f + 8);
                header->blockAlign = le16(f + 12);
                header->bitsPerSample = le16(f + 14);
                // Longer format chunks carry extra fields that are not used here; a size of 20
                // skips 4 bytes.
                if (chunkSize > 16) ok = skipForward(stream, chunkSize - 16);
            } else if (idIs(chunk, "fact")) {
                std::memcpy(header->factId, chunk, 4);
                header->factSize = chunkSize;
                std::uint8_t c[4] = {};
                stream->Read(c, 4);
                header->factSampleCount = le32(c);
                if (chunkSize > 4) ok = skipForward(stream, chunkSize - 4);
            } else if (idIs(chunk, "data")) {
                std::memcpy(header->dataId, chunk, 4);
                auto* node = new WavDataChunk();
                // This is the position of the chunk's header; the samples begin 8 bytes later,
                // which NextDataChunk adds.
                node->offset = pos;
                node->size = chunkSize;
                // A chunk cannot hold more than the stream has after its header.
                if (size >= 0) {
                    // In a stream of 1000 bytes, a data chunk at 36 that claims 5000 bytes is cut
                    // to 1000 - 44 = 956.
                    const std::int64_t available = std::max<std::int64_t>(0, size - (static_cast<std::int64_t>(pos) + 8));
                    if (static_cast<std::int64_t>(node->size) > available) node->size = static_cast<std::uint32_t>(available);
                }
                *tail = node;
                tail = &node->next;
                ok = skipForward(stream, chunkSize);
            } else {
                ok = skipForward(stream, chunkSize);
            }
            if (!ok) break;
            // A file that does not open with RIFF is given up after one chunk; riffId stays zero,
            // so IsRiffWave is false.
            if (first && !idIs(chunk, "RIFF")) break;
            first = false;
        }
    }
    if (remembered >= 0) stream->Seek(remembered, 0);
    return true;
}

// Moves to the next chunk, or to the first when m_chunk is null, and places the stream on its
// samples. Returns 1 when it moved, 0 when the list is at its end and -1 when the seek failed.
int WavSampleCursor::NextDataChunk() {
    m_chunk = m_chunk ? m_chunk->next : m_header->dataChunks;
    if (!m_chunk) {
        m_header->currentDataChunkSize = 0;
        return 0;
    }
    m_header->currentDataChunkSize = m_chunk->size;
    const std::int64_t start = static_cast<std::int64_t>(m_chunk->offset) + 8;
    if (!m_stream || start > INT32_MAX || m_stream->Seek(static_cast<std::int32_t>(start), 0) != 0) return -1;
    return 1;
}

WavPcmCursor::WavPcmCursor(InputStream* stream, WavHeader* header) : WavSampleCursor(stream, header) {
    const std::int32_t channels = header->channels;
    const std::int32_t bytesPerSample = header->bitsPerSample / 8;
    // An early return leaves m_format without channels, by which CreateCursor recognises an
    // unusable cursor and deletes it.
    if (channels < 1 || bytesPerSample < 1 || header->blockAlign < 1 || header->sampleRate > INT32_MAX) return;
    m_blockAlign = header->blockAlign;
    m_frameBytes = channels * bytesPerSample;
    std::uint64_t total = 0;
    // The length covers all data chunks: 4000 and 2000 bytes of 16-bit stereo make 6000 / 4 = 1500
    // frames. The sum is 64-bit because several u32 sizes can exceed 32 bits.
    for (const WavDataChunk* c = header->dataChunks; c; c = c->next) total += c->size;
    const std::uint64_t count = total / static_cast<std::uint64_t>(m_frameBytes);
    m_format.channels = channels;
    m_format.sampleRate = static_cast<std::int32_t>(header->sampleRate);
    m_format.bitsPerSample = header->bitsPerSample;
    m_format.sampleCount = count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
    NextDataChunk();
}

std::int32_t WavPcmCursor::Read(void* buffer, std::int32_t bytes) {
    if (!m_stream || !buffer || m_format.sampleCount <= 0 || bytes <= 0) return 0;
    if (m_position >= m_format.sampleCount) {
        // Reached at the end of the samples, for instance when looping was switched on after the
        // last Read.
        if (!m_loop || SeekToSample(0) != 0) return 0;
    }
    if (!m_chunk || m_bytesReadInChunk >= m_chunk->size) {
        if (NextDataChunk() < 0) return 0;
        m_bytesReadInChunk = 0;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Requests are cut to whole blocks: 1023 bytes with a block of 4 become 1020, so a frame is
    // not split between calls.
    const std::int32_t want = bytes - bytes % m_blockAlign;
    std::int32_t done = 0;
    while (done < want && m_chunk) {
        const std::uint32_t left = m_chunk->size - m_bytesReadInChunk;
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::uint32_t>(left, static_cast<std::uint32_t>(want - done)));
        std::int32_t got = 0;
        // A data chunk of size 0 reads nothing and falls through to the step that moves to the
        // next chunk.
        if (n > 0) {
            got = m_stream->Read(out + done, n);
            if (got <= 0) break;
            done += got;
            m_bytesReadInChunk += static_cast<std::uint32_t>(got);
            m_position += got / m_frameBytes;
        }
        // Going on within the same call makes a file with several data chunks play without a gap.
        if (m_bytesReadInChunk >= m_chunk->size && m_position < m_format.sampleCount) {
            const int moved = NextDataChunk();
            m_bytesReadInChunk = 0;
            if (moved < 0) break;
            if (moved == 0) {
                if (!m_loop) {
                    // The list can end before the count is reached: two chunks of 6 bytes make 12
                    // / 4 = 3 frames in total, but add 1 frame each here. Setting the position to
                    // the end makes HasMore false.
                    m_position = m_format.sampleCount;
                    break;
                }
                if (SeekToSample(0) != 0) break;
            }
            continue;
        }
        if (m_position >= m_format.sampleCount) {
            if (!m_loop || SeekToSample(0) != 0) break;
        }
    }
    return done;
}

// Starts again at the first chunk and walks forward. With chunks of 1000 and 500 frames, sample
// 1200 passes the first and skips 200 frames in the second, 800 bytes for a block of 4. A sample
// equal to the count is allowed and leaves the cursor at the end.
int WavPcmCursor::SeekToSample(std::int32_t sample) {
    if (!m_stream || sample < 0 || sample > m_format.sampleCount || m_blockAlign < 1) return -1;
    m_position = 0;
    m_chunk = nullptr;
    m_bytesReadInChunk = 0;
    if (NextDataChunk() < 0) return -1;
    std::int32_t n = sample;
    while (n > 0 && m_chunk) {
        const std::int64_t frames = m_chunk->size / static_cast<std::uint32_t>(m_blockAlign);
        if (n < frames) {
            const std::int64_t skip = static_cast<std::int64_t>(n) * m_blockAlign;
            // The seek is relative, as NextDataChunk has just put the stream on the chunk's first
            // sample.
            if (skip > INT32_MAX || m_stream->Seek(static_cast<std::int32_t>(skip), 1) != 0) return -1;
            m_position += n;
            m_bytesReadInChunk = static_cast<std::uint32_t>(skip);
            break;
        }
        m_position += static_cast<std::int32_t>(frames);
        n -= static_cast<std::int32_t>(frames);
        if (NextDataChunk() < 0) return -1;
        m_bytesReadInChunk = 0;
    }
    return 0;
}

bool WavPcmCursor::HasMore() { return m_stream && m_position < m_format.sampleCount; }

WavImaAdpcmCursor::WavImaAdpcmCursor(InputStream* stream, WavHeader* header) : WavSampleCursor(stream, header) {
    const std::int32_t channels = header->channels;
    const std::int32_t blockAlign = header->blockAlign;
    if (!stream || channels < 1 || channels > kImaAdpcmMaxChannels || header->sampleRate > INT32_MAX) return;
    const std::int32_t perBlock = ImaAdpcmSamplesPerBlock(blockAlign, channels);
    if (perBlock < 1) return;
    // This cursor plays the first data chunk; later positions are computed from m_dataStart and do
    // not move to another chunk.
    if (NextDataChunk() < 0) return;
    m_dataStart = stream->Tell();
    if (m_dataStart < 0) return;
    // A 4-bit code becomes a 16-bit sample, so four times the block size has room for a decoded
    // block.
    m_decoded = static_cast<std::int16_t*>(ZudAlloc(4 * static_cast<std::size_t>(blockAlign)));
    m_block = static_cast<std::uint8_t*>(ZudAlloc(static_cast<std::size_t>(blockAlign)));
    if (!m_decoded || !m_block) return;
    m_blockAlign = blockAlign;
    m_samplesPerBlock = perBlock;
    m_format.channels = channels;
    m_format.sampleRate = static_cast<std::int32_t>(header->sampleRate);
    m_format.bitsPerSample = 16;
    // The length comes from the fact chunk. Without one the count is 0 and Read delivers nothing.
    m_format.sampleCount =
        header->factSampleCount > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(header->factSampleCount);
}

WavImaAdpcmCursor::~WavImaAdpcmCursor() {
    ZudFree(m_decoded);
    ZudFree(m_block);
}

// Reads and decodes the block at the stream's position; blockStart is the number of its first
// sample.
std::int32_t WavImaAdpcmCursor::DecodeBlock(std::int32_t blockStart) {
    // Emptied first, so that a failed read leaves no old samples to deliver.
    m_buffered = 0;
    const std::int64_t left = static_cast<std::int64_t>(ChunkSize()) - m_bytesConsumed;
    // The last block of the chunk may be shorter than the others.
    const std::int32_t toRead = static_cast<std::int32_t>(std::min<std::int64_t>(m_blockAlign, left));
    if (toRead <= 0) return 0;
    const std::int32_t got = m_stream->Read(m_block, toRead);
    if (got <= 0) return 0;
    m_bytesConsumed += static_cast<std::uint32_t>(got);
    // Padding in the last block is not played: with 1000 samples and 505 per block, the second
    // block gives at most 495.
    const std::int32_t maxFrames = std::min(m_samplesPerBlock, m_format.sampleCount - blockStart);
    m_buffered = DecodeImaAdpcmBlock(m_block, got, m_format.channels, m_state, m_decoded, maxFrames);
    return m_buffered;
}

std::int32_t WavImaAdpcmCursor::Read(void* buffer, std::int32_t bytes) {
    if (!m_decoded || !buffer || bytes <= 0 || m_format.sampleCount <= 0) return 0;
    const std::int32_t channels = m_format.channels;
    const std::int32_t frameBytes = channels * 2;
    std::int32_t wanted = bytes / frameBytes;
    std::int32_t copied = 0;
    auto* out = static_cast<std::int16_t*>(buffer);
    while (wanted > 0) {
        if (m_delivered >= m_buffered) {
            // A new block is needed just when the previous one is used up, so m_position stands at
            // a block's first sample here.
            if (m_position >= m_format.sampleCount || DecodeBlock(m_position) == 0) break;
            m_delivered = 0;
        }
        const std::int32_t n = std::min(wanted, m_buffered - m_delivered);
        std::memcpy(out + static_cast<std::size_t>(copied) * channels,
                    m_decoded + static_cast<std::size_t>(m_delivered) * channels,
                    static_cast<std::size_t>(n) * frameBytes);
        m_delivered += n;
        m_position += n;
        copied += n;
        wanted -= n;
        // Playback ends at the stated count or when the chunk's bytes are used up, whichever comes
        // first. When looping, SeekToSample has already decoded the first block, so the loop goes
        // on copying.
        if (m_position >= m_format.sampleCount || (m_bytesConsumed >= ChunkSize() && m_delivered >= m_buffered)) {
            if (!m_loop || SeekToSample(0) != 0) break;
        }
    }
    return copied * frameBytes;
}

// A block can be decoded only from its beginning, so the seek goes to the block and skips inside
// the decoded samples. With 505 samples and 256 bytes per block, sample 1200 is in block 2, at
// byte 512, with 1200 - 1010 = 190 samples skipped. Unlike in the PCM cursor, the sample count
// itself is refused.
int WavImaAdpcmCursor::SeekToSample(std::int32_t sample) {
    if (!m_decoded || sample < 0 || sample >= m_format.sampleCount) return -1;
    const std::int32_t block = sample / m_samplesPerBlock;
    const std::int64_t consumed = static_cast<std::int64_t>(block) * m_blockAlign;
    if (consumed + m_dataStart > INT32_MAX) return -1;
    if (m_stream->Seek(static_cast<std::int32_t>(m_dataStart + consumed), 0) != 0) return -1;
    m_bytesConsumed = static_cast<std::uint32_t>(consumed);
    m_delivered = sample - block * m_samplesPerBlock;
    m_position = sample;
    // Must follow the update of m_bytesConsumed, from which DecodeBlock works out how much it may
    // read.
    DecodeBlock(block * m_samplesPerBlock);
    return 0;
}

bool WavImaAdpcmCursor::HasMore() {
    return m_decoded && m_position < m_format.sampleCount &&
           (m_bytesConsumed < ChunkSize() || m_delivered < m_buffered);
}

DecoderWav::~DecoderWav() {
    m_header.Clear();
    m_needsParse = true;
}

// The header is parsed from the first stream and reused, so later cursors need streams of the same
// file. A cursor is returned in every case; for other formats it has no sample cursor and Decode
// gives 0.
DecoderCursor* DecoderWav::CreateCursor(InputStream* stream) {
    WavSampleCursor* samples = nullptr;
    bool parsed = !m_needsParse;
    if (!parsed && ParseWavHeader(stream, &m_header)) {
        m_needsParse = false;
        parsed = true;
    }
    if (parsed && stream && m_header.IsRiffWave()) {
        if (m_header.formatTag == 17)
            samples = new WavImaAdpcmCursor(stream, &m_header);
        else if (m_header.formatTag == 1)
            samples = new WavPcmCursor(stream, &m_header);
        if (samples && samples->GetFormat().channels < 1) {
            delete samples;
            samples = nullptr;
        }
    }
    // The new cursor takes ownership of samples and deletes it in its destructor.
    return new DecoderWavCursor(this, stream, samples);
}

DecoderWavCursor::DecoderWavCursor(DecoderWav* decoder, InputStream* stream, WavSampleCursor* samples)
    : DecoderCursor(decoder, stream), m_samples(samples) {
    if (m_samples) m_format = m_samples->GetFormat();
}

DecoderWavCursor::~DecoderWavCursor() { delete m_samples; }

std::int32_t DecoderWavCursor::Decode(void* buffer, std::int32_t bytes) {
    return m_samples ? m_samples->Read(buffer, bytes) : 0;
}

bool DecoderWavCursor::IsPlaying() { return m_samples && m_samples->HasMore(); }

int DecoderWavCursor::SeekToSample(std::int32_t sample) { return m_samples ? m_samples->SeekToSample(sample) : -1; }

void DecoderWavCursor::SetLoop(bool loop) {
    DecoderCursor::SetLoop(loop);
    // Wrapping around happens inside the sample cursor's Read, so it needs the flag as well.
    if (m_samples) m_samples->SetLoop(loop);
}

Decoder* CreateWavDecoder(const void*) { return new DecoderWav(); }

} // namespace zud
