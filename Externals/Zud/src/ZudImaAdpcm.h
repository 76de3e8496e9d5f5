// IMA ADPCM block decoding (the published algorithm, 89-entry step table).
#pragma once

#include <cstdint>

namespace zud {

constexpr std::int32_t kImaAdpcmMaxChannels = 8;

struct ImaAdpcmChannelState {
    std::int16_t predicted = -1;
    std::uint8_t stepIndex = 0;
};

// Frames per block: (block align - 4 x channels) x 2 / channels + 1; 0 for impossible layouts.
std::int32_t ImaAdpcmSamplesPerBlock(std::int32_t blockAlign, std::int32_t channels);

// Decodes one block of interleaved channels: a 4-byte header per channel, then groups of
// 4 bytes per channel (8 codes, low nibble first). Writes at most maxFrames interleaved
// frames of 16-bit samples to out; returns the frames written.
std::int32_t DecodeImaAdpcmBlock(const std::uint8_t* block, std::int32_t bytes, std::int32_t channels,
                                 ImaAdpcmChannelState* states, std::int16_t* out, std::int32_t maxFrames);

} // namespace zud
