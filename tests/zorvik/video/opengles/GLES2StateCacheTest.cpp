/*
 * Checks the layer between the driver's setters and OpenGL: a changed value must reach OpenGL
 * once, and a repeated one must not reach it at all. Recorder lists the calls the driver makes, so
 * most tests clear it, act and then count. Further tests cover the values worked out on the way:
 * stencil calls completed from cached parts, rectangles turned to a bottom-left origin,
 * projections turned to OpenGL's depth range, and extension names turned into bits. The driver is
 * new for each test, and many expectations rest on its starting state.
 */
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "video/IFramebuffer.h"

#include <functional>

namespace gles2test {
// Everything below stays inside this file when unity builds join test files.
namespace gles2_state_cache_test {
namespace {

class GLES2StateCache : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        // The tests dereference Driver freely. GoogleTest skips the test body when this assertion
        // fails.
        ASSERT_TRUE(makeDriver());
        Recorder->clear();
    }
};

// Every setter: a new value issues its OpenGL call once; the same value again issues nothing and
// the getter reads the new value back.
TEST_F(GLES2StateCache, SettersCallOpenGLOnlyWhenTheValueChanges) {
    // One row per setter. The rows run in order on one driver, so each must set a value that
    // differs from the current one, or no call would be recorded. That is why the depth test row
    // switches off and expects glDisable, while the other switches turn on.
    struct Case {
        const char* name;
        const char* call;
        std::function<void(IVideoDriver&)> set;
        std::function<bool(IVideoDriver&)> check;
    } cases[] = {
        {"blend enable", "glEnable", [](IVideoDriver& d) { d.setBlendEnable(true); },
         [](IVideoDriver& d) { return d.getBlendEnable(); }},
        {"blend colour", "glBlendColor", [](IVideoDriver& d) { d.setBlendColor(SColor(1, 2, 3, 4)); },
         [](IVideoDriver& d) { return d.getBlendColor() == SColor(1, 2, 3, 4); }},
        {"blend equation", "glBlendEquation", [](IVideoDriver& d) { d.setBlendEquation(EBE_SUBTRACT); },
         [](IVideoDriver& d) { return d.getBlendEquation() == EBE_SUBTRACT; }},
        {"blend func", "glBlendFunc", [](IVideoDriver& d) { d.setBlendFunc(EBLF_SRC_ALPHA, EBLF_ONE_MINUS_SRC_ALPHA); },
         [](IVideoDriver& d) {
             // Source and destination factor travel in one call, and both must read back. They
             // differ, so swapping them would fail.
             E_BLEND_FACTOR s, t;
             d.getBlendFunc(s, t);
             return s == EBLF_SRC_ALPHA && t == EBLF_ONE_MINUS_SRC_ALPHA;
         }},
        {"colour mask", "glColorMask", [](IVideoDriver& d) { d.setColorMask(true, false, true, false); },
         [](IVideoDriver& d) {
             // The alternating pattern catches a getter or setter that is off by one channel.
             bool r, g, b, a;
             d.getColorMask(r, g, b, a);
             return r && !g && b && !a;
         }},
        {"clear colour", "glClearColor", [](IVideoDriver& d) { d.setClearColor(SColor(9, 8, 7, 6)); },
         [](IVideoDriver& d) { return d.getClearColor() == SColor(9, 8, 7, 6); }},
        {"cull enable", "glEnable", [](IVideoDriver& d) { d.setCullEnable(true); },
         [](IVideoDriver& d) { return d.getCullEnable(); }},
        {"cull face", "glCullFace", [](IVideoDriver& d) { d.setCullFace(ECULL_FRONT); },
         [](IVideoDriver& d) { return d.getCullFace() == ECULL_FRONT; }},
        {"front face", "glFrontFace", [](IVideoDriver& d) { d.setFrontFace(EFF_CLOCKWISE); },
         [](IVideoDriver& d) { return d.getFrontFace() == EFF_CLOCKWISE; }},
        {"depth test", "glDisable", [](IVideoDriver& d) { d.setDepthTestEnable(false); },
         [](IVideoDriver& d) { return !d.getDepthTestEnable(); }},
        {"depth func", "glDepthFunc", [](IVideoDriver& d) { d.setDepthFunc(ECMP_GREATER); },
         [](IVideoDriver& d) { return d.getDepthFunc() == ECMP_GREATER; }},
        {"depth write", "glDepthMask", [](IVideoDriver& d) { d.setDepthWriteMask(false); },
         [](IVideoDriver& d) { return !d.getDepthWriteMask(); }},
        {"clear depth", "glClearDepthf", [](IVideoDriver& d) { d.setClearDepth(0.5f); },
         [](IVideoDriver& d) { return d.getClearDepth() == 0.5f; }},
        {"depth range", "glDepthRangef", [](IVideoDriver& d) { d.setDepthRange(0.25f, 0.75f); },
         [](IVideoDriver& d) {
             // 0.25 and 0.75 are exact in binary floating point, so comparing with == is sound
             // here.
             f32 n, f;
             d.getDepthRange(n, f);
             return n == 0.25f && f == 0.75f;
         }},
        {"dither", "glEnable", [](IVideoDriver& d) { d.setDitherEnable(true); },
         [](IVideoDriver& d) { return d.getDitherEnable(); }},
        {"line width", "glLineWidth", [](IVideoDriver& d) { d.setLineWidth(2.0f); },
         [](IVideoDriver& d) { return d.getLineWidth() == 2.0f; }},
        {"polygon offset fill", "glEnable", [](IVideoDriver& d) { d.setPolygonOffsetFillEnable(true); },
         [](IVideoDriver& d) { return d.getPolygonOffsetFillEnable(); }},
        {"polygon offset", "glPolygonOffset", [](IVideoDriver& d) { d.setPolygonOffset(2.0f, 3.0f); },
         [](IVideoDriver& d) {
             // Factor 2 and units 3 differ, so a mix-up of the two outputs would show.
             f32 f, u;
             d.getPolygonOffset(f, u);
             return f == 2.0f && u == 3.0f;
         }},
        {"alpha to coverage", "glEnable", [](IVideoDriver& d) { d.setSampleAlphaToCoverageEnable(true); },
         [](IVideoDriver& d) { return d.getSampleAlphaToCoverageEnable(); }},
        {"sample coverage", "glEnable", [](IVideoDriver& d) { d.setSampleCoverageEnable(true); },
         [](IVideoDriver& d) { return d.getSampleCoverageEnable(); }},
        {"coverage invert", "glSampleCoverage", [](IVideoDriver& d) { d.setSampleCoverageInvert(true); },
         [](IVideoDriver& d) { return d.getSampleCoverageInvert(); }},
        {"coverage value", "glSampleCoverage", [](IVideoDriver& d) { d.setSampleCoverageValue(0.5f); },
         [](IVideoDriver& d) { return d.getSampleCoverageValue() == 0.5f; }},
        {"scissor test", "glEnable", [](IVideoDriver& d) { d.setScissorTestEnable(true); },
         [](IVideoDriver& d) { return d.getScissorTestEnable(); }},
        {"scissor rect", "glScissor", [](IVideoDriver& d) { d.setScissorRect(core::recti(1, 2, 10, 20)); },
         [](IVideoDriver& d) { return d.getScissorRect() == core::recti(1, 2, 10, 20); }},
        {"stencil test", "glEnable", [](IVideoDriver& d) { d.setStencilTestEnable(true); },
         [](IVideoDriver& d) { return d.getStencilTestEnable(); }},
        {"stencil func", "glStencilFunc", [](IVideoDriver& d) { d.setStencilFunc(ECMP_EQUAL); },
         [](IVideoDriver& d) { return d.getStencilFunc() == ECMP_EQUAL; }},
        {"stencil ref", "glStencilFunc", [](IVideoDriver& d) { d.setStencilRef(5); },
         [](IVideoDriver& d) { return d.getStencilRef() == 5; }},
        {"stencil read mask", "glStencilFunc", [](IVideoDriver& d) { d.setStencilFuncMask(0x0F); },
         [](IVideoDriver& d) { return d.getStencilFuncMask() == 0x0F; }},
        {"stencil fail", "glStencilOp", [](IVideoDriver& d) { d.setStencilFailOp(ESO_ZERO); },
         [](IVideoDriver& d) { return d.getStencilFailOp() == ESO_ZERO; }},
        {"stencil depth fail", "glStencilOp", [](IVideoDriver& d) { d.setStencilDepthFailOp(ESO_INVERT); },
         [](IVideoDriver& d) { return d.getStencilDepthFailOp() == ESO_INVERT; }},
        {"stencil pass", "glStencilOp", [](IVideoDriver& d) { d.setStencilPassOp(ESO_REPLACE); },
         [](IVideoDriver& d) { return d.getStencilPassOp() == ESO_REPLACE; }},
        {"stencil write mask", "glStencilMask", [](IVideoDriver& d) { d.setStencilWriteMask(0x3C); },
         [](IVideoDriver& d) { return d.getStencilWriteMask() == 0x3C; }},
        {"clear stencil", "glClearStencil", [](IVideoDriver& d) { d.setClearStencil(7); },
         [](IVideoDriver& d) { return d.getClearStencil() == 7; }},
    };
    for (const Case& c : cases) {
        Recorder->clear();
        c.set(*Driver);
        // The second, identical call is the point of the test: it must be absorbed by the cache.
        c.set(*Driver);
        EXPECT_TRUE(c.check(*Driver)) << c.name;
        EXPECT_EQ(Recorder->count(c.call), 1u) << c.name << "\n" << Recorder->describe();
        // The total is checked besides the named call, so a setter that also touches some other
        // state fails too.
        EXPECT_EQ(Recorder->calls().size(), 1u) << c.name << "\n" << Recorder->describe();
    }
    // Point size, fill mode and shade mode are only cached; the line and point polygon offsets
    // have no OpenGL state and stay false.
    Recorder->clear();
    Driver->setPointSize(4.0f);
    Driver->setFillMode(EFILL_LINE);
    Driver->setShadeMode(1);
    Driver->setPolygonOffsetLineEnable(true);
    Driver->setPolygonOffsetPointEnable(true);
    // None of the five setters may reach OpenGL. The first three values still read back, while the
    // two offset switches stay false although true was passed.
    EXPECT_TRUE(Recorder->calls().empty()) << Recorder->describe();
    EXPECT_EQ(Driver->getPointSize(), 4.0f);
    EXPECT_EQ(Driver->getFillMode(), EFILL_LINE);
    EXPECT_EQ(Driver->getShadeMode(), 1u);
    EXPECT_FALSE(Driver->getPolygonOffsetLineEnable());
    EXPECT_FALSE(Driver->getPolygonOffsetPointEnable());
}

TEST_F(GLES2StateCache, StencilSettersSendTheOtherPartsFromTheCache) {
    // Puts values other than the defaults into the cache, so that the later call shows whether
    // they are carried along.
    Driver->setStencilRef(3);
    Driver->setStencilFuncMask(0x70);
    Recorder->clear();
    Driver->setStencilFunc(ECMP_LESS);
    const auto funcs = Recorder->callsNamed("glStencilFunc");
    ASSERT_EQ(funcs.size(), 1u);
    // glStencilFunc takes function, reference and mask together. Changing the function alone must
    // therefore resend the cached 3 and 0x70, or those two would be lost in OpenGL.
    EXPECT_EQ(funcs[0].args, (std::vector<double>{GL_LESS, 3, 0x70}));

    Driver->setStencilPassOp(ESO_INCREMENT_WRAP);
    Recorder->clear();
    Driver->setStencilFailOp(ESO_DECREMENT);
    const auto ops = Recorder->callsNamed("glStencilOp");
    ASSERT_EQ(ops.size(), 1u);
    // The arguments of glStencilOp are stencil fail, depth fail and pass. The first is the new
    // value, the second the untouched default, the third the one cached above.
    EXPECT_EQ(ops[0].args, (std::vector<double>{GL_DECR, GL_KEEP, GL_INCR_WRAP}));
}

TEST_F(GLES2StateCache, RealChangeFlushesThePendingBatchAndRepeatDoesNot) {
    // A batched 2D quad is pending; an unchanged blend func leaves it pending, a new one draws it.
    auto material = colourMaterial();
    ASSERT_TRUE(material);
    Driver->begin2D();
    use(material);
    ASSERT_TRUE(Driver->getOption(EDO_BATCHING));
    // Sets a known blend function before the quad is queued, so that the same call further down is
    // certain to be a repeat.
    Driver->setBlendFunc(EBLF_ONE, EBLF_ZERO);
    const SColor white[4] = {SColor(255, 255, 255, 255), SColor(255, 255, 255, 255), SColor(255, 255, 255, 255),
                             SColor(255, 255, 255, 255)};
    Driver->draw2DImage(core::recti(0, 0, 8, 8), core::recti(0, 0, 0, 0), white, nullptr);
    // A batch baker shows that the quad was queued. Without it the checks below would say nothing
    // about flushing.
    ASSERT_TRUE(Driver->getBatchBaker());
    Recorder->clear();
    Driver->setBlendFunc(EBLF_ONE, EBLF_ZERO);
    // The two draw calls are added up, so the test does not care whether a batch is drawn with
    // indices or without.
    EXPECT_EQ(Recorder->count("glDrawElements") + Recorder->count("glDrawArrays"), 0u);
    // The queued quad was meant for ONE, ZERO. It has to be drawn before the new function takes
    // effect, or it would be blended with the wrong factors.
    Driver->setBlendFunc(EBLF_SRC_ALPHA, EBLF_ONE);
    EXPECT_GT(Recorder->count("glDrawElements") + Recorder->count("glDrawArrays"), 0u);
    Driver->end2D();
}

TEST_F(GLES2StateCache, RenderTargetStateRoundTripsAndSendsOnlyDifferences) {
    SRenderTargetState state;
    Driver->getRenderTargetState(state);
    // The packed state keeps one bit per colour channel, so 0xF means that all four are written.
    EXPECT_EQ(state.getField(SRenderTargetState::ColorMaskShift, 0xF), 0xFu);
    // The mask 7 covers three bits, enough for the eight comparison functions.
    EXPECT_EQ(state.getField(SRenderTargetState::StencilFuncShift, 7), static_cast<u32>(ECMP_ALWAYS));
    EXPECT_EQ(state.StencilReadMask, 255);
    EXPECT_EQ(state.ClearColor, SColor(0, 0, 0, 255));
    EXPECT_EQ(state.ClearDepth, 1.0f);

    Recorder->clear();
    // Writing back what was just read must cost no OpenGL call.
    Driver->setRenderTargetState(state);
    EXPECT_TRUE(Recorder->calls().empty()) << Recorder->describe();

    SRenderTargetState changed = state;
    changed.ClearColor = SColor(10, 20, 30, 40);
    // This bit and the dither bit below are the two switches behind the expected two glEnable
    // calls.
    changed.setBit(SRenderTargetState::StencilTestBit, true);
    changed.setField(SRenderTargetState::StencilFuncShift, 7, ECMP_NOT_EQUAL);
    // Function and reference both change but share one OpenGL call, so glStencilFunc is expected
    // once, not twice.
    changed.StencilRef = 9;
    changed.setBit(SRenderTargetState::DitherBit, true);
    changed.ScissorRect = core::recti(0, 0, 10, 10);
    Driver->setRenderTargetState(changed);
    EXPECT_EQ(Recorder->count("glClearColor"), 1u);
    EXPECT_EQ(Recorder->count("glStencilFunc"), 1u);
    // The stencil operations and the clear depth were left alone, so their calls must not appear
    // among those for the changed parts.
    EXPECT_EQ(Recorder->count("glStencilOp"), 0u);
    EXPECT_EQ(Recorder->count("glScissor"), 1u);
    EXPECT_EQ(Recorder->count("glEnable"), 2u);
    EXPECT_EQ(Recorder->count("glClearDepthf"), 0u);

    // Read into a fresh structure, so the values come from the driver and not from the one passed
    // in.
    SRenderTargetState back;
    Driver->getRenderTargetState(back);
    EXPECT_EQ(back.ClearColor, changed.ClearColor);
    EXPECT_EQ(back.StencilRef, 9);
    EXPECT_TRUE(back.getBit(SRenderTargetState::StencilTestBit));
    EXPECT_TRUE(back.getBit(SRenderTargetState::DitherBit));
    EXPECT_EQ(Driver->getStencilFunc(), ECMP_NOT_EQUAL);
    EXPECT_EQ(back.ScissorRect, core::recti(0, 0, 10, 10));
}

TEST_F(GLES2StateCache, ExtensionParserSetsKnownBitsAndLogsEveryToken) {
    // A fresh driver parses a controlled string.
    SStringOverrides overrides;
    // Two names that the driver knows and one that it does not.
    overrides.setExtensions("GL_OES_rgb8_rgba8 GL_IMG_texture_format_BGRA8888 GL_VENDOR_unknown_thing ");
    Log.clear();
    ASSERT_TRUE(makeDriver({Width, Height}, &overrides));
    EXPECT_TRUE(Driver->getExtensions().test(392));
    // The token GL_IMG_texture_format_BGRA8888 sets bit 434, the place of the GL_APPLE name in the
    // table, while its own place, 438, stays clear.
    EXPECT_TRUE(Driver->getExtensions().test(434));
    EXPECT_FALSE(Driver->getExtensions().test(438));
    // One bit for each known token. The unknown one is logged below but sets nothing.
    EXPECT_EQ(Driver->getExtensions().count(), 2u);
    EXPECT_EQ(Log.count("\tGL_OES_rgb8_rgba8"), 1);
    EXPECT_EQ(Log.count("\tGL_IMG_texture_format_BGRA8888"), 1);
    EXPECT_EQ(Log.count("\tGL_VENDOR_unknown_thing"), 1);

    // The last token counts without a trailing blank too; repeated blanks give no empty tokens.
    overrides.setExtensions("GL_OES_mapbuffer  GL_OES_texture_npot");
    Log.clear();
    ASSERT_TRUE(makeDriver({Width, Height}, &overrides));
    EXPECT_TRUE(Driver->queryExtension(EGLX_OES_mapbuffer));
    EXPECT_TRUE(Driver->queryExtension(EGLX_OES_texture_npot));
    EXPECT_EQ(Log.count("\tGL_OES_texture_npot"), 1);
    // An empty token would be logged as a tab with no name behind it.
    for (const auto& line : Log.lines()) EXPECT_NE(line.text, "\t");
}

TEST_F(GLES2StateCache, ExtensionNameTableHasItsFixedOrder) {
    // The table ends with a null pointer, which is what stops the count. With 439 names the last
    // index is 438.
    const char* const* names = getGLExtensionNames();
    u32 count = 0;
    while (names[count]) ++count;
    EXPECT_EQ(count, 439u);
    // The extension bits are numbered by position in this table. A name added or removed in the
    // middle shifts those after it, and the anchors beyond that point then fail.
    const std::pair<u32, const char*> anchors[] = {{0, "GL_ARB_multitexture"},
                                                   {197, "GL_EXT_texture_filter_anisotropic"},
                                                   {391, "GL_OES_mapbuffer"},
                                                   {392, "GL_OES_rgb8_rgba8"},
                                                   {414, "GL_IMG_texture_compression_pvrtc"},
                                                   {434, "GL_APPLE_texture_format_BGRA8888"},
                                                   {438, "GL_IMG_texture_format_BGRA8888"}};
    for (const auto& a : anchors) EXPECT_STREQ(names[a.first], a.second);
    // Ties the EGLX constants to the table: each must be the index of its own name.
    EXPECT_STREQ(names[EGLX_OES_depth_texture], "GL_OES_depth_texture");
    EXPECT_STREQ(names[EGLX_ARM_rgba8], "GL_ARM_rgba8");
}

TEST_F(GLES2StateCache, RectanglesGoToOpenGLsBottomLeftOrigin) {
    // A size whose width and height differ widely, so that using one for the other gives a wrong
    // result.
    ASSERT_TRUE(makeDriver({320, 480}));
    s32 x, y, w, h;
    ASSERT_TRUE(Driver->convertRectangle(core::recti(0, 0, 100, 50), x, y, w, h, false, false));
    // OpenGL counts rows from the bottom, so the y of a rectangle's lower edge is 480 - 50 = 430.
    // Width and height pass unchanged.
    EXPECT_EQ((std::array<s32, 4>{x, y, w, h}), (std::array<s32, 4>{0, 430, 100, 50}));
    // An empty rectangle is refused unless allowed.
    EXPECT_FALSE(Driver->convertRectangle(core::recti(5, 5, 5, 50), x, y, w, h, false, false));
    EXPECT_TRUE(Driver->convertRectangle(core::recti(5, 5, 5, 50), x, y, w, h, true, false));
    // When empty rectangles are allowed, the conversion succeeds and keeps the zero width.
    EXPECT_EQ(w, 0);

    // A zero-width scissor is sent; the same viewport is not.
    Recorder->clear();
    Driver->setScissorRect(core::recti(5, 5, 5, 50));
    // An empty scissor has a meaning, namely that nothing is drawn, so it has to reach OpenGL.
    EXPECT_EQ(Recorder->count("glScissor"), 1u);
    Driver->setViewport(core::recti(5, 5, 5, 50));
    EXPECT_EQ(Recorder->count("glViewport"), 0u);
    Driver->setViewport(core::recti(0, 0, 100, 50));
    const auto viewports = Recorder->callsNamed("glViewport");
    ASSERT_EQ(viewports.size(), 1u);
    // The viewport goes through the same conversion as above, 480 - 50 = 430.
    EXPECT_EQ(viewports[0].args, (std::vector<double>{0, 430, 100, 50}));
    Driver->setViewport(core::recti(0, 0, 100, 50));
    EXPECT_EQ(Recorder->count("glViewport"), 1u);

    // Rotated by a quarter turn the reference height is the physical one and the sides swap.
    Driver->setScreenOrientation(1);
    ASSERT_TRUE(Driver->convertRectangle(core::recti(0, 0, 100, 50), x, y, w, h, false, false));
    // The 100 x 50 rectangle comes out 50 wide and 100 high.
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 100);
}

