/*
 * Turns a JSON description of a menu movie into the assembler text of one movie for each stage
 * variant. The tree is walked once per variant: shapes, fonts, fields and sprites go to a stream
 * of definitions, button and clip behaviour to a stream of first-frame script, and conditions to a
 * third stream that runs each frame. Pages are gathered before the walk, and the helper functions
 * on _root are written around it. The finished text holds definitions, then placements, then the
 * script. A wrong description throws, and the entry point turns that into an error text.
 */
#include "swf/MenuMovieExpander.h"

#include "swf/MenuCaptions.h"
#include "ToolSupport.h"

#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace qxtools::swf {

namespace {

constexpr int kMaxArgs = 16;
// A recorded method takes more: the car panel has 23 values.
constexpr int kMaxMethodArgs = 24;
// Clips inside clips, deepest.
constexpr int kMaxNesting = 32;
// Bounds the stage sizes of the variants as well as the positions and sizes of elements, which are
// given in units of the 480-wide stage and may be negative for x and y.
constexpr int kMaxStage = 4096;

// Thrown by fail from any depth of the walk and caught in expandMenuDescription. The half-built
// text belongs to the Expander and goes away with it, so no caller sees an incomplete movie.
struct Fail {
    std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw Fail{where + ": " + what}; }

// One to 64 letters, digits and underscores, not starting with a digit. Names that pass are
// written without escaping into name= words and joined with dots into script paths, so a blank, a
// dot or an "=" in one would change the meaning of the line.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

void checkKeys(const Json::Value& v, const std::string& where, const std::set<std::string>& allowed) {
    if (!v.isObject()) fail(where, "must be an object");
    for (const std::string& key : v.getMemberNames())
        if (!allowed.count(key)) fail(where, "unknown key \"" + key + "\"");
}

// Gives the text back unchanged, after the check. Six digits mean an opaque colour, and the code
// that looks at the alpha reads digits seven and eight when they are there.
std::string colour(const Json::Value& v, const std::string& where) {
    if (!v.isString()) fail(where, "a colour is a text RRGGBB or RRGGBBAA");
    const std::string c = v.asString();
    if (c.size() != 6 && c.size() != 8) fail(where, "a colour is RRGGBB or RRGGBBAA, not \"" + c + "\"");
    for (char ch : c)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) fail(where, "a colour is hexadecimal, not \"" + c + "\"");
    return c;
}

// An absent key gives the fallback without a range check, so the caller picks a sensible one. A
// key that is present must hold a number within lo..hi, both ends included; a present null is
// refused, not taken as absent.
double number(const Json::Value& v, const char* key, const std::string& where, double fallback, double lo, double hi) {
    if (!v.isMember(key)) return fallback;
    const Json::Value& n = v[key];
    if (!n.isNumeric()) fail(where, std::string("\"") + key + "\" must be a number");
    const double d = n.asDouble();
    if (!std::isfinite(d) || d < lo || d > hi)
        fail(where, std::string("\"") + key + "\" is outside " + std::to_string(static_cast<long long>(lo)) + ".." +
                        std::to_string(static_cast<long long>(hi)));
    return d;
}

