// The engine render handler over a recording null driver: how draws become driver calls (strips
// joined, flushes on primitive kind, texture and blend changes, runs of mask points, splits that
// fit 16-bit indices), the material parameters at each call, the mask capture, the bitmap
// handles' texels and filters, and the handler's answers to broken input.
#include "Externals/SwfPlayer/RenderHandlerTestSupport.h"
#include "Externals/SwfPlayer/SwfTestSupport.h"
#include "zorvik/video/BatchingTestSupport.h"

#include "swfplayer/bitmap_info_ogl.h"
#include "swfplayer/image.h"
#include "swfplayer/membuf.h"
#include "swfplayer/render_handler_zorvik.h"

#include "video/CTextureManager.h"
#include "video/EShaderParameterTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace render_handler_test {

using namespace swfplayer;
using batchtest::CRecordingDriver;
using batchtest::SDrawRecord;
using rendertest::beginFrame;
using rendertest::fillRect;
using rendertest::stripRect;

// These tests issue frame calls to the handler, such as beginFrame, styles, draws and end_display,
// and then check what reached the driver. Submitted geometry waits in the handler's batch until a
// state change, flush() or end_display() sends it out, so where a test counts draws matters as
// much as the count. The driver keeps the vertices of a call in Draws, while the OnDraw hook
// copies the material parameters into Drawn at that same moment. SetUp has to install the effects
// before it builds the handler, and one test at the end goes without the fixture to cover a
// handler that has none.
class RenderHandlerTest : public ::testing::Test {
protected:
    // The effects go in before the handler is constructed, because a handler built without them
    // reports is_ready() false. The fatal assertion then keeps the test body from running against
    // a handler that draws nothing.
    void SetUp() override {
        zorvik::initCleanupCallbacks();
        Driver = new CRecordingDriver();
        Effects = rendertest::installEffects(Folder);
        Handler = std::make_unique<render_handler_zorvik>(Driver);
        ASSERT_TRUE(Handler->is_ready());
        // Parameters belong to the material and are overwritten by later draws, so they have to be
        // read while the call is happening. The ids come from blend entry 0, but the values come
        // from whichever material the driver has current.
        Driver->OnDraw = [this](const SDrawRecord&) {
            Params p;
            const blend_entry& e = Handler->get_blend_entry(0);
            zorvik::video::CMaterial* m = Driver->getCurrentMaterial();
            // An id of 0xFFFF is not looked up, and the field then keeps the value it was
            // constructed with.
            if (m && e.m_diffuse_id != 0xFFFF) m->getParameter(e.m_diffuse_id, 0, p.Diffuse);
            if (m && e.m_texture_id != 0xFFFF) m->getParameter(e.m_texture_id, 0, p.Texture);
            Drawn.push_back(p);
        };
    }
    // The handler works through a plain driver pointer, so it is destroyed first, while both the
    // effects and the driver still exist. The driver reference is given up last.
    void TearDown() override {
        Handler.reset();
        Effects.reset();
        Driver->drop();
    }

    const std::vector<SDrawRecord>& draws() const { return Driver->Draws; }

    // Material parameters as they stood during one draw call. The counted texture pointer keeps
    // the texture alive, so a test can compare addresses after the handler has moved on to another
    // one.
    struct Params {
        zorvik::video::SColorf Diffuse;
        boost::intrusive_ptr<zorvik::video::ITexture> Texture;
    };

    qxtest::TempDir Folder;
    // Carries the one reference that came from new. It is released with drop() in TearDown, so it
    // must not be deleted or wrapped in a smart pointer that deletes.
    CRecordingDriver* Driver = nullptr;
    std::unique_ptr<scenetest::CContentEffects> Effects;
    std::unique_ptr<render_handler_zorvik> Handler;
    // Gets one entry per driver call, in the order of Draws. Tests that clear Draws between frames
    // leave this list alone, so equal indices match only where neither was cleared.
    std::vector<Params> Drawn;
};

TEST_F(RenderHandlerTest, TwoStripsOfOneTextureMakeOneCallJoinedByTwoRepeatedVertices) {
    beginFrame(*Handler, 64, 32);
    fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 255));
    fillRect(*Handler, 10, 0, 14, 4, rgba(0, 255, 0, 255));
    // Both rectangles share the white texture, the blend mode and the primitive kind, so nothing
    // has forced a flush yet and the two are still one pending batch.
    EXPECT_TRUE(draws().empty());
    Handler->end_display();
    ASSERT_EQ(draws().size(), 1u);
    const SDrawRecord& d = draws()[0];
    EXPECT_EQ(d.PrimitiveType, zorvik::video::EPT_TRIANGLE_STRIP);
    // a0..a3, a3 again, b0 again, b0..b3, b3 again.
    ASSERT_EQ(d.ElementCount, 11u);
    // The repeated vertices form triangles of zero area, which hide the jump from one rectangle to
    // the other. Four vertices plus two copies put the real b0 at index 6, an even position, so
    // the second strip keeps its winding.
    EXPECT_EQ(d.Positions[4], d.Positions[3]);
    EXPECT_EQ(d.Positions[5], d.Positions[6]);
    // Positions count 20 units to a pixel, so the left edge given as pixel 10 arrives as 200.
    EXPECT_FLOAT_EQ(d.Positions[6][0], 200.0f);
    EXPECT_EQ(d.Positions[10], d.Positions[9]);
    // Colours were applied per vertex: red, then green (bytes r, g, b, a).
    EXPECT_EQ(d.Colors[0], 0xFF0000FFu);
    EXPECT_EQ(d.Colors[6], 0xFF00FF00u);
}

