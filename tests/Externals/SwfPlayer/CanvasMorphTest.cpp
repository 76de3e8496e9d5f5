// The drawing canvas (its commands and the movie clip's canvas), and morph shapes: reading both
// shapes, interpolation per ratio and one tessellation per ratio.
#include "PlayTestSupport.h"
#include "ShapeTestSupport.h"

#include "swfplayer/canvas.h"
#include "swfplayer/generic_character.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/sprite_instance.h"
#include "swfplayer/tag_loader.h"

#include "swf/SwfShapes.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace canvas_morph_test {

using namespace swfplayer;
namespace sw = qxtools::swf;
using shapetest::scoped_recorder;
using swfdefs::loaded_movie;

namespace {

// Writes the start point and then every edge: "L" with its end point, or "C" with control point,
// ">" and end point, as in "0,0 L30,0 C40,20>30,30". The casts cut off fractions, so expected
// strings are exact only for whole coordinates.
std::string edges_of(const shape_path& p) {
    std::string out = std::to_string(static_cast<int>(p.m_ax)) + "," + std::to_string(static_cast<int>(p.m_ay));
    for (const edge& e : p.m_edges) {
        out += e.is_straight() ? " L" : " C";
        if (!e.is_straight()) out += std::to_string(static_cast<int>(e.m_cx)) + "," + std::to_string(static_cast<int>(e.m_cy)) + ">";
        out += std::to_string(static_cast<int>(e.m_ax)) + "," + std::to_string(static_cast<int>(e.m_ay));
    }
    return out;
}

// "fill0/fill1/line[*]: edges" per path; * marks the new-shape flag.
std::string describe(const canvas& c) {
    std::string out;
    for (const shape_path& p : c.get_paths()) {
        if (!out.empty()) out += " | ";
        // Style numbers count from 1 and 0 means none, so "1/0/0" is the first fill on one side
        // and no line.
        out += std::to_string(p.m_fill0) + "/" + std::to_string(p.m_fill1) + "/" + std::to_string(p.m_line) +
               (p.m_new_shape ? "*" : "") + ": " + edges_of(p);
    }
    return out;
}

} // namespace

