/*
 * Draws into off-screen render targets of the OpenGL ES 2.0 driver and checks the result in three
 * ways: pixels read back, recorded OpenGL calls and log lines. The fixture makes a driver for each
 * test and then clears the recorder, so the counts leave out start-up calls. A typical test
 * attaches textures or render buffers to a target, pushes it, draws, pops it and shows the texture
 * on the screen to read its pixels there. Push and pop must pair up, because later screen reads
 * depend on the screen being current again. Other tests stay with the attachment rules, the change
 * flag and the driver's count of render buffers.
 */
#include "zorvik/video/opengles/GLES2TextureTestSupport.h"

#include "video/CCommonGLRenderTarget.h"
#include "video/IFramebuffer.h"
#include "video/IRenderBuffer.h"
#include "video/opengles/COpenGLES2RenderTarget.h"

#include <array>

namespace gles2test {
// Everything below stays inside this file when unity builds join test files.
namespace gles2_render_target_test {
namespace {

const SColor Red(255, 0, 0, 255);
const SColor Green(0, 255, 0, 255);
const SColor Blue(0, 0, 255, 255);

class GLES2RenderTarget : public GLES2TextureFixture {
protected:
    void SetUp() override {
        GLES2TextureFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // Driver without a null check.
        ASSERT_TRUE(makeDriver());
        Recorder->clear();
    }

    // The driver on a context whose extension list is the given one (ends with a blank).
    void remakeWithExtensions(const std::string& extensions) {
        // The list has to be in place before the driver is made, since the new driver gets the
        // overrides by pointer.
        m_overrides.setExtensions(extensions);
        // A failed ASSERT here leaves just this helper, not the calling test. Objects made with
        // the former driver should be dropped before the call.
        ASSERT_TRUE(makeDriver({Width, Height}, &m_overrides));
        Recorder->clear();
    }

    // Takes over the reference that the create call returns: the false keeps intrusive_ptr from
    // adding a second one, which would keep the buffer listed after the pointer is gone. A refused
    // format gives an empty pointer, which tests check for. The default size is the screen's, so
    // the buffer fits a texture of Width x Height.
    boost::intrusive_ptr<IRenderBuffer> renderBuffer(E_PIXEL_FORMAT format, s32 w = Width, s32 h = Height) {
        return boost::intrusive_ptr<IRenderBuffer>(Driver->createRenderBuffer(format, core::dimension2di(w, h)), false);
    }

    boost::intrusive_ptr<CCommonGLRenderTarget> emptyTarget() {
        IRenderTarget* target = Driver->createRenderTarget();
        // The tests need the attachment methods of the common class, hence the cast. A null target
        // stays null through dynamic_cast and ends as an empty pointer.
        return boost::intrusive_ptr<CCommonGLRenderTarget>(dynamic_cast<CCommonGLRenderTarget*>(target), false);
    }

    // Makes a target with the texture's given level already attached as colour. An empty result
    // means that the driver refused the texture, as it does for L8.
    boost::intrusive_ptr<CCommonGLRenderTarget> textureTarget(const boost::intrusive_ptr<ITexture>& texture,
                                                              u32 level = 0) {
        IRenderTarget* target = Driver->createTextureRenderTarget(texture, level);
        return boost::intrusive_ptr<CCommonGLRenderTarget>(dynamic_cast<CCommonGLRenderTarget*>(target), false);
    }

    // A quad of pixel corners (from the top left of the current target of the screen's size).
    boost::intrusive_ptr<CVertexStreams> quad(f32 x0, f32 y0, f32 x1, f32 y1, SColor c, f32 z = 0.0f) {
        // The corners go top left, bottom left, top right, bottom right, the order a triangle
        // strip of 4 vertices needs. On a 64 x 32 target, quad(0, 0, 32, 32) covers the left half.
        return makeStreams({{clipX(x0), clipY(y0), z, c}, {clipX(x0), clipY(y1), z, c}, {clipX(x1), clipY(y0), z, c},
                            {clipX(x1), clipY(y1), z, c}});
    }

