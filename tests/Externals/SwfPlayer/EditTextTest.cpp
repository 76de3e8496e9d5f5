// Text fields: layout (wrapping, breaks, alignment, the single-line offset, missing glyphs), the
// script properties, bound variables, focus and key editing, HTML text, and the Selection,
// TextFormat and network classes.
#include "Externals/SwfPlayer/AsObjectTestSupport.h"
#include "Externals/SwfPlayer/PlayTestSupport.h"
#include "Externals/SwfPlayer/SwfTestSupport.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/bitmap_character.h"
#include "swfplayer/bitmap_substitution.h"
#include "swfplayer/edit_text_character.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/event_id.h"
#include "swfplayer/font.h"
#include "swfplayer/global_object.h"
#include "swfplayer/text_classes.h"
#include "swfplayer/text_definition.h"

#include "swf/SwfMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace edit_text_test {

using namespace swfplayer;
namespace sw = qxtools::swf;

// Every glyph of the test font advances 200 units; at a text height of 1024 twips that is 200
// twips, and a line is 1024 twips high.
constexpr float kSize = 1024;
// At a text height of 1024 the scale is 1 and an advance is used as it stands. At a height of 240
// the same glyph takes 200 * 240 / 1024 = 46.875 twips.
constexpr float kAdvance = 200;

// Builds a font that has codes and advances but is given no outlines, which is enough for layout.
// Capital letters are left out on purpose: the tests use "A" and "B" as codes the font lacks.
smart_ptr<font> test_font(player* p) {
    smart_ptr<font> f(new font(p));
    f->m_name = "Test";
    const std::string codes = "abcdefghijklmnopqrstuvwxyz &;#0123456789\r";
    for (std::size_t i = 0; i < codes.size(); i++) {
        // The position in the string is the glyph index, and the advance pushed next must land at
        // that same index. Adding to one table without the other would give glyphs the wrong
        // width.
        f->m_code_table.add(static_cast<std::uint16_t>(codes[i]), static_cast<std::uint16_t>(i));
        f->m_advances.push_back(kAdvance);
    }
    return f;
}

std::string run_text(const glyph_run& r) {
    std::string text;
    // Narrows each code to a char, which is exact for the ASCII text used in these tests.
    for (const placed_glyph& g : r.m_glyphs) text += static_cast<char>(g.m_code);
    return text;
}

// The runs as "x,y:text" with x and y in twips.
std::vector<std::string> runs_of(const edit_text_character* field) {
    // Offsets are cut to whole twips. Runs without glyphs are kept, so an empty line shows up as
    // "0,2048:".
    std::vector<std::string> out;
    for (const glyph_run& r : field->get_runs())
        out.push_back(std::to_string(static_cast<int>(r.m_x_offset)) + "," + std::to_string(static_cast<int>(r.m_y_offset)) +
                      ":" + run_text(r));
    return out;
}

// The runs that hold glyphs, as text only.
std::vector<std::string> texts_of(const edit_text_character* field) {
    std::vector<std::string> out;
    for (const glyph_run& r : field->get_runs())
        if (!r.m_glyphs.empty()) out.push_back(run_text(r));
    return out;
}

// Gives each test a fresh player with an empty one-frame movie, whose clip serves as the parent of
// the fields. The font is declared after the movie, so it is released before the player it was
// made for.
class EditText : public ::testing::Test {
protected:
    void SetUp() override {
        sw::Movie mv;
        mv.showFrame();
        mv.end();
        played = std::make_unique<playtest::PlayedMovie>(mv);
        font_ = test_font(played->player());
    }

    // Sizes go in as pixels and become twips, 20 to the pixel. Multiline is switched on because a
    // single-line field shifts its runs vertically, which would change every expected y.
    smart_ptr<text_field_definition> definition(float width_px, float height_px = 100) {
        smart_ptr<text_field_definition> def(new text_field_definition(played->player(), width_px, height_px));
        def->m_font = font_;
        def->m_text_height = kSize;
        def->m_multiline = true;
        return def;
    }

    // Makes an instance whose parent is the clip without putting it on the display list. Nothing
    // advances or draws it unless a test does so itself. The cast holds because a text field
    // definition creates edit text characters.
    smart_ptr<edit_text_character> field(text_field_definition* def) {
        smart_ptr<character> ch(def->create_character_instance(played->clip(), -1));
        return smart_ptr<edit_text_character>(static_cast<edit_text_character*>(ch.get_ptr()));
    }

    swftest::LogRecorder log;
    std::unique_ptr<playtest::PlayedMovie> played;
    smart_ptr<font> font_;
};

// Alignment is 0 for left, 1 for right and 2 for centre. The margin and the indent are in twips,
// unlike the width, and the expected runs have the form that runs_of prints.
struct layout_case {
    const char* name;
    float width_px;
    int alignment;
    float left_margin, indent;
    bool multiline;
    const char* text;
    std::vector<std::string> runs;
};

// A line wraps when its end reaches W, not only when it passes it. In "abc defg hi" with W = 1200
// the sixth glyph ends at 1200, so the line breaks at the space before "defg" and the space is
// dropped. For alignment, 200 px leave 4000 - 80 = 3920 twips, and ten glyphs take 2000. The rest
// is 1920: all of it goes left of a right-aligned line, and half, 960, left of a centred one.
TEST_F(EditText, LayoutWrapsBreaksAndAligns) {
    // Field widths: 59 px leaves W = 1180 - 80 = 1100 twips (five glyphs fit, the sixth reaches
    // it); 64 px gives W = 1200 exactly; 79 px gives 1500.
    const layout_case cases[] = {
        {"a long word wraps glyph by glyph", 59, 0, 0, 0, true, "abcdefghijkl",
         {"0,1024:abcde", "0,2048:fghij", "0,3072:kl"}},
        {"words wrap at the last space", 64, 0, 0, 0, true, "abc defg hi",
         {"0,1024:abc", "0,2048:defg", "0,3072:hi"}},
        {"a space ending at the limit still wraps", 64, 0, 0, 0, true, "abcde ", {"0,1024:abcde", "0,2048:"}},
        {"hard breaks start at margin plus indent, wrapped lines at the margin", 79, 0, 100, 300, true,
         "abcdefg\rhi", {"400,1024:abcde", "100,2048:fg", "400,3072:hi"}},
        {"CR LF is one break", 200, 0, 0, 0, true, "a\r\nb", {"0,1024:a", "0,2048:b"}},
        {"LF CR is two", 200, 0, 0, 0, true, "a\n\rb", {"0,1024:a", "0,2048:", "0,3072:b"}},
        {"a centred 100-pixel line in a 200-pixel field", 200, 2, 0, 0, true, "abcdefghij",
         {"960,1024:abcdefghij"}},
        {"right alignment takes the whole room", 200, 1, 0, 0, true, "abcdefghij", {"1920,1024:abcdefghij"}},
        {"a single-line field moves its runs by y0 - h0/2 - Y/2", 200, 0, 0, 0, false, "a\rb",
         {"0,512:a", "0,1536:b"}},
        {"a backspace code takes back the glyph before it", 200, 0, 0, 0, true, "ab\bc", {"0,1024:abc"}},
    };
    for (const layout_case& c : cases) {
        // Every case needs its own definition, because settings such as multiline live there and
        // are shared by all fields made from it.
        auto def = definition(c.width_px);
        def->m_alignment = c.alignment;
        def->m_left_margin = c.left_margin;
        def->m_indent = c.indent;
        def->m_multiline = c.multiline;
        auto f = field(def.get_ptr());
        // The second argument says whether the text is read as HTML. With false, tags would be
        // laid out as ordinary characters.
        f->set_text_value(rt_string(c.text), false);
        EXPECT_EQ(runs_of(f.get_ptr()), c.runs) << c.name;
    }
}

