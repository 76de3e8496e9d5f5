#include "CFileSystem.h"

#include "CAttributes.h"
#include "CFileList.h"
#include "CFolderReader.h"
#include "CPakReader.h"
#include "CZipReader.h"
#include "FileIndex.h"
#include "IReadFile.h"
#include "IWriteFile.h"
#include "IXMLReader.h"
#include "IXMLWriter.h"
#include "SFileHandle.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace zorvik::io {

CFileSystem::CFileSystem() { setWorkingDirectoryText(""); }

CFileSystem::~CFileSystem() { removeAllFileArchives(); }

IReadFile* CFileSystem::openMountedOrDisk(const char* fileName) {
    {
        thread::CScopedLock lock(m_mutex);
        for (CZipReader* a : m_zipArchives)
            if (IReadFile* f = a->openFile(fileName)) return f;
        for (CPakReader* a : m_pakArchives)
            if (IReadFile* f = a->openFile(fileName)) return f;
        for (CFolderReader* a : m_folderArchives)
            if (IReadFile* f = a->openFile(fileName)) return f;
    }
    return createReadFile(fileName);
}

IReadFile* CFileSystem::createAndOpenFile(const char* fileName) {
    if (!fileName) return nullptr;
    if (IReadFile* f = openMountedOrDisk(fileName)) return f;
    return openThroughArchivePath(fileName);
}

IReadFile* CFileSystem::openThroughArchivePath(const char* fileName) {
    const core::stringc name(fileName);
    IReadFile* archive = nullptr;
    size_t cut = name.size();
    while (!archive) {
        cut = cut == 0 ? core::stringc::npos : name.rfind('/', cut - 1);
        if (cut == core::stringc::npos) return nullptr;
        if (cut == 0) continue;
        archive = openMountedOrDisk(name.substr(0, cut).c_str());
    }
    if (!isZipFile(archive)) {
        archive->drop();
        return nullptr;
    }

    size_t start = cut + 1;
    for (;;) {
        const size_t end = name.find('/', start);
        const core::stringc component = name.substr(start, end == core::stringc::npos ? core::stringc::npos : end - start);
        auto* reader = new CZipReader(archive, true, true, 0);
        archive->drop();
        IReadFile* member = reader->openFile(component.c_str());
        reader->drop();
        if (!member || end == core::stringc::npos) return member;
        archive = member;
        start = end + 1;
    }
}

IReadFile* CFileSystem::createMemoryReadFile(const void* memory, s32 size, const char* fileName,
                                             bool deleteMemoryWhenDropped) {
    return io::createMemoryReadFile(memory, size, fileName, deleteMemoryWhenDropped);
}

IWriteFile* CFileSystem::createAndWriteFile(const char* fileName, bool append) {
    return createWriteFile(fileName, append);
}

bool CFileSystem::addZipFileArchive(const char* fileName, bool ignoreCase, bool ignorePaths, u32 concurrentReaders) {
    IReadFile* file = createAndOpenFile(fileName);
    if (!file) return false;
    auto* reader = new CZipReader(file, ignoreCase, ignorePaths, concurrentReaders);
    reader->setMounted(true);
    file->drop();
    thread::CScopedLock lock(m_mutex);
    m_zipArchives.push_back(reader);
    return true;
}

bool CFileSystem::addPakFileArchive(const char* fileName, bool ignoreCase, bool ignorePaths) {
    IReadFile* file = createAndOpenFile(fileName);
    if (!file) return false;
    auto* reader = new CPakReader(file, ignoreCase, ignorePaths);
    file->drop();
    thread::CScopedLock lock(m_mutex);
    m_pakArchives.push_back(reader);
    return true;
}

bool CFileSystem::addFolderFileArchive(const char* folderName, bool ignoreCase, bool ignorePaths) {
    if (!folderName) return false;
    thread::CScopedLock lock(m_mutex);
    for (CFolderReader* a : m_folderArchives)
        if (a->getFolder() == folderName) return false;
    m_folderArchives.push_back(new CFolderReader(this, folderName, ignoreCase, ignorePaths));
    return true;
}

bool CFileSystem::loadFileIndex(const char* fileName, s32 key, const core::stringc& storedNamePrefix) {
    IReadFile* file = createAndOpenFile(fileName);
    if (!file) return false;
    const s32 size = file->getSize();
    core::array<u8> block(static_cast<size_t>(size > 0 ? size : 0) + 1, 0);
    const s32 got = size > 0 ? file->read(block.data(), static_cast<u32>(size)) : 0;
    file->drop();
    if (got != size) return false;
    return loadFileIndexFromMemory(block.data(), size, key, storedNamePrefix);
}

