// Text drawn by an engine device on the OpenGL ES 2.0 driver (Mesa, headless) and read back: the
// built-in bitmap font's glyph pixels where its glyph table puts them, and a TrueType glyph of
// DejaVu Sans inside its bitmap's box, each with its clip rectangle honoured.
#include "GUITestSupport.h"

#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "gui/BuiltInFont.h"
#include "gui/CGUITTFont.h"
#include "video/CGLSLShaderManager.h"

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

} // namespace gui_font_gl_test
