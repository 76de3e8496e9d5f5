// Small writers of sound-engine input files (WAVE PCM and IMA ADPCM, ZIP-style sound
// archives), shared by the seed writer and the sound engine's tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zudfiles {

// Shifts and masks fix the byte order whatever the host's own: 0x1234 becomes 34 12. The braces
// make a two-character string, so a zero byte is kept and not taken as an end.
inline std::string le16(std::uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Low byte first, as in le16: 0x04034B50 becomes 50 4B 03 04.
inline std::string le32(std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

// A RIFF chunk; odd payloads get their pad byte.
inline std::string chunk(const char* id, const std::string& payload) {
    // Takes exactly four characters, so a shorter name must carry its own spaces, as "fmt " does.
    std::string c(id, 4);
    // The size leaves out the pad byte: a 5-byte payload writes 5 but takes 8 + 6 = 14 bytes in
    // the file.
    c += le32(static_cast<std::uint32_t>(payload.size()));
    c += payload;
    if (payload.size() & 1) c += '\0';
    return c;
}

// The size counts "WAVE" and the chunks, not the 8 bytes before them. A 24-byte fmt chunk and a
// 12-byte data chunk give 40 in a 48-byte file. The chunks must be padded already, as chunk()
// leaves them.
inline std::string riffWave(const std::string& chunks) {
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// The 16 bytes common to both WAVE kinds written here; the ADPCM writer appends its own. For
// 16-bit stereo PCM at 22050 Hz, blockAlign 4 gives a byte rate of 88200.
inline std::string fmtPayload(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t blockAlign,
                              std::uint16_t bits) {
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) + le16(bits);
}

inline std::string pcm16Bytes(const std::vector<std::int16_t>& samples) {
    std::string out(samples.size() * 2, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Going through unsigned keeps the two's complement bits for the shift: -2 becomes 0xFFFE,
        // stored as FE FF.
        const auto v = static_cast<std::uint16_t>(samples[i]);
        out[2 * i] = static_cast<char>(v & 0xFF);
        out[2 * i + 1] = static_cast<char>(v >> 8);
    }
    return out;
}

// Interleaved sine tone; each channel a little higher than the one before.
inline std::vector<std::int16_t> sineTone(std::uint32_t frames, int channels, std::uint32_t rate, double frequency,
                                          double amplitude = 12000.0) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * channels);
    // Channel ch plays frequency * (1 + 0.5 * ch), so 440 Hz in stereo gives 440 and 660. The
    // amplitude must stay within 32767, since the cast to 16 bits does not clamp.
    for (std::uint32_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            out[static_cast<std::size_t>(i) * channels + ch] = static_cast<std::int16_t>(
                std::lround(amplitude * std::sin(2.0 * 3.14159265358979323846 * frequency * (1.0 + 0.5 * ch) * i / rate)));
    return out;
}

inline std::string wavPcm16(int channels, std::uint32_t rate, const std::vector<std::int16_t>& samples) {
    // One frame is two bytes per channel. The samples must be interleaved and hold whole frames,
    // which is not checked.
    const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
    return riffWave(chunk("fmt ", fmtPayload(1, static_cast<std::uint16_t>(channels), rate, blockAlign, 16)) +
                    chunk("data", pcm16Bytes(samples)));
}

// IMA ADPCM encoder matching the decoder's block layout (4-byte header per channel,
// then 4 bytes per channel per 8 samples, low nibble first).
class ImaAdpcmEncoder {
public:
    // Each channel's header holds one whole sample, and every later byte holds two. Mono blocks of
    // 256 bytes give 252 * 2 + 1 = 505 samples. The bytes after the headers must be a multiple of
    // 4 * channels, because encode writes whole groups of 8 samples.
    static std::int32_t samplesPerBlock(int blockAlign, int channels) {
        return (blockAlign - 4 * channels) * 2 / channels + 1;
    }

    // Encodes interleaved samples into whole blocks (the last one padded with silence).
    // reconstruction, when given, receives what a decoder must output for the given samples.
    static std::string encode(const std::vector<std::int16_t>& samples, int channels, int blockAlign,
                              std::vector<std::int16_t>* reconstruction = nullptr) {
        const std::int32_t perBlock = samplesPerBlock(blockAlign, channels);
        // Samples of an incomplete last frame are dropped. Empty input gives no blocks at all.
        const std::size_t frames = samples.size() / channels;
        // Lives across blocks: the step index carries over from one block to the next, while the
        // prediction is set anew by each header.
        std::vector<State> state(channels);
        std::string out;
        out.reserve((frames / static_cast<std::size_t>(perBlock) + 1) * static_cast<std::size_t>(blockAlign));
        if (reconstruction) reconstruction->assign(samples.size() - samples.size() % channels, 0);
        // Frames past the input are padding and stay out of the reconstruction.
        auto keep = [&](std::size_t f, int ch, std::int32_t value) {
            if (reconstruction && f < frames) (*reconstruction)[f * channels + ch] = static_cast<std::int16_t>(value);
        };
        for (std::size_t start = 0; start < frames; start += perBlock) {
            auto at = [&](std::size_t f, int ch) -> std::int16_t {
                return f < frames ? samples[f * channels + ch] : 0;
            };
            for (int ch = 0; ch < channels; ++ch) {
                // The header carries this sample unchanged, so coding error does not build up from
                // block to block.
                state[ch].predicted = at(start, ch);
                keep(start, ch, state[ch].predicted);
                out += le16(static_cast<std::uint16_t>(state[ch].predicted));
                out += static_cast<char>(state[ch].index);
                out += '\0';
            }
            // The header's sample is taken off first: 505 samples give 63 groups of 8.
            const std::int32_t groups = (perBlock - 1) / 8;
            for (std::int32_t g = 0; g < groups; ++g)
                for (int ch = 0; ch < channels; ++ch)
                    for (int k = 0; k < 8; k += 2) {
                        const std::size_t f = start + 1 + g * 8 + k;
                        // The low nibble must be coded first: each call moves the state on, and a
                        // decoder replays the samples in that order.
                        const std::uint8_t lo = encodeSample(state[ch], at(f, ch));
                        keep(f, ch, state[ch].predicted);
                        const std::uint8_t hi = encodeSample(state[ch], at(f + 1, ch));
                        keep(f + 1, ch, state[ch].predicted);
                        out += static_cast<char>(lo | (hi << 4));
                    }
        }
        return out;
    }

private:
    struct State {
        std::int32_t predicted = 0;
        std::int32_t index = 0;
    };

    // The index must be 0 to 88. Nothing is checked here; encodeSample clamps it after each
    // sample.
    static std::int32_t step(std::int32_t index) {
        static const std::int16_t kSteps[89] = {
            7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
            31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
            130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
            544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
            2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
            9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
        return kSteps[index];
    }

    // Codes one sample in 4 bits and moves the state on as a decoder would. From prediction 0 and
    // index 0 (step 7), sample 10 takes 7, then 3, which gives code 6; the prediction becomes 0 +
    // 7 + 3 = 10 and the index 6.
    static std::uint8_t encodeSample(State& s, std::int16_t sample) {
        static const std::int8_t kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
        const std::int32_t st = step(s.index);
        std::int32_t diff = sample - s.predicted;
        std::uint8_t code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        if (diff >= st) { code |= 4; diff -= st; }
        if (diff >= st >> 1) { code |= 2; diff -= st >> 1; }
        if (diff >= st >> 2) code |= 1;
        // Track the decoder's prediction exactly.
        std::int32_t d = st >> 3;
        // Each part is shifted by itself, because a decoder's rounding must be met bit for bit;
        // one combined product could differ.
        if (code & 4) d += st;
        if (code & 2) d += st >> 1;
        if (code & 1) d += st >> 2;
        s.predicted += (code & 8) ? -d : d;
        if (s.predicted < -32768) s.predicted = -32768;
        if (s.predicted > 32767) s.predicted = 32767;
        // Small codes shorten the step by one place, large ones lengthen it by up to eight, so it
        // follows the signal's swings.
        s.index += kIndex[code];
        if (s.index < 0) s.index = 0;
        if (s.index > 88) s.index = 88;
        return code;
    }
};

// IMA ADPCM WAVE file; the fmt chunk carries the 4 extra bytes (cbSize, samples per block).
inline std::string wavImaAdpcm(int channels, std::uint32_t rate, int blockAlign, const std::string& blocks,
                               std::uint32_t factFrames, bool withFact = true) {
    const auto perBlock = static_cast<std::uint16_t>(ImaAdpcmEncoder::samplesPerBlock(blockAlign, channels));
    // The payload grows from 16 to 20 bytes. Channels and blockAlign must be the ones the blocks
    // were encoded with.
    std::string fmt = fmtPayload(17, static_cast<std::uint16_t>(channels), rate, static_cast<std::uint16_t>(blockAlign), 4) +
                      le16(2) + le16(perBlock);
    std::string chunks = chunk("fmt ", fmt);
    // Gives the frame count before padding: 600 mono frames in 256-byte blocks fill two blocks,
    // which decode to 1010.
    if (withFact) chunks += chunk("fact", le32(factFrames));
    chunks += chunk("data", blocks);
    return riffWave(chunks);
}

struct ZipMember {
    std::string name;
    std::string data;
    // Only written to the header; data goes out as it stands, so a compressing method needs data
    // already compressed.
    std::uint16_t method = 0;
    // Flag bit 3: CRC and sizes in 12 bytes after the extra field.
    bool descriptor = false;
    // Can be set to another value to write a record that does not start like a local header.
    std::uint32_t signature = 0x04034B50;
    std::string extra;
};

// Local records one after another, then a central-directory end record the index never reads.
inline std::string zipArchive(const std::vector<ZipMember>& members, bool withTrailer = true) {
    std::string out;
    for (const ZipMember& m : members) {
        const auto size = static_cast<std::uint32_t>(m.data.size());
        out += le32(m.signature);
        out += le16(20);
        out += le16(m.descriptor ? 0x0008 : 0);
        out += le16(m.method);
        out += le16(0) + le16(0);
        // The CRC field is zero with or without a descriptor; no checksum is computed here.
        out += le32(0);
        // Both size fields get the length of the stored bytes, whatever the method.
        out += le32(m.descriptor ? 0 : size);
        out += le32(m.descriptor ? 0 : size);
        out += le16(static_cast<std::uint16_t>(m.name.size()));
        out += le16(static_cast<std::uint16_t>(m.extra.size()));
        out += m.name;
        out += m.extra;
        if (m.descriptor) out += le32(0) + le32(size) + le32(size);
        out += m.data;
    }
    // The 4-byte signature and 18 zero bytes make a 22-byte end record that lists no entries and
    // has no comment.
    if (withTrailer) out += le32(0x06054B50) + std::string(18, '\0');
    return out;
}

} // namespace zudfiles