bool CFileSystem::removeFileArchive(const char* archiveName) {
    if (!archiveName) return false;
    thread::CScopedLock lock(m_mutex);
    for (size_t i = 0; i < m_zipArchives.size(); ++i) {
        if (std::strcmp(m_zipArchives[i]->getArchiveName(), archiveName) == 0) {
            m_zipArchives[i]->drop();
            m_zipArchives.erase(m_zipArchives.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    for (size_t i = 0; i < m_pakArchives.size(); ++i) {
        if (std::strcmp(m_pakArchives[i]->getArchiveName(), archiveName) == 0) {
            m_pakArchives[i]->drop();
            m_pakArchives.erase(m_pakArchives.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    for (size_t i = 0; i < m_folderArchives.size(); ++i) {
        if (m_folderArchives[i]->getFolder() == archiveName) {
            m_folderArchives[i]->drop();
            m_folderArchives.erase(m_folderArchives.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

void CFileSystem::removeAllFileArchives() {
    for (CZipReader* a : m_zipArchives) a->drop();
    for (CPakReader* a : m_pakArchives) a->drop();
    for (CFolderReader* a : m_folderArchives) a->drop();
    m_zipArchives.clear();
    m_pakArchives.clear();
    m_folderArchives.clear();
}

s32 CFileSystem::trimArchiveReaders() {
    s32 released = 0;
    for (CZipReader* a : m_zipArchives) released += a->trimReaders();
    return released;
}

s32 CFileSystem::trimArchiveReaders(const char* archiveName) {
    if (!archiveName) return 0;
    for (CZipReader* a : m_zipArchives)
        if (std::strcmp(a->getArchiveName(), archiveName) == 0) return a->trimReaders();
    return 0;
}

const char* CFileSystem::getWorkingDirectory() {
    char* text = workingDirectoryBuffer();
    char current[kWorkingDirectorySize];
    // A current directory that does not fit leaves the text as it was.
    if (getcwd(current, sizeof current)) std::memcpy(text, current, sizeof current);
    return text;
}

bool CFileSystem::changeWorkingDirectoryTo(const char* path) {
    if (!path || std::strlen(path) >= static_cast<size_t>(kWorkingDirectorySize)) return false;
    if (chdir(path) != 0) return false;
    if (path[0] == '/') {
        setWorkingDirectoryText(path);
    } else {
        // A relative text would be prefixed again to names already relative to the new directory.
        char current[kWorkingDirectorySize];
        setWorkingDirectoryText(getcwd(current, sizeof current) ? current : path);
    }
    return true;
}

core::stringc CFileSystem::getAbsolutePath(const core::stringc& path) const {
    char resolved[4096];
    if (realpath(path.c_str(), resolved)) return core::stringc(resolved);
    return path;
}

core::stringc CFileSystem::getFileDir(const core::stringc& path) const {
    const size_t sep = path.find_last_of("/\\");
    if (sep == core::stringc::npos) return core::stringc(".");
    return path.substr(0, sep);
}

core::stringc CFileSystem::getFileBasename(const core::stringc& path, bool keepExtension) const {
    const size_t sep = path.find_last_of("/\\");
    const size_t start = sep == core::stringc::npos ? 0 : sep + 1;
    if (!keepExtension) {
        const size_t dot = path.rfind('.');
        if (dot != core::stringc::npos && (sep == core::stringc::npos || dot > sep))
            return path.substr(start, dot - start);
    }
    return path.substr(start);
}

IFileList* CFileSystem::createFileList() { return new CFileList(); }

bool CFileSystem::existFile(const char* fileName) {
    if (!fileName) return false;
    for (CZipReader* a : m_zipArchives)
        if (a->findFile(fileName) >= 0) return true;
    for (CPakReader* a : m_pakArchives)
        if (a->findFile(fileName) >= 0) return true;
    for (CFolderReader* a : m_folderArchives)
        if (a->findFile(fileName) >= 0) return true;
    if (SFileHandle* handle = openFileHandle(fileName, "rb")) {
        handle->drop();
        return true;
    }
    return false;
}

// XML readers and writers and attribute containers are wired in with their classes.
IXMLReader* CFileSystem::createXMLReader(const char* name) {
    IReadFile* f = createAndOpenFile(name);
    if (!f) return nullptr;
    IXMLReader* r = io::createXMLReader(f);
    f->drop();
    return r;
}

IXMLReader* CFileSystem::createXMLReader(IReadFile* file) { return io::createXMLReader(file); }

IXMLReaderUTF8* CFileSystem::createXMLReaderUTF8(const char* name) {
    IReadFile* f = createAndOpenFile(name);
    if (!f) return nullptr;
    IXMLReaderUTF8* r = io::createXMLReaderUTF8(f);
    f->drop();
    return r;
}

IXMLReaderUTF8* CFileSystem::createXMLReaderUTF8(IReadFile* file) { return io::createXMLReaderUTF8(file); }

IXMLWriter* CFileSystem::createXMLWriter(const char* name) {
    IWriteFile* f = createAndWriteFile(name, false);
    if (!f) return nullptr;
    IXMLWriter* w = io::createXMLWriter(f);
    f->drop();
    return w;
}

IXMLWriter* CFileSystem::createXMLWriter(IWriteFile* file) { return io::createXMLWriter(file); }

IAttributes* CFileSystem::createEmptyAttributes(video::IVideoDriver* driver) { return new CAttributes(driver); }

} // namespace zorvik::io
