// The resource-file manager: the process-wide registry of loaded scene files (".bdae") by name.
// The device creates it (one reference, the device's) and releases it at shutdown; the newest
// manager is the process-wide one. Files are held weakly: a file stays registered while someone
// holds it and leaves the registry with its last reference.
//
// Names are kept as given, without a leading "./" (so "./DefaultEffects.bdae" and
// "DefaultEffects.bdae" are the same file). Registry operations take the manager's recursive
// mutex; a file's own reference count is not atomic, so files are shared on one thread at a time.
#pragma once

#include "IReferenceCounted.h"
#include "collada/CResFile.h"
#include "collada/CTextureLoader.h"
#include "zorvikThread.h"

#include <boost/intrusive_ptr.hpp>

#include <map>
#include <string>

namespace zorvik {
class IDevice;
}

namespace zorvik::io {
class IFileSystem;
class IReadFile;
} // namespace zorvik::io

namespace zorvik::collada {

class CResFileManager : public IReferenceCounted {
public:
    // Records the device and makes this manager the process-wide one.
    explicit CResFileManager(IDevice* device);
    // Cuts every registered file off the manager; the process-wide manager is then none (unless
    // a newer one is).
    ~CResFileManager() override;

    // The process-wide manager, or null.
    static CResFileManager* getInstance();

    IDevice* getDevice() const { return m_device; }
    // The file system paths are opened through (the device's, set once it exists; a reference is
    // held). Without one, paths open from the disk.
    void setFileSystem(io::IFileSystem* fileSystem);
    io::IFileSystem* getFileSystem() const { return m_fileSystem; }

    // The file registered under the path; otherwise, when loading is allowed, the file loaded
    // from the path with the load-flag byte and registered. A path that cannot be opened logs
    // "- Error - File not found   -" (the path as hint); a refused file logs its reason. Null
    // then, and when loading is not allowed.
    boost::intrusive_ptr<CResFile> get(const c8* path, bool allowLoading = true);
    // The file registered under the open file's name, else the file loaded from it (read whole
    // from its start) with the given flags and registered under its name. The file stays the
    // caller's.
    boost::intrusive_ptr<CResFile> getFromFile(io::IReadFile* file, u8 flags = 0);

    // Whether a file is registered under the path (nothing is loaded).
    bool isLoaded(const c8* path) const;
    u32 getLoadedCount() const;

    // The load-flag byte: the flags files loaded by path get. The manager keeps it; callers save,
    // change and restore it around loads that need other flags.
    u8 getLoadFlags() const { return m_loadFlags; }
    void setLoadFlags(u8 flags) { m_loadFlags = flags; }

    // The texture loader the scene files' images go through (not owned; null puts the default
    // loader back).
    void setTextureLoader(CTextureLoader* loader) { m_textureLoader = loader; }
    // The installed loader, or the default one.
    CTextureLoader* getTextureLoader() const;
    // Whether the default loader registers textures under the image's id (else under no name).
    void setImageIdNaming(bool on) { m_imageIdNaming = on; }
    bool getImageIdNaming() const { return m_imageIdNaming; }

    // The registry key of a path: the path without leading "./".
    static std::string makeKey(const c8* path);

private:
    friend class CResFile;
    // Called by a file's last release.
    void unregister(CResFile* file);
    boost::intrusive_ptr<CResFile> findLocked(const std::string& key) const;
    void registerLocked(const std::string& key, CResFile* file);

    IDevice* m_device;
    io::IFileSystem* m_fileSystem = nullptr;
    std::map<std::string, CResFile*> m_files;
    mutable thread::CMutex m_mutex{true};
    CTextureLoader* m_textureLoader = nullptr;
    u8 m_loadFlags = 0;
    bool m_imageIdNaming = false;
};

} // namespace zorvik::collada
