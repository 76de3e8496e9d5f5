// Builds PAK archives: a 12-byte header, the member data, then a directory of
// 64-byte entries (56-byte name, offset, length).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxtools {

struct PakMemberEntry {
    std::string name;
    std::string data;
    // Directory field overrides; -1 writes the true value.
    int64_t offset = -1;
    int64_t length = -1;
};

// Names longer than 56 bytes are refused. directoryLength overrides the header's length field.
bool buildPak(const std::vector<PakMemberEntry>& members, std::string& out, std::string* error,
              const std::string& identifier = "PACK", int64_t directoryLength = -1);

bool writePakFromFolder(const std::string& srcDir, const std::string& outFile, std::string* error);

} // namespace qxtools
