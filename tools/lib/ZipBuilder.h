// Builds zip archives in memory: stored or deflated members, optional data
// descriptors, and field overrides for making broken archives on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxtools {

struct ZipMemberEntry {
    std::string name;
    std::string data;
    bool deflate = false;
    // Flag bit 3: zero CRC and sizes in the local header, a descriptor after the data.
    bool dataDescriptor = false;
    bool descriptorSignature = true;
    // Method field override (for example 12); -1 writes 0 or 8.
    int method = -1;
    // Local-header field overrides; -1 writes the true value.
    int64_t localCompressedSize = -1;
    int64_t localUncompressedSize = -1;
    std::string extra;
};

// Raw deflate (no zlib header), as zip members hold it.
std::string deflateRaw(const std::string& data, int level = 9);
uint32_t crc32Of(const std::string& data);

// The archive bytes: local headers and data, then (unless left out) the central
// directory and the end record. Fails when a name or size does not fit the format.
bool buildZip(const std::vector<ZipMemberEntry>& members, std::string& out, std::string* error,
              bool centralDirectory = true);

// Every file below srcDir as a member named by its relative path.
bool writeZipFromFolder(const std::string& srcDir, const std::string& outFile, bool deflate, std::string* error);

} // namespace qxtools