// Both values of the flag must give the same lines. W is 1100 twips, so five glyphs fit and the
// rest go to a second line even with word wrap off.
TEST_F(EditText, WordWrapOffStillWrapsAndTheTextBoundsFollowTheLines) {
    for (bool wrap : {false, true}) {
        auto def = definition(59);
        def->m_word_wrap = wrap;
        auto f = field(def.get_ptr());
        f->set_text_value(rt_string("abcdefgh"), false);
        EXPECT_EQ(texts_of(f.get_ptr()), (std::vector<std::string>{"abcde", "fgh"})) << wrap;
        as_value width, height;
        ASSERT_TRUE(f->get_member("textWidth", &width));
        ASSERT_TRUE(f->get_member("textHeight", &height));
        // The widest pen position is the fifth glyph's end: 1000 twips.
        EXPECT_DOUBLE_EQ(width.to_number(), 50);
        // Two lines of 1024 twips each, turned into pixels.
        EXPECT_DOUBLE_EQ(height.to_number(), 2048 / 20.0);
    }
}

TEST_F(EditText, TheBackspaceGlyphAndTheCaretFollowTheCursor) {
    auto def = definition(200);
    auto f = field(def.get_ptr());
    f->set_text_value(rt_string("abcd"), false);
    f->handle_event(event_id(event_id::SETFOCUS));
    // Focus puts the cursor at the end: the caret stands after the fourth glyph, at the line top.
    EXPECT_EQ(f->get_cursor(), 4);
    EXPECT_FLOAT_EQ(f->get_caret_x(), 4 * kAdvance);
    // Caret positions are in twips and y is the top of the line: the baseline at 1024 less the
    // text height of 1024.
    EXPECT_FLOAT_EQ(f->get_caret_y(), 0);
    // Key 37 moves the cursor one place left, from 4 to 3, and the caret follows to 3 * 200 = 600
    // twips.
    f->handle_event(event_id(event_id::KEY_PRESS, 37));
    EXPECT_FLOAT_EQ(f->get_caret_x(), 3 * kAdvance);
}

TEST_F(EditText, TheEleventhMissingGlyphLogsNothing) {
    // The count of logged messages is not tied to one field or font, so messages from tests that
    // ran earlier would use up the allowance. Resetting it makes the ten expected below exact.
    reset_missing_glyph_messages();
    auto def = definition(2000);
    auto f = field(def.get_ptr());
    log.clear();
    f->set_text_value(rt_string("AAAAAAAAAAAA"), false); // twelve codes the font lacks
    EXPECT_EQ(log.count("missing glyph for char 65 -- make sure character shapes for font Test are being exported"), 10);
    // A missing glyph is kept in the run with index -1 and still takes its place, so twelve codes
    // give twelve entries although only ten were logged.
    EXPECT_EQ(f->get_runs()[0].m_glyphs.size(), 12) << "missing glyphs still take their place";
    EXPECT_EQ(f->get_runs()[0].m_glyphs[0].m_glyph_index, -1);
    log.clear();
    f->set_text_value(rt_string("AB"), false);
    // The limit covers all codes together: "B" has not been seen before, and it is silent as well.
    EXPECT_EQ(log.count("missing glyph"), 0);
}

// The tag's optional parts follow one another without markers, so one part read wrongly would
// shift everything behind it. Most numbers differ from each other, which lets a shifted or swapped
// value show up in the checks.
TEST_F(EditText, DefineEditTextIsReadWholeAndItsTextReducedToTheFirstElement) {
    sw::Movie mv;
    mv.defineFont2(1, "Test", false, false);
    sw::EditText e;
    e.xMin = -40;
    e.xMax = 2000;
    e.yMax = 400;
    e.wordWrap = e.multiline = e.password = e.readOnly = e.autoSize = e.noSelect = e.border = e.html = e.useOutlines = true;
    e.hasFontClass = e.wasStatic = true;
    e.fontId = 1;
    e.height = 300;
    e.color = sw::Rgba{10, 20, 30, 40};
    e.maxLength = 7;
    e.layout = sw::EditText::Layout{2, 20, 40, -60, -80};
    e.variable = "_root.score";
    e.text = "<p align=\"left\"><font face=\"x\">Hello</font></p>";
    mv.defineEditText(2, e);
    // These settings name the field by its id, 2, so they come after the tag that defines it.
    mv.csmTextSettings(2, 1, 2, 0.5f, -1.25f);
    mv.showFrame();
    mv.end();
    playtest::PlayedMovie m(mv);
    auto* def = dynamic_cast<text_field_definition*>(m.def()->get_character_def(2));
    ASSERT_NE(def, nullptr);
    EXPECT_FLOAT_EQ(def->bound().m_x_min, -40);
    EXPECT_FLOAT_EQ(def->bound().m_x_max, 2000);
    EXPECT_TRUE(def->m_word_wrap && def->m_multiline && def->m_password && def->m_read_only && def->m_auto_size &&
                def->m_no_select && def->m_border && def->m_html && def->m_use_outlines);
    EXPECT_EQ(def->m_font_id, 1);
    EXPECT_FLOAT_EQ(def->m_text_height, 300);
    EXPECT_EQ(def->m_color.m_b, 30);
    EXPECT_EQ(def->m_color.m_a, 40);
    EXPECT_EQ(def->m_max_length, 7);
    EXPECT_EQ(def->m_alignment, 2);
    EXPECT_FLOAT_EQ(def->m_left_margin, 20);
    EXPECT_FLOAT_EQ(def->m_right_margin, 40);
    EXPECT_FLOAT_EQ(def->m_indent, -60);
    EXPECT_FLOAT_EQ(def->m_leading, -80);
    EXPECT_EQ(def->m_variable_name, "_root.score");
    // The nested p and font elements are stripped down to the text inside them before the default
    // text is stored.
    EXPECT_EQ(def->m_default_text, "Hello");
    EXPECT_EQ(def->m_grid_fit, 2);
    EXPECT_FLOAT_EQ(def->m_thickness, 0.5f);
    EXPECT_FLOAT_EQ(def->m_sharpness, -1.25f);

    // The reduction needs an element that opens the text and is closed again. Text without one
    // stays as it is, stray tags included, an empty element gives an empty string, and nested
    // elements give their innermost text.
    const std::pair<const char*, const char*> texts[] = {
        {"plain", "plain"}, {"<b>x</b>", "x"}, {"<p></p>", ""}, {"no close <b>", "no close <b>"},
        {"a</b>", "a</b>"}, {"<a><b>in</b></a>", "in"}};
    for (auto [in, out] : texts) EXPECT_EQ(first_element_text(rt_string(in)), out) << in;
}

// A movie with font 1 ("Test", no glyphs) and the field as character 2 at depth 1, of two frames.
sw::Movie placed_field_movie(const sw::EditText& field) {
    sw::Movie mv;
    mv.defineFont2(1, "Test", false, false);
    mv.defineEditText(2, field);
    sw::PlaceObject place;
    place.depth = 1;
    place.characterId = 2;
    mv.placeObject2(place);
    mv.showFrame();
    mv.showFrame();
    mv.end();
    return mv;
}

// Gives null when the depth is empty or holds another kind of character, which the callers check
// before they use the result.
edit_text_character* field_at_depth_1(const playtest::PlayedMovie& m) {
    return dynamic_cast<edit_text_character*>(m.clip()->get_display_list().get_character_at_depth(1));
}

TEST_F(EditText, AnUndefinedFontIdIsLoggedAndTheFieldShowsNothing) {
    sw::EditText e;
    e.xMax = 2000;
    e.yMax = 400;
    e.fontId = 9;
    e.text = "abc";
    playtest::PlayedMovie m(placed_field_movie(e));
    EXPECT_TRUE(log.contains("error: text style with undefined font; font_id = 9\n"));
    auto* f = field_at_depth_1(m);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_text(), "abc");
    // The text itself is kept, but without a font no run can be laid out, so the field draws no
    // glyphs.
    EXPECT_EQ(f->get_runs().size(), 0);
}

// Script properties.