    // The texture shown over the whole screen, top row at the top.
    void showOnScreen(const boost::intrusive_ptr<ITexture>& texture) {
        // The material is made at the first call and reused. It belongs to the driver of that
        // moment, so a test that remakes the driver must do so before its first call here. The
        // shader sets alpha to 1, which is why expected pixels have alpha 255 whatever the target
        // held.
        if (!m_show) m_show = texturedMaterial("show", "vec4(t.rgb, 1.0)");
        ASSERT_TRUE(m_show);
        // Nearest sampling keeps neighbouring texels from blending, so a pixel near a colour edge
        // still shows one plain colour.
        setNearest(*texture);
        clear();
        drawTexture(m_show, texture);
    }

    // The error lines logged, one per line.
    std::string errors() const {
        // Collects lines of level 3 and above since the log was last cleared. Tests compare the
        // result with an empty string, so a failure prints the messages themselves.
        std::string text;
        for (const auto& line : Log.lines())
            if (line.level >= 3) text += line.text + " " + line.hint + "\n";
        return text;
    }

    SStringOverrides m_overrides;
    boost::intrusive_ptr<CMaterial> m_show;
};

TEST_F(GLES2RenderTarget, RGBA8TextureTargetReceivesTheDrawing) {
    auto colour = colourMaterial();
    ASSERT_TRUE(colour);
    auto texture = makeTexture("target", EPF_R8G8B8A8, Width, Height, false, ETT_2D, true);
    ASSERT_TRUE(texture);
    auto target = textureTarget(texture);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->getSize(), core::dimension2di(Width, Height));
    EXPECT_EQ(target->getColorFormat(), EPF_R8G8B8A8);
    EXPECT_EQ(target->hasAttachment(ERTA_COLOR), 1u);

    Driver->pushRenderTarget(target);
    EXPECT_EQ(Driver->getCurrentRenderTarget(), target.get());
    // Name 0 stands for the default framebuffer in OpenGL ES, so another name proves that the
    // target has a framebuffer object of its own.
    EXPECT_NE(static_cast<COpenGLES2RenderTarget&>(*target).getGLName(), 0u);
    clear(Green);
    use(colour);
    draw(quad(0, 0, 32, 32, Red), EPT_TRIANGLE_STRIP, 4);
    Driver->popRenderTarget();
    EXPECT_EQ(errors(), "");

    // The screen kept its own content; the texture has the drawing.
    clear(Blue);
    // Blue here shows that the pop made the screen current again: had the texture still been
    // bound, the blue clear would have wiped its drawing and the two checks below would fail.
    EXPECT_TRUE(pixelNear(pixel(10, 10), {0, 0, 255, 255}));
    showOnScreen(texture);
    EXPECT_TRUE(pixelNear(pixel(10, 10), {255, 0, 0, 255}));
    // The red quad ends at x = 32, so x = 50 still has the green of the clear.
    EXPECT_TRUE(pixelNear(pixel(50, 20), {0, 255, 0, 255}));

