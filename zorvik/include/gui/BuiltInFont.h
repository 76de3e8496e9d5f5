// The engine's own glyph sheet: 5 x 8 pixel glyphs for the characters 32 to 256 and the skin's 22
// icons (sprites 225 to 246), laid out as a bitmap font image whose glyphs are marked by corner
// pixels, written as a 4-bit BMP file with a five-colour palette.
#pragma once

#include "zorvikTypes.h"

#include <vector>

namespace zorvik::gui {

// Glyphs of the built-in font: characters 32 to 278, the last 22 being the skin's icons.
constexpr u32 BuiltInFontGlyphCount = 247;
constexpr u32 BuiltInFontImageSide = 128;
// Cell of one glyph on the sheet: the upper-left marker at (7 column, 9 row), the glyph's pixels
// one row below it, the lower-right marker at (+6, +9).
constexpr u32 BuiltInFontCellWidth = 7;
constexpr u32 BuiltInFontCellHeight = 9;
constexpr u32 BuiltInFontColumns = 18;

// Palette entries of the sheet.
enum EBuiltInFontColor : u8 {
    EBFC_GLYPH = 0,
    EBFC_LOWER_RIGHT = 1,
    EBFC_BACKGROUND = 2,
    EBFC_UPPER_LEFT = 3,
    EBFC_UNUSED = 4
};

// Eight rows of five pixels (bit 4 is the left column) of glyph n (character 32 + n); rows 0 to
// 6 hold capitals and digits down to the base line, row 7 the descenders. Past the table: none.
bool getBuiltInGlyphRows(u32 glyph, u8 rows[8]);

// The BMP file of a sheet holding the first count glyphs (at most BuiltInFontGlyphCount).
std::vector<u8> makeBitmapFontImage(u32 count);

// The sheet of every built-in glyph, made on first use (8266 bytes).
const std::vector<u8>& getBuiltInFontImage();

} // namespace zorvik::gui
