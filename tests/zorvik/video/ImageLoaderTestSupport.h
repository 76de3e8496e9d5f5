// Helpers of the image loader and writer tests: load from bytes, write to bytes, read pixels.
#pragma once

#include "../../../tools/imageseeds/ImageFileWriters.h"

#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "IWriteFile.h"
#include "video/CImage.h"
#include "video/IImageLoader.h"
#include "video/IImageWriter.h"

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

namespace qxtest {

using ImagePtr = boost::intrusive_ptr<zorvik::video::CImage>;
using LoaderPtr = boost::intrusive_ptr<zorvik::video::IImageLoader>;
using WriterPtr = boost::intrusive_ptr<zorvik::video::IImageWriter>;

// Returns an empty pointer when the loader returns null, so tests can check refusal with
// EXPECT_FALSE. The result is adopted without an extra reference, and the file is dropped while
// bytes is still alive. The size must fit in s32; an empty string becomes a file of size 0.
inline ImagePtr loadImageFrom(zorvik::video::IImageLoader* loader, const std::string& bytes,
                              const char* name = "image") {
    zorvik::io::IReadFile* file = zorvik::io::createMemoryReadFile(bytes.empty() ? "" : bytes.data(),
                                                                   static_cast<zorvik::s32>(bytes.size()), name, false);
    ImagePtr image(loader->loadImage(file), false);
    file->drop();
    return image;
}

// Asks for the content check alone; the name "x" has no extension that could hint at the format.
inline bool recognises(zorvik::video::IImageLoader* loader, const std::string& bytes) {
    zorvik::io::IReadFile* file = zorvik::io::createMemoryReadFile(bytes.empty() ? "" : bytes.data(),
                                                                   static_cast<zorvik::s32>(bytes.size()), "x", false);
    const bool yes = loader->isALoadableFileFormat(file);
    file->drop();
    return yes;
}

// Level 0 as bytes, row by row without padding past the pixels.
inline std::string imageBytes(const zorvik::video::CImage& image) {
    // Copies rowBytes but steps by Pitch: a row of 3 pixels at 3 bytes with a pitch of 12 gives 9
    // bytes and leaves out 3. Images of different pitch can thus be compared as plain strings.
    const zorvik::u32 rowBytes = image.getBytesPerPixel() * image.Width;
    std::string out;
    for (zorvik::u32 y = 0; y < image.Height; ++y)
        out.append(reinterpret_cast<const char*>(image.Data) + static_cast<size_t>(y) * image.Pitch, rowBytes);
    return out;
}

// A new image of format over a copy of bytes.
inline ImagePtr imageOf(zorvik::video::E_PIXEL_FORMAT format, zorvik::u32 width, zorvik::u32 height,
                        const std::string& bytes) {
    ImagePtr image(new zorvik::video::CImage(format, zorvik::core::dimension2d<zorvik::u32>(width, height)), false);
    // Copies straight through without regard to Pitch, so bytes must already include any row
    // padding. Surplus bytes are ignored, and with too few the rest of the image stays as the
    // constructor left it.
    std::copy(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), image->DataSize), image->Data);
    return image;
}

inline std::string repeated(const std::string& pixel, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += pixel;
    return out;
}

// A width x height image of one stored pixel.
inline ImagePtr filledImage(zorvik::video::E_PIXEL_FORMAT format, zorvik::u32 width, zorvik::u32 height,
                            const std::string& pixel) {
    // The cast widens before the multiplication, so large sizes do not wrap at 32 bits where
    // size_t is wider.
    return imageOf(format, width, height, repeated(pixel, static_cast<size_t>(width) * height));
}

// A write file that accepts `limit` bytes and then writes short.
class CShortWriteFile : public zorvik::io::IWriteFile {
public:
    explicit CShortWriteFile(zorvik::s32 limit) : m_limit(limit) {}
    zorvik::s32 write(const void* buffer, zorvik::u32 size) override {
        // With a limit of 10 and 8 bytes taken, a write of 5 stores 2 and returns 2, and the next
        // one returns 0. The max calls below keep a negative n, as from a negative limit, out of
        // the count and the result.
        const zorvik::s32 n = std::min<zorvik::s32>(static_cast<zorvik::s32>(size), m_limit - m_written);
        if (n > 0) m_data.append(static_cast<const char*>(buffer), n);
        m_written += std::max(n, 0);
        return std::max(n, 0);
    }
    void flush() override {}
    // Refuses every move, so a writer that goes back to fill in a header gets a failure here.
    bool seek(zorvik::s32, bool) override { return false; }
    zorvik::s32 getPos() const override { return m_written; }
    const char* getFileName() const override { return "short"; }
    const char* getPathName() const override { return "short"; }
    const std::string& data() const { return m_data; }

private:
    zorvik::s32 m_limit;
    zorvik::s32 m_written = 0;
    std::string m_data;
};

// Writes image with writer; the bytes written, and whether the writer reported success.
inline std::string writeImageTo(zorvik::video::IImageWriter* writer, zorvik::video::CImage* image, zorvik::u32 param,
                                bool* ok) {
    auto* file = new zorvik::io::CMemoryWriteFile();
    *ok = writer->writeImage(file, image, param);
    // The bytes are copied out before drop gives up the reference held here, as that may free the
    // buffer. After a failed write the result is whatever had been written by then, so callers
    // should look at ok first.
    std::string out(reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getSize()));
    file->drop();
    return out;
}

} // namespace qxtest
