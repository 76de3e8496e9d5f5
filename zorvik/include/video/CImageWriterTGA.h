// Truevision targa writer: uncompressed 16, 24 or 32-bit files with the TGA 2.0 footer.
#pragma once

#include "video/IImageWriter.h"

namespace zorvik::video {

// Made by createTGAWriter() (IImageWriter.h).
class CTGAWriter : public IImageWriter {
public:
    bool isAWriteableFileExtension(const c8* fileName) const override;
    bool writeImage(io::IWriteFile* file, CImage* image, u32 param = 0) const override;
};

} // namespace zorvik::video
