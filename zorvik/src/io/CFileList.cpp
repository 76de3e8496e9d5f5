#include "CFileList.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvik::io {

CFileList::CFileList() {
    m_entries.push_back({"..", {}, 0, true});

    // A current directory longer than the largest buffer leaves the path empty.
    for (size_t size = 256; size <= 32768; size *= 2) {
        core::array<char> buffer(size);
        if (getcwd(buffer.data(), size)) {
            m_path = buffer.data();
            break;
        }
        if (errno != ERANGE) break;
    }

    if (DIR* dir = opendir(".")) {
        while (const dirent* e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            SEntry entry;
            entry.name = e->d_name;
            struct stat st;
            if (stat(e->d_name, &st) == 0) {
                entry.size = st.st_size > INT_MAX ? INT_MAX : static_cast<s32>(st.st_size);
                entry.isDirectory = S_ISDIR(st.st_mode);
            } else {
                entry.isDirectory = e->d_type == DT_DIR;
            }
            m_entries.push_back(std::move(entry));
        }
        closedir(dir);
    }

    if (m_entries.size() >= 2)
        std::sort(m_entries.begin(), m_entries.end(), [](const SEntry& a, const SEntry& b) {
            if (a.isDirectory != b.isDirectory) return a.isDirectory;
            return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
        });
}

const char* CFileList::getFileName(s32 index) const { return inRange(index) ? m_entries[index].name.c_str() : nullptr; }

const char* CFileList::getFullFileName(s32 index) const {
    if (!inRange(index)) return nullptr;
    const SEntry& e = m_entries[index];
    if (e.fullName.empty()) {
        e.fullName = m_path;
        if (m_path.size() > 3) e.fullName += '/';
        e.fullName += e.name;
    }
    return e.fullName.c_str();
}

bool CFileList::isDirectory(s32 index) const { return inRange(index) && m_entries[index].isDirectory; }

s32 CFileList::getFileSize(s32 index) const { return inRange(index) ? m_entries[index].size : 0; }

} // namespace zorvik::io
