// PAK reader over arbitrary bytes: scan, open and read every entry.
#include "CPakReader.h"
#include "IReadFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace zorvik;

// Opens the same bytes as a PAK archive twice, first with both reader flags on and then with both
// off, and reads each entry that opens to its end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    std::vector<u8> buffer(1 << 14);
    for (int mode = 0; mode < 2; ++mode) {
        // An empty input may come with a null pointer, so a valid one with length 0 stands in.
        io::IReadFile* file = io::createMemoryReadFile(size ? data : reinterpret_cast<const uint8_t*>(""),
                                                       static_cast<s32>(size), "fuzz.pak", false);
        auto* reader = new io::CPakReader(file, mode == 0, mode == 0);
        file->drop();
        for (s32 i = 0; i < reader->getFileCount(); ++i) {
            io::IReadFile* member = reader->openFile(reader->getEntry(i).fullName.c_str());
            if (!member) continue;
            // Entries larger than the 16384-byte buffer take several reads; 0 or a negative result
            // ends the loop.
            while (member->read(buffer.data(), static_cast<u32>(buffer.size())) > 0) {
            }
            member->drop();
        }
        reader->drop();
    }
    return 0;
}
