// Fonts read whole from writer-made movies (glyph shapes, code tables, layout, kerning, font
// infos, alignment zones) with the glyph lookup order, and static text drawn through a
// recording render handler: pen and baseline, scale, colours, missing glyphs, underlines.
#include "Externals/SwfPlayer/PlayTestSupport.h"
#include "Externals/SwfPlayer/SwfTestSupport.h"

#include "swfplayer/character.h"
#include "swfplayer/font.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/glyph_run.h"
#include "swfplayer/player_context.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/text_definition.h"

#include "swf/SwfFonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace font_text_test {

using namespace swfplayer;
namespace sw = qxtools::swf;

// A square glyph of side 400 units standing on the baseline.
std::vector<sw::ShapeRecord> squareGlyph() {
    // The outline starts at the top left corner and goes right, down, left and back up, so it
    // closes on its start. y grows downward, which puts -400 above the baseline at 0.
    sw::Shape s;
    s.move(0, -400).style(1, std::nullopt, std::nullopt).straight(400, 0).straight(0, 400).straight(-400, 0).straight(0, -400);
    return s.records;
}

// The wide flag switches the code width and the offset width together, and swaps the third code
// for 0x263A, which does not fit in one byte. The three advances differ so that a lookup giving
// the wrong glyph shows up, and the two kerning pairs differ by order and sign for the same
// reason.
sw::FontDesc threeGlyphFont(bool wide) {
    sw::FontDesc f;
    f.name = "DejaVu Sans";
    f.wideCodes = wide;
    f.wideOffsets = wide;
    f.layout = true;
    f.ascent = 900;
    f.descent = 200;
    f.leading = 40;
    f.glyphs = {{'A', squareGlyph(), 600}, {'B', squareGlyph(), 700}, {wide ? 0x263A : 'C', squareGlyph(), 800}};
    f.kerning = {{'A', 'B', -50}, {'B', 'A', 30}};
    return f;
}

font* loadFont(playtest::PlayedMovie& played, int id) { return played.def()->get_font(id); }

// Puts the caller's definition tags ahead of the only frame, so they have been read by the time
// that frame is complete.
sw::Movie fontMovie(const std::function<void(sw::Movie&)>& tags) {
    sw::Movie mv;
    tags(mv);
    mv.showFrame();
    mv.end();
    return mv;
}

TEST(FontRecords, CodeTablesLayoutAndKerning) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        const sw::FontDesc desc = threeGlyphFont(wide);
        playtest::PlayedMovie played(fontMovie([&](sw::Movie& mv) { sw::defineFontFull(mv, 5, desc, sw::TAG_DEFINE_FONT2); }));
        font* f = loadFont(played, 5);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::string(f->m_name.c_str()), "DejaVu Sans");
        EXPECT_EQ(f->get_glyph_count(), 3);
        for (int i = 0; i < 3; i++) EXPECT_NE(f->get_glyph_shape(i), nullptr) << i;
        // Index 3 is one past the last glyph and has to answer null rather than read beyond the
        // array.
        EXPECT_EQ(f->get_glyph_shape(3), nullptr);
        EXPECT_EQ(f->m_ascent, 900);
        EXPECT_EQ(f->m_descent, 200);
        EXPECT_EQ(f->m_leading, 40);
        const int third = wide ? 0x263A : 'C';
        struct Lookup {
            int code, index;
            float advance;
        };
        // The size 12 passed to the lookup does not scale the result: the layout's advance, such
        // as 600 for A, comes back in font units.
        for (Lookup l : {Lookup{'A', 0, 600}, Lookup{'B', 1, 700}, Lookup{third, 2, 800}}) {
            glyph_info g;
            ASSERT_TRUE(f->get_glyph(&g, l.code, 12)) << l.code;
            EXPECT_EQ(g.m_glyph_index, l.index);
            EXPECT_EQ(g.m_advance, l.advance);
        }
        glyph_info none;
        // After a failed lookup the result still reads as index -1 with an advance of 512, so a
        // caller that goes on with it has a width to move the pen by.
        EXPECT_FALSE(f->get_glyph(&none, 'Z', 12));
        EXPECT_EQ(none.m_glyph_index, -1);
        EXPECT_EQ(none.m_advance, 512);
        // A pair is looked up in order: A then B gives -50, B then A gives 30, and a pair without
        // an entry gives 0.
        EXPECT_EQ(f->get_kerning_adjustment('A', 'B'), -50);
        EXPECT_EQ(f->get_kerning_adjustment('B', 'A'), 30);
        EXPECT_EQ(f->get_kerning_adjustment('A', 'A'), 0);
        // No providers: the em square and line height of a font without a face.
        EXPECT_EQ(f->get_em_size(), 1);
        EXPECT_EQ(f->get_line_height(), 0);
    }
}

