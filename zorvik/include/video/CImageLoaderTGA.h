// Truevision targa loader: 16, 24 and 32-bit true colour, uncompressed or run-length encoded.
#pragma once

#include "video/IImageLoader.h"

namespace zorvik::video {

// Made by createTGALoader() (IImageLoader.h).
class CTGALoader : public IImageLoader {
public:
    bool isALoadableFileExtension(const c8* fileName) const override;
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    CImage* loadImage(io::IReadFile* file) const override;
};

} // namespace zorvik::video
