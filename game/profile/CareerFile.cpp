/*
 * Loads one file into memory in a single read: it settles on a file system, opens the file, checks
 * the size, reads and drops the file again. The caller ends up with either all the bytes or an
 * empty vector and a reason.
 */
#include "profile/CareerFile.h"

#include "core/Game.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "IReadFile.h"

namespace career {

bool ReadTableFile(zorvik::io::IFileSystem* fileSystem, const char* name, std::vector<uint8_t>& bytes,
                   std::string& error) {
    bytes.clear();
    if (!fileSystem) {
        Game* game = Game::GetInstance();
        zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
        fileSystem = device ? device->getFileSystem() : nullptr;
    }
    if (!fileSystem) {
        error = "no file system to read it with";
        return false;
    }
    zorvik::io::IReadFile* file = fileSystem->createAndOpenFile(name);
    if (!file) {
        error = "the file does not open";
        return false;
    }
    const int64_t size = file->getSize();
    bool ok = true;
    // This test has to precede the resize and the narrowing cast, where a negative size would turn
    // huge. Exactly 16777216 bytes still pass.
    if (size < 0 || size > kMaxTableBytes) {
        error = "its size " + std::to_string(size) + " is out of range";
        ok = false;
    } else {
        bytes.resize(static_cast<std::size_t>(size));
        // An empty file succeeds with no bytes and skips the read.
        const int64_t got = size > 0 ? file->read(bytes.data(), static_cast<zorvik::u32>(size)) : 0;
        if (got != size) {
            error = "only " + std::to_string(got) + " of its " + std::to_string(size) + " bytes read";
            bytes.clear();
            ok = false;
        }
    }
    file->drop();
    return ok;
}

} // namespace career