TEST(FontRecords, ShapesNotEndingAtTheCodeTableStopTheFontThere) {
    sw::FontDesc desc = threeGlyphFont(false);
    desc.codeTableOffset = 9; // inside the first glyph's shape
    // A second, well-formed font follows the broken one, to show that reading goes on from the end
    // of the tag and not from where the first font stopped.
    playtest::PlayedMovie played(fontMovie([&](sw::Movie& mv) {
        sw::defineFontFull(mv, 5, desc, sw::TAG_DEFINE_FONT2);
        sw::defineFontFull(mv, 6, threeGlyphFont(false), sw::TAG_DEFINE_FONT2);
    }));
    font* f = loadFont(played, 5);
    ASSERT_NE(f, nullptr);
    // The three glyphs stay, but the codes, layout and kerning that come after the shapes are
    // never read. Lookups by code therefore fail, and the metrics remain 0.
    EXPECT_EQ(f->get_glyph_count(), 3);
    glyph_info g;
    EXPECT_FALSE(f->get_glyph(&g, 'A', 12)) << "no code table";
    EXPECT_EQ(f->m_ascent, 0);
    EXPECT_EQ(f->get_kerning_adjustment('A', 'B'), 0);
    // The next tag reads normally.
    ASSERT_NE(loadFont(played, 6), nullptr);
    EXPECT_TRUE(loadFont(played, 6)->get_glyph(&g, 'A', 12));
}

TEST(FontRecords, DefineFontTakesItsCodesFromFontInfo) {
    for (int infoTag : {sw::TAG_DEFINE_FONT_INFO, sw::TAG_DEFINE_FONT_INFO2}) {
        sw::FontDesc desc = threeGlyphFont(false);
        desc.name = "Info Name";
        desc.bold = true;
        playtest::PlayedMovie played(fontMovie([&](sw::Movie& mv) {
            // DefineFont holds outlines only. The name, the bold flag and the codes come from the
            // font info tag, which finds its font by the shared id 7 and so has to come second.
            sw::defineFontFull(mv, 7, desc, sw::TAG_DEFINE_FONT);
            sw::defineFontInfoFull(mv, 7, desc, infoTag);
        }));
        font* f = loadFont(played, 7);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->get_glyph_count(), 3);
        EXPECT_NE(f->get_glyph_shape(2), nullptr);
        EXPECT_EQ(std::string(f->m_name.c_str()), "Info Name");
        EXPECT_TRUE(f->m_bold);
        // Codes are matched to glyphs by position: B is the second code in the info tag and so
        // belongs to glyph 1.
        EXPECT_EQ(f->get_glyph_index('B'), 1);
        EXPECT_EQ(f->get_glyph_index('C'), 2);
    }
}

TEST(FontRecords, HostileCountsStayInsideTheirTags) {
    // A DefineFont2 claiming 60,000 glyphs in a few bytes, and kerning beyond the tag.
    sw::SwfBuffer b;
    // Written by hand because the count must disagree with the data: id 9, a flags byte, a
    // language byte, the one-letter name X, then the count 60000 with just two 16-bit values
    // behind it.
    b.u16(9);
    b.u8(0x80);
    b.u8(1);
    b.u8(1);
    b.u8('X');
    b.u16(60000);
    b.u16(4);
    b.u16(4);
    // Made before the movie, so that it is already listening while the tag is read.
    swftest::LogRecorder log;
    playtest::PlayedMovie played(fontMovie([&](sw::Movie& m) { m.raw(sw::TAG_DEFINE_FONT2, b.bytes()); }));
    font* f = loadFont(played, 9);
    ASSERT_NE(f, nullptr);
    // The font still exists under its id, but its glyph count is bounded by what the tag could
    // hold and not by the 60000 it claims.
    EXPECT_LE(f->get_glyph_count(), 1);
    EXPECT_TRUE(log.contains("glyphs do not fit their tag"));
}

// ---- TrueType advances and alignment zones ----

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Resolves the one name DejaVu Sans to a fixed file for as long as the object lives. The lookup is
// global, so the destructor removes it; otherwise later tests would find a TrueType face where
// they expect none. The font file has to be installed at that path.
struct DejaVuLookup {
    DejaVuLookup() {
        set_font_file_lookup([](const char* name, bool, bool, char* path, int size) {
            if (std::string(name) != "DejaVu Sans") return false;
            // snprintf cuts the path to the caller's buffer and ends it with a zero.
            std::snprintf(path, static_cast<std::size_t>(size), "%s", kDejaVu);
            return true;
        });
    }
    ~DejaVuLookup() { set_font_file_lookup(nullptr); }
};