TEST_F(RenderHandlerTest, AStripFollowedByAnIndexedDrawFlushes) {
    beginFrame(*Handler, 64, 32);
    fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 255));
    const std::vector<float> p = stripRect(10, 0, 14, 4);
    const std::uint16_t indices[6] = {0, 1, 2, 1, 2, 3};
    Handler->draw_indexed_triangles(p.data(), 4, indices, 6);
    // The strip goes out as soon as the indexed draw arrives, since one driver call has a single
    // primitive type. The triangles themselves stay pending until end_display().
    EXPECT_EQ(draws().size(), 1u);
    Handler->end_display();
    ASSERT_EQ(draws().size(), 2u);
    EXPECT_EQ(draws()[0].PrimitiveType, zorvik::video::EPT_TRIANGLE_STRIP);
    EXPECT_EQ(draws()[1].PrimitiveType, zorvik::video::EPT_TRIANGLES);
    EXPECT_EQ(draws()[1].ElementCount, 6u);
}

TEST_F(RenderHandlerTest, RepeatingTheBlendModeFlushesNothingAndMaskSubmissionIgnoresIt) {
    beginFrame(*Handler, 64, 32);
    fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 255));
    const int pending = Handler->get_batch_vertex_count();
    // Mode 0 is already current, so the call must return before it flushes; otherwise a movie that
    // sets its mode before every shape would lose all batching.
    Handler->set_blend_mode(0);
    EXPECT_EQ(Handler->get_batch_vertex_count(), pending);
    EXPECT_TRUE(draws().empty());
    // A real change has to send the pending rectangle first, because it was submitted under mode 0
    // and would otherwise be drawn with the look of mode 3.
    Handler->set_blend_mode(3);
    EXPECT_EQ(draws().size(), 1u);
    EXPECT_EQ(Handler->get_batch_vertex_count(), 0);

    Handler->begin_submit_mask();
    EXPECT_EQ(Handler->get_blend_mode(), render_handler_zorvik::BLEND_MASK);
    // While a mask is being submitted its own mode stays in force, and a request for another mode
    // is dropped, not stored for later. That is why the mode after end_submit_mask() is 0 and
    // neither 4 nor the 3 set before the mask.
    Handler->set_blend_mode(4);
    EXPECT_EQ(Handler->get_blend_mode(), render_handler_zorvik::BLEND_MASK);
    Handler->end_submit_mask();
    EXPECT_EQ(Handler->get_blend_mode(), 0);
    Handler->disable_mask();
    Handler->end_display();
}

// Modes without an entry, and bytes beyond the movie modes, draw with the normal material.
TEST_F(RenderHandlerTest, ModesWithoutTheirOwnLookDrawAsNormal) {
    beginFrame(*Handler, 64, 32);
    fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 255));
    Handler->flush();
    ASSERT_EQ(draws().size(), 1u);
    const zorvik::video::CMaterial* normal = draws()[0].Material;
    const zorvik::u8 technique = draws()[0].Technique;
    for (int mode : {2, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 200, 255, -1}) {
        SCOPED_TRACE(mode);
        Handler->set_blend_mode(mode);
        // Modes 0 to 14 are reported back as set even when they draw like normal, while values
        // outside that range are stored as 0. So 12 reads back as 12, but 15, 200 and -1 read back
        // as 0.
        EXPECT_EQ(Handler->get_blend_mode(), mode >= 0 && mode <= 14 ? mode : 0);
        fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 255));
        Handler->flush();
        EXPECT_EQ(draws().back().Material, normal);
        EXPECT_EQ(draws().back().Technique, technique);
    }
    // Multiply, screen and overlay have techniques of their own.
    for (int mode : {3, 4, 13}) {
        Handler->set_blend_mode(mode);
        fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 255));
        Handler->flush();
        EXPECT_NE(draws().back().Technique, technique) << mode;
    }
    Handler->end_display();
}

TEST_F(RenderHandlerTest, AlphaTexturesGetTheDiffuseColourAndOthersNone) {
    image_rgba image(2, 2);
    // Fills both rows, padding included, since the pitch may be larger than the two texels of a
    // row.
    std::memset(image.m_data, 200, static_cast<std::size_t>(image.m_pitch) * 2);
    smart_ptr<bitmap_info> bitmap(Handler->create_bitmap_info_rgba(&image));
    beginFrame(*Handler, 64, 32);
    fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 255));
    Handler->fill_style_bitmap(0, bitmap.get_ptr(), matrix(), false);
    const std::vector<float> p = stripRect(10, 0, 14, 4);
    Handler->draw_triangle_strip(p.data(), 4);
    Handler->end_display();
    // The solid fill uses the white texture and the second strip the bitmap's, so the texture
    // change splits them into two calls with parameters of their own.
    ASSERT_EQ(Drawn.size(), 2u);
    const zorvik::video::SColorf alpha = Drawn[0].Diffuse, colour = Drawn[1].Diffuse;
    EXPECT_EQ(Drawn[0].Texture.get(), Handler->get_white_bitmap().get_texture());
    // The white texture counts as an alpha texture and gets a diffuse of (1, 1, 1, 0). The RGBA
    // bitmap below gets all zeros, so the diffuse value has to be set again whenever the kind of
    // texture changes.
    EXPECT_TRUE(alpha.r == 1 && alpha.g == 1 && alpha.b == 1 && alpha.a == 0);
    EXPECT_EQ(Drawn[1].Texture.get(), static_cast<bitmap_info_ogl*>(bitmap.get_ptr())->get_texture());
    EXPECT_TRUE(colour.r == 0 && colour.g == 0 && colour.b == 0 && colour.a == 0);
}

