// Text drawn by an engine device on the OpenGL ES 2.0 driver (Mesa, headless) and read back: the
// built-in bitmap font's glyph pixels where its glyph table puts them, a TrueType glyph of
// DejaVu Sans inside its bitmap's box, each with its clip rectangle honoured, and TrueType text
// drawn into a render-target texture, shown on the screen; the same into a texture on the
// OpenGL ES 1.1 driver without framebuffer objects.
#include "GUITestSupport.h"

#include "zorvik/video/opengles/GLES2TestSupport.h"
#include "support/GLES1Fixture.h"

#include "gui/BuiltInFont.h"
#include "gui/CGUITTFont.h"
#include "video/CGLSLShaderManager.h"
#include "video/OpenGLESDriver.h"
#include "video/opengles/COpenGLES1Driver.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_font_gl_test {

using namespace guitest;
using gles2test::Pixel;
using video::SColor;

namespace {

class CGLDevice : public IDevice {
public:
    CGLDevice(platform::gl::IGLContext* context, const video::SGLDispatch* gl, const std::string& folder,
              const core::dimension2di& size)
        : IDevice(SDeviceCreationParameters()) {
        qxtest::writeFileBytes(folder + "/DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects"));
        qxtest::writeFileBytes(folder + "/glsl.config", "");
        getFileSystem()->changeWorkingDirectoryTo(folder.c_str());
        getFileSystem()->addFolderFileArchive(folder.c_str());
        video::COpenGLES2Driver* driver = video::COpenGLES2Driver::create(this, size, context, gl);
        if (driver) static_cast<video::CGLSLShaderManager*>(driver->getShaderManager())->setFileSystem(getFileSystem());
        setVideoDriver(driver);
        createGuiAndScene();
    }
    void yieldThread() override {}
    void sleepFor(u32, bool) override {}
    void setWindowTitle(const wchar_t*) override {}
    bool queryWindowActive() const override { return true; }
    bool queryWindowFocused() const override { return true; }
    bool queryWindowMinimized() const override { return false; }
    void requestClose() override {}
    void setWindowResizable(bool) override {}
    bool stepPlatform() override { return true; }
};

// An engine device on the OpenGL ES 1.1 driver of a context that reports no extensions (so no
// framebuffer objects) for the device's whole life.
class CGLES1Device : public IDevice {
public:
    CGLES1Device(platform::gl::IGLContext* context, const std::string& folder, const core::dimension2di& size)
        : IDevice(SDeviceCreationParameters()) {
        qxtest::writeFileBytes(folder + "/DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects"));
        getFileSystem()->changeWorkingDirectoryTo(folder.c_str());
        getFileSystem()->addFolderFileArchive(folder.c_str());
        Overrides.setExtensions("");
        video::setGLStringFilter(&gles2test::SStringOverrides::filter, &Overrides);
        setVideoDriver(video::COpenGLES1Driver::create(this, size, context));
        createGuiAndScene();
    }
    ~CGLES1Device() override { video::setGLStringFilter(nullptr, nullptr); }
    void yieldThread() override {}
    void sleepFor(u32, bool) override {}
    void setWindowTitle(const wchar_t*) override {}
    bool queryWindowActive() const override { return true; }
    bool queryWindowFocused() const override { return true; }
    bool queryWindowMinimized() const override { return false; }
    void requestClose() override {}
    void setWindowResizable(bool) override {}
    bool stepPlatform() override { return true; }

    gles2test::SStringOverrides Overrides;
};

// The frame's red, green and blue, top row first (alpha set to 0).
std::vector<unsigned char> frameColours(platform::gl::IGLContext& context) {
    std::vector<unsigned char> rgba;
    EXPECT_TRUE(context.readPixels(rgba));
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
    return rgba;
}