// Every call a draw or state change, as text.
struct RecordingHandler : render_handler {
    std::vector<std::string> calls;
    std::vector<matrix> matrices;
    std::vector<rgba> lineColors;
    std::vector<std::vector<float>> lines;
    struct Bitmap {
        rect coords, uv;
        rgba color;
    };
    std::vector<Bitmap> bitmaps;
    int fills = 0;
    // Matrices from here and from draw_bitmap go into one list in call order, so an outline glyph
    // and a bitmap glyph can both be found by their pen position.
    void set_matrix(const matrix& m) override { matrices.push_back(m); }
    void line_style_color(rgba c) override { lineColors.push_back(c); }
    // n counts points, and each point is an x and a y, so 2 * n floats are copied. The copy lets
    // the tests look at the line after the call has returned.
    void draw_line_strip(const float* coords, int n) override { lines.emplace_back(coords, coords + 2 * n); }
    // Triangles are only counted: how a shape is cut into strips or lists is left open, and the
    // tests ask for a minimum number of fills.
    void draw_triangle_strip(const float*, int) override { fills++; }
    void draw_indexed_triangles(const float*, int, const std::uint16_t*, int) override { fills++; }
    void draw_bitmap(const matrix& m, bitmap_info*, const rect& coords, const rect& uv, rgba color) override {
        matrices.push_back(m);
        bitmaps.push_back({coords, uv, color});
    }
};

// Installs the global render handler for a scope. Declare it after the handler it points to:
// locals are destroyed in reverse order, so the pointer is then cleared before the handler goes
// away.
struct Installed {
    explicit Installed(render_handler* r) { set_render_handler(r); }
    ~Installed() { set_render_handler(nullptr); }
};