    // Pushing it again binds the framebuffer without validating it.
    Recorder->clear();
    Driver->pushRenderTarget(target);
    EXPECT_EQ(Recorder->count("glCheckFramebufferStatus"), 0u);
    // Counted before the pop, which has to bind the screen's framebuffer and would add to the
    // number.
    EXPECT_EQ(Recorder->count("glBindFramebuffer"), 1u);
    Driver->popRenderTarget();
}

TEST_F(GLES2RenderTarget, L8TextureIsRefusedWithTheSuggestedFormat) {
    auto texture = makeTexture("grey", EPF_L8, 16, 16);
    ASSERT_TRUE(texture);
    // Makes sure that the texture really kept L8. Had it been converted to a colour format at
    // creation, the refusal below would not be tested.
    ASSERT_EQ(texture->getPixelFormat(), EPF_L8);
    EXPECT_FALSE(textureTarget(texture));
    bool found = false;
    for (const auto& line : Log.lines())
        if (line.text == "Texture has an unsupported render target pixel format" &&
            line.hint == "L8 (R8G8B8A8 is suggested instead)" && line.level == 3)
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(GLES2RenderTarget, Depth32BecomesDepth24AndTestsDepth) {
    // The list offers 24-bit depth but no 32-bit depth, which forces the step down from DEPTH32 to
    // DEPTH24. The buffer is still made, and its getter reports the format in use, not the one
    // asked for.
    remakeWithExtensions("GL_OES_rgb8_rgba8 GL_OES_depth24 GL_OES_packed_depth_stencil ");
    auto depth = renderBuffer(EPF_DEPTH32);
    ASSERT_TRUE(depth);
    EXPECT_EQ(depth->getPixelFormat(), EPF_DEPTH24);
    bool found = false;
    for (const auto& line : Log.lines())
        if (line.text == "Render buffer format not supported" && line.hint == "using DEPTH24 instead of DEPTH32")
            found = true;
    EXPECT_TRUE(found);
    // Drops the substitution message, so that errors() below covers just the attaching and
    // drawing.
    Log.clear();

    SRenderState depthTested;
    // With culling off, the winding of the quads cannot hide them and the depth test alone decides
    // what is visible.
    depthTested.setCullEnable(false);
    depthTested.setDepthTestEnable(true);
    depthTested.setDepthWriteEnable(true);
    depthTested.setDepthFunc(ECMP_LESS);
    auto colour = colourMaterial(&depthTested);
    ASSERT_TRUE(colour);
    auto texture = makeTexture("colour", EPF_R8G8B8A8, Width, Height, false, ETT_2D, true);
    auto target = textureTarget(texture);
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->addRenderBuffer(ERTA_DEPTH, depth));
    Driver->pushRenderTarget(target);
    const auto storage = Recorder->callsNamed("glRenderbufferStorage");
    ASSERT_EQ(storage.size(), 1u);
    // Argument 1 of glRenderbufferStorage is the internal format, so this checks what OpenGL was
    // asked for and not just what the getter says.
    EXPECT_EQ(storage[0].args[1], GL_DEPTH_COMPONENT24_OES);
    clear();
    use(colour);
    // The near quad first: the far one behind it fails the depth test.
    draw(quad(0, 0, 64, 32, Green, -0.5f), EPT_TRIANGLE_STRIP, 4);
    // In the default depth range, clip z -0.5 and 0.5 become depths 0.25 and 0.75. As 0.75 is not
    // less than 0.25, this quad is rejected and the pixel stays green.
    draw(quad(0, 0, 64, 32, Red, 0.5f), EPT_TRIANGLE_STRIP, 4);
    Driver->popRenderTarget();
    EXPECT_EQ(errors(), "");
    showOnScreen(texture);
    EXPECT_TRUE(pixelNear(pixel(32, 16), {0, 255, 0, 255}));
}

TEST_F(GLES2RenderTarget, PackedDepthStencilFillsBothSlotsAndStencils) {
    auto packed = renderBuffer(EPF_DEPTH24_STENCIL8);
    ASSERT_TRUE(packed) << "packed depth-stencil render buffers";
    auto texture = makeTexture("colour", EPF_R8G8B8A8, Width, Height, false, ETT_2D, true);
    auto target = textureTarget(texture);
    ASSERT_TRUE(target);
    // One call fills the depth and the stencil slot with the same buffer, so all three queries
    // below answer 1.
    ASSERT_TRUE(target->addRenderBuffer(ERTA_DEPTH_STENCIL, packed));
    EXPECT_EQ(target->hasAttachment(ERTA_DEPTH_STENCIL), 1u);
    EXPECT_EQ(target->hasAttachment(ERTA_DEPTH), 1u);
    EXPECT_EQ(target->hasAttachment(ERTA_STENCIL), 1u);

    auto colour = colourMaterial();
    ASSERT_TRUE(colour);
    Driver->pushRenderTarget(target);
    std::vector<double> points;
    // Argument 3 is the render buffer's name and argument 1 the attachment point. Calls with name
    // 0 detach and are skipped. OpenGL ES 2.0 has no combined attachment point, so the packed
    // buffer is attached twice, first as depth and then as stencil.
    for (const SGLCall& call : Recorder->callsNamed("glFramebufferRenderbuffer"))
        if (call.args[3] != 0) points.push_back(call.args[1]);
    EXPECT_EQ(points, (std::vector<double>{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}));
    clear();
    use(colour);
    // The left half marks the stencil; only it takes the second quad.
    Driver->setStencilTestEnable(true);
    // ECMP_ALWAYS lets each fragment pass, and ESO_REPLACE then writes the reference value 1
    // wherever the blue quad covers.
    Driver->setStencilFunc(ECMP_ALWAYS);
    Driver->setStencilRef(1);
    Driver->setStencilPassOp(ESO_REPLACE);
    draw(quad(0, 0, 32, 32, Blue), EPT_TRIANGLE_STRIP, 4);
    // The reference value is still 1, so the full-size red quad passes just where the blue one
    // wrote it. ESO_KEEP leaves those marks as they are.
    Driver->setStencilFunc(ECMP_EQUAL);
    Driver->setStencilPassOp(ESO_KEEP);
    draw(quad(0, 0, 64, 32, Red), EPT_TRIANGLE_STRIP, 4);
    Driver->setStencilTestEnable(false);
    Driver->popRenderTarget();
    EXPECT_EQ(errors(), "");
    showOnScreen(texture);
    EXPECT_TRUE(pixelNear(pixel(16, 16), {255, 0, 0, 255}));
    // The right half failed the stencil test, so it shows the clear colour.
    EXPECT_TRUE(pixelNear(pixel(48, 16), {0, 0, 0, 255}));

    // Removing the packed slot empties both halves at once and marks the target as changed.
    EXPECT_TRUE(target->removeAttachment(ERTA_DEPTH_STENCIL, 0));
    EXPECT_EQ(target->hasAttachment(ERTA_DEPTH), 0u);
    EXPECT_EQ(target->hasAttachment(ERTA_STENCIL), 0u);
    EXPECT_TRUE(target->isChanged());
}

TEST_F(GLES2RenderTarget, FlippedTargetReadsBackUpright) {
    // The material has to use WorldViewProjection, because the flip of an off-screen target sits
    // in the projection that the driver uploads. A shader passing clip coordinates straight
    // through would draw unflipped.
    auto image = makeMaterial("image",
                              "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\n"
                              "uniform highp mat4 WorldViewProjection;\nvarying lowp vec4 vColor;\n"
                              "void main() { gl_Position = WorldViewProjection * Vertex; vColor = Color; }\n",
                              "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n");
    ASSERT_TRUE(image);
    Driver->setFrontFace(EFF_COUNTERCLOCKWISE);
    auto texture = makeTexture("flipped", EPF_R8G8B8A8, Width, Height, false, ETT_2D, true);
    auto target = textureTarget(texture);
    ASSERT_TRUE(target);

    Driver->pushRenderTarget(target);
    EXPECT_TRUE(Driver->isTargetFlipped());
    GLint front = 0;
    Real.GetIntegerv(GL_FRONT_FACE, &front);
    // Mirroring the picture turns the winding round, so OpenGL gets the opposite of the face that
    // was set, while the driver's getter keeps returning the caller's value.
    EXPECT_EQ(front, GL_CW);
    EXPECT_EQ(Driver->getFrontFace(), EFF_COUNTERCLOCKWISE);
    clear();
    Driver->begin2D();
    use(image);
    const SColor greens[4] = {Green, Green, Green, Green};
    const SColor blues[4] = {Blue, Blue, Blue, Blue};
    // The shader reads no texture coordinates, so an empty source rectangle will do. Green fills
    // rows 0 to 16 and the blue image below it rows 16 to 32.
    Driver->draw2DImage(core::recti(0, 0, 64, 16), core::recti(0, 0, 0, 0), greens, nullptr);
    Driver->draw2DImage(core::recti(0, 16, 64, 32), core::recti(0, 0, 0, 0), blues, nullptr);
    // 2D drawing may be batched, and a read through Real does not go through the driver to flush
    // it, so the 2D block is closed before the pixels are read.
    Driver->end2D();
    // The first row in memory is the top of the image.
    u8 firstRow[4] = {};
    Real.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, firstRow);
    EXPECT_TRUE(pixelNear({firstRow[0], firstRow[1], firstRow[2], firstRow[3]}, {0, 255, 0, 255}));
    Driver->popRenderTarget();

