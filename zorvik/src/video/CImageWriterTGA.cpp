// Truevision targa writer: uncompressed top-down files of 16 (A1R5G5B5), 24 (BGR) or 32 bits
// (BGRA) with the TGA 2.0 footer. Compressed source images are refused.
#include "video/CImageWriterTGA.h"

#include "CImageLoaderLimits.h"
#include "IWriteFile.h"
#include "video/CImage.h"
#include "video/PixelConvert.h"
#include "zorvikMemory.h"

#include <cstring>

namespace zorvik::video {

using namespace imageio;

bool CTGAWriter::isAWriteableFileExtension(const c8* fileName) const {
    return nameContains(fileName, ".tga", ".TGA");
}

bool CTGAWriter::writeImage(io::IWriteFile* file, CImage* image, u32 param) const {
    (void)param;
    if (!file || !image) return false;
    const E_PIXEL_FORMAT format = image->getPixelFormat();
    // A file can only hold 16-bit sizes, and rows of blocks are not rows of pixels.
    if (!image->Data || format == EPF_UNKNOWN || isPixelFormatCompressed(format) || image->Width > 0xFFFF ||
        image->Height > 0xFFFF)
        return false;

    u8 header[18] = {};
    // Type 2 is uncompressed true colour; the fields left at zero mean no identifier, no colour
    // map and an origin of 0, 0.
    header[2] = 2;
    writeLE16(header + 12, image->Width);
    writeLE16(header + 14, image->Height);
    E_PIXEL_FORMAT fileFormat;
    // The size of a pixel alone picks the file format, so a 16-bit layout of another kind becomes
    // A1R5G5B5, and 8 or 64 bits, like 32, become B8G8R8A8.
    switch (PixelFormatDescs[format].BitsPerPixel) {
    case 24:
        header[16] = 24;
        header[17] = 0x20;
        fileFormat = EPF_B8G8R8;
        break;
    case 16:
        header[16] = 16;
        // 0x20 says that the top row comes first, which matches the order of the loop below; the
        // low bits count alpha bits, here the one of A1R5G5B5.
        header[17] = 0x21;
        fileFormat = EPF_A1R5G5B5;
        break;
    default:
        header[16] = 32;
        header[17] = 0x20;
        fileFormat = EPF_B8G8R8A8;
        break;
    }
    if (file->write(header, sizeof(header)) != static_cast<s32>(sizeof(header))) return false;

    bool rowsWritten = true;
    {
        memory::ScopedProcessBufferFallback fallback(true);
        const u32 pitch = getPixelFormatPitch(fileFormat, image->Width);
        u8* row = static_cast<u8*>(memory::allocProcessBuffer(pitch));
        if (!row) return false;
        for (u32 y = 0; y < image->Height && rowsWritten; ++y) {
            // One row is converted and written per pass, and && skips the write when the
            // conversion fails. The first failure ends the loop, and the buffer is still released.
            rowsWritten = convertPixels(format, image->Data + static_cast<size_t>(y) * image->Pitch, image->Pitch,
                                        fileFormat, row, pitch, image->Width, 1, false) &&
                          file->write(row, pitch) == static_cast<s32>(pitch);
        }
        memory::releaseProcessBuffer(row);
    }

    u8 footer[26] = {};
    // 18 bytes take in the closing zero, and the 8 zero bytes before them mean that there is no
    // extension or developer area.
    std::memcpy(footer + 8, "TRUEVISION-XFILE.", 18);
    // The footer is written even after a failed row, but the result is still false.
    const bool footerWritten = file->write(footer, sizeof(footer)) == static_cast<s32>(sizeof(footer));
    return rowsWritten && footerWritten;
}

IImageWriter* createTGAWriter() { return new CTGAWriter(); }

} // namespace zorvik::video
