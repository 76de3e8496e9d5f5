// Texture reference texts: "file;name", the file the texture manager recorded for the texture
// ("<null>" when it has none) and the texture's name. No escaping: the first ';' separates them.
#include "video/CTextureManager.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace zorvik::video {

namespace {

const c8* const kNoFileName = "<null>";

} // namespace

core::stringc getQualifiedTextureName(const ITexture* texture, IVideoDriver* driver) {
    if (!texture || !driver) return core::stringc();
    core::stringc fileName;
    if (const CTextureManager* manager = driver->getTextureManager()) {
        // The entry at the texture's id must still be this texture: a stale id names another file.
        const u16 id = texture->getId();
        if (id < manager->getTextureTableSize() && manager->getTextureByID(id).get() == texture)
            fileName = manager->getTextureFileName(id);
    }
    core::stringc result(fileName.empty() ? core::stringc(kNoFileName) : fileName);
    result += ';';
    result += texture->getName();
    return result;
}

boost::intrusive_ptr<ITexture> getTextureFromQualifiedName(const core::stringc& text, IVideoDriver* driver) {
    if (!driver || text.empty()) return nullptr;
    CTextureManager* manager = driver->getTextureManager();
    if (!manager) return nullptr;
    const std::size_t separator = text.find(';');
    const core::stringc fileName = separator == core::stringc::npos ? text : text.substr(0, separator);
    const core::stringc name = separator == core::stringc::npos ? text : text.substr(separator + 1);
    return manager->getTexture(fileName.c_str(), name.c_str());
}

} // namespace zorvik::video
