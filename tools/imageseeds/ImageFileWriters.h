// Small encoders of BMP, TGA, PNG and JPEG files for fixtures and seed corpora. BMP and TGA are
// written byte by byte; PNG and JPEG go through libpng and libjpeg so every layout can be made.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace qximg {

inline void putLE16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void putLE32(std::string& s, uint32_t v) {
    putLE16(s, v & 0xFFFF);
    putLE16(s, v >> 16);
}

// ---- BMP ----

struct BmpLayout {
    uint32_t width = 1;
    uint32_t height = 1;
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette; // entries as stored: blue | green << 8 | red << 16 | x << 24
    std::vector<uint32_t> masks;   // red, green, blue[, alpha] for compression 3
    std::string pixels;            // rows bottom-up with padding, or a run-length stream
    uint32_t imageSizeField = 0;   // 0: the size of pixels
    int64_t dataOffset = -1;       // -1: right after the palette
};

// The row stride of a BMP: bytes per row rounded up to 4.
inline uint32_t bmpStride(uint32_t width, uint32_t bitsPerPixel) { return ((width * bitsPerPixel + 7) / 8 + 3) & ~3u; }

// Packed rows, bottom-up, of the value value(x, y) with y counted from the top. Values of 16, 24
// and 32 bits are stored little-endian; smaller ones are packed most significant bits first.
inline std::string bmpRows(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                           const std::function<uint32_t(uint32_t, uint32_t)>& value) {
    const uint32_t stride = bmpStride(width, bitsPerPixel);
    std::string out(static_cast<size_t>(stride) * height, '\0');
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t y = height - 1 - row;
        char* p = &out[static_cast<size_t>(row) * stride];
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            if (bitsPerPixel >= 8) {
                for (uint32_t b = 0; b < bitsPerPixel / 8; ++b)
                    p[x * (bitsPerPixel / 8) + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
            } else {
                const uint32_t bit = x * bitsPerPixel;
                const uint32_t shift = 8 - bitsPerPixel - bit % 8;
                p[bit / 8] = static_cast<char>(static_cast<uint8_t>(p[bit / 8]) | (v & ((1u << bitsPerPixel) - 1)) << shift);
            }
        }
    }
    return out;
}

inline std::string bmpFile(const BmpLayout& layout) {
    std::string block;
    for (uint32_t m : layout.masks) putLE32(block, m);
    for (uint32_t e : layout.palette) putLE32(block, e);
    const uint32_t dataOffset = layout.dataOffset >= 0 ? static_cast<uint32_t>(layout.dataOffset) : 54 + block.size();
    std::string s = "BM";
    putLE32(s, dataOffset + static_cast<uint32_t>(layout.pixels.size()));
    putLE32(s, 0);
    putLE32(s, dataOffset);
    putLE32(s, 40);
    putLE32(s, layout.width);
    putLE32(s, layout.height);
    putLE16(s, 1);
    putLE16(s, layout.bitsPerPixel);
    putLE32(s, layout.compression);
    putLE32(s, layout.imageSizeField ? layout.imageSizeField : static_cast<uint32_t>(layout.pixels.size()));
    putLE32(s, 2835);
    putLE32(s, 2835);
    putLE32(s, static_cast<uint32_t>(layout.palette.size()));
    putLE32(s, 0);
    s += block;
    if (s.size() < dataOffset) s.resize(dataOffset, '\0');
    return s + layout.pixels;
}

// ---- TGA ----

struct TgaLayout {
    uint32_t width = 1;
    uint32_t height = 1;
    uint8_t imageType = 2;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
    std::string id;
    uint8_t colourMapType = 0;
    uint16_t colourMapLength = 0;
    uint8_t colourMapEntryBits = 0;
    std::string pixels; // as stored (raw pixels or packets)
    bool footer = true;
};

