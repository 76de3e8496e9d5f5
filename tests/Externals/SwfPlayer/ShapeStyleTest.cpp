// Shape tags read whole: style arrays and their count extensions, shape records, gradient images
// and the styles applied to the render interface.
#include "ShapeTestSupport.h"

#include "swfplayer/fill_style.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/tag_loader.h"

#include "swf/SwfShapes.h"

#include <gtest/gtest.h>

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace shape_style_test {

using namespace swfplayer;
namespace sw = qxtools::swf;
using shapetest::scoped_recorder;
using swfdefs::loaded_movie;

namespace {

// Builds a closed square from its top-left corner with four relative edges: right, down, left, up.
// The pen ends where it started, so the outline needs no extra closing edge, and the bounds are
// computed last, once the edges are known.
sw::Shape square(int x, int y, int size, std::vector<sw::FillStyle> fills, std::vector<sw::LineStyle> lines = {}) {
    sw::Shape s;
    s.fills = std::move(fills);
    s.lines = std::move(lines);
    // The arguments are fill 0, fill 1 and line. Fill 0 is left out of the record, fill 1 is
    // written as 0 when there are no fills, and the line is left out when there are no lines.
    s.move(x, y).style(std::nullopt, s.fills.empty() ? 0 : 1, s.lines.empty() ? std::nullopt : std::optional<int>(1));
    s.straight(size, 0).straight(0, size).straight(-size, 0).straight(0, -size);
    return s.fitBounds();
}

// Gives null both when the id is not defined and when the character is not a shape, so callers
// assert the pointer before they use it.
shape_definition* shape_of(loaded_movie& m, int id) {
    character_def* c = m->get_character_def(id);
    return c ? dynamic_cast<shape_definition*>(c) : nullptr;
}

// Wraps the shape in a one-frame movie as character 1, the id the tests look up. The tag number
// decides how counts, colours and line styles are encoded.
sw::Movie one_shape(const sw::Shape& s, int tag) {
    sw::Movie m;
    sw::defineShape(m, 1, s, tag);
    m.showFrame();
    m.end();
    return m;
}

struct ShapeStyles : ::testing::Test {
    // Building a loaded_movie parses its tags, so the loaders have to be registered before a test
    // body runs.
    void SetUp() override { register_standard_tag_loaders(); }
};

const sw::Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};

// Reads four bytes per pixel from rows without padding: pixel (10, 10) of a 64-wide image starts
// at byte 4 * (10 * 64 + 10) = 2600. Coordinates are not range checked.
rgba pixel(const swfdefs::recording_render_handler::made& img, int x, int y) {
    const std::uint8_t* p = &img.m_bytes[static_cast<std::size_t>(4 * (y * img.m_w + x))];
    return rgba(p[0], p[1], p[2], p[3]);
}

} // namespace

// The last fill and the last line differ from their neighbours. An array read one entry short, or
// from the wrong byte, then shows up as a wrong final colour or width, not just a wrong size.
TEST_F(ShapeStyles, StyleCountsAndTheirExtensions) {
    struct row {
        const char* name;
        int tag, fills, lines;
    };
    // The counts sit at or above 255 because 0xFF is the byte that may announce a longer count. In
    // the DefineShape fill row the same byte is the count itself.
    const row rows[] = {
        {"DefineShape fill byte 0xFF reads 255", 2, 255, 0},
        {"DefineShape2 fill 0xFF takes a 16-bit count", 22, 300, 0},
        {"DefineShape line count extended", 2, 1, 260},
        {"DefineShape3 both extended", 32, 256, 255},
        {"DefineShape4 lines extended", 83, 2, 270},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<sw::FillStyle> fills(static_cast<std::size_t>(r.fills), sw::FillStyle::solid({1, 2, 3, 255}));
        fills.back().color = {7, 8, 9, 255};
        std::vector<sw::LineStyle> lines(static_cast<std::size_t>(r.lines), sw::LineStyle{40, {4, 5, 6, 255}});
        // Some rows have no lines, and back() on an empty vector is undefined.
        if (!lines.empty()) lines.back().width = 99;
        loaded_movie m(one_shape(square(0, 0, 100, fills, lines), r.tag));
        shape_definition* s = shape_of(m, 1);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->get_fill_styles().size(), r.fills);
        ASSERT_EQ(s->get_line_styles().size(), r.lines);
        EXPECT_EQ(s->get_fill_styles().back().m_color, rgba(7, 8, 9, 255));
        if (r.lines > 0) EXPECT_EQ(s->get_line_styles().back().m_width, 99);
        // The records after the arrays still parse: one path of four edges.
        ASSERT_EQ(s->get_paths().size(), 1);
        EXPECT_EQ(s->get_paths()[0].m_edges.size(), 4);
    }
}