TEST_F(RenderHandlerTest, AnAlphaZeroDrawChangesNothingNotEvenTheBatchTexture) {
    image_rgba image(2, 2);
    smart_ptr<bitmap_info> bitmap(Handler->create_bitmap_info_rgba(&image));
    bitmap_recorder recorder;
    beginFrame(*Handler, 64, 32);
    fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 255));
    // Texture and vertex count are noted with a visible rectangle pending. A skipped draw that
    // still switched the texture would flush this batch and cost a driver call for nothing.
    zorvik::video::ITexture* before = Handler->get_batch_texture();
    const int pending = Handler->get_batch_vertex_count();
    Handler->set_bitmap_recorder(&recorder);
    fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 0));
    // The second way to reach alpha zero: the bitmap fill has no alpha of its own here, but the
    // transform's alpha multiplier, the fourth value, is 0. The first way was a transparent fill
    // colour, and the third is the transparent tint given to draw_bitmap.
    Handler->set_cxform(rendertest::makeCxform(1, 1, 1, 0, 0, 0, 0, 0));
    Handler->fill_style_bitmap(0, bitmap.get_ptr(), matrix(), true);
    const std::vector<float> p = stripRect(0, 0, 4, 4);
    Handler->draw_triangle_strip(p.data(), 4);
    Handler->draw_bitmap(matrix(), bitmap.get_ptr(), rect(0, 40, 0, 40), rect(0, 1, 0, 1), rgba(255, 255, 255, 0));
    EXPECT_EQ(Handler->get_batch_texture(), before);
    EXPECT_EQ(Handler->get_batch_vertex_count(), pending);
    // The visibility check also comes before recording, so an invisible bitmap does not reappear
    // when the recorder is replayed.
    EXPECT_TRUE(recorder.m_quads.empty());
    Handler->end_display();
    EXPECT_EQ(draws().size(), 1u);
}

TEST_F(RenderHandlerTest, BitmapFillsTakeTheMultipliersOnly) {
    image_rgba image(2, 2);
    smart_ptr<bitmap_info> bitmap(Handler->create_bitmap_info_rgba(&image));
    beginFrame(*Handler, 64, 32);
    // The first four values multiply red, green, blue and alpha, the last four are added to them.
    // With the additive part applied, red would be 127 + 100 = 227 and green 255 - 50 = 205, so
    // the colour check below tells the two cases apart.
    Handler->set_cxform(rendertest::makeCxform(0.5f, 1.0f, 2.0f, 1.0f, 100, -50, 30, 200));
    Handler->fill_style_bitmap(0, bitmap.get_ptr(), matrix(), false);
    // The fill does remember that its transform has additive terms; they are only kept out of the
    // vertex colours.
    EXPECT_TRUE(Handler->get_fill(0).m_additive);
    const std::vector<float> p = stripRect(0, 0, 4, 4);
    Handler->draw_triangle_strip(p.data(), 4);
    Handler->end_display();
    ASSERT_EQ(draws().size(), 1u);
    // 0.5 -> 127, 1 -> 255, 2 clamped to 1 -> 255; additive terms left out.
    EXPECT_EQ(draws()[0].Colors[0], 0xFFFFFF7Fu);
}

TEST_F(RenderHandlerTest, DrawBitmapSnapsCornersToWholePixels) {
    struct Case {
        float x, expected;
    };
    image_rgba image(2, 2);
    smart_ptr<bitmap_info> bitmap(Handler->create_bitmap_info_rgba(&image));
    // A pixel is 20 units. The expected values come from adding half a pixel and cutting toward
    // zero: 29 gives 1.95, so 1 and then 20; 30 gives 2.0, so 40. Below zero this is not nearest
    // rounding: -29 gives -0.95, so 0, and -31 gives -1.05, so -20.
    for (const Case& c : {Case{29, 20}, Case{30, 40}, Case{-29, 0}, Case{-31, -20}, Case{400, 400}}) {
        SCOPED_TRACE(c.x);
        // Draws keeps growing across frames, so it is emptied for each case to make index 0 this
        // frame's quad.
        Driver->Draws.clear();
        beginFrame(*Handler, 64, 32);
        Handler->draw_bitmap(matrix(), bitmap.get_ptr(), rect(c.x, c.x + 200, c.x, c.x + 200), rect(0, 1, 0, 1),
                             rgba(255, 255, 255, 255));
        Handler->end_display();
        ASSERT_EQ(draws().size(), 1u);
        EXPECT_FLOAT_EQ(draws()[0].Positions[0][0], c.expected);
        EXPECT_FLOAT_EQ(draws()[0].Positions[0][1], c.expected);
    }
    // With snapping off the corner keeps its fractional pixel position, 29 units or 1.45 pixels.
    Handler->m_snap_to_pixels = false;
    Driver->Draws.clear();
    beginFrame(*Handler, 64, 32);
    Handler->draw_bitmap(matrix(), bitmap.get_ptr(), rect(29, 229, 29, 229), rect(0, 1, 0, 1), rgba(255, 255, 255, 255));
    Handler->end_display();
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_FLOAT_EQ(draws()[0].Positions[0][0], 29.0f);
}

