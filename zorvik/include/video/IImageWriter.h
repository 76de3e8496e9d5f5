// Image writer: saves a CImage in one file format.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::io {
class IWriteFile;
}

namespace zorvik::video {

class CImage;

class IImageWriter : public IReferenceCounted {
public:
    // True when the file name looks like this writer's format.
    virtual bool isAWriteableFileExtension(const c8* fileName) const = 0;

    // Writes image to file; param is format specific (JPEG quality, for instance).
    virtual bool writeImage(io::IWriteFile* file, CImage* image, u32 param = 0) const = 0;
};

// The writers the texture manager registers, in its order: JPEG, TGA, PNG. Each returns a new
// writer with one reference.
IImageWriter* createJPEGWriter();
IImageWriter* createTGAWriter();
IImageWriter* createPNGWriter();

} // namespace zorvik::video
