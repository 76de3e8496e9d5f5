// Zip reader over arbitrary bytes: scan, find and open every member, read it whole.
#include "CZipReader.h"
#include "IReadFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace zorvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    std::vector<u8> buffer(1 << 14);
    // Three passes vary the reader's options: pass 0 sets both flags, pass 1 clears the first, and
    // pass 2 clears the second and passes 3 instead of 0.
    for (int mode = 0; mode < 3; ++mode) {
        // An empty input may come with a null pointer, so a valid address is substituted while the
        // size stays 0.
        io::IReadFile* file = io::createMemoryReadFile(size ? data : reinterpret_cast<const uint8_t*>(""),
                                                       static_cast<s32>(size), "fuzz.zip", false);
        auto* reader = new io::CZipReader(file, mode != 1, mode != 2, mode == 2 ? 3u : 0u);
        file->drop();
        std::vector<io::IReadFile*> open;
        for (s32 i = 0; i < reader->getFileCount(); ++i) {
            reader->findFile(reader->getEntry(i).fullName.c_str());
            io::IReadFile* member = reader->openFileByIndex(i);
            if (!member) continue;
            while (member->read(buffer.data(), static_cast<u32>(buffer.size())) > 0) {
            }
            // The member has been read to its end, so this checks that it can still go back.
            member->seek(member->getSize() / 2);
            member->readAt(buffer.data(), 16, 0);
            // Up to four members stay open in the last pass, so trimReaders runs while they are in
            // use; they are dropped before the reader.
            if (mode == 2 && open.size() < 4)
                open.push_back(member);
            else
                member->drop();
        }
        reader->trimReaders();
        for (io::IReadFile* f : open) f->drop();
        reader->drop();
    }
    return 0;
}
