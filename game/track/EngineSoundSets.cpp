/*
 * Loads a small binary file into a byte buffer and decodes one set of sound layers from it at a
 * time. The caller first fills the buffer with ReadEngineSoundSetsFile and then passes it to
 * ReadEngineSoundSet with an index. No state is kept between calls, so the directory is checked
 * again for each set. Errors pass through one helper that returns false and writes the reason if a
 * string was given.
 */
#include "track/EngineSoundSets.h"

#include "IReadFile.h"

namespace {

constexpr size_t kDirectoryEntry = 6;
constexpr size_t kLayerBytes = 16;

// Built from single bytes, so p needs no alignment and the host's byte order does not matter. The
// caller must have checked that four bytes are there.
uint32_t u32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

void readLayers(const uint8_t* p, uint32_t count, std::vector<EngineSoundLayer>& out) {
    out.resize(count);
    for (uint32_t k = 0; k < count; ++k, p += kLayerBytes) {
        out[k].soundId = u32At(p);
        for (int v = 0; v < 3; ++v) out[k].values[v] = static_cast<int32_t>(u32At(p + 4 + 4 * v));
    }
}

} // namespace

bool ReadEngineSoundSet(const uint8_t* data, size_t size, int32_t setIndex, EngineSoundSetData& out,
                        std::string* error) {
    out = EngineSoundSetData();
    if (!data || size < 2) return fail(error, "no set count");
    const uint32_t count = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8;
    if (setIndex < 0 || static_cast<uint32_t>(setIndex) >= count)
        return fail(error, "set " + std::to_string(setIndex) + " asked, " + std::to_string(count) + " in the file");
    // 64-bit sums: nothing below can wrap.
    const uint64_t directoryEnd = 2 + kDirectoryEntry * static_cast<uint64_t>(count);
    if (directoryEnd > size) return fail(error, "the directory of " + std::to_string(count) + " sets is cut off");
    // With 3 sets the directory ends at byte 2 + 18 = 20. The offset of set 1 is read at byte 8,
    // and a value of 0 there means byte 20.
    const uint64_t setStart = directoryEnd + u32At(data + 2 + kDirectoryEntry * static_cast<size_t>(setIndex));
    if (setStart + 8 > size) return fail(error, "set " + std::to_string(setIndex) + " starts past the end");
    const uint32_t countA = u32At(data + setStart);
    const uint32_t countB = u32At(data + setStart + 4);
    const uint64_t layersEnd = setStart + 8 + kLayerBytes * (static_cast<uint64_t>(countA) + countB);
    // Must come before readLayers, which resizes to the count it is given without checking it.
    if (layersEnd > size)
        return fail(error, "set " + std::to_string(setIndex) + " names " + std::to_string(countA) + " + " +
                               std::to_string(countB) + " layers that do not fit in the file");
    readLayers(data + setStart + 8, countA, out.a);
    readLayers(data + setStart + 8 + kLayerBytes * countA, countB, out.b);
    return true;
}

bool ReadEngineSoundSetsFile(zorvik::io::IReadFile* file, std::vector<uint8_t>& bytes, std::string* error) {
    bytes.clear();
    if (!file) return fail(error, "cannot be opened");
    const zorvik::s32 size = file->getSize();
    if (size <= 0) return fail(error, "is empty");
    if (static_cast<size_t>(size) > kEngineSoundSetsMaxBytes) return fail(error, "is too large");
    bytes.resize(static_cast<size_t>(size));
    const zorvik::s32 read = file->read(bytes.data(), static_cast<zorvik::u32>(size));
    // A short read keeps just the bytes that arrived, and a negative result keeps none.
    bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
    if (bytes.empty()) return fail(error, "cannot be read");
    return true;
}