TEST_F(EditText, PropertiesReadAndWrite) {
    auto def = definition(200);
    def->m_read_only = true;
    auto f = field(def.get_ptr());
    auto other = field(def.get_ptr());
    as_value v;

    // Type names are matched in any case. "INPUT" clears the read-only flag, "Dynamic" sets it,
    // and a name that is neither, such as "static", leaves it alone.
    f->set_member("type", as_value("INPUT"));
    EXPECT_FALSE(def->m_read_only);
    f->set_member("type", as_value("static"));
    EXPECT_FALSE(def->m_read_only);
    f->set_member("type", as_value("Dynamic"));
    EXPECT_TRUE(def->m_read_only);
    // The second field was never touched, yet it reads the new type, because the flag is stored in
    // the shared definition. Changing such a property on one field changes all its siblings.
    ASSERT_TRUE(other->get_member("type", &v));
    EXPECT_EQ(astest::text_of(v), "dynamic") << "flags are shared by fields of one definition";

    f->set_member("border", as_value(true));
    ASSERT_TRUE(other->get_member("border", &v));
    EXPECT_TRUE(v.to_bool());
    f->set_member("multiline", as_value(false));
    f->set_member("wordWrap", as_value(true));
    EXPECT_FALSE(def->m_multiline);
    EXPECT_TRUE(def->m_word_wrap);

    // A colour is one number with red in the high byte: 0x102030 is red 0x10, green 0x20, blue
    // 0x30.
    f->set_member("textColor", as_value(0x102030));
    ASSERT_TRUE(f->get_member("textColor", &v));
    EXPECT_EQ(v.to_number(), 0x102030);
    f->set_member("backgroundColor", as_value(0xA0B0C0));
    ASSERT_TRUE(f->get_member("backgroundColor", &v));
    EXPECT_EQ(v.to_number(), 0xA0B0C0);
    // The script's number carries no alpha, so setting the background colour leaves it fully
    // opaque.
    EXPECT_EQ(f->m_background_color.m_a, 255);

    f->set_member("htmlText", as_value("<b>x</b>"));
    ASSERT_TRUE(f->get_member("text", &v));
    // Reading "text" gives back the markup as it was set, while the laid-out runs hold only the
    // visible "x".
    EXPECT_EQ(astest::text_of(v), "<b>x</b>");
    EXPECT_EQ(texts_of(f.get_ptr()), std::vector<std::string>{"x"});
    // A later format change keeps the text read as HTML.
    f->set_member("textColor", as_value(0xFF0000));
    EXPECT_EQ(texts_of(f.get_ptr()), std::vector<std::string>{"x"});
}

TEST_F(EditText, SettingTheSameTextDoesNotLayOutAgainAndMaxLengthCuts) {
    auto def = definition(200);
    auto f = field(def.get_ptr());
    f->set_member("text", as_value("abc"));
    // Writing the member directly starts no layout, and each run keeps the colour it was laid out
    // with. The red of 0 below therefore proves that the same text was not laid out again, and the
    // red of 1 that "abd" was.
    f->m_color = rgba(1, 2, 3, 255); // seen only by a new layout
    f->set_member("text", as_value("abc"));
    EXPECT_EQ(f->get_runs()[0].m_color.m_r, 0);
    f->set_member("text", as_value("abd"));
    EXPECT_EQ(f->get_runs()[0].m_color.m_r, 1);

    // The limit is applied when text is set: of eight characters the first five are stored.
    def->m_max_length = 5;
    f->set_member("text", as_value("abcdefgh"));
    EXPECT_EQ(f->get_text(), "abcde");
}

TEST_F(EditText, TextFormatsGoBothWays) {
    auto def = definition(200);
    def->m_color = rgba(255, 0, 0, 255);
    auto f = field(def.get_ptr());
    as_environment env(played->player());

    // The format is a new object filled from the field's present state. Changing it does nothing
    // to the field until it is passed to the set function.
    as_value format = astest::call_native(as_textfield_gettextformat, f.get_ptr(), {}, &env);
    as_object* tf = format.to_object();
    ASSERT_NE(tf, nullptr);
    EXPECT_TRUE(tf->is(AS_TEXT_FORMAT));
    // The colour is a signed 32-bit number with alpha on top: opaque red is 0xFFFF0000, which
    // reads as -65536. The size is in pixels, 1024 / 20 = 51.2.
    const std::pair<const char*, std::string> members[] = {
        {"color", "-65536"}, {"size", "51.2"}, {"align", "left"}, {"font", "Test"}, {"bold", "false"},
        {"leftMargin", "0"}};
    for (const auto& [name, expected] : members) {
        as_value m;
        ASSERT_TRUE(tf->get_member(name, &m)) << name;
        EXPECT_EQ(astest::text_of(m), expected) << name;
    }

    // A wrong argument count or kind changes nothing.
    as_value plain(new as_object(played->player()));
    plain.to_object()->set_member("size", as_value(30));
    astest::call_native(as_textfield_settextformat, f.get_ptr(), {plain}, &env);
    astest::call_native(as_textfield_settextformat, f.get_ptr(), {format, format}, &env);
    EXPECT_FLOAT_EQ(f->m_text_height, kSize);

    // Sizes and margins are given in pixels and stored in twips: 30 becomes 600 and the margin of
    // 2 becomes 40.
    tf->set_member("size", as_value(30));
    tf->set_member("align", as_value("center"));
    tf->set_member("leftMargin", as_value(2));
    tf->set_member("color", as_value(0x00FF00));
    tf->set_member("bold", as_value(true));
    astest::call_native(as_textfield_settextformat, f.get_ptr(), {format}, &env);
    EXPECT_FLOAT_EQ(f->m_text_height, 600);
    EXPECT_EQ(f->m_alignment, 2);
    EXPECT_FLOAT_EQ(f->m_left_margin, 40);
    EXPECT_EQ(f->m_color.m_g, 255);
    // Bold is a property of the font, so the field switches to a bold variant. Changing the shared
    // font instead would turn every other field that uses it bold.
    EXPECT_TRUE(f->m_font->m_bold);
    EXPECT_FALSE(font_->m_bold) << "the definition's font keeps its style";

    tf->set_member("align", as_value("CENTER"));
    // The alignment is moved away from centre first. Otherwise a rejected "CENTER" could not be
    // told from an accepted one.
    f->m_alignment = 1;
    astest::call_native(as_textfield_settextformat, f.get_ptr(), {format}, &env);
    EXPECT_EQ(f->m_alignment, 1) << "align names are exact";

    // Not a text field: nothing happens, no result.
    as_value none = astest::call_native(as_textfield_gettextformat, plain.to_object(), {}, &env);
    EXPECT_TRUE(none.is_undefined());
}

// Bound variables, focus and keys.

TEST_F(EditText, ABoundFieldShowsItsVariableAndTypingWritesItBack) {
    sw::EditText e;
    e.xMax = 4000;
    e.yMax = 400;
    e.fontId = 1;
    e.variable = "score";
    playtest::PlayedMovie m(placed_field_movie(e));
    auto* f = field_at_depth_1(m);
    ASSERT_NE(f, nullptr);
    m.clip()->set_member("score", as_value(12));
    // The variable is set from outside, and the field picks it up as the frame runs.
    m.frame();
    EXPECT_EQ(f->get_text(), "12");

    f->handle_event(event_id(event_id::SETFOCUS));
    // Focus has put the cursor at the end, so the key is appended to "12". The edit goes back to
    // the variable as a string, although the script had stored a number.
    f->handle_event(event_id(event_id::KEY_PRESS, '3'));
    as_value score;
    ASSERT_TRUE(m.clip()->get_member("score", &score));
    EXPECT_EQ(astest::text_of(score), "123");
    EXPECT_TRUE(score.is_string());

    // A variable that shortens the text keeps the cursor inside it.
    m.clip()->set_member("score", as_value("7"));
    // No frame runs between the write and this line: asking the field for its string is enough to
    // fetch the variable. The cursor stood at 3 and is pulled back to 1, the length of the new
    // text.
    EXPECT_EQ(rt_string(f->to_string()), "7");
    EXPECT_EQ(f->get_cursor(), 1);
    // Key 46 deletes behind the cursor and finds nothing at the end of the text. Key 8 then
    // removes the "7" before it.
    f->handle_event(event_id(event_id::KEY_PRESS, 46));
    f->handle_event(event_id(event_id::KEY_PRESS, 8));
    EXPECT_EQ(f->get_text(), "");
}

