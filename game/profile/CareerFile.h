// Reads one career table file whole through the engine file system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvik::io {
class IFileSystem;
}

namespace career {

// Tables above this size are refused.
inline constexpr int64_t kMaxTableBytes = 16 << 20;

// The file's bytes from the file system (the game's when null); false with the reason in error.
bool ReadTableFile(zorvik::io::IFileSystem* fileSystem, const char* name, std::vector<uint8_t>& bytes,
                   std::string& error);

} // namespace career
