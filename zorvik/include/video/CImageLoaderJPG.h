// JPEG loader on libjpeg: decodes to 8-bit RGB.
#pragma once

#include "video/IImageLoader.h"

namespace zorvik::video {

// Made by createJPEGLoader() (IImageLoader.h).
class CJPEGLoader : public IImageLoader {
public:
    bool isALoadableFileExtension(const c8* fileName) const override;
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    CImage* loadImage(io::IReadFile* file) const override;
};

} // namespace zorvik::video
