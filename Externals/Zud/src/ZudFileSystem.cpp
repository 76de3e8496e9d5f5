/*
 * Opens files by name for the sound engine through one process-wide object made on first use. Open
 * puts the newest search path before the name, then tries the mounted archive and the disk in the
 * order chosen at mounting. Either way the result is a File with its own handle, which CloseFile
 * closes before deleting the File.
 */
#include "ZudFileSystem.h"

#include <pthread.h>

namespace zud {

namespace {

pthread_mutex_t g_instanceMutex = PTHREAD_MUTEX_INITIALIZER;
FileSystem* g_instance = nullptr;

bool isReadOnlyMode(int mode) { return mode == 0 || mode == 3 || mode == 6 || mode == 9; }

} // namespace

// The hooks are installed before the object exists and under the same lock, so no caller gets a
// file system whose hooks are still null.
FileSystem* FileSystem::GetInstance() {
    pthread_mutex_lock(&g_instanceMutex);
    if (!g_instance) {
        InstallDefaultFileHooks();
        g_instance = new FileSystem();
    }
    FileSystem* fs = g_instance;
    pthread_mutex_unlock(&g_instanceMutex);
    return fs;
}

void FileSystem::DestroyInstance() {
    pthread_mutex_lock(&g_instanceMutex);
    FileSystem* fs = g_instance;
    g_instance = nullptr;
    pthread_mutex_unlock(&g_instanceMutex);
    delete fs;
}

FileSystem::~FileSystem() { Unmount(); }

void FileSystem::Unmount() {
    delete m_archive;
    m_archive = nullptr;
}

// The mode just decides whether a member may be opened; the archive file itself is opened with
// mode 6. Each member gets a new handle, so two open members keep separate read positions.
File* FileSystem::OpenFromArchive(const String& path, int mode) {
    // Members are read-only; a writing mode must never reach the archive file (it would truncate it).
    if (!m_archive || !isReadOnlyMode(mode)) return nullptr;
    const FileHooks& hooks = GetFileHooks();
    std::int32_t offset = 0;
    std::int32_t size = 0;
    if (!m_archive->Find(path.c_str(), &offset, &size) || !hooks.open) return nullptr;
    void* handle = hooks.open(m_archive->GetPath().c_str(), 6);
    if (!handle) return nullptr;
    // A handle left at the archive's start would read the wrong bytes.
    if (!hooks.seek || hooks.seek(handle, offset, 0) != 0) {
        if (hooks.close) hooks.close(handle);
        return nullptr;
    }
    return new ArchiveEntryFile(handle, offset, size);
}

// No separator is added: prefix "snd/" and name "a.ogg" give "snd/a.ogg", while prefix "snd" gives
// "snda.ogg".
String FileSystem::ResolvePath(const char* name) const {
    String path = m_searchPaths.empty() ? String() : m_searchPaths.back();
    if (name) path += name;
    return path;
}

File* FileSystem::Open(const char* name, int mode) {
    if (!name) return nullptr;
    const String path = ResolvePath(name);

    const FileHooks& hooks = GetFileHooks();
    File* file = nullptr;
    if (m_archive && m_archiveFirst) file = OpenFromArchive(path, mode);
    if (!file && hooks.open) {
        void* handle = hooks.open(path.c_str(), mode);
        if (handle) file = new StdioFile(handle);
    }
    if (!file && m_archive && !m_archiveFirst) file = OpenFromArchive(path, mode);
    return file;
}

int FileSystem::CloseFile(File* file) {
    if (!file) return -1;
    const FileHooks& hooks = GetFileHooks();
    // Deleting a File does not close its handle, so that has to happen here first.
    if (void* handle = file->GetHandle(); handle && hooks.close) hooks.close(handle);
    delete file;
    return 0;
}

// A failed mount leaves no archive at all, as the old one is dropped before the new one is tried.
int FileSystem::MountArchive(const char* path, bool lowerCaseNames, bool stripDirectories, bool archiveFirst) {
    // The new archive's own file is opened without the old archive.
    Unmount();
    m_archive = new ZipArchive(*this, path, lowerCaseNames, stripDirectories);
    if (!m_archive->IsOpen()) {
        Unmount();
        m_archiveFirst = false;
        return -1;
    }
    m_archiveFirst = archiveFirst;
    return 0;
}

int FileSystem::AddSearchPath(const char* prefix) {
    if (!prefix) return -1;
    m_searchPaths.emplace_back(prefix);
    return 0;
}

int FileSystem::RemoveSearchPath() {
    if (!m_searchPaths.empty()) m_searchPaths.pop_back();
    return -1;
}

} // namespace zud