// Edges are written as steps from the pen but stored as absolute points, so one wrong step would
// move the edges after it too.
TEST_F(ShapeStyles, EdgeRecordsAccumulateFromThePen) {
    sw::Shape s;
    s.fills.push_back(sw::FillStyle::solid(red));
    s.move(10, 10).style(1, std::nullopt, std::nullopt);
    // A diagonal, a vertical and a horizontal line come first, since the format can store
    // axis-aligned lines in a shorter form. The curve gives its control as a step from the pen and
    // its end as a step from the control.
    s.straight(3, 4).straight(0, -20).straight(-7, 0).curve(5, 6, -1, 2);
    loaded_movie m(one_shape(s.fitBounds(), 32));
    shape_definition* def = shape_of(m, 1);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->get_paths().size(), 1);
    const shape_path& p = def->get_paths()[0];
    EXPECT_EQ(p.m_fill0, 1);
    EXPECT_FLOAT_EQ(p.m_ax, 10);
    EXPECT_FLOAT_EQ(p.m_ay, 10);
    struct expected {
        float cx, cy, ax, ay;
        bool straight;
    };
    // Traced from (10, 10): +(3, 4) is (13, 14), then -20 in y is (13, -6), then -7 in x is (6,
    // -6). The curve's control is (6+5, -6+6) = (11, 0) and its end (11-1, 0+2) = (10, 2).
    // Straight edges carry their end point as the control too.
    const expected e[] = {{13, 14, 13, 14, true}, {13, -6, 13, -6, true}, {6, -6, 6, -6, true}, {11, 0, 10, 2, false}};
    ASSERT_EQ(p.m_edges.size(), 4);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(p.m_edges[i].m_cx, e[i].cx);
        EXPECT_FLOAT_EQ(p.m_edges[i].m_cy, e[i].cy);
        EXPECT_FLOAT_EQ(p.m_edges[i].m_ax, e[i].ax);
        EXPECT_FLOAT_EQ(p.m_edges[i].m_ay, e[i].ay);
        EXPECT_EQ(p.m_edges[i].is_straight(), e[i].straight);
    }
}

