// Windows bitmap loader: 1, 4, 8, 16, 24 and 32 bits per pixel, RLE8, RLE4 and bit fields.
#pragma once

#include "video/IImageLoader.h"

namespace zorvik::video {

// Made by createBMPLoader() (IImageLoader.h).
class CBMPLoader : public IImageLoader {
public:
    bool isALoadableFileExtension(const c8* fileName) const override;
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    CImage* loadImage(io::IReadFile* file) const override;
};

} // namespace zorvik::video
