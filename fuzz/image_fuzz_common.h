// Runs one image loader over arbitrary bytes: content check, load, read back a few pixels and,
// when an image came out, write it again through the TGA writer.
#pragma once

#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "video/CImage.h"
#include "video/CImageWriterTGA.h"
#include "video/IImageLoader.h"

#include <cstddef>
#include <cstdint>

inline int fuzzImageLoader(zorvik::video::IImageLoader* loader, const uint8_t* data, size_t size, const char* name) {
    using namespace zorvik;
    if (size > (1u << 22)) {
        loader->drop();
        return 0;
    }
    io::IReadFile* file = io::createMemoryReadFile(size ? data : reinterpret_cast<const uint8_t*>(""),
                                                   static_cast<s32>(size), name, false);
    loader->isALoadableFileFormat(file);
    file->seek(0);
    if (video::CImage* image = loader->loadImage(file)) {
        const core::dimension2d<u32> d = image->getDimension();
        volatile u32 sink = image->getPixel(0, 0).toRGBA() ^ image->getPixel(d.Width - 1, d.Height - 1).toRGBA();
        (void)sink;
        if (d.Width * d.Height <= 4096) {
            auto* out = new io::CMemoryWriteFile();
            video::IImageWriter* writer = video::createTGAWriter();
            writer->writeImage(out, image);
            writer->drop();
            out->drop();
        }
        image->drop();
    }
    file->drop();
    loader->drop();
    return 0;
}