TEST_F(ShapeStyles, StyleChangeRecords) {
    // Fill bits 0 with the fill-0 flag set: no index is read and the edges still parse.
    {
        sw::Shape s;
        s.move(0, 0).style(0, std::nullopt, std::nullopt).straight(50, 0).straight(0, 50);
        loaded_movie m(one_shape(s.fitBounds(), 32));
        shape_definition* def = shape_of(m, 1);
        ASSERT_NE(def, nullptr);
        ASSERT_EQ(def->get_paths().size(), 1);
        EXPECT_EQ(def->get_paths()[0].m_fill0, 0);
        EXPECT_EQ(def->get_paths()[0].m_edges.size(), 2);
        // The final y of 50 shows that the bits after the style record were read from the right
        // place.
        EXPECT_FLOAT_EQ(def->get_paths()[0].m_edges[1].m_ay, 50);
    }
    // New styles while the path has edges: the next path starts at -1 until a record sets it;
    // indices read in the same record as new styles use the old base, later ones the new base.
    {
        sw::Shape s;
        s.fills = {sw::FillStyle::solid(red), sw::FillStyle::solid(green)};
        s.lines = {sw::LineStyle{20, blue}};
        s.move(0, 0).style(1, std::nullopt, 1).straight(100, 0).straight(0, 100);
        // This record brings new styles and nothing else: no move and no index. The pen stays at
        // (100, 100), and no fill or line is chosen for the edges that follow.
        sw::ShapeRecord fresh;
        fresh.newStyles = true;
        fresh.fills = {sw::FillStyle::solid(white)};
        s.records.push_back(fresh);
        s.straight(10, 0).straight(0, 10);
        s.style(1, std::nullopt, std::nullopt).straight(-10, -10);
        loaded_movie m(one_shape(s.fitBounds(), 32));
        shape_definition* def = shape_of(m, 1);
        ASSERT_NE(def, nullptr);
        // New styles are appended, not swapped in: two old fills plus one new one. Paths built
        // earlier keep valid indices this way.
        EXPECT_EQ(def->get_fill_styles().size(), 3);
        const array<shape_path>& paths = def->get_paths();
        // The four are the first two edges, an empty marker path, the two edges without a style,
        // and the last edge after its own style record.
        ASSERT_EQ(paths.size(), 4);
        EXPECT_EQ(paths[0].m_fill0, 1);
        EXPECT_EQ(paths[0].m_line, 1);
        // The marker has no edges of its own. It separates style groups, which the tessellator
        // turns into separate layers.
        EXPECT_TRUE(paths[1].m_new_shape);
        EXPECT_TRUE(paths[1].m_edges.empty());
        // -1 means no record has set an index since the new styles arrived. It is distinct from 0,
        // which a record sets to say there is no fill.
        EXPECT_EQ(paths[2].m_fill0, -1);
        EXPECT_EQ(paths[2].m_fill1, -1);
        EXPECT_EQ(paths[2].m_line, -1);
        EXPECT_EQ(paths[2].m_edges.size(), 2);
        // The path after the new styles starts at the pen.
        EXPECT_FLOAT_EQ(paths[2].m_ax, 100);
        EXPECT_FLOAT_EQ(paths[2].m_ay, 100);
        // A style change without a move also starts a path at the pen: (100, 100) + (10, 0) + (0,
        // 10) = (110, 110).
        EXPECT_FLOAT_EQ(paths[3].m_ax, 110);
        EXPECT_FLOAT_EQ(paths[3].m_ay, 110);
        EXPECT_EQ(paths[3].m_fill0, 3); // 1 + the new base 2
        // The path of fill style 0 = -1 never hits, even over its own edges.
        EXPECT_FALSE(def->contains_point(105, 104));
    }
    // Indices in the record that brings new styles use the base in force when it started.
    {
        sw::Shape s;
        s.fills = {sw::FillStyle::solid(red), sw::FillStyle::solid(green)};
        s.move(0, 0).style(1, std::nullopt, std::nullopt).straight(10, 0);
        sw::ShapeRecord fresh;
        fresh.newStyles = true;
        fresh.fills = {sw::FillStyle::solid(white)};
        // With the old base 0 this is the second original fill, green. Counted from the new base
        // it would be 2 + 2 = 4, past the three fills the shape ends up with.
        fresh.fill1 = 2;
        s.records.push_back(fresh);
        s.straight(0, 10);
        loaded_movie m(one_shape(s.fitBounds(), 22));
        shape_definition* def = shape_of(m, 1);
        ASSERT_NE(def, nullptr);
        const array<shape_path>& paths = def->get_paths();
        ASSERT_EQ(paths.size(), 3);
        EXPECT_TRUE(paths[1].m_new_shape);
        // Fill 0 keeps its 1 here, unlike in the block above, where the record with new styles set
        // no index and the next path started at -1.
        EXPECT_EQ(paths[2].m_fill0, 1);
        EXPECT_EQ(paths[2].m_fill1, 2);
        EXPECT_FLOAT_EQ(paths[2].m_ax, 10);
    }
}

