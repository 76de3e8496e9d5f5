// The writer's shapes as the player reads them: the vshape commands of the description format
// (and their errors), the menu panels, and the busy movie played and drawn.
#include "PlayTestSupport.h"
#include "ShapeTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/root.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/tag_loader.h"

#include "swf/SwfDescription.h"
#include "swf/SwfShapeSamples.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace shape_writer_test {

using namespace swfplayer;
namespace sw = qxtools::swf;

// A description the writer refuses (after its movie line), and what its error must say.
struct ErrorCase {
    const char* text;
    const char* message;
};

void expectErrors(std::span<const ErrorCase> cases) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        sw::MovieDescription d;
        std::string error;
        EXPECT_FALSE(sw::parseMovieDescription(std::string("movie\n") + c.text, "", &d, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The description parsed by the writer and loaded by the player; null, with a failure that
// carries the writer's error, when it does not parse.
std::unique_ptr<swfdefs::loaded_movie> load(const std::string& text) {
    register_standard_tag_loaders();
    sw::MovieDescription d;
    std::string error;
    if (!sw::parseMovieDescription(text, "", &d, &error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return std::make_unique<swfdefs::loaded_movie>(d.movie);
}

// The loaded movie's character as a shape; null when it is none.
shape_definition* shapeOf(const swfdefs::loaded_movie& m, int id) {
    return dynamic_cast<shape_definition*>(m->get_character_def(id));
}

TEST(ShapeWriter, VectorShapeCommandsBecomeStylesAndPaths) {
    const std::string text = R"(movie version=8 width=200 height=200 rate=30
bitmap id=1 w=4 h=4 color=ff0000ff
vshape id=2 tag=83
  fill solid color=10203040
  fill radial stops=0:ffffff,128:00ff00,255:0000ff80 sx=0.01 sy=0.01 x=50 y=50
  fill bitmap bitmap=1 clip hard
  line width=3 color=ff00ff
  moveto 10 10
  use fill1=1 line=1
  lineto 60 10
  curveto 80 30 60 50
  lineto 10 10
  ellipse cx=150 cy=150 rx=20 ry=10 fill=2
endvshape
frame
)";
    const auto m = load(text);
    ASSERT_NE(m, nullptr);
    shape_definition* s = shapeOf(*m, 2);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->get_fill_styles().size(), 3);
    EXPECT_EQ(s->get_fill_styles()[0].m_color, rgba(0x10, 0x20, 0x30, 0x40));
    EXPECT_EQ(s->get_fill_styles()[1].m_type, fill_style::RADIAL_GRADIENT);
    EXPECT_EQ(s->get_fill_styles()[1].m_gradients.size(), 3);
    EXPECT_EQ(s->get_fill_styles()[1].m_gradients[2].m_color, rgba(0, 0, 255, 0x80));
    EXPECT_EQ(s->get_fill_styles()[2].m_type, fill_style::BITMAP_CLIP_HARD);
    EXPECT_NE(s->get_fill_styles()[2].m_bitmap_character.get_ptr(), nullptr);
    ASSERT_EQ(s->get_line_styles().size(), 1);
    EXPECT_EQ(s->get_line_styles()[0].m_width, 60);
    ASSERT_EQ(s->get_paths().size(), 2);
    const shape_path& p = s->get_paths()[0];
    EXPECT_EQ(p.m_fill1, 1);
    EXPECT_EQ(p.m_line, 1);
    ASSERT_EQ(p.m_edges.size(), 3);
    EXPECT_FLOAT_EQ(p.m_edges[1].m_cx, 1600);
    EXPECT_FLOAT_EQ(p.m_edges[1].m_ay, 1000);
    EXPECT_EQ(s->get_paths()[1].m_fill1, 2);
    EXPECT_EQ(s->get_paths()[1].m_edges.size(), 8);
    // The bounds fit the edges and half the line.
    EXPECT_FLOAT_EQ(s->get_bound_rect().m_x_min, 170);
    EXPECT_FLOAT_EQ(s->get_bound_rect().m_y_max, 3000 + 200 + 30);
    EXPECT_TRUE(s->contains_point(3000, 3000));
    EXPECT_TRUE(s->contains_point(1000, 400));
    EXPECT_FALSE(s->contains_point(2000, 2000));
}

TEST(ShapeWriter, VectorShapeErrors) {
    const ErrorCase rows[] = {
        {"vshape id=1\nmoveto 0 0\n", "vshape without endvshape"},
        {"vshape id=1 tag=5\nendvshape\n", "tag must be 2, 22, 32 or 83"},
        {"vshape id=1\nfill linear stops=0:ff0000,300:00ff00\nendvshape\n", "stop ratio 0..255"},
        {"vshape id=1\nfill radial stops=0-ff0000\nendvshape\n", "stop must be ratio:colour"},
        {"vshape id=1\nfill solid color=12\nendvshape\n", "colour must be RRGGBB or RRGGBBAA"},
        {"vshape id=1\nfill solid\nendvshape\n", "fill solid color=RRGGBB[AA]"},
        {"vshape id=1\nfill bitmap\nendvshape\n", "missing bitmap="},
        {"vshape id=1\nfill solid color=ffffff\nuse fill0=2\nendvshape\n", "fill0 names no style"},
        {"vshape id=1\nlineto 5000 0\nendvshape\n", "edge longer than 3276 pixels"},
        {"vshape id=1\ncurveto 1 2\nendvshape\n", "missing coordinates"},
        {"vshape id=1\nwiggle\nendvshape\n", "unknown shape command wiggle"},
        {"vshape id=1\nellipse cx=0 cy=0 rx=0 ry=5\nendvshape\n", "radii 0..3000 pixels"},
    };
    expectErrors(rows);
}

TEST(ShapeWriter, APanelIsARoundedRingAroundShadedBands) {
    const std::string text = R"(movie version=8 width=200 height=100 rate=30
panel id=1 w=100 h=40 fill=2060c0 look=up radius=8 border=2
panel id=2 w=100 h=40 fill=2060c0 look=over radius=8 border=2 edges=left,top
frame
)";
    const auto m = load(text);
    ASSERT_NE(m, nullptr);
    shape_definition* up = shapeOf(*m, 1);
    shape_definition* over = shapeOf(*m, 2);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(over, nullptr);
    // The ring and three bands, all solid: one texture for the whole panel.
    ASSERT_EQ(up->get_fill_styles().size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(up->get_fill_styles()[i].m_type, fill_style::SOLID);
    // The ring's eight pieces and the three bands.
    ASSERT_EQ(up->get_paths().size(), 11);
    int curves = 0;
    for (const shape_path& p : up->get_paths())
        for (const edge& e : p.m_edges) curves += e.is_straight() ? 0 : 1;
    EXPECT_EQ(curves, 8 + 8 + 4 + 4);
    EXPECT_FLOAT_EQ(up->get_bound_rect().m_x_max, 2000);
    EXPECT_FLOAT_EQ(up->get_bound_rect().m_y_max, 800);
    // The face and the ring take points; a corner's tip lies outside the rounding.
    EXPECT_TRUE(up->contains_point(1000, 400));
    EXPECT_TRUE(up->contains_point(1000, 20));
    EXPECT_FALSE(up->contains_point(10, 10));
    EXPECT_FALSE(up->contains_point(1990, 790));
    // On the stage's edges the corner stays square.
    EXPECT_TRUE(over->contains_point(10, 10));
    EXPECT_FALSE(over->contains_point(1990, 790));
    // Under the focus the ring is white around the blue.
    EXPECT_EQ(over->get_fill_styles()[0].m_color, rgba(255, 255, 255, 255));
}

TEST(ShapeWriter, PanelErrors) {
    const ErrorCase rows[] = {
        {"panel id=1 w=0 h=10 fill=ffffff\n", "w and h must be above 0"},
        {"panel id=1 w=10 h=10\n", "panel fill=RRGGBB[AA]"},
        {"panel id=1 w=10 h=10 fill=fff\n", "colour must be RRGGBB or RRGGBBAA"},
        {"panel id=1 w=10 h=10 fill=ffffff look=shiny\n", "look must be panel, up, over or down"},
        {"panel id=1 w=10 h=10 fill=ffffff edges=left,middle\n", "edges lists left, top, right and bottom"},
        {"panel id=1 w=10 h=10 fill=ffffff radius=-1\n", "must not be negative"},
        {"panel w=10 h=10 fill=ffffff\n", "missing id="},
    };
    expectErrors(rows);
}

TEST(ShapeWriter, BusyMoviePlaysAndDrawsEveryFrame) {
    shapetest::scoped_recorder rec;
    swftest::LogRecorder log;
    playtest::PlayedMovie played(sw::busyMovie(40, 3));
    ASSERT_NE(played.root(), nullptr);
    played.root()->set_display_viewport(0, 0, 480, 320);
    for (int f = 0; f < 4; f++) {
        played.frame();
        played.root()->display();
    }
    int triangles = 0, strips = 0;
    for (const shapetest::call& c : rec.handler.m_log) {
        if (c.m_op == "tris") triangles += static_cast<int>(c.m_indices.size() / 3);
        if (c.m_op == "lines") strips++;
    }
    EXPECT_GT(triangles, 1000);
    EXPECT_GT(strips, 10);
    EXPECT_FALSE(log.contains("error"));
}

} // namespace shape_writer_test