// A text for the description's %XX-escaped words.
std::string percentEscape(const std::string& text) {
    // Letters, digits, a few marks and the bytes of multi-byte UTF-8 characters pass as they are.
    // The rest becomes %XX, so a blank cannot split the word: "DejaVu Sans Bold" becomes
    // DejaVu%20Sans%20Bold, and a "%" itself becomes %25.
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '_' || c == '.' || c == '-' || c == ':' || c >= 0x80) {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// A quoted string of the assembler.
std::string quoted(const std::string& text) {
    // A quote and a backslash get a backslash before them, and control characters become \xNN, so
    // a text with a line break stays on one line of the assembler: a newline is written as \x0A.
    // UTF-8 bytes pass through.
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char buf[6];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A Push item for a JSON value (text, number, boolean or null).
std::string pushItem(const Json::Value& v, const std::string& where) {
    // The order of the tests picks the form. Whole numbers within plus or minus 2147483647 are
    // written as integers, so 5 gives i:5 and 3.0 gives i:3. Other numbers go as doubles with 17
    // digits, which is enough to read the same value back: 0.5 gives d:0.5, and 3000000000 is a
    // double because it is past the integer range. Lists and objects fail.
    if (v.isString()) return quoted(v.asString());
    if (v.isBool()) return v.asBool() ? "true" : "false";
    if (v.isNull()) return "null";
    if (v.isIntegral() && v.asLargestInt() >= -2147483647LL && v.asLargestInt() <= 2147483647LL)
        return "i:" + std::to_string(v.asLargestInt());
    if (v.isNumeric()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "d:%.17g", v.asDouble());
        return buf;
    }
    fail(where, "a value is a text, a number, a boolean or null");
}

std::vector<std::string> dottedPath(const std::string& text, const std::string& where);

// One stage size of the movie. The defaults are the size used when the description lists no
// variants, and the suffix is added to the movie's name.
struct Variant {
    std::string suffix;
    int width = 480;
    int height = 320;
};

struct Method {
    std::string name;
    int args = 0;
    // Kept apart from the value because null is a value a method may return: "returns": null
    // writes a Return, an absent "returns" writes none.
    bool hasReturn = false;
    Json::Value returns;
    struct Set {
        std::vector<std::string> path;
        std::string member;
        Json::Value value;
    };
    // Fixed values given to members when the method is called. Their paths start at _root, not at
    // the clip that owns the method.
    std::vector<Set> sets;
    // Each argument pN kept as the member <storeArgs>N of the clip.
    std::string storeArgs;
    // useState of a controller: the clip is visible only in these states.
    std::vector<int> shownIn;
    // The page the call shows (a name, or "$0": the page its first argument names), or a pop.
    Json::Value page;
    // Native calls the method makes (their arguments may be the method's: {"arg": n}).
    Json::Value calls;
    // Argument i kept as the member storeNames[i] of the clip.
    std::vector<std::string> storeNames;
    // Argument i kept as the member storeKeyed[i] + argument 0 of the clip ("" keeps nothing).
    std::vector<std::string> storeKeyed;
    // Argument 0's members shown in the elements of the same names below a child clip: a text or
    // a number as a field's text (anything else as ""), true or not as a clip's visibility.
    struct Show {
        std::vector<std::string> into;
        std::vector<std::string> texts;
        std::vector<std::string> flags;
    };
    std::vector<Show> shows;
};

// The scripts of the movie, gathered while the tree is walked.
struct Scripts {
    std::ostringstream lines;
    // Number of the next jump label. It counts through the whole movie, also while lines are
    // diverted to the per-frame function, so no two labels share a name wherever their lines end
    // up.
    int label = 0;
};

class Expander {
public:
    Expander(const Json::Value& root, const Variant& variant, const MenuCaptionSource& captions)
        : m_root(root), m_variant(variant), m_captions(captions) {
        // The width alone decides the scale, for x, y and text sizes alike. A 960-wide stage gives
        // 2.0 whatever its height; a taller stage gets more room, not stretched elements.
        m_scale = static_cast<double>(variant.width) / kBaseWidth;
    }

    std::string run();

private:
    static constexpr double kBaseWidth = 480.0;
    // A pressed text field's cover lies this many depths above the field.
    static constexpr int kPressDepth = 16000;

    // Description units to stage pixels, rounded to the nearest. On an 800-wide stage 16 becomes
    // 27, since 16 * 1.667 is 26.67. A small value may round to 0, which is why many callers take
    // at least 1.
    int px(double v) const { return static_cast<int>(std::lround(v * m_scale)); }
    int fontId();
    // The path below _root: the words of the script path.
    static std::string tracePath(const std::vector<std::string>& path);
    void getPath(const std::vector<std::string>& path);
    void method(const std::vector<std::string>& path, const Method& m);
    // With looks, the release first lifts the button's down look.
    void release(const std::vector<std::string>& path, const Json::Value& action, const std::string& where,
                 bool looks = false);
    void sendEvent(const Json::Value& action, const std::string& where);
    // A pad's press, release and per-frame scripts: while pressed it sends its event with the
    // cursor's motion (mode "delta") or its offset from the pad's centre as -1..1 (mode "stick").
    void pad(const std::vector<std::string>& path, const Json::Value& drag, int w, int h, const std::string& where);
    // One native call: its arguments, the answer kept as a member of _root, a trace line.
    void nativeCall(const Json::Value& call, const std::string& where);
    void nativeArg(const Json::Value& arg, const std::string& where);
    void nativeCalls(const Json::Value& list, const std::string& where);
    // A native called each frame until its answer differs from "while", then the calls made once
    // and the calls made for each index below a kept count.
    void waitFor(const Json::Value& wait);
    Method readMethod(const Json::Value& v, const std::string& where);
    void readMethods(const Json::Value& owner, const std::vector<std::string>& path, const std::string& where);
    // Defines what the element needs and returns its place line for the parent's frame.
    std::string element(const Json::Value& e, const std::vector<std::string>& parent, int depth,
                        const std::string& where, std::set<std::string>& siblings);
    std::string elementChecked(const Json::Value& e, const std::vector<std::string>& parent, int depth,
                               const std::string& where, std::set<std::string>& siblings) {
        if (parent.size() >= kMaxNesting) fail(where, "clips nest deeper than 32");
        return element(e, parent, depth, where, siblings);
    }
    int shape(int w, int h, const std::string& fill);
    // A colour drawn as a shaded panel: not inside a flat element or movie (a picture), nor a
    // clear cover (alpha up to 0x10) nor one over the whole stage (a background or a dimmer),
    // which stay flat rectangles.
    bool shaded(const std::string& fill, int absX, int absY, int w, int h) const;
    // A rounded, bordered, shaded panel of the look ("panel", "up", "over" or "down") at the
    // stage position, square and without border where it meets the stage's edge.
    int panel(int w, int h, const std::string& fill, const char* look, const std::string& edges);
    // The sides of a w x h element at the stage position that lie on the stage's edge.
    std::string stageEdges(int absX, int absY, int w, int h) const;
    // A button's face: a clip of three frames, the up, over and down looks.
    int buttonFace(int w, int h, const std::string& fill, int absX, int absY);
    // The press, drag and release-outside handlers that show a button's down look.
    void buttonLooks(const std::vector<std::string>& path);
    // The look of a clip: `this` (inside the clip's own frame) or the clip on the stack.
    void showLook(bool self);
    int textField(const Json::Value& e, int w, int h, const std::string& where, const std::string& text,
                  const std::string& var = std::string());
    // A caption: the label field bound to a member of its clip, filled from the text packs.
    struct CaptionLayout {
        int size = 0;
        int top = 0;
    };
    CaptionLayout fitCaption(const std::string& key, int w, int h, int size, int minSize, int lines,
                             const std::string& where) const;
    // The caption's layout for its text and each wording of it for the input in use.
    CaptionLayout fitCaptionWordings(const std::string& key, int w, int h, int size, int minSize, int lines,
                                     const std::string& where) const;
    void captionField(const Json::Value& e, const std::vector<std::string>& clipPath, const std::string& member,
                      int w, int h, const std::string& where, std::vector<std::string>& places, int& childDepth,
                      const char* fieldName);
    void slider(const std::vector<std::string>& path, const Json::Value& e, int w, int h, int knobW,
                const std::string& where);
    void pageAction(const Json::Value& owner, const std::string& where);
    // Pushes whether the condition holds: {"member", "equals" (a value or a list) | "notEquals"};
    // with neither, whether the member is truthy. `key` names the condition in errors.
    void condition(const Json::Value& cond, const std::string& where, const char* key);
    void shownIf(const std::vector<std::string>& path, const Json::Value& cond, const std::string& where);
    // The button's mark for the menus' keys: the member qxFocus (0 a pop-up's answer, 1 the page's
    // main action, 3 last), where the focus starts on a page; with "focusWhen" only while it holds.
    void focusMark(const std::vector<std::string>& path, const Json::Value& e, const std::string& where);
    void languageScripts();
    // The clip's colour follows a member of _root (0xRRGGBB) each frame.
    void tint(const std::vector<std::string>& path, const Json::Value& member, const std::string& where) {
        if (!member.isString() || !validName(member.asString())) fail(where, "\"tint\" names a member of _root");
        // From here to the end of the function the written lines go to the per-frame checks. The
        // guard has to stay a named local: its destructor is what moves the lines.
        FrameLines lines(*this);
        std::ostringstream& s = m_scripts.lines;
        const std::string skip = "L" + std::to_string(m_scripts.label++);
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(member.asString()) << "\nGetMember\nPush undefined\nStrictEquals\nIf "
          << skip << "\n";
        // The colour and the argument count for setRGB go on the stack first. The Color object is
        // then built on top of them from the clip, and the method call finds its object, count and
        // argument in the right order. While the member is undefined the whole step is skipped and
        // the clip keeps its colour.
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(member.asString()) << "\nGetMember\nPush 1\n";
        getPath(path);
        s << "Push 1\nPush \"Color\"\nNewObject\nPush \"setRGB\"\nCallMethod\nPop\n" << skip << ":\n";
    }
    // A field bound to a member shows texts the description does not know (a cup's or a product's
    // name in the player's language): each new text is laid out at the field's size and, while its
    // lines run below the field, one pixel smaller down to the least size. Checked each frame.
    void fitBound(const std::vector<std::string>& field, int size, int minSize) {
        // With no smaller size to fall back to there is nothing to check, so no per-frame code is
        // written.
        if (minSize >= size) return;
        FrameLines lines(*this);
        std::ostringstream& s = m_scripts.lines;
        const std::string done = "L" + std::to_string(m_scripts.label++);
        const std::string loop = "L" + std::to_string(m_scripts.label++);
        getPath(field);
        // Register 1 holds the field, register 2 the format. The last text handled is kept on the
        // field as qxFitted, so an unchanged text costs one comparison a frame. A new text starts
        // again at the full size, not at the size the earlier text ended with. With 14 and 9 the
        // loop tries 14, 13 and so on, and stops at the first size where textHeight is within
        // _height, or at 9 even if the text is still too tall.
        s << "StoreRegister 1\nPop\n"
          << "Push r:1 \"text\"\nGetMember\nPush r:1 \"qxFitted\"\nGetMember\nStrictEquals\nIf " << done << "\n"
          << "Push r:1 \"qxFitted\" r:1 \"text\"\nGetMember\nSetMember\n"
          << "Push 0 \"TextFormat\"\nNewObject\nStoreRegister 2\nPop\n"
          << "Push r:2 \"size\" " << size << "\nSetMember\n"
          << "Push r:2 1 r:1 \"setTextFormat\"\nCallMethod\nPop\n"
          << loop << ":\n"
          << "Push r:2 \"size\"\nGetMember\nPush " << minSize << "\nGreater\nNot\nIf " << done << "\n"
          << "Push r:1 \"textHeight\"\nGetMember\nPush r:1 \"_height\"\nGetMember\nGreater\nNot\nIf " << done << "\n"
          << "Push r:2 \"size\" r:2 \"size\"\nGetMember\nPush 1\nSubtract\nSetMember\n"
          << "Push r:2 1 r:1 \"setTextFormat\"\nCallMethod\nPop\n"
          << "Jump " << loop << "\n" << done << ":\n";
    }
    // Lines written meanwhile go to the per-frame function instead of the first frame's script.
    struct FrameLines {
        // Swaps the stream's contents, not the object, so a reference to m_scripts.lines taken
        // before the guard still writes to the right place while it lives. The script written so
        // far waits in m_saved.
        explicit FrameLines(Expander& e) : m_e(e) { m_saved.swap(m_e.m_scripts.lines); }
        ~FrameLines() {
            // The new lines are added behind the earlier checks and the saved script comes back.
            // As this is a destructor, it also happens when a wrong description throws halfway.
            m_e.m_frameLines << m_e.m_scripts.lines.str();
            m_e.m_scripts.lines.swap(m_saved);
        }
        Expander& m_e;
        std::ostringstream m_saved;
    };
    std::ostringstream m_frameLines;

    // A reference: the parsed description must outlive the Expander.
    const Json::Value& m_root;
    Variant m_variant;
    MenuCaptionSource m_captions;
    // A field's text set again whenever the language changes (the menu layer empties every text
    // field then): a caption's from the packs, a fixed text (literal) as written.
    struct Caption {
        std::vector<std::string> path;
        std::string member;
        std::string key;
        bool literal = false;
    };
    std::vector<Caption> m_captionList;
    // The names of the pages and, at the same index, their full paths. The first one is the page
    // the movie starts on.
    std::vector<std::string> m_pages;
    std::vector<std::vector<std::string>> m_pagePaths;
    // Walks the clips parent before child, in the order of the description. It runs before the
    // tree is expanded, so a button may show a page that is described after it. Pages are named by
    // their last name alone, wherever they lie, so that name must be unique among the pages of the
    // movie. Too deep a nesting just ends the walk here; the expansion reports it.
    void collectPages(const Json::Value& owner, int nesting, std::vector<std::string> path = {}) {
        if (nesting > kMaxNesting || !owner.isObject() || !owner["children"].isArray()) return;
        for (const Json::Value& child : owner["children"]) {
            if (!child.isObject() || !child["clip"].isString()) continue;
            std::vector<std::string> here = path;
            here.push_back(child["clip"].asString());
            if (child.get("page", false).asBool()) {
                if (std::find(m_pages.begin(), m_pages.end(), here.back()) != m_pages.end())
                    fail("page " + here.back(), "two pages share the name");
                m_pages.push_back(here.back());
                m_pagePaths.push_back(here);
            }
            collectPages(child, nesting + 1, here);
        }
    }
    // Stage pixels for one unit of the description.
    double m_scale = 1.0;
    // The stage position of the clip whose children are expanded.
    int m_originX = 0, m_originY = 0;
    // A button with looks was made: the movie defines _root.qxLook.
    bool m_looks = false;
    // Inside an element (or a movie) marked "flat": colours stay plain rectangles.
    bool m_flat = false;
    // Id of the next definition. Shapes, panels, fonts, fields and sprites draw from this one
    // counter.
    int m_nextId = 1;
    // 0 until the movie's own font has been defined.
    int m_fontId = 0;
    std::ostringstream m_defs;
    Scripts m_scripts;
    // True while the calls of a waitFor loop are written. It allows index arguments and makes kept
    // answers end with the loop's index.
    bool m_inEach = false;
    // The argument count of the method whose calls are made, -1 outside methods.
    int m_methodArgs = -1;
    std::map<std::string, int> m_faceIds;
    // Defines a font at its first use and gives the same id afterwards. Callers ask for the font
    // before they write their own definition line, so the font's line comes first.
    int faceId(const std::string& face) {
        if (face.empty()) return fontId();
        auto it = m_faceIds.find(face);
        if (it != m_faceIds.end()) return it->second;
        const int id = m_nextId++;
        m_defs << "font id=" << id << " name=" << percentEscape(face) << "\n";
        m_faceIds[face] = id;
        return id;
    }
    // Release "sets": members of _root given a value or another member's value.
    void releaseSets(const Json::Value& sets, const std::string& where);
};

// The movie's own font, defined when the first field without a font of its own asks for it. A
// movie whose fields name their fonts gets no definition for it.
int Expander::fontId() {
    if (m_fontId) return m_fontId;
    m_fontId = m_nextId++;
    const std::string face = m_root.get("font", "DejaVu Sans Bold").asString();
    m_defs << "font id=" << m_fontId << " name=" << percentEscape(face) << "\n";
    return m_fontId;
}

std::string Expander::tracePath(const std::vector<std::string>& path) {
    if (path.empty()) return "_root";
    std::string out;
    for (const std::string& p : path) out += (out.empty() ? "" : ".") + p;
    return out;
}

// Leaves one object on the stack: _root for an empty path, else the clip the path leads to. Much
// of the script is built on this: push the object, push a member's name, push a value, then
// SetMember takes the three. Path a, b reads _root, then its member a, then that one's member b.
void Expander::getPath(const std::vector<std::string>& path) {
    m_scripts.lines << "Push \"_root\"\nGetVariable\n";
    for (const std::string& p : path) m_scripts.lines << "Push " << quoted(p) << "\nGetMember\n";
}

// Writes the assignment of a function to a member of the clip. The clip and the name are pushed
// before DefineFunction, and the SetMember at the end takes them with the function. Inside, the
// steps run in a fixed order: trace, kept arguments, visibility, shown members, sets, native
// calls, page, return. Native calls come after the stores, so they can read what this call has
// just kept.
void Expander::method(const std::vector<std::string>& path, const Method& m) {
    std::ostringstream& s = m_scripts.lines;
    getPath(path);
    s << "Push " << quoted(m.name) << "\n";
    s << "DefineFunction \"\" (";
    for (int i = 0; i < m.args; ++i) s << (i ? ", " : "") << "p" << i;
    s << ") {\n";
    // The trace line grows on the stack while the arguments are added, so useState called with 3
    // on the clip panel traces panel.useState(3). The first argument is added even when undefined;
    // from the second on, the first undefined one jumps to the end. At the jump the stack holds
    // the text alone, the same as when running through.
    s << "Push " << quoted(tracePath(path) + "." + m.name + "(") << "\n";
    if (m.args > 0) {
        const std::string end = "L" + std::to_string(m_scripts.label++);
        s << "Push \"p0\"\nGetVariable\nAdd2\n";
        // Arguments the caller left out end the list.
        for (int i = 1; i < m.args; ++i) {
            s << "Push \"p" << i << "\"\nGetVariable\nPush undefined\nStrictEquals\nIf " << end << "\n";
            s << "Push \", \"\nAdd2\nPush \"p" << i << "\"\nGetVariable\nAdd2\n";
        }
        s << end << ":\n";
    }
    s << "Push \")\"\nAdd2\nTrace\n";
    // With storeArgs "v" and two arguments the clip gets the members v0 and v1. An empty name
    // writes nothing.
    for (int i = 0; i < m.args && !m.storeArgs.empty(); ++i) {
        getPath(path);
        s << "Push " << quoted(m.storeArgs + std::to_string(i)) << "\nPush \"p" << i << "\"\nGetVariable\nSetMember\n";
    }
    if (!m.shownIn.empty()) {
        const std::string shown = "L" + std::to_string(m_scripts.label++);
        const std::string end = "L" + std::to_string(m_scripts.label++);
        // One comparison for each listed state; a match jumps to the part that shows the clip.
        // Falling through means that no state matched, and the clip is hidden. With 2 and 5
        // listed, useState(5) shows it and useState(3) hides it.
        for (int state : m.shownIn) s << "Push \"p0\"\nGetVariable\nPush " << state << "\nEquals2\nIf " << shown << "\n";
        getPath(path);
        s << "Push \"_visible\"\nPush false\nSetMember\nJump " << end << "\n" << shown << ":\n";
        getPath(path);
        s << "Push \"_visible\"\nPush true\nSetMember\n" << end << ":\n";
    }
    for (const Method::Show& show : m.shows) {
        std::vector<std::string> into = path;
        into.insert(into.end(), show.into.begin(), show.into.end());
        auto memberOfArgument = [&](const std::string& name) {
            s << "Push \"p0\"\nGetVariable\nPush " << quoted(name) << "\nGetMember\n";
        };
        for (const std::string& name : show.texts) {
            const std::string shown = "L" + std::to_string(m_scripts.label++);
            const std::string set = "L" + std::to_string(m_scripts.label++);
            std::vector<std::string> field = into;
            field.push_back(name);
            getPath(field);
            // The field and the name "text" wait on the stack during the type tests. Both ways on,
            // the empty text and the member's own value, leave one more value, so the single
            // SetMember after the label serves both. An undefined or null member therefore empties
            // the field.
            s << "Push \"text\"\n";
            for (const char* type : {"string", "number"}) {
                memberOfArgument(name);
                s << "TypeOf\nPush " << quoted(type) << "\nStrictEquals\nIf " << shown << "\n";
            }
            s << "Push \"\"\nJump " << set << "\n" << shown << ":\n";
            memberOfArgument(name);
            s << set << ":\nSetMember\n";
        }
        for (const std::string& name : show.flags) {
            std::vector<std::string> clip = into;
            clip.push_back(name);
            getPath(clip);
            s << "Push \"_visible\"\n";
            memberOfArgument(name);
            // Strict comparison: the clip shows for the boolean true, while 1 or the text "true"
            // hides it.
            s << "Push true\nStrictEquals\nSetMember\n";
        }
    }
    for (const Method::Set& set : m.sets) {
        getPath(set.path);
        s << "Push " << quoted(set.member) << "\nPush " << pushItem(set.value, m.name) << "\nSetMember\n";
    }
    for (std::size_t i = 0; i < m.storeNames.size() && static_cast<int>(i) < m.args; ++i) {
        getPath(path);
        s << "Push " << quoted(m.storeNames[i]) << "\nPush \"p" << i << "\"\nGetVariable\nSetMember\n";
    }
    for (std::size_t i = 0; i < m.storeKeyed.size() && static_cast<int>(i) < m.args; ++i) {
        if (m.storeKeyed[i].empty()) continue;
        getPath(path);
        // The member's name is made at run time from the fixed start and argument 0. With
        // storeKeyed "" and "score", a call with 3 and 50 sets score3 to 50 on the clip, so
        // repeated calls fill one member per key.
        s << "Push " << quoted(m.storeKeyed[i]) << "\nPush \"p0\"\nGetVariable\nAdd2\nPush \"p" << i
          << "\"\nGetVariable\nSetMember\n";
    }
    if (!m.calls.isNull()) {
        // Tells nativeArg how many arguments {"arg": n} may choose from. Set back to -1 at once,
        // since outside a method there is no p0 to read.
        m_methodArgs = m.args;
        nativeCalls(m.calls, m.name + " calls");
        m_methodArgs = -1;
    }
    if (!m.page.isNull()) pageAction(m.page, m.name);
    // A new use state shows its panels at once, not a frame later.
    if (m.name == "useState" && !m.storeNames.empty())
        s << "Push 0\nPush \"_root\"\nGetVariable\nPush \"qxChecks\"\nCallMethod\nPop\n";
    // Last in the body, because Return leaves the function and steps written after it would not
    // run.
    if (m.hasReturn) s << "Push " << pushItem(m.returns, m.name) << "\nReturn\n";
    s << "}\nSetMember\n";
}

// Changes the page stack and then shows its top. _root.qxStack is an array of page names, the
// shown page last, and qxShowPage sets the visibility of the pages from one name. The owner is
// either a button's release action or the object readMethod builds, which use the same keys.
void Expander::pageAction(const Json::Value& owner, const std::string& where) {
    std::ostringstream& s = m_scripts.lines;
    if (m_pages.empty()) fail(where, "a page is shown, but no clip is a page");
    const auto stack = [&] { s << "Push \"_root\"\nGetVariable\nPush \"qxStack\"\nGetMember\n"; };
    if (owner.isMember("popTo")) {
        // Back down to the page when it is in the stack; otherwise nothing changes, or with
        // "orPush" the page is shown over the stack as a push shows it.
        const Json::Value& page = owner["popTo"];
        if (!page.isString() || std::find(m_pages.begin(), m_pages.end(), page.asString()) == m_pages.end())
            fail(where, "\"popTo\" names a page of the movie");
        const bool orPush = owner.get("orPush", false).asBool();
        const std::string name = quoted(page.asString());
        const std::string look = "L" + std::to_string(m_scripts.label++);
        const std::string found = "L" + std::to_string(m_scripts.label++);
        const std::string cut = "L" + std::to_string(m_scripts.label++);
        const std::string missing = "L" + std::to_string(m_scripts.label++);
        const std::string end = "L" + std::to_string(m_scripts.label++);
        const auto at = [&] { s << "Push \"_root\"\nGetVariable\nPush \"qxAt\"\nGetMember\n"; };
        // Looks for the page from the bottom of the stack, with the position kept in _root.qxAt.
        // If a page is in the stack twice, the lower place is found: from a, b, a, c a "popTo" a
        // goes back to the first a.
        s << "Push \"_root\"\nGetVariable\nPush \"qxAt\"\nPush 0\nSetMember\n" << look << ":\n";
        at();
        stack();
        s << "Push \"length\"\nGetMember\nLess2\nNot\nIf " << missing << "\n";
        stack();
        at();
        s << "GetMember\nPush " << name << "\nEquals2\nIf " << found << "\n";
        s << "Push \"_root\"\nGetVariable\nPush \"qxAt\"\n";
        at();
        s << "Increment\nSetMember\nJump " << look << "\n" << found << ":\n" << cut << ":\n";
        // Pops while the length is greater than qxAt + 1, which leaves the found page on top. With
        // a, b, c and a found at 0, two pops leave the length at 1.
        stack();
        s << "Push \"length\"\nGetMember\n";
        at();
        s << "Push 1\nAdd2\nGreater\nNot\nIf " << end << "\n";
        s << "Push 0\n";
        stack();
        s << "Push \"pop\"\nCallMethod\nPop\nJump " << cut << "\n" << missing << ":\n";
        if (orPush) {
            s << "Push " << name << "\nPush 1\n";
            stack();
            s << "Push \"push\"\nCallMethod\nPop\n";
        }
        s << end << ":\n";
        // The array is pushed twice, once to be indexed and once for its length. Length minus 1 is
        // the index of the top page, whose name becomes the argument of qxShowPage. When the page
        // was missing and not pushed, this shows the current page again.
        stack();
        stack();
        s << "Push \"length\"\nGetMember\nDecrement\nGetMember\nPush 1\nPush \"_root\"\nGetVariable\nPush \"qxShowPage\"\n"
             "CallMethod\nPop\n";
        return;
    }
    if (owner.isMember("pop")) {
        // Back to the page below; the first page stays.
        const std::string keep = "L" + std::to_string(m_scripts.label++);
        stack();
        // With one page left the jump passes over the pop, so the stack never runs empty and there
        // is a top page to show afterwards.
        s << "Push \"length\"\nGetMember\nPush 1\nGreater\nNot\nIf " << keep << "\n";
        s << "Push 0\n";
        stack();
        s << "Push \"pop\"\nCallMethod\nPop\n" << keep << ":\n";
    } else {
        const Json::Value& page = owner["push"];
        if (!page.isString()) fail(where, "\"push\" names a page, or \"$0\" for the first argument");
        const std::string name = page.asString();
        const std::string end = "L" + std::to_string(m_scripts.label++);
        // The page is known when the method is called, not now, so the script asks qxIsPage first.
        // On a name that is no page it jumps past both the push and the showing. A fixed name is
        // checked here instead, and a wrong one stops the expansion.
        if (name == "$0") {
            // A name that is no page changes nothing.
            s << "Push \"p0\"\nGetVariable\nPush 1\nPush \"_root\"\nGetVariable\nPush \"qxIsPage\"\nCallMethod\nNot\nIf " << end
              << "\n";
            s << "Push \"p0\"\nGetVariable\n";
        }
        else if (std::find(m_pages.begin(), m_pages.end(), name) == m_pages.end())
            fail(where, "\"" + name + "\" is no page of the movie");
        else s << "Push " << quoted(name) << "\n";
        // The name is on the stack already; this is the argument count for the array's push. The
        // new length that push answers is dropped.
        s << "Push 1\n";
        stack();
        s << "Push \"push\"\nCallMethod\nPop\n";
        stack();
        stack();
        s << "Push \"length\"\nGetMember\nDecrement\nGetMember\nPush 1\nPush \"_root\"\nGetVariable\nPush \"qxShowPage\"\n"
             "CallMethod\nPop\n" << end << ":\n";
        return;
    }
    stack();
    stack();
    s << "Push \"length\"\nGetMember\nDecrement\nGetMember\nPush 1\nPush \"_root\"\nGetVariable\nPush \"qxShowPage\"\n"
         "CallMethod\nPop\n";
}

// Writes setGameData(event, data). The data object is made first because arguments go on the stack
// last to first: its names and values, their count for InitObject, then the event's name and the
// count 2. Without "data" the count is 0 and the event goes out with an empty object.
void Expander::sendEvent(const Json::Value& action, const std::string& where) {
    std::ostringstream& s = m_scripts.lines;
    const Json::Value& data = action["data"];
    if (!data.isNull() && !data.isObject()) fail(where, "\"data\" must be an object");
    int count = 0;
    for (const std::string& key : data.getMemberNames()) {
        if (!validName(key)) fail(where, "the data member \"" + key + "\" is not a plain name");
        s << "Push " << quoted(key) << " " << pushItem(data[key], where) << "\n";
        ++count;
    }
    if (!action["event"].isString() || action["event"].asString().empty()) fail(where, "\"event\" must be a text");
    s << "Push " << count << "\nInitObject\n";
    s << "Push " << quoted(action["event"].asString()) << "\nPush 2\nPush \"setGameData\"\nCallFunction\nPop\n";
}

// Writes the clip's onRelease. The parts run in a fixed order, whatever their order in the
// description: lift the look, first event, further events, native, natives, sets, page. The page
// change comes last, so what the other steps send, call or store is done before another page
// shows.
void Expander::release(const std::vector<std::string>& path, const Json::Value& action, const std::string& where,
                       bool looks) {
    std::ostringstream& s = m_scripts.lines;
    getPath(path);
    s << "Push \"onRelease\"\nDefineFunction \"\" () {\n";
    if (looks) {
        // Before the actions, which may hide the page or load another movie.
        getPath(path);
        s << "Push \"qxDown\"\nPush false\nSetMember\n";
        getPath(path);
        showLook(false);
    }
    if (action.isMember("event")) sendEvent(action, where);
    if (action.isMember("events")) {
        // Further events, sent in order after the first.
        const Json::Value& events = action["events"];
        if (!action.isMember("event") || !events.isArray() || events.empty() || events.size() > 8)
            fail(where, "\"events\" lists 1 to 8 more events after \"event\"");
        for (const Json::Value& e : events) {
            checkKeys(e, where + " events", {"event", "data"});
            // Each entry becomes a fresh action holding just an event and its data, so it passes
            // through the same code as the first event. Missing data becomes an empty object.
            Json::Value one(Json::objectValue);
            one["event"] = e["event"];
            one["data"] = e.get("data", Json::Value(Json::objectValue));
            if (!one["event"].isString() || one["event"].asString().empty()) fail(where, "\"event\" must be a text");
            sendEvent(one, where);
        }
    }
    if (action.isMember("native")) {
        if (!action["native"].isString() || !validName(action["native"].asString()))
            fail(where, "\"native\" must be a plain function name");
        const Json::Value& args = action.get("args", Json::Value(Json::arrayValue));
        if (!args.isArray() || args.size() > kMaxArgs) fail(where, "\"args\" must be a list of at most 16 values");
        // Last to first, so that the first argument ends up on top, where the call takes it. The
        // count goes above the arguments and the function's name above the count. The answer is
        // dropped, as nothing keeps it here.
        for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i) s << "Push " << pushItem(args[i], where) << "\n";
        s << "Push " << args.size() << "\nPush " << quoted(action["native"].asString()) << "\nCallFunction\nPop\n";
    }
    if (action.isMember("natives")) nativeCalls(action["natives"], where + " natives");
    if (action.isMember("sets")) releaseSets(action["sets"], where);
    if (action.isMember("push") || action.isMember("pop") || action.isMember("popTo")) pageAction(action, where);
    s << "}\nSetMember\n";
}

