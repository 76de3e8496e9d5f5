/*
 * Expands blocks of 4-bit codes into interleaved 16-bit samples. A block opens with a header per
 * channel that reloads that channel's prediction and step index, so a block decodes without the
 * one before it and the caller's states need no setup. After that each code moves its channel's
 * state on by one sample, so the codes must be taken in order.
 */
#include "ZudImaAdpcm.h"

namespace zud {

namespace {

constexpr std::int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr std::int8_t kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// The low three bits add step, step/2 and step/4 to a base of step/8; bit 3 subtracts the sum
// instead of adding it. From a prediction of 0 at index 0, code 7 gives 0 + 7 + 3 + 1 = 11 and
// raises the index to 8, where the step is 16. Both results are clamped, so the index stays inside
// the table.
std::int16_t decodeCode(ImaAdpcmChannelState& s, std::uint8_t code) {
    const std::int32_t step = kStepTable[s.stepIndex];
    std::int32_t diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    std::int32_t p = s.predicted;
    p = (code & 8) ? p - diff : p + diff;
    if (p < -32768) p = -32768;
    if (p > 32767) p = 32767;
    s.predicted = static_cast<std::int16_t>(p);
    std::int32_t index = s.stepIndex + kIndexTable[code & 15];
    if (index < 0) index = 0;
    if (index > 88) index = 88;
    s.stepIndex = static_cast<std::uint8_t>(index);
    return s.predicted;
}

} // namespace

std::int32_t ImaAdpcmSamplesPerBlock(std::int32_t blockAlign, std::int32_t channels) {
    if (channels < 1 || blockAlign < 4 * channels) return 0;
    // A 36-byte mono block gives 32 * 2 / 1 + 1 = 65; the extra frame is the sample held in the
    // header.
    return (blockAlign - 4 * channels) * 2 / channels + 1;
}

std::int32_t DecodeImaAdpcmBlock(const std::uint8_t* block, std::int32_t bytes, std::int32_t channels,
                                 ImaAdpcmChannelState* states, std::int16_t* out, std::int32_t maxFrames) {
    if (!block || !states || !out || channels < 1 || channels > kImaAdpcmMaxChannels || bytes < 4 * channels ||
        maxFrames < 1)
        return 0;
    for (std::int32_t ch = 0; ch < channels; ++ch) {
        const std::uint8_t* h = block + 4 * ch;
        states[ch].predicted = static_cast<std::int16_t>(h[0] | (h[1] << 8));
        // Indices past the table's end are taken as its last entry.
        states[ch].stepIndex = h[2] > 88 ? 88 : h[2];
        out[ch] = states[ch].predicted;
    }
    // Trailing bytes that don't fill a group for every channel are ignored.
    const std::int32_t groups = (bytes - 4 * channels) / (4 * channels);
    std::int32_t frames = 1 + 8 * groups;
    if (frames > maxFrames) frames = maxFrames;

    const std::uint8_t* data = block + 4 * channels;
    for (std::int32_t g = 0; g < groups; ++g) {
        const std::int32_t first = 1 + 8 * g;
        if (first >= frames) break;
        for (std::int32_t ch = 0; ch < channels; ++ch) {
            const std::uint8_t* group = data + (g * channels + ch) * 4;
            for (std::int32_t k = 0; k < 8; ++k) {
                const std::uint8_t byte = group[k >> 1];
                const std::uint8_t code = (k & 1) ? (byte >> 4) : (byte & 15);
                const std::int16_t sample = decodeCode(states[ch], code);
                const std::int32_t frame = first + k;
                // When maxFrames cuts a group short, the rest of its codes still update the state
                // but aren't stored.
                if (frame < frames) out[frame * channels + ch] = sample;
            }
        }
    }
    return frames;
}

} // namespace zud
