// A snapshot of the process's current directory.
#pragma once

#include "IFileSystem.h"

namespace zorvik::io {

class CFileList : public IFileList {
public:
    // Lists the current directory.
    CFileList();

    s32 getFileCount() const override { return static_cast<s32>(m_entries.size()); }
    const char* getFileName(s32 index) const override;
    const char* getFullFileName(s32 index) const override;
    bool isDirectory(s32 index) const override;

    const core::stringc& getPath() const { return m_path; }
    s32 getFileSize(s32 index) const;

private:
    struct SEntry {
        core::stringc name;
        mutable core::stringc fullName;
        s32 size = 0;
        bool isDirectory = false;
    };

    bool inRange(s32 index) const { return index >= 0 && index < getFileCount(); }

    core::stringc m_path;
    core::array<SEntry> m_entries;
};

} // namespace zorvik::io
