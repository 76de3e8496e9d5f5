// Track-object section over arbitrary bytes: read what it holds; the records read write back,
// read again and write the same bytes again.
#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "os.h"
#include "track/TrackObject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace zorvik;

namespace {

// Sizes are compared first, so memcmp never runs past the shorter buffer.
bool sameBytes(const io::CMemoryWriteFile& a, const io::CMemoryWriteFile& b) {
    return a.getSize() == b.getSize() && std::memcmp(a.getData(), b.getData(), static_cast<size_t>(a.getSize())) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    os::Log::setLevel(4);
    const void* bytes = size ? static_cast<const void*>(data) : "";
    io::IReadFile* file = io::createMemoryReadFile(bytes, static_cast<s32>(size), "objects", false);
    TrackObjectList objects;
    // The result is ignored on purpose of the round trip: whatever records were read before a
    // failure still have to survive it.
    ReadTrackObjects(file, objects);
    file->drop();

    io::CMemoryWriteFile first;
    if (!WriteTrackObjects(&first, objects)) __builtin_trap();
    // This file reads directly from the first buffer, which must stay unchanged until the final
    // comparison.
    io::IReadFile* again = io::createMemoryReadFile(first.getData(), first.getSize(), "again", false);
    TrackObjectList reread;
    if (!ReadTrackObjects(again, reread) || reread.size() != objects.size()) __builtin_trap();
    again->drop();
    io::CMemoryWriteFile second;
    // The second output is compared with the first, not with the input, since arbitrary input need
    // not be in the form the writer produces.
    if (!WriteTrackObjects(&second, reread) || !sameBytes(first, second)) __builtin_trap();
    return 0;
}
