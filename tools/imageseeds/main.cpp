// Writes small image files of every depth and compression the engine's loaders read:
// imageseeds <bmp|tga|png|jpg> <corpus dir>
#include "ImageFileWriters.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using Files = std::map<std::string, std::string>;

// Builds small image files of one chosen format in memory and writes them under fixed names. main
// selects a builder by its first argument, and the builder returns a map from file name to
// finished bytes, which main writes in name order until a write fails. The builders fill the
// layout structs of ImageFileWriters.h and pass them to the matching encoder, varying depth,
// packing or header fields from file to file. Synthetic samples come mostly from this arithmetic,
// which uses no random source, so reruns repeat them.
uint32_t pattern(uint32_t x, uint32_t y) { return (x * 37 + y * 101) ^ (x * y * 13); }

Files bmpFiles() {
    Files files;
    // An odd width makes the stored rows need padding in most depths: 5 pixels of 24 bits take 15
    // bytes and a stride of 16, 5 of 4 bits take 3 bytes and a stride of 4.
    const uint32_t w = 5, h = 3;
    for (uint16_t bpp : {1, 4, 8}) {
        qximg::BmpLayout s;
        s.width = w;
        s.height = h;
        s.bitsPerPixel = bpp;
        // pattern can exceed 255, so the product carries between bytes and the entries are not
        // plain greys: i = 0 gives 707 = 0x2C3 and the entry 0x2C5C5C3.
        for (uint32_t i = 0; i < (1u << bpp); ++i) s.palette.push_back(pattern(i, 7) * 0x010101u);
        // The modulo keeps each index inside the palette of 1 << bpp entries; pattern(1, 0) is 37,
        // which becomes 1 at one bit and 5 at four bits.
        s.pixels = qximg::bmpRows(w, h, bpp, [&](uint32_t x, uint32_t y) { return pattern(x, y) % (1u << bpp); });
        files["pal" + std::to_string(bpp) + ".bmp"] = qximg::bmpFile(s);
    }
    for (uint16_t bpp : {16, 24, 32}) {
        qximg::BmpLayout s;
        s.width = w;
        s.height = h;
        s.bitsPerPixel = bpp;
        // The multiplier spreads a small value over all four bytes: 37 becomes 0x256FBA03. bmpRows
        // then stores the low bytes, so the 16-bit file gets 0xBA03 for that pixel.
        s.pixels = qximg::bmpRows(w, h, bpp, [](uint32_t x, uint32_t y) { return pattern(x, y) * 0x01030507u; });
        files["rgb" + std::to_string(bpp) + ".bmp"] = qximg::bmpFile(s);
    }
    struct Fields {
        const char* name;
        uint16_t bpp;
        std::vector<uint32_t> masks;
    };
    // Compression 3 means the channels are found through masks. bmpFile puts the masks straight
    // after the 54 header bytes, so three masks move the pixels to offset 66 and four to 70. The
    // last entry has red in the lowest byte and an alpha mask of zero.
    for (const Fields& f : {Fields{"565", 16, {0xF800, 0x7E0, 0x1F}}, Fields{"4444", 16, {0xF00, 0xF0, 0xF, 0xF000}},
                            Fields{"1555", 16, {0x7C00, 0x3E0, 0x1F, 0x8000}},
                            Fields{"8888", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
                            Fields{"rgba", 32, {0xFF, 0xFF00, 0xFF0000, 0}}}) {
        qximg::BmpLayout s;
        s.width = w;
        s.height = h;
        s.bitsPerPixel = f.bpp;
        s.compression = 3;
        s.masks = f.masks;
        s.pixels = qximg::bmpRows(w, h, f.bpp, [](uint32_t x, uint32_t y) { return pattern(x, y) * 0x01030507u; });
        files[std::string("fields") + f.name + ".bmp"] = qximg::bmpFile(s);
    }
    {
        qximg::BmpLayout s;
        s.width = 6;
        s.height = 4;
        s.bitsPerPixel = 8;
        s.compression = 1;
        for (uint32_t i = 0; i < 256; ++i) s.palette.push_back(i * 0x010203u);
        // The first row reads: 03 05 is a run of three 5s, 00 03 01 02 03 00 is three literal
        // pixels padded to an even length, and 00 00 ends the row. The explicit length is needed
        // because the data holds zero bytes; without it the string would stop after two bytes.
        s.pixels = std::string("\x03\x05\x00\x03\x01\x02\x03\x00\x00\x00\x02\x01\x01\x02\x07\x00\x00\x00\x01", 19);
        files["rle8.bmp"] = qximg::bmpFile(s);
        s.bitsPerPixel = 4;
        s.compression = 2;
        // The layout is reused from the 8-bit case, so the palette must shrink to the 16 entries
        // that 4-bit indices can reach.
        s.palette.resize(16);
        // Each nibble is a pixel: 05 12 gives 1, 2, 1, 2, 1, then 00 00 ends the row. 00 03 34 50
        // is the literal pixels 3, 4, 5, and 00 02 01 01 moves one right and one up.
        s.pixels = std::string("\x05\x12\x00\x00\x00\x03\x34\x50\x00\x02\x01\x01\x04\x77\x00\x01", 16);
        files["rle4.bmp"] = qximg::bmpFile(s);
    }
    return files;
}

Files tgaFiles() {
    Files files;
    const uint32_t w = 5, h = 3;
    for (uint8_t depth : {16, 24, 32}) {
        const uint32_t bytes = depth / 8;
        std::string pixels;
        // The first six pixels are equal so that tgaPack has a run to find, one that crosses the
        // end of the five-pixel row. It emits header 0x85 with one pixel, then header 0x08 with
        // the nine differing ones.
        for (uint32_t i = 0; i < w * h; ++i)
            for (uint32_t b = 0; b < bytes; ++b) pixels.push_back(static_cast<char>(i < 6 ? 0x40 + b : pattern(i, b)));
        for (uint8_t type : {2, 10}) {
            qximg::TgaLayout s;
            s.width = w;
            s.height = h;
            s.depth = depth;
            s.imageType = type;
            // Bit 0x20 marks rows stored from the top down; the low bit at depth 16 declares one
            // attribute bit.
            s.descriptor = depth == 16 ? 0x21 : 0x20;
            s.pixels = type == 2 ? pixels : qximg::tgaPack(pixels, bytes);
            std::string name = "t";
            name += std::to_string(type) + "_" + std::to_string(depth) + ".tga";
            files[name] = qximg::tgaFile(s);
        }
    }
    qximg::TgaLayout s;
    s.width = 2;
    s.height = 2;
    s.depth = 24;
    s.id = "seed";
    // A true-colour image may still carry a colour map, which a reader has to step over. Here the
    // pixels start at 18 + 4 + 12 = 34, after the header, the id and four 3-byte map entries.
    s.colourMapType = 1;
    s.colourMapLength = 4;
    s.colourMapEntryBits = 24;
    s.footer = false;
    s.pixels = std::string(12, '\x21');
    files["idmap.tga"] = qximg::tgaFile(s);
    return files;
}

Files pngFiles() {
    Files files;
    const uint32_t w = 5, h = 3;
    struct Kind {
        const char* name;
        int colourType;
        int bitDepth;
        int samples;
    };
    for (const Kind& k : {Kind{"grey1", PNG_COLOR_TYPE_GRAY, 1, 1}, Kind{"grey4", PNG_COLOR_TYPE_GRAY, 4, 1},
                          Kind{"grey8", PNG_COLOR_TYPE_GRAY, 8, 1}, Kind{"grey16", PNG_COLOR_TYPE_GRAY, 16, 1},
                          Kind{"greya8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2}, Kind{"rgb8", PNG_COLOR_TYPE_RGB, 8, 3},
                          Kind{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 4}, Kind{"pal2", PNG_COLOR_TYPE_PALETTE, 2, 1},
                          Kind{"pal8", PNG_COLOR_TYPE_PALETTE, 8, 1}}) {
        qximg::PngLayout s;
        s.width = w;
        s.height = h;
        s.colourType = k.colourType;
        s.bitDepth = k.bitDepth;
        // Rounded up to whole bytes per row, as PNG packs them: five 2-bit pixels take 2 bytes.
        // pngFile recovers this stride by dividing the size of rows by the height, so rows must
        // hold exactly rowBytes * h bytes.
        const uint32_t rowBytes = (w * k.samples * k.bitDepth + 7) / 8;
        // Palette indices must stay below the four entries set further down. i % 4 does that for 8
        // bits, and 0x1B packs the 2-bit indices 0, 1, 2, 3.
        for (uint32_t i = 0; i < rowBytes * h; ++i)
            s.rows.push_back(static_cast<char>(k.colourType == PNG_COLOR_TYPE_PALETTE ? (k.bitDepth == 8 ? i % 4 : 0x1B)
                                                                                      : pattern(i, 3)));
        if (k.colourType == PNG_COLOR_TYPE_PALETTE) {
            s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
            // Alphas cover the first two entries; PNG treats the remaining ones as opaque.
            s.transparency = {0, 128};
        }
        files[std::string(k.name) + ".png"] = qximg::pngFile(s);
        // The same full rows serve again, since libpng splits them into the Adam7 passes itself.
        s.interlace = true;
        files[std::string(k.name) + "_adam7.png"] = qximg::pngFile(s);
    }
    return files;
}

Files jpgFiles() {
    Files files;
    for (int components : {1, 3}) {
        for (bool progressive : {false, true}) {
            qximg::JpegLayout s;
            // 17 by 9 is one past a multiple of 8 both ways, which leaves the last blocks partly
            // filled.
            s.width = 17;
            s.height = 9;
            s.components = components;
            s.progressive = progressive;
            s.exif = progressive;
            // jpegFile reads rows straight from this string without checking its size, so it needs
            // all width * height * components bytes: 153 for grey, 459 for RGB.
            for (uint32_t i = 0; i < s.width * s.height * static_cast<uint32_t>(components); ++i)
                s.pixels.push_back(static_cast<char>(pattern(i, 5)));
            std::string name = "c";
            name += std::to_string(components) + (progressive ? "_prog" : "_base") + ".jpg";
            files[name] = qximg::jpegFile(s);
        }
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: imageseeds <bmp|tga|png|jpg> <corpus dir>\n");
        return 1;
    }
    const std::string kind = argv[1];
    Files files;
    if (kind == "bmp")
        files = bmpFiles();
    else if (kind == "tga")
        files = tgaFiles();
    else if (kind == "png")
        files = pngFiles();
    else if (kind == "jpg")
        files = jpgFiles();
    else {
        std::fprintf(stderr, "imageseeds: unknown kind %s\n", kind.c_str());
        return 1;
    }
    const std::filesystem::path dir = argv[argc - 1];
    std::error_code ec;
    // The error code keeps this call from throwing; a folder that could not be made shows up
    // below, when the first file fails to open.
    std::filesystem::create_directories(dir, ec);
    for (const auto& [name, bytes] : files) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "imageseeds: cannot write %s\n", (dir / name).string().c_str());
            return 1;
        }
    }
    return 0;
}