TEST_F(RenderHandlerTest, LineWidthsFollowTheMatrixWithAOnePixelMinimum) {
    struct Case {
        float scale, width;
    };
    const float points[4] = {0, 0, 200, 200};
    const blend_entry& e = Handler->get_blend_entry(0);
    // A width of 20 units is one pixel at scale 1. Scale 0.5 would give half a pixel and is raised
    // to 1, while 4 and 2 pass through unchanged. Having 2 after 4 also shows that the width can
    // shrink again.
    for (const Case& c : {Case{0.5f, 1.0f}, Case{4.0f, 4.0f}, Case{2.0f, 2.0f}}) {
        SCOPED_TRACE(c.scale);
        beginFrame(*Handler, 64, 32);
        Handler->set_matrix(rendertest::scaleMatrix(c.scale, c.scale));
        Handler->line_style_color(rgba(0, 0, 255, 255));
        Handler->line_style_width(20);
        const size_t before = draws().size();
        Handler->draw_line_strip(points, 2);
        // A line strip reaches the driver inside the call and does not wait for end_display(), so
        // the render state read next is the one it was drawn with.
        ASSERT_EQ(draws().size(), before + 1);
        EXPECT_EQ(draws().back().PrimitiveType, zorvik::video::EPT_LINE_STRIP);
        EXPECT_FLOAT_EQ(e.m_renderer->getPass(e.m_material->getTechnique(), 0)->RenderState.LineWidth, c.width);
        // The line takes the white texture with the alpha-texture diffuse colour.
        EXPECT_EQ(Drawn.back().Texture.get(), Handler->get_white_bitmap().get_texture());
        EXPECT_EQ(Drawn.back().Diffuse.r, 1.0f);
        Handler->end_display();
    }
}

TEST_F(RenderHandlerTest, OneMaskLevelWritesDepthThenDrawsWithTheEqualityTest) {
    const blend_entry& e = Handler->get_blend_entry(0);
    // Returns a copy of the pass state, so every call shows the state at that point in the mask
    // sequence.
    auto pass = [&]() { return e.m_renderer->getPass(e.m_material->getTechnique(), 0)->RenderState; };
    beginFrame(*Handler, 64, 32);
    EXPECT_FALSE(pass().getDepthTestEnable());
    Handler->begin_submit_mask();
    // Mask shapes are meant to leave depth, not colour: writing depth is on and blending is off
    // while they are submitted.
    EXPECT_TRUE(pass().getDepthWriteEnable());
    EXPECT_FALSE(pass().getBlendEnable());
    fillRect(*Handler, 0, 0, 8, 8, rgba(255, 255, 255, 255));
    Handler->end_submit_mask();
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_FLOAT_EQ(draws()[0].Positions[0][2], 0.001f);
    // Content is now drawn at the same depth the mask wrote, 0.001, and passes only where the
    // stored depth is equal. Depth writing is off so that content cannot widen the masked area for
    // what follows.
    EXPECT_EQ(pass().getDepthFunc(), zorvik::video::ECMP_EQUAL);
    EXPECT_FALSE(pass().getDepthWriteEnable());
    fillRect(*Handler, 0, 0, 16, 16, rgba(255, 0, 0, 255));
    Handler->disable_mask();
    // disable_mask() has to flush the red rectangle before it turns the depth test off; if it went
    // out later, the rectangle would be drawn without its mask.
    ASSERT_EQ(draws().size(), 2u);
    EXPECT_FLOAT_EQ(draws()[1].Positions[0][2], 0.001f);
    EXPECT_FALSE(pass().getDepthTestEnable());
    EXPECT_EQ(Handler->get_mask_level(), 0);
    Handler->end_display();
}

TEST_F(RenderHandlerTest, ASecondLevelOutsideTheFirstKeepsNothing) {
    beginFrame(*Handler, 64, 32);
    Handler->begin_submit_mask();
    fillRect(*Handler, 0, 0, 8, 8, rgba(255, 255, 255, 255));
    Handler->end_submit_mask();
    Handler->begin_submit_mask();
    fillRect(*Handler, 20, 20, 28, 28, rgba(255, 255, 255, 255));
    // Levels count from 1. The first holds one rectangle as two triangles, hence 6 points. The
    // second is cut against the first, and pixels 20 to 28 share nothing with 0 to 8, so no points
    // remain.
    EXPECT_EQ(Handler->get_mask_triangle_points(1), 6);
    EXPECT_EQ(Handler->get_mask_triangle_points(2), 0);
    // The nested level's geometry is captured, not batched.
    EXPECT_EQ(Handler->get_batch_vertex_count(), 0);
    Handler->end_submit_mask();
    // Each submitted level needs its own disable_mask(), so two nested levels are closed by two
    // calls.
    Handler->disable_mask();
    Handler->disable_mask();
    Handler->end_display();
}