// One key press on "abc" from a given cursor, with the text and the cursor expected after it. The
// cursor is an offset in bytes from 0, before the first character, to the length of the text.
struct key_case {
    int cursor;
    int key;
    const char* text;
    int cursor_after;
};

TEST_F(EditText, KeysEditByByte) {
    // Key 8 deletes before the cursor and 46 behind it, while 37 and 39 step left and right. Keys
    // 38, 36 and 34 jump to the start, and 40, 33 and 35 to the end. At either end, a step or
    // deletion with nothing to act on changes nothing. Other keys here, 13 included, insert their
    // byte and move the cursor one on.
    const key_case cases[] = {
        {2, 8, "ac", 1},   {0, 8, "abc", 0},  {2, 37, "abc", 1},  {0, 37, "abc", 0},  {2, 38, "abc", 0},
        {2, 36, "abc", 0}, {2, 34, "abc", 0}, {3, 39, "abc", 3},  {1, 39, "abc", 2},  {0, 40, "abc", 3},
        {0, 33, "abc", 3}, {0, 35, "abc", 3}, {1, 46, "ac", 1},   {3, 46, "abc", 3},  {1, 'x', "axbc", 2},
        {3, 13, "abc\r", 4},
    };
    for (const key_case& c : cases) {
        auto def = definition(200);
        auto f = field(def.get_ptr());
        f->set_text_value(rt_string("abc"), false);
        f->handle_event(event_id(event_id::SETFOCUS));
        // The cursor is placed after the focus event, because gaining focus moves it to the end of
        // the text.
        f->set_cursor(c.cursor);
        // A key press reports false even when it has edited the text, so the result says nothing
        // about whether the key was used.
        EXPECT_FALSE(f->handle_event(event_id(event_id::KEY_PRESS, static_cast<std::uint8_t>(c.key))));
        EXPECT_EQ(f->get_text(), c.text) << c.key << " at " << c.cursor;
        EXPECT_EQ(f->get_cursor(), c.cursor_after) << c.key << " at " << c.cursor;
    }
    // The carriage return typed last is a line break.
    auto def = definition(200);
    auto f = field(def.get_ptr());
    f->set_text_value(rt_string("ab"), false);
    f->handle_event(event_id(event_id::SETFOCUS));
    f->handle_event(event_id(event_id::KEY_PRESS, 13));
    f->handle_event(event_id(event_id::KEY_PRESS, 'c'));
    // The return typed at the end shows as a new line once the next character gives that line a
    // glyph.
    EXPECT_EQ(runs_of(f.get_ptr()), (std::vector<std::string>{"0,1024:ab", "0,2048:c"}));
}

// The handlers are plain functions without a place for state, so they count in globals. A test has
// to zero them before it starts counting.
int s_set_focus_calls = 0;
int s_kill_focus_calls = 0;
void count_set_focus(const fn_call&) { s_set_focus_calls++; }
void count_kill_focus(const fn_call&) { s_kill_focus_calls++; }

TEST_F(EditText, FocusHandlersRunOnceAndReadOnlyFieldsIgnoreFocus) {
    auto def = definition(200);
    auto f = field(def.get_ptr());
    f->set_member("onSetFocus", astest::native_value(count_set_focus));
    f->set_member("onKillFocus", astest::native_value(count_kill_focus));
    s_set_focus_calls = s_kill_focus_calls = 0;
    EXPECT_TRUE(f->handle_event(event_id(event_id::SETFOCUS)));
    // Focusing a focused field again reports success but runs no handler and adds no second key
    // listener. Losing focus works the same way, and the listener count must return to 0 or the
    // field would go on receiving keys.
    EXPECT_TRUE(f->handle_event(event_id(event_id::SETFOCUS)));
    EXPECT_EQ(s_set_focus_calls, 1);
    EXPECT_TRUE(f->has_focus());
    EXPECT_EQ(played->root()->get_focus(), f.get_ptr());
    EXPECT_EQ(played->root()->get_key_listeners().size(), 1);
    EXPECT_TRUE(f->handle_event(event_id(event_id::KILLFOCUS)));
    EXPECT_TRUE(f->handle_event(event_id(event_id::KILLFOCUS)));
    EXPECT_EQ(s_kill_focus_calls, 1);
    EXPECT_FALSE(f->has_focus());
    EXPECT_EQ(played->root()->get_key_listeners().size(), 0);

    auto locked = definition(200);
    // A read-only field turns down both focus and keys with false. Its handler is the same
    // counting function, so the count staying at 1 shows that it never ran.
    locked->m_read_only = true;
    auto r = field(locked.get_ptr());
    r->set_member("onSetFocus", astest::native_value(count_set_focus));
    EXPECT_FALSE(r->handle_event(event_id(event_id::SETFOCUS)));
    EXPECT_FALSE(r->handle_event(event_id(event_id::KEY_PRESS, 'x')));
    EXPECT_EQ(s_set_focus_calls, 1);
    EXPECT_FALSE(r->has_focus());
}

TEST_F(EditText, HitTestsUseTheBoundsInTheParentsSpace) {
    auto def = definition(100, 50);
    auto f = field(def.get_ptr());
    matrix m;
    m.set(0, 2, 1000);
    f->set_matrix(m);
    // The points are twips in the parent's space. The field is 100 x 50 px, that is 2000 x 1000
    // twips, and moved right by 1000 it covers x from 1000 to 3000. The point at 999 just misses,
    // while both corners count as inside.
    EXPECT_EQ(f->find_mouse_target(1000, 0), f.get_ptr());
    EXPECT_EQ(f->find_mouse_target(3000, 1000), f.get_ptr()) << "edges included";
    EXPECT_EQ(f->find_mouse_target(999, 10), nullptr);
    // An invisible field takes no mouse, even for a point well inside its bounds.
    f->set_visible(false);
    EXPECT_EQ(f->find_mouse_target(1500, 10), nullptr);
}

TEST_F(EditText, PooledFieldsComeBackWithTheirDefaults) {
    auto def = definition(200);
    def->m_default_text = "abc";
    character* first;
    {
        auto f = field(def.get_ptr());
        f->set_text_value(rt_string("changed"), false);
        f->m_letter_spacing = 40;
        // Kept only to compare addresses later, which shows that the pool handed out the same
        // object. It is not dereferenced.
        first = f.get_ptr();
        played->player()->release_instance(f.get_ptr());
    }
    EXPECT_EQ(played->player()->get_pool_size(player::POOL_EDIT_TEXT), 1);
    auto again = field(def.get_ptr());
    EXPECT_EQ(again.get_ptr(), first);
    // A pooled field must not carry anything over from its last use: the text is the definition's
    // again and already laid out, and the letter spacing is back to 0.
    EXPECT_EQ(again->get_text(), "abc");
    EXPECT_FLOAT_EQ(again->m_letter_spacing, 0);
    EXPECT_EQ(texts_of(again.get_ptr()), std::vector<std::string>{"abc"});
}