TEST(Canvas, CommandTable) {
    const rgba red(255, 0, 0, 255), blue(0, 0, 255, 255);
    // One case: the commands to run on an empty canvas and the paths they must leave, in the
    // notation of describe().
    struct row {
        const char* name;
        std::function<void(canvas&)> draw;
        std::string paths;
    };
    const row rows[] = {
        {"a move to the pen adds no path", [](canvas& c) { c.move_to(0, 0); }, ""},
        {"a line without a move starts at (0, 0)", [](canvas& c) { c.line_to(100, 50); }, "0/0/0*: 0,0 L100,50"},
        {"an open triangle closes at the end of the fill",
         [&](canvas& c) {
             c.begin_fill(red);
             c.line_to(100, 0);
             c.line_to(100, 100);
             c.line_to(0, 50);
             // Only three edges were drawn; ending the fill adds the fourth, L0,0, back to the
             // start of the path.
             c.end_fill();
         },
         "1/0/0*: 0,0 L100,0 L100,100 L0,50 L0,0"},
        {"a line style during a fill closes the filled path",
         [&](canvas& c) {
             c.move_to(10, 10);
             c.begin_fill(red);
             c.line_to(50, 10);
             c.line_to(50, 50);
             c.set_line_style(40, blue);
             c.line_to(10, 50);
         },
         "0/0/0: 10,10 | 1/0/0*: 10,10 L50,10 L50,50 L10,10 | 1/0/1: 50,50 L10,50"},
        {"a move during a fill closes it",
         [&](canvas& c) {
             c.begin_fill(red);
             c.line_to(30, 0);
             c.curve_to(40, 20, 30, 30);
             // The move first adds L0,0 to close the open outline. The fill is still active
             // afterwards, so the path at (200, 200) has fill 1 again.
             c.move_to(200, 200);
             c.line_to(210, 200);
         },
         "1/0/0*: 0,0 L30,0 C40,20>30,30 L0,0 | 1/0/0: 200,200 L210,200"},
        {"end fill without a fill still closes the path",
         [&](canvas& c) {
             c.set_line_style(20, blue);
             c.line_to(10, 0);
             c.line_to(10, 10);
             c.end_fill();
         },
         "0/0/1: 0,0 L10,0 L10,10 L0,0"},
        {"line off starts a path without a line",
         [&](canvas& c) {
             c.set_line_style(20, blue);
             c.line_to(10, 0);
             // Each change of line style needs a path of its own, because a path has a single line
             // number. The new one goes on from the pen at (10, 0).
             c.line_off();
             c.line_to(20, 0);
         },
         "0/0/1: 0,0 L10,0 | 0/0/0: 10,0 L20,0"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row gets a fresh canvas, so pen position, styles and paths from one case cannot
        // reach the next.
        smart_ptr<canvas> c(new canvas(nullptr));
        r.draw(*c);
        EXPECT_EQ(describe(*c), r.paths);
    }
}

TEST(Canvas, StylesBoundsHitsAndRetessellation) {
    scoped_recorder rec;
    smart_ptr<canvas> c(new canvas(nullptr));
    EXPECT_TRUE(c->is(AS_CANVAS));
    EXPECT_TRUE(c->is(AS_CHARACTER_DEF));
    c->set_line_style(40, rgba(1, 2, 3, 255));
    c->begin_fill(rgba(200, 0, 0, 128));
    // The current style numbers count from 1, while the style arrays count from 0: fill 1 is
    // get_fill_styles()[0].
    EXPECT_EQ(c->m_current_fill, 1);
    EXPECT_EQ(c->m_current_line, 1);
    c->line_to(1000, 0);
    c->line_to(1000, 1000);
    c->line_to(0, 1000);
    c->end_fill();
    EXPECT_EQ(c->m_current_fill, 0);
    // -1 means that no path is open, so the next edge has to start one.
    EXPECT_EQ(c->m_current_path, -1);
    EXPECT_EQ(c->get_fill_styles()[0].m_color, rgba(200, 0, 0, 128));
    EXPECT_EQ(c->get_line_styles()[0].m_width, 40);
    // The bounds grow with the points and half the line width.
    EXPECT_FLOAT_EQ(c->get_bound_rect().m_x_min, -20);
    // The line is 40 wide, so the points at 0 and 1000 give bounds from 0 - 20 = -20 to 1000 + 20
    // = 1020.
    EXPECT_FLOAT_EQ(c->get_bound_rect().m_x_max, 1020);
    EXPECT_TRUE(c->contains_point(500, 500));
    EXPECT_FALSE(c->contains_point(1500, 500));

    matrix m;
    c->draw_tessellated(m, cxform(), 1.0f, c->get_fill_styles(), c->get_line_styles());
    EXPECT_EQ(c->get_mesh_bundles().size(), 1);
    // The fill is sent before the line, so the outline is drawn over it.
    EXPECT_EQ(rec.handler.ops(), "fill_color tris line_color line_width lines");
    // A new command drops the tessellation; the next drawing builds it again.
    c->move_to(2000, 2000);
    // Even a move, which draws nothing by itself, makes the cached mesh invalid.
    EXPECT_EQ(c->get_mesh_bundles().size(), 0);
    c->draw_tessellated(m, cxform(), 1.0f, c->get_fill_styles(), c->get_line_styles());
    // One bundle again and not two: the rebuilt mesh takes the place of the old one.
    EXPECT_EQ(c->get_mesh_bundles().size(), 1);
}

TEST(Canvas, MovieClipMakesItsCanvasOnFirstUse) {
    // The loaders have to be registered before the movie is read, otherwise its tags would have no
    // reader.
    register_standard_tag_loaders();
    sw::Movie mv;
    mv.defineShapeRect(1, sw::ShapeRect{0, 200, 0, 200});
    sw::PlaceObject p;
    p.depth = 5;
    p.characterId = 1;
    mv.placeObject2(p);
    sw::PlaceObject clip;
    mv.showFrame();
    mv.end();
    playtest::PlayedMovie played(mv);
    sprite_instance* root = played.clip();
    ASSERT_NE(root, nullptr);
    // Looking at the canvas does not create it; only get_drawing_canvas() does.
    EXPECT_EQ(root->get_canvas(), nullptr);
    canvas* c = get_drawing_canvas(root);
    ASSERT_NE(c, nullptr);
    character* instance = root->get_canvas();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->get_depth(), 16384); // the next free depth of the script zone
    EXPECT_EQ(root->get_display_list().get_character_at_depth(16384), instance);
    EXPECT_EQ(get_drawing_canvas(root), c); // the same one later
    // The triangle (0, 0), (400, 0), (400, 400) contains the point (350, 100). The placed square
    // ends at 200, so a hit at x = 350 can come only from the canvas.
    c->begin_fill(rgba(0, 255, 0, 255));
    c->line_to(400, 0);
    c->line_to(400, 400);
    c->end_fill();
    // The clip's shape hit test reaches the canvas through its instance.
    EXPECT_TRUE(root->hit_test(350, 100, true));

    // A copy of the clip gets its own canvas with the same shape.
    sprite_instance* child = root->create_empty_movie_clip(rt_string("child"), 10);
    ASSERT_NE(child, nullptr);
    canvas* cc = get_drawing_canvas(child);
    cc->set_line_style(20, rgba(1, 1, 1, 255));
    cc->line_to(100, 100);
    character* copy = child->clone_character(rt_string("copy"), 11);
    ASSERT_NE(copy, nullptr);
    auto* copy_clip = dynamic_cast<sprite_instance*>(copy);
    ASSERT_NE(copy_clip, nullptr);
    // This has to be checked before get_drawing_canvas() is called on the copy, as that call would
    // make an empty canvas itself and hide a missing one.
    ASSERT_NE(copy_clip->get_canvas(), nullptr);
    canvas* copied = get_drawing_canvas(copy_clip);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, cc);
    EXPECT_EQ(describe(*copied), describe(*cc));
    // The copy also takes over the drawing state, so further lines in it use the first line style
    // without setting it again.
    EXPECT_EQ(copied->m_current_line, 1);

    // Clearing removes the canvas; the next command makes a fresh one.
    clear_drawing_canvas(root);
    EXPECT_EQ(root->get_canvas(), nullptr);
    // Clearing drops both the clip's reference and the entry in its display list, which frees the
    // depth.
    EXPECT_EQ(root->get_display_list().get_character_at_depth(16384), nullptr);
    canvas* fresh = get_drawing_canvas(root);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->get_paths().empty());
}

