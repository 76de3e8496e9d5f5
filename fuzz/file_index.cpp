// File index loader over arbitrary bytes, then lookups and header unscrambling.
#include "FileIndex.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace zorvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    io::clearFileIndex();
    const s32 key = io::kDefaultFileIndexFormat.key;
    if (io::loadFileIndexFromMemory(data, static_cast<s32>(size), key, "prefix/")) {
        io::findInFileIndex("data/track.bdae");
        io::findInFileIndex("");
    }
    // Every key over the same bytes, and the header offsets at every start position.
    std::vector<u8> copy(data, data + size);
    io::unscrambleFileIndex(copy.data(), static_cast<s32>(copy.size()), 1 + static_cast<s32>(size % 255));
    for (s64 pos = -2; pos < 6; ++pos) io::unscrambleFileHeader(copy.data(), pos < 0 ? 0 : pos, static_cast<s32>(copy.size()));
    io::clearFileIndex();
    return 0;
}