inline std::string tgaFile(const TgaLayout& layout) {
    std::string s;
    s.push_back(static_cast<char>(layout.id.size()));
    s.push_back(static_cast<char>(layout.colourMapType));
    s.push_back(static_cast<char>(layout.imageType));
    putLE16(s, 0);
    putLE16(s, layout.colourMapLength);
    s.push_back(static_cast<char>(layout.colourMapEntryBits));
    putLE32(s, 0);
    putLE16(s, layout.width);
    putLE16(s, layout.height);
    s.push_back(static_cast<char>(layout.depth));
    s.push_back(static_cast<char>(layout.descriptor));
    s += layout.id;
    if (layout.colourMapType) s.append(static_cast<size_t>(layout.colourMapLength) * (layout.colourMapEntryBits / 8), '\x55');
    s += layout.pixels;
    if (layout.footer) {
        putLE32(s, 0);
        putLE32(s, 0);
        s += std::string("TRUEVISION-XFILE.", 17);
        s.push_back('\0');
    }
    return s;
}

// Run-length packets of raw pixels: runs of equal pixels become run packets, the rest raw ones.
inline std::string tgaPack(const std::string& pixels, uint32_t bytesPerPixel) {
    std::string out;
    const size_t count = pixels.size() / bytesPerPixel;
    auto px = [&](size_t i) { return pixels.substr(i * bytesPerPixel, bytesPerPixel); };
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && px(i + run) == px(i)) ++run;
        if (run > 1) {
            out.push_back(static_cast<char>(0x80 | (run - 1)));
            out += px(i);
            i += run;
            continue;
        }
        size_t raw = 1;
        while (i + raw < count && raw < 128 && (i + raw + 1 >= count || px(i + raw) != px(i + raw + 1))) ++raw;
        out.push_back(static_cast<char>(raw - 1));
        out += pixels.substr(i * bytesPerPixel, raw * bytesPerPixel);
        i += raw;
    }
    return out;
}

// ---- PNG ----

struct PngLayout {
    uint32_t width = 1;
    uint32_t height = 1;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlace = false;
    std::string rows;             // packed rows as PNG stores them (16-bit samples big-endian)
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency; // palette alphas
    bool greyKey = false;              // a tRNS chunk with grey or RGB key 0
};

inline std::string pngFile(const PngLayout& layout) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colourType,
                 layout.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    png_color_16 key{};
    if (!layout.transparency.empty() || layout.greyKey)
        png_set_tRNS(png, info, layout.transparency.empty() ? nullptr : layout.transparency.data(),
                     static_cast<int>(layout.transparency.size()), layout.greyKey ? &key : nullptr);
    std::vector<png_bytep> rows(layout.height);
    const size_t rowBytes = layout.rows.size() / (layout.height ? layout.height : 1);
    for (uint32_t y = 0; y < layout.height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(const_cast<char*>(layout.rows.data())) + y * rowBytes;
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- JPEG ----

struct JpegLayout {
    uint32_t width = 1;
    uint32_t height = 1;
    int components = 3; // 1 grey, 3 RGB
    std::string pixels; // rows top-down, components bytes per pixel
    int quality = 90;
    bool progressive = false;
    bool exif = false; // an APP1 Exif marker instead of the JFIF header
};

inline std::string jpegFile(const JpegLayout& layout) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = layout.width;
    info.image_height = layout.height;
    info.input_components = layout.components;
    info.in_color_space = layout.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, layout.quality, TRUE);
    if (layout.progressive) jpeg_simple_progression(&info);
    if (layout.exif) info.write_JFIF_header = FALSE;
    jpeg_start_compress(&info, TRUE);
    if (layout.exif) {
        static const JOCTET exif[] = {'E', 'x', 'i', 'f', 0, 0};
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof(exif));
    }
    const size_t rowBytes = static_cast<size_t>(layout.width) * layout.components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char*>(layout.pixels.data())) + info.next_scanline * rowBytes;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

} // namespace qximg
