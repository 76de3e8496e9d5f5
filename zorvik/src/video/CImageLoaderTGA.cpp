// Truevision targa loader: true-colour images (types 2 and 10) of 16, 24 and 32 bits, bottom-up or
// top-down. Colour-mapped and grey images (types 1, 3, 9, 11) are refused; right-to-left pixel
// order is read left to right; colour maps are skipped.
#include "video/CImageLoaderTGA.h"

#include "CImageLoaderLimits.h"
#include "IReadFile.h"
#include "os.h"
#include "video/CImage.h"
#include "video/PixelConvert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zorvik::video {

using namespace imageio;

namespace {

namespace image_loader_tga {
constexpr u32 HeaderSize = 18;
} // namespace image_loader_tga
constexpr u32 FooterSize = 26;
constexpr char FooterSignature[] = "TRUEVISION-XFILE.";

// Expands run-length packets into out; false when the input ends first.
bool decodePackets(const u8* in, size_t size, u8* out, size_t outSize, u32 bytesPerPixel) {
    // i counts bytes read and o bytes written. The loop ends when the output is full, so input
    // left over is ignored, and outSize must be a whole number of pixels because runs are written
    // one whole pixel at a time.
    size_t i = 0;
    size_t o = 0;
    while (o < outSize) {
        if (i >= size) return false;
        const u32 header = in[i++];
        // The low seven bits hold the count minus one and the top bit picks the packet kind: 0x82
        // repeats one pixel three times, while 0x02 is followed by three separate pixels, 9 bytes
        // at 24 bits.
        const size_t pixels = (header & 0x7f) + 1;
        if (header & 0x80) {
            if (i + bytesPerPixel > size) return false;
            for (size_t k = 0; k < pixels && o < outSize; ++k, o += bytesPerPixel)
                std::memcpy(out + o, in + i, bytesPerPixel);
            i += bytesPerPixel;
        } else {
            // A packet that runs past the last pixel is cut to the room left, and just the cut
            // part must be present in the input. i may then step past size, but o has reached
            // outSize and the loop ends before i is used again.
            const size_t bytes = std::min(pixels * bytesPerPixel, outSize - o);
            if (i + bytes > size) return false;
            std::memcpy(out + o, in + i, bytes);
            i += pixels * bytesPerPixel;
            o += bytes;
        }
    }
    return true;
}

} // namespace

bool CTGALoader::isALoadableFileExtension(const c8* fileName) const {
    return nameContains(fileName, ".tga", ".TGA");
}

bool CTGALoader::isALoadableFileFormat(io::IReadFile* file) const {
    // Recognition depends on the TGA 2.0 footer, which loadImage does not look for. A full check
    // leaves the read position at the end, so the file has to be rewound before loadImage, which
    // reads the header from the current position.
    if (!file || file->getSize() < static_cast<s32>(FooterSize)) return false;
    u8 footer[FooterSize];
    if (!file->seek(file->getSize() - static_cast<s32>(FooterSize)) ||
        file->read(footer, FooterSize) != static_cast<s32>(FooterSize))
        return false;
    return std::memcmp(footer + 8, FooterSignature, sizeof(FooterSignature)) == 0;
}