// Each set is written as object, name, value, SetMember. The last part of a dotted path is the
// member and the parts before it lead to its object, so "a.b.c" sets c of _root.a.b; a single name
// sets a member of _root itself. Sets run in list order, and a "from" is read at that moment, so
// it sees what an earlier set has stored. With neither "from" nor "value" the member becomes null.
void Expander::releaseSets(const Json::Value& sets, const std::string& where) {
    if (!sets.isArray() || sets.empty()) fail(where, "\"sets\" is a list of {member, value or from}");
    std::ostringstream& s = m_scripts.lines;
    for (const Json::Value& set : sets) {
        checkKeys(set, where + " sets", {"member", "value", "from"});
        if (!set["member"].isString()) fail(where, "a set names the member of _root");
        const std::vector<std::string> to = dottedPath(set["member"].asString(), where);
        // dottedPath gives at least one part or fails, so end() - 1 is valid here and below.
        getPath(std::vector<std::string>(to.begin(), to.end() - 1));
        s << "Push " << quoted(to.back()) << "\n";
        if (set.isMember("from")) {
            const std::vector<std::string> from = dottedPath(set["from"].asString(), where);
            getPath(std::vector<std::string>(from.begin(), from.end() - 1));
            s << "Push " << quoted(from.back()) << "\nGetMember\n";
        } else {
            s << "Push " << pushItem(set["value"], where) << "\n";
        }
        s << "SetMember\n";
    }
}

// Installs four handlers on the pad's clip: onPress, onRelease, onReleaseOutside and onEnterFrame.
// They share members on the clip: qxDown says whether the pad is held, qxX and qxY are the
// cursor's place that motion is counted from, and qxDX and qxDY are the motion of the current
// frame. Nothing is sent from a frame in which the pad is not held.
void Expander::pad(const std::vector<std::string>& path, const Json::Value& drag, int w, int h,
                   const std::string& where) {
    checkKeys(drag, where + " drag", {"event", "mode", "x", "y"});
    if (!drag["event"].isString() || !validName(drag["event"].asString())) fail(where, "\"event\" must be a plain name");
    const std::string mode = drag.get("mode", "").asString();
    if (mode != "delta" && mode != "stick") fail(where, "\"mode\" is delta or stick");
    for (const char* key : {"x", "y"})
        if (!drag[key].isString() || !validName(drag[key].asString()))
            fail(where, std::string("\"") + key + "\" names the data member of that axis");
    std::ostringstream& s = m_scripts.lines;
    auto member = [&](const char* name) {
        getPath(path);
        s << "Push " << quoted(name) << "\nGetMember\n";
    };
    // Writes an assignment to a member of the pad. The value comes as a function because its code
    // has to be written between the member's name and the closing SetMember.
    auto store = [&](const char* name, const std::function<void()>& value) {
        getPath(path);
        s << "Push " << quoted(name) << "\n";
        value();
        s << "SetMember\n";
    };
    // Writes one setGameData call with an object of two members, named by the description's "x"
    // and "y". InitObject counts pairs, so the 2 before it stands for the two axes and the 2 after
    // it for the two arguments.
    auto send = [&](const std::function<void()>& x, const std::function<void()>& y) {
        s << "Push " << quoted(drag["x"].asString()) << "\n";
        x();
        s << "Push " << quoted(drag["y"].asString()) << "\n";
        y();
        s << "Push 2\nInitObject\nPush " << quoted(drag["event"].asString())
          << "\nPush 2\nPush \"setGameData\"\nCallFunction\nPop\n";
    };
    auto zero = [&] { s << "Push 0\n"; };
    // Pressed: the cursor is where the motion counts from.
    getPath(path);
    s << "Push \"onPress\"\nDefineFunction \"\" () {\n";
    store("qxDown", [&] { s << "Push true\n"; });
    store("qxX", [&] { member("_xmouse"); });
    store("qxY", [&] { member("_ymouse"); });
    s << "}\nSetMember\n";
    // Both handlers are needed: a drag often ends with the cursor outside the pad, and then
    // onRelease does not come. Without the second one qxDown would stay true and the pad would go
    // on sending.
    for (const char* handler : {"onRelease", "onReleaseOutside"}) {
        getPath(path);
        s << "Push " << quoted(handler) << "\nDefineFunction \"\" () {\n";
        store("qxDown", [&] { s << "Push false\n"; });
        // A stick lets go of the camera.
        if (mode == "stick") send(zero, zero);
        s << "}\nSetMember\n";
    }
    const std::string end = "L" + std::to_string(m_scripts.label++);
    getPath(path);
    s << "Push \"onEnterFrame\"\nDefineFunction \"\" () {\n";
    member("qxDown");
    s << "Not\nIf " << end << "\n";
    if (mode == "delta") {
        // The motion is worked out once and kept, so the test for motion and the sent event use
        // the same numbers.
        store("qxDX", [&] { member("_xmouse"); member("qxX"); s << "Subtract\n"; });
        store("qxDY", [&] { member("_ymouse"); member("qxY"); s << "Subtract\n"; });
        const std::string moved = "L" + std::to_string(m_scripts.label++);
        member("qxDX");
        // A motion along either axis leads to the sending: a non-zero x jumps to it, and otherwise
        // a zero y jumps to the end. A resting cursor sends nothing.
        s << "Push 0\nEquals2\nNot\nIf " << moved << "\n";
        member("qxDY");
        s << "Push 0\nEquals2\nIf " << end << "\n" << moved << ":\n";
        send([&] { member("qxDX"); }, [&] { member("qxDY"); });
        // The current cursor becomes the next starting point, so each event holds the motion since
        // the last one. From 10 to 14 and then to 15 sends 4 and then 1.
        store("qxX", [&] { member("_xmouse"); });
        store("qxY", [&] { member("_ymouse"); });
    } else {
        // Half the pad's size is both the centre and the scale. On a pad 100 wide, a cursor at 75
        // gives (75 - 50) / 50 = 0.5 and one at the left edge gives -1. At least one pixel is
        // taken, so a pad of size 0 does not divide by zero.
        const double hx = std::max(1, w) / 2.0, hy = std::max(1, h) / 2.0;
        char bx[40], by[40];
        std::snprintf(bx, sizeof bx, "d:%.17g", hx);
        std::snprintf(by, sizeof by, "d:%.17g", hy);
        send([&] { member("_xmouse"); s << "Push " << bx << "\nSubtract\nPush " << bx << "\nDivide\n"; },
             [&] { member("_ymouse"); s << "Push " << by << "\nSubtract\nPush " << by << "\nDivide\n"; });
    }
    s << end << ":\n}\nSetMember\n";
}

// A dotted path of plain names.
std::vector<std::string> dottedPath(const std::string& text, const std::string& where) {
    // Splits "a.b.c" into its parts. The result holds at least one part, which callers rely on
    // when they split off the last one.
    std::vector<std::string> out;
    std::stringstream parts(text);
    for (std::string part; std::getline(parts, part, '.');) {
        // After the first, a part may be an array element's number.
        const bool element = !out.empty() && !part.empty() && part.size() < 6 &&
                             part.find_first_not_of("0123456789") == std::string::npos;
        if (!validName(part) && !element) fail(where, "\"" + text + "\" is not a dotted list of names");
        out.push_back(part);
    }
    // getline gives no part for what follows a closing dot, so "a.b." would pass as a.b; the last
    // character is looked at for that reason. An empty text gives no parts and is caught by the
    // first test, before back() is used.
    if (out.empty() || text.back() == '.') fail(where, "\"" + text + "\" is not a dotted list of names");
    return out;
}

// Leaves exactly one value on the stack, since the caller has counted the arguments beforehand. A
// plain JSON value is written as a constant. An object names where the value comes from at run
// time: a method's argument, the loop's index, a dotted member, _root itself, or an array or
// object kept on _root.
void Expander::nativeArg(const Json::Value& arg, const std::string& where) {
    std::ostringstream& s = m_scripts.lines;
    if (!arg.isObject()) {
        s << "Push " << pushItem(arg, where) << "\n";
        return;
    }
    checkKeys(arg, where + " argument", {"newArray", "object", "member", "index", "arg", "root"});
    if (arg.size() != 1) fail(where, "an argument object is one of newArray, object, member, index, arg or root");
    if (arg.isMember("root")) {
        s << "Push \"_root\"\nGetVariable\n";
        return;
    }
    if (arg.isMember("arg")) {
        // p0, p1 and so on exist just inside the function that method writes, and the range test
        // keeps the number within the names it declares.
        if (m_methodArgs < 0) fail(where, "an \"arg\" argument is only for the calls of a method");
        if (!arg["arg"].isInt() || arg["arg"].asInt() < 0 || arg["arg"].asInt() >= m_methodArgs)
            fail(where, "\"arg\" is the number of one of the method's arguments");
        s << "Push \"p" << arg["arg"].asInt() << "\"\nGetVariable\n";
        return;
    }
    if (arg.isMember("index")) {
        if (!m_inEach) fail(where, "an index argument is only for the calls of \"each\"");
        s << "Push \"_root\"\nGetVariable\nPush \"qxIndex\"\nGetMember\n";
        return;
    }
    if (arg.isMember("member")) {
        const std::vector<std::string> path = dottedPath(arg["member"].asString(), where);
        getPath(std::vector<std::string>(path.begin(), path.end() - 1));
        s << "Push " << quoted(path.back()) << "\nGetMember\n";
        return;
    }
    const bool array = arg.isMember("newArray");
    const Json::Value& name = array ? arg["newArray"] : arg["object"];
    if (!name.isString() || !validName(name.asString())) fail(where, "a kept argument has a plain name");
    const std::string member = quoted(name.asString());
    if (array) {
        // A fresh empty array each call.
        s << "Push \"_root\"\nGetVariable\nPush " << member << "\nPush 0\nInitArray\nSetMember\n";
    } else {
        // The member of _root, made as an object the first time.
        const std::string made = "L" + std::to_string(m_scripts.label++);
        // Made when the member is still undefined and reused by later calls, so an object carries
        // its contents from one call to the next. An array does not: it starts empty each time.
        s << "Push \"_root\"\nGetVariable\nPush " << member << "\nGetMember\nPush undefined\nStrictEquals\nNot\nIf "
          << made << "\n";
        s << "Push \"_root\"\nGetVariable\nPush " << member << "\nPush 0\nPush \"Object\"\nNewObject\nSetMember\n"
          << made << ":\n";
    }
    s << "Push \"_root\"\nGetVariable\nPush " << member << "\nGetMember\n";
}

