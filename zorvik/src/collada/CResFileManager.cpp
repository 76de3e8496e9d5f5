/*
 * Keeps a registry of loaded scene files by path, so that asking again for a path gives the same
 * object while someone still holds it. The registry stores plain pointers and owns no reference: a
 * file leaves through unregister when its last reference goes, and the destructor clears the back
 * pointers of the files that remain. Lookups, loads and removals run under one mutex, which the
 * methods ending in Locked expect their caller to hold.
 */
#include "collada/CResFileManager.h"

#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"

#include <atomic>

namespace zorvik::collada {

namespace {

std::atomic<CResFileManager*> g_instance{nullptr};

} // namespace

CResFileManager::CResFileManager(IDevice* device) : m_device(device) { g_instance.store(this); }

CResFileManager::~CResFileManager() {
    {
        thread::CScopedLock lock(m_mutex);
        for (auto& entry : m_files) {
            entry.second->m_manager = nullptr;
            entry.second->m_key.clear();
        }
        m_files.clear();
    }
    CResFileManager* self = this;
    // Clears the global pointer only if it still names this manager, so one created later stays in
    // place.
    g_instance.compare_exchange_strong(self, nullptr);
    if (m_fileSystem) m_fileSystem->drop();
}

CResFileManager* CResFileManager::getInstance() { return g_instance.load(); }

void CResFileManager::setFileSystem(io::IFileSystem* fileSystem) {
    if (fileSystem) fileSystem->grab();
    if (m_fileSystem) m_fileSystem->drop();
    m_fileSystem = fileSystem;
}

// Strips leading "./" pairs, so "././a/b" and "a/b" share a key. Nothing else is normalized:
// "a/../b" and "b" are two keys. A null path gives an empty key.
std::string CResFileManager::makeKey(const c8* path) {
    std::string key = path ? path : "";
    while (key.size() >= 2 && key[0] == '.' && key[1] == '/') key.erase(0, 2);
    return key;
}

boost::intrusive_ptr<CResFile> CResFileManager::findLocked(const std::string& key) const {
    const auto it = m_files.find(key);
    // A file whose last reference is being released is on its way out of the registry.
    if (it == m_files.end() || it->second->getReferenceCount() <= 0) return nullptr;
    return boost::intrusive_ptr<CResFile>(it->second);
}

void CResFileManager::registerLocked(const std::string& key, CResFile* file) {
    const auto it = m_files.find(key);
    if (it != m_files.end()) {
        // The replaced file loses its manager, so its later release does not come back to this
        // registry.
        it->second->m_manager = nullptr;
        it->second->m_key.clear();
    }
    m_files[key] = file;
    file->m_manager = this;
    file->m_key = key.c_str();
}

void CResFileManager::unregister(CResFile* file) {
    thread::CScopedLock lock(m_mutex);
    const auto it = m_files.find(std::string(file->m_key.c_str()));
    // The pointer is compared too, because the key may by now belong to another file.
    if (it != m_files.end() && it->second == file) m_files.erase(it);
    file->m_manager = nullptr;
}

boost::intrusive_ptr<CResFile> CResFileManager::get(const c8* path, bool allowLoading) {
    if (!path || !*path) return nullptr;
    const std::string key = makeKey(path);
    thread::CScopedLock lock(m_mutex);
    if (boost::intrusive_ptr<CResFile> found = findLocked(key)) return found;
    if (!allowLoading) return nullptr;

    // The lock stays held through the load, so two callers asking for one path cannot both load
    // it.
    io::IReadFile* file = m_fileSystem ? m_fileSystem->createAndOpenFile(path) : io::createReadFile(path);
    if (!file) {
        os::Log::write("- Error - File not found   -", path, 3);
        return nullptr;
    }
    boost::intrusive_ptr<CResFile> loaded = CResFile::load(file, path, m_loadFlags);
    file->drop();
    if (loaded) registerLocked(key, loaded.get());
    return loaded;
}

boost::intrusive_ptr<CResFile> CResFileManager::getFromFile(io::IReadFile* file, u8 flags) {
    if (!file) return nullptr;
    const c8* name = file->getFileName();
    const std::string key = makeKey(name);
    thread::CScopedLock lock(m_mutex);
    // A file without a name is loaded but not registered. For a named one that is already loaded,
    // flags has no effect.
    if (!key.empty())
        if (boost::intrusive_ptr<CResFile> found = findLocked(key)) return found;
    boost::intrusive_ptr<CResFile> loaded = CResFile::load(file, name, flags);
    if (loaded && !key.empty()) registerLocked(key, loaded.get());
    return loaded;
}

bool CResFileManager::isLoaded(const c8* path) const {
    if (!path) return false;
    thread::CScopedLock lock(m_mutex);
    const auto it = m_files.find(makeKey(path));
    return it != m_files.end() && it->second->getReferenceCount() > 0;
}

u32 CResFileManager::getLoadedCount() const {
    thread::CScopedLock lock(m_mutex);
    return static_cast<u32>(m_files.size());
}

CTextureLoader* CResFileManager::getTextureLoader() const {
    static CTextureLoader defaultLoader;
    return m_textureLoader ? m_textureLoader : &defaultLoader;
}

} // namespace zorvik::collada
