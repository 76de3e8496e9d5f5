// Captions of the menu movies: the texts of the game's text table by their "PACK:NAME" keys, and
// the widths of those texts in the menus' device fonts, so that the expander can size each
// caption for the longest of the nine languages (docs/menu-movies.md).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

namespace qxtools::swf {

// Index 1..9: the languages in the text packs' order (english .. korean); 0 unused.
using CaptionLanguages = std::array<std::string, 10>;

class CaptionTexts {
public:
    // The text table (a .tsv file or a folder of them, as the text pack writer reads it).
    bool load(const std::string& tablePath, std::string* error);
    void add(const std::string& key, const CaptionLanguages& texts) { m_texts[key] = texts; }
    // Null for a key the table has not.
    const CaptionLanguages* find(const std::string& key) const;

private:
    std::map<std::string, CaptionLanguages> m_texts;
};

// Widths and line heights of texts as the player lays them out: the movie's face for the Latin
// languages, the language's own face for Japanese, Chinese and Korean.
class CaptionMeasure {
public:
    virtual ~CaptionMeasure() = default;
    // Each glyph's advance in pixels at the pixel size, in text order (one per UTF-8 character).
    virtual bool advances(const std::string& text, int language, int pixelSize, std::vector<double>& out) const = 0;
    virtual double lineHeight(int language, int pixelSize) const = 0;
};

// FreeType over the game's font files in a folder (DejaVuSans-Bold.ttf, IPAGothic.ttf,
// wqyzenhei.ttf, NanumGothic.ttf).
class FontCaptionMeasure final : public CaptionMeasure {
public:
    FontCaptionMeasure();
    ~FontCaptionMeasure() override;
    bool open(const std::string& fontDir, std::string* error);
    bool advances(const std::string& text, int language, int pixelSize, std::vector<double>& out) const override;
    double lineHeight(int language, int pixelSize) const override;

private:
    struct Faces;
    std::unique_ptr<Faces> m_faces;
};

// What the expander sizes captions with; both may be missing (then captions keep their size).
struct MenuCaptionSource {
    const CaptionTexts* texts = nullptr;
    const CaptionMeasure* measure = nullptr;
};

// The lines a text takes in a field of the width, wrapped as the player wraps (at blanks, else
// glyph by glyph; "\n" and "\r" break).
int captionLines(const std::vector<double>& advances, const std::string& text, double width);

} // namespace qxtools::swf