    EXPECT_FALSE(Driver->isTargetFlipped());
    Real.GetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CCW);
    showOnScreen(texture);
    EXPECT_TRUE(pixelNear(pixel(32, 4), {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(32, 28), {0, 0, 255, 255}));
}

TEST_F(GLES2RenderTarget, TheSameViewportOnAnotherTargetIsSentAgain) {
    auto colour = colourMaterial();
    ASSERT_TRUE(colour);
    // On the 32 rows of the screen this rectangle starts at OpenGL's y = 32 - 16 = 16. On the 32 x
    // 16 target the same rectangle starts at y = 0. A cache that compared rectangles alone would
    // miss the difference.
    Driver->getScreenRenderTarget()->setViewport(core::recti(0, 0, 32, 16));
    auto texture = makeTexture("small", EPF_R8G8B8A8, 32, 16, false, ETT_2D, true);
    auto target = textureTarget(texture);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->getViewport(), core::recti(0, 0, 32, 16));
    Driver->pushRenderTarget(target);
    GLint viewport[4] = {};
    Real.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 16);
    clear();
    use(colour);
    draw(makeStreams({{-1, 1, 0, Red}, {-1, -1, 0, Red}, {1, 1, 0, Red}, {1, -1, 0, Red}}), EPT_TRIANGLE_STRIP, 4);
    u8 corner[4] = {};
    // The last pixel of the 32 x 16 target. With the screen's y = 16 still in force, the viewport
    // would lie wholly above the target and this pixel would not turn red.
    Real.ReadPixels(31, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    EXPECT_TRUE(pixelNear({corner[0], corner[1], corner[2], corner[3]}, {255, 0, 0, 255}));
    Driver->popRenderTarget();
    Real.GetIntegerv(GL_VIEWPORT, viewport);
    // After the pop the screen's own origin, 16, must have been sent again.
    EXPECT_EQ(viewport[1], Height - 16);
}