CImage* CTGALoader::loadImage(io::IReadFile* file) const {
    if (!file) return nullptr;
    u8 header[image_loader_tga::HeaderSize];
    if (file->read(header, image_loader_tga::HeaderSize) != static_cast<s32>(image_loader_tga::HeaderSize)) {
        os::Log::write("TGA file is truncated", file->getFileName(), 3);
        return nullptr;
    }
    const u32 idLength = header[0];
    const u32 colourMapType = header[1];
    const u32 imageType = header[2];
    const u32 colourMapLength = readLE16(header + 5);
    const u32 colourMapEntryBits = header[7];
    const u32 width = readLE16(header + 12);
    const u32 height = readLE16(header + 14);
    const u32 depth = header[16];
    const u32 descriptor = header[17];

    s64 skip = idLength;
    if (colourMapType) skip += static_cast<s64>(colourMapLength) * (colourMapEntryBits / 8);
    if (skip && (file->getPos() + skip > file->getSize() || !file->seek(static_cast<s32>(skip), true))) {
        os::Log::write("TGA file is truncated", file->getFileName(), 3);
        return nullptr;
    }

    E_PIXEL_FORMAT fileFormat;
    E_PIXEL_FORMAT imageFormat;
    switch (depth) {
    case 16: fileFormat = imageFormat = EPF_A1R5G5B5; break;
    case 24:
        fileFormat = EPF_B8G8R8;
        imageFormat = EPF_R8G8B8;
        break;
    case 32: fileFormat = imageFormat = EPF_B8G8R8A8; break;
    default: os::Log::write("Unsupported TGA format", file->getFileName(), 3); return nullptr;
    }
    if (imageType != 2 && imageType != 10) {
        os::Log::write("Unsupported TGA file type", file->getFileName(), 3);
        return nullptr;
    }
    if (!dimensionsAcceptable(width, height)) {
        os::Log::write("TGA image size out of range", file->getFileName(), 3);
        return nullptr;
    }

    const u32 bytesPerPixel = depth / 8;
    const u64 pixels = static_cast<u64>(width) * height;
    const u64 needed = pixels * bytesPerPixel;
    // The value comes from an int, so once needed passes the check below for type 2, its casts to
    // u32 and s32 lose nothing.
    const u64 remaining = static_cast<u64>(std::max(file->getSize() - file->getPos(), 0));
    // Every packet covers at most 128 pixels, so shorter data cannot fill the image.
    const u64 leastPacked = (pixels + 127) / 128 * (1 + bytesPerPixel);
    // Checked before the image is allocated, so a short file cannot claim a large buffer. A packed
    // 256 x 256 image at 24 bits needs at least 512 packets of 4 bytes, 2048 in all.
    if (remaining < (imageType == 2 ? needed : leastPacked)) {
        os::Log::write("TGA file is truncated", file->getFileName(), 3);
        return nullptr;
    }

    auto* image = new CImage(fileFormat, core::dimension2d<u32>(width, height));
    if (imageType == 2) {
        if (file->read(image->Data, static_cast<u32>(needed)) != static_cast<s32>(needed)) {
            os::Log::write("TGA file is truncated", file->getFileName(), 3);
            image->drop();
            return nullptr;
        }
    } else {
        // The packed data is never longer than one header byte per pixel.
        std::vector<u8> packed(static_cast<size_t>(std::min(remaining, pixels * (1 + bytesPerPixel))));
        // got rather than packed.size() bounds the decoder, so a short read counts as truncated
        // instead of decoding the zeros the vector was filled with.
        const s32 got = file->read(packed.data(), static_cast<u32>(packed.size()));
        if (got < 0 || !decodePackets(packed.data(), static_cast<size_t>(got), image->Data,
                                      static_cast<size_t>(needed), bytesPerPixel)) {
            os::Log::write("TGA file is truncated", file->getFileName(), 3);
            image->drop();
            return nullptr;
        }
    }
    // The image was made in the file format (same pixel size): convert in place, then flip.
    image->Format = imageFormat;
    // Without bit 0x20 in the descriptor the file's first row is the bottom one, so the second
    // call turns the rows over. Both calls use one buffer as source and target and depend on
    // convertPixels accepting that; when either fails, the image is dropped.
    if (!convertPixels(fileFormat, image->Data, image->Pitch, imageFormat, image->Data, image->Pitch, width, height,
                       false) ||
        (!(descriptor & 0x20) && !convertPixels(imageFormat, image->Data, image->Pitch, imageFormat, image->Data,
                                                image->Pitch, width, height, true))) {
        image->drop();
        return nullptr;
    }
    return image;
}

IImageLoader* createTGALoader() { return new CTGALoader(); }

} // namespace zorvik::video
