// A folder mounted as an archive: names open from the disk below the folder.
#pragma once

#include "CZipReader.h"

namespace zorvik::io {

class IFileSystem;

class CFolderReader : public CZipReader {
public:
    // The folder text gets a '/' appended unless it ends with '/' or '\\'. The ignore flags
    // are kept but the disk lookup stays exact.
    CFolderReader(IFileSystem* fileSystem, const char* folder, bool ignoreCase, bool ignorePaths);

    IReadFile* openFile(const char* name) override;
    // 1 when the name opens, else -1.
    s32 findFile(const char* name) override;
    const char* getArchiveName() const override { return m_folder.c_str(); }

    const core::stringc& getFolder() const { return m_folder; }
    IFileSystem* getFileSystem() const { return m_fileSystem; }

private:
    IFileSystem* m_fileSystem;
    core::stringc m_folder;
};

} // namespace zorvik::io