bool lit(const Pixel& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// Mostly covered by an anti-aliased white glyph.
bool bright(const Pixel& p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }
bool dark(const Pixel& p) { return p[0] < 30 && p[1] < 30 && p[2] < 30; }

class GUIFontGL : public gles2test::GLES2Fixture {
protected:
    static constexpr int W = 64;
    static constexpr int H = 40;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeContext(W, H));
        Device = qxtest::adopt(new CGLDevice(Context.get(), &Recorder->dispatch(), Folder.path().string(), {W, H}));
        ASSERT_NE(Device->getVideoDriver(), nullptr);
        ASSERT_NE(Device->getGUIEnvironment(), nullptr);
    }
    void TearDown() override {
        Device.reset();
        GLES2Fixture::TearDown();
    }
    template <typename F>
    void frame(F&& draw) {
        video::IVideoDriver* driver = Device->getVideoDriver();
        driver->setClearColor(SColor(0, 0, 0, 255));
        driver->clearBuffers(video::ECB_ALL);
        driver->begin2D();
        draw();
        driver->end2D();
    }

    // A texture the driver can draw into, sampled nearest.
    boost::intrusive_ptr<video::ITexture> targetTexture(const char* name) {
        video::STextureDesc desc;
        desc.Format = video::EPF_R8G8B8A8;
        desc.Width = W;
        desc.Height = H;
        desc.IsRenderTarget = true;
        boost::intrusive_ptr<video::ITexture> texture = Device->getVideoDriver()->addTexture(name, desc);
        if (texture) {
            texture->setMinFilter(video::ETF_NEAREST);
            texture->setMagFilter(video::ETF_NEAREST);
        }
        return texture;
    }
    void fill(video::IRenderTarget* target, SColor colour) {
        video::IVideoDriver* driver = Device->getVideoDriver();
        driver->pushRenderTarget(boost::intrusive_ptr<video::IRenderTarget>(target));
        driver->setClearColor(colour);
        driver->clearBuffers(video::ECB_ALL);
        driver->popRenderTarget();
    }
    std::vector<unsigned char> frameColours() { return gui_font_gl_test::frameColours(*Context); }

    qxtest::io::ProcessStateGuard Guard;
    boost::intrusive_ptr<CGLDevice> Device;
};

} // namespace

TEST_F(GUIFontGL, BuiltInFontGlyphPixelsFollowTheGlyphTableAndTheClip) {
    IGUIFont* font = Device->getGUIEnvironment()->getBuiltInFont();
    ASSERT_NE(font, nullptr);
    const core::recti clip(0, 0, 14, H);
    frame([&] {
        font->draw(L"HT", {2, 2, W, H}, SColor(255, 255, 255, 255));
        font->draw(L"HH", {2, 16, W, H}, SColor(255, 255, 255, 255), false, false, &clip);
    });
    u8 h[8], t[8];
    ASSERT_TRUE(getBuiltInGlyphRows('H' - 32, h));
    ASSERT_TRUE(getBuiltInGlyphRows('T' - 32, t));
    // Glyph rows start one row below the cell's marker row; glyphs are 6 pixels apart.
    int checked = 0;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 6; ++c) {
            const bool inH = c < 5 && (h[r] & (0x10 >> c));
            const bool inT = c < 5 && (t[r] & (0x10 >> c));
            EXPECT_EQ(lit(pixel(2 + c, 3 + r)), inH) << "H " << c << "," << r;
            EXPECT_EQ(lit(pixel(8 + c, 3 + r)), inT) << "T " << c << "," << r;
            if (!inH) EXPECT_TRUE(dark(pixel(2 + c, 3 + r)));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 48);
    // The marker row and the gap stay black.
    for (int x = 2; x < 14; ++x) EXPECT_TRUE(dark(pixel(x, 2))) << x;
    // Clipped at x = 14: the second H's left column (x = 8) shows, its right column (x = 12) shows,
    // the pixels right of the clip do not.
    EXPECT_TRUE(lit(pixel(2, 17)));
    EXPECT_TRUE(lit(pixel(8, 17)));
    EXPECT_TRUE(lit(pixel(12, 17)));
    frame([&] {
        const core::recti narrow(0, 0, 11, H);
        font->draw(L"HH", {2, 16, W, H}, SColor(255, 255, 255, 255), false, false, &narrow);
    });
    EXPECT_TRUE(lit(pixel(8, 17)));
    EXPECT_TRUE(dark(pixel(12, 17)));
    EXPECT_TRUE(dark(pixel(11, 20)));
}