// What a field asks of the render handler.
struct drawing_recorder : playtest::recording_handler {
    void fill_style_color(int side, rgba c) override {
        m_calls.push_back("fill " + std::to_string(side) + " " + colour(c));
    }
    void line_style_color(rgba c) override { m_calls.push_back("line " + colour(c)); }
    void line_style_width(float w) override { m_calls.push_back("width " + std::to_string(static_cast<int>(w))); }
    void draw_triangle_strip(const float* coords, int n) override { m_calls.push_back("strip " + points(coords, n)); }
    void draw_line_strip(const float* coords, int n) override { m_calls.push_back("lines " + points(coords, n)); }
    static std::string colour(rgba c) {
        return std::to_string(c.m_r) + "," + std::to_string(c.m_g) + "," + std::to_string(c.m_b) + "," + std::to_string(c.m_a);
    }
    static std::string points(const float* coords, int n) {
        std::string out;
        // The count is in points, so twice as many floats are read. Coordinates are cut to whole
        // twips, which keeps the expected strings short.
        for (int i = 0; i < 2 * n; i++) out += (i ? " " : "") + std::to_string(static_cast<int>(coords[i]));
        return out;
    }
};

TEST_F(EditText, BorderBackgroundAndCaretAreDrawnAndTextOnTopComesLast) {
    drawing_recorder handler;
    set_render_handler(&handler);
    character* ch = played->clip()->create_text_field(rt_string("f"), 1, 0, 0, 100, 50);
    auto* f = static_cast<edit_text_character*>(ch);
    f->get_definition()->m_border = true;
    f->m_background_color = rgba(1, 2, 3, 255);
    f->m_text_height = 300;
    // Focus is needed for the caret to be drawn. The field has no text, so the caret stands at x 0
    // and runs from 0 to the text height of 300.
    f->handle_event(event_id(event_id::SETFOCUS));
    smart_ptr<playtest::box_def> box(new playtest::box_def(played->player(), 0, 10, 0, 10));
    smart_ptr<character> b(box->create_character_instance(played->clip(), -1));
    rt_string name("box");
    b->set_name(&name);
    // The box stands at depth 2, above the field at depth 1. Normal order therefore draws it last,
    // and the text-on-top mode has to turn that round.
    played->clip()->get_display_list().add_display_object(b.get_ptr(), 2, true, nullptr, nullptr, nullptr, 0, 0);
    // The background is a strip of four corners, 2000 x 1000 twips. The border is a line of five
    // points that returns to its start, and the red caret comes last, over both.
    const std::vector<std::string> field_calls = {
        "fill 0 1,2,3,255", "strip 0 0 2000 0 0 1000 2000 1000", "line 0,0,0,255", "width 0",
        "lines 0 0 2000 0 2000 1000 0 1000 0 0", "line 255,0,0,255", "width 40", "lines 0 0 0 300"};
    auto drawn = [&] {
        handler.m_calls.clear();
        played->root()->display();
        std::vector<std::string> calls;
        // Drops the calls that frame a pass, so the lists compare only what the field and the box
        // draw.
        for (const std::string& c : handler.m_calls)
            if (c.rfind("begin", 0) != 0 && c != "end" && c.rfind("context", 0) != 0 && c.rfind("blend", 0) != 0)
                calls.push_back(c);
        return calls;
    };
    std::vector<std::string> in_order = field_calls;
    in_order.push_back("draw box");
    EXPECT_EQ(drawn(), in_order);
    // From here on the box is drawn before the whole field, background and border included,
    // although the field's depth is lower.
    played->root()->set_text_on_top(true);
    std::vector<std::string> on_top = {"draw box"};
    on_top.insert(on_top.end(), field_calls.begin(), field_calls.end());
    EXPECT_EQ(drawn(), on_top);
    // The handler is a local object, so the global pointer has to be cleared before the test
    // returns.
    set_render_handler(nullptr);
}

// The passes of the text filters, seen through the missing-glyph box each pass draws for "A":
// the box's offset from the plain pass and its colour.
struct box_recorder : render_handler {
    void set_matrix(const matrix& m) override { m_matrix = m; }
    void line_style_color(rgba c) override { m_colour = c; }
    void draw_line_strip(const float* coords, int n) override {
        // Only a closed outline of five points that starts at x 32 is taken as the glyph box.
        // Other lines are ignored.
        if (n != 5 || coords[0] != 32) return;
        // The first line's baseline lies at kSize, so subtracting it leaves the offset of the pass
        // alone: the plain pass reads "0,0". Rounding instead of cutting keeps float noise from
        // turning -20 into -19.
        m_boxes.push_back(std::to_string(static_cast<int>(std::lround(m_matrix.m_[0][2]))) + "," +
                          std::to_string(static_cast<int>(std::lround(m_matrix.m_[1][2] - kSize))) + " " +
                          drawing_recorder::colour(m_colour));
    }
    matrix m_matrix;
    rgba m_colour;
    std::vector<std::string> m_boxes;
};

filter text_filter(int type, std::uint32_t colour, float blur_x, float blur_y, float strength = 0, float distance = 0) {
    filter f;
    f.m_type = type;
    f.m_color = colour;
    f.m_blur_x = blur_x;
    f.m_blur_y = blur_y;
    f.m_strength = strength;
    f.m_distance = distance;
    return f;
}

// Each filter pass is moved back by its blur in twips: the glow's 3 and 1 pixels give -60,-20. Its
// strength of 5 gives an alpha of 127 in place of the colour's 255. The shadow keeps its own alpha
// 0x80 = 128 and adds its distance to x only: 4 * 20 - 2 * 20 = 40, while y is -3 * 20 = -60. The
// last filter in the list is drawn first and the plain text comes on top.
TEST_F(EditText, TextFiltersDrawTheirPassesInReverseOrderFromTheFieldOrItsNearestFilteredAncestor) {
    const filter shadow = text_filter(filter::DROP_SHADOW, 0x80112233u, 2, 3, 0, 4);
    const filter glow = text_filter(filter::GLOW, 0xFF00FF00u, 3, 1, 5);
    // These three draw nothing, each for its own reason: a strength of 0, a type that is not a
    // text pass, and a blur of 0 in both directions.
    const filter faint_glow = text_filter(filter::GLOW, 0xFF00FF00u, 3, 1, 0);
    const filter other_kind = text_filter(5, 0xFFFFFFFFu, 1, 1, 10);
    const filter no_blur = text_filter(filter::BLUR, 0, 0, 0);
    const filter blur = text_filter(filter::BLUR, 0, 1, 2);
    struct Case {
        const char* what;
        std::vector<filter> own;
        std::vector<filter> parents;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"no filters: the plain pass", {}, {}, {"0,0 0,0,0,255"}},
        {"glow alpha from the strength, shadow offset by the distance, silent filters skipped",
         {shadow, glow, faint_glow, other_kind, no_blur},
         {},
         {"-60,-20 0,255,0,127", "40,-60 17,34,51,128", "0,0 0,0,0,255"}},
        {"a blur pass replaces the plain pass", {blur}, {}, {"-20,-40 0,0,0,255"}},
        {"the parent's filters when the field has none", {}, {glow}, {"-60,-20 0,255,0,127", "0,0 0,0,0,255"}},
        {"the field's own filters before its parent's", {blur}, {glow}, {"-20,-40 0,0,0,255"}},
    };
    box_recorder handler;
    set_render_handler(&handler);
    for (const Case& c : cases) {
        effect own, parents;
        for (const filter& f : c.own) own.m_filters.push_back(f);
        for (const filter& f : c.parents) parents.m_filters.push_back(f);
        // The clip is the parent in all cases, so its effect is set every time, also when it is
        // empty. Filters left from the case before would otherwise reach a field that has none of
        // its own.
        played->clip()->set_effect(parents);
        auto def = definition(200);
        auto f = field(def.get_ptr());
        f->set_effect(own);
        f->set_text_value(rt_string("A"), false);
        // Cleared right before the draw, so the list holds the passes of this one display call.
        handler.m_boxes.clear();
        f->display();
        EXPECT_EQ(handler.m_boxes, c.boxes) << c.what;
    }
    played->clip()->set_effect(effect());
    set_render_handler(nullptr);
}

// HTML text.

struct html_case {
    const char* name;
    const char* html;
    std::vector<std::string> runs; // text/size/rrggbb/bold/underline of the runs with glyphs
};

