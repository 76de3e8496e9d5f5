// Texture reference texts ("file;name").
// Implements: the null and empty cases and the name form.
// Not yet: the texture manager's file-name record and its lookup/load by "file;name"; until the
// driver exposes its manager every texture reads as "<null>;name" and no text finds a texture.
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace zorvik::video {

core::stringc getQualifiedTextureName(const ITexture* texture, IVideoDriver* driver) {
    if (!texture || !driver) return core::stringc();
    core::stringc result("<null>;");
    result += texture->Name;
    return result;
}

boost::intrusive_ptr<ITexture> getTextureFromQualifiedName(const core::stringc& text, IVideoDriver* driver) {
    if (!driver || text.empty()) return nullptr;
    return nullptr;
}

} // namespace zorvik::video