// Writes one call and what happens to its answer: dropped, kept as a member of _root, spread over
// numbered members, traced. Everything after the call works from the kept member, so a call that
// spreads or traces has to keep its answer. The same function serves methods, releases, onLoad and
// waitFor.
void Expander::nativeCall(const Json::Value& call, const std::string& where) {
    if (call.isObject() && call.isMember("set")) {
        // Not a call: a member of _root takes another's value (an array element by its number).
        checkKeys(call, where, {"set", "from"});
        // Reshaped into a one-element list, so that releaseSets checks and writes it the way it
        // does a button's "sets".
        Json::Value sets(Json::arrayValue);
        Json::Value one(Json::objectValue);
        one["member"] = call["set"];
        one["from"] = call["from"];
        sets.append(one);
        releaseSets(sets, where);
        return;
    }
    checkKeys(call, where, {"native", "args", "keep", "trace", "spread", "fields"});
    if (!call["native"].isString() || !validName(call["native"].asString()))
        fail(where, "\"native\" must be a plain function name");
    const std::string native = call["native"].asString();
    const Json::Value& args = call.get("args", Json::Value(Json::arrayValue));
    if (!args.isArray() || args.size() > kMaxArgs) fail(where, "\"args\" must be a list of at most 16 values");
    const bool trace = call.get("trace", false).asBool();
    std::string keep;
    if (call.isMember("keep")) {
        if (!call["keep"].isString() || !validName(call["keep"].asString())) fail(where, "\"keep\" is a plain name");
        keep = call["keep"].asString();
    } else if (trace) {
        // The trace line reads the answer back from a member. Without a "keep" it gets a name of
        // its own, getX_answer for a native getX.
        keep = native + "_answer";
    }
    std::ostringstream& s = m_scripts.lines;
    for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i) nativeArg(args[i], where);
    s << "Push " << args.size() << "\nPush " << quoted(native) << "\nCallFunction\n";
    // An answer that is not kept is popped, or it would stay on the stack under the values of the
    // following steps.
    if (keep.empty()) {
        if (call.get("spread", false).asBool()) fail(where, "a spread answer is kept (\"keep\")");
        s << "Pop\n";
        return;
    }
    // In the calls of "each" the kept member's name ends with the index.
    auto keepName = [&] {
        s << "Push " << quoted(keep) << "\n";
        if (m_inEach) s << "Push \"_root\"\nGetVariable\nPush \"qxIndex\"\nGetMember\nAdd2\n";
    };
    // The answer is on top, but SetMember wants object, name, value. One swap puts _root under the
    // answer; after the name is pushed, a second swap puts the name under it too.
    s << "Push \"_root\"\nGetVariable\nStackSwap\n";
    keepName();
    s << "StackSwap\nSetMember\n";
    if (call.isMember("fields") && !call.get("spread", false).asBool()) fail(where, "\"fields\" are for a spread answer");
    if (call.get("spread", false).asBool()) {
        // The copying below reads the answer by its plain kept name, while inside a loop the name
        // ends with the index, so the two do not go together.
        if (m_inEach) fail(where, "a spread answer is not for the calls of \"each\"");
        // With "fields", element j of element i of the answer also becomes the member <fields[j]>i.
        std::vector<std::string> fields;
        if (call.isMember("fields")) {
            const Json::Value& list = call["fields"];
            if (!list.isArray() || list.empty() || list.size() > 16) fail(where, "\"fields\" is a list of 1 to 16 names");
            for (const Json::Value& f : list) {
                if (!f.isString() || (!f.asString().empty() && !validName(f.asString())))
                    fail(where, "a field is a plain name, or \"\" for an element left out");
                fields.push_back(f.asString());
            }
        }
        // Element i of the array answer becomes the member <keep>i, its length <keep>_count.
        const std::string loop = "L" + std::to_string(m_scripts.label++);
        const std::string done = "L" + std::to_string(m_scripts.label++);
        const auto answer = [&] { s << "Push \"_root\"\nGetVariable\nPush " << quoted(keep) << "\nGetMember\n"; };
        const auto index = [&] { s << "Push \"_root\"\nGetVariable\nPush \"qxSpread\"\nGetMember\n"; };
        // The members of an earlier, longer answer go first.
        const std::string clear = "L" + std::to_string(m_scripts.label++);
        const std::string cleared = "L" + std::to_string(m_scripts.label++);
        // Runs over the old count, which is still in place at this point. On the first call there
        // is no count yet, the comparison does not hold and the loop ends at once. Without this
        // step, an answer of 2 after one of 5 would leave the members 2 to 4 showing old values.
        s << "Push \"_root\"\nGetVariable\nPush \"qxSpread\"\nPush 0\nSetMember\n" << clear << ":\n";
        index();
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(keep + "_count") << "\nGetMember\nLess2\nNot\nIf " << cleared
          << "\n";
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(keep) << "\n";
        index();
        s << "Add2\nPush undefined\nSetMember\n";
        for (const std::string& field : fields) {
            if (field.empty()) continue;
            s << "Push \"_root\"\nGetVariable\nPush " << quoted(field) << "\n";
            index();
            s << "Add2\nPush undefined\nSetMember\n";
        }
        s << "Push \"_root\"\nGetVariable\nPush \"qxSpread\"\n";
        index();
        s << "Increment\nSetMember\nJump " << clear << "\n" << cleared << ":\n";
        // Written after the clearing, which needed the old count, and before the copying, which
        // runs up to the new one.
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(keep + "_count") << "\n";
        answer();
        s << "Push \"length\"\nGetMember\nSetMember\n";
        s << "Push \"_root\"\nGetVariable\nPush \"qxSpread\"\nPush 0\nSetMember\n" << loop << ":\n";
        index();
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(keep + "_count") << "\nGetMember\nLess2\nNot\nIf " << done
          << "\n";
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(keep) << "\n";
        index();
        s << "Add2\n";
        answer();
        index();
        s << "GetMember\nSetMember\n";
        // j is known now and written as a constant, while i is the script's qxSpread. The loop
        // body therefore holds one assignment for each named field, and field j reads element j of
        // the inner array.
        for (std::size_t j = 0; j < fields.size(); ++j) {
            if (fields[j].empty()) continue;
            s << "Push \"_root\"\nGetVariable\nPush " << quoted(fields[j]) << "\n";
            index();
            s << "Add2\n";
            answer();
            index();
            s << "GetMember\nPush " << j << "\nGetMember\nSetMember\n";
        }
        s << "Push \"_root\"\nGetVariable\nPush \"qxSpread\"\n";
        index();
        s << "Increment\nSetMember\nJump " << loop << "\n" << done << ":\n";
    }
    if (!trace) return;
    // native(arguments) = answer; an array made for the call shows as name:length.
    s << "Push " << quoted(native + "(") << "\n";
    for (Json::ArrayIndex i = 0; i < args.size(); ++i) {
        const Json::Value& arg = args[i];
        if (i) s << "Push \", \"\nAdd2\n";
        // An array made for this call must not pass through nativeArg again: that would replace
        // the filled array by an empty one. Its name and length are shown instead, so getX with an
        // array list of 4 entries and the answer 1 traces getX(list:4) = 1. Other arguments are
        // read again after the call and show their value at that time.
        if (arg.isObject() && arg.isMember("newArray")) {
            s << "Push " << quoted(arg["newArray"].asString() + ":") << "\nAdd2\n";
            s << "Push \"_root\"\nGetVariable\nPush " << quoted(arg["newArray"].asString())
              << "\nGetMember\nPush \"length\"\nGetMember\nAdd2\n";
        } else if (arg.isObject() && arg.isMember("object")) {
            s << "Push " << quoted(arg["object"].asString()) << "\nAdd2\n";
        } else {
            nativeArg(arg, where);
            s << "Add2\n";
        }
    }
    s << "Push \") = \"\nAdd2\nPush \"_root\"\nGetVariable\n";
    keepName();
    s << "GetMember\nAdd2\nTrace\n";
}

// Polls a native from _root.onEnterFrame. While the answer equals "while", the frame ends there.
// The first other answer takes the handler away, then makes the "then" calls and runs the "each"
// loops, in that order, so the loops can use a count that a "then" call has kept.
void Expander::waitFor(const Json::Value& wait) {
    checkKeys(wait, "waitFor", {"call", "while", "then", "each", "timeout"});
    if (!wait.isMember("call") || !wait["call"].isObject()) fail("waitFor", "\"call\" is the native call made each frame");
    const Json::Value& call = wait["call"];
    if (!call.isMember("keep")) fail("waitFor", "the call keeps its answer (\"keep\")");
    if (!wait.isMember("while") || wait["while"].isObject() || wait["while"].isArray())
        fail("waitFor", "\"while\" is the answer that means \"not yet\"");
    std::ostringstream& s = m_scripts.lines;
    const std::string keep = call["keep"].asString();
    const std::string end = "L" + std::to_string(m_scripts.label++);
    // The count of waiting frames starts at 0 before the handler is installed. Without a timeout
    // the member is not made.
    if (wait.isMember("timeout")) s << "Push \"_root\"\nGetVariable\nPush \"qxWaited\"\nPush 0\nSetMember\n";
    s << "Push \"_root\"\nGetVariable\nPush \"onEnterFrame\"\nDefineFunction \"\" () {\n";
    nativeCall(call, "waitFor call");
    // The comparison is the loose one, so a "while" of false also takes an answer of 0 as "not
    // yet".
    s << "Push \"_root\"\nGetVariable\nPush " << quoted(keep) << "\nGetMember\nPush " << pushItem(wait["while"], "waitFor")
      << "\nEquals2\nIf " << end << "\n";
    // The answer came: no more polling, then the calls made once and those made per index.
    s << "Push \"_root\"\nGetVariable\nPush \"onEnterFrame\"\nPush undefined\nSetMember\n";
    if (wait.isMember("then")) nativeCalls(wait["then"], "waitFor then");
    if (wait.isMember("each")) {
        // One loop, or a list of loops each over its own count.
        const Json::Value& eachValue = wait["each"];
        std::vector<Json::Value> loops;
        if (eachValue.isArray()) {
            if (eachValue.empty() || eachValue.size() > 8) fail("waitFor each", "a list of 1 to 8 loops");
            for (const Json::Value& v : eachValue) loops.push_back(v);
        } else {
            loops.push_back(eachValue);
        }
        for (const Json::Value& each : loops) {
            if (!each.isObject()) fail("waitFor each", "a loop is {\"count\", \"calls\"}");
            checkKeys(each, "waitFor each", {"count", "calls"});
            if (!each["count"].isString() || !validName(each["count"].asString()))
                fail("waitFor each", "\"count\" names the kept member holding the count");
            // Each loop sets qxIndex back to 0 and counts up while it is below the named member,
            // which is read again on each turn. If that member is undefined the comparison does
            // not hold and the loop makes no calls.
            const std::string loop = "L" + std::to_string(m_scripts.label++);
            const std::string done = "L" + std::to_string(m_scripts.label++);
            s << "Push \"_root\"\nGetVariable\nPush \"qxIndex\"\nPush 0\nSetMember\n" << loop << ":\n";
            s << "Push \"_root\"\nGetVariable\nPush \"qxIndex\"\nGetMember\nPush \"_root\"\nGetVariable\nPush "
              << quoted(each["count"].asString()) << "\nGetMember\nLess2\nNot\nIf " << done << "\n";
            // Calls written while this is set may use {"index"}, and keep their answers under the
            // name with the index added: keep "row" gives row0, row1 and so on.
            m_inEach = true;
            nativeCalls(each["calls"], "waitFor each");
            m_inEach = false;
            s << "Push \"_root\"\nGetVariable\nPush \"qxIndex\"\nPush \"_root\"\nGetVariable\nPush \"qxIndex\"\nGetMember\n"
                 "Increment\nSetMember\nJump "
              << loop << "\n" << done << ":\n";
        }
    }
    if (wait.isMember("timeout")) {
        // Still waiting after so many frames: a member says so (the polling goes on).
        const Json::Value& t = wait["timeout"];
        checkKeys(t, "waitFor timeout", {"frames", "set"});
        if (!t["set"].isString() || !validName(t["set"].asString())) fail("waitFor timeout", "\"set\" is a plain name");
        // Counted in frames of the movie, which runs at 30 a second: the default of 150 is five
        // seconds.
        const int frames = static_cast<int>(number(t, "frames", "waitFor timeout", 150, 1, 100000));
        const std::string over = "L" + std::to_string(m_scripts.label++);
        // The way taken after the answer jumps over the counting, while a "not yet" lands on the
        // end label and adds one. From the frame in which the count reaches the limit, the named
        // member is set to true, again on each further frame of waiting.
        s << "Jump " << over << "\n" << end << ":\n";
        s << "Push \"_root\"\nGetVariable\nPush \"qxWaited\"\nPush \"_root\"\nGetVariable\nPush \"qxWaited\"\nGetMember\n"
             "Increment\nSetMember\n";
        s << "Push \"_root\"\nGetVariable\nPush \"qxWaited\"\nGetMember\nPush " << frames << "\nLess2\nIf " << over << "\n";
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(t["set"].asString()) << "\nPush true\nSetMember\n";
        s << over << ":\n}\nSetMember\n";
        return;
    }
    s << end << ":\n}\nSetMember\n";
}

void Expander::nativeCalls(const Json::Value& list, const std::string& where) {
    if (!list.isArray() || list.empty() || list.size() > 64) fail(where, "a list of 1 to 64 native calls");
    // The position goes into the place text, so an error names the call, as in "onLoad call 2".
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) nativeCall(list[i], where + " call " + std::to_string(i));
}

// Checks a description of a method and gathers it into a Method; it writes no script. The limits
// tested here are what lets method() refer to p0, p1 and so on without testing again.
Method Expander::readMethod(const Json::Value& v, const std::string& where) {
    checkKeys(v, where,
              {"name", "args", "returns", "sets", "storeArgs", "push", "pop", "popTo", "orPush", "calls", "storeNames",
               "storeKeyed", "showMembers"});
    Method m;
    if (!v["name"].isString() || !validName(v["name"].asString())) fail(where, "a method needs a plain \"name\"");
    m.name = v["name"].asString();
    m.args = static_cast<int>(number(v, "args", where, 0, 0, kMaxMethodArgs));
    if (v.isMember("calls")) m.calls = v["calls"];
    if (v.isMember("storeNames")) {
        if (!v["storeNames"].isArray()) fail(where, "\"storeNames\" is a list of member names");
        for (const Json::Value& n : v["storeNames"]) {
            if (!n.isString() || !validName(n.asString())) fail(where, "\"storeNames\" holds plain names");
            m.storeNames.push_back(n.asString());
        }
        // storeNames pairs names with arguments by position, so a longer list would name arguments
        // that do not exist. A shorter one is fine: the remaining arguments are not kept.
        if (static_cast<int>(m.storeNames.size()) > m.args) fail(where, "more \"storeNames\" than arguments");
    }
    if (v.isMember("storeKeyed")) {
        if (!v["storeKeyed"].isArray()) fail(where, "\"storeKeyed\" is a list of member names");
        for (const Json::Value& n : v["storeKeyed"]) {
            if (!n.isString() || (!n.asString().empty() && !validName(n.asString())))
                fail(where, "\"storeKeyed\" holds plain names, or \"\" for an argument not kept");
            m.storeKeyed.push_back(n.asString());
        }
        if (m.args < 1 || static_cast<int>(m.storeKeyed.size()) > m.args)
            fail(where, "\"storeKeyed\" keeps at most the method's arguments, keyed by the first");
    }
    if (static_cast<int>(v.isMember("push")) + v.isMember("pop") + v.isMember("popTo") > 1)
        fail(where, "one of \"push\", \"pop\" and \"popTo\"");
    // Brought into the shape of a release action, {"push"}, {"pop"} or {"popTo", "orPush"}, so
    // that pageAction serves methods and buttons alike.
    if (v.isMember("push") || v.isMember("pop") || v.isMember("popTo")) {
        m.page = Json::Value(Json::objectValue);
        if (v.isMember("push")) m.page["push"] = v["push"];
        else if (v.isMember("popTo")) m.page["popTo"] = v["popTo"];
        else m.page["pop"] = true;
        if (v.isMember("orPush")) {
            if (!v.isMember("popTo") || !v["orPush"].isBool()) fail(where, "\"orPush\" is true or false, with \"popTo\"");
            m.page["orPush"] = v["orPush"];
        }
        if (m.page.isMember("push") && m.page["push"].asString() == "$0" && m.args < 1)
            fail(where, "a method showing the page its argument names takes an argument");
    }
    // At most 60 characters, so the argument's number fits behind the name within the 64 of a
    // plain name.
    if (v.isMember("storeArgs")) {
        if (!v["storeArgs"].isString() || !validName(v["storeArgs"].asString()) || v["storeArgs"].asString().size() > 60)
            fail(where, "\"storeArgs\" is the plain name the arguments' members start with");
        m.storeArgs = v["storeArgs"].asString();
    }
    if (v.isMember("returns")) {
        m.hasReturn = true;
        m.returns = v["returns"];
        // Called for its check alone. A list or an object is refused here, where the message can
        // name the element; the text is made again when the method is written.
        pushItem(m.returns, where);
    }
    if (v.isMember("showMembers")) {
        // One panel, or a list of panels.
        const Json::Value& value = v["showMembers"];
        std::vector<Json::Value> panels;
        if (value.isArray()) {
            if (value.empty() || value.size() > 8) fail(where, "\"showMembers\" is a panel or a list of 1 to 8");
            for (const Json::Value& panel : value) panels.push_back(panel);
        } else {
            panels.push_back(value);
        }
        // Each panel gives a clip below the method's own and two lists of names. A name serves
        // twice: as the member read from argument 0 and as the element it is shown in, so the two
        // must match. "into" is relative to the clip that has the method.
        for (const Json::Value& panel : panels) {
            checkKeys(panel, where + " showMembers", {"into", "texts", "flags"});
            if (!panel["into"].isString()) fail(where, "\"into\" is the dotted path of a child clip");
            Method::Show show;
            show.into = dottedPath(panel["into"].asString(), where);
            for (const char* key : {"texts", "flags"}) {
                const Json::Value& names = panel.get(key, Json::Value(Json::arrayValue));
                if (!names.isArray() || names.size() > 64)
                    fail(where, std::string("\"") + key + "\" is a list of member names");
                for (const Json::Value& name : names) {
                    if (!name.isString() || !validName(name.asString())) fail(where, "a shown member has a plain name");
                    (std::string(key) == "texts" ? show.texts : show.flags).push_back(name.asString());
                }
            }
            m.shows.push_back(show);
        }
        if (m.args < 1) fail(where, "\"showMembers\" shows the members of the first argument");
    }
    if (v.isMember("sets")) {
        if (!v["sets"].isArray()) fail(where, "\"sets\" must be a list");
        for (const Json::Value& set : v["sets"]) {
            checkKeys(set, where + " sets", {"path", "member", "value"});
            Method::Set out;
            std::string path = set.get("path", "").asString();
            std::stringstream parts(path);
            for (std::string part; std::getline(parts, part, '.');) {
                if (!validName(part)) fail(where, "the path \"" + path + "\" is not a dotted list of names");
                out.path.push_back(part);
            }
            if (!set["member"].isString() || !validName(set["member"].asString()))
                fail(where, "\"member\" must be a plain name");
            out.member = set["member"].asString();
            // A missing "value" is null, and the member is then set to null. An empty path sets a
            // member of _root.
            out.value = set["value"];
            pushItem(out.value, where);
            m.sets.push_back(out);
        }
    }
    return m;
}