// Turns each run with glyphs into one readable string. Bold and italic are read from the run's
// font, because a style tag switches the font, while the underline is a flag of the run itself.
std::vector<std::string> styled_runs(const edit_text_character* field) {
    std::vector<std::string> out;
    for (const glyph_run& r : field->get_runs()) {
        const std::string text = run_text(r);
        if (text.empty()) continue;
        // Six hex digits and the closing zero fit into the eight bytes.
        char colour[8];
        std::snprintf(colour, sizeof colour, "%02x%02x%02x", r.m_color.m_r, r.m_color.m_g, r.m_color.m_b);
        std::string line = text + "/" + std::to_string(static_cast<int>(r.m_height)) + "/" + colour;
        if (r.m_font && r.m_font->m_bold) line += "/b";
        if (r.m_font && r.m_font->m_italic) line += "/i";
        if (r.m_underline) line += "/u";
        out.push_back(line);
    }
    return out;
}

TEST_F(EditText, HtmlTagsSetTheStyleOfTheirText) {
    // The colour stands at the front of this tag and the size behind 600 spaces. Cut at 511
    // characters, the tag keeps its colour and loses the size, so the text is red and still 240
    // high.
    const std::string long_tag = "<font color='#ff0000'" + std::string(600, ' ') + "size='40'>x";
    // The base height is 240 twips and sizes in tags are pixels. '+2' gives 240 + 40 = 280, '-2'
    // gives 200, '50%' gives 120 and a plain '30' gives 600. For '#f0zz' the two z count as zero
    // digits, so the value is 0xf000, that is 00f000. A closing tag is not matched by name: it
    // takes back the latest style, whichever tag had set it.
    const html_case cases[] = {
        {"paragraphs: the first adds no line feed", "<p>a</p><p>b</p>", {"a/240/000000", "b/240/000000"}},
        {"font colour", "<font color='#ff0000'>x</font>y", {"x/240/ff0000", "y/240/000000"}},
        {"a colour as a number", "<font color=\"255\">x", {"x/240/0000ff"}},
        {"any closing tag pops", "<b>x</i>y", {"x/240/000000/b", "y/240/000000"}},
        {"size plus", "<font size='+2'>x", {"x/280/000000"}},
        {"size percent", "<font size='50%'>x", {"x/120/000000"}},
        {"size zero keeps the top", "<font size='0'>x", {"x/240/000000"}},
        {"size minus", "<font size='-2'>x", {"x/200/000000"}},
        {"capital tags are unknown but their closing tag pops", "<u><FONT color='#ff0000'>x</FONT>y",
         {"x/240/000000/u", "y/240/000000"}},
        {"italic and underline", "<i><u>x", {"x/240/000000/i/u"}},
        {"an unterminated tag ends the layout", "a < b", {"a /240/000000"}},
        {"only nbsp is an entity", "&amp;a&nbsp;b", {"&amp;a b/240/000000"}},
        {"sizes saturate", "<font size='+99999999999'>x", {"x/65535/000000"}},
        {"hex colours saturate", "<font color='#1234567890ff'>x", {"x/240/ffffff"}},
        {"non-hex characters take a place", "<font color='#f0zz'>x", {"x/240/00f000"}},
        {"a tag is cut at 511 characters", long_tag.c_str(), {"x/240/ff0000"}},
        {"broken quoting keeps the attributes before it", "<font size='30' color=\"#ff0000>x", {"x/600/000000"}},
        {"a last character after a tag is laid out", "<b>x", {"x/240/000000/b"}},
        {"unknown tags and attributes are ignored", "<span a='1'>x<br/>y", {"x/240/000000", "y/240/000000"}},
    };
    for (const html_case& c : cases) {
        // The field is wide enough that none of these short texts wraps, so a new run comes from a
        // tag or a line break.
        auto def = definition(2000);
        def->m_text_height = 240;
        auto f = field(def.get_ptr());
        f->set_text_value(rt_string(c.html), true);
        EXPECT_EQ(styled_runs(f.get_ptr()), c.runs) << c.name;
    }
}

TEST_F(EditText, TheStyleStackStopsAtThePlayersLimit) {
    played->player()->set_html_style_limit(3);
    auto def = definition(2000);
    def->m_text_height = 240;
    auto f = field(def.get_ptr());
    f->set_text_value(rt_string("<u><b><i>x</i></b>y</u>z"), true);
    // The base style, underline and bold fill the three places, so the italic tag is refused and x
    // is only bold and underlined. Closing tags still pop: </i> takes the bold and </b> the
    // underline, which leaves y plain. The last </u> finds only the base style and leaves it in
    // place.
    EXPECT_EQ(styled_runs(f.get_ptr()), (std::vector<std::string>{"x/240/000000/b/u", "y/240/000000", "z/240/000000"}));
    played->player()->set_html_style_limit(256);
    std::string deep;
    for (int i = 0; i < 5000; i++) deep += "<u>";
    // Far more tags than places: the styles stop at the limit, and the text behind them is still
    // laid out with the underline reached.
    f->set_text_value(rt_string((deep + "x").c_str()), true);
    EXPECT_EQ(styled_runs(f.get_ptr()), std::vector<std::string>{"x/240/000000/u"});
}