TEST_F(GLES2StateCache, ProjectionConversionMapsDepthToOpenGLsRange) {
    // Orthographic: m[11] 0.
    core::matrix4 ortho;
    // The rest of the matrix is the identity, so m[11] is 0 and m[15] is 1, as in an orthographic
    // projection.
    ortho[10] = 0.5f;
    ortho[14] = 0.25f;
    core::matrix4 out;
    Driver->convertProjection(ortho, out);
    // The conversion must clear the identity flag, because matrix code may skip work for a matrix
    // that carries it and the depth change would be lost.
    EXPECT_FALSE(out.getDefinitelyIdentityMatrix());
    // Depth from 0 to 1 is stretched to -1 to 1 by z' = 2z - w. Here that gives 2 * 0.5 - 0 = 1
    // for [10] and 2 * 0.25 - 1 = -0.5 for [14].
    EXPECT_FLOAT_EQ(out[10], 1.0f);
    EXPECT_FLOAT_EQ(out[14], -0.5f);

    core::matrix4 perspective(core::matrix4::EM4CONST_NOTHING);
    perspective[0] = perspective[5] = 1.0f;
    perspective[10] = 0.75f;
    // With m[11] at 1, w grows with z, so the conversion takes this 1 from the doubled [10]: 2 *
    // 0.75 - 1 = 0.5.
    perspective[11] = 1.0f;
    perspective[14] = -0.5f;
    // A vertical offset, which the depth conversion must leave alone. It also serves to show the
    // mirroring further down.
    perspective[13] = 0.2f;
    Driver->convertProjection(perspective, out);
    EXPECT_FLOAT_EQ(out[10], 0.5f);
    EXPECT_FLOAT_EQ(out[14], -1.0f);
    EXPECT_FLOAT_EQ(out[13], 0.2f);

    // The identity loses its flag too.
    Driver->convertProjection(core::matrix4(), out);
    EXPECT_FALSE(out.getDefinitelyIdentityMatrix());
    // For the identity, 2 * 0 - 1 = -1.
    EXPECT_FLOAT_EQ(out[14], -1.0f);

    // The stored projection stays as given; the shaders get the converted one.
    Driver->setTransform(ETS_PROJECTION, perspective);
    EXPECT_FLOAT_EQ(Driver->getTransform(ETS_PROJECTION)[10], 0.75f);
    // A caller that reads the projection back, changes it and sets it again must not have it
    // converted twice, so the converted matrix is kept apart in the uploader.
    EXPECT_FLOAT_EQ(Driver->getUniformUploader().getProjectionMatrix()[10], 0.5f);

    // A flipped (off-screen) target mirrors vertically and inverts the winding sent.
    Recorder->clear();
    Driver->setTargetFlipped(true);
    const auto fronts = Recorder->callsNamed("glFrontFace");
    ASSERT_EQ(fronts.size(), 1u);
    // Counter-clockwise is the face in force, and mirroring turns the winding round, so clockwise
    // is sent.
    EXPECT_EQ(fronts[0].args[0], GL_CW);
    // Mirroring negates the y row, which turns the offset 0.2 into -0.2.
    EXPECT_FLOAT_EQ(Driver->getUniformUploader().getProjectionMatrix()[13], -0.2f);
    Driver->setTargetFlipped(false);
}