TEST_F(RenderHandlerTest, AMaskLevelOfMoreThan256PointsIsDrawnWhole) {
    beginFrame(*Handler, 64, 32);
    Handler->begin_submit_mask();
    fillRect(*Handler, 0, 0, 64, 32, rgba(255, 255, 255, 255));
    Handler->end_submit_mask();
    Handler->begin_submit_mask();
    // 120 small triangles inside the first level.
    std::vector<float> list;
    // Four rows of 30 triangles. The farthest corners are x = 29 * 40 + 30 = 1190 and y = 3 * 100
    // + 30 = 330, inside the first level's 1280 by 640 units, so cutting removes nothing.
    for (int i = 0; i < 120; i++) {
        const float x = static_cast<float>(i % 30) * 40, y = static_cast<float>(i / 30) * 100;
        list.insert(list.end(), {x, y, x + 30, y, x, y + 30});
    }
    // Null indices with a count of 0 mean that the vertices are taken in order, three to a
    // triangle.
    Handler->draw_indexed_triangles(list.data(), 360, nullptr, 0);
    const int points = Handler->get_mask_triangle_points(2);
    // A lower bound, because a triangle cut against the two triangles of the first level can come
    // out as several.
    EXPECT_GE(points, 360);
    const size_t before = draws().size();
    Handler->end_submit_mask();
    // The captured level is sent when its submission ends, as one triangle list with the full
    // point count.
    ASSERT_EQ(draws().size(), before + 1);
    EXPECT_EQ(static_cast<int>(draws().back().ElementCount), points);
    EXPECT_EQ(draws().back().PrimitiveType, zorvik::video::EPT_TRIANGLES);
    Handler->disable_mask();
    Handler->disable_mask();
    Handler->end_display();
}

TEST_F(RenderHandlerTest, DrawsBeyondSixteenBitIndicesAreCut) {
    // More vertices than a 16-bit index can address, and an odd number, so the cut cannot simply
    // fall at the end of a pair.
    const int n = 70001;
    std::vector<float> strip;
    for (int i = 0; i < n; i++) strip.insert(strip.end(), {static_cast<float>(i / 2), static_cast<float>(i % 2) * 20});
    beginFrame(*Handler, 64, 32);
    Handler->fill_style_color(0, rgba(255, 255, 255, 255));
    Handler->draw_triangle_strip(strip.data(), n);
    Handler->end_display();
    ASSERT_EQ(draws().size(), 2u);
    for (const SDrawRecord& d : draws()) EXPECT_LE(d.EndVertex - d.FirstVertex, 65535u);
    // The second piece starts two vertices before the first one ends, at an even vertex.
    const size_t first = draws()[0].ElementCount - 1; // without the trailing copy
    EXPECT_EQ(first % 2, 0u);
    // Two shared vertices are needed because a strip triangle uses the two before it; without them
    // the triangles across the cut would be missing. Starting at an even vertex keeps the winding
    // of the whole strip.
    EXPECT_EQ(draws()[1].Positions[0], draws()[0].Positions[first - 2]);
    // The last vertex of the strip is drawn.
    EXPECT_FLOAT_EQ(draws()[1].Positions[draws()[1].ElementCount - 1][0], static_cast<float>((n - 1) / 2));

    Driver->Draws.clear();
    // Two floats to a vertex, so this takes the first 70000 vertices.
    std::vector<float> list(strip.begin(), strip.begin() + 2 * 70000);
    beginFrame(*Handler, 64, 32);
    Handler->draw_indexed_triangles(list.data(), 70000, nullptr, 0);
    Handler->end_display();
    size_t total = 0;
    for (const SDrawRecord& d : draws()) {
        EXPECT_EQ(d.ElementCount % 3, 0u);
        EXPECT_LE(d.EndVertex - d.FirstVertex, 65535u);
        total += d.ElementCount;
    }
    // 70000 vertices make 23333 whole triangles, or 69999 vertices, and the one left over is
    // dropped. Pieces of a triangle list share no vertices, so their sizes add up exactly; each
    // must be a multiple of 3 or a triangle would be torn across two calls.
    EXPECT_EQ(total, 69999u);
}

TEST_F(RenderHandlerTest, RecordedQuadsReplayAsTheyWereDrawn) {
    image_rgba image(2, 2);
    smart_ptr<bitmap_info> bitmap(Handler->create_bitmap_info_rgba(&image));
    bitmap_recorder recorder;
    beginFrame(*Handler, 64, 32);
    Handler->set_bitmap_recorder(&recorder);
    Handler->draw_bitmap(rendertest::scaleMatrix(2, 2, 40, 0), bitmap.get_ptr(), rect(0, 200, 0, 100), rect(0, 1, 0, 1),
                         rgba(10, 20, 30, 255));
    Handler->set_bitmap_recorder(nullptr);
    // Sends the original quad on its own. Without this flush the replay, with the same texture and
    // primitive kind, would join its batch and there would be nothing to compare.
    Handler->flush();
    ASSERT_EQ(recorder.m_quads.size(), 1u);
    // The replay is handed only the recorder, not the matrix or the tint, so a recorded quad has
    // to carry the corners and colour that resulted from them. Recording does not replace drawing
    // either, which is why there are two calls.
    Handler->draw_recorded_bitmaps(&recorder);
    Handler->end_display();
    ASSERT_EQ(draws().size(), 2u);
    EXPECT_EQ(draws()[0].Positions, draws()[1].Positions);
    EXPECT_EQ(draws()[0].Colors, draws()[1].Colors);
}