// A style tag costs the same whatever the font: its variant shares the font's tables, a tag that
// changes nothing keeps the font, and a tag past the full stack makes none.
TEST_F(EditText, StyleTagsMakeVariantsThatShareTheFontsTables) {
    auto def = definition(2000);
    def->m_text_height = 240;
    auto f = field(def.get_ptr());
    f->set_text_value(rt_string("<b>ab<i>c</i></b><font face='Other'>d</font>"), true);
    std::vector<const font*> fonts;
    for (const glyph_run& r : f->get_runs())
        if (!r.m_glyphs.empty()) fonts.push_back(r.m_font.get_ptr());
    ASSERT_EQ(fonts.size(), 3u);
    for (const font* variant : fonts) {
        EXPECT_NE(variant, font_.get_ptr());
        // The italic font is made from the bold one, yet its tables lead straight to the movie's
        // font. Lookups therefore do not grow longer with nesting.
        EXPECT_EQ(&variant->tables(), font_.get_ptr()) << "a variant of a variant still looks up the movie's font";
        EXPECT_TRUE(variant->m_advances.empty()) << "no copy of the advances";
        EXPECT_EQ(variant->get_glyph_index('c'), font_->get_glyph_index('c'));
    }
    EXPECT_TRUE(fonts[1]->m_bold && fonts[1]->m_italic);
    EXPECT_EQ(fonts[2]->m_name, "Other");
    EXPECT_FALSE(font_->m_bold || font_->m_italic);
    EXPECT_EQ(font_->m_name, "Test");
    // The advances come from the shared tables.
    EXPECT_EQ(styled_runs(f.get_ptr()), (std::vector<std::string>{"ab/240/000000/b", "c/240/000000/b/i", "d/240/000000"}));

    // Each text repeats its tag 3000 times without closing it. Bold on bold and an equal face
    // change nothing, so one font serves all the runs. With a limit of 4, the base style leaves
    // room for three faces, and the other 2997 make no font.
    const struct {
        const char* name;
        std::string html;
        int limit;
        std::size_t fonts; // distinct fonts of the runs
    } cases[] = {
        {"bold inside bold keeps the bold font", [] { std::string t; for (int i = 0; i < 3000; i++) t += "<b>x"; return t; }(), 256, 1},
        {"the same face again keeps the font", [] { std::string t; for (int i = 0; i < 3000; i++) t += "<font face='F'>x"; return t; }(), 256, 1},
        {"faces past the full stack make no font",
         [] { std::string t; for (int i = 0; i < 3000; i++) t += "<font face='f" + std::to_string(i) + "'>x"; return t; }(), 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        played->player()->set_html_style_limit(c.limit);
        f->set_text_value(rt_string(c.html.c_str()), true);
        std::vector<const font*> seen;
        std::size_t glyphs = 0;
        for (const glyph_run& r : f->get_runs()) {
            glyphs += r.m_glyphs.size();
            if (!r.m_glyphs.empty() && std::find(seen.begin(), seen.end(), r.m_font.get_ptr()) == seen.end())
                seen.push_back(r.m_font.get_ptr());
        }
        // Tags refused by the full stack must not swallow their text: every one of the 3000
        // characters is placed.
        EXPECT_EQ(glyphs, 3000u);
        EXPECT_EQ(seen.size(), c.fonts);
    }
    // The limit belongs to the player rather than the field, so it is set back after the last case
    // used 4.
    played->player()->set_html_style_limit(256);
}

TEST_F(EditText, ReadingATagFillsItsAttributes) {
    struct tag_case {
        const char* tag;
        bool ok;
        std::vector<std::pair<const char*, const char*>> attributes;
    };
    // The tag is passed without its angle brackets, and its own name is stored under the key
    // "name", so an attribute called name overwrites it. A space before the equals sign loses the
    // attribute's name, which leaves the value under an empty key. A repeated attribute keeps its
    // last value. An unquoted or unclosed value makes the read fail, but what was read before it
    // stays in the table.
    const tag_case cases[] = {
        {"font face='Arial' size=\"12\"", true, {{"name", "font"}, {"face", "Arial"}, {"size", "12"}}},
        {"/font", false, {}},
        {"br/", true, {{"name", "br"}}},
        {"img src = 'a'", true, {{"name", "img"}, {"", "a"}}},
        {"a='1'", true, {{"a", "1"}}},
        {"p name='q'", true, {{"name", "q"}}},
        {"font color='#ff0000", false, {{"name", "font"}}},
        {"font color=red", false, {{"name", "font"}}},
        {"font size='1' size='2'", true, {{"size", "2"}}},
    };
    for (const tag_case& c : cases) {
        html_attributes table;
        EXPECT_EQ(read_html_tag(c.tag, static_cast<int>(std::strlen(c.tag)), &table), c.ok) << c.tag;
        for (auto [key, value] : c.attributes) {
            const rt_string* found = table.get(key);
            // A missing key gives null, so the check has to stop the test before the value is
            // read.
            ASSERT_NE(found, nullptr) << c.tag << " " << key;
            EXPECT_EQ(*found, value) << c.tag << " " << key;
        }
    }
    // Parsing skips leading spaces, takes a sign and stops at the first character that is no
    // digit; without digits the result is 0. Values out of range stick at the limits of int. The
    // smallest one is written as a subtraction, since 2147483648 does not fit an int literal.
    const std::pair<const char*, int> numbers[] = {{"12", 12}, {" -7px", -7}, {"+3", 3}, {"x", 0}, {"", 0},
                                                   {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (auto [text, value] : numbers) EXPECT_EQ(html_number(text), value) << text;
}

// A bitmap of a given size (the null render handler's bitmaps have none).
struct sized_bitmap : bitmap_info {
    sized_bitmap(int w, int h) : m_w(w), m_h(h) {}
    int get_width() const override { return m_w; }
    int get_height() const override { return m_h; }
    int m_w, m_h;
};

TEST_F(EditText, ImagesStandOnTheBaselineAtTheirOwnOrGivenSize) {
    smart_ptr<bitmap_character> picture(new bitmap_character(played->player(), new sized_bitmap(8, 6)));
    // The name in an img tag is looked up among the movie's exports, so the bitmap has to be
    // published before the text is set.
    played->def()->publish_export("pic", picture.get_ptr());
    auto def = definition(2000);
    def->m_text_height = 240;
    auto f = field(def.get_ptr());
    f->set_text_value(rt_string("a<img src='pic' width='0' height='0'>b<img src='pic' width='20' height='30'>"
                                "<img src='none'>"),
                      true);
    int images = 0;
    for (const glyph_run& r : f->get_runs()) {
        for (const placed_glyph& g : r.m_glyphs) {
            if (g.m_kind != placed_glyph::KIND_IMAGE) continue;
            images++;
            // An image stands in a run of its own that uses no font. The run's height of 1024
            // makes the scale 1, so the sizes stored with the glyph are plain twips.
            EXPECT_FALSE(r.m_uses_font);
            EXPECT_FLOAT_EQ(r.m_height, 1024);
            EXPECT_EQ(g.m_code, 0xFFFF);
            if (images == 1) {
                // A width and height of 0 mean the bitmap's own size: 8 x 6 pixels are 160 x 120
                // twips. The run begins after the "a", which takes 46.875 twips at this text
                // height.
                EXPECT_FLOAT_EQ(g.m_width_fraction, 160);
                EXPECT_FLOAT_EQ(g.m_height_fraction, 120);
                EXPECT_FLOAT_EQ(r.m_x_offset, kAdvance * 240 / 1024);
            } else {
                EXPECT_FLOAT_EQ(g.m_advance, 400);
                EXPECT_FLOAT_EQ(g.m_height_fraction, 600);
                // The taller image lowers the line it stands on.
                EXPECT_FLOAT_EQ(r.m_y_offset, 600);
            }
        }
    }
    EXPECT_EQ(images, 2) << "a missing image inserts nothing";
    // All runs of a line share one baseline. The second image is 30 * 20 = 600 twips tall, so the
    // text before it moves down to 600 as well.
    EXPECT_FLOAT_EQ(f->get_runs()[0].m_y_offset, 600);
}

// The game's image loader: asked with the tag's name and size for images the movie lacks.
std::vector<std::string> s_loader_calls;
zorvik::video::ITexture* game_image(const char* name, int w, int h) {
    s_loader_calls.push_back(std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h));
    // The address is a made-up mark for "found" and is never dereferenced: the handler below only
    // stores it. For any other name null says that there is no such image.
    return std::string(name) == "game_icon" ? reinterpret_cast<zorvik::video::ITexture*>(0x1000) : nullptr;
}

// Makes the loader's textures into bitmaps of 10 x 5 pixels.
struct texture_handler : render_handler {
    bitmap_info* create_bitmap_info_texture(zorvik::video::ITexture* texture) override {
        m_textures.push_back(texture);
        return new sized_bitmap(10, 5);
    }
    std::vector<zorvik::video::ITexture*> m_textures;
};

TEST_F(EditText, InlineImagesTheMovieLacksComeFromTheGamesImageLoader) {
    smart_ptr<bitmap_character> picture(new bitmap_character(played->player(), new sized_bitmap(8, 6)));
    played->def()->publish_export("pic", picture.get_ptr());
    texture_handler handler;
    set_render_handler(&handler);
    // The loader and the handler are both installed before the text is set, because images are
    // fetched during layout.
    set_bitmap_substitution_callback(game_image);
    s_loader_calls.clear();
    auto def = definition(2000);
    def->m_text_height = 240;
    auto f = field(def.get_ptr());
    f->set_text_value(rt_string("<img src='game_icon' width='0' height='0'><img src='game_icon' width='4' height='3'>"
                                "<img src='pic'><img src='unknown' width='7'>"),
                      true);
    std::vector<std::string> images;
    for (const glyph_run& r : f->get_runs())
        for (const placed_glyph& g : r.m_glyphs)
            if (g.m_kind == placed_glyph::KIND_IMAGE)
                images.push_back(std::to_string(static_cast<int>(g.m_width_fraction)) + "x" +
                                 std::to_string(static_cast<int>(g.m_height_fraction)));
    // The loader's own size when the tag gives none; the movie's bitmap without asking the loader.
    EXPECT_EQ(images, (std::vector<std::string>{"200x100", "80x60", "160x120"}));
    // A size the tag leaves out is passed as 0, as in "unknown 7x0". "pic" is missing from the
    // calls because the movie's own export is found first.
    EXPECT_EQ(s_loader_calls, (std::vector<std::string>{"game_icon 0x0", "game_icon 4x3", "unknown 7x0"}));
    // One texture for each "game_icon" tag: the second tag asks again with its own size. "unknown"
    // gave null, so it never reached the handler.
    EXPECT_EQ(handler.m_textures.size(), 2u);

    // Without a render handler the loader's texture cannot become a bitmap: nothing is placed.
    set_render_handler(nullptr);
    f->set_text_value(rt_string("<img src='game_icon' width='4' height='3'>"), true);
    for (const glyph_run& r : f->get_runs()) EXPECT_TRUE(r.m_glyphs.empty());
    // The callback is global, so it is taken out again for the tests that follow.
    set_bitmap_substitution_callback(nullptr);
}

// Selection, TextFormat and the network classes.

TEST_F(EditText, TextFormatTakesItsArgumentsByPosition) {
    as_environment env(played->player());
    as_value none = astest::call_native(as_global_textformat_ctor, nullptr, {}, &env);
    ASSERT_TRUE(none.to_object() && none.to_object()->is(AS_TEXT_FORMAT));
    // Without arguments the object has none of the members, which is different from members
    // holding undefined. Passing null for the result only asks whether the member exists.
    for (int i = 0; i < text_format_member_count; i++)
        EXPECT_FALSE(none.to_object()->get_member(text_format_member_name(i), nullptr)) << i;

    as_value two = astest::call_native(as_global_textformat_ctor, nullptr, {as_value("Arial"), as_value(12)}, &env);
    as_value v;
    ASSERT_TRUE(two.to_object()->get_member("font", &v));
    EXPECT_EQ(astest::text_of(v), "Arial");
    ASSERT_TRUE(two.to_object()->get_member("size", &v));
    EXPECT_TRUE(v.is_number());
    EXPECT_EQ(v.to_number(), 12);
    // Only the positions that were given become members, and the value keeps its type: the size is
    // still a number.
    EXPECT_FALSE(two.to_object()->get_member("bold", nullptr));

    std::vector<as_value> args;
    // One argument more than the 13 known members. The extra one has no name to go to and is
    // ignored.
    for (int i = 0; i < 14; i++) args.push_back(as_value(i));
    // Pushed from last to first, so the first argument ends on top of the stack, at the index that
    // is handed to the call.
    for (int i = 13; i >= 0; i--) env.push(args[i]);
    as_value all;
    fn_call call(&all, nullptr, nullptr, &env, 14, env.get_top_index(), "TextFormat");
    as_global_textformat_ctor(call);
    env.drop(14);
    const char* names[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target", "align",
                           "leftMargin", "rightMargin", "indent", "leading"};
    for (int i = 0; i < 13; i++) {
        // The names are in the order of the constructor's arguments, so member i holds the value
        // i. Past the last name the function returns null.
        EXPECT_STREQ(text_format_member_name(i), names[i]);
        ASSERT_TRUE(all.to_object()->get_member(names[i], &v)) << names[i];
        EXPECT_EQ(v.to_number(), i) << names[i];
    }
    EXPECT_EQ(text_format_member_name(13), nullptr);
}

TEST_F(EditText, NetworkClassesPlayNothing) {
    as_environment env(played->player());
    as_value connection = astest::call_native(as_global_netconnection_ctor, nullptr, {}, &env);
    as_object* c = connection.to_object();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->is(AS_NET_CONNECTION));
    as_value connect;
    ASSERT_TRUE(c->get_member("connect", &connect));
    // Only a call with exactly one null argument succeeds. An undefined value, no argument, an
    // address or two arguments all give false.
    EXPECT_TRUE(astest::call_native(as_netconnection_connect, c, {as_value(nullptr)}, &env).to_bool());
    EXPECT_FALSE(astest::call_native(as_netconnection_connect, c, {as_value()}, &env).to_bool());
    EXPECT_FALSE(astest::call_native(as_netconnection_connect, c, {}, &env).to_bool());
    EXPECT_FALSE(astest::call_native(as_netconnection_connect, c, {as_value("rtmp://x")}, &env).to_bool());
    EXPECT_FALSE(astest::call_native(as_netconnection_connect, c, {as_value(nullptr), as_value(nullptr)}, &env).to_bool());

    log.clear();
    as_value stream = astest::call_native(as_global_netstream_ctor, nullptr, {connection}, &env);
    // Creating a stream yields no object, only undefined and a single error line, even with a
    // valid connection as the argument.
    EXPECT_TRUE(stream.is_undefined());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].error);
    EXPECT_EQ(log.lines()[0].text, "video requires FFMPEG library\n");
}