TEST_F(GLES2RenderTarget, TheSameScissorOnAnotherTargetOrAMovedScreenIsSentAgain) {
    // The screen in a band of rows 8 to 24 of the 64 x 32 surface: its (0, 0, 32, 16) lies 8 rows
    // down, a target's own (0, 0, 32, 16) at the target's corner.
    Driver->setScreenArea(core::recti(0, 8, 64, 24));
    Driver->setScissorTestEnable(true);
    const core::recti rect(0, 0, 32, 16);
    // Asks OpenGL itself for the box, so a stale value in the driver's cache cannot hide.
    const auto scissor = [&] {
        GLint box[4] = {};
        Real.GetIntegerv(GL_SCISSOR_BOX, box);
        return std::array<GLint, 4>{box[0], box[1], box[2], box[3]};
    };
    Driver->setScissorRect(rect);
    // The rectangle ends 8 + 16 = 24 rows down the surface, which leaves 32 - 24 = 8 rows below
    // it.
    EXPECT_EQ(scissor(), (std::array<GLint, 4>{0, 8, 32, 16}));
    auto texture = makeTexture("band", EPF_R8G8B8A8, 32, 16, false, ETT_2D, true);
    auto target = textureTarget(texture);
    ASSERT_TRUE(target);
    Driver->pushRenderTarget(target);
    Driver->setScissorRect(rect);
    EXPECT_EQ(scissor(), (std::array<GLint, 4>{0, 0, 32, 16}));
    // Cleared under that scissor, the whole target takes the colour.
    Driver->setClearColor(Red);
    // Clears obey the scissor. With the screen's y = 8 left over, the target's rows 0 to 7 would
    // stay uncleared and the read at (0, 0) would fail.
    Driver->clearBuffers(ECB_COLOR);
    u8 corner[4] = {};
    Real.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    EXPECT_TRUE(pixelNear({corner[0], corner[1], corner[2], corner[3]}, {255, 0, 0, 255}));
    Driver->popRenderTarget();
    Driver->setScissorRect(rect);
    EXPECT_EQ(scissor(), (std::array<GLint, 4>{0, 8, 32, 16}));
    // The screen moved to another band: the same rectangle is another place on the surface.
    Driver->setScreenArea(core::recti(0, 0, 64, 16));
    Driver->setScissorRect(rect);
    // The band now begins at the top, so the box starts at 32 - 16 = 16.
    EXPECT_EQ(scissor(), (std::array<GLint, 4>{0, 16, 32, 16}));
    GLint viewport[4] = {};
    Real.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[1], 16) << "the screen's whole viewport, in the new band";
    Driver->setScissorTestEnable(false);
}

