// Writes the file index and the data files it names: the exact inverse of the
// engine's unscrambling (zorvik/include/FileIndex.h).
#pragma once

#include "FileIndexFormat.h"

#include <string>
#include <vector>

namespace qxtools {

struct IndexEntry {
    std::string storedName;
    std::string logicalName;
};

// Scrambles an index file in place; key 1..255.
bool scrambleFileIndex(std::string& bytes, int key);
// Adds the header offsets to the first four bytes (files shorter than four bytes stay as they are).
void scrambleFileHeader(std::string& data, const zorvik::io::SFileIndexFormat& format);

// The scrambled index file: "stored:logical\n" lines and the check text.
bool buildFileIndex(const std::vector<IndexEntry>& entries, int key, const zorvik::io::SFileIndexFormat& format,
                    std::string& out, std::string* error);

// Copies every file below srcDir into outDir under stored names (file000001.dat, ...)
// with scrambled headers, and writes the index file000000.dat.
bool writeIndexedFolder(const std::string& srcDir, const std::string& outDir, int key,
                        const zorvik::io::SFileIndexFormat& format, std::vector<IndexEntry>* written,
                        std::string* error);

} // namespace qxtools