// In the linear image a column stands for a gradient ratio, 0 to 255, so the x of a row can be
// read directly as the ratio under test. The y values vary to probe different image rows.
TEST_F(ShapeStyles, GradientImages) {
    struct row {
        const char* name;
        int type;
        std::vector<sw::GradientStop> stops;
        int x, y;
        rgba expected;
    };
    // Neither end of the ratio range has a stop here, so columns before 40 and after 200 have to
    // take the nearest stop's colour.
    const std::vector<sw::GradientStop> late = {{40, red}, {200, blue}};
    // Two stops share ratio 128, which makes a hard edge. Column 128 still ends the red to green
    // span, and column 129 is 1/127 of the way from blue at 128 to white at 255.
    const std::vector<sw::GradientStop> step = {{0, red}, {128, green}, {128, blue}, {255, white}};
    const std::vector<sw::GradientStop> radial = {{0, red}, {255, blue}};
    rgba mid;
    // Column 120 lies (120 - 40) / 160 = 0.5 of the way between the stops at 40 and 200.
    mid.interpolate(rgba(255, 0, 0, 255), rgba(0, 0, 255, 255), (120.0f - 40) / 160);
    rgba near_centre;
    // With 64 pixels a side the centre falls between pixels 31 and 32, so pixel (32, 32) is
    // expected at ratio 5, not 0.
    near_centre.interpolate(rgba(255, 0, 0, 255), rgba(0, 0, 255, 255), 5.0f / 255);
    const row rows[] = {
        {"columns before the first stop take its colour", 0x10, late, 0, 3, rgba(255, 0, 0, 255)},
        {"column 39 too", 0x10, late, 39, 7, rgba(255, 0, 0, 255)},
        {"between two stops", 0x10, late, 120, 0, mid},
        {"after the last stop its colour", 0x10, late, 255, 5, rgba(0, 0, 255, 255)},
        {"equal ratios: the earlier stop at the step", 0x10, step, 128, 0, rgba(0, 255, 0, 255)},
        {"equal ratios: the later one just after", 0x10, step, 129, 0,
         [] { rgba c; c.interpolate(rgba(0, 0, 255, 255), rgba(255, 255, 255, 255), 1.0f / 127); return c; }()},
        {"radial corner takes ratio 255", 0x12, radial, 0, 0, rgba(0, 0, 255, 255)},
        {"radial centre", 0x12, radial, 32, 32, near_centre},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The recorder has to be in place before the movie is built, because the gradient image is
        // made while the shape loads, with no draw call.
        scoped_recorder rec;
        sw::FillStyle f = r.type == 0x10 ? sw::FillStyle::linear(r.stops) : sw::FillStyle::radial(r.stops);
        loaded_movie m(one_shape(square(0, 0, 100, {f}), 32));
        ASSERT_EQ(rec.handler.m_made.size(), 1u);
        const auto& img = rec.handler.m_made[0];
        EXPECT_EQ(img.m_w, r.type == 0x10 ? 256 : 64);
        EXPECT_EQ(img.m_h, r.type == 0x10 ? 8 : 64);
        EXPECT_EQ(pixel(img, r.x, r.y), r.expected);
    }
}

TEST_F(ShapeStyles, GradientRecords) {
    scoped_recorder rec;
    std::vector<sw::GradientStop> fifteen;
    // The ratios run 0, 17, 34 up to 14 * 17 = 238, and the red value numbers the stop.
    for (int i = 0; i < 15; i++) fifteen.push_back({i * 17, {static_cast<std::uint8_t>(i), 0, 0, 255}});
    sw::FillStyle all = sw::FillStyle::linear(fifteen);
    all.countByte = 0xFF; // spread and interpolation bits set: still 15 stops
    sw::FillStyle none = sw::FillStyle::radial({});
    loaded_movie m(one_shape(square(0, 0, 100, {all, none, sw::FillStyle::solid(green)}), 32));
    shape_definition* def = shape_of(m, 1);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->get_fill_styles().size(), 3);
    const fill_style& f = def->get_fill_styles()[0];
    EXPECT_EQ(f.m_gradients.size(), 15);
    EXPECT_EQ(f.m_gradients[14].m_ratio, 238);
    EXPECT_EQ(f.m_color, rgba(0, 0, 0, 255)); // the first stop's colour
    // The base matrix times the inverse of an identity MATRIX.
    EXPECT_FLOAT_EQ(f.m_gradient_matrix.m_[0][0], 1.0f / 128);
    // The matrix maps the gradient square, -16384 to 16384, onto the image. For x = -16384 it
    // gives -128 + 128 = 0 and for 16384 it gives 256. The radial one below scales by 1/512 and
    // adds 32, giving 0 to 64.
    EXPECT_FLOAT_EQ(f.m_gradient_matrix.m_[0][2], 128);
    EXPECT_FLOAT_EQ(f.m_gradient_matrix.m_[1][1], 1.0f / 128);
    EXPECT_FLOAT_EQ(f.m_gradient_matrix.m_[1][2], 0);
    const fill_style& radial = def->get_fill_styles()[1];
    EXPECT_FLOAT_EQ(radial.m_gradient_matrix.m_[0][0], 1.0f / 512);
    EXPECT_FLOAT_EQ(radial.m_gradient_matrix.m_[1][2], 32);
    // No stops: opaque white, and the image is built without reading one.
    EXPECT_EQ(radial.m_gradients.size(), 0);
    EXPECT_EQ(radial.m_color, rgba(255, 255, 255, 255));
    // Solid fills make no image, so three fills give two, in the order of the style array.
    ASSERT_EQ(rec.handler.m_made.size(), 2u);
    EXPECT_EQ(pixel(rec.handler.m_made[1], 10, 10), rgba(255, 255, 255, 255));
    EXPECT_EQ(def->get_fill_styles()[2].m_color, rgba(0, 255, 0, 255));
    // The movie keeps the images.
    EXPECT_GE(m->bitmap_count(), 2);
}

