// Engine texture: reference counted, named, with its id in the driver's texture manager.
#pragma once

#include "IReferenceCounted.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class IVideoDriver;

class ITexture : public IReferenceCounted {
public:
    ~ITexture() override = default;

    // A null name gives an empty one.
    core::stringc Name;
    // The texture manager's id; 0xffff while not registered.
    u16 Id = 0xffff;

protected:
    explicit ITexture(const char* name) : Name(name ? name : "") {}
};

// "file;name": the file the manager loaded the texture from ("<null>" when it keeps none) and the
// texture's name. Empty for a null texture or driver.
core::stringc getQualifiedTextureName(const ITexture* texture, IVideoDriver* driver);

// The texture for a "file;name" text (a text without ';' is both); null for a null driver or an
// empty text.
boost::intrusive_ptr<ITexture> getTextureFromQualifiedName(const core::stringc& text, IVideoDriver* driver);

} // namespace zorvik::video
