// The engine sound sets file "EngineSoundSets.bin": per set two arrays of engine layers, A (the
// engine under load) and B (without load). Little-endian:
//   u16 set count N; N directory entries of a u32 offset (counted from the end of the
//   directory) and 2 bytes not read; at each offset u32 A, u32 B, then A and B layers of
//   u32 sound id, int32 pitch reference revs, int32 low revs, int32 high revs.
// docs/race-sounds.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvik::io {
class IReadFile;
}

constexpr const char* kEngineSoundSetsFile = "EngineSoundSets.bin";
// The file is small; anything larger is not an engine sound sets file.
constexpr size_t kEngineSoundSetsMaxBytes = 1u << 20;

struct EngineSoundLayer {
    uint32_t soundId = 0;
    // 0 pitch reference revs, 1 low revs, 2 high revs.
    int32_t values[3] = {0, 0, 0};
};

struct EngineSoundSetData {
    std::vector<EngineSoundLayer> a;
    std::vector<EngineSoundLayer> b;
};

// Set setIndex of the file's bytes. False with the reason when the index is outside the sets,
// the directory or the set's layers do not fit in the bytes; out is then empty.
bool ReadEngineSoundSet(const uint8_t* data, size_t size, int32_t setIndex, EngineSoundSetData& out,
                        std::string* error);
// The whole file; false with the reason when it is missing, empty or too large.
bool ReadEngineSoundSetsFile(zorvik::io::IReadFile* file, std::vector<uint8_t>& bytes, std::string* error);
