/*
 * Finds textures through callbacks installed by setTextureManagerAccess, with an archive as
 * fallback. A lookup tries the path inside the directory, then the bare file name; if both miss,
 * the archive member is read whole into memory and handed to the load callback. The callbacks must
 * be installed first, since without them the result is null.
 */
#include "collada/CTextureLoader.h"

#include "IFileArchive.h"
#include "IReadFile.h"
#include "collada/CResFileManager.h"
#include "video/ITexture.h"
#include "zorvikMemory.h"

#include <mutex>
#include <string>

namespace zorvik::collada {

namespace {

std::mutex g_accessMutex;
STextureManagerAccess g_access;

// The whole member as a memory read file named after it; null when it cannot be read.
io::IReadFile* readIntoMemory(io::IReadFile* member, const c8* name) {
    const s32 size = member->getSize();
    if (size <= 0) return nullptr;
    void* bytes = EngineAlloc(static_cast<size_t>(size));
    if (!bytes) return nullptr;
    s32 done = 0;
    // One read may deliver less than asked: if 60 of 100 bytes arrive, the next pass asks for 40
    // at offset 60. A result of 0 or less ends the loop, and a partial buffer is freed, not
    // returned.
    while (done < size) {
        const s32 got = member->readAt(static_cast<u8*>(bytes) + done, static_cast<u32>(size - done), done);
        if (got <= 0) break;
        done += got;
    }
    if (done != size) {
        EngineFree(bytes);
        return nullptr;
    }
    return io::createMemoryReadFile(bytes, size, name, true);
}

} // namespace

void setTextureManagerAccess(const STextureManagerAccess& access) {
    std::lock_guard<std::mutex> lock(g_accessMutex);
    g_access = access;
}

// Returns a copy, so a lookup runs its callbacks without holding the lock and sees one consistent
// set throughout.
STextureManagerAccess getTextureManagerAccess() {
    std::lock_guard<std::mutex> lock(g_accessMutex);
    return g_access;
}

boost::intrusive_ptr<video::ITexture> CTextureLoader::getTexture(const c8* directory, io::IFileArchive* archive,
                                                                 video::CTextureManager* textureManager,
                                                                 const SSceneImage& image) {
    const CResFileManager* manager = CResFileManager::getInstance();
    // The image id is passed on as registered name only if a manager exists and has id naming
    // switched on.
    const bool idNaming = manager && manager->getImageIdNaming();
    return findOrLoadTexture(directory, archive, textureManager, image.File.c_str(),
                             idNaming ? image.Id.c_str() : nullptr);
}

boost::intrusive_ptr<video::ITexture> findOrLoadTexture(const c8* directory, io::IFileArchive* archive,
                                                        video::CTextureManager* textureManager, const c8* fileName,
                                                        const c8* registeredName) {
    if (!textureManager || !fileName || !*fileName) return nullptr;
    const STextureManagerAccess access = getTextureManagerAccess();
    if (access.GetTexture) {
        if (directory && *directory) {
            const std::string path = std::string(directory) + "/" + fileName;
            if (boost::intrusive_ptr<video::ITexture> t =
                    access.GetTexture(textureManager, path.c_str(), registeredName))
                return t;
        }
        if (boost::intrusive_ptr<video::ITexture> t = access.GetTexture(textureManager, fileName, registeredName))
            return t;
    }
    if (!archive || !access.LoadTexture) return nullptr;
    io::IReadFile* member = archive->openFile(fileName);
    if (!member) return nullptr;
    io::IReadFile* memory = readIntoMemory(member, fileName);
    // The bytes are already copied, so the member can go before the texture is loaded.
    member->drop();
    if (!memory) return nullptr;
    boost::intrusive_ptr<video::ITexture> texture = access.LoadTexture(textureManager, memory, registeredName);
    memory->drop();
    return texture;
}

} // namespace zorvik::collada