TEST_F(GLES2RenderTarget, AttachmentRulesRefuseWhatCannotBeCombined) {
    auto colourTexture = makeTexture("c", EPF_R8G8B8A8, 32, 32, false, ETT_2D, true);
    auto otherColour = makeTexture("c2", EPF_R8G8B8A8, 32, 32, false, ETT_2D, true);
    auto depth = renderBuffer(EPF_DEPTH16, 32, 32);
    // The size differs from the 32 x 32 colour texture on purpose, to have one buffer that cannot
    // join it.
    auto depthOtherSize = renderBuffer(EPF_DEPTH16, 16, 16);
    auto packed = renderBuffer(EPF_DEPTH24_STENCIL8, 32, 32);
    auto otherPacked = renderBuffer(EPF_DEPTH24_STENCIL8, 32, 32);
    auto stencil = renderBuffer(EPF_STENCIL8, 32, 32);
    ASSERT_TRUE(colourTexture && otherColour && depth && depthOtherSize && packed && otherPacked && stencil);

    // One attempt on a target, with the answer and the log text it should give. Message must not
    // be null, as its first character is read to tell whether a line is expected.
    struct Step {
        const char* What;
        std::function<bool(CCommonGLRenderTarget&)> Act;
        bool Accepted;
        // Empty: no log line.
        const char* Message;
    };
    auto addColour = [&](CCommonGLRenderTarget& t) { return t.addTexture(ERTA_COLOR, colourTexture, 0, 0); };
    // Each inner list is played on its own target, and its steps build on one another, so their
    // order matters. In the first, add refuses a filled slot while setTexture at index 0 replaces
    // it. In the second, a packed buffer used as depth lets nothing but the same buffer in as
    // stencil. In the third, a plain stencil shuts out a packed depth buffer but accepts a plain
    // one. The lambdas hold references to the locals above, so they must not outlive this test.
    const std::vector<std::vector<Step>> scripts = {
        {{"colour", addColour, true, ""},
         {"second colour", [&](CCommonGLRenderTarget& t) { return t.addTexture(ERTA_COLOR, otherColour, 0, 0); }, false,
          "Color attachment overflow!"},
         {"depth of another size", [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_DEPTH, depthOtherSize); },
          false, ""},
         {"depth", [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_DEPTH, depth); }, true, ""},
         {"depth again", [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_DEPTH, depth); }, false,
          "depth attachement already added"},
         {"packed over depth", [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_DEPTH_STENCIL, packed); },
          false, "depth or stencil attachment already added"},
         {"colour index 1", [&](CCommonGLRenderTarget& t) { return t.setTexture(ERTA_COLOR, otherColour, 0, 0, 1); },
          false, "color attachment index out of bounds"},
         {"colour index 0", [&](CCommonGLRenderTarget& t) { return t.setTexture(ERTA_COLOR, otherColour, 0, 0, 0); },
          true, ""}},
        {{"packed of depth format", [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_DEPTH_STENCIL, depth); },
          false, "invalid depth stencil pixel format"},
         {"packed as depth", [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_DEPTH, packed); }, true, ""},
         {"plain stencil", [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_STENCIL, stencil); }, false,
          "invalid stencil attachment (does not match added packed depth stencil attachment)"},
         {"other packed stencil",
          [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_STENCIL, otherPacked); }, false,
          "invalid packed depth stencil attachment (does not match added depth attachment)"},
         {"same packed stencil", [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_STENCIL, packed); }, true,
          ""}},
        {{"stencil", [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_STENCIL, stencil); }, true, ""},
         {"packed depth", [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_DEPTH, packed); }, false,
          "invalid packed depth stencil attachment (does not match added stencil attachment)"},
         {"plain depth", [&](CCommonGLRenderTarget& t) { return t.addRenderBuffer(ERTA_DEPTH, depth); }, true, ""}},
    };
    for (const auto& script : scripts) {
        auto target = emptyTarget();
        ASSERT_TRUE(target);
        for (const Step& step : script) {
            // Cleared before each step, so that a message from an earlier refusal cannot satisfy a
            // later one.
            Log.clear();
            EXPECT_EQ(step.Act(*target), step.Accepted) << step.What;
            // A step with an empty message must log nothing at all. The text after << is evaluated
            // on failure alone, so front() is not called on an empty log.
            if (*step.Message)
                EXPECT_TRUE(Log.contains(step.Message)) << step.What;
            else
                EXPECT_TRUE(Log.lines().empty()) << step.What << ": " << Log.lines().front().text;
        }
    }
    // These are the five render buffers made above. Textures do not count, and the refused
    // attachments and destroyed targets leave the number as it was.
    EXPECT_EQ(Driver->getRenderBufferCount(), 5u);
}