namespace {

// The loaders are registered before each test, since every test here loads a movie.
struct Morphs : ::testing::Test {
    void SetUp() override { register_standard_tag_loaders(); }
};

sw::MorphShape square_morph() {
    sw::MorphShape m;
    // Bounds are ordered x min, x max, y min, y max, so indexes 1 and 3 are the far edges: a 100 x
    // 100 square grows to 200 x 200.
    m.startBounds[1] = m.startBounds[3] = 100;
    m.endBounds[1] = m.endBounds[3] = 200;
    m.fills.push_back(sw::MorphFill{0x00, {255, 0, 0, 255}, {0, 0, 255, 255}, {}, {}, {}, 0});
    m.lines.push_back(sw::MorphLine{20, 40, {0, 0, 0, 255}, {255, 255, 255, 255}, 0, {}});
    // The second line goes from 20 to 21 so that its halfway width falls between two integers and
    // shows the rounding. No edge uses it.
    m.lines.push_back(sw::MorphLine{20, 21, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, {}});
    sw::Shape start;
    start.move(0, 0).style(std::nullopt, 1, 1).straight(100, 0).straight(0, 100).straight(-100, 0).straight(0, -100);
    m.startRecords = start.records;
    // The end shape splits the same four edges into two paths.
    sw::Shape end;
    // The second move goes to where the pen already is. It splits the path without changing the
    // outline, so edges must be paired by their running number across paths. The end records set
    // no styles, as those come from the start shape.
    end.move(0, 0).straight(200, 0).straight(0, 200).move(200, 200).straight(-200, 0).straight(0, -200);
    m.endRecords = end.records;
    return m;
}

// Gives null both for an unknown id and for a character of another type, so callers assert the
// result before use.
morph_shape_definition* morph_of(loaded_movie& m, int id) {
    return dynamic_cast<morph_shape_definition*>(m->get_character_def(id));
}

sw::Movie one_morph(const sw::MorphShape& morph, int tag) {
    sw::Movie mv;
    sw::defineMorph(mv, 1, morph, tag);
    mv.showFrame();
    mv.end();
    return mv;
}

} // namespace

