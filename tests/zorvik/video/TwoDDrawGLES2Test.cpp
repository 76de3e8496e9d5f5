// The 2D renderer on the OpenGL ES 2.0 driver (Mesa, headless) with the built-in renderers of
// "./DefaultEffects.bdae": a PNG file drawn as an image reads back texel for texel, clipped
// images keep their texel mapping, and the texture-commit point draws once its renderer exists.
#include "zorvik/collada/SceneTestSupport.h"
#include "zorvik/io/IoTestSupport.h"
#include "zorvik/video/opengles/GLES2TextureTestSupport.h"

#include "IWriteFile.h"
#include "video/C2DRenderer.h"
#include "video/CImage.h"
#include "video/CImageWriterPNG.h"
#include "video/CTextureManager.h"

#include <cstring>

namespace gles2test {
// Everything below stays inside this file when unity builds join test files.
namespace two_d_draw_gles2_test {
namespace {

// Width and height differ, so an image with swapped axes or a wrong row length cannot pass.
constexpr u32 W = 4;
constexpr u32 H = 3;

// Red depends only on x and green only on y, so no two texels share a colour and a misplaced one
// shows. The factors keep the values in a byte for a 4 x 3 image: red runs from 40 to 220 and
// green from 230 down to 90.
STexel texelAt(u32 x, u32 y, u8 alpha = 255) {
    return {static_cast<u8>(40 + 60 * x), static_cast<u8>(230 - 70 * y), static_cast<u8>(17 * (x + 3 * y)), alpha, 0};
}

// Adds to the GLES2 fixture what the 2D renderer needs: a resource file manager, a file system
// rooted in the test folder and the compiled default effects.
class TwoDDrawGLES2 : public GLES2TextureFixture {
protected:
    void SetUp() override {
        GLES2TextureFixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Driver->setOption(EDO_TEXTURE_MIPMAPS, false);
        Files = new collada::CResFileManager(nullptr);
        FileSystem = qxtest::io::makeFileSystem();
        // The effects are looked up as "./DefaultEffects.bdae", so the working directory has to be
        // the folder the file is written to below.
        ASSERT_TRUE(FileSystem->changeWorkingDirectoryTo(Folder.path().c_str()));
        Files->setFileSystem(FileSystem.get());
        qxtest::writeFileBytes(Folder.file("DefaultEffects.bdae"), scenetest::compileContentEffects("DefaultEffects"));
        Renderer = boost::intrusive_ptr<C2DRenderer>(new C2DRenderer(Driver), false);
    }
    void TearDown() override {
        // Undone in order of use: the renderer goes first because it was built on the driver, and
        // the file manager lets go of the file system before that is released. The base fixture
        // comes last, after its driver is gone.
        Renderer.reset();
        Files->setFileSystem(nullptr);
        FileSystem.reset();
        releaseDriver();
        // The manager was made with a plain new and is held by a raw pointer, so its reference has
        // to be given up by hand.
        Files->drop();
        GLES2TextureFixture::TearDown();
    }

    // A PNG of the texels written by the engine's PNG writer, loaded through the texture manager.
    boost::intrusive_ptr<ITexture> loadPNG(const char* name, u8 alpha) {
        CImage image(EPF_R8G8B8A8, core::dimension2d<u32>(W, H));
        u8* data = static_cast<u8*>(image.getData());
        for (u32 y = 0; y < H; ++y)
            for (u32 x = 0; x < W; ++x) {
                const STexel t = texelAt(x, y, alpha);
                const u8 rgba[4] = {t.R, t.G, t.B, t.A};
                // Rows are placed by the image's own pitch, which need not be W * 4.
                std::memcpy(data + y * image.getPitch() + x * 4, rgba, 4);
            }
        const std::string path = Folder.file(name);
        {
            // The inner block releases the writer and the file before the texture manager opens
            // the same path.
            boost::intrusive_ptr<IImageWriter> writer(createPNGWriter(), false);
            boost::intrusive_ptr<io::IWriteFile> file(io::createWriteFile(path.c_str(), false), false);
            // EXPECT and not ASSERT, because a fatal check can only return from a function without
            // a result; callers test the returned pointer themselves.
            EXPECT_TRUE(file && writer->writeImage(file.get(), &image));
        }
        boost::intrusive_ptr<ITexture> texture = Driver->getTextureManager()->getTexture(path.c_str());
        EXPECT_TRUE(texture);
        // Nearest filtering keeps neighbouring texels from mixing, which the exact colour
        // comparisons rely on, above all when the image is scaled.
        if (texture) setNearest(*texture);
        return texture;
    }

