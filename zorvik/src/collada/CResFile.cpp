/*
 * Turns the bytes of a scene file into a parsed document kept together with the bytes it points
 * into. Both loaders bound the size, gather the bytes in a vector and hand it to parse, which
 * gives null when the reader refuses them. A loaded file then finds its textures relative to its
 * own directory and tells its manager when the last reference goes.
 */
#include "collada/CResFile.h"

#include "IFileArchive.h"
#include "IReadFile.h"
#include "collada/CResFileManager.h"
#include "collada/CSceneFileReader.h"
#include "collada/SceneFileFormat.h"
#include "os.h"
#include "video/ITexture.h"

#include <cstring>
#include <utility>

namespace zorvik::collada {

namespace {

// Largest file the container can describe.
constexpr u64 MaxFileSize = kSceneFileHeaderSize + static_cast<u64>(kSceneFileMaxJsonSize) +
                            kSceneFileChunkAlignment + kSceneFileMaxBinarySize;

void refuse(const char* reason, const c8* name) {
    const std::string text = std::string("Scene file refused: ") + reason;
    os::Log::write(text.c_str(), name ? name : "", 3);
}

// Gives the part before the last slash: "a/b" becomes "a", "/b" becomes "/", and a null name or
// one without a slash becomes ".".
core::stringc directoryOf(const c8* name) {
    const c8* slash = name ? std::strrchr(name, '/') : nullptr;
    if (!slash) return core::stringc(".");
    if (slash == name) return core::stringc("/");
    return core::stringc(name, static_cast<u32>(slash - name));
}

} // namespace

boost::intrusive_ptr<CResFile> CResFile::parse(std::vector<u8>&& bytes, const c8* name, u8 loadFlags) {
    boost::intrusive_ptr<CResFile> file(new CResFile(), false);
    file->m_bytes = std::move(bytes);
    // The document's texts point into m_bytes, which is never resized afterwards.
    if (!readSceneFile(file->m_bytes.data(), file->m_bytes.size(), name, file->m_document)) return nullptr;
    file->m_name = name ? name : "";
    file->m_directory = directoryOf(name);
    file->m_loadFlags = loadFlags;
    return file;
}

boost::intrusive_ptr<CResFile> CResFile::load(io::IReadFile* file, const c8* name, u8 loadFlags) {
    if (!file) return nullptr;
    const s32 size = file->getSize();
    if (size < 0) {
        refuse("file could not be read", name);
        return nullptr;
    }
    if (static_cast<u64>(size) > MaxFileSize) {
        refuse("file too large", name);
        return nullptr;
    }
    std::vector<u8> bytes(static_cast<size_t>(size));
    u32 done = 0;
    // readAt may deliver less than asked, so reading goes on from done until the buffer is full.
    // Zero or a negative result ends the loop, and the short total is refused below.
    while (done < bytes.size()) {
        const s32 got =
            file->readAt(bytes.data() + done, static_cast<u32>(bytes.size() - done), static_cast<s32>(done));
        if (got <= 0) break;
        done += static_cast<u32>(got);
    }
    if (done != bytes.size()) {
        refuse("file could not be read", name);
        return nullptr;
    }
    return parse(std::move(bytes), name, loadFlags);
}

boost::intrusive_ptr<CResFile> CResFile::loadFromMemory(const void* data, u64 size, const c8* name, u8 loadFlags) {
    // Null data passes only with size 0, which goes on to parse as an empty buffer.
    if (!data && size) return nullptr;
    if (size > MaxFileSize) {
        refuse("file too large", name);
        return nullptr;
    }
    std::vector<u8> bytes(static_cast<size_t>(size));
    if (size) std::memcpy(bytes.data(), data, static_cast<size_t>(size));
    return parse(std::move(bytes), name, loadFlags);
}

CResFile::~CResFile() {
    if (m_archive) m_archive->drop();
}

void CResFile::onLastReference() {
    // m_manager is null for a file that was never registered, was replaced in the registry or
    // outlived its manager.
    if (m_manager) m_manager->unregister(this);
}

void CResFile::setArchive(io::IFileArchive* archive) {
    // Grabbing before dropping keeps the archive alive when the one already held is set again.
    if (archive) archive->grab();
    if (m_archive) m_archive->drop();
    m_archive = archive;
}

boost::intrusive_ptr<video::ITexture> CResFile::getTexture(u32 image, video::CTextureManager* textureManager) const {
    if (image >= m_document.Images.size()) return nullptr;
    // A file without a manager uses the global one; if there is none either, a default loader kept
    // in a function static serves the image.
    CResFileManager* manager = m_manager ? m_manager : CResFileManager::getInstance();
    static CTextureLoader defaultLoader;
    CTextureLoader* loader = manager ? manager->getTextureLoader() : &defaultLoader;
    return loader->getTexture(m_directory.c_str(), m_archive, textureManager, m_document.Images[image]);
}

} // namespace zorvik::collada