TEST_F(ShapeStyles, NoBitmapsModeKeepsTheTwoByTwoStandIn) {
    scoped_recorder rec;
    // The last argument, 1, selects the mode without bitmaps. The same gradient would otherwise
    // give an image 256 pixels wide.
    loaded_movie m(one_shape(square(0, 0, 100, {sw::FillStyle::linear({{0, red}, {255, blue}})}), 32), nullptr, 1);
    ASSERT_EQ(rec.handler.m_made.size(), 1u);
    EXPECT_EQ(rec.handler.m_made[0].m_kind, swfdefs::recording_render_handler::ALPHA);
    EXPECT_EQ(rec.handler.m_made[0].m_w, 2);
}

// DefineShape and DefineShape2 store colours without alpha, so the 128 is lost and the loader
// supplies 255. The two later tags keep it, for fills and lines alike.
TEST_F(ShapeStyles, ColoursFollowTheTagsAlphaRule) {
    const sw::Rgba half{10, 20, 30, 128};
    struct row {
        int tag;
        rgba fill;
    };
    const row rows[] = {{2, rgba(10, 20, 30, 255)}, {22, rgba(10, 20, 30, 255)}, {32, rgba(10, 20, 30, 128)},
                        {83, rgba(10, 20, 30, 128)}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.tag);
        loaded_movie m(one_shape(square(0, 0, 100, {sw::FillStyle::solid(half)}, {sw::LineStyle{20, half}}), r.tag));
        shape_definition* def = shape_of(m, 1);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->get_fill_styles()[0].m_color, r.fill);
        EXPECT_EQ(def->get_line_styles()[0].m_color, r.fill);
    }
}

