// Engine texture: reference counted, named, with its id in the driver's texture manager.
#pragma once

#include "IReferenceCounted.h"
#include "video/EPixelFormat.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class IVideoDriver;

enum E_TEXTURE_TYPE : u32 { ETT_2D = 0, ETT_3D = 1, ETT_CUBE_MAP = 2, ETT_RECTANGLE = 3, ETT_COUNT = 4, ETT_UNKNOWN = 255 };

enum E_TEXTURE_LAYOUT : u32 {
    ETL_LINEAR = 0,
    ETL_LINEAR_UNIFORM_PITCH = 1,
    ETL_TILED_32 = 2,
    ETL_SWIZZLED = 3,
    ETL_COUNT = 4,
    ETL_UNKNOWN = 255
};

// "2D", "3D", "Cube Map", "Rectangle", then a null entry.
inline const char* const* getTextureTypeNames() {
    static const char* const names[] = {"2D", "3D", "Cube Map", "Rectangle", nullptr};
    return names;
}

// What the driver's addTexture makes a texture from.
struct STextureDesc {
    u32 Type = ETT_2D;     // E_TEXTURE_TYPE
    u32 Format = EPF_UNKNOWN; // E_PIXEL_FORMAT
    u32 Layout = ETL_LINEAR;
    u32 Usage = 0;         // 0 to 3
    u32 Width = 0;
    u32 Height = 0;
    u32 Depth = 1;         // kept by 3D textures only
    bool HasMipMaps = false;
    bool IsRenderTarget = false;
    bool Tracked = false;
};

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