// Writes the methods of a clip, or of _root for an empty path. A controller gets useState and
// refresh_flash_data first, and the shared set of names then refuses a described method of the
// same name, which would replace the built-in one when the script runs.
void Expander::readMethods(const Json::Value& owner, const std::vector<std::string>& path, const std::string& where) {
    std::set<std::string> names;
    auto add = [&](const Method& m) {
        if (!names.insert(m.name).second) fail(where, "the method \"" + m.name + "\" is declared twice");
        method(path, m);
    };
    if (owner.get("controller", false).asBool()) {
        // useState takes one argument, keeps it as qxState and, with "shownInStates", shows or
        // hides the clip by it. Elements further down can test that member by its dotted path in
        // their own "shownIf".
        Method use;
        use.name = "useState";
        use.args = 1;
        // Kept, so that the clip's panels can show by it (shownIf its member qxState).
        use.storeNames.push_back("qxState");
        if (owner.isMember("shownInStates")) {
            const Json::Value& states = owner["shownInStates"];
            if (!states.isArray() || states.empty() || states.size() > static_cast<Json::ArrayIndex>(kMaxArgs))
                fail(where, "\"shownInStates\" must be a list of 1 to 16 use states");
            for (const Json::Value& state : states) {
                if (!state.isInt() || state.asInt() < 0 || state.asInt() > 999)
                    fail(where, "\"shownInStates\" holds use states 0 to 999");
                use.shownIn.push_back(state.asInt());
            }
        }
        add(use);
        // No arguments and no steps: the method's body writes its trace line and nothing else.
        Method refresh;
        refresh.name = "refresh_flash_data";
        add(refresh);
    }
    else if (owner.isMember("shownInStates"))
        fail(where, "\"shownInStates\" belongs to a controller");
    if (!owner.isMember("methods")) return;
    if (!owner["methods"].isArray()) fail(where, "\"methods\" must be a list");
    for (Json::ArrayIndex i = 0; i < owner["methods"].size(); ++i)
        add(readMethod(owner["methods"][i], where + " method " + std::to_string(i)));
}

// A plain filled rectangle. Sizes are at least 1, because a small element may have been rounded to
// 0 by the scaling.
int Expander::shape(int w, int h, const std::string& fill) {
    const int id = m_nextId++;
    m_defs << "shape id=" << id << " w=" << std::max(w, 1) << " h=" << std::max(h, 1) << " fill=" << fill << "\n";
    return id;
}

bool Expander::shaded(const std::string& fill, int absX, int absY, int w, int h) const {
    // Six digits count as opaque, 255. With eight, the last two are the alpha: "ffffff10" gives
    // 16, which is still a clear cover, and "ffffff11" gives 17 and a shaded panel.
    const int alpha = fill.size() == 8 ? std::stoi(fill.substr(6, 2), nullptr, 16) : 255;
    if (m_flat || alpha <= 0x10) return false;
    // The element covers the stage when it starts at or before the top left corner and reaches the
    // far edges or beyond. The position is that on the stage, not in the parent, so a child
    // filling a full-size clip counts as well.
    const bool wholeStage = absX <= 0 && absY <= 0 && absX + w >= m_variant.width && absY + h >= m_variant.height;
    return !wholeStage;
}

// A comma-separated list in the order left, top, right, bottom. On a 480 x 320 stage an element at
// 0, 0 of 480 x 40 gives "left,top,right". An edge that lies beyond the stage counts as touching,
// and an empty text means that none does.
std::string Expander::stageEdges(int absX, int absY, int w, int h) const {
    std::string edges;
    auto edge = [&](bool on, const char* side) {
        if (on) edges += (edges.empty() ? "" : ",") + std::string(side);
    };
    edge(absX <= 0, "left");
    edge(absY <= 0, "top");
    edge(absX + w >= m_variant.width, "right");
    edge(absY + h >= m_variant.height, "bottom");
    return edges;
}

int Expander::panel(int w, int h, const std::string& fill, const char* look, const std::string& edges) {
    const int id = m_nextId++;
    // At least one pixel each way, set before the radius is worked out from the shorter side.
    w = std::max(w, 1);
    h = std::max(h, 1);
    // Corners of 6 pixels at the 480-wide stage, at most a third of the shorter side.
    const double radius = std::min(6.0 * m_scale, std::min(w, h) / 3.0);
    const double border = 1.25 * m_scale;
    char sizes[80];
    std::snprintf(sizes, sizeof sizes, " radius=%.2f border=%.2f", radius, border);
    m_defs << "panel id=" << id << " w=" << w << " h=" << h << " fill=" << fill << " look=" << look << sizes;
    if (!edges.empty()) m_defs << " edges=" << edges;
    m_defs << "\n";
    return id;
}

// The frame numbers are a contract with _root.qxLook, which goes to 1 for up, 2 for over and 3 for
// down. Each frame stops, so the face rests on a look until it is sent to another, and "move"
// swaps the panel at depth 1 instead of adding one above it.
int Expander::buttonFace(int w, int h, const std::string& fill, int absX, int absY) {
    const std::string edges = stageEdges(absX, absY, w, h);
    const int up = panel(w, h, fill, "up", edges);
    const int over = panel(w, h, fill, "over", edges);
    const int down = panel(w, h, fill, "down", edges);
    const int face = m_nextId++;
    m_defs << "sprite id=" << face << " frames=3\n";
    m_defs << "place depth=1 id=" << up << "\nactions\nStop\nendactions\nframe\n";
    m_defs << "place depth=1 id=" << over << " move\nactions\nStop\nendactions\nframe\n";
    m_defs << "place depth=1 id=" << down << " move\nactions\nStop\nendactions\nframe\n";
    m_defs << "endsprite\n";
    // Makes run() define _root.qxLook, which the handlers and frames of this button call.
    m_looks = true;
    return face;
}

// Calls _root.qxLook with the clip as its argument. For self the lines go into the sprite being
// defined, so this must be called between its "actions" and "endactions". Otherwise they go to the
// movie's script and the caller must have pushed the clip just before.
void Expander::showLook(bool self) {
    std::ostringstream& s = self ? m_defs : m_scripts.lines;
    if (self) s << "Push \"this\"\nGetVariable\n";
    s << "Push 1\nPush \"_root\"\nGetVariable\nPush \"qxLook\"\nCallMethod\nPop\n";
}

void Expander::buttonLooks(const std::vector<std::string>& path) {
    std::ostringstream& s = m_scripts.lines;
    // onRelease is not in the list: release() writes it and lifts the look there. Dragging back
    // onto the button with the mouse still down shows the down look again, and dragging off it
    // lifts the look.
    const std::pair<const char*, bool> handlers[] = {
        {"onPress", true}, {"onDragOver", true}, {"onDragOut", false}, {"onReleaseOutside", false}};
    for (const auto& [handler, down] : handlers) {
        getPath(path);
        s << "Push " << quoted(handler) << "\nDefineFunction \"\" () {\n";
        // The clip is pushed twice: here for the assignment of qxDown, and again below as the
        // argument of qxLook. The flag has to be set first, because qxLook picks the frame by it.
        getPath(path);
        s << "Push \"qxDown\"\nPush " << (down ? "true" : "false") << "\nSetMember\n";
        getPath(path);
        showLook(false);
        s << "}\nSetMember\n";
    }
}

// Defines a text field and gives its id; w and h are in stage pixels, while "size" is in units of
// the description and is scaled here. A member given by the caller as boundVar takes the place of
// the element's own "var". With both a text and a member, the field starts with the text and then
// follows the member.
int Expander::textField(const Json::Value& e, int w, int h, const std::string& where, const std::string& text,
                        const std::string& boundVar) {
    // Asked for before the field takes its id, since this may write the font's definition, which
    // has to stand before the field's line.
    const int font = e.isMember("font") ? faceId(e["font"].asString()) : fontId();
    const int id = m_nextId++;
    const int size = std::max(1, px(number(e, "size", where, 14, 1, 200)));
    const std::string col = e.isMember("color") ? colour(e["color"], where) : "ffffffff";
    const std::string align = e.get("align", "left").asString();
    if (align != "left" && align != "right" && align != "center") fail(where, "\"align\" is left, right or center");
    m_defs << "edittext id=" << id << " w=" << std::max(w, 1) << " h=" << std::max(h, 1) << " font=" << font
           << " size=" << size << " color=" << col << " align=" << align;
    if (!boundVar.empty()) {
        m_defs << " var=" << boundVar;
    } else if (e.isMember("var")) {
        const std::string var = e["var"].asString();
        // A plain name is the parent clip's member; a dotted path names another clip's.
        std::stringstream parts(var);
        // The name is written without escaping, so each part must be a plain name. A closing dot
        // is tested on its own because the splitting below does not report it as an empty part.
        bool plain = !var.empty() && var.back() != '.' && var.size() <= 128;
        for (std::string part; plain && std::getline(parts, part, '.');) plain = validName(part);
        if (!plain) fail(where, "\"var\" must be a plain variable name or a dotted path of them");
        m_defs << " var=" << var;
    }
    if (!text.empty()) m_defs << " text=" << percentEscape(text);
    if (e.get("html", false).asBool()) m_defs << " html";
    if (e.get("password", false).asBool()) m_defs << " password";
    // A field of several lines lays them out from its top (a single-line field centres them on
    // its first line, which lifts the first lines out of the field).
    if (e.isMember("lines") && e["lines"].isNumeric() && e["lines"].asDouble() > 1) m_defs << " multiline";
    m_defs << " readonly noselect\n";
    return id;
}

// Finds the largest size from size down to minSize at which the nine languages fit the field, so
// the layout need not change with the language. minSize must not be above size, or no size is
// tried; callers pass the smaller of the two. A key that the loaded texts do not hold is an error,
// and so is a text that does not fit even at minSize.
Expander::CaptionLayout Expander::fitCaption(const std::string& key, int w, int h, int size, int minSize, int lines,
                                             const std::string& where) const {
    CaptionLayout out;
    out.size = size;
    const CaptionLanguages* texts = m_captions.texts ? m_captions.texts->find(key) : nullptr;
    if (m_captions.texts && !texts) fail(where, "the caption \"" + key + "\" is no text of the text packs");
    const int pad = std::max(1, px(3));
    // Without texts or fonts nothing can be measured: the size stays and the top is worked out for
    // a single line of 1.2 times the size. For h 40 and size 14 that is (40 - 16.8) / 2, so 11.
    if (!texts || !m_captions.measure) {
        out.top = std::max(0, static_cast<int>((h - size * 1.2) / 2));
        return out;
    }
    static const char* const kLanguages[10] = {"", "en", "fr", "de", "es", "it", "ja", "pt", "zh", "ko"};
    // The player wraps once a line reaches the field's width less four pixels.
    const double room = w - 2.0 * pad - 4.0;
    std::string worst;
    for (int candidate = size; candidate >= minSize; --candidate) {
        double blockHeight = 0;
        bool fits = true;
        // The first language that does not fit ends the loop, and the next smaller size is tried
        // from english again. The last one to fail is named in the error.
        for (int l = 1; l < 10 && fits; ++l) {
            std::vector<double> advances;
            const std::string& text = (*texts)[l];
            if (!m_captions.measure->advances(text, l, candidate, advances)) fail(where, "the fonts do not measure");
            const int used = captionLines(advances, text, room);
            const double height = used * m_captions.measure->lineHeight(l, candidate);
            // A word is never cut, except in Japanese and Chinese, which wrap glyph by glyph.
            bool wordCut = false;
            // captionLines would break an overlong word in the middle and might still stay within
            // the allowed lines, so words are measured on their own here.
            if (l != 6 && l != 8) {
                double word = 0;
                std::size_t glyph = 0;
                for (std::size_t i = 0; i < text.size(); ++i) {
                    const unsigned char c = static_cast<unsigned char>(text[i]);
                    // Bytes of the form 10xxxxxx continue a character. Passing over them keeps
                    // glyph counting characters, the way the advances are listed.
                    if ((c & 0xC0) == 0x80) continue;
                    const double advance = glyph < advances.size() ? advances[glyph] : 0;
                    ++glyph;
                    word = (c == ' ' || c == '\n') ? 0 : word + advance;
                    if (word >= room) wordCut = true;
                }
            }
            if (used > lines || height > h || wordCut) {
                fits = false;
                worst = kLanguages[l];
            }
            blockHeight = std::max(blockHeight, height);
        }
        if (fits) {
            out.size = candidate;
            // Centres the tallest of the nine blocks. With h 40 and blocks of 14 to 24 pixels the
            // top is 8, and a language with fewer lines starts at the same top.
            out.top = std::max(0, static_cast<int>((h - blockHeight) / 2));
            return out;
        }
    }
    fail(where, "the caption \"" + key + "\" in " + worst + " does not fit " + std::to_string(w) + " x " +
                    std::to_string(h) + " at " + std::to_string(minSize) + " pixels");
}

Expander::CaptionLayout Expander::fitCaptionWordings(const std::string& key, int w, int h, int size, int minSize,
                                                     int lines, const std::string& where) const {
    // The plain key must exist when texts are loaded, while the wordings are optional.
    CaptionLayout fit = fitCaption(key, w, h, size, minSize, lines, where);
    // The game shows the caption in the wording of the input in use where the packs have one
    // (the name with _KEYS, _MOUSE or _PAD): laid out to fit each of them as well.
    for (const char* wording : {"_KEYS", "_MOUSE", "_PAD"})
        if (m_captions.texts && m_captions.texts->find(key + wording)) {
            const CaptionLayout worded = fitCaption(key + wording, w, h, size, minSize, lines, where);
            // The smallest size and the highest top of the wordings are taken, so the single field
            // made from them has room for whichever text it gets. Sizes 14 and 12 with tops 11 and
            // 8 give 12 and 8.
            fit.size = std::min(fit.size, worded.size);
            fit.top = std::min(fit.top, worded.top);
        }
    return fit;
}

// Makes the label inside a button's or pad's clip: checks the key, fits the size, defines the
// field, adds its placement and lists the caption. The field starts empty; its text arrives when
// _root.qxCaptions sets the member. childDepth is moved on, so the caller's next child lies above
// the label.
void Expander::captionField(const Json::Value& e, const std::vector<std::string>& clipPath, const std::string& member,
                            int w, int h, const std::string& where, std::vector<std::string>& places,
                            int& childDepth, const char* fieldName) {
    if (!e["caption"].isString()) fail(where, "\"caption\" is a text key PACK:NAME");
    const std::string key = e["caption"].asString();
    const std::size_t colon = key.find(':');
    // Both sides of the colon must hold something, and the pack's name may have up to 63
    // characters. ":NAME", "PACK:" and a key without a colon are refused here, before the texts
    // are searched.
    if (colon == std::string::npos || colon == 0 || colon + 1 == key.size() || colon > 63)
        fail(where, "\"caption\" is a text key PACK:NAME, not \"" + key + "\"");
    const int size = std::max(1, px(number(e, "size", where, 14, 1, 200)));
    const int minSize = std::max(1, px(number(e, "minSize", where, 9, 1, 200)));
    const int lines = static_cast<int>(number(e, "lines", where, 1, 1, 8));
    const CaptionLayout fit = fitCaptionWordings(key, w, h, size, std::min(size, minSize), lines, where);
    Json::Value field(Json::objectValue);
    field["align"] = e.get("align", "center");
    if (e.isMember("font")) field["font"] = e["font"];
    // Divided by the scale because textField multiplies by it again. At scale 2 a fitted 22 goes
    // in as 11 and comes out as 22.
    field["size"] = fit.size / m_scale;
    field["lines"] = lines;
    // On a clip, button or pad "color" is the colour of its background, so just "textColor"
    // colours the label there. Otherwise the element's "color" is that of the text.
    if (e.isMember("textColor")) field["color"] = e["textColor"];
    else if (e.isMember("color") && !e.isMember("clip") && !e.isMember("button") && !e.isMember("pad"))
        field["color"] = e["color"];
    const int pad = std::max(1, px(3));
    // The field starts at the fitted top and reaches down to the element's lower edge, with the
    // margin left and right. The same margin went into the width used for fitting.
    const int id = textField(field, std::max(1, w - 2 * pad), std::max(1, h - fit.top), where, "", member);
    places.push_back("place depth=" + std::to_string(childDepth++) + " id=" + std::to_string(id) + " x=" +
                     std::to_string(pad) + " y=" + std::to_string(fit.top) + " name=" + fieldName);
    m_captionList.push_back({clipPath, member, key});
}

