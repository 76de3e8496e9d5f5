// PNG writer on libpng: 8-bit grey, grey and alpha, RGB or RGBA, and 16-bit grey.
#pragma once

#include "video/IImageWriter.h"

namespace zorvik::video {

// Made by createPNGWriter() (IImageWriter.h).
class CPNGWriter : public IImageWriter {
public:
    bool isAWriteableFileExtension(const c8* fileName) const override;
    bool writeImage(io::IWriteFile* file, CImage* image, u32 param = 0) const override;
};

} // namespace zorvik::video
