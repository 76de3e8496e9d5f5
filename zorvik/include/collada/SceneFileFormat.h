// Layout of the scene-file container (".bdae"), shared by the engine's reader and the content
// tool's writer:
//   16-byte header: "ZSC1", version (major << 16 | minor), JSON chunk length, binary chunk length,
//                   each a little-endian 32-bit word;
//   the JSON chunk (UTF-8), zero bytes up to the next multiple of 16, then the binary chunk,
//   which ends the file.
// A binary range named by the JSON is {"offset", "length"} inside the binary chunk.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::collada {

inline constexpr char kSceneFileMagic[4] = {'Z', 'S', 'C', '1'};
inline constexpr u32 kSceneFileHeaderSize = 16;
inline constexpr u32 kSceneFileChunkAlignment = 16;
inline constexpr u32 kSceneFileVersionMajor = 1;
inline constexpr u32 kSceneFileVersionMinor = 0;
inline constexpr u32 kSceneFileVersion = kSceneFileVersionMajor << 16 | kSceneFileVersionMinor;

// Chunk sizes above these are refused before anything is allocated.
inline constexpr u32 kSceneFileMaxJsonSize = 64u << 20;
inline constexpr u32 kSceneFileMaxBinarySize = 1u << 30;
// JSON nesting allowed by the reader; the documents need far less.
inline constexpr u32 kSceneFileMaxJsonDepth = 64;

struct SSceneFileHeader {
    u32 Version = 0;
    u32 JsonSize = 0;
    u32 BinarySize = 0;

    u32 getMajor() const { return Version >> 16; }
    u32 getMinor() const { return Version & 0xFFFF; }
    // Offset of the binary chunk: the header and the JSON chunk rounded up to the alignment.
    u64 getBinaryOffset() const {
        const u64 end = kSceneFileHeaderSize + static_cast<u64>(JsonSize);
        return (end + kSceneFileChunkAlignment - 1) / kSceneFileChunkAlignment * kSceneFileChunkAlignment;
    }
    u64 getFileSize() const { return getBinaryOffset() + BinarySize; }
};

inline u32 readSceneFileWord(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

// Checks the header and the chunk layout of a whole file in memory; null when they are sound,
// otherwise the reason (static text). The version's major number must be ours; any minor is read.
inline const char* checkSceneFileLayout(const u8* data, u64 size, SSceneFileHeader& header) {
    if (!data || size < kSceneFileHeaderSize) return "file shorter than its header";
    for (u32 i = 0; i < 4; ++i)
        if (static_cast<char>(data[i]) != kSceneFileMagic[i]) return "not a scene file (bad magic)";
    header.Version = readSceneFileWord(data + 4);
    header.JsonSize = readSceneFileWord(data + 8);
    header.BinarySize = readSceneFileWord(data + 12);
    if (header.getMajor() != kSceneFileVersionMajor) return "unsupported scene file version";
    if (header.JsonSize == 0) return "empty JSON chunk";
    if (header.JsonSize > kSceneFileMaxJsonSize) return "JSON chunk too large";
    if (header.BinarySize > kSceneFileMaxBinarySize) return "binary chunk too large";
    if (size < header.getFileSize()) return "file truncated";
    if (size > header.getFileSize()) return "bytes after the binary chunk";
    for (u64 i = kSceneFileHeaderSize + header.JsonSize; i < header.getBinaryOffset(); ++i)
        if (data[i] != 0) return "non-zero padding before the binary chunk";
    return nullptr;
}

} // namespace zorvik::collada