TEST_F(GUIFontGL, TrueTypeGlyphLiesInsideItsBitmapAndHonoursTheClip) {
    auto* font = static_cast<CGUITTFont*>(
        Device->getGUIEnvironment()->getTrueTypeFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24));
    ASSERT_NE(font, nullptr);
    const u32 index = font->getGlyphIndex(L'I');
    const CGUITTGlyph* glyph = font->getGlyph(index);
    ASSERT_TRUE(glyph && glyph->cached);
    ASSERT_GT(glyph->width, 0);
    ASSERT_GT(glyph->rows, 4);
    const int x0 = 10 + glyph->left, y0 = 4 + 24 - glyph->top;
    const int midX = x0 + glyph->width / 2, midY = y0 + glyph->rows / 2;
    frame([&] { font->draw(L"I", {10, 4, W, H}, SColor(255, 255, 255, 255)); });
    EXPECT_TRUE(bright(pixel(midX, midY)));
    EXPECT_TRUE(bright(pixel(midX, y0 + 1)));
    EXPECT_TRUE(dark(pixel(x0 - 2, midY)));
    EXPECT_TRUE(dark(pixel(x0 + glyph->width + 2, midY)));
    EXPECT_TRUE(dark(pixel(midX, y0 - 2)));
    EXPECT_TRUE(dark(pixel(midX, y0 + glyph->rows + 1)));
    // Clipped just above the middle row: the top shows, the middle does not.
    const core::recti clip(0, 0, W, midY);
    frame([&] { font->draw(L"I", {10, 4, W, H}, SColor(255, 255, 255, 255), false, false, &clip); });
    EXPECT_TRUE(bright(pixel(midX, y0 + 1)));
    EXPECT_TRUE(dark(pixel(midX, midY)));
    EXPECT_TRUE(dark(pixel(midX, midY + 1)));
}

TEST_F(GUIFontGL, TrueTypeTextDrawnIntoATextureShowsAsOnTheScreenOverItsContent) {
    video::IVideoDriver* driver = Device->getVideoDriver();
    ASSERT_TRUE(driver->queryFeature(video::EDF_RENDER_TARGETS));
    auto* font = static_cast<CGUITTFont*>(
        Device->getGUIEnvironment()->getTrueTypeFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24));
    ASSERT_NE(font, nullptr);
    auto texture = targetTexture("text target");
    auto otherTexture = targetTexture("previous target");
    ASSERT_TRUE(texture && otherTexture);
    boost::intrusive_ptr<video::IRenderTarget> target(driver->createTextureRenderTarget(texture, 0), false);
    boost::intrusive_ptr<video::IRenderTarget> previous(driver->createTextureRenderTarget(otherTexture, 0), false);
    ASSERT_TRUE(target && previous);
    const SColor navy(0, 0, 80, 255), green(0, 60, 0, 255), white(255, 255, 255, 255);
    const core::recti box(10, 4, W, H);
    const CGUITTGlyph* glyph = font->getGlyph(font->getGlyphIndex(L'I'));
    ASSERT_TRUE(glyph && glyph->cached && glyph->width > 0);
    const int x0 = 10 + glyph->left, midY = 4 + 24 - glyph->top + glyph->rows / 2;

    struct Case {
        const char* Name;
        s32 Outline;
        bool Utf8;
    };
    for (const Case& c : {Case{"plain", 0, false}, Case{"UTF-8", 0, true}, Case{"outline", 8, false}}) {
        SCOPED_TRACE(c.Name);
        font->setOutline(c.Outline, SColor(255, 0, 0, 255));
        // The same text straight on the screen, over the colour the texture holds.
        driver->setClearColor(navy);
        driver->clearBuffers(video::ECB_ALL);
        driver->begin2D();
        font->draw(L"IH", box, white);
        driver->end2D();
        const std::vector<unsigned char> onScreen = frameColours();

        fill(target.get(), navy);
        fill(previous.get(), green);
        driver->pushRenderTarget(previous);
        const u32 depth = driver->getRenderTargetCount();
        if (c.Utf8)
            font->drawUtf8ToTexture("IH", texture.get(), box, white);
        else
            font->drawToTexture(L"IH", texture.get(), box, white);
        EXPECT_EQ(driver->getCurrentRenderTarget(), previous.get());
        EXPECT_EQ(driver->getRenderTargetCount(), depth);
        driver->popRenderTarget();

        frame([&] { driver->draw2DImage(texture.get(), core::position2di(0, 0)); });
        EXPECT_EQ(gles2test::differingPixels(frameColours(), onScreen, 3), 0);
        EXPECT_TRUE(bright(pixel(x0 + glyph->width / 2, midY)));
        EXPECT_TRUE(gles2test::pixelNear(pixel(x0 - 4, midY), {0, 0, 80, pixel(x0 - 4, midY)[3]}));
        EXPECT_TRUE(gles2test::pixelNear(pixel(W - 2, H - 2), {0, 0, 80, pixel(W - 2, H - 2)[3]}));
        // Red-tinted outline pixels on both sides of the I's stem (white text and the navy
        // ground have no more red than green), only with the outline.
        bool redLeft = false, redRight = false;
        for (int x = 0; x < W; ++x) {
            const Pixel p = pixel(x, midY);
            const bool red = p[0] > p[1] + 40;
            if (red && x < x0) redLeft = true;
            if (red && x >= x0 + glyph->width && x <= x0 + glyph->width + 3) redRight = true;
        }
        EXPECT_EQ(redLeft, c.Outline != 0);
        EXPECT_EQ(redRight, c.Outline != 0);

        // The target current before keeps its own content.
        frame([&] { driver->draw2DImage(otherTexture.get(), core::position2di(0, 0)); });
        EXPECT_TRUE(gles2test::pixelNear(pixel(x0 + glyph->width / 2, midY), {0, 60, 0, pixel(0, 0)[3]}));
        EXPECT_TRUE(gles2test::pixelNear(pixel(W / 2, H / 2), {0, 60, 0, pixel(0, 0)[3]}));
    }
}