    qxtest::io::ProcessStateGuard Guard;
    collada::CResFileManager* Files = nullptr;
    qxtest::io::Ref<io::IFileSystem> FileSystem;
    boost::intrusive_ptr<C2DRenderer> Renderer;
};

TEST_F(TwoDDrawGLES2, PNGImageReadsBackTexelForTexel) {
    auto texture = loadPNG("image.png", 255);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->getWidth(), W);
    Log.clear(); // driver start-up lines
    clear();
    Driver->begin2D();
    // The cast calls the function through the driver interface. Had it drawn, the image would
    // cover (0, 0), which is one of the points expected to be black below.
    static_cast<IVideoDriver*>(Driver)->draw2DImage(texture.get(), core::position2di(0, 0)); // no device: nothing
    Renderer->draw2DImage(texture.get(), core::position2di(8, 4), core::recti(0, 0, W, H), nullptr,
                          SColor(255, 255, 255, 255), false);
    Driver->end2D();
    for (u32 y = 0; y < H; ++y)
        for (u32 x = 0; x < W; ++x) {
            const STexel t = texelAt(x, y);
            EXPECT_EQ(pixel(8 + x, 4 + y), (Pixel{t.R, t.G, t.B, 255})) << x << ", " << y;
        }
    // Nothing around it.
    for (const auto& [x, y] : {std::pair{7, 4}, {8, 3}, {8 + int(W), 4}, {8, 4 + int(H)}, {0, 0}})
        EXPECT_EQ(pixel(x, y), (Pixel{0, 0, 0, 255})) << x << ", " << y;
    // Any line logged since the clear above fails the test and is shown with its text.
    for (const auto& line : Log.lines()) ADD_FAILURE() << line.text;
}

TEST_F(TwoDDrawGLES2, ClippedImageKeepsItsTexelsAndTextureAlphaBlends) {
    auto opaque = loadPNG("opaque.png", 255);
    auto translucent = loadPNG("translucent.png", 128);
    ASSERT_TRUE(opaque && translucent);
    clear();
    Driver->begin2D();
    // Scaled twice, clipped to the texels (1, 1) and (2, 1): screen pixels 22..25 x 6..7.
    const core::recti clip(22, 6, 26, 8);
    // The 4 x 3 image covers 20..27 x 4..9, two pixels per texel, so texel (1, 1) lies at 22..23 x
    // 6..7. The clip must cut the texture area along with the screen area; otherwise the whole
    // image would be squeezed into the clip. Its right and bottom edges, 26 and 8, are not drawn.
    Renderer->draw2DImage(opaque.get(), core::recti(20, 4, 20 + 2 * W, 4 + 2 * H), core::recti(0, 0, W, H), &clip,
                          nullptr, false);
    // Texture alpha over black: colour times alpha.
    Renderer->draw2DImage(translucent.get(), core::position2di(40, 4), core::recti(0, 0, W, H), nullptr,
                          SColor(255, 255, 255, 255), true);
    // A rectangle entirely outside its clip draws nothing.
    const core::recti away(0, 20, 4, 24);
    Renderer->draw2DRectangle(SColor(255, 0, 0, 255), core::recti(50, 20, 60, 30), &away);
    // Colours are given as red, green, blue, alpha, so this is opaque blue; it is the counterpart
    // without a clip and is read back at (3, 21).
    Renderer->draw2DRectangle(SColor(0, 0, 255, 255), core::recti(2, 20, 6, 24), nullptr);
    Driver->end2D();

    for (int y = 4; y < 4 + 2 * int(H); ++y)
        for (int x = 20; x < 20 + 2 * int(W); ++x) {
            const bool inside = x >= 22 && x < 26 && y >= 6 && y < 8;
            // Halving the distance from the image corner gives the texel: pixel 25 is (25 - 20) /
            // 2 = 2.
            const STexel t = texelAt(static_cast<u32>(x - 20) / 2, static_cast<u32>(y - 4) / 2);
            EXPECT_EQ(pixel(x, y), (inside ? Pixel{t.R, t.G, t.B, 255} : Pixel{0, 0, 0, 255})) << x << ", " << y;
        }
    for (u32 y = 0; y < H; ++y)
        for (u32 x = 0; x < W; ++x) {
            const STexel t = texelAt(x, y);
            // Alpha 128 turns a red of 40 into 40 * 128 / 255 = 20. The comparison has some
            // tolerance for blend rounding, and the pixel's own alpha is passed as the expected
            // one, so alpha is not checked.
            EXPECT_TRUE(pixelNear(pixel(40 + x, 4 + y), Pixel{t.R * 128 / 255, t.G * 128 / 255, t.B * 128 / 255,
                                                                 pixel(40 + x, 4 + y)[3]}))
                << x << ", " << y;
        }
    EXPECT_EQ(pixel(55, 25), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixel(3, 21), (Pixel{0, 0, 255, 255}));
}

TEST_F(TwoDDrawGLES2, TextureCommitDrawsAPointOnceItsRendererExists) {
    auto texture = loadPNG("commit.png", 255);
    ASSERT_TRUE(texture);
    Driver->setOption(EDO_FORCE_COMMIT_TEXTURE, true);
    clear(SColor(10, 20, 30, 255));
    // Counts recorded point draws only, so other draw calls do not disturb the result.
    auto points = [this] {
        int n = 0;
        for (const SGLCall& call : Recorder->callsNamed("glDrawArrays"))
            if (call.args[0] == GL_POINTS) ++n;
        return n;
    };
    // Drops the calls recorded while the texture was loaded and the screen cleared.
    Recorder->clear();
    Driver->forceCommitTexture(texture.get());
    EXPECT_EQ(points(), 0) << "no renderer 16 yet";

    // Asking for the ID is what brings the renderer into being; 0xFFFF would mean there is none.
    // The recorder is cleared again afterwards, so only the second commit is counted.
    ASSERT_NE(Driver->getMaterialRendererManager()->getBuiltInMaterialRendererID(16), 0xFFFF);
    Recorder->clear();
    Driver->forceCommitTexture(texture.get());
    EXPECT_EQ(points(), 1);
    // Reads the middle of the screen, which must still have the clear colour although a point was
    // drawn.
    EXPECT_EQ(pixel(Width / 2, Height / 2), (Pixel{10, 20, 30, 255})) << "the frame is unchanged";
}

} // namespace
}  // namespace two_d_draw_gles2_test
} // namespace gles2test