TEST_F(RenderHandlerTest, ImagesAreConvertedOnceIntoTheEngineByteOrder) {
    image_rgba rgba_image(1, 1);
    const std::uint8_t rgba_px[4] = {10, 20, 30, 40};
    std::memcpy(rgba_image.m_data, rgba_px, 4);
    image_rgb rgb_image(1, 1);
    const std::uint8_t rgb_px[3] = {10, 20, 30};
    std::memcpy(rgb_image.m_data, rgb_px, 3);
    smart_ptr<bitmap_info> a(Handler->create_bitmap_info_rgba(&rgba_image));
    smart_ptr<bitmap_info> b(Handler->create_bitmap_info_rgb(&rgb_image));
    struct Case {
        bitmap_info* bitmap;
        std::vector<int> texel;
    };
    // Texels are stored alpha first: 10, 20, 30 with alpha 40 becomes 40, 10, 20, 30. The RGB
    // source has no alpha and gets 255, which makes it opaque.
    for (const Case& c : {Case{a.get_ptr(), {40, 10, 20, 30}}, Case{b.get_ptr(), {255, 10, 20, 30}}}) {
        auto* ogl = dynamic_cast<bitmap_info_ogl*>(c.bitmap);
        ASSERT_TRUE(ogl);
        ASSERT_TRUE(ogl->get_image());
        EXPECT_EQ(ogl->get_image()->getPixelFormat(), zorvik::video::EPF_A8R8G8B8);
        const auto* p = static_cast<const std::uint8_t*>(ogl->get_image()->getData());
        EXPECT_EQ(std::vector<int>(p, p + 4), c.texel);
        // The texture is made on first use, from the pending image's size.
        EXPECT_FALSE(ogl->has_texture());
        EXPECT_EQ(ogl->get_texture_width(), 1);
        ogl->layout();
        EXPECT_TRUE(ogl->has_texture());
        // layout() lets go of the converted image once the texture holds its texels, so code that
        // needs get_image() must read it before then.
        EXPECT_FALSE(ogl->get_image());
    }
}

TEST_F(RenderHandlerTest, MipmappedMinFilterOnAOneLevelTextureKeepsTheTexturesFilter) {
    const std::uint8_t data[4] = {255, 0, 0, 0};
    smart_ptr<bitmap_info_ogl> bi(static_cast<bitmap_info_ogl*>(Handler->create_bitmap_info_alpha(2, 2, data)));
    bi->layout();
    ASSERT_TRUE(bi->get_texture());
    // The case depends on a texture without further levels, where a mipmapped filter would have
    // nothing to sample from.
    ASSERT_EQ(bi->get_texture()->getLevelCount(), 1u);
    bi->set_min_filter(zorvik::video::ETF_NEAREST);
    bi->set_min_filter(zorvik::video::ETF_LINEAR_MIPMAP_LINEAR);
    // The handle still reports the filter that was asked for, while the texture stays on the last
    // one it could use. The two can therefore differ, and get_min_filter() does not tell what the
    // texture samples with.
    EXPECT_EQ(bi->get_min_filter(), 5);
    EXPECT_EQ(bi->get_texture()->getMinFilter(), zorvik::video::ETF_NEAREST);
    bi->set_mag_filter(zorvik::video::ETF_NEAREST);
    EXPECT_EQ(bi->get_texture()->getMagFilter(), zorvik::video::ETF_NEAREST);
}

TEST_F(RenderHandlerTest, MipmapsAreMadeOnlyWhenAskedForAndTheDriverCan) {
    struct Case {
        bool requested, driverCan;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << c.requested << c.driverCan);
        Driver->setFeature(zorvik::video::EDF_MIPMAP_GENERATION, c.driverCan);
        // The driver-wide option is on in all three cases, so the first one shows that a bitmap
        // which did not ask for mipmaps gets a single level regardless of it.
        Driver->setOption(zorvik::video::EDO_TEXTURE_MIPMAPS, true);
        image_rgba image(8, 8);
        smart_ptr<bitmap_info> bi(Handler->create_bitmap_info_rgba(&image));
        // The request has to precede layout(), since that is where the texture and its levels are
        // created.
        if (c.requested) bi->request_mipmaps();
        bi->layout();
        auto* ogl = static_cast<bitmap_info_ogl*>(bi.get_ptr());
        ASSERT_TRUE(ogl->get_texture());
        EXPECT_EQ(ogl->get_texture()->getLevelCount() > 1, c.requested && c.driverCan);
        // The driver's option is its own again.
        EXPECT_TRUE(Driver->getOption(zorvik::video::EDO_TEXTURE_MIPMAPS));
    }
}