TEST_F(Morphs, ReadBothShapesAndInterpolatePerRatio) {
    loaded_movie m(one_morph(square_morph(), 46));
    morph_shape_definition* def = morph_of(m, 1);
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(def->is(AS_CHARACTER_DEF));
    ASSERT_EQ(def->get_start_shape()->get_paths().size(), 1);
    ASSERT_EQ(def->get_end_shape()->get_paths().size(), 2);
    // The interpolated shape takes its path structure from the start shape, so it has one path
    // with four edges although the end shape has two paths.
    ASSERT_EQ(def->get_paths().size(), 1);
    ASSERT_EQ(def->get_paths()[0].m_edges.size(), 4);
    EXPECT_FLOAT_EQ(def->get_end_bound().m_x_max, 200);

    struct row {
        float t;
        rgba fill;
        int width0, width1;
        float corner, bound;
    };
    // Halfway values are rounded up: the color channel between 255 and 0 is 127.5 and becomes 128,
    // and the width between 20 and 21 is 20.5 and becomes 21. Coordinates are not rounded to a
    // step here: 100 to 200 simply gives 150.
    const row rows[] = {
        {0.0f, rgba(255, 0, 0, 255), 20, 20, 100, 100},
        {0.5f, rgba(128, 0, 128, 255), 30, 21, 150, 150},
        {1.0f, rgba(0, 0, 255, 255), 40, 21, 200, 200},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.t);
        // Styles, paths and bounds of the definition itself are rewritten for this ratio, so
        // everything below is read after the call.
        def->interpolate(r.t);
        EXPECT_EQ(def->get_fill_styles()[0].m_color, r.fill);
        EXPECT_EQ(def->get_line_styles()[0].m_width, r.width0);
        EXPECT_EQ(def->get_line_styles()[1].m_width, r.width1);
        const shape_path& p = def->get_paths()[0];
        // Sides exchanged: the start path's right fill is the interpolated path's left fill.
        EXPECT_EQ(p.m_fill0, 1);
        EXPECT_EQ(p.m_fill1, 0);
        EXPECT_EQ(p.m_line, 1);
        EXPECT_FLOAT_EQ(p.m_edges[1].m_ax, r.corner);
        EXPECT_FLOAT_EQ(p.m_edges[1].m_ay, r.corner);
        // Edge 2 comes from the end shape's second path.
        EXPECT_FLOAT_EQ(p.m_edges[2].m_ax, 0);
        EXPECT_FLOAT_EQ(p.m_edges[2].m_ay, r.corner);
        EXPECT_FLOAT_EQ(def->get_bound_rect().m_x_max, r.bound);
        EXPECT_TRUE(def->contains_point(r.corner - 5, r.corner - 5));
    }
}