TEST_F(GLES2RenderTarget, FirstAttachmentFixesSizeAndRemovalEmptiesTheSlot) {
    auto target = emptyTarget();
    ASSERT_TRUE(target);
    // Until something is attached there is no size, which is reported as -1 x -1.
    EXPECT_EQ(target->getSize(), core::dimension2di(-1, -1));
    EXPECT_EQ(target->getColorFormat(), EPF_UNKNOWN);
    auto texture = makeTexture("mips", EPF_R8G8B8A8, 32, 16, true, ETT_2D, true);
    ASSERT_TRUE(texture);
    // A lower level is as large as that level.
    ASSERT_TRUE(target->addTexture(ERTA_COLOR, texture, 0, 1));
    // Level 1 of a 32 x 16 texture is 16 x 8, and the viewport follows that size.
    EXPECT_EQ(target->getSize(), core::dimension2di(16, 8));
    EXPECT_EQ(target->getViewport(), core::recti(0, 0, 16, 8));
    EXPECT_EQ(target->getColorFormat(), EPF_R8G8B8A8);

    Driver->pushRenderTarget(target);
    // The push has taken in the new attachment, so the change flag is down until the removal below
    // raises it again.
    EXPECT_FALSE(target->isChanged());
    Driver->popRenderTarget();
    EXPECT_TRUE(target->removeAttachment(ERTA_COLOR, 0));
    EXPECT_EQ(target->hasAttachment(ERTA_COLOR), 0u);
    EXPECT_TRUE(target->isChanged());
    // The slot is already empty, so there is nothing to remove and the answer is false. The same
    // goes for the depth and stencil slots, which were never filled.
    EXPECT_FALSE(target->removeAttachment(ERTA_COLOR, 0));
    EXPECT_FALSE(target->removeAttachment(ERTA_DEPTH_STENCIL, 0));

    // 3D textures are never attached.
    SStringOverrides overrides;
    // The 3D texture extension is listed so that the texture itself can be made; the refusal then
    // comes from the render target.
    overrides.setExtensions("GL_OES_rgb8_rgba8 GL_OES_texture_3D ");
    // Both belong to the old driver and are let go before makeDriver replaces it.
    target.reset();
    texture.reset();
    ASSERT_TRUE(makeDriver({Width, Height}, &overrides));
    auto volume = makeTexture("volume", EPF_R8G8B8A8, 8, 8, false, ETT_3D);
    ASSERT_TRUE(volume);
    target = emptyTarget();
    EXPECT_FALSE(target->addTexture(ERTA_COLOR, volume, 0, 0));
}

