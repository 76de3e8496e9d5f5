// Seeds of the GUI font fuzz targets:
//   guifontseeds image <corpus dir>  marked glyph sheets (the built-in sheet, small raw images)
//   guifontseeds xml <corpus dir>    XML bitmap font descriptions
//   guifontseeds utf8 <corpus dir>   UTF-8 texts, whole and cut short
#include "AttributeSeeds.h"
#include "gui/BuiltInFont.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Binary mode and an explicit length keep the bytes exact, including zero bytes such as the format
// byte 0 of a raw image.
bool writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A raw image seed: format byte, side byte, then pixels (see fuzz/gui_image_font.cpp).
std::string rawImage(char format, unsigned side, unsigned bytesPerPixel) {
    // The side is stored in one byte, so it must stay below 256. The file is 2 + side * side *
    // bytesPerPixel bytes long: side 8 at 4 bytes per pixel gives 258.
    std::string s;
    s.push_back(format);
    s.push_back(static_cast<char>(side));
    std::string pixels(side * side * bytesPerPixel, '\x40');
    // Gives every byte of one pixel the same value, whatever the pixel size. With side 8 and 2
    // bytes per pixel, (3, 3) is pixel 27 and fills bytes 54 and 55.
    auto put = [&](unsigned x, unsigned y, unsigned char v) {
        for (unsigned b = 0; b < bytesPerPixel; ++b) pixels[(y * side + x) * bytesPerPixel + b] = static_cast<char>(v);
    };
    // The values of the first two pixels come back further in, 0x11 at (4, 0) and 0x22 at (3, 3)
    // and (7, 6), while 0x99 occurs once. The pixel at x = 7 requires a side of at least 8, or the
    // writes land in the wrong row or past the buffer.
    put(0, 0, 0x11);
    put(1, 0, 0x22);
    put(3, 3, 0x22);
    put(4, 0, 0x11);
    put(7, 6, 0x22);
    put(5, 2, 0x99);
    return s + pixels;
}

bool writeImageSeeds(const std::filesystem::path& dir) {
    // Both sheets are complete image files and are written unchanged, while the raw images carry
    // the two-byte header. raw16 and raw565 have the same size and pixels and differ only in the
    // format byte.
    const std::vector<zorvik::u8> full = zorvik::gui::getBuiltInFontImage();
    const std::vector<zorvik::u8> small = zorvik::gui::makeBitmapFontImage(5);
    return writeBytes(dir / "builtin.bmp", std::string(full.begin(), full.end())) &&
           writeBytes(dir / "small.bmp", std::string(small.begin(), small.end())) &&
           writeBytes(dir / "raw32.bin", rawImage(0, 8, 4)) && writeBytes(dir / "raw16.bin", rawImage(1, 8, 2)) &&
           writeBytes(dir / "raw565.bin", rawImage(2, 8, 2)) && writeBytes(dir / "raw24.bin", rawImage(3, 8, 3));
}

// Covers a repeated character, uneven spacing in rectangles, a non-numeric coordinate, empty and
// missing attributes, texture indices 15 and 16, numbers at and beyond the 32-bit range, and
// another font type.
const char* const XmlFonts[] = {
    "<font type=\"bitmap\"><Texture filename=\"sheet.bmp\" index=\"0\" hasAlpha=\"false\"/>"
    "<c c=\"A\" r=\"0, 0, 6, 9\" u=\"1\" o=\"2\" i=\"0\"/><c c=\"A\" r=\"7,0,13,9\"/><c c=\" \" r=\"14, 0, 18, 7\"/></font>",
    "<font type=\"bitmap\"><Texture filename=\"sheet.bmp\" index=\"15\"/><c c=\"B\" r=\"x, -3, 4 ,, 10\" i=\"15\"/>"
    "<c/><c c=\"\" r=\"\"/></font>",
    "<font type=\"bitmap\"><Texture filename=\"sheet.bmp\" index=\"16\"/></font>",
    "<font type=\"bitmap\"><c c=\"Z\" r=\"2147483647, 99999999999, 0, 5\" u=\"-2147483648\" o=\"2147483647\" i=\"99\"/></font>",
    "<font type=\"vector\"><c c=\"A\"/></font>",
};

bool writeXmlSeeds(const std::filesystem::path& dir) {
    return qxtools::writeTextSeeds(XmlFonts, dir, "font");
}

// Whole sequences of one to four bytes come first, then bytes that cannot start a character, then
// sequences cut short. A hex escape swallows any hex digits after it, so text that follows one
// must not begin with 0-9 or a-f.
const char* const Utf8Texts[] = {
    "Race", "\xc3\xa9t\xc3\xa9", "\xe2\x82\xac 100", "\xf0\x9f\x98\x80!", "\x80\xbf\xfe\xff", "A\xe2", "\xf0\x9f",
    "\xc3",
};

bool writeUtf8Seeds(const std::filesystem::path& dir) {
    int n = 0;
    // Each literal becomes a string up to its terminating zero, so a text here cannot contain a
    // zero byte. The first failed write ends the loop.
    for (const char* text : Utf8Texts)
        if (!writeBytes(dir / ("text" + std::to_string(n++) + ".txt"), text)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // With fewer than three arguments the kind stays empty, matches nothing below and leads to the
    // usage message.
    const std::string kind = argc >= 3 ? argv[1] : "";
    if (kind == "image") return qxtools::runSeedTool(argc, argv, "guifontseeds", writeImageSeeds);
    if (kind == "xml") return qxtools::runSeedTool(argc, argv, "guifontseeds", writeXmlSeeds);
    if (kind == "utf8") return qxtools::runSeedTool(argc, argv, "guifontseeds", writeUtf8Seeds);
    std::fprintf(stderr, "usage: guifontseeds image|xml|utf8 <corpus dir>\n");
    return 1;
}
