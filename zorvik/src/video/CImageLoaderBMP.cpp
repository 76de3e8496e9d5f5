// Windows bitmap loader: 1, 4 and 8-bit palette images (to R5G5B5A1), 16-bit with or without bit
// fields, 24 and 32-bit, RLE8 and RLE4. Refused: top-down bitmaps (negative
// height), embedded JPEG/PNG (compression 4 and 5), OS/2 headers.
#include "video/CImageLoaderBMP.h"

#include "CImageLoaderLimits.h"
#include "IReadFile.h"
#include "os.h"
#include "video/CImage.h"
#include "video/PixelConvert.h"
#include "zorvikMemory.h"

#include <algorithm>
#include <vector>

namespace zorvik::video {

using namespace imageio;

namespace {

// Turns a Windows bitmap file into a CImage. The loader checks a fixed 54-byte header first, then
// reads the block between header and pixels, which serves as palette or as colour masks depending
// on the depth. Next it reads the pixel rows; run-length data is expanded into the same padded row
// layout, so the code after that point sees only plain rows. The bit depth then selects the
// conversion. Refusals return null, and an image whose conversion fails is dropped first.
constexpr u32 HeaderSize = 54;
// A palette never has more than 256 entries; the mask block needs 16 bytes.
constexpr u32 MaxPaletteBytes = 1024;

// A scratch block of the calling thread's process-buffer heap.
class CScratchBlock {
public:
    // The allocation can fail, so get() may return null and has to be tested before use.
    explicit CScratchBlock(u32 bytes) : m_p(static_cast<u8*>(memory::allocProcessBuffer(bytes))) {}
    ~CScratchBlock() {
        if (m_p) memory::releaseProcessBuffer(m_p);
    }
    // A copy would release the same block twice.
    CScratchBlock(const CScratchBlock&) = delete;
    CScratchBlock& operator=(const CScratchBlock&) = delete;
    u8* get() const { return m_p; }

private:
    u8* m_p;
};

// Writes run-length pixels into rows of `stride` bytes; positions outside the buffer are dropped.
class CRunWriter {
public:
    CRunWriter(std::vector<u8>& out, u64 stride, u32 height, bool nibbles)
        : m_out(out), m_stride(stride), m_height(height), m_nibbles(nibbles) {}