// Defines _root.qxCaptions and _root.qxOnLoad as far as they are needed, lets the clip qxLanguage
// call them on a language change, and calls them once for the start. run() places that clip before
// this is called. The calls stand after the definitions, since the script runs from top to bottom.
void Expander::languageScripts() {
    std::ostringstream& s = m_scripts.lines;
    const bool captions = !m_captionList.empty();
    const bool onLoad = m_root.isMember("onLoad");
    if (!captions && !onLoad) return;
    const auto call = [&](const char* function) {
        s << "Push 0\nPush \"_root\"\nGetVariable\nPush " << quoted(function) << "\nCallMethod\nPop\n";
    };
    if (captions) {
        // Each caption from the packs in the player's language, each fixed text as written.
        s << "Push \"_root\"\nGetVariable\nPush \"qxCaptions\"\nDefineFunction \"\" () {\n";
        for (const Caption& c : m_captionList) {
            getPath(c.path);
            // A fixed text is set to the characters of the description. A caption is asked from
            // getString by its key when the function runs, so it comes in the language of that
            // moment.
            if (c.literal)
                s << "Push " << quoted(c.member) << "\nPush " << quoted(c.key) << "\nSetMember\n";
            else
                s << "Push " << quoted(c.member) << "\nPush " << quoted(c.key)
                  << "\nPush 1\nPush \"getString\"\nCallFunction\nSetMember\n";
        }
        s << "}\nSetMember\n";
    }
    if (onLoad) {
        // The texts the movie asks for when it is built (names, titles) are in the language too.
        s << "Push \"_root\"\nGetVariable\nPush \"qxOnLoad\"\nDefineFunction \"\" () {\n";
        // Runs at the start and again at each language change, so the listed calls must bear being
        // repeated.
        nativeCalls(m_root["onLoad"], "onLoad");
        s << "}\nSetMember\n";
    }
    // A language change emptied every text field: all of them again, in the new language.
    s << "Push \"_root\"\nGetVariable\nPush \"qxLanguage\"\nGetMember\nPush \"onChangeLanguage\"\nDefineFunction \"\" (p0) {\n";
    if (captions) call("qxCaptions");
    if (onLoad) call("qxOnLoad");
    s << "}\nSetMember\n";
    if (captions) call("qxCaptions");
    if (onLoad) call("qxOnLoad");
}

// Leaves one value on the stack, for the caller's SetMember or If. It comes from a member of _root
// or from a native called without arguments, and naming both or neither is an error. When both
// "equals" and "notEquals" are given, "equals" decides.
void Expander::condition(const Json::Value& cond, const std::string& where, const char* key) {
    checkKeys(cond, where + " " + key, {"member", "native", "equals", "notEquals"});
    const std::string quotedKey = std::string("\"") + key + "\"";
    if (cond.isMember("native") == cond.isMember("member"))
        fail(where, quotedKey + " names a member of _root or a native function");
    if (cond.isMember("native") && (!cond["native"].isString() || !validName(cond["native"].asString())))
        fail(where, quotedKey + " names a native function");
    if (cond.isMember("member") && !cond["member"].isString()) fail(where, quotedKey + " names a member of _root");
    // Stays empty for a native, and the code below tells the two cases apart by that. For a member
    // it holds one part or more, so taking off the last one is valid.
    const std::vector<std::string> member = [&] {
        if (cond.isMember("native")) return std::vector<std::string>{};
        std::vector<std::string> out;
        std::stringstream parts(cond["member"].asString());
        for (std::string part; std::getline(parts, part, '.');) {
            if (!validName(part)) fail(where, quotedKey + " names a dotted member of _root");
            out.push_back(part);
        }
        if (out.empty()) fail(where, quotedKey + " names a member of _root");
        return out;
    }();
    std::ostringstream& s = m_scripts.lines;
    if (member.empty()) {
        // The native's answer, asked each frame.
        s << "Push 0\nPush " << quoted(cond["native"].asString()) << "\nCallFunction\n";
    } else {
        getPath(std::vector<std::string>(member.begin(), member.end() - 1));
        s << "Push " << quoted(member.back()) << "\nGetMember\n";
    }
    if (cond.isMember("equals") && cond["equals"].isArray()) {
        // Any of the values.
        if (cond["equals"].empty()) fail(where, "\"equals\" lists one value or more");
        // The value goes into register 0, so that a native is asked once and not for each value.
        // For the list 1, 3 the code compares with 1, then with 3, and joins the two with Or.
        // StoreRegister leaves the value on the stack, hence the Pop.
        s << "StoreRegister 0\nPop\n";
        for (Json::ArrayIndex i = 0; i < cond["equals"].size(); ++i) {
            s << "Push r:0 " << pushItem(cond["equals"][i], where) << "\nEquals2\n";
            if (i) s << "Or\n";
        }
    } else if (cond.isMember("equals")) s << "Push " << pushItem(cond["equals"], where) << "\nEquals2\n";
    else if (cond.isMember("notEquals")) s << "Push " << pushItem(cond["notEquals"], where) << "\nEquals2\nNot\n";
    else s << "Not\nNot\n";
}

// Writes clip, "_visible", condition, SetMember. The condition is evaluated with the first two
// already waiting on the stack, which works because it leaves just its one result above them.
void Expander::shownIf(const std::vector<std::string>& path, const Json::Value& cond, const std::string& where) {
    // Checked each frame by a clip that is always shown (a hidden clip does not run its frames): the
    // clip shows while the member holds (or, with notEquals, differs from) the value.
    FrameLines lines(*this);
    getPath(path);
    m_scripts.lines << "Push \"_visible\"\n";
    condition(cond, where, "shownIf");
    m_scripts.lines << "SetMember\n";
}

void Expander::focusMark(const std::vector<std::string>& path, const Json::Value& e, const std::string& where) {
    // The rank is a small number kept on the clip: "first" 0, "main" 1, "last" 3. Other values,
    // and anything that is not a text, are refused.
    const Json::Value& mark = e["focus"];
    const std::string kind = mark.isString() ? mark.asString() : std::string();
    int rank = -1;
    if (kind == "first") rank = 0;
    else if (kind == "main") rank = 1;
    else if (kind == "last") rank = 3;
    if (rank < 0) fail(where, "\"focus\" is first (a pop-up's answer), main (the page's main action) or last");
    std::ostringstream& s = m_scripts.lines;
    if (!e.isMember("focusWhen")) {
        // Without a condition the mark is set once, in the script of the first frame.
        getPath(path);
        s << "Push \"qxFocus\"\nPush " << rank << "\nSetMember\n";
        return;
    }
    // The mark holds while the condition does (an event that is open, not locked): checked each
    // frame with the shown clips.
    FrameLines lines(*this);
    const std::string marked = "L" + std::to_string(m_scripts.label++);
    const std::string set = "L" + std::to_string(m_scripts.label++);
    getPath(path);
    // The clip and the member's name wait while the condition is worked out. Then either the rank
    // or undefined is pushed, and one SetMember takes it. While the condition does not hold the
    // member is undefined, so the button has no mark.
    s << "Push \"qxFocus\"\n";
    condition(e["focusWhen"], where, "focusWhen");
    s << "If " << marked << "\nPush undefined\nJump " << set << "\n" << marked << ":\nPush " << rank << "\n" << set
      << ":\nSetMember\n";
}

// Gives the slider's clip its functions and handlers. The value lives in one member of _root,
// named by "var", which dragging and key steps change and the knob follows each frame. The clip's
// children must include one named knob, and w and knobW are in stage pixels. The event goes out on
// release or on a key's step, not during the drag.
void Expander::slider(const std::vector<std::string>& path, const Json::Value& e, int w, int h, int knobW,
                      const std::string& where) {
    (void)h;
    if (!e["var"].isString() || !validName(e["var"].asString())) fail(where, "a slider names its member of _root (\"var\")");
    if (!e["event"].isString() || e["event"].asString().empty()) fail(where, "a slider names its event");
    const std::string var = e["var"].asString();
    const double max = number(e, "max", where, 100, 1, 100000);
    // A key's step: a twentieth of the range, whole numbers, at least 1.
    const double step = number(e, "step", where, std::max(1.0, std::round(max / 20.0)), 1, max);
    std::ostringstream& s = m_scripts.lines;
    char maxText[40], rangeText[40], stepText[40];
    std::snprintf(maxText, sizeof maxText, "d:%.17g", max);
    // The way the knob's left edge can travel, the track less the knob. At least 1, because
    // qxFollow divides by it.
    std::snprintf(rangeText, sizeof rangeText, "d:%.17g", double(std::max(1, w - knobW)));
    std::snprintf(stepText, sizeof stepText, "d:%.17g", step);
    const auto rootVar = [&] { s << "Push \"_root\"\nGetVariable\nPush " << quoted(var) << "\nGetMember\n"; };
    const auto member = [&](const char* name) {
        getPath(path);
        s << "Push " << quoted(name) << "\nGetMember\n";
    };
    const auto call = [&](const char* name, const char* argument) {
        if (argument) s << "Push " << argument << "\n";
        s << "Push " << (argument ? 1 : 0) << "\n";
        getPath(path);
        s << "Push " << quoted(name) << "\nCallMethod\nPop\n";
    };
    // The value reaches the game as the slider is let go, or at each key's step.
    const auto send = [&] {
        s << "Push " << quoted(var) << "\n";
        rootVar();
        s << "Push 1\nInitObject\nPush " << quoted(e["event"].asString())
          << "\nPush 2\nPush \"setGameData\"\nCallFunction\nPop\n";
    };
    {
        // The value under the cursor across the track, whole numbers from 0 to max.
        const std::string low = "L" + std::to_string(m_scripts.label++);
        const std::string high = "L" + std::to_string(m_scripts.label++);
        const std::string set = "L" + std::to_string(m_scripts.label++);
        getPath(path);
        // Turns the cursor's place into the value. With a track of 216, a knob of 16 and a max of
        // 100, a cursor at 108 gives (108 - 8) / 200 = 0.5 and so 50. Half the knob's width is
        // taken off so that the knob's middle, not its left edge, comes under the cursor.
        s << "Push \"qxFollow\"\nDefineFunction \"\" () {\n";
        getPath(path);
        s << "Push \"qxX\"\n";
        member("_xmouse");
        s << "Push " << knobW / 2 << "\nSubtract\nPush " << rangeText << "\nDivide\nSetMember\n";
        // Holds the fraction to 0..1 before it becomes a value, so a cursor dragged past either
        // end of the track gives 0 or max.
        member("qxX");
        s << "Push 0\nLess2\nIf " << low << "\n";
        member("qxX");
        s << "Push 1\nGreater\nIf " << high << "\nJump " << set << "\n";
        s << low << ":\n";
        getPath(path);
        s << "Push \"qxX\"\nPush 0\nSetMember\nJump " << set << "\n";
        s << high << ":\n";
        getPath(path);
        s << "Push \"qxX\"\nPush 1\nSetMember\n";
        s << set << ":\n";
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(var) << "\n";
        member("qxX");
        // Adding a half before the cut to a whole number rounds to the nearest: 49.6 becomes 50.1
        // and then 50.
        s << "Push " << maxText << "\nMultiply\nPush d:0.5\nAdd2\nToInteger\nSetMember\n}\nSetMember\n";
    }
    {
        // A key's step: qxStep(-1) or qxStep(1) moves the value by the step, held to 0..max.
        const std::string known = "L" + std::to_string(m_scripts.label++);
        const std::string low = "L" + std::to_string(m_scripts.label++);
        const std::string done = "L" + std::to_string(m_scripts.label++);
        getPath(path);
        // An argument of -1 or 1 gives the direction. If the member holds no number yet it starts
        // from 0, since adding to undefined would give no usable value. The new value is stored
        // first and then pulled back when it lies outside 0..max: from 98 a step of 5 gives 103
        // and then 100. The event is sent with the corrected value.
        s << "Push \"qxStep\"\nDefineFunction \"\" (p0) {\n";
        rootVar();
        s << "TypeOf\nPush \"number\"\nStrictEquals\nIf " << known << "\n";
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(var) << "\nPush 0\nSetMember\n" << known << ":\n";
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(var) << "\n";
        rootVar();
        s << "Push \"p0\"\nGetVariable\nPush " << stepText << "\nMultiply\nAdd2\nSetMember\n";
        rootVar();
        s << "Push 0\nLess2\nIf " << low << "\n";
        rootVar();
        s << "Push " << maxText << "\nGreater\nNot\nIf " << done << "\n";
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(var) << "\nPush " << maxText << "\nSetMember\nJump " << done
          << "\n";
        s << low << ":\nPush \"_root\"\nGetVariable\nPush " << quoted(var) << "\nPush 0\nSetMember\n" << done << ":\n";
        send();
        s << "}\nSetMember\n";
    }
    // Pressed: the value goes where the cursor is (a click on the track sets it there), and
    // follows it while held.
    getPath(path);
    s << "Push \"onPress\"\nDefineFunction \"\" () {\n";
    getPath(path);
    s << "Push \"qxDown\"\nPush true\nSetMember\n";
    call("qxFollow", nullptr);
    s << "}\nSetMember\n";
    // The value is taken from the cursor once more before it is sent, so the game gets the place
    // where the slider was let go and not that of the last frame. A release beside the track
    // counts as well.
    for (const char* handler : {"onRelease", "onReleaseOutside"}) {
        getPath(path);
        s << "Push " << quoted(handler) << "\nDefineFunction \"\" () {\n";
        getPath(path);
        s << "Push \"qxDown\"\nPush false\nSetMember\n";
        call("qxFollow", nullptr);
        send();
        s << "}\nSetMember\n";
    }
    const std::string idle = "L" + std::to_string(m_scripts.label++);
    const std::string place = "L" + std::to_string(m_scripts.label++);
    getPath(path);
    // Runs on each frame: while held, the value follows the cursor first, and then the knob is
    // placed from the value. In this order the knob shows the new value in the same frame.
    s << "Push \"onEnterFrame\"\nDefineFunction \"\" () {\n";
    member("qxDown");
    s << "Not\nIf " << idle << "\n";
    call("qxFollow", nullptr);
    s << idle << ":\n";
    // The knob shows the value, whoever set it (the game's data, the cursor or a key).
    rootVar();
    // Until the member has a value the knob stays where it was placed. After that its _x is value
    // / max * range: 50 of 100 over a range of 200 gives 100, the reverse of what qxFollow does.
    s << "Push undefined\nStrictEquals\nIf " << place << "\n";
    getPath(path);
    s << "Push \"knob\"\nGetMember\nPush \"_x\"\n";
    rootVar();
    s << "Push " << maxText << "\nDivide\nPush " << rangeText << "\nMultiply\nSetMember\n";
    s << place << ":\n}\nSetMember\n";
}

