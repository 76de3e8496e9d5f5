/*
 * Lists a folder tree and moves whole files between disk and strings, in binary mode so that no
 * byte is translated. A failed call returns false and leaves its message in error.
 */
#include "ContentFolder.h"

#include "ToolSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qxtools {

namespace fs = std::filesystem;

bool listFolderFiles(const std::string& dir, std::vector<std::string>& relativeNames, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return fail(error, "not a folder: " + dir);
    relativeNames.clear();
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        relativeNames.push_back(fs::relative(it->path(), dir, ec).generic_string());
    }
    if (ec) return fail(error, "can't list " + dir + ": " + ec.message());
    // Directory iteration has no fixed order; sorting lets callers that number or pack the files
    // get the same result for the same tree.
    std::sort(relativeNames.begin(), relativeNames.end());
    return true;
}

bool readWholeFile(const std::string& path, std::string& bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, "can't open " + path);
    // in blocks: a character at a time costs most of a content build
    bytes.clear();
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec) bytes.reserve(static_cast<std::size_t>(size));
    char block[1 << 16];
    // The last read comes up short and tests false, yet gcount still counts its bytes: 70000 bytes
    // arrive as 65536, then 4464, then 0, which ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return fail(error, "can't read " + path);
    return true;
}

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    // A bare file name has an empty parent and needs no folder. ec is not checked: a folder that
    // could not be made shows up as a failed open below.
    if (!parent.empty()) fs::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail(error, "can't create " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still reaches the check below.
    out.close();
    if (!out) return fail(error, "can't write " + path);
    return true;
}

} // namespace qxtools