int s_clip_focus_calls = 0;
void count_clip_focus(const fn_call&) { s_clip_focus_calls++; }

TEST_F(EditText, SetFocusRunsTheClipsHandler) {
    sw::Movie mv;
    sw::Timeline empty;
    // The sprite holds nothing but one empty frame, which is enough for a clip that can be found
    // by name and given a handler.
    empty.showFrame();
    mv.defineSprite(1, empty);
    sw::PlaceObject place;
    place.depth = 1;
    place.characterId = 1;
    place.name = "panel";
    mv.placeObject2(place);
    mv.showFrame();
    mv.end();
    playtest::PlayedMovie m(mv);
    sprite_instance* panel = m.child("panel");
    ASSERT_NE(panel, nullptr);
    panel->set_member("onSetFocus", astest::native_value(count_clip_focus));
    as_object* selection = nullptr;
    as_value v;
    ASSERT_TRUE(m.player()->get_global()->get_member("Selection", &v));
    selection = v.to_object();
    ASSERT_TRUE(selection && selection->is(AS_SELECTION));
    as_environment env(m.player());
    // "panel" is a path relative to the environment's target, so the target has to be the clip
    // that contains it.
    env.set_target(m.clip());
    s_clip_focus_calls = 0;
    EXPECT_TRUE(astest::call_native(as_selection_setfocus, selection, {as_value("panel")}, &env).to_bool());
    EXPECT_EQ(s_clip_focus_calls, 1);
    EXPECT_FALSE(astest::call_native(as_selection_setfocus, selection, {as_value("missing")}, &env).to_bool());
    EXPECT_FALSE(astest::call_native(as_selection_setfocus, selection, {}, &env).to_bool());
    // The path is good here, but the call is made on a clip instead of the Selection object and is
    // refused. As in the other failing calls, the handler does not run.
    EXPECT_FALSE(astest::call_native(as_selection_setfocus, m.clip(), {as_value("panel")}, &env).to_bool());
    EXPECT_EQ(s_clip_focus_calls, 1);
}

TEST_F(EditText, TheGlobalObjectOffersTheTextClasses) {
    as_object* global = played->player()->get_global();
    for (const char* name : {"TextField", "TextFormat", "Selection", "NetStream", "NetConnection"})
        EXPECT_TRUE(global->get_member(name, nullptr)) << name;
    as_environment env(played->player());
    // The constructor makes a field with no parent and no place on a display list. It still has to
    // answer to all its base types and keep its text.
    as_value made = astest::call_native(as_global_textfield_ctor, nullptr, {}, &env);
    as_object* field = made.to_object();
    ASSERT_TRUE(field && field->is(AS_EDIT_TEXT) && field->is(AS_CHARACTER) && field->is(AS_OBJECT));
    field->set_member("text", as_value("made"));
    as_value text;
    ASSERT_TRUE(field->get_member("text", &text));
    EXPECT_EQ(astest::text_of(text), "made");

    // createTextField places a real field.
    character* placed = played->clip()->create_text_field(rt_string("label"), 5, 10, 20, 100, 30);
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->is(AS_EDIT_TEXT));
    rect b;
    static_cast<edit_text_character*>(placed)->get_definition()->get_bound(&b);
    // The bounds are in the field's own space: 100 x 30 pixels are 2000 x 600 twips, and the
    // position 10, 20 is not part of them.
    EXPECT_FLOAT_EQ(b.m_x_max, 2000);
    EXPECT_FLOAT_EQ(b.m_y_max, 600);
}

} // namespace edit_text_test
