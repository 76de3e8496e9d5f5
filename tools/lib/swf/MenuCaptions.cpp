/*
 * Loads menu captions keyed PACK:NAME and measures them, so that a caller can tell how many lines
 * a text takes at a given size. Texts come from one table file or a folder of .tsv files; widths
 * come from four FreeType faces picked by language number. A measuring object gives no advances
 * until its fonts have been opened. One text's advances, one for each code point, go on to the
 * line counter, which decodes the same text again and pairs the two by index.
 */
#include "swf/MenuCaptions.h"

#include "TextPackWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace qxtools::swf {

namespace {

// The code points of a UTF-8 text; a broken sequence reads as U+FFFD.
std::vector<unsigned> codePoints(const std::string& text) {
    std::vector<unsigned> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the count of bytes that follow. Bytes C3 A9: C3 >> 5 is
        // 6, so one follows; C3 & 1F is 03, and 03 << 6 | 29 gives E9.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= text.size() + (extra == 0)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            cp = cp << 6 | (n & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a broken sequence the reading moves on by one byte, so a sound character right
        // behind the broken lead byte is still found.
        i += ok ? extra + 1 : 1;
    }
    return out;
}

} // namespace

bool CaptionTexts::load(const std::string& tablePath, std::string* error) {
    std::vector<std::string> sources;
    std::error_code ec;
    if (std::filesystem::is_directory(tablePath, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(tablePath, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".tsv") sources.push_back(entry.path().string());
        // A folder is listed in no fixed order. Sorting fixes the order in which the tables are
        // parsed.
        std::sort(sources.begin(), sources.end());
    } else {
        sources.push_back(tablePath);
    }
    if (sources.empty()) {
        if (error) *error = tablePath + " holds no text table";
        return false;
    }
    std::vector<TextRow> rows;
    for (const std::string& source : sources) {
        std::ifstream in(source, std::ios::binary);
        std::stringstream table;
        table << in.rdbuf();
        std::string why;
        // An unreadable file leaves why empty, which selects the "cannot read" text; a parse
        // failure brings its own reason.
        if (!in || !parseTextTable(table.str(), rows, &why)) {
            if (error) *error = source + ": " + (why.empty() ? "cannot read" : why);
            return false;
        }
    }
    for (const TextRow& row : rows) {
        CaptionLanguages texts;
        for (int l = 1; l < 10; ++l) texts[l] = row.texts[l];
        m_texts[std::string(textpacks::kPackNames[row.pack]) + ":" + row.name] = texts;
    }
    return true;
}

const CaptionLanguages* CaptionTexts::find(const std::string& key) const {
    const auto it = m_texts.find(key);
    return it == m_texts.end() ? nullptr : &it->second;
}

struct FontCaptionMeasure::Faces {
    FT_Library library = nullptr;
    // 0 the movies' face, then japanese, chinese, korean.
    FT_Face faces[4] = {};
    // The faces belong to the library, so they go first. Null entries are passed over, which lets
    // a half-finished open clean up too.
    ~Faces() {
        for (FT_Face f : faces)
            if (f) FT_Done_Face(f);
        if (library) FT_Done_FreeType(library);
    }
    FT_Face forLanguage(int language) const {
        switch (language) {
        case 6: return faces[1];
        case 8: return faces[2];
        case 9: return faces[3];
        default: return faces[0];
        }
    }
};

// Defined here, where Faces is a complete type, because the unique_ptr member needs that to delete
// it.
FontCaptionMeasure::FontCaptionMeasure() = default;
FontCaptionMeasure::~FontCaptionMeasure() = default;

bool FontCaptionMeasure::open(const std::string& fontDir, std::string* error) {
    auto faces = std::make_unique<Faces>();
    if (FT_Init_FreeType(&faces->library) != 0) {
        if (error) *error = "FreeType does not start";
        return false;
    }
    const char* files[4] = {"DejaVuSans-Bold.ttf", "IPAGothic.ttf", "wqyzenhei.ttf", "NanumGothic.ttf"};
    for (int i = 0; i < 4; ++i) {
        const std::string path = (std::filesystem::path(fontDir) / files[i]).string();
        if (FT_New_Face(faces->library, path.c_str(), 0, &faces->faces[i]) != 0) {
            if (error) *error = "cannot open the font " + path;
            return false;
        }
    }
    // Reached once the four fonts are open; a failed open leaves the faces of an earlier one in
    // use.
    m_faces = std::move(faces);
    return true;
}

bool FontCaptionMeasure::advances(const std::string& text, int language, int pixelSize, std::vector<double>& out) const {
    out.clear();
    if (!m_faces) return false;
    FT_Face face = m_faces->forLanguage(language);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, pixelSize))) != 0) return false;
    for (unsigned cp : codePoints(text)) {
        const FT_UInt glyph = FT_Get_Char_Index(face, cp);
        double advance = 0;
        // A line break or a glyph that does not load still adds an entry, 0, which keeps the
        // indices in step with the code points. FreeType counts in 1/64 pixel: 640 is 10 pixels.
        if (cp != '\n' && cp != '\r' && FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
            advance = face->glyph->advance.x / 64.0;
        out.push_back(advance);
    }
    return true;
}

double FontCaptionMeasure::lineHeight(int language, int pixelSize) const {
    if (!m_faces) return pixelSize * 1.2;
    FT_Face face = m_faces->forLanguage(language);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, pixelSize))) != 0) return pixelSize * 1.2;
    return std::max<double>(pixelSize, face->size->metrics.height / 64.0);
}

// Walks the glyphs once. With "ab cd", 10 pixels each and width 45, the d brings lineX to 50, so a
// second line starts with "cd" at 20. An empty text counts as one line.
int captionLines(const std::vector<double>& advances, const std::string& text, double width) {
    const std::vector<unsigned> cps = codePoints(text);
    int lines = 1;
    double lineX = 0;
    // The glyphs of the current line after its last blank, and whether it has a blank.
    double afterBreak = 0;
    bool hasBreak = false;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const unsigned c = cps[i];
        // The pair "\r\n" breaks once: the "\r" counts and its "\n" is skipped below.
        if (c == '\r' || (c == '\n' && !(i > 0 && cps[i - 1] == '\r'))) {
            ++lines;
            lineX = afterBreak = 0;
            hasBreak = false;
            continue;
        }
        if (c == '\n') continue;
        const double advance = i < advances.size() ? advances[i] : 0;
        if (c == ' ') {
            hasBreak = true;
            afterBreak = 0;
        } else {
            afterBreak += advance;
        }
        lineX += advance;
        if (lineX >= width) {
            ++lines;
            // The word after the last blank moves down; without a blank, the glyph itself.
            lineX = hasBreak && c != ' ' ? afterBreak : (c == ' ' ? 0 : advance);
            afterBreak = lineX;
            hasBreak = false;
        }
    }
    return lines;
}

} // namespace qxtools::swf
