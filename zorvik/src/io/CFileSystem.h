// The engine's file system: zip, PAK and folder archives searched in that order,
// then the disk through the file index and the working directory.
#pragma once

#include "IFileSystem.h"
#include "zorvikThread.h"

namespace zorvik::io {

class CZipReader;
class CPakReader;
class CFolderReader;

class CFileSystem : public IFileSystem {
public:
    // Empties the process-wide working-directory text.
    CFileSystem();
    ~CFileSystem() override;

    IReadFile* createAndOpenFile(const char* fileName) override;
    IReadFile* createMemoryReadFile(const void* memory, s32 size, const char* fileName,
                                    bool deleteMemoryWhenDropped) override;
    IWriteFile* createAndWriteFile(const char* fileName, bool append = false) override;

    bool addZipFileArchive(const char* fileName, bool ignoreCase = true, bool ignorePaths = true,
                           u32 concurrentReaders = 0) override;
    bool addFolderFileArchive(const char* folderName, bool ignoreCase = true, bool ignorePaths = true) override;
    bool addPakFileArchive(const char* fileName, bool ignoreCase = true, bool ignorePaths = true) override;
    bool loadFileIndex(const char* fileName, s32 key, const core::stringc& storedNamePrefix) override;
    bool removeFileArchive(const char* archiveName) override;

    const char* getWorkingDirectory() override;
    bool changeWorkingDirectoryTo(const char* path) override;
    core::stringc getAbsolutePath(const core::stringc& path) const override;
    core::stringc getFileDir(const core::stringc& path) const override;
    core::stringc getFileBasename(const core::stringc& path, bool keepExtension = true) const override;
    IFileList* createFileList() override;

    bool existFile(const char* fileName) override;
    bool existFile(const core::stringc& fileName) override { return existFile(fileName.c_str()); }

    IXMLReader* createXMLReader(const char* fileName) override;
    IXMLReader* createXMLReader(IReadFile* file) override;
    IXMLReaderUTF8* createXMLReaderUTF8(const char* fileName) override;
    IXMLReaderUTF8* createXMLReaderUTF8(IReadFile* file) override;
    IXMLWriter* createXMLWriter(const char* fileName) override;
    IXMLWriter* createXMLWriter(IWriteFile* file) override;
    IAttributes* createEmptyAttributes(video::IVideoDriver* driver = nullptr) override;

    void removeAllFileArchives() override;
    s32 trimArchiveReaders() override;
    s32 trimArchiveReaders(const char* archiveName) override;

    s32 getZipArchiveCount() const { return static_cast<s32>(m_zipArchives.size()); }
    s32 getPakArchiveCount() const { return static_cast<s32>(m_pakArchives.size()); }
    s32 getFolderArchiveCount() const { return static_cast<s32>(m_folderArchives.size()); }

private:
    // Mounted archives (under the mutex), then the disk.
    IReadFile* openMountedOrDisk(const char* fileName);
    // A file reached through a zip archive named inside the path.
    IReadFile* openThroughArchivePath(const char* fileName);

    core::array<CZipReader*> m_zipArchives;
    core::array<CPakReader*> m_pakArchives;
    core::array<CFolderReader*> m_folderArchives;
    thread::CMutex m_mutex;
};

} // namespace zorvik::io
