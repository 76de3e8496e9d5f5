// A scratch folder for a fuzz target's files: one per process, in the system's temp folder (TMPDIR
// when set), made on first use and removed with all it holds when the process exits, so runs leave
// nothing behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace qxfuzz {

// The folder's path; the name starts with "qx-fuzz-<what>-". Aborts when it cannot be made.
inline const std::string& ScratchFolder(const char* what) {
    // Held past every static destructor: the exit handler still needs it.
    static const std::string* path = [what] {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) std::abort();
        const std::string pattern = (base / (std::string("qx-fuzz-") + what + "-XXXXXX")).string();
        std::string name = pattern;
        if (!mkdtemp(name.data())) std::abort();
        auto* made = new std::string(name);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(""), ignored);
        });
        return made;
    }();
    return *path;
}

} // namespace qxfuzz
