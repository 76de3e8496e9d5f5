// Fuzz target: the sound archive's index and reads of its members. The input is
// the archive file, handed to the file layer through an in-memory file.
#include "ZudFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("zud_archive", 0);
    if (fd < 0) return 0;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    const bool flags = size > 0 && (data[size - 1] & 1);
    if (fs->MountArchive(path.c_str(), !flags, !flags, true) == 0) {
        std::vector<std::string> keys;
        for (const auto& [key, member] : fs->GetArchive()->GetMembers()) keys.emplace_back(key.c_str(), key.size());
        std::vector<std::uint8_t> buffer(257);
        for (const std::string& key : keys) {
            // Only members: a fallback to the file system could name any file.
            if (!fs->GetArchive()->Find(key.c_str(), nullptr, nullptr)) continue;
            zud::File* f = fs->Open(key.c_str(), 6);
            if (!f) continue;
            for (int i = 0; i < 1024 && f->Read(buffer.data(), 1, buffer.size()) > 0; ++i) {
            }
            f->Seek(0, 2);
            f->Seek(-3, 1);
            f->Read(buffer.data(), 2, 100);
            f->Seek(5, 0);
            f->Seek(-10, 1);
            f->Read(buffer.data(), 1, buffer.size());
            fs->CloseFile(f);
        }
    }
    zud::FileSystem::DestroyInstance();
    close(fd);
    return 0;
}
