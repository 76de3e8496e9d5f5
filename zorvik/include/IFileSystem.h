// The engine's single entry point for files: mounted archives, the disk through
// the file index, the working directory, directory lists and file factories.
#pragma once

#include "IReferenceCounted.h"
#include "zorvikString.h"

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::io {

class IReadFile;
class IWriteFile;
class IXMLReader;
class IXMLReaderUTF8;
class IXMLWriter;
class IAttributes;

// A snapshot of one directory; ".." comes first, then directories, then files.
class IFileList : public IReferenceCounted {
public:
    virtual s32 getFileCount() const = 0;
    // Null at or past the count.
    virtual const char* getFileName(s32 index) const = 0;
    // The list's path, "/" when the path is longer than three characters, and the name.
    virtual const char* getFullFileName(s32 index) const = 0;
    virtual bool isDirectory(s32 index) const = 0;
};

class IFileSystem : public IReferenceCounted {
public:
    // Every returned object is a new reference the caller drops.

    // Mounted zip, then PAK, then folder archives; then the disk (through the file index and
    // the working directory); then a zip archive named inside the path.
    virtual IReadFile* createAndOpenFile(const char* fileName) = 0;
    // Null when memory is null.
    virtual IReadFile* createMemoryReadFile(const void* memory, s32 size, const char* fileName,
                                            bool deleteMemoryWhenDropped) = 0;
    virtual IWriteFile* createAndWriteFile(const char* fileName, bool append = false) = 0;

    virtual bool addZipFileArchive(const char* fileName, bool ignoreCase = true, bool ignorePaths = true,
                                   u32 concurrentReaders = 0) = 0;
    virtual bool addFolderFileArchive(const char* folderName, bool ignoreCase = true, bool ignorePaths = true) = 0;
    virtual bool addPakFileArchive(const char* fileName, bool ignoreCase = true, bool ignorePaths = true) = 0;
    // True when the index file was read and its check text matched.
    virtual bool loadFileIndex(const char* fileName, s32 key, const core::stringc& storedNamePrefix) = 0;
    virtual bool removeFileArchive(const char* archiveName) = 0;

    virtual const char* getWorkingDirectory() = 0;
    virtual bool changeWorkingDirectoryTo(const char* path) = 0;
    virtual core::stringc getAbsolutePath(const core::stringc& path) const = 0;
    virtual core::stringc getFileDir(const core::stringc& path) const = 0;
    virtual core::stringc getFileBasename(const core::stringc& path, bool keepExtension = true) const = 0;
    virtual IFileList* createFileList() = 0;

    virtual bool existFile(const char* fileName) = 0;
    virtual bool existFile(const core::stringc& fileName) = 0;

    virtual IXMLReader* createXMLReader(const char* fileName) = 0;
    virtual IXMLReader* createXMLReader(IReadFile* file) = 0;
    virtual IXMLReaderUTF8* createXMLReaderUTF8(const char* fileName) = 0;
    virtual IXMLReaderUTF8* createXMLReaderUTF8(IReadFile* file) = 0;
    virtual IXMLWriter* createXMLWriter(const char* fileName) = 0;
    virtual IXMLWriter* createXMLWriter(IWriteFile* file) = 0;
    virtual IAttributes* createEmptyAttributes(video::IVideoDriver* driver = nullptr) = 0;

    virtual void removeAllFileArchives() = 0;
    virtual s32 trimArchiveReaders() = 0;
    virtual s32 trimArchiveReaders(const char* archiveName) = 0;
};

} // namespace zorvik::io
