// Fonts, static text and bitmap fonts for the SWF writer: DefineFont 1-3 with glyph shapes, code
// tables, layout and kerning; DefineFontInfo 1-2; DefineFontAlignZones; DefineText records; and
// ".fnt" bitmap font files.
#pragma once

#include "swf/SwfShapes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qxtools::swf {

struct FontGlyph {
    int code = 0;
    std::vector<ShapeRecord> records; // fill style 1 fills the glyph
    int advance = 0;
};

struct KerningPair {
    int code1 = 0, code2 = 0, adjustment = 0;
};

struct FontDesc {
    std::string name;
    bool bold = false, italic = false;
    bool wideCodes = false, wideOffsets = false;
    bool layout = false;
    int ascent = 0, descent = 0, leading = 0;
    std::vector<FontGlyph> glyphs;
    std::vector<KerningPair> kerning;
    // The code-table offset written instead of the true one (to make broken fonts).
    std::optional<std::uint32_t> codeTableOffset;
};

// DefineFont (10), DefineFont2 (48) or DefineFont3 (75). DefineFont carries only the shapes.
void defineFontFull(Timeline& t, int id, const FontDesc& font, int tagType);
// DefineFontInfo (13) or DefineFontInfo2 (62) with the glyphs' codes.
void defineFontInfoFull(Timeline& t, int id, const FontDesc& font, int tagType);

struct AlignZone {
    std::vector<std::pair<float, float>> entries; // coordinate, range
    bool yMask = false, xMask = false;
};
void defineFontAlignZonesFull(Timeline& t, int id, int csmHint, const std::vector<AlignZone>& zones);

struct TextRecord {
    std::optional<int> fontId;
    int height = 0; // with fontId
    std::optional<Rgba> color;
    std::optional<int> x, y;
    std::vector<std::pair<int, int>> glyphs; // index, advance
};
// DefineText (11) or DefineText2 (33); a record of no glyphs ends the text.
void defineTextRecords(Timeline& t, int id, int xMin, int xMax, int yMin, int yMax, const Matrix& matrix,
                       const std::vector<TextRecord>& records, int tagType);

struct BitmapGlyph {
    bool present = true;
    int left = 0, right = 0;
    std::vector<std::uint32_t> pixels; // W x H words in file byte order (a, r, g, b)
};

struct BitmapFontDesc {
    int cellWidth = 8, cellHeight = 8;
    int baseline = 6;
    int sizeValue = 8;
    int advanceBase = 6;
    int firstCode = 32;
    std::vector<BitmapGlyph> glyphs;
};
// A ".fnt" file: runs of equal pixels become repeat packets, the rest literal packets.
std::vector<std::uint8_t> writeBitmapFont(const BitmapFontDesc& font);

} // namespace qxtools::swf

namespace qxtools::swf {

// Movies with fonts of every kind, alignment zones, font infos and static texts (some broken).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> fontTextSeeds();
// ".fnt" files: plain, streamed-size, missing glyphs, long runs, damaged headers and packets.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> bitmapFontSeeds();

} // namespace qxtools::swf