TEST_F(RenderHandlerTest, SetTextureRemovesAnOwnedTextureFromTheManager) {
    const std::uint8_t data[4] = {255, 0, 0, 0};
    smart_ptr<bitmap_info> bi(Handler->create_bitmap_info_alpha(2, 2, data));
    bi->layout();
    auto* ogl = static_cast<bitmap_info_ogl*>(bi.get_ptr());
    // Copied into a string because the texture may be gone after set_texture(), while its name is
    // still needed for the second lookup.
    const std::string name = ogl->get_texture()->getName().c_str();
    zorvik::video::CTextureManager* textures = Driver->getTextureManager();
    EXPECT_NE(textures->getTextureID(name.c_str()), zorvik::video::CTextureManager::InvalidId);
    boost::intrusive_ptr<zorvik::video::ITexture> other = textures->addTexture2D({4, 4}, "other", zorvik::video::EPF_R8G8B8A8);
    bi->set_texture(other.get());
    // A texture the handle made itself is taken out of the manager when it is replaced; if it
    // stayed registered, it would outlive the bitmap that used it.
    EXPECT_EQ(textures->getTextureID(name.c_str()), zorvik::video::CTextureManager::InvalidId);
    EXPECT_EQ(ogl->get_texture(), other.get());
}

TEST_F(RenderHandlerTest, ZeroSizedImagesGiveTheNullBitmap) {
    image_rgba empty(0, 4);
    image_rgb flat(4, 0);
    // Sizes of 0 and below arrive with null data, so the size has to be judged before any texel is
    // read.
    smart_ptr<bitmap_info> bitmaps[] = {Handler->create_bitmap_info_alpha(0, 3, nullptr),
                                        Handler->create_bitmap_info_alpha(3, -1, nullptr),
                                        Handler->create_bitmap_info_rgba(&empty), Handler->create_bitmap_info_rgb(&flat)};
    for (const smart_ptr<bitmap_info>& bi : bitmaps) {
        // Callers get an object, not a null pointer, and can go on asking it for its size or a
        // lock without a check of their own.
        EXPECT_FALSE(dynamic_cast<bitmap_info_ogl*>(bi.get_ptr()));
        EXPECT_EQ(bi->get_width(), 0);
        EXPECT_FALSE(bi->has_texture());
        EXPECT_FALSE(bi->lock());
    }
}

TEST_F(RenderHandlerTest, AnUndecodableImageDrawsNothingWithOneLogLine) {
    swftest::LogRecorder log;
    const char junk[] = "this is not an image file at all";
    smart_ptr<bitmap_info> bi(Handler->create_bitmap_info_native(8, 8, new membuf(junk, sizeof junk)));
    beginFrame(*Handler, 64, 32);
    // Two rounds of two draws make four attempts to use the image. The single log line shows that
    // the failed decoding is remembered and not tried again.
    for (int i = 0; i < 2; i++) {
        Handler->draw_bitmap(matrix(), bi.get_ptr(), rect(0, 160, 0, 160), rect(0, 1, 0, 1), rgba(255, 255, 255, 255));
        Handler->fill_style_bitmap(0, bi.get_ptr(), matrix(), false);
        const std::vector<float> p = stripRect(0, 0, 8, 8);
        Handler->draw_triangle_strip(p.data(), 4);
    }
    // The broken bitmap adds no vertices at all; it does not fall back to a white or untextured
    // quad.
    EXPECT_EQ(Handler->get_batch_vertex_count(), 0);
    Handler->end_display();
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(log.count("could not be decoded"), 1);
    EXPECT_FALSE(bi->has_texture());
}

TEST_F(RenderHandlerTest, WireframeDrawsTheBatchAsLinesWithoutBlending) {
    const blend_entry& e = Handler->get_blend_entry(render_handler_zorvik::BLEND_WIREFRAME);
    beginFrame(*Handler, 64, 32);
    Handler->set_wireframe(true);
    fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 128));
    Handler->flush();
    ASSERT_EQ(draws().size(), 1u);
    // Wireframe has a blend entry of its own, and the batch is drawn with that entry's material in
    // place of the normal one.
    EXPECT_EQ(draws()[0].Material, e.m_material.get());
    // A reference, not a copy, so the check after the next beginFrame() sees the fill mode as it
    // is then.
    const zorvik::video::SRenderState& state = e.m_renderer->getPass(e.m_material->getTechnique(), 0)->RenderState;
    EXPECT_EQ(state.getFillMode(), zorvik::video::EFILL_LINE);
    EXPECT_FALSE(state.getBlendEnable());
    EXPECT_FLOAT_EQ(state.LineWidth, 1.0f);
    Handler->set_wireframe(false);
    Handler->end_display();
    // The next frame fills again.
    beginFrame(*Handler, 64, 32);
    EXPECT_EQ(state.getFillMode(), zorvik::video::EFILL_FILL);
    Handler->end_display();
}