TEST_F(GLES2RenderTarget, IncompleteFramebufferIsLoggedOncePerChange) {
    auto target = emptyTarget();
    ASSERT_TRUE(target);
    Driver->pushRenderTarget(target);
    Driver->popRenderTarget();
    // A target without attachments is incomplete. The first push validates it and logs this.
    EXPECT_EQ(Log.count("Some attachments are missing"), 1);
    Driver->pushRenderTarget(target);
    Driver->popRenderTarget();
    // Nothing was attached or removed between the pushes, so the second one does not validate
    // again and the count stays at 1.
    EXPECT_EQ(Log.count("Some attachments are missing"), 1);
}

TEST_F(GLES2RenderTarget, RenderBuffersAreListedUntilDestroyed) {
    remakeWithExtensions("GL_OES_rgb8_rgba8 ");
    // Counted from a baseline, so the test does not depend on the driver starting with no render
    // buffers.
    const u32 before = Driver->getRenderBufferCount();
    {
        auto colour = renderBuffer(EPF_R8G8B8A8);
        ASSERT_TRUE(colour);
        EXPECT_EQ(Driver->getRenderBufferCount(), before + 1);
        // No stencil extension: no stencil-1 render buffer.
        EXPECT_FALSE(renderBuffer(EPF_STENCIL1));
        EXPECT_TRUE(Log.contains("Render buffer format not supported"));
        // A render target of a render buffer alone.
        auto target = emptyTarget();
        ASSERT_TRUE(target->addRenderBuffer(ERTA_COLOR, colour));
        Driver->pushRenderTarget(target);
        clear(Green);
        u8 centre[4] = {};
        // There is no texture to show on the screen here, so the pixel is read while the target is
        // still bound.
        Real.ReadPixels(32, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        EXPECT_TRUE(pixelNear({centre[0], centre[1], centre[2], centre[3]}, {0, 255, 0, 255}));
        Driver->popRenderTarget();
        // Released storage is made again at the next attach.
        colour->releaseGLStorage();
        Recorder->clear();
        // The slot still holds this buffer, so setRenderBuffer is used: it replaces what is there,
        // where an add to a filled slot is refused.
        target->setRenderBuffer(ERTA_COLOR, colour, 0);
        Driver->pushRenderTarget(target);
        EXPECT_EQ(Recorder->count("glRenderbufferStorage"), 1u);
        Driver->popRenderTarget();
    }
    // The scope above has dropped the buffer and the target that used it, so the driver must have
    // taken the buffer off its list.
    EXPECT_EQ(Driver->getRenderBufferCount(), before);
}

} // namespace
}  // namespace gles2_render_target_test
} // namespace gles2test