TEST_F(ShapeStyles, DefineShape4LineFields) {
    sw::LineStyle filled{60, {1, 2, 3, 255}, 1, 2, 2, true, false, true, true, 0x0280, sw::FillStyle::solid(red)};
    // This style has neither a miter limit nor a fill, and both fields are optional in the tag.
    // Placed after a style that has both, it is read correctly only if exactly the right number of
    // bits was consumed before it.
    sw::LineStyle plain{30, {4, 5, 6, 7}, 0, 1, 0, false, true, false, false, 0, std::nullopt};
    loaded_movie m(one_shape(square(0, 0, 100, {sw::FillStyle::solid(green)}, {filled, plain}), 83));
    shape_definition* def = shape_of(m, 1);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->get_line_styles().size(), 2);
    const stroke_style& a = def->get_line_styles()[0];
    EXPECT_EQ(a.m_width, 60);
    EXPECT_EQ(a.m_start_cap, 1);
    EXPECT_EQ(a.m_join, 2);
    EXPECT_EQ(a.m_end_cap, 2);
    EXPECT_TRUE(a.m_has_fill);
    EXPECT_TRUE(a.m_no_hscale);
    EXPECT_FALSE(a.m_no_vscale);
    EXPECT_TRUE(a.m_pixel_hinting);
    EXPECT_TRUE(a.m_no_close);
    EXPECT_EQ(a.m_miter_limit, 0x0280);
    EXPECT_EQ(a.m_fill.m_color, rgba(255, 0, 0, 255));
    EXPECT_EQ(a.m_color, rgba(255, 255, 255, 255)); // strokes in opaque white
    const stroke_style& b = def->get_line_styles()[1];
    EXPECT_EQ(b.m_join, 1);
    EXPECT_EQ(b.m_miter_limit, 0);
    EXPECT_FALSE(b.m_has_fill);
    EXPECT_TRUE(b.m_no_vscale);
    EXPECT_EQ(b.m_color, rgba(4, 5, 6, 7));

    // Recording starts here so that the log holds just the two calls made by apply. The argument
    // 0.5 leaves the width at 60.
    scoped_recorder rec;
    def->get_line_styles()[0].apply(0.5f);
    EXPECT_EQ(rec.handler.ops(), "line_color line_width");
    EXPECT_EQ(rec.handler.m_log[0].m_color, rgba(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(rec.handler.m_log[1].m_width, 60);
}

TEST_F(ShapeStyles, ApplySendsTheFillWithItsWrapRule) {
    scoped_recorder rec;
    sw::Movie mv;
    // Two by two pixels of four bytes make the 16 bytes. The bitmap is defined ahead of the shape,
    // so id 9 is known when the fills are read.
    mv.defineBitsLossless2(9, 2, 2, std::vector<std::uint8_t>(16, 200));
    sw::FillStyle focal = sw::FillStyle::radial({{0, red}, {255, blue}});
    // Changing the type by hand turns the radial fill into a focal one, which carries an extra
    // focal point field. A loader that left it unread would misplace the styles after it.
    focal.type = 0x13;
    focal.focalPoint = 0x0100;
    std::vector<sw::FillStyle> fills = {sw::FillStyle::bitmap(9, {}, 0x40), sw::FillStyle::bitmap(9, {}, 0x41),
                                        sw::FillStyle::bitmap(9, {}, 0x42), sw::FillStyle::bitmap(9, {}, 0x43),
                                        sw::FillStyle::linear({{0, red}, {255, blue}}), focal,
                                        sw::FillStyle::solid(green), sw::FillStyle::bitmap(77, {}, 0x40)};
    sw::defineShape(mv, 1, square(0, 0, 100, fills), 32);
    mv.showFrame();
    mv.end();
    loaded_movie m(mv);
    shape_definition* def = shape_of(m, 1);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->get_fill_styles().size(), 8);
    // Drops whatever was logged during loading, so the indices below count from the first apply.
    rec.handler.m_log.clear();
    for (fill_style& f : def->get_fill_styles()) f.apply(0);
    // The focal gradient and the bitmap fill of an undefined id send nothing.
    EXPECT_EQ(rec.handler.ops(), "fill_bitmap fill_bitmap fill_bitmap fill_bitmap fill_bitmap fill_color");
    // These are the four bitmap fills, 0x40 to 0x43, and then the linear gradient. Among them 0x42
    // alone gives false.
    const bool wraps[] = {true, true, false, true, true};
    for (int i = 0; i < 5; i++) EXPECT_EQ(rec.handler.m_log[static_cast<std::size_t>(i)].m_wrap, wraps[i]) << i;
    EXPECT_EQ(rec.handler.m_log[5].m_color, rgba(0, 255, 0, 255));
    // Records after the focal gradient parsed whole: the path is there.
    EXPECT_EQ(def->get_paths().size(), 1);
}

TEST_F(ShapeStyles, InterpolatedStyleRebuildsItsImage) {
    scoped_recorder rec;
    fill_style a, b, out;
    a.m_type = b.m_type = fill_style::LINEAR_GRADIENT;
    a.m_gradients.resize(2);
    b.m_gradients.resize(2);
    a.m_gradients[1].m_ratio = 100;
    // The odd value puts the midpoint at 150.5, so the test sees it rounded up to 151 rather than
    // cut to 150.
    b.m_gradients[1].m_ratio = 201;
    a.m_gradient_matrix.set(0, 2, 10);
    b.m_gradient_matrix.set(0, 2, 30);
    out.m_gradients.resize(2);
    out.interpolate(a, b, 0.5f);
    EXPECT_EQ(out.m_type, fill_style::LINEAR_GRADIENT);
    EXPECT_EQ(out.m_gradients[1].m_ratio, 151); // int(50.5 + 100 + 0.5)
    EXPECT_FLOAT_EQ(out.m_gradient_matrix.m_[0][2], 20);
    // Interpolating leaves the image pointer empty, and apply then builds the image from the
    // blended stops. The single recorded image shows that nothing was made earlier.
    EXPECT_FALSE(out.m_gradient_bitmap_info);
    out.apply(0);
    EXPECT_TRUE(out.m_gradient_bitmap_info);
    EXPECT_EQ(rec.handler.m_made.size(), 1u);
}

} // namespace shape_style_test