TEST_F(Morphs, OneTessellationPerRatio) {
    scoped_recorder rec;
    loaded_movie m(one_morph(square_morph(), 84));
    morph_shape_definition* def = morph_of(m, 1);
    ASSERT_NE(def, nullptr);
    // The ratio belongs to the instance, while the tessellation belongs to the definition it
    // draws.
    smart_ptr<generic_character> instance(new generic_character(nullptr, def, nullptr, 1));
    const float ratios[] = {0.0f, 0.0f, 0.5f, 0.5f, 1.0f};
    // Running totals: a repeated ratio reuses the mesh, a changed one adds a tessellation. So 0,
    // 0, 0.5, 0.5, 1 count 1, 1, 2, 2, 3.
    const int tessellations[] = {1, 1, 2, 2, 3};
    for (int i = 0; i < 5; i++) {
        instance->set_ratio(ratios[i]);
        def->display(instance.get_ptr());
        EXPECT_EQ(def->get_tessellation_count(), tessellations[i]) << i;
        EXPECT_FLOAT_EQ(def->get_last_ratio(), ratios[i]);
    }
    // Each display draws the fill and the outline.
    EXPECT_NE(rec.handler.ops().find("fill_color tris line_color line_width lines"), std::string::npos);
    const shapetest::call* last_width = nullptr;
    // Keeps the last width in the log, which belongs to the display at ratio 1, where the first
    // line has grown from 20 to 40.
    for (const auto& c : rec.handler.m_log)
        if (c.m_op == "line_width") last_width = &c;
    ASSERT_NE(last_width, nullptr);
    EXPECT_FLOAT_EQ(last_width->m_width, 40);
}

TEST_F(Morphs, FillKindsAndShortEndShapes) {
    sw::MorphShape morph = square_morph();
    // Both stroke flags of the second morph tag type (84) are set, one for non-scaling and one for
    // scaling strokes.
    morph.flags = 3;
    morph.fills.clear();
    morph.fills.push_back(sw::MorphFill{0x13, {}, {}, {}, {}, {}, 0}); // reads nothing after its type
    morph.fills.push_back(sw::MorphFill{0x10, {}, {}, {}, {}, {{{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}}}, 0});
    // A miter join (2) brings an extra limit value, and a filled line holds a fill style in place
    // of its colors. Both change the length of the line styles, so the shape records behind them
    // parse only if these are read completely.
    morph.lines[0].join = 2;
    morph.lines[1].fill = sw::MorphFill{0x00, {9, 9, 9, 255}, {9, 9, 9, 255}, {}, {}, {}, 0};
    // An end shape with fewer edges than the start.
    sw::Shape end;
    // One end edge against four start edges: only edge 0 has a partner to move towards.
    end.move(0, 0).straight(200, 0);
    morph.endRecords = end.records;
    loaded_movie m(one_morph(morph, 84));
    morph_shape_definition* def = morph_of(m, 1);
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(def->uses_non_scaling_strokes());
    EXPECT_TRUE(def->uses_scaling_strokes());
    ASSERT_EQ(def->get_start_shape()->get_fill_styles().size(), 2);
    EXPECT_EQ(def->get_start_shape()->get_fill_styles()[0].m_type, 0x13);
    const fill_style& g = def->get_end_shape()->get_fill_styles()[1];
    ASSERT_EQ(g.m_gradients.size(), 1);
    EXPECT_EQ(g.m_gradients[0].m_ratio, 255);
    EXPECT_TRUE(def->get_start_shape()->get_line_styles()[1].m_has_fill);
    // The records after the styles parsed: four start edges.
    ASSERT_EQ(def->get_paths().size(), 1);
    ASSERT_EQ(def->get_paths()[0].m_edges.size(), 4);
    def->interpolate(0.5f);
    const shape_path& p = def->get_paths()[0];
    EXPECT_FLOAT_EQ(p.m_edges[0].m_ax, 150);
    // Edges the end shape lacks stay at their start values.
    EXPECT_FLOAT_EQ(p.m_edges[2].m_ax, 0);
    EXPECT_FLOAT_EQ(p.m_edges[2].m_ay, 100);
    EXPECT_EQ(def->get_fill_styles()[1].m_gradients.size(), 1);
    // The gradient position moves like the colors do: halfway from 0 to 255 is 127.5, rounded to
    // 128.
    EXPECT_EQ(def->get_fill_styles()[1].m_gradients[0].m_ratio, 128);
}

} // namespace canvas_morph_test
