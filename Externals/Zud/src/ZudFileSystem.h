// The sound engine's file layer: opens files by name from the file system or
// from the one mounted archive, with an optional search-path prefix.
#pragma once

#include "ZudFile.h"
#include "ZudObject.h"
#include "ZudZipArchive.h"

#include <cstdint>

namespace zud {

class FileSystem : public ZudObject {
public:
    // Created (with the default I/O hooks) on the first call.
    static FileSystem* GetInstance();
    static void DestroyInstance();

    virtual ~FileSystem();
    // Mode numbers as OpenModeString; null when nothing could be opened.
    virtual File* Open(const char* name, int mode);
    // The name as Open looks for it on disk: the newest search path, then the name.
    String ResolvePath(const char* name) const;
    // 0, or -1 for a null file.
    virtual int CloseFile(File* file);
    // 0, or -1 when the archive file cannot be opened.
    virtual int MountArchive(const char* path, bool lowerCaseNames, bool stripDirectories, bool archiveFirst);
    virtual int AddSearchPath(const char* prefix);
    // Removes the last prefix; always -1.
    virtual int RemoveSearchPath();

    const ZipArchive* GetArchive() const { return m_archive; }
    bool IsArchiveFirst() const { return m_archiveFirst; }

private:
    FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    File* OpenFromArchive(const String& path, int mode);
    void Unmount();

    bool m_archiveFirst = false;
    ZipArchive* m_archive = nullptr;
    Vector<String> m_searchPaths;
};

} // namespace zud