TEST_F(GLES2StateCache, OrthoProjection2DPutsPixelsAtTheirCorners) {
    Driver->begin2D();
    const core::matrix4& m = Driver->getTransform(ETS_PROJECTION);
    EXPECT_FALSE(m.getDefinitelyIdentityMatrix());
    // One pixel is 2 / Width of the clip range. The vertical scale is negative because 2D rows
    // count downwards.
    EXPECT_FLOAT_EQ(m[0], 2.0f / Width);
    EXPECT_FLOAT_EQ(m[5], -2.0f / Height);
    EXPECT_FLOAT_EQ(m[10], 0.5f);
    // Pixel x lands at 2 * (x + 0.375) / Width - 1, so there is a shift of 3/8 of a pixel to the
    // right. The next line does the same downwards.
    EXPECT_FLOAT_EQ(m[12], 0.75f / Width - 1.0f);
    EXPECT_FLOAT_EQ(m[13], 1.0f - 0.75f / Height);
    // With [10] it gives 0.5 * z + 0.5, so z = 0 lies at depth 0.5, the middle of the range before
    // conversion.
    EXPECT_FLOAT_EQ(m[14], 0.5f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    EXPECT_EQ(Driver->getRenderMode(), ERM_2D);
    Driver->end2D();
    // Leaving 2D brings back the projection from before, the identity on this fresh driver.
    EXPECT_TRUE(Driver->getTransform(ETS_PROJECTION).isIdentity());
    EXPECT_EQ(Driver->getRenderMode(), ERM_3D);
    EXPECT_FALSE(Driver->getOption(EDO_BATCHING));
}

TEST_F(GLES2StateCache, BufferBindingsAndTextureUnitsGoThroughTheirCaches) {
    GLuint name = 0;
    // Made through Real, past the driver, so the driver's cache knows nothing of this name.
    Real.GenBuffers(1, &name);
    // Brings the cache to a known value first, so that the next bind of 0 is certain to be a
    // repeat.
    Driver->bindBuffer(EBT_VERTEX, 0);
    Recorder->clear();
    Driver->bindBuffer(EBT_VERTEX, 0);
    EXPECT_EQ(Recorder->count("glBindBuffer"), 0u);
    Driver->bindBuffer(EBT_VERTEX, name);
    Driver->bindBuffer(EBT_VERTEX, name);
    EXPECT_EQ(Recorder->count("glBindBuffer"), 1u);
    // Forgetting makes the next bind go out although the name is the same. This matters because
    // OpenGL may hand out a deleted name again for a new buffer.
    Driver->forgetBoundBuffer(EBT_VERTEX, name);
    Driver->bindBuffer(EBT_VERTEX, name);
    EXPECT_EQ(Recorder->count("glBindBuffer"), 2u);
    // Unbound through the driver before the raw delete, so the cache does not go on holding a name
    // that no longer exists.
    Driver->bindBuffer(EBT_VERTEX, 0);
    Real.DeleteBuffers(1, &name);

    Recorder->clear();
    Driver->setActiveTextureUnit(0);
    // Unit 0 is already the active one on a fresh driver.
    EXPECT_EQ(Recorder->count("glActiveTexture"), 0u);
    Driver->setTexture(2, nullptr, ETT_2D);
    Driver->setTexture(2, nullptr, ETT_2D);
    EXPECT_EQ(Recorder->count("glActiveTexture"), 0u) << "null on an empty unit is already bound";
    Driver->setActiveTextureUnit(3);
    Driver->setActiveTextureUnit(3);
    // Moving to unit 3 costs one call, and the repeat costs none.
    EXPECT_EQ(Recorder->count("glActiveTexture"), 1u);
    // Rectangle textures do not exist on OpenGL ES 2.0.
    EXPECT_FALSE(Driver->setTexture(0, nullptr, ETT_RECTANGLE));
}

} // namespace
}  // namespace gles2_state_cache_test
} // namespace gles2test