// Checks one element, writes its definitions and scripts, and gives the line that places it in its
// parent. Children are expanded through a recursive call before the element's own sprite is
// written. The origin and the flat mark are changed for the children and set back afterwards, so
// siblings do not affect each other. For a pressed text field the answer holds two lines.
std::string Expander::element(const Json::Value& e, const std::vector<std::string>& parent, int depth,
                              const std::string& where, std::set<std::string>& siblings) {
    const char* kinds[] = {"clip", "text", "button", "pad", "slider"};
    std::string kind;
    // The key that is present decides the kind, and its value is the element's name. Two of these
    // keys in one element are an error, as it would not be clear which is meant.
    for (const char* k : kinds)
        if (e.isObject() && e.isMember(k)) {
            if (!kind.empty()) fail(where, "an element is one of clip, text, button, pad or slider");
            kind = k;
        }
    if (kind.empty())
        fail(where, "an element names a \"clip\", a \"text\", a \"button\", a \"pad\" or a \"slider\"");
    const std::string name = e[kind].asString();
    if (!validName(name)) fail(where, "the name \"" + name + "\" is not a plain name");
    const std::string here = where + " (" + name + ")";
    if (kind == "button" && name.find("btn") == std::string::npos)
        fail(here, "a button's name contains \"btn\"");
    // Siblings become members of the same clip under their names. With two alike, a script path
    // would not say which one is meant.
    if (!siblings.insert(name).second) fail(here, "two elements of one clip share the name");
    if (kind == "clip")
        checkKeys(e, here, {"clip", "x", "y", "w", "h", "color", "labels", "children", "methods", "controller",
                            "visible", "visibleWhen", "shownInStates", "page", "shownIf", "tint", "flat",
                            "tabGroup"});
    else if (kind == "text")
        checkKeys(e, here, {"text", "x", "y", "w", "h", "size", "color", "align", "var", "value", "html", "release",
                            "caption", "minSize", "lines", "password", "font"});
    else if (kind == "pad")
        checkKeys(e, here, {"pad", "x", "y", "w", "h", "color", "label", "size", "drag", "caption", "minSize", "lines",
                            "textColor", "flat"});
    else if (kind == "slider")
        checkKeys(e, here, {"slider", "x", "y", "w", "h", "color", "knobColor", "var", "max", "step", "event", "flat",
                            "focus", "focusWhen"});
    else
        checkKeys(e, here, {"button", "x", "y", "w", "h", "color", "label", "size", "release", "caption", "minSize",
                            "lines", "textColor", "align", "font", "shownIf", "labelVar", "subVar", "labelRoom", "flat",
                            "focus", "focusWhen"});
    if (e.isMember("label") && e.isMember("caption")) fail(here, "an element has a label or a caption, not both");
    if (e.isMember("focusWhen") && !e.isMember("focus")) fail(here, "\"focusWhen\" is the condition of a \"focus\" mark");
    if (kind == "text" && e.isMember("caption") && (e.isMember("value") || e.isMember("var")))
        fail(here, "a caption is the field's text: no value or var beside it");

    // From here on sizes and positions are whole stage pixels. At scale 2 an x of 10 is 20. w and
    // h default to 100 and 20 units.
    const int x = px(number(e, "x", here, 0, -kMaxStage, kMaxStage));
    const int y = px(number(e, "y", here, 0, -kMaxStage, kMaxStage));
    const int w = px(number(e, "w", here, 100, 0, kMaxStage));
    const int h = px(number(e, "h", here, 20, 0, kMaxStage));
    // The place on the stage, from the parent's place. It decides how the background is drawn,
    // while the placement uses x and y, which are relative to the parent.
    const int absX = m_originX + x, absY = m_originY + y;
    // A flat element keeps itself and everything inside it plain.
    const bool savedFlat = m_flat;
    if (e.isMember("flat")) {
        if (!e["flat"].isBool()) fail(here, "\"flat\" is true or false");
        // A flat parent wins: "flat": false on a child inside it does not bring the shading back.
        m_flat = m_flat || e["flat"].asBool();
    }
    std::vector<std::string> path = parent;
    path.push_back(name);

    int id = 0;
    std::string pressPlace;
    int top = 0;
    if (kind == "text" && e.isMember("caption")) {
        // The field itself shows the caption, bound to a member of its clip.
        const std::string member = "qxc_" + name;
        if (!e["caption"].isString()) fail(here, "\"caption\" is a text key PACK:NAME");
        const int size = std::max(1, px(number(e, "size", here, 14, 1, 200)));
        const int minSize = std::max(1, px(number(e, "minSize", here, 9, 1, 200)));
        const int lines = static_cast<int>(number(e, "lines", here, 1, 1, 8));
        const CaptionLayout fit =
            fitCaptionWordings(e["caption"].asString(), w, h, size, std::min(size, minSize), lines, here);
        // A copy of the element with the fitted size put in, given in units of the description
        // because textField scales it again.
        Json::Value field = e;
        field["size"] = fit.size / m_scale;
        if (!e.isMember("align")) field["align"] = "center";
        id = textField(field, w, std::max(1, h - fit.top), here, "", member);
        // Added to y in the placement at the end, and taken off the field's height, so the lower
        // edge stays where the description puts it.
        top = fit.top;
        m_captionList.push_back({parent, member, e["caption"].asString()});
    } else if (kind == "text" && e.isMember("value") && !e.isMember("var")) {
        // A fixed text, bound to a member that the language change sets again.
        const std::string member = "qxv_" + name;
        const std::string value = e["value"].asString();
        // The field shows the value from the start and is bound to the member as well. The entry
        // in the caption list, marked literal, sets the same text again on a language change. A
        // value beside a "var" does not come here: it is the starting text of that variable's
        // field.
        id = textField(e, w, h, here, value, member);
        m_captionList.push_back({parent, member, value, true});
    } else if (kind == "text") {
        id = textField(e, w, h, here, e.get("value", "").asString());
        if (e.isMember("var") && e.isMember("minSize"))
            fitBound(path, std::max(1, px(number(e, "size", here, 14, 1, 200))),
                     std::max(1, px(number(e, "minSize", here, 9, 1, 200))));
    }
    if (kind == "text") {
        if (e.isMember("release")) {
            // A pressed field: a transparent clip "<name>_press" over it takes the release.
            const Json::Value& action = e["release"];
            checkKeys(action, here + " release",
                      {"event", "data", "events", "native", "args", "natives", "push", "pop", "popTo", "sets"});
            if (!action.isMember("event") && !action.isMember("native") && !action.isMember("natives") &&
                !action.isMember("push") && !action.isMember("pop") && !action.isMember("popTo") &&
                !action.isMember("sets"))
                fail(here, "a release sends an event, calls a native or shows a page");
            const std::string press = name + "_press";
            // The cover's name joins the set of siblings, so an element described later as
            // "<name>_press" is refused instead of clashing with it.
            if (!siblings.insert(press).second) fail(here, "two elements of one clip share the name");
            // The clear shape gives the cover its area for the pointer: it is not seen but can be
            // hit, over the whole size of the field.
            const int cover = shape(w, h, "ffffff00");
            // The field's focus (the keys' or the pointer's) shows as a lit ring around it: the
            // cover's "focus_in" frame, which "focus_out" takes away again.
            const int ring = m_nextId++;
            char ringLine[96];
            std::snprintf(ringLine, sizeof ringLine, "shape id=%d w=%d h=%d fill=ffffff18 line=ffffffff linewidth=%.2f\n",
                          ring, std::max(w, 1), std::max(h, 1), 2.0 * m_scale);
            m_defs << ringLine;
            const int hit = m_nextId++;
            // The first frame is the rest state. focus_out takes the ring at depth 2 away and
            // focus_in puts it there, while the clear shape stays at depth 1 throughout. Each
            // frame stops, so the cover stays in the state it was last sent to.
            m_defs << "sprite id=" << hit << " frames=3\nplace depth=1 id=" << cover
                   << "\nactions\nStop\nendactions\nframe\nlabel focus_out\nremove depth=2\nactions\nStop\nendactions\n"
                   << "frame\nlabel focus_in\nplace depth=2 id=" << ring
                   << "\nactions\nStop\nendactions\nframe\nendsprite\n";
            std::vector<std::string> pressPath = parent;
            pressPath.push_back(press);
            release(pressPath, action, here);
            // A second placement line, after a line break, in the answer of this element. Siblings
            // get low depths, counted from 1, so the large offset puts the cover above them and
            // two covers keep the order of their fields.
            pressPlace = "\nplace depth=" + std::to_string(depth + kPressDepth) + " id=" + std::to_string(hit) +
                         " x=" + std::to_string(x) + " y=" + std::to_string(y) + " name=" + press;
        }
    } else {
        // Children first: definitions come before the sprite that places them.
        std::vector<std::string> places;
        // Depths are given in the order in which the parts are added: background, button face,
        // labels, then described children. Later ones lie above earlier ones.
        int childDepth = 1;
        bool looks = false;
        if (e.isMember("color")) {
            const std::string fill = colour(e["color"], here);
            if (shaded(fill, absX, absY, w, h)) {
                // A clear rectangle under the rounded look keeps the hit area the whole element.
                const int hit = shape(w, h, "ffffff00");
                places.push_back("place depth=" + std::to_string(childDepth++) + " id=" + std::to_string(hit));
                if (kind == "button") {
                    // The face is a clip of its own, placed as qxFace. qxLook finds it under that
                    // name and changes its frame without moving the button's own frames.
                    const int face = buttonFace(w, h, fill, absX, absY);
                    places.push_back("place depth=" + std::to_string(childDepth++) + " id=" + std::to_string(face) +
                                     " name=qxFace");
                    looks = true;
                } else {
                    const int background = panel(w, h, fill, "panel", stageEdges(absX, absY, w, h));
                    places.push_back("place depth=" + std::to_string(childDepth++) + " id=" + std::to_string(background));
                }
            } else {
                const int background = shape(w, h, fill);
                places.push_back("place depth=" + std::to_string(childDepth++) + " id=" + std::to_string(background));
            }
        }
        if ((kind == "button" || kind == "pad") && e.isMember("caption"))
            captionField(e, path, "qxCaption", w, h, here, places, childDepth, "label");
        if (kind == "slider") {
            // The track (a clear one takes the presses without a colour), then its knob.
            if (!e.isMember("color")) {
                const int track = shape(w, h, "ffffff01");
                places.push_back("place depth=" + std::to_string(childDepth++) + " id=" + std::to_string(track));
            }
            const int knobW = std::max(1, px(16));
            // The knob's handling needs a clip, not a bare shape, because the script moves it by
            // name.
            const std::string knobColour = e.isMember("knobColor") ? colour(e["knobColor"], here) : "f0f0f0";
            // The knob moves along the track: rounded on every side.
            const int knob = shaded(knobColour, 1, 1, knobW, h) ? panel(knobW, h, knobColour, "up", "")
                                                                 : shape(knobW, h, knobColour);
            const int knobClip = m_nextId++;
            m_defs << "sprite id=" << knobClip << " frames=1\nplace depth=1 id=" << knob
                   << "\nactions\nStop\nendactions\nframe\nendsprite\n";
            places.push_back("place depth=" + std::to_string(childDepth++) + " id=" + std::to_string(knobClip) +
                             " name=knob");
            slider(path, e, w, h, knobW, here);
        }
        if (kind == "button" && e.isMember("labelVar")) {
            // A label bound to a member (the upper line when a second line is bound too).
            if (!e["labelVar"].isString()) fail(here, "\"labelVar\" names a member");
            // A small description of the label is built from the button's keys, since the button's
            // own "color" is its background. A plain name in "labelVar" is a member of the
            // button's clip, a dotted one that of another clip.
            Json::Value field(Json::objectValue);
            field["align"] = e.get("align", "center");
            field["var"] = e["labelVar"];
            if (e.isMember("size")) field["size"] = e["size"];
            if (e.isMember("textColor")) field["color"] = e["textColor"];
            const int pad = std::max(1, px(3));
            const bool two = e.isMember("subVar");
            // The label's box stays inside the button, above the second line when there is one;
            // "labelRoom" keeps the lines in the button's upper part (a badge below them).
            const int room = e.isMember("labelRoom") ? std::min(h, px(number(e, "labelRoom", here, 20, 1, kMaxStage))) : h;
            const int line = e.isMember("labelRoom") ? px(number(e, "size", here, 14, 1, 200) * 1.2) : px(18);
            // On the 480-wide stage a button 40 high with two lines gets the label at 2 with a
            // height of 18 and the second line at 20 with a height of 20. With one line the label
            // starts at (40 - 18) / 2 = 11 and has 29.
            const int labelY = two ? px(2) : std::max(0, (room - line) / 2);
            const int labelH = two ? room / 2 - px(2) : room - labelY;
            const int label = textField(field, std::max(1, w - 2 * pad), std::max(1, labelH), here, "");
            places.push_back("place depth=" + std::to_string(childDepth++) + " id=" + std::to_string(label) + " x=" +
                             std::to_string(pad) + " y=" + std::to_string(labelY) + " name=label");
            if (e.isMember("minSize")) {
                std::vector<std::string> labelPath = path;
                labelPath.push_back("label");
                // The script of the fitting reaches the field through the button's path and its
                // placed name, label.
                fitBound(labelPath, std::max(1, px(number(e, "size", here, 14, 1, 200))),
                         std::max(1, px(number(e, "minSize", here, 9, 1, 200))));
            }
            if (two) {
                if (!e["subVar"].isString()) fail(here, "\"subVar\" names a member");
                field["var"] = e["subVar"];
                // The second line has four fifths of the label's size: 14 gives 11.2, which is 11
                // pixels on the 480-wide stage.
                field["size"] = number(e, "size", here, 14, 1, 200) * 0.8;
                field["color"] = "c0d0f0";
                const int sub = textField(field, std::max(1, w - 2 * pad), std::max(1, room - room / 2), here, "");
                places.push_back("place depth=" + std::to_string(childDepth++) + " id=" + std::to_string(sub) + " x=" +
                                 std::to_string(pad) + " y=" + std::to_string(room / 2) + " name=sublabel");
                if (e.isMember("minSize")) {
                    std::vector<std::string> subPath = path;
                    subPath.push_back("sublabel");
                    const int subSize = std::max(1, px(number(e, "size", here, 14, 1, 200) * 0.8));
                    // minSize is meant for the label and may be above the smaller second line, so
                    // it is held to that line's size. fitBound then writes no check for it.
                    fitBound(subPath, subSize, std::min(subSize, std::max(1, px(number(e, "minSize", here, 9, 1, 200)))));
                }
            }
        }
        if ((kind == "button" || kind == "pad") && e.isMember("label")) {
            Json::Value caption(Json::objectValue);
            caption["align"] = "center";
            if (e.isMember("size")) caption["size"] = e["size"];
            if (e.isMember("font")) caption["font"] = e["font"];
            if (e.isMember("textColor")) caption["color"] = e["textColor"];
            // One line, centred in the element's height as the captions are.
            const int size = std::max(1, px(number(e, "size", here, 14, 1, 200)));
            // For h 40 and size 14 this is 11; a text taller than the element starts at 0. A top
            // of 0 writes no y, since that is where a placement stands without one.
            const int top = std::max(0, static_cast<int>((h - size * 1.2) / 2));
            const int label = textField(caption, w, h - top, here, e["label"].asString(), "qxLabel");
            // Bound and listed as a literal, so that a language change, which empties text fields,
            // does not leave the button without its label.
            m_captionList.push_back({path, "qxLabel", e["label"].asString(), true});
            places.push_back("place depth=" + std::to_string(childDepth++) + " id=" + std::to_string(label) +
                             (top > 0 ? " y=" + std::to_string(top) : std::string()) + " name=label");
        }
        std::set<std::string> childNames;
        if (e.isMember("children")) {
            if (kind != "clip") fail(here, "only clips have children");
            if (!e["children"].isArray()) fail(here, "\"children\" must be a list");
            const int savedX = m_originX, savedY = m_originY;
            // Children work out their stage position from this. Both values are put back after the
            // loop, as the next sibling of this element counts from the parent again.
            m_originX = absX;
            m_originY = absY;
            for (Json::ArrayIndex i = 0; i < e["children"].size(); ++i)
                places.push_back(elementChecked(e["children"][i], path, childDepth++,
                                                here + " child " + std::to_string(i), childNames));
            m_originX = savedX;
            m_originY = savedY;
        }
        std::vector<std::string> labels;
        if (e.isMember("labels")) {
            if (!e["labels"].isArray()) fail(here, "\"labels\" must be a list");
            for (const Json::Value& label : e["labels"]) {
                if (!label.isString() || !validName(label.asString())) fail(here, "a frame label is a plain name");
                labels.push_back(label.asString());
            }
        }
        // The sprite takes its id and writes its lines after the children have written theirs, so
        // nothing is placed before it is defined.
        id = m_nextId++;
        // A button with looks has a frame at rest, one for focus_out and one for focus_in.
        // Otherwise there is one frame for each label, or a single one without labels.
        const std::size_t frames = looks ? 3 : std::max<std::size_t>(1, labels.size());
        m_defs << "sprite id=" << id << " frames=" << frames << "\n";
        for (const std::string& place : places) m_defs << place << "\n";
        if (looks) {
            // The menu layer's focus (the pointer's or the keys') moves the button to these labels;
            // leaving it also lifts a press that never saw its release.
            m_defs << "actions\nStop\nendactions\nframe\n";
            // The order makes focus_out the second frame and focus_in the third. Each sets qxLit
            // on the button and lets qxLook pick the face. These scripts belong to the sprite, so
            // they go to the definitions and name the button as "this".
            for (const bool lit : {false, true}) {
                m_defs << "label " << (lit ? "focus_in" : "focus_out") << "\nactions\n";
                m_defs << "Push \"this\"\nGetVariable\nPush \"qxLit\"\nPush " << (lit ? "true" : "false")
                       << "\nSetMember\n";
                if (!lit) m_defs << "Push \"this\"\nGetVariable\nPush \"qxDown\"\nPush false\nSetMember\n";
                showLook(true);
                m_defs << "Stop\nendactions\nframe\n";
            }
        } else {
            for (std::size_t f = 0; f < frames; ++f) {
                if (f < labels.size()) m_defs << "label " << labels[f] << "\n";
                m_defs << "actions\nStop\nendactions\nframe\n";
            }
        }
        m_defs << "endsprite\n";

        if (kind == "clip") {
            // A clip's scripts are written after those of its children, since the children were
            // expanded above.
            readMethods(e, path, here);
            if (e.isMember("shownIf")) shownIf(path, e["shownIf"], here);
            if (e.isMember("tint")) {
                if (e.isMember("shownIf")) fail(here, "a clip has \"shownIf\" or \"tint\", not both");
                tint(path, e["tint"], here);
            }
            // A single page needs no hiding. The test is by name, which collectPages has made
            // unique among the pages, so a page nested in other clips is recognised as well.
            if (e.get("page", false).asBool() && m_pages.size() > 1 && m_pages.front() != name) {
                // Pages but the first start hidden.
                getPath(path);
                m_scripts.lines << "Push \"_visible\"\nPush false\nSetMember\n";
            }
            if (e.isMember("visible") && !e["visible"].asBool()) {
                getPath(path);
                m_scripts.lines << "Push \"_visible\"\nPush false\nSetMember\n";
            }
            if (e.isMember("tabGroup")) {
                if (!e["tabGroup"].isBool()) fail(here, "\"tabGroup\" is true or false");
                // The game's keys take the clip's buttons one after another (MenuNavigator).
                if (e["tabGroup"].asBool()) {
                    getPath(path);
                    m_scripts.lines << "Push \"qxTabGroup\"\nPush true\nSetMember\n";
                }
            }
            if (e.isMember("visibleWhen")) {
                if (!e["visibleWhen"].isString() || !validName(e["visibleWhen"].asString()))
                    fail(here, "\"visibleWhen\" names a native function");
                // Asked once, when the first frame's script runs. It differs from "shownIf" in
                // that: a later change of the native's answer does not change the clip.
                getPath(path);
                m_scripts.lines << "Push \"_visible\"\nPush 0\nPush " << quoted(e["visibleWhen"].asString())
                                << "\nCallFunction\nSetMember\n";
            }
        } else if (kind == "pad") {
            if (!e.isMember("drag")) fail(here, "a pad needs its \"drag\"");
            pad(path, e["drag"], w, h, here);
        } else if (kind == "slider") {
            // Its scripts were made with its knob.
            if (e.isMember("focus")) focusMark(path, e, here);
        } else {
            Json::Value action = e.get("release", Json::Value());
            if (action.isNull()) {
                // A menu button tells the game its name.
                action = Json::Value(Json::objectValue);
                action["event"] = "buttonClick";
                // For a button btnPlay this sends the event buttonClick with {"buttonClick":
                // "btnPlay"}, so a button without a "release" still tells which one was pressed.
                action["data"]["buttonClick"] = name;
            } else {
                checkKeys(action, here + " release",
                      {"event", "data", "events", "native", "args", "natives", "push", "pop", "popTo", "sets"});
                if (!action.isMember("event") && !action.isMember("native") && !action.isMember("natives") &&
                    !action.isMember("push") && !action.isMember("pop") && !action.isMember("popTo") &&
                !action.isMember("sets"))
                    fail(here, "a release sends an event, calls a native or shows a page");
            }
            // onRelease comes from here, with the lifting of the look as its first step; the
            // remaining mouse handlers are added by the next line and are needed just for a button
            // that has looks.
            release(path, action, here, looks);
            if (looks) buttonLooks(path);
            if (e.isMember("shownIf")) shownIf(path, e["shownIf"], here);
            if (e.isMember("focus")) focusMark(path, e, here);
        }
    }
    m_flat = savedFlat;
    // The caption's top is added here for a text field; for the other kinds it is 0. The cover's
    // placement, when there is one, follows on its own line.
    return "place depth=" + std::to_string(depth) + " id=" + std::to_string(id) + " x=" + std::to_string(x) +
           " y=" + std::to_string(y + top) + " name=" + name + pressPlace;
}

