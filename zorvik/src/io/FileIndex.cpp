#include "FileIndex.h"

#include <cstring>
#include <map>

namespace zorvik::io {

namespace {

using IndexMap = std::map<core::stringc, core::stringc, std::less<core::stringc>,
                          core::SAllocator<std::pair<const core::stringc, core::stringc>>>;

IndexMap& indexMap() {
    static IndexMap map;
    return map;
}

SFileIndexFormat& currentFormat() {
    static SFileIndexFormat format = kDefaultFileIndexFormat;
    return format;
}

} // namespace

bool unscrambleFileIndex(u8* data, s32 size, s32 key) {
    if (key <= 0 || key >= 256) return false;
    s32 c = key;
    s8 history[3] = {0, 0, 0};
    for (s32 i = 0; i < size; ++i) {
        s32 e = static_cast<s8>(data[i]) - c;
        if (e < 0) e += 256;
        const u8 low = static_cast<u8>(e);
        history[i % 3] = static_cast<s8>(low);
        data[i] = low;
        const s32 f = ((e % 2) * (e / 2)) % key;
        c = c + f * ((i % 3) - 1) + (history[0] + history[1] + history[2]) / 3;
        c %= 256;
        if (c < 0) c += 256;
    }
    return true;
}

void unscrambleFileHeader(u8* data, s64 filePos, s32 count) {
    const SFileIndexFormat& format = currentFormat();
    for (s64 pos = filePos; pos < kFileIndexHeaderBytes && pos - filePos < count; ++pos) {
        if (pos < 0) continue;
        u8& b = data[pos - filePos];
        b = static_cast<u8>(b - format.headerOffsets[pos]);
    }
}

bool loadFileIndexFromMemory(const void* data, s32 size, s32 key, const core::stringc& storedNamePrefix) {
    if (!data || size < kFileIndexCheckTextSize || key <= 0 || key >= 256) return false;

    core::array<u8> block(static_cast<size_t>(size) + 1, 0);
    std::memcpy(block.data(), data, static_cast<size_t>(size));
    unscrambleFileIndex(block.data(), size, key);

    const s32 textEnd = size - kFileIndexCheckTextSize;
    if (std::memcmp(block.data() + textEnd, currentFormat().checkText, kFileIndexCheckTextSize) != 0) return false;

    const char* text = reinterpret_cast<const char*>(block.data());
    IndexMap& map = indexMap();
    s32 pos = 0;
    while (pos < textEnd) {
        const void* colonPtr = std::memchr(text + pos, ':', static_cast<size_t>(textEnd - pos));
        if (!colonPtr) break;
        const s32 colon = static_cast<s32>(static_cast<const char*>(colonPtr) - text);
        const void* newlinePtr = std::memchr(text + colon + 1, '\n', static_cast<size_t>(textEnd - colon - 1));
        const s32 lineEnd = newlinePtr ? static_cast<s32>(static_cast<const char*>(newlinePtr) - text) : textEnd;

        core::stringc logical(text + colon + 1, static_cast<size_t>(lineEnd - colon - 1));
        core::stringc stored(storedNamePrefix);
        stored.append(text + pos, static_cast<size_t>(colon - pos));
        map[logical] = std::move(stored);
        pos = lineEnd + 1;
    }
    return true;
}

bool hasFileIndexEntries() { return !indexMap().empty(); }

s32 getFileIndexEntryCount() { return static_cast<s32>(indexMap().size()); }

const core::stringc* findInFileIndex(const core::stringc& logicalName) {
    const IndexMap& map = indexMap();
    auto it = map.find(logicalName);
    return it == map.end() ? nullptr : &it->second;
}

void clearFileIndex() { indexMap().clear(); }

const SFileIndexFormat& getFileIndexFormat() { return currentFormat(); }

void setFileIndexFormat(const SFileIndexFormat& format) { currentFormat() = format; }

} // namespace zorvik::io
