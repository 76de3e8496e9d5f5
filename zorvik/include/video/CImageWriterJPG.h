// JPEG writer on libjpeg: baseline RGB; param is the quality (0 means 75).
#pragma once

#include "video/IImageWriter.h"

namespace zorvik::video {

// Made by createJPEGWriter() (IImageWriter.h).
class CJPEGWriter : public IImageWriter {
public:
    bool isAWriteableFileExtension(const c8* fileName) const override;
    bool writeImage(io::IWriteFile* file, CImage* image, u32 param = 0) const override;
};

} // namespace zorvik::video