// Without framebuffer objects the target is drawn on the screen and copied into the texture when
// it is left: the texture's content has to go first for the text to be added to it.
class GUIFontGLES1 : public qxtest::GLES1Fixture<64, 32> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GLES1Fixture::SetUp());
        // The device makes its own driver on the context.
        releaseDriver();
        Device = qxtest::adopt(new CGLES1Device(Context.get(), Folder.path().string(), {Width, Height}));
        ASSERT_NE(Device->getVideoDriver(), nullptr);
        ASSERT_NE(Device->getGUIEnvironment(), nullptr);
    }
    void TearDown() override {
        Device.reset();
        GLES1Fixture::TearDown();
    }

    qxtest::io::ProcessStateGuard Guard;
    qxtest::TempDir Folder;
    boost::intrusive_ptr<CGLES1Device> Device;
};

TEST_F(GUIFontGLES1, TextDrawnIntoATextureWithoutFramebufferObjectsKeepsItsContent) {
    video::IVideoDriver* driver = Device->getVideoDriver();
    ASSERT_FALSE(driver->queryFeature(video::EDF_RENDER_TARGETS));
    auto* font = static_cast<CGUITTFont*>(
        Device->getGUIEnvironment()->getTrueTypeFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24));
    ASSERT_NE(font, nullptr);
    video::STextureDesc desc;
    desc.Format = video::EPF_R8G8B8A8;
    desc.Width = Width;
    desc.Height = Height;
    desc.IsRenderTarget = true;
    boost::intrusive_ptr<video::ITexture> texture = driver->addTexture("text target", desc);
    ASSERT_TRUE(texture);
    texture->setMinFilter(video::ETF_NEAREST);
    texture->setMagFilter(video::ETF_NEAREST);
    boost::intrusive_ptr<video::IRenderTarget> target(driver->createTextureRenderTarget(texture, 0), false);
    ASSERT_TRUE(target);
    const SColor navy(0, 0, 80, 255), green(0, 120, 0, 255), white(255, 255, 255, 255);
    const core::recti box(10, 2, Width, Height);

    auto drawOnScreen = [&] {
        driver->setClearColor(navy);
        driver->clearBuffers(video::ECB_ALL);
        driver->begin2D();
        font->draw(L"IH", box, white);
        driver->end2D();
        return frameColours(*Context);
    };
    for (s32 outline : {0, 8}) {
        SCOPED_TRACE(outline);
        font->setOutline(outline, SColor(255, 0, 0, 255));
        const std::vector<unsigned char> onScreen = drawOnScreen();

        // The texture becomes navy; the screen is green when the text is drawn.
        driver->pushRenderTarget(target);
        driver->clearBuffers(video::ECB_ALL);
        driver->popRenderTarget();
        driver->setClearColor(green);
        driver->clearBuffers(video::ECB_ALL);
        const u32 depth = driver->getRenderTargetCount();
        const video::IRenderTarget* current = driver->getCurrentRenderTarget();
        font->drawToTexture(L"IH", texture.get(), box, white);
        EXPECT_EQ(driver->getCurrentRenderTarget(), current);
        EXPECT_EQ(driver->getRenderTargetCount(), depth);

        driver->clearBuffers(video::ECB_ALL);
        driver->begin2D();
        driver->draw2DImage(texture.get(), core::position2di(0, 0));
        driver->end2D();
        EXPECT_EQ(gles2test::differingPixels(frameColours(*Context), onScreen, 3), 0);
        EXPECT_TRUE(gles2test::pixelNear(pixel(2, 2), {0, 0, 80, pixel(2, 2)[3]}));
        // The copies into the target left the glyph textures as they were.
        EXPECT_EQ(gles2test::differingPixels(drawOnScreen(), onScreen, 3), 0);
    }
}

} // namespace gui_font_gl_test