    // With nibbles the even x is the high half of a byte: x = 5 lands in byte 2 of the row, low
    // half, and the other half is kept. The column advances even when the write is dropped, so
    // later pixels of the run keep their place.
    void put(u32 value) {
        const u64 offset = m_row * m_stride + (m_nibbles ? m_x / 2 : m_x);
        if (m_row < m_height && offset < m_out.size()) {
            if (!m_nibbles)
                m_out[offset] = static_cast<u8>(value);
            else if (m_x % 2 == 0)
                m_out[offset] = static_cast<u8>((m_out[offset] & 0x0F) | (value & 0x0F) << 4);
            else
                m_out[offset] = static_cast<u8>((m_out[offset] & 0xF0) | (value & 0x0F));
        }
        ++m_x;
    }
    void endLine() {
        ++m_row;
        m_x = 0;
    }
    // The deltas are unsigned, so the position only goes right and down; skipped pixels keep what
    // the buffer held before.
    void move(u32 right, u32 down) {
        m_x += right;
        m_row += down;
    }
    bool full() const { return m_row >= m_height; }

private:
    std::vector<u8>& m_out;
    u64 m_stride;
    u64 m_height;
    bool m_nibbles;
    u64 m_row = 0;
    u64 m_x = 0;
};

// Expands RLE8 (nibbles false) or RLE4 data; stops at the end of either buffer.
void decodeRunLength(const u8* in, size_t size, CRunWriter& out, bool nibbles) {
    size_t i = 0;
    // Each command is two bytes, so a lone last byte is ignored.
    while (i + 1 < size && !out.full()) {
        const u32 count = in[i++];
        const u32 value = in[i++];
        if (count) {
            // In RLE4 the value byte holds two alternating colours, high half first: count 5 with
            // value 0x2A writes 2, A, 2, A, 2.
            for (u32 k = 0; k < count; ++k) out.put(nibbles ? (k % 2 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        switch (value) {
        case 0: out.endLine(); break;
        case 1: return;
        case 2:
            // The delta command needs two more bytes, right then down.
            if (i + 1 >= size) return;
            out.move(in[i], in[i + 1]);
            i += 2;
            break;
        default: {
            // Absolute run of `value` pixels, padded to a 16-bit boundary.
            const size_t bytes = nibbles ? (value + 1) / 2 : value;
            for (u32 k = 0; k < value; ++k) {
                const size_t at = i + (nibbles ? k / 2 : k);
                // Data that ends inside the run still yields the pixels before the cut.
                if (at >= size) return;
                out.put(nibbles ? (k % 2 ? in[at] & 0x0F : in[at] >> 4) : in[at]);
            }
            // Skips the run and its pad byte: an RLE4 run of 5 pixels takes 3 bytes, so i moves by
            // 4. Without the pad the next command would be read from the wrong byte.
            i += bytes + (bytes & 1);
            break;
        }
        }
    }
}

// Sets `bits` in every pixel word of the rows (16 or 32-bit little-endian words).
void setPixelBits(u8* data, u64 stride, u32 width, u32 height, u32 bytesPerPixel, u32 bits) {
    if (!bits) return;
    for (u32 y = 0; y < height; ++y) {
        u8* p = data + y * stride;
        // Works byte by byte, low byte first, so the host's byte order does not matter and row
        // padding stays untouched. For 0x8000 in 16-bit pixels only the second byte changes, by
        // 0x80.
        for (u32 x = 0; x < width; ++x, p += bytesPerPixel)
            for (u32 b = 0; b < bytesPerPixel; ++b) p[b] |= static_cast<u8>(bits >> (8 * b));
    }
}

// The caller owns the returned image. A failed conversion drops the half-made one and gives null.
CImage* makeImage(E_PIXEL_FORMAT fileFormat, E_PIXEL_FORMAT imageFormat, const u8* data, u64 stride, u32 width,
                  u32 height) {
    auto* image = new CImage(imageFormat, core::dimension2d<u32>(width, height));
    if (!convertPixels(fileFormat, data, static_cast<u32>(stride), imageFormat, image->Data, image->Pitch, width,
                       height, true)) {
        image->drop();
        return nullptr;
    }
    return image;
}

} // namespace

bool CBMPLoader::isALoadableFileExtension(const c8* fileName) const {
    return nameContains(fileName, ".bmp", ".BMP");
}

// Consumes two bytes, while loadImage reads its header from the current position, so the file has
// to be rewound between the two.
bool CBMPLoader::isALoadableFileFormat(io::IReadFile* file) const {
    u8 magic[2];
    return file && file->read(magic, 2) == 2 && readLE16(magic) == 0x4D42;
}

CImage* CBMPLoader::loadImage(io::IReadFile* file) const {
    if (!file) return nullptr;
    u8 header[HeaderSize];
    if (file->read(header, HeaderSize) != static_cast<s32>(HeaderSize) || readLE16(header) != 0x4D42) return nullptr;

    const u32 dataOffset = readLE32(header + 10);
    const u32 width = readLE32(header + 18);
    // Read as unsigned, so a negative height becomes a huge number and fails the side limit below.
    const u32 height = readLE32(header + 22);
    const u32 bitsPerPixel = readLE16(header + 28);
    const u32 compression = readLE32(header + 30);
    // The sum is 64-bit because a size near 0xFFFFFFFF would wrap to 0 in 32 bits, and 0 means
    // "not given" further down.
    u64 imageDataSize = (static_cast<u64>(readLE32(header + 34)) + 3) & ~3ull;

    if (compression >= 4) {
        os::Log::write("Compression mode not supported.", 3);
        return nullptr;
    }
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
        bitsPerPixel != 32)
        return nullptr;
    // Also guarantees a height of at least 1, which the height - 1 in the size checks relies on.
    if (!dimensionsAcceptable(width, height)) {
        os::Log::write("BMP image size out of range", file->getFileName(), 3);
        return nullptr;
    }
    const u64 fileSize = static_cast<u64>(std::max(file->getSize(), 0));
    // The lower bound keeps dataOffset - HeaderSize from wrapping below zero, the upper one does
    // the same for fileSize - dataOffset.
    if (dataOffset < HeaderSize || dataOffset > fileSize) {
        os::Log::write("BMP data offset out of range", file->getFileName(), 3);
        return nullptr;
    }

    // Declared before the scratch block, so it is in force when that block is allocated and, as
    // destructors run in reverse, still when it is released.
    memory::ScopedProcessBufferFallback fallback(true);

    // Palette entries or bit-field masks between the header and the pixel data.
    u32 paletteBytes = (dataOffset - HeaderSize) & ~3u;
    if (paletteBytes <= 3) paletteBytes = 0;
    // An offset of 1078 leaves 1024 bytes, a full 256-entry palette; an offset of 66 leaves 12
    // bytes, three masks. Anything beyond 1024 is skipped by the later seek.
    paletteBytes = std::min(paletteBytes, MaxPaletteBytes);
    CScratchBlock palette(paletteBytes ? paletteBytes : 4);
    if (!palette.get()) return nullptr;
    // A short read counts as no palette at all, so half-filled entries are never used.
    if (paletteBytes && file->read(palette.get(), paletteBytes) != static_cast<s32>(paletteBytes)) paletteBytes = 0;
    const u32 paletteEntries = paletteBytes / 4;
    // Gives 0 for a mask that was not read.
    auto mask = [&](u32 i) { return i * 4 + 4 <= paletteBytes ? readLE32(palette.get() + i * 4) : 0u; };

    // Pixel data, never more than the file holds.
    const u64 available = fileSize - dataOffset;
    // A size that is missing or exceeds the file becomes everything after the offset.
    if (imageDataSize == 0 || imageDataSize > available) imageDataSize = available;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
    const u64 rowBytes = (static_cast<u64>(width) * bitsPerPixel + 7) / 8;
    const u64 stride = (rowBytes + 3) & ~3ull;
    const u64 rowsBytes = stride * height;
    const bool runLength = compression == 1 || compression == 2;
    // The last row may lack its padding, so three such rows need 2 * 16 + 15 = 47 bytes.
    // Run-length data has no size known in advance and is exempt.
    if (!runLength && imageDataSize < stride * (height - 1) + rowBytes) {
        os::Log::write("BMP pixel data is truncated", file->getFileName(), 3);
        return nullptr;
    }
    // Plain data gets room for all full rows, zero-filled, so padding missing from the last row
    // can still be addressed.
    std::vector<u8> data(static_cast<size_t>(std::max<u64>((imageDataSize + 3) & ~3ull, runLength ? 0 : rowsBytes)));
    if (!file->seek(static_cast<s32>(dataOffset))) return nullptr;
    const s32 got = imageDataSize ? file->read(data.data(), static_cast<u32>(imageDataSize)) : 0;
    // Repeated on the bytes really delivered, since read may return fewer than requested.
    if (!runLength && static_cast<u64>(std::max(got, 0)) < stride * (height - 1) + rowBytes) {
        os::Log::write("BMP pixel data is truncated", file->getFileName(), 3);
        return nullptr;
    }
    if (runLength) {
        // Starts at zero, so pixels the commands skip or never reach have index 0.
        std::vector<u8> expanded(static_cast<size_t>((rowsBytes + 3) & ~3ull), 0);
        CRunWriter writer(expanded, stride, height, compression == 2);
        decodeRunLength(data.data(), static_cast<size_t>(std::max(got, 0)), writer, compression == 2);
        data.swap(expanded);
    }

    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8: {
        // Every index of the depth maps to an entry; indices past the file's palette are opaque black.
        u16 entries[256];
        // Filling all entries of the depth means no pixel value can reach an uninitialised one.
        const u32 count = 1u << bitsPerPixel;
        if (bitsPerPixel == 1) {
            // One-bit images always use opaque black and white; the file's palette is not
            // consulted. The lowest bit of R5G5B5A1 is alpha, so 0x0001 is black with alpha set.
            entries[0] = 0x0001;
            entries[1] = 0xffff;
        } else {
            for (u32 i = 0; i < count; ++i) entries[i] = 0x0001;
            const u32 used = std::min(paletteEntries, count);
            // The fourth palette byte takes the alpha place of B8G8R8A8, so it is forced to opaque
            // before the conversion.
            for (u32 i = 0; i < used; ++i) palette.get()[i * 4 + 3] = 255;
            if (used && !convertPixels(EPF_B8G8R8A8, palette.get(), 0, EPF_R5G5B5A1, entries, 0, used, 1, false))
                return nullptr;
        }
        auto* image = new CImage(EPF_R5G5B5A1, core::dimension2d<u32>(width, height));
        if (!unpackPalettizedPixels(data.data(), static_cast<u32>(stride), bitsPerPixel, EPF_R5G5B5A1, entries,
                                    image->Data, image->Pitch, width, height, true)) {
            image->drop();
            return nullptr;
        }
        return image;
    }
    case 16: {
        E_PIXEL_FORMAT fileFormat = EPF_A1R5G5B5;
        E_PIXEL_FORMAT imageFormat = EPF_R5G5B5A1;
        u32 alphaBits = 0x8000;
        if (compression == 3) {
            // The bits no colour mask claims are taken as alpha: masks 0x7C00, 0x03E0 and 0x001F
            // leave 0x8000, while a 5-6-5 layout leaves 0.
            const u32 complement = ~(mask(0) | mask(1) | mask(2)) & 0xFFFF;
            fileFormat = paletteBytes >= 12 ? findPixelFormatByMasks(mask(0), mask(1), mask(2), complement) : EPF_UNKNOWN;
            // The unknown format is tested first, so it never indexes the descriptor table.
            if (fileFormat == EPF_UNKNOWN || PixelFormatDescs[fileFormat].BitsPerPixel != 16) {
                os::Log::write("BMP format not supported", 3);
                return nullptr;
            }
            imageFormat = fileFormat == EPF_A1R5G5B5   ? EPF_R5G5B5A1
                          : fileFormat == EPF_A4R4G4B4 ? EPF_R4G4B4A4
                                                       : fileFormat;
            alphaBits = complement;
            // A fourth mask equal to the leftover bits means the file has real alpha, which is
            // kept. Otherwise those bits are set and the image is opaque.
            if (paletteBytes >= 16 && mask(3) == complement) alphaBits = 0;
        }
        setPixelBits(data.data(), stride, width, height, 2, alphaBits);
        return makeImage(fileFormat, imageFormat, data.data(), stride, width, height);
    }
    case 24: return makeImage(EPF_B8G8R8, EPF_R8G8B8, data.data(), stride, width, height);
    default: { // 32
        // Without masks the fourth byte of each pixel is passed on as alpha, just as the file has
        // it.
        E_PIXEL_FORMAT fileFormat = EPF_B8G8R8A8;
        if (compression == 3) {
            const u32 colours = mask(0) | mask(1) | mask(2);
            const u32 complement = ~colours;
            fileFormat = paletteBytes >= 12 ? findPixelFormatByMasks(mask(0), mask(1), mask(2), complement) : EPF_UNKNOWN;
            if (fileFormat == EPF_UNKNOWN || PixelFormatDescs[fileFormat].BitsPerPixel != 32) {
                os::Log::write("BMP format not supported", 3);
                return nullptr;
            }
            // A fourth mask that disagrees with the leftover bits makes the image opaque; with
            // only three masks those bits stay as read.
            if (paletteBytes >= 16 && mask(3) != complement && colours != 0xFFFFFFFFu)
                setPixelBits(data.data(), stride, width, height, 4, complement);
        }
        return makeImage(fileFormat, fileFormat, data.data(), stride, width, height);
    }
    }
}

IImageLoader* createBMPLoader() { return new CBMPLoader(); }

} // namespace zorvik::video