TEST(FontRecords, TrueTypeAdvancesScaleByTwentyOnlyWithAlignmentZones) {
    DejaVuLookup lookup;
    RecordingHandler recorder;
    Installed installed(&recorder);
    smart_ptr<player_context> context(new player_context);
    auto* truetype = new freetype_provider(0, 0);
    truetype->m_use_file_opener = false;
    context->set_glyph_provider(truetype);
    const sw::FontDesc desc = threeGlyphFont(false);
    playtest::PlayedMovie played(fontMovie([&](sw::Movie& mv) {
        // Both fonts come from the same description, and only font 2 gets alignment zones, so a
        // difference in their advances can come from nothing else.
        sw::defineFontFull(mv, 1, desc, sw::TAG_DEFINE_FONT3);
        sw::defineFontFull(mv, 2, desc, sw::TAG_DEFINE_FONT3);
        // One entry for each glyph: a single pair with the y mask, an empty one, and two pairs
        // with the x mask. The second number of a pair is the range, hence 20 for the first zone.
        sw::defineFontAlignZonesFull(mv, 2, 1, {{{{10, 20}}, true, false}, {}, {{{1, 2}, {3, 4}}, false, true}});
    }), context.get_ptr());
    font* plain = loadFont(played, 1);
    font* zoned = loadFont(played, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(zoned, nullptr);
    ASSERT_EQ(zoned->m_zones.size(), 3);
    EXPECT_EQ(zoned->m_csm_hint, 1);
    EXPECT_EQ(zoned->m_zones[0].m_entries.size(), 1);
    EXPECT_EQ(zoned->m_zones[0].m_entries[0].m_range, 20.0f);
    EXPECT_TRUE(zoned->m_zones[0].m_y_mask);
    EXPECT_TRUE(zoned->m_zones[2].m_x_mask);
    glyph_info a, b;
    ASSERT_TRUE(plain->get_glyph(&a, 'A', 24));
    ASSERT_TRUE(zoned->get_glyph(&b, 'A', 24));
    // The font has its own outline for A, yet the provider is asked first. Success together with
    // index -1 marks a glyph that is drawn from the bitmap and not from an outline.
    EXPECT_EQ(a.m_glyph_index, -1) << "the TrueType provider answered";
    EXPECT_TRUE(a.m_bitmap);
    EXPECT_EQ(a.m_source_font, truetype->get_face("DejaVu Sans", false, false));
    EXPECT_GT(a.m_advance, 0);
    // Both advances come from the same face at size 24, so the ratio is exactly the factor: an
    // advance of 16 would become 320.
    EXPECT_FLOAT_EQ(b.m_advance, a.m_advance * 20);
    EXPECT_EQ(plain->get_em_size(), 2048);
    FT_Face face = truetype->get_face("DejaVu Sans", false, false)->m_face;
    // FreeType gives the descender as a negative number, so subtracting it adds the depth below
    // the baseline.
    EXPECT_EQ(plain->get_line_height(), face->ascender - face->descender);
    EXPECT_TRUE(plain->is_twips_units());
}

// ---- static text ----

character* placedText(playtest::PlayedMovie& played) {
    // Depth 1 is where textMovie places its text; the two have to stay in step.
    return played.clip()->get_display_list().get_character_at_depth(1);
}

// The font with id 3 is defined ahead of the text with id 4, since a SWF character has to be
// defined before it is used. Records that want the font must name id 3.
sw::Movie textMovie(const std::vector<sw::TextRecord>& records, int tagType = sw::TAG_DEFINE_TEXT2) {
    sw::Movie mv;
    sw::defineFontFull(mv, 3, threeGlyphFont(false), sw::TAG_DEFINE_FONT2);
    sw::defineTextRecords(mv, 4, 0, 4000, -1000, 1000, sw::Matrix{}, records, tagType);
    mv.placeObject(4, 1, sw::Matrix{});
    mv.showFrame();
    mv.end();
    return mv;
}

TEST(StaticText, RunsContinueThePenAndScaleByHeight) {
    sw::TextRecord first;
    first.fontId = 3;
    first.height = 240;
    first.color = sw::Rgba{10, 20, 30, 255};
    first.x = 100;
    first.y = 500;
    // Each pair is a glyph index and the advance that moves the pen after it. These advances are
    // the text's own and override the 600 and 700 in the font's layout.
    first.glyphs = {{0, 1000}, {1, 300}};
    sw::TextRecord second; // no offsets: the pen and baseline go on
    second.glyphs = {{2, 50}};
    sw::TextRecord third;
    third.y = 900;
    third.glyphs = {{0, 10}};
    sw::TextRecord ending; // no glyphs: the text ends here
    // This record stands behind the empty one to show that reading stopped there: it must not
    // become a fourth run.
    sw::TextRecord after;
    after.glyphs = {{1, 10}};
    playtest::PlayedMovie played(textMovie({first, second, third, ending, after}));
    auto* def = dynamic_cast<static_text_definition*>(played.def()->get_character_def(4));
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->get_runs().size(), 3);
    EXPECT_EQ(def->get_runs()[0].m_glyphs[0].m_advance, 1000);
    EXPECT_EQ(def->get_runs()[1].m_font_id, 3) << "the style carries over";

    RecordingHandler recorder;
    Installed installed(&recorder);
    character* text = placedText(played);
    ASSERT_NE(text, nullptr);
    def->display(text);
    // One matrix for each glyph drawn: two in the first run and one in each of the others.
    ASSERT_EQ(recorder.matrices.size(), 4);
    // Glyph outlines use an em of 1024 units, so a height of 240 scales them by 0.234375. The
    // advances are already in text units and are not scaled.
    const float s = 240.0f / 1024;
    struct Expect {
        float x, y;
    };
    // The pen starts at 100; 100 + 1000 = 1100, then + 300 = 1400 for the second run and + 50 =
    // 1450 for the third. That one sets only y, so x carries on while the baseline moves to 900.
    const Expect pens[] = {{100, 500}, {1100, 500}, {1400, 500}, {1450, 900}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(recorder.matrices[i].m_[0][0], s) << i;
        EXPECT_FLOAT_EQ(recorder.matrices[i].m_[1][1], s) << i;
        EXPECT_FLOAT_EQ(recorder.matrices[i].m_[0][2], pens[i].x) << i;
        EXPECT_FLOAT_EQ(recorder.matrices[i].m_[1][2], pens[i].y) << i;
    }
    EXPECT_GE(recorder.fills, 4);
}

