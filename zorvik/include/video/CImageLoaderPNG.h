// PNG loader on libpng: decodes to 8-bit RGB or RGBA.
#pragma once

#include "video/IImageLoader.h"

namespace zorvik::video {

// Made by createPNGLoader() (IImageLoader.h).
class CPNGLoader : public IImageLoader {
public:
    bool isALoadableFileExtension(const c8* fileName) const override;
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    CImage* loadImage(io::IReadFile* file) const override;
};

} // namespace zorvik::video
