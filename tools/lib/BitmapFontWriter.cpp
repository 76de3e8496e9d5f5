/*
 * Checks the description's last character and writes the engine's glyphs from 32 up to it as one
 * image file.
 */
#include "BitmapFontWriter.h"

#include "ToolSupport.h"
#include "gui/BuiltInFont.h"

#include <json/json.h>

#include <fstream>

namespace qxtools {

bool writeBitmapFont(const std::string& description, const std::string& outFile, std::string* error) {
    Json::Value root;
    if (!platform::json::ReadJsonFile(description, root, error, descriptionJsonRules())) return false;
    if (!root.isObject() || !root["last"].isInt()) return fail(error, description + ": \"last\" must be an integer");
    const int last = root["last"].asInt();
    // The limit follows BuiltInFontGlyphCount while the message has a fixed 278, which fits 247
    // glyphs; change them together.
    if (last < 32 || last >= 32 + static_cast<int>(zorvik::gui::BuiltInFontGlyphCount))
        return fail(error, description + ": \"last\" must lie between 32 and 278");
    // Both ends count: last = 32 gives 1 glyph, 126 gives 95.
    const std::vector<zorvik::u8> image = zorvik::gui::makeBitmapFontImage(static_cast<zorvik::u32>(last - 31));
    std::ofstream out(outFile, std::ios::binary);
    if (!out) return fail(error, "cannot write " + outFile);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) return fail(error, "cannot write " + outFile);
    return true;
}

} // namespace qxtools