TEST(StaticText, AnUndefinedFontIsLoggedAndItsRunSkipped) {
    sw::TextRecord bad;
    // No font 77 is defined in this movie. The large x and advance make it plain if the skipped
    // run still moves the pen.
    bad.fontId = 77;
    bad.height = 200;
    bad.x = 5000;
    bad.glyphs = {{0, 999}};
    sw::TextRecord good;
    good.fontId = 3;
    good.height = 1024;
    good.glyphs = {{0, 10}};
    playtest::PlayedMovie played(textMovie({bad, good}, sw::TAG_DEFINE_TEXT));
    auto* def = dynamic_cast<static_text_definition*>(played.def()->get_character_def(4));
    ASSERT_NE(def, nullptr);
    RecordingHandler recorder;
    Installed installed(&recorder);
    // Recording starts after loading, so the two messages counted below come from the two display
    // calls: the font is looked up and reported on each draw.
    swftest::LogRecorder log;
    def->display(placedText(played));
    def->display(placedText(played));
    EXPECT_EQ(log.count("error: text style with undefined font; font_id = 77\n"), 2);
    ASSERT_EQ(recorder.matrices.size(), 2);
    // The second run sets no x and starts at 0, neither at the skipped run's 5000 nor at 5999
    // after its glyph.
    EXPECT_FLOAT_EQ(recorder.matrices[0].m_[0][2], 0) << "the skipped run's offset is not taken";
}

TEST(StaticText, MissingGlyphsUnderlinesAndOverrideColours) {
    // The movie's own text is empty. It is there for font 3 and for a placed character to draw
    // under; the runs are built by hand.
    playtest::PlayedMovie played(textMovie({}));
    array<glyph_run> runs;
    glyph_run run;
    run.m_font = played.def()->get_font(3);
    // A height of 1024 makes the scale 1, so the expected coordinates are plain font units.
    run.m_height = 1024;
    run.m_color = rgba(200, 100, 50, 255);
    run.m_underline = true;
    // The glyph index is left at its default, which marks the glyph as missing.
    placed_glyph missing;
    missing.m_advance = 700;
    run.m_glyphs.push_back(missing);
    placed_glyph shape;
    shape.m_glyph_index = 0;
    shape.m_advance = 600;
    run.m_glyphs.push_back(shape);
    runs.push_back(run);

    RecordingHandler recorder;
    Installed installed(&recorder);
    const rgba override(1, 2, 3, 128);
    draw_glyph_runs(nullptr, placedText(played), runs, played.def(), &override, 0, 0, 0);
    // The box of the missing glyph, then the underline of the shape glyph.
    ASSERT_EQ(recorder.lines.size(), 2);
    // Five points, the last repeating the first to close the box. The glyph's advance of 700 moves
    // the pen but does not show in the size of the box.
    const std::vector<float> box = {32, 32, 480, 32, 480, -656, 32, -656, 32, 32};
    EXPECT_EQ(recorder.lines[0], box);
    // The underline spans the shape's advance, 0 to 600, in the glyph's own space; the matrix
    // supplies the pen's 700. With two strips in all, the missing glyph gets a box but no
    // underline.
    EXPECT_EQ(recorder.lines[1], (std::vector<float>{0, 60, 600, 60}));
    // Box and underline both take the override, alpha included, and not the run's 200, 100, 50.
    for (const rgba& c : recorder.lineColors) {
        EXPECT_EQ(c.m_r, 1);
        EXPECT_EQ(c.m_g, 2);
        EXPECT_EQ(c.m_b, 3);
        EXPECT_EQ(c.m_a, 128);
    }
    EXPECT_FLOAT_EQ(recorder.matrices.back().m_[0][2], 700) << "the shape glyph after the box's advance";
    EXPECT_GE(recorder.fills, 1);
}

TEST(StaticText, TextSettingsAreStored) {
    sw::Movie mv;
    sw::defineTextRecords(mv, 4, 0, 100, 0, 100, sw::Matrix{}, {}, sw::TAG_DEFINE_TEXT);
    sw::SwfBuffer b; // flash type 1, grid fit 2, thickness and sharpness 16.16
    // The settings name text 4, so that text has to be defined by an earlier tag.
    b.u16(4);
    // The top two bits hold the flash type and the next three the grid fit: 64 + 16 = 80 reads
    // back as 1 and 2.
    b.u8((1u << 6) | (2u << 3));
    b.fixed16(1.5);
    // A negative value with a fraction shows that the sign survives: in 16.16 it is stored as
    // 0xFFFDC000.
    b.fixed16(-2.25);
    b.u8(0);
    mv.raw(sw::TAG_CSM_TEXT_SETTINGS, b.bytes());
    mv.showFrame();
    mv.end();
    playtest::PlayedMovie played(mv);
    auto* def = dynamic_cast<static_text_definition*>(played.def()->get_character_def(4));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->m_use_flash_type, 1);
    EXPECT_EQ(def->m_grid_fit, 2);
    EXPECT_FLOAT_EQ(def->m_thickness, 1.5f);
    EXPECT_FLOAT_EQ(def->m_sharpness, -2.25f);
}

} // namespace font_text_test
