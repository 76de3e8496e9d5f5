/*
 * Copies a folder into numbered data files and writes the index that leads from each stored name
 * back to the relative path. writeIndexedFolder scrambles the data headers and collects the
 * entries; buildFileIndex joins them into one text and scrambles it as a single stream, where the
 * shift of a byte depends on the bytes before it.
 */
#include "FileIndexWriter.h"

#include "ContentFolder.h"
#include "ToolSupport.h"

#include <cstdint>
#include <cstdio>

namespace qxtools {

bool scrambleFileIndex(std::string& bytes, int key) {
    // A key of 0 would divide by zero in the step for f. On refusal the bytes stay untouched.
    if (key <= 0 || key >= 256) return false;
    int c = key;
    int8_t history[3] = {0, 0, 0};
    for (size_t n = 0; n < bytes.size(); ++n) {
        const int i = static_cast<int>(n % 3);
        const uint8_t plain = static_cast<uint8_t>(bytes[n]);
        const uint8_t scrambled = static_cast<uint8_t>(plain + c);
        // The reader's e for this byte; its low byte is the plain byte.
        int e = static_cast<int8_t>(scrambled) - c;
        if (e < 0) e += 256;
        history[i] = static_cast<int8_t>(static_cast<uint8_t>(e));
        bytes[n] = static_cast<char>(scrambled);
        const int f = ((e % 2) * (e / 2)) % key;
        c = c + f * (i - 1) + (history[0] + history[1] + history[2]) / 3;
        // The remainder keeps its sign in C++, so -10 stays -10 here and the next line makes it
        // 246.
        c %= 256;
        if (c < 0) c += 256;
    }
    return true;
}

void scrambleFileHeader(std::string& data, const zorvik::io::SFileIndexFormat& format) {
    if (data.size() < static_cast<size_t>(zorvik::io::kFileIndexHeaderBytes)) return;
    for (int i = 0; i < zorvik::io::kFileIndexHeaderBytes; ++i)
        data[i] = static_cast<char>(static_cast<uint8_t>(data[i]) + format.headerOffsets[i]);
}

bool buildFileIndex(const std::vector<IndexEntry>& entries, int key, const zorvik::io::SFileIndexFormat& format,
                    std::string& out, std::string* error) {
    if (key <= 0 || key >= 256) return fail(error, "key must be 1 to 255");
    out.clear();
    for (const IndexEntry& e : entries) {
        // The first ':' of a line ends the stored name, so only that name must be free of colons.
        if (e.storedName.find_first_of(":\n") != std::string::npos || e.logicalName.find('\n') != std::string::npos)
            return fail(error, "name holds ':' or a line break: " + e.storedName + " / " + e.logicalName);
        out += e.storedName;
        out += ':';
        out += e.logicalName;
        out += '\n';
    }
    out.append(format.checkText, zorvik::io::kFileIndexCheckTextSize);
    return scrambleFileIndex(out, key);
}

bool writeIndexedFolder(const std::string& srcDir, const std::string& outDir, int key,
                        const zorvik::io::SFileIndexFormat& format, std::vector<IndexEntry>* written,
                        std::string* error) {
    std::vector<std::string> names;
    if (!listFolderFiles(srcDir, names, error)) return false;
    std::vector<IndexEntry> entries;
    // Number 0 is left to the index. The others follow the sorted names, so a new file shifts the
    // numbers of those after it.
    unsigned number = 1;
    for (const std::string& name : names) {
        char stored[32];
        std::snprintf(stored, sizeof stored, zorvik::io::kStoredNameFormat, number++);
        std::string data;
        if (!readWholeFile(srcDir + "/" + name, data, error)) return false;
        scrambleFileHeader(data, format);
        if (!writeWholeFile(outDir + "/" + stored, data, error)) return false;
        entries.push_back({stored, name});
    }
    std::string index;
    if (!buildFileIndex(entries, key, format, index, error)) return false;
    if (!writeWholeFile(outDir + "/" + zorvik::io::kFileIndexFileName, index, error)) return false;
    if (written) *written = std::move(entries);
    return true;
}

} // namespace qxtools
