/*
 * Turns a text description, one command per line, into the tags of a movie. Parser::parse first
 * splits the whole text into Line values with their words, key=value pairs and action blocks, then
 * runs them in order on the timeline at the top of a stack, which sprite and endsprite push and
 * pop. While a vshape is open, lines go to shapeCommand instead, which gathers styles and edges
 * until endvshape writes the shape. The first error sets the message and ends the parse, and by
 * then the output may already hold the tags of earlier lines.
 */
#include "swf/SwfDescription.h"

#include "swf/SwfAbc.h"
#include "swf/SwfActions.h"
#include "swf/SwfShapes.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace qxtools::swf {

namespace {

// Translation (twips), scales and a rotation in degrees, as PlaceObject and fill matrices take them.
Matrix placementMatrix(int x, int y, double sx, double sy, double rot) {
    Matrix m;
    const double r = rot * M_PI / 180.0;
    m.translateX = x;
    m.translateY = y;
    // With default scales and no rotation both flags stay false, so a plain move carries only its
    // translation.
    if (sx != 1 || sy != 1 || rot != 0) {
        m.hasScale = true;
        // Under rotation the cosine part sits in the scale fields and the sine part in the skew
        // fields, which is why any rotation also needs hasScale. For rot=90, sx=2, sy=1 the scales
        // are about 0, rotateSkew0 is 2 and rotateSkew1 is -1.
        m.scaleX = std::cos(r) * sx;
        m.scaleY = std::cos(r) * sy;
    }
    if (rot != 0) {
        m.hasRotate = true;
        m.rotateSkew0 = std::sin(r) * sx;
        m.rotateSkew1 = -std::sin(r) * sy;
    }
    return m;
}

// %XX escapes (blanks, "=", "#") in texts of description words.
std::string unescape(const std::string& text) {
    // One pass from left to right, and decoded characters are not looked at again: "a%20b" becomes
    // "a b", and "%2541" becomes "%41".
    std::string out;
    for (std::size_t i = 0; i < text.size(); i++) {
        // A "%" without two hex digits behind it stays as it is, as in "100%". The casts keep
        // isxdigit defined for bytes above 0x7F.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The deepest sprites may nest in a description.
constexpr std::size_t kMaxSpriteNesting = 64;

// One command of the description, split but not yet checked. A key given twice keeps its last
// value, and keys are walked in text order, so "10" comes before "9".
struct Line {
    // Counted from 1 over all lines of the text, including blank ones and those inside blocks, so
    // that it matches an editor.
    int number = 0;
    std::string command;
    std::vector<std::string> words;           // words without '='
    std::map<std::string, std::string> keys;  // key=value words
    bool hasBlock = false;                     // an assembled block follows (up to "endactions")
    // The raw lines, each ended by a newline; "#" is not cut here, so the assembler sees the text
    // as written.
    std::string block;
};

// Lines that open an assembled action block.
bool opensBlock(const std::string& command) {
    return command == "actions" || command == "initactions" || command == "clipevent";
}

// Holds what outlives a single line: where errors go and the shape under construction. The readers
// number, integer, twips and scale share one contract: *out holds the default on entry, a missing
// key leaves it alone and succeeds unless required, and a bad value fails with a message.
class Parser {
public:
    Parser(const std::string& baseDir, std::string* error) : m_baseDir(baseDir), m_error(error) {}

    // Returns false so that callers can write "return fail(...)". A second call for the same line
    // replaces the first message. The error pointer may be null.
    bool fail(const Line& line, const std::string& message) {
        if (m_error) *m_error = "line " + std::to_string(line.number) + ": " + message;
        return false;
    }

    bool number(const Line& line, const std::string& key, double* out, bool required = false) {
        auto it = line.keys.find(key);
        if (it == line.keys.end()) return required ? fail(line, "missing " + key + "=") : true;
        char* end = nullptr;
        double v = std::strtod(it->second.c_str(), &end);
        // The first test catches an empty value such as "x=", the second trailing characters such
        // as "5px", and the last the "inf" and "nan" that strtod accepts.
        if (end == it->second.c_str() || *end != 0 || !std::isfinite(v)) return fail(line, "bad number for " + key);
        *out = v;
        return true;
    }

    bool integer(const Line& line, const std::string& key, int* out, bool required = false) {
        // Starting from *out makes a missing key yield the caller's default again.
        double v = *out;
        if (!number(line, key, &v, required)) return false;
        // Must come before the cast at the end, because converting a double outside the int range
        // is undefined.
        if (v < -2147483648.0 || v > 2147483647.0) return fail(line, key + " out of range");
        // Decided by value, not spelling: "2.0" and "1e3" pass, "1.5" fails.
        if (v != std::floor(v)) return fail(line, key + " must be a whole number");
        // Values the file holds in 16 bits (the version in 8) are never cut to fit.
        static const std::map<std::string, std::pair<int, int>> kRanges = {
            {"bitmap", {0, 65535}}, {"clipdepth", {0, 65535}}, {"depth", {0, 65535}}, {"font", {0, 65535}},
            {"frames", {-1, 65535}}, {"id", {0, 65535}},       {"loops", {-1, 65535}}, {"maxlength", {0, 65535}},
            {"ratio", {0, 65535}},  {"sprite", {0, 65535}},    {"version", {1, 255}},
        };
        // Checked only when the key is on the line, so a caller's own default is not tested. The
        // -1 that frames and loops accept is the same value their callers use for "not given".
        auto range = kRanges.find(key);
        if (range != kRanges.end() && line.keys.count(key) &&
            (v < range->second.first || v > range->second.second))
            return fail(line, key + " out of range (" + std::to_string(range->second.first) + " to " +
                                  std::to_string(range->second.second) + ")");
        *out = static_cast<int>(v);
        return true;
    }

    bool colour(const Line& line, const std::string& text, Rgba* out) {
        if (text.size() != 6 && text.size() != 8) return fail(line, "colour must be RRGGBB or RRGGBBAA");
        // The alpha slot starts at 255, so "FF8000" gives 255, 128, 0, 255.
        unsigned v[4] = {0, 0, 0, 255};
        for (std::size_t i = 0; i < text.size() / 2; i++) {
            char* end = nullptr;
            std::string pair = text.substr(i * 2, 2);
            v[i] = static_cast<unsigned>(std::strtoul(pair.c_str(), &end, 16));
            // The conversion stops at a character that is not a hex digit, which leaves end short
            // of the terminator.
            if (*end != 0) return fail(line, "bad colour " + text);
        }
        *out = Rgba{static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[2]),
                    static_cast<std::uint8_t>(v[3])};
        return true;
    }

    // Reads the words from index `first` to the end of the line as hex bytes, one or two digits or
    // more as long as the value is at most 0xFF, and appends them to out.
    bool hexBytes(const Line& line, std::size_t first, std::vector<std::uint8_t>* out) {
        for (std::size_t i = first; i < line.words.size(); i++) {
            const std::string& w = line.words[i];
            char* end = nullptr;
            unsigned long v = std::strtoul(w.c_str(), &end, 16);
            if (w.empty() || *end != 0 || v > 0xFF) return fail(line, "bad byte " + w);
            out->push_back(static_cast<std::uint8_t>(v));
        }
        return true;
    }

    // The line's assembled block, closed by the End action unless the line says noend.
    bool assemble(const Line& line, std::vector<std::uint8_t>* out) {
        std::string error;
        // The assembler's message names a line of the block; fail puts the number of the line that
        // opened the block in front of it.
        if (!assembleActions(line.block, out, &error)) return fail(line, error);
        bool noEnd = false;
        // "noend" is looked for among all words of the command line, so its position does not
        // matter.
        for (const std::string& w : line.words) noEnd |= w == "noend";
        if (!noEnd) out->push_back(0);
        return true;
    }

    // id=name pairs (keys that are numbers).
    bool pairs(const Line& line, std::vector<std::pair<int, std::string>>* out) {
        for (const auto& [k, v] : line.keys) {
            char* end = nullptr;
            long id = std::strtol(k.c_str(), &end, 10);
            // Keys that are not whole numbers are passed over, not refused. That lets import keep
            // its url= on the same line as its id=name pairs.
            if (*end != 0) continue;
            // The order is that of the key texts: ids 9 and 10 come out as 10, then 9.
            out->push_back({static_cast<int>(id), v});
        }
        return true;
    }

    bool twips(const Line& line, const std::string& key, int* out, bool required = false) {
        // The default arrives in twips and is turned into pixels, so that it and a given value
        // take the same way back below. A value of 12.5 pixels gives 250 twips.
        double v = *out / 20.0;
        if (!number(line, key, &v, required)) return false;
        // A coordinate of the file is a signed field of at most 31 bits.
        constexpr double kLimit = double((1 << 30) - 1) / 20.0;
        // none
        if (v < -kLimit || v > kLimit)
            return fail(line, key + " out of range (" + std::to_string(-static_cast<long>(kLimit)) + " to " +
                                  std::to_string(static_cast<long>(kLimit)) + " pixels)");
        *out = static_cast<int>(std::lround(v * 20.0));
        // Two results of at most 2^30 - 1 add up to 2147483646, which still fits an int; the
        // callers' sums such as x + w rely on that.
        return true;
    }

    // A scale of a placement or fill matrix (16.16 fixed point).
    bool scale(const Line& line, const std::string& key, double* out) {
        if (!number(line, key, out)) return false;
        // 32767 * 65536 is 2147418112, which fits the signed 32 bits of a 16.16 value; 32768 would
        // not.
        if (*out < -32767.0 || *out > 32767.0) return fail(line, key + " out of range (-32767 to 32767)");
        return true;
    }

    bool parse(const std::string& text, MovieDescription* out) {
        std::vector<Line> lines;
        // False only while the last entry of lines still waits for its "endactions".
        bool blockClosed = true;
        std::istringstream in(text);
        std::string raw;
        int n = 0;
        while (std::getline(in, raw)) {
            n++;
            // Tested before comments are cut and words are split, so that a block's lines reach
            // the assembler untouched.
            if (!lines.empty() && lines.back().hasBlock && !blockClosed) {
                std::istringstream first(raw);
                std::string word;
                // "endactions" counts only as the first word of its line; words after it are
                // ignored.
                if (first >> word && word == "endactions") {
                    blockClosed = true;
                } else {
                    lines.back().block += raw + "\n";
                }
                continue;
            }
            // Cuts from the first "#" wherever it stands, even inside a value, so a text needs %23
            // to hold one.
            auto hash = raw.find('#');
            if (hash != std::string::npos) raw.erase(hash);
            std::istringstream words(raw);
            Line line;
            line.number = n;
            // Blank and comment lines make no entry, but n has already counted them.
            if (!(words >> line.command)) continue;
            std::string w;
            while (words >> w) {
                // Only the first "=" splits: "var=a=b" is key "var" with the value "a=b".
                auto eq = w.find('=');
                if (eq == std::string::npos)
                    line.words.push_back(w);
                else
                    line.keys[w.substr(0, eq)] = w.substr(eq + 1);
            }
            if (opensBlock(line.command)) {
                line.hasBlock = true;
                blockClosed = false;
            }
            lines.push_back(line);
        }
        // A block that is never closed swallows the rest of the text, so the error names the line
        // that opened it.
        if (!lines.empty() && lines.back().hasBlock && !blockClosed) return fail(lines.back(), "actions without endactions");
        if (lines.empty()) {
            if (m_error) *m_error = "the description is empty: it holds no command";
            return false;
        }
        // The header comes first: a description without it would build a movie of guessed sizes.
        if (lines.front().command != "movie")
            return fail(lines.front(), "the description must begin with its movie line (the header)");

        // The bottom entry is the movie itself; those above are the open sprites, outermost first.
        std::vector<Timeline*> stack = {&out->movie};
        // Runs parallel to the stack above its bottom entry: the ids and frame counts wait here
        // until endsprite.
        std::vector<std::pair<int, int>> sprites; // (id, frames)
        std::vector<Timeline> spriteTimelines;
        // The stack points into this vector, so it must not reallocate. Each line opens at most
        // one sprite, so room for one timeline per line is enough.
        spriteTimelines.reserve(lines.size());
        bool sawMovie = false;

        for (std::size_t li = 0; li < lines.size(); li++) {
            const Line& line = lines[li];
            // Refers to the timeline that was on top when the line began; endsprite pops it and
            // must ask the stack again for the one above.
            Timeline& t = *stack.back();
            const std::string& c = line.command;
            // An open shape takes over each line, so a timeline command such as "frame" before
            // endvshape is an unknown shape command.
            if (m_shape) {
                if (!shapeCommand(line, t)) return false;
                continue;
            }
            if (c == "vshape") {
                // Engaging m_shape is what switches the loop to shapeCommand from the next line
                // on.
                m_shape.emplace();
                m_shapeId = 0;
                m_shapeTag = TAG_DEFINE_SHAPE3;
                if (!integer(line, "id", &m_shapeId, true) || !integer(line, "tag", &m_shapeTag)) return false;
                if (m_shapeTag != 2 && m_shapeTag != 22 && m_shapeTag != 32 && m_shapeTag != 83)
                    return fail(line, "tag must be 2, 22, 32 or 83");
                // A shape's pen starts at the origin, so a lineto without a moveto draws from 0,
                // 0.
                m_penX = m_penY = 0;
                continue;
            }
            if (c == "movie") {
                // The check before the loop has made the first line a movie line, so this refuses
                // a second one.
                if (sawMovie || &line != &lines.front()) return fail(line, "movie must come first, once");
                sawMovie = true;
                MovieHeader& h = out->movie.header();
                // The header's present values serve as defaults for keys the line leaves out.
                double rate = h.frameRate;
                int w = h.xMax, ht = h.yMax;
                if (!integer(line, "version", &h.version) || !number(line, "rate", &rate) ||
                    !twips(line, "width", &w) || !twips(line, "height", &ht))
                    return false;
                // The rate is 8.8 fixed point.
                if (rate < 0 || rate * 256.0 > 65535.0) return fail(line, "rate out of range (0 to 255.99)");
                if (w < 0 || ht < 0) return fail(line, "width and height must not be negative");
                h.frameRate = rate;
                h.xMax = w;
                h.yMax = ht;
                if (line.keys.count("frames")) {
                    int frames = 0;
                    if (!integer(line, "frames", &frames)) return false;
                    // integer lets an explicit -1 through for frames, because sprites use it; a
                    // movie header has no such value.
                    if (frames < 0) return fail(line, "frames out of range (0 to 65535)");
                    h.frameCount = frames;
                }
                // Without the key the setting stays as it was; with it, a value other than "yes"
                // turns compression off.
                if (line.keys.count("compress")) out->compressed = line.keys.at("compress") == "yes";
            } else if (c == "background") {
                Rgba colour;
                // The local variable hides the method of the same name, hence this->. The message
                // of colour is replaced by this one.
                if (line.words.empty() || !this->colour(line, line.words[0], &colour)) return fail(line, "background RRGGBB");
                t.setBackgroundColor(colour);
            } else if (c == "shape") {
                int id = 0, tag = TAG_DEFINE_SHAPE3;
                ShapeRect s;
                // A line width of 20 twips, one pixel, unless linewidth= says otherwise. It has an
                // effect only together with line=.
                int x = 0, y = 0, w = 0, h = 0, lw = 20;
                if (!integer(line, "id", &id, true) || !twips(line, "x", &x) || !twips(line, "y", &y) ||
                    !twips(line, "w", &w, true) || !twips(line, "h", &h, true) || !twips(line, "linewidth", &lw) ||
                    !integer(line, "tag", &tag))
                    return false;
                if (tag != 2 && tag != 22 && tag != 32 && tag != 83) return fail(line, "tag must be 2, 22, 32 or 83");
                // The description gives a corner and a size, while the record wants edges: x=5
                // w=40 gives 100 to 900 twips.
                s.xMin = x;
                s.xMax = x + w;
                s.yMin = y;
                s.yMax = y + h;
                s.lineWidth = lw;
                if (line.keys.count("fill") && !colour(line, line.keys.at("fill"), &s.fill)) return false;
                if (line.keys.count("line")) {
                    Rgba lc;
                    if (!colour(line, line.keys.at("line"), &lc)) return false;
                    s.line = lc;
                }
                t.defineShapeRect(id, s, tag);
            } else if (c == "panel") {
                // The defaults are in twips: a radius of 6 pixels and a border of 1.
                int id = 0, w = 0, h = 0, radius = 120, border = 20;
                if (!integer(line, "id", &id, true) || !twips(line, "w", &w, true) || !twips(line, "h", &h, true) ||
                    !twips(line, "radius", &radius) || !twips(line, "border", &border))
                    return false;
                if (w <= 0 || h <= 0) return fail(line, "a panel's w and h must be above 0");
                if (radius < 0 || border < 0) return fail(line, "a panel's radius and border must not be negative");
                // Only a placeholder; fill= is required and overwrites it.
                Rgba base{255, 255, 255, 255};
                if (!line.keys.count("fill")) return fail(line, "panel fill=RRGGBB[AA]");
                if (!colour(line, line.keys.at("fill"), &base)) return false;
                static const std::map<std::string, PanelLook> kLooks = {
                    {"panel", PanelLook::Panel}, {"up", PanelLook::Up}, {"over", PanelLook::Over}, {"down", PanelLook::Down}};
                PanelLook look = PanelLook::Panel;
                if (line.keys.count("look")) {
                    auto it = kLooks.find(line.keys.at("look"));
                    if (it == kLooks.end()) return fail(line, "look must be panel, up, over or down");
                    look = it->second;
                }
                // Without edges= the defaults of PanelEdges are passed on. The list only sets
                // sides to true.
                PanelEdges edges;
                if (line.keys.count("edges")) {
                    std::istringstream list(line.keys.at("edges"));
                    for (std::string side; std::getline(list, side, ',');) {
                        if (side == "left") edges.left = true;
                        else if (side == "top") edges.top = true;
                        else if (side == "right") edges.right = true;
                        else if (side == "bottom") edges.bottom = true;
                        else return fail(line, "edges lists left, top, right and bottom, not \"" + side + "\"");
                    }
                }
                // An exception from building or defining the shape becomes an error of this line
                // instead of leaving the parser.
                try {
                    defineShape(t, id, panelShape(w, h, base, look, radius, border, edges));
                } catch (const std::exception& e) {
                    return fail(line, e.what());
                }
            } else if (c == "bitmap") {
                int id = 0, w = 0, h = 0;
                if (!integer(line, "id", &id, true) || !integer(line, "w", &w, true) || !integer(line, "h", &h, true))
                    return false;
                // The limit also keeps w * h below within an int: 4096 * 4096 is 16777216.
                if (w < 0 || h < 0 || w > 4096 || h > 4096) return fail(line, "bitmap size 0..4096");
                // Alpha is on unless the key is given with a value other than "yes".
                bool alpha = !line.keys.count("alpha") || line.keys.at("alpha") == "yes";
                bool sizeOnly = false;
                for (const std::string& word : line.words) sizeOnly |= word == "sizeonly";
                // No pixels are built in this case, and color= is not read.
                if (sizeOnly) {
                    t.defineBitsLosslessSizeOnly(id, w, h, alpha);
                } else {
                    Rgba colour{255, 255, 255, 255};
                    if (line.keys.count("color") && !this->colour(line, line.keys.at("color"), &colour)) return false;
                    std::vector<std::uint8_t> px;
                    // One colour for all pixels, four bytes each with alpha and three without: a 2
                    // by 2 bitmap with alpha gives 16 bytes. A width or height of 0 gives none.
                    for (int i = 0; i < w * h; i++) {
                        px.push_back(colour.r);
                        px.push_back(colour.g);
                        px.push_back(colour.b);
                        if (alpha) px.push_back(colour.a);
                    }
                    alpha ? t.defineBitsLossless2(id, w, h, px) : t.defineBitsLossless(id, w, h, px);
                }
            } else if (c == "image") {
                int id = 0, w = 0, h = 0;
                if (!integer(line, "id", &id, true) || !integer(line, "w", &w, true) || !integer(line, "h", &h, true))
                    return false;
                if (!line.keys.count("file")) return fail(line, "missing file=");
                std::string path = line.keys.at("file");
                // A relative path starts at the base directory if there is one; an absolute path
                // is used as it stands.
                if (!path.empty() && path[0] != '/' && !m_baseDir.empty()) path = m_baseDir + "/" + path;
                std::ifstream f(path, std::ios::binary);
                if (!f) return fail(line, "can't read " + path);
                std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
                // Off unless the value is "yes", unlike alpha= of a bitmap.
                bool compress = line.keys.count("compress") && line.keys.at("compress") == "yes";
                t.nativeImage(id, w, h, bytes, compress);
            } else if (c == "font") {
                int id = 0;
                if (!integer(line, "id", &id, true)) return false;
                if (!line.keys.count("name")) return fail(line, "missing name=");
                bool bold = false, italic = false;
                for (const std::string& w : line.words) {
                    // Other words are ignored here, whereas edittext refuses a word it does not
                    // know.
                    bold |= w == "bold";
                    italic |= w == "italic";
                }
                t.defineFont2(id, unescape(line.keys.at("name")), bold, italic);
            } else if (c == "edittext") {
                int id = 0, x = 0, y = 0, w = 0, h = 0;
                if (!integer(line, "id", &id, true) || !twips(line, "x", &x) || !twips(line, "y", &y) ||
                    !twips(line, "w", &w, true) || !twips(line, "h", &h, true))
                    return false;
                EditText f;
                f.xMin = x;
                f.xMax = x + w;
                f.yMin = y;
                f.yMax = y + h;
                for (const std::string& word : line.words) {
                    // Finds the member that the word switches on; a null pointer marks an unknown
                    // word.
                    bool* flag = word == "wordwrap"      ? &f.wordWrap
                                 : word == "multiline"   ? &f.multiline
                                 : word == "password"    ? &f.password
                                 : word == "readonly"    ? &f.readOnly
                                 : word == "autosize"    ? &f.autoSize
                                 : word == "noselect"    ? &f.noSelect
                                 : word == "border"      ? &f.border
                                 : word == "wasstatic"   ? &f.wasStatic
                                 : word == "html"        ? &f.html
                                 : word == "useoutlines" ? &f.useOutlines
                                 : word == "fontclass"   ? &f.hasFontClass
                                                         : nullptr;
                    if (!flag) return fail(line, "unknown edittext flag " + word);
                    *flag = true;
                }
                // size= is read only along with font=, and without it the height keeps the default
                // of EditText.
                if (line.keys.count("font")) {
                    int font = 0;
                    if (!integer(line, "font", &font)) return false;
                    f.fontId = font;
                    if (!twips(line, "size", &f.height)) return false;
                }
                if (line.keys.count("color")) {
                    Rgba colour;
                    if (!this->colour(line, line.keys.at("color"), &colour)) return false;
                    f.color = colour;
                }
                if (line.keys.count("maxlength")) {
                    int n = 0;
                    if (!integer(line, "maxlength", &n)) return false;
                    f.maxLength = n;
                }
                // One of these keys is enough to create the layout; the others then keep the
                // defaults of EditText::Layout.
                if (line.keys.count("align") || line.keys.count("leftmargin") || line.keys.count("rightmargin") ||
                    line.keys.count("indent") || line.keys.count("leading")) {
                    EditText::Layout l;
                    if (line.keys.count("align")) {
                        const std::string& a = line.keys.at("align");
                        // -1 stands for an unknown word and does not get past the next line.
                        l.align = a == "left" ? 0 : a == "right" ? 1 : a == "center" ? 2 : a == "justify" ? 3 : -1;
                        if (l.align < 0) return fail(line, "align must be left, right, center or justify");
                    }
                    if (!twips(line, "leftmargin", &l.leftMargin) || !twips(line, "rightmargin", &l.rightMargin) ||
                        !twips(line, "indent", &l.indent) || !twips(line, "leading", &l.leading))
                        return false;
                    f.layout = l;
                }
                // Both texts may hold blanks, "=" or "#" as %XX, since the line splitter could not
                // pass them otherwise.
                if (line.keys.count("var")) f.variable = unescape(line.keys.at("var"));
                if (line.keys.count("text")) f.text = unescape(line.keys.at("text"));
                t.defineEditText(id, f);
            } else if (c == "place") {
                PlaceObject p;
                int depth = 1;
                if (!integer(line, "depth", &depth, true)) return false;
                p.depth = depth;
                if (line.keys.count("id")) {
                    int id = 0;
                    if (!integer(line, "id", &id)) return false;
                    // Set only when id= is given, so a line without it leaves the character of the
                    // PlaceObject unset.
                    p.characterId = id;
                }
                for (const std::string& word : line.words) p.move |= word == "move";
                int x = 0, y = 0;
                double sx = 1, sy = 1, rot = 0;
                if (!twips(line, "x", &x) || !twips(line, "y", &y) || !scale(line, "sx", &sx) ||
                    !scale(line, "sy", &sy) || !number(line, "rot", &rot))
                    return false;
                // Tests for the keys, not the values: x=0 still puts a matrix into the tag, while
                // a line with none of the five leaves it out.
                if (line.keys.count("x") || line.keys.count("y") || line.keys.count("sx") || line.keys.count("sy") ||
                    line.keys.count("rot")) {
                    p.matrix = placementMatrix(x, y, sx, sy, rot);
                }
                if (line.keys.count("alpha")) {
                    double a = 1;
                    if (!number(line, "alpha", &a)) return false;
                    if (a < -128.0 || a > 127.99) return fail(line, "alpha out of range (-128 to 127.99)");
                    CxForm cx;
                    cx.hasMult = true;
                    // Only the alpha multiplier changes and the colours keep theirs of 1.
                    // SwfBuffer::cxform writes 0.5 as 128 when it includes alpha.
                    cx.mult[3] = a;
                    p.cxform = cx;
                }
                if (line.keys.count("ratio")) {
                    int r = 0;
                    if (!integer(line, "ratio", &r)) return false;
                    p.ratio = r;
                }
                if (line.keys.count("clipdepth")) {
                    int d = 0;
                    if (!integer(line, "clipdepth", &d)) return false;
                    p.clipDepth = d;
                }
                if (line.keys.count("name")) p.name = line.keys.at("name");
                // Clip events: the clipevent blocks right after the place line.
                while (li + 1 < lines.size() && lines[li + 1].command == "clipevent") {
                    // Moving li on here consumes the block, so the outer loop continues after the
                    // last clipevent.
                    const Line& ev = lines[++li];
                    ClipAction a;
                    int events = 0, key = 0;
                    if (!integer(ev, "events", &events, true) || !integer(ev, "key", &key)) return false;
                    // The value is read as a signed int, so the top bit can only be set by a
                    // negative number: -2147483648 becomes 0x80000000.
                    a.events = static_cast<std::uint32_t>(events);
                    a.keyCode = static_cast<std::uint8_t>(key);
                    // Leaves nothing in the list but this block, whatever ClipAction starts with.
                    a.actions.clear();
                    if (!assemble(ev, &a.actions)) return false;
                    p.clipActions.push_back(a);
                }
                t.placeObject2(p);
            } else if (c == "remove") {
                int depth = 0;
                if (!integer(line, "depth", &depth, true)) return false;
                t.removeObject2(depth);
            } else if (c == "label") {
                if (line.words.empty()) return fail(line, "label NAME");
                // Only the first word is the label; further words are ignored.
                t.frameLabel(line.words[0]);
            } else if (c == "action") {
                std::vector<std::uint8_t> bytes;
                // The bytes are passed on as given: unlike "actions", this command adds no End
                // action here.
                if (!hexBytes(line, 0, &bytes)) return false;
                t.doAction(bytes);
            } else if (c == "actions") {
                std::vector<std::uint8_t> bytes;
                if (!assemble(line, &bytes)) return false;
                t.doAction(bytes);
            } else if (c == "initactions") {
                int sprite = 0;
                std::vector<std::uint8_t> bytes;
                if (!integer(line, "sprite", &sprite, true) || !assemble(line, &bytes)) return false;
                t.doInitAction(sprite, bytes);
            } else if (c == "clipevent") {
                // Reached only by a block that the place command did not consume.
                return fail(line, "clipevent must follow a place line");
            } else if (c == "initaction") {
                int sprite = 0;
                std::vector<std::uint8_t> bytes;
                if (!integer(line, "sprite", &sprite, true) || !hexBytes(line, 0, &bytes)) return false;
                t.doInitAction(sprite, bytes);
            } else if (c == "export") {
                std::vector<std::pair<int, std::string>> entries;
                // The entries come out in the text order of their ids, not in the order they were
                // written.
                pairs(line, &entries);
                t.exportAssets(entries);
            } else if (c == "import") {
                if (!line.keys.count("url")) return fail(line, "missing url=");
                std::vector<std::pair<int, std::string>> entries;
                // url= is not a number, so pairs leaves it out of the entries.
                pairs(line, &entries);
                t.importAssets(line.keys.at("url"), entries);
            } else if (c == "symbolclass") {
                std::vector<std::pair<int, std::string>> entries;
                pairs(line, &entries);
                t.symbolClass(entries);
            } else if (c == "scenedata") {
                std::vector<std::pair<std::uint32_t, std::string>> scenes, labels;
                for (const std::string& word : line.words) {
                    auto colon = word.find(':');
                    // The colon must leave room for the letter and at least one character of the
                    // frame: "s0:Intro" is a scene at frame 0, and "l12:loop" a label at frame 12.
                    if (colon == std::string::npos || colon < 2) return fail(line, "scenedata s<frame>:name or l<frame>:label");
                    std::uint32_t frame = static_cast<std::uint32_t>(std::strtoul(word.substr(1, colon - 1).c_str(), nullptr, 10));
                    (word[0] == 's' ? scenes : labels).push_back({frame, word.substr(colon + 1)});
                }
                t.defineSceneAndFrameLabelData(scenes, labels);
            } else if (c == "abc") {
                // An ActionScript 3 block: class game.Main whose initialiser traces the text.
                const std::string text = line.keys.count("trace") ? unescape(line.keys.at("trace")) : "";
                t.doAbc(1, line.keys.count("name") ? line.keys.at("name") : "frame1", traceClassBlock(text).build());
            } else if (c == "sound") {
                int id = 0, samples = 0, rate = 3;
                if (!integer(line, "id", &id, true) || !integer(line, "samples", &samples, true) ||
                    !integer(line, "rate", &rate))
                    return false;
                // Caps the silence built below: 2^20 stereo samples take 4 MiB.
                if (rate < 0 || rate > 3 || samples < 0 || samples > (1 << 20)) return fail(line, "rate 0..3, samples");
                const bool stereo = line.keys.count("stereo") && line.keys.at("stereo") == "yes";
                // Silent 16-bit uncompressed samples.
                const std::size_t bytes = static_cast<std::size_t>(samples) * 2 * (stereo ? 2 : 1);
                // 100 stereo samples give 100 * 2 * 2 = 400 zero bytes.
                t.defineSound(id, 3, rate, true, stereo, static_cast<std::uint32_t>(samples),
                              std::vector<std::uint8_t>(bytes, 0));
            } else if (c == "startsound") {
                int id = 0, loops = -1;
                if (!integer(line, "id", &id, true) || !integer(line, "loops", &loops)) return false;
                SoundInfo info;
                // The default of -1 means that loops= was not given, so the field stays unset; an
                // explicit 0 is written.
                if (loops >= 0) info.loops = loops;
                info.syncStop = line.keys.count("stop") && line.keys.at("stop") == "yes";
                t.startSound(id, info);
            } else if (c == "fileattributes") {
                int flags = 0;
                if (!integer(line, "flags", &flags, true)) return false;
                t.fileAttributes(static_cast<unsigned>(flags));
            } else if (c == "metadata") {
                std::string text;
                // Rejoins the words with single blanks, so runs of blanks in the description
                // shrink to one.
                for (const std::string& word : line.words) text += (text.empty() ? "" : " ") + word;
                t.metadata(text);
            } else if (c == "raw") {
                int type = 0;
                if (!integer(line, "type", &type, true)) return false;
                // A tag header keeps the type in the upper 10 of its 16 bits, so 1023 is the
                // largest.
                if (type < 0 || type > 1023) return fail(line, "type 0..1023");
                bool longForm = false;
                std::size_t first = 0;
                // "long" counts only as the first word; elsewhere hexBytes would refuse it as a
                // bad byte.
                if (!line.words.empty() && line.words[0] == "long") {
                    longForm = true;
                    first = 1;
                }
                std::vector<std::uint8_t> bytes;
                if (!hexBytes(line, first, &bytes)) return false;
                t.raw(type, bytes, longForm);
            } else if (c == "sprite") {
                int id = 0, frames = -1;
                if (!integer(line, "id", &id, true) || !integer(line, "frames", &frames)) return false;
                // Each level is copied into the one above it: deep nesting costs its square.
                if (stack.size() > kMaxSpriteNesting)
                    return fail(line, "sprites nest deeper than " + std::to_string(kMaxSpriteNesting) + " levels");
                // The stack also counts the movie, so 64 sprites may be open at once and a 65th is
                // refused.
                sprites.push_back({id, frames});
                spriteTimelines.emplace_back();
                stack.push_back(&spriteTimelines.back());
            } else if (c == "endsprite") {
                // The bottom entry is the movie, which endsprite must not pop.
                if (stack.size() < 2) return fail(line, "endsprite without sprite");
                Timeline* sprite = stack.back();
                stack.pop_back();
                // A description may close the sprite with its own "end"; the End tag is added only
                // where that is missing.
                if (sprite->tags().empty() || sprite->tags().back().type != TAG_END) sprite->end();
                auto [id, frames] = sprites.back();
                sprites.pop_back();
                // After the pop, the top of the stack is the level that holds this sprite. Its
                // definition is therefore written where endsprite stands, with -1 as the frame
                // count if none was given.
                stack.back()->defineSprite(id, *sprite, frames);
                *sprite = Timeline(); // its bytes live on in the level above
            } else if (c == "frame") {
                t.showFrame();
            } else if (c == "end") {
                t.end();
            } else {
                return fail(line, "unknown command " + c);
            }
        }
        // These errors carry no line number, because they show only once the text has run out.
        if (m_shape) {
            if (m_error) *m_error = "vshape without endvshape";
            return false;
        }
        if (stack.size() > 1) {
            if (m_error) *m_error = "sprite without endsprite";
            return false;
        }
        Movie& movie = out->movie;
        // As with sprites, a closing "end" in the description is optional and is not doubled.
        if (movie.tags().empty() || movie.tags().back().type != TAG_END) movie.end();
        return true;
    }

private:
    // Gradient stops "ratio:RRGGBB[AA],..." (at most 15).
    bool stops(const Line& line, std::vector<GradientStop>* out) {
        auto it = line.keys.find("stops");
        if (it == line.keys.end()) return fail(line, "missing stops=");
        std::istringstream in(it->second);
        std::string item;
        // Example: "0:FF0000,255:0000FF80" gives a red stop at 0 and a half transparent blue one
        // at 255.
        while (std::getline(in, item, ',')) {
            auto colon = item.find(':');
            if (colon == std::string::npos) return fail(line, "stop must be ratio:colour");
            char* end = nullptr;
            const std::string ratioText = item.substr(0, colon);
            long ratio = std::strtol(ratioText.c_str(), &end, 10);
            if (*end != 0 || ratio < 0 || ratio > 255) return fail(line, "stop ratio 0..255");
            GradientStop stop;
            stop.ratio = static_cast<int>(ratio);
            if (!colour(line, item.substr(colon + 1), &stop.color)) return false;
            out->push_back(stop);
        }
        // A gradient record counts its stops in 4 bits.
        if (out->size() > 15) return fail(line, "at most 15 stops");
        return true;
    }

    // A style index n=... that must name a style of the shape (0 for none).
    bool styleIndex(const Line& line, const std::string& key, std::size_t count, std::optional<int>* out) {
        // A missing key leaves *out empty, which stays distinct from an explicit 0.
        if (!line.keys.count(key)) return true;
        int v = 0;
        if (!integer(line, key, &v)) return false;
        // Indices count from 1 in the order of definition, and count is what the shape holds so
        // far: with two fills, 0 to 2 pass. Styles must thus be defined before the line that uses
        // them.
        if (v < 0 || static_cast<std::size_t>(v) > count) return fail(line, key + " names no style");
        *out = v;
        return true;
    }

    // Appends `count` coordinates in twips, read in pixels from the words starting at `first`:
    // "1.5" gives 30. Words beyond those are ignored.
    bool point(const Line& line, std::size_t first, int count, std::vector<int>* out) {
        if (line.words.size() < first + static_cast<std::size_t>(count)) return fail(line, "missing coordinates");
        for (int i = 0; i < count; i++) {
            char* end = nullptr;
            double v = std::strtod(line.words[first + i].c_str(), &end);
            // The limit of 100000 pixels is 2000000 twips, far inside an int, so sums and
            // differences of coordinates cannot overflow.
            if (*end != 0 || !std::isfinite(v) || std::fabs(v) > 100000) return fail(line, "bad coordinate");
            out->push_back(static_cast<int>(std::lround(v * 20.0)));
        }
        return true;
    }

    bool delta(const Line& line, long long d) {
        // An edge record stores a distance in at most 17 signed bits, which is this range in
        // twips: 65535 / 20 is 3276.75 pixels.
        if (d < -65536 || d > 65535) return fail(line, "edge longer than 3276 pixels");
        return true;
    }

    // The commands between vshape and endvshape.
    bool shapeCommand(const Line& line, Timeline& t) {
        Shape& s = *m_shape;
        const std::string& c = line.command;
        if (c == "endvshape") {
            // Comes before defineShape so that the bounds cover the edges gathered up to here.
            s.fitBounds();
            try {
                defineShape(t, m_shapeId, s, m_shapeTag);
            } catch (const std::exception& e) {
                return fail(line, e.what());
            }
            // Ends shape mode: from the next line on, parse handles the commands itself again.
            m_shape.reset();
            return true;
        }
        if (c == "fill") {
            if (line.words.empty()) return fail(line, "fill solid|linear|radial|bitmap");
            const std::string& kind = line.words[0];
            double sx = 1, sy = 1, rot = 0;
            int x = 0, y = 0;
            // The placement keys are read before the kind is known, so a bad one is an error even
            // for a solid fill, which does not use the matrix.
            if (!twips(line, "x", &x) || !twips(line, "y", &y) || !number(line, "sx", &sx) || !number(line, "sy", &sy) ||
                !number(line, "rot", &rot))
                return false;
            const Matrix m = placementMatrix(x, y, sx, sy, rot);
            if (kind == "solid") {
                FillStyle f;
                if (!line.keys.count("color")) return fail(line, "fill solid color=RRGGBB[AA]");
                if (!colour(line, line.keys.at("color"), &f.color)) return false;
                s.fills.push_back(f);
            } else if (kind == "linear" || kind == "radial") {
                std::vector<GradientStop> list;
                if (!stops(line, &list)) return false;
                s.fills.push_back(kind == "linear" ? FillStyle::linear(list, m) : FillStyle::radial(list, m));
            } else if (kind == "bitmap") {
                int id = 0;
                if (!integer(line, "bitmap", &id, true)) return false;
                bool clip = false, hard = false;
                for (const std::string& w : line.words) {
                    clip |= w == "clip";
                    hard |= w == "hard";
                }
                // Bitmap fill types run from 0x40: clip adds 1 and hard adds 2, so both together
                // give 0x43.
                s.fills.push_back(FillStyle::bitmap(id, m, 0x40 + (clip ? 1 : 0) + (hard ? 2 : 0)));
            } else {
                return fail(line, "fill solid|linear|radial|bitmap");
            }
            return true;
        }
        if (c == "line") {
            LineStyle l;
            if (!twips(line, "width", &l.width)) return false;
            if (line.keys.count("color") && !colour(line, line.keys.at("color"), &l.color)) return false;
            // The position in the list is the index that "use" and "ellipse" refer to, and the
            // first line style is 1.
            s.lines.push_back(l);
            return true;
        }
        if (c == "use") {
            std::optional<int> f0, f1, l;
            if (!styleIndex(line, "fill0", s.fills.size(), &f0) || !styleIndex(line, "fill1", s.fills.size(), &f1) ||
                !styleIndex(line, "line", s.lines.size(), &l))
                return false;
            // At least one key is needed; those left out are passed on as empty values.
            if (!f0 && !f1 && !l) return fail(line, "use fill0= fill1= line=");
            s.style(f0, f1, l);
            return true;
        }
        std::vector<int> p;
        if (c == "moveto") {
            if (!point(line, 0, 2, &p)) return false;
            // Positions of moveto are absolute, and the pen must follow, since the next edge is
            // measured from it.
            s.move(p[0], p[1]);
            m_penX = p[0];
            m_penY = p[1];
            return true;
        }
        if (c == "lineto") {
            if (!point(line, 0, 2, &p)) return false;
            // The description gives absolute points, while the record wants distances: from a pen
            // at 10 10, "lineto 30 10" becomes 400, 0 in twips.
            if (!delta(line, p[0] - m_penX) || !delta(line, p[1] - m_penY)) return false;
            s.straight(static_cast<int>(p[0] - m_penX), static_cast<int>(p[1] - m_penY));
            m_penX = p[0];
            m_penY = p[1];
            return true;
        }
        if (c == "curveto") {
            if (!point(line, 0, 4, &p)) return false;
            // The control point counts from the pen, the end point from the control point: from 0
            // 0, "curveto 10 0 10 10" becomes 200, 0 and then 0, 200.
            if (!delta(line, p[0] - m_penX) || !delta(line, p[1] - m_penY) || !delta(line, p[2] - p[0]) ||
                !delta(line, p[3] - p[1]))
                return false;
            s.curve(static_cast<int>(p[0] - m_penX), static_cast<int>(p[1] - m_penY), p[2] - p[0], p[3] - p[1]);
            // The pen moves to the end point; the control point is not on the path.
            m_penX = p[2];
            m_penY = p[3];
            return true;
        }
        if (c == "ellipse") {
            int cx = 0, cy = 0, rx = 0, ry = 0;
            std::optional<int> f, l;
            if (!twips(line, "cx", &cx, true) || !twips(line, "cy", &cy, true) || !twips(line, "rx", &rx, true) ||
                !twips(line, "ry", &ry, true) || !styleIndex(line, "fill", s.fills.size(), &f) ||
                !styleIndex(line, "line", s.lines.size(), &l))
                return false;
            // The limit in twips: 60000 / 20 is 3000 pixels.
            if (rx <= 0 || ry <= 0 || rx > 60000 || ry > 60000) return fail(line, "radii 0..3000 pixels");
            // Only the records of this shape are taken over, so the fill passed here is a
            // placeholder.
            Shape e = ellipseShape(cx, cy, rx, ry, FillStyle{}, std::nullopt);
            for (ShapeRecord& r : e.records) {
                if (r.kind == ShapeRecord::STYLE && !r.moveTo) {
                    // The copied records refer to the helper shape's own styles, so they are
                    // redirected to the indices of the open shape. A key left out gives 0, which
                    // is no style.
                    r.fill1 = f.value_or(0);
                    r.fill0 = 0;
                    r.line = l.value_or(0);
                }
                s.records.push_back(r);
            }
            // The pen is left at the rightmost point of the ellipse, so a lineto that follows is
            // measured from there.
            m_penX = cx + rx;
            m_penY = cy;
            return true;
        }
        return fail(line, "unknown shape command " + c);
    }

    std::string m_baseDir;
    // Belongs to the caller and may be null, in which case errors only show as a false result.
    std::string* m_error;
    // Holds a value exactly between vshape and endvshape, and so doubles as the mode flag of
    // parse.
    std::optional<Shape> m_shape;
    int m_shapeId = 0;
    int m_shapeTag = TAG_DEFINE_SHAPE3;
    // In twips. The wide type lets the distances to a new point be computed and checked by delta
    // before they are narrowed to int.
    long long m_penX = 0, m_penY = 0;
};

} // namespace

bool parseMovieDescription(const std::string& text, const std::string& baseDir, MovieDescription* out,
                           std::string* error) {
    // A new Parser for each call, so no open shape or pen position carries over from a failed
    // parse.
    Parser parser(baseDir, error);
    return parser.parse(text, out);
}

} // namespace qxtools::swf