TEST_F(RenderHandlerTest, ReleasingResourcesLetsGoOfEveryTexture) {
    image_rgba image(2, 2);
    smart_ptr<bitmap_info> bitmap(Handler->create_bitmap_info_rgba(&image));
    beginFrame(*Handler, 64, 32);
    Handler->draw_bitmap(matrix(), bitmap.get_ptr(), rect(0, 40, 0, 40), rect(0, 1, 0, 1), rgba(255, 255, 255, 255));
    // Puts the bitmap quad in a call of its own, leaving the solid rectangle as the only thing
    // pending when the resources are released.
    Handler->flush();
    fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 255));
    Handler->release_resources();
    // The pending draw went out first.
    EXPECT_EQ(draws().size(), 2u);
    EXPECT_EQ(Handler->get_batch_texture(), nullptr);
    // The driver would otherwise still hold the last material, and through it a texture, after the
    // handler had let go of both.
    EXPECT_EQ(Driver->getCurrentMaterial(), nullptr);
    for (int i = 0; i < render_handler_zorvik::BLEND_ENTRIES; i++) {
        const blend_entry& e = Handler->get_blend_entry(i);
        // Some entries may have no material, and those hold no texture to look for.
        if (!e.m_material) continue;
        boost::intrusive_ptr<zorvik::video::ITexture> t;
        e.m_material->getParameter(e.m_texture_id, 0, t);
        EXPECT_FALSE(t) << i;
    }
    Handler->end_display();
}

TEST_F(RenderHandlerTest, ExternalDrawingFlushesAndGetsTheMovieTransformsBack) {
    beginFrame(*Handler, 64, 32);
    const zorvik::core::matrix4 view = Driver->getTransform(zorvik::video::ETS_VIEW);
    fillRect(*Handler, 0, 0, 4, 4, rgba(255, 0, 0, 255));
    Handler->begin_external_drawing();
    // The pending rectangle is sent before foreign drawing starts, so that it lands beneath it and
    // is drawn with the movie's own transforms.
    EXPECT_EQ(draws().size(), 1u);
    zorvik::core::matrix4 other;
    // One changed element is enough to differ from the identity that the world transform must
    // return to.
    other[12] = 99.0f;
    Driver->setTransform(zorvik::video::ETS_VIEW, other);
    Driver->setTransform(zorvik::video::ETS_WORLD, other);
    Handler->end_external_drawing();
    EXPECT_EQ(Driver->getTransform(zorvik::video::ETS_VIEW), view);
    EXPECT_TRUE(Driver->getTransform(zorvik::video::ETS_WORLD).isIdentity());
    Handler->end_display();
}

// A plain TEST, because the fixture would install the effects and insist on a ready handler. Every
// kind of call is made once to show that none of them needs a material to exist.
TEST(RenderHandlerWithoutEffect, DrawsNothingAndSaysSoOnce) {
    swftest::LogRecorder log;
    zorvik::initCleanupCallbacks();
    auto* driver = new CRecordingDriver();
    {
        render_handler_zorvik handler(driver);
        EXPECT_FALSE(handler.is_ready());
        EXPECT_EQ(log.count("swfplayer_effects.bdae"), 1);
        beginFrame(handler, 64, 32);
        fillRect(handler, 0, 0, 8, 8, rgba(255, 0, 0, 255));
        const float line[4] = {0, 0, 100, 100};
        handler.line_style_width(20);
        handler.draw_line_strip(line, 2);
        handler.set_blend_mode(3);
        handler.begin_submit_mask();
        fillRect(handler, 0, 0, 8, 8, rgba(255, 0, 0, 255));
        handler.end_submit_mask();
        handler.disable_mask();
        handler.end_display();
        handler.release_resources();
    }
    EXPECT_TRUE(driver->Draws.empty());
    EXPECT_EQ(log.count("swfplayer_effects.bdae"), 1);
    driver->drop();
}

TEST_F(RenderHandlerTest, TheNullBitmapFallbacksWithoutAHandler) {
    // Building a handler does not register it globally. The fixture's handler exists here, yet the
    // static create functions cannot see it and must fall back to the null bitmap.
    ASSERT_EQ(get_render_handler(), nullptr);
    image_rgba image(2, 2);
    smart_ptr<bitmap_info> made[] = {render::create_bitmap_info_rgba(&image), render::create_placeholder_bitmap_info(),
                                     render::create_bitmap_info_alpha(2, 2, nullptr)};
    for (const smart_ptr<bitmap_info>& bi : made) {
        EXPECT_EQ(bi->get_texture_width(), 0);
        EXPECT_FALSE(bi->has_texture());
    }
    // With the handler: a 2 x 2 alpha bitmap whose first texel alone is opaque.
    set_render_handler(Handler.get());
    smart_ptr<bitmap_info> placeholder(render::create_placeholder_bitmap_info());
    // The global is a plain pointer and must be cleared before TearDown destroys the handler, or
    // later tests would find a dangling one. The placeholder stays usable without it.
    set_render_handler(nullptr);
    auto* ogl = dynamic_cast<bitmap_info_ogl*>(placeholder.get_ptr());
    ASSERT_TRUE(ogl);
    ASSERT_TRUE(ogl->get_image());
    EXPECT_EQ(ogl->get_image()->getPixelFormat(), zorvik::video::EPF_A8);
    const auto* p = static_cast<const std::uint8_t*>(ogl->get_image()->getData());
    const zorvik::u32 pitch = ogl->get_image()->getPitch();
    // The second row starts at the pitch, not at byte 2, because rows may be padded.
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[pitch], p[pitch + 1]}), (std::vector<int>{255, 0, 0, 0}));
}

} // namespace render_handler_test