// Puts the movie together. The pages are gathered first, because methods and buttons refer to
// them; then come the page functions, the methods of _root and the children. What depends on what
// the children needed, the look function, the per-frame clip and the language clip, is written
// after them. An Expander is meant for one run, since the streams and counters are not reset.
std::string Expander::run() {
    const std::string bg = m_root.isMember("background") ? colour(m_root["background"], "background") : "000000";
    std::vector<std::string> places;
    std::set<std::string> names;
    collectPages(m_root, 0);
    if (!m_pages.empty()) {
        // The pages' stack starts on the first page; a shown page hides the others.
        std::ostringstream& s = m_scripts.lines;
        // The stack starts with one entry, the first page, so it has a top from the beginning. The
        // popping code keeps it that way.
        s << "Push \"_root\"\nGetVariable\nPush \"qxStack\"\nPush " << quoted(m_pages.front())
          << "\nPush 1\nInitArray\nSetMember\n";
        s << "Push \"_root\"\nGetVariable\nPush \"qxIsPage\"\nDefineFunction \"\" (p0) {\nPush false\n";
        // Starts from false and joins one comparison for each page with Or, so the answer is true
        // when the argument is one of the names.
        for (const std::string& page : m_pages) s << "Push \"p0\"\nGetVariable\nPush " << quoted(page) << "\nEquals2\nOr\n";
        s << "Return\n}\nSetMember\n";
        s << "Push \"_root\"\nGetVariable\nPush \"qxShowPage\"\nDefineFunction \"\" (p0) {\n";
        // Gives _visible a value for each page, true where the name matches and false elsewhere.
        // One call thus shows the new page and hides the old one without knowing which it was.
        for (const auto& page : m_pagePaths) {
            getPath(page);
            s << "Push \"_visible\"\nPush \"p0\"\nGetVariable\nPush " << quoted(page.back()) << "\nEquals2\nSetMember\n";
        }
        s << "}\nSetMember\n";
    }
    readMethods(m_root, {}, "_root");
    if (m_root.isMember("flat")) {
        if (!m_root["flat"].isBool()) fail("description", "\"flat\" is true or false");
        m_flat = m_root["flat"].asBool();
    }
    if (m_root.isMember("children")) {
        if (!m_root["children"].isArray()) fail("_root", "\"children\" must be a list");
        for (Json::ArrayIndex i = 0; i < m_root["children"].size(); ++i)
            places.push_back(element(m_root["children"][i], {}, static_cast<int>(i) + 1,
                                     "child " + std::to_string(i), names));
    }
    // Known after the children have been walked. The buttons' handlers refer to qxLook by name and
    // run later, so the definition may stand after theirs in the script.
    if (m_looks) {
        // A button's face shows its down look while pressed, else its over look while it has the
        // focus, else its up look.
        std::ostringstream& s = m_scripts.lines;
        const std::string down = "L" + std::to_string(m_scripts.label++);
        const std::string over = "L" + std::to_string(m_scripts.label++);
        const std::string go = "L" + std::to_string(m_scripts.label++);
        const std::string none = "L" + std::to_string(m_scripts.label++);
        // A clip without qxFace is left alone. Of the others, qxDown is tested before qxLit, so a
        // pressed button with the focus shows frame 3, a focused one frame 2 and the rest frame 1.
        // The three ways meet at one label with the frame number on the stack, which becomes the
        // argument of gotoAndStop.
        s << "Push \"_root\"\nGetVariable\nPush \"qxLook\"\nDefineFunction \"\" (p0) {\n"
          << "Push \"p0\"\nGetVariable\nPush \"qxFace\"\nGetMember\nPush undefined\nStrictEquals\nIf " << none << "\n"
          << "Push \"p0\"\nGetVariable\nPush \"qxDown\"\nGetMember\nPush true\nStrictEquals\nIf " << down << "\n"
          << "Push \"p0\"\nGetVariable\nPush \"qxLit\"\nGetMember\nPush true\nStrictEquals\nIf " << over << "\n"
          << "Push 1\nJump " << go << "\n"
          << over << ":\nPush 2\nJump " << go << "\n"
          << down << ":\nPush 3\n"
          << go << ":\nPush 1\nPush \"p0\"\nGetVariable\nPush \"qxFace\"\nGetMember\nPush \"gotoAndStop\"\nCallMethod\nPop\n"
          << none << ":\n}\nSetMember\n";
    }
    if (!m_frameLines.str().empty()) {
        // A clip that is always shown runs the checks each frame (and once now).
        const int frame = m_nextId++;
        m_defs << "sprite id=" << frame << " frames=1\nactions\nStop\nendactions\nframe\nendsprite\n";
        // The children took the depths 1 to the count of entries, so the next one is free. The
        // per-frame clip is empty and has nothing to draw.
        places.push_back("place depth=" + std::to_string(places.size() + 1) + " id=" + std::to_string(frame) +
                         " name=qxFrame");
        std::ostringstream& s = m_scripts.lines;
        // The gathered checks become the body of one function on _root. That lets a method such as
        // useState run them at once, besides the frame handler below.
        s << "Push \"_root\"\nGetVariable\nPush \"qxChecks\"\nDefineFunction \"\" () {\n" << m_frameLines.str()
          << "}\nSetMember\n";
        s << "Push \"_root\"\nGetVariable\nPush \"qxFrame\"\nGetMember\nPush \"onEnterFrame\"\nDefineFunction \"\" () {\n"
             "Push 0\nPush \"_root\"\nGetVariable\nPush \"qxChecks\"\nCallMethod\nPop\n}\nSetMember\n";
    }
    if (!m_captionList.empty() || m_root.isMember("onLoad")) {
        // A hidden clip hears the language change for the captions, the fixed texts and the
        // texts asked for on load.
        const int listener = m_nextId++;
        m_defs << "sprite id=" << listener << " frames=1\nactions\nStop\nendactions\nframe\nendsprite\n";
        // Placed before languageScripts writes its lines, which look the clip up by this name on
        // _root.
        places.push_back("place depth=" + std::to_string(places.size() + 1) + " id=" + std::to_string(listener) +
                         " name=qxLanguage");
        languageScripts();
    }
    if (m_root.isMember("waitFor")) {
        // Both set _root.onEnterFrame, and the second assignment would replace the first.
        if (m_root.isMember("gameData")) fail("waitFor", "a movie has either \"waitFor\" or \"gameData\"");
        waitFor(m_root["waitFor"]);
    }
    if (m_root.isMember("gameData")) {
        const std::string screen = m_root["gameData"].asString();
        if (screen.empty()) fail("gameData", "names a screen of the game data");
        std::ostringstream& s = m_scripts.lines;
        s << "Push \"_root\"\nGetVariable\nPush \"onEnterFrame\"\nDefineFunction \"\" () {\n";
        // Calls getGameData with the screen's name and _root on each frame. _root is pushed first
        // because arguments go on the stack last to first, and the answer is dropped.
        s << "Push \"_root\"\nGetVariable\nPush " << quoted(screen)
          << "\nPush 2\nPush \"getGameData\"\nCallFunction\nPop\n}\nSetMember\n";
    }
    std::ostringstream out;
    // The streams are joined here: definitions, then the placements on the main timeline, then the
    // script as the action of its single frame.
    out << "# Made by qxcontent menu; edit the JSON description instead.\n";
    out << "movie version=8 width=" << m_variant.width << " height=" << m_variant.height << " rate=30\n";
    // The background takes six digits; an alpha given with the colour is cut off.
    out << "background " << bg.substr(0, 6) << "\n";
    out << m_defs.str();
    for (const std::string& place : places) out << place << "\n";
    out << "actions\n" << m_scripts.lines.str();
    // The checks run once at the end of the first frame's script, so conditional clips have their
    // right state from the start and not one frame later.
    if (!m_frameLines.str().empty()) out << "Push 0\nPush \"_root\"\nGetVariable\nPush \"qxChecks\"\nCallMethod\nPop\n";
    out << "Stop\nendactions\nframe\n";
    return out.str();
}

} // namespace

// Expands the description once for each variant. The answer reaches *out after the last variant
// has worked; on a failure *out is left as it was and the reason goes to error, which may be null.
// Without captions the texts are not checked and keep their described sizes.
bool expandMenuDescription(const std::string& json, std::vector<ExpandedMenuMovie>* out, std::string* error,
                           const MenuCaptionSource* captions) {
    Json::Value root;
    std::string parseErrors;
    if (!platform::json::ParseJson(json, root, &parseErrors, descriptionJsonRules())) {
        if (error) *error = "not JSON: " + parseErrors;
        return false;
    }
    try {
        // An unknown key is an error, not something passed over, so a misspelt one is reported
        // instead of having no effect.
        checkKeys(root, "description",
                  {"movie", "variants", "background", "font", "controller", "methods", "children", "gameData",
                   "onLoad", "waitFor", "flat"});
        if (!root["movie"].isString() || root["movie"].asString().empty())
            fail("description", "\"movie\" names the file");
        const std::string movie = root["movie"].asString();
        // The name becomes part of a file's path, so a slash or a dot is refused, which keeps the
        // output inside its folder.
        for (char c : movie)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
                fail("description", "the movie name \"" + movie + "\" is not a plain file name");
        std::vector<Variant> variants;
        if (!root.isMember("variants")) variants.push_back(Variant{});
        else if (!root["variants"].isArray() || root["variants"].empty())
            fail("variants", "must be a list of stage variants");
        // Without "variants" the size is 0 and the loop does not run, which leaves the one default
        // variant of 480 x 320 with no suffix.
        for (Json::ArrayIndex i = 0; i < root["variants"].size(); ++i) {
            const Json::Value& v = root["variants"][i];
            const std::string where = "variant " + std::to_string(i);
            checkKeys(v, where, {"suffix", "width", "height"});
            Variant variant;
            variant.suffix = v.get("suffix", "").asString();
            for (char c : variant.suffix)
                if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
                    fail(where, "the suffix \"" + variant.suffix + "\" is not plain");
            variant.width = static_cast<int>(number(v, "width", where, 480, 1, kMaxStage));
            variant.height = static_cast<int>(number(v, "height", where, 320, 1, kMaxStage));
            // The suffix is what tells the output files apart; two alike would write to the same
            // name. At most one variant can do without it.
            for (const Variant& other : variants)
                if (other.suffix == variant.suffix) fail(where, "two variants share the suffix");
            variants.push_back(variant);
        }
        std::vector<ExpandedMenuMovie> result;
        for (const Variant& variant : variants) {
            // A fresh Expander for each variant, so ids, labels and lists start anew. For the
            // movie "shop" and the suffix "_wide" the result is named shop_wide.
            Expander expander(root, variant, captions ? *captions : MenuCaptionSource{});
            result.push_back({movie + variant.suffix, expander.run()});
        }
        *out = std::move(result);
        return true;
    } catch (const Fail& f) {
        if (error) *error = f.message;
        return false;
    } catch (const Json::Exception& e) {
        if (error) *error = std::string("a value of the wrong kind: ") + e.what();
        return false;
    }
}

// Reads one description and writes a .txt file for each variant. The variants are expanded before
// the first file is opened, so a wrong description changes nothing in the folder. If writing fails
// partway, the files written before stay and are listed in written.
bool writeMenuDescriptions(const std::string& jsonPath, const std::string& outDir, std::vector<std::string>* written,
                           std::string* error, const MenuCaptionSource* captions) {
    std::ifstream in(jsonPath, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + jsonPath;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<ExpandedMenuMovie> movies;
    if (!expandMenuDescription(text.str(), &movies, error, captions)) {
        // The failed expansion has filled in the error whenever the caller gave a place for it, so
        // the path is put before an existing text.
        if (error) *error = jsonPath + ": " + *error;
        return false;
    }
    std::error_code ec;
    // The result is not looked at here: if the folder could not be made, opening the first file
    // fails and is reported with its path. An existing folder is no error.
    std::filesystem::create_directories(outDir, ec);
    for (const ExpandedMenuMovie& movie : movies) {
        const std::string path = outDir + "/" + movie.name + ".txt";
        // Binary, so the line ends stay as the expander wrote them and the output is the same on
        // each platform.
        std::ofstream file(path, std::ios::binary);
        file << movie.description;
        if (!file) {
            if (error) *error = "cannot write " + path;
            return false;
        }
        if (written) written->push_back(path);
    }
    return true;
}

} // namespace qxtools::swf
