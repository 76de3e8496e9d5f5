// Fuzz target: IMA ADPCM block decoding. Input: channels (1 byte), block align
// (2 bytes, little-endian), then blocks of that size (the last one may be short).
#include "ZudImaAdpcm.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::int32_t channels = data[0];
    const std::int32_t blockAlign = data[1] | (data[2] << 8);
    data += 3;
    size -= 3;
    const std::int32_t perBlock = zud::ImaAdpcmSamplesPerBlock(blockAlign, channels);
    if (perBlock < 1) {
        zud::ImaAdpcmChannelState state[zud::kImaAdpcmMaxChannels];
        std::int16_t out[zud::kImaAdpcmMaxChannels] = {};
        zud::DecodeImaAdpcmBlock(data, static_cast<std::int32_t>(size > 64 ? 64 : size), channels, state, out, 1);
        return 0;
    }
    // The decoded-block buffer of the WAV cursor: 4 x block align bytes.
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(blockAlign));
    zud::ImaAdpcmChannelState state[zud::kImaAdpcmMaxChannels];
    for (std::size_t at = 0; at < size; at += static_cast<std::size_t>(blockAlign)) {
        const std::size_t left = size - at;
        const auto bytes = static_cast<std::int32_t>(left < static_cast<std::size_t>(blockAlign) ? left : blockAlign);
        const std::int32_t frames = zud::DecodeImaAdpcmBlock(data + at, bytes, channels, state, out.data(), perBlock);
        if (frames < 0 || frames > perBlock) __builtin_trap();
        for (std::int32_t ch = 0; ch < channels && ch < zud::kImaAdpcmMaxChannels; ++ch)
            if (state[ch].stepIndex > 88) __builtin_trap();
    }
    return 0;
}
