// The 2D renderer on the null driver: the material chosen per call, the quad it hands to the
// driver's draw2DImage, texture release; the clipping of image quads; the device's renderer.
#include "zorvik/collada/SceneTestSupport.h"
#include "zorvik/io/IoTestSupport.h"

#include "CLinuxDevice.h"
#include "IFileSystem.h"
#include "SDeviceCreationParameters.h"
#include "video/C2DRenderer.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/CNullTexture.h"

#include <optional>

// Everything below stays inside this file when unity builds join test files.
namespace two_d_renderer_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// All five colours have alpha 255, so mixing corners in the clipping test changes only the red,
// green and blue parts.
const SColor White(255, 255, 255, 255);
const SColor Red(255, 0, 0, 255);
const SColor Green(0, 255, 0, 255);
const SColor Blue(0, 0, 255, 255);
const SColor Black(0, 0, 0, 255);

// What the 2D renderer handed to the driver.
struct SDraw {
    core::recti Destination, Source;
    SColor Colors[4];
    // The driver receives the clip as a pointer that may be null. An optional copy keeps that
    // difference and stays readable after the caller's rectangle is gone.
    std::optional<core::recti> Clip;
    // Holds no reference. The pointer is only compared with the materials the renderer itself
    // keeps, so it is useful as long as that renderer lives.
    CMaterial* Material;
    u8 Technique;
};

// Stands in for the real output: every quad is stored instead of drawn, and batch flushes are
// counted. The rest of the behaviour comes from the null driver.
class CRecordingDriver : public CNullDriver {
public:
    CRecordingDriver() : CNullDriver(nullptr, core::dimension2di(64, 64)) {}
    void draw2DImage(const core::recti& destination, const core::recti& source, const SColor colors[4],
                     const core::recti* clip) override {
        // Material and technique are not arguments of the call. They are read from the driver's
        // current state here, so the checks hold only if the renderer sets its material before it
        // hands over the quad.
        SDraw d{destination, source, {colors[0], colors[1], colors[2], colors[3]}, std::nullopt, getCurrentMaterial(),
                getCurrentTechnique()};
        if (clip) d.Clip = *clip;
        Draws.push_back(d);
    }
    // Counts first and then forwards, so the base class still does its own flushing and the result
    // is unchanged.
    bool flushBatch() override {
        ++Flushes;
        return CNullDriver::flushBatch();
    }
    std::vector<SDraw> Draws;
    int Flushes = 0;
};

// Makes a texture that has a description but no pixels. The false argument adopts the reference
// the new object starts with; adding another one would leak it and shift the reference counts
// checked below.
boost::intrusive_ptr<ITexture> texture(const char* name, u32 width, u32 height) {
    STextureDesc desc;
    desc.Type = ETT_2D;
    desc.Format = EPF_R8G8B8A8;
    desc.Width = width;
    desc.Height = height;
    return boost::intrusive_ptr<ITexture>(new CNullTexture(name, nullptr, desc), false);
}

// Reads back which texture a material holds. A null material or the id 0xFFFF, used here for a
// parameter that does not exist, gives a null pointer, so the caller can compare the result
// directly.
boost::intrusive_ptr<ITexture> textureOf(const CMaterial* material, u16 parameter) {
    boost::intrusive_ptr<ITexture> t;
    if (material && parameter != 0xFFFF) material->getParameter(parameter, 0, t);
    return t;
}

// Compares four corners as packed RGBA words. The list must have four entries, because its length
// is not checked.
bool sameColors(const SColor* a, std::initializer_list<SColor> b) {
    const SColor* e = b.begin();
    for (int i = 0; i < 4; ++i)
        if (a[i].toRGBA() != e[i].toRGBA()) return false;
    return true;
}

// Puts a recording driver in the place of the scene fixture's own and gives the manager a file
// system that can find the compiled default effects. The renderer under test is built last, on top
// of both.
class TwoDRenderer : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The base fixture's driver is given up before its pointer is overwritten. Afterwards
        // Driver and Recording name the same object, and the typed pointer gives the tests access
        // to Draws and Flushes.
        Driver->drop();
        Recording = new CRecordingDriver();
        Driver = Recording;
        FileSystem = qxtest::io::makeFileSystem();
        ASSERT_TRUE(FileSystem->changeWorkingDirectoryTo(Temp.path().c_str()));
        Manager->setFileSystem(FileSystem.get());
        writeFile("DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects"));
        // Building the renderer loads no materials yet; that happens in ensureMaterials or at the
        // first draw. A test can therefore still change the files after SetUp has run.
        Renderer = boost::intrusive_ptr<C2DRenderer>(new C2DRenderer(Driver), false);
    }
    // Undoes SetUp from the top down. The renderer goes first because it holds materials and uses
    // the driver, and the manager is detached before the fixture lets go of the file system it was
    // pointing to.
    void TearDown() override {
        Renderer.reset();
        Manager->setFileSystem(nullptr);
        FileSystem.reset();
        SceneFixture::TearDown();
    }
    const char* rendererName(const CMaterial* m) const { return m ? m->getRenderer()->getName() : "(none)"; }

    qxtest::io::ProcessStateGuard Guard;
    qxtest::io::Ref<io::IFileSystem> FileSystem;
    CRecordingDriver* Recording = nullptr;
    boost::intrusive_ptr<C2DRenderer> Renderer;
};

TEST_F(TwoDRenderer, MaterialsAreTheThreeBuiltInsWithTheirTextureParameters) {
    EXPECT_FALSE(Renderer->areMaterialsReady());
    EXPECT_FALSE(Renderer->getSolidMaterial());
    Renderer->ensureMaterials();
    ASSERT_TRUE(Renderer->areMaterialsReady());
    EXPECT_STREQ(rendererName(Renderer->getSolidMaterial().get()), "Unlit Non Textured Blend No Depth");
    EXPECT_STREQ(rendererName(Renderer->getTextureAlphaMaterial().get()),
                 "Unlit Textured Blend Texture Alpha No Culling No Depth");
    EXPECT_STREQ(rendererName(Renderer->getOpaqueTextureMaterial().get()), "Unlit Textured Blend No Depth");
    // The stored parameter id must be the one the material's own renderer reports for the texture
    // semantic, since draws use it to bind their texture.
    EXPECT_EQ(Renderer->getTextureAlphaParameter(),
              Renderer->getTextureAlphaMaterial()->getRenderer()->getParameterIDBySemantic(ESPT_TEXTURE));
    EXPECT_NE(Renderer->getTextureAlphaParameter(), 0xFFFF);
    EXPECT_NE(Renderer->getOpaqueTextureParameter(), 0xFFFF);
    // Own instances, not the shared ones.
    CMaterialRendererManager& renderers = *Driver->getMaterialRendererManager();
    EXPECT_NE(Renderer->getSolidMaterial(), renderers.getMaterialInstance(renderers.getBuiltInSlot(4), false));
}

// Issues six draws and then checks the six records in the same order. Nothing calls
// ensureMaterials here, so the first rectangle also has to load the materials by itself.
TEST_F(TwoDRenderer, EachDrawHandsTheDriverItsMaterialAndQuad) {
    auto tex = texture("t", 16, 8);
    const core::recti clip(1, 2, 30, 40);
    Renderer->draw2DRectangle(Red, core::recti(1, 2, 3, 4), nullptr);
    const SColor corners[4] = {Red, Green, Blue, Black};
    Renderer->draw2DRectangle(core::recti(5, 6, 7, 8), corners, &clip);
    // The last argument picks the material: false takes the opaque texture material, true the one
    // that blends with the texture's alpha.
    Renderer->draw2DImage(tex.get(), core::recti(0, 0, 32, 16), core::recti(0, 0, 16, 8), nullptr, nullptr, false);
    Renderer->draw2DImage(tex.get(), core::recti(0, 0, 32, 16), core::recti(2, 2, 4, 4), &clip, corners, true);
    // A source running right to left and bottom to top still gives a positive destination.
    Renderer->draw2DImage(tex.get(), core::position2di(10, 20), core::recti(12, 6, 4, 2), nullptr, Green, false);
    Renderer->draw2DImage(nullptr, core::position2di(3, 4), core::recti(0, 0, 5, 6), nullptr, Blue, true);

    const auto& d = Recording->Draws;
    ASSERT_EQ(d.size(), 6u);
    // Fetched only after the draws, because before the first one the renderer has no materials to
    // return.
    CMaterial* solid = Renderer->getSolidMaterial().get();
    CMaterial* alpha = Renderer->getTextureAlphaMaterial().get();
    CMaterial* opaque = Renderer->getOpaqueTextureMaterial().get();
    ASSERT_TRUE(solid && alpha && opaque);

    EXPECT_EQ(d[0].Material, solid);
    EXPECT_EQ(d[0].Destination, core::recti(1, 2, 3, 4));
    // A plain rectangle samples no texture, so its source arrives as an all-zero rectangle.
    EXPECT_EQ(d[0].Source, core::recti(0, 0, 0, 0));
    EXPECT_TRUE(sameColors(d[0].Colors, {Red, Red, Red, Red}));
    EXPECT_FALSE(d[0].Clip);
    EXPECT_EQ(d[0].Technique, solid->getTechnique());

    EXPECT_EQ(d[1].Material, solid);
    EXPECT_TRUE(sameColors(d[1].Colors, {Red, Green, Blue, Black}));
    ASSERT_TRUE(d[1].Clip);
    EXPECT_EQ(*d[1].Clip, clip);

    EXPECT_EQ(d[2].Material, opaque);
    EXPECT_EQ(d[2].Source, core::recti(0, 0, 16, 8));
    EXPECT_TRUE(sameColors(d[2].Colors, {White, White, White, White})) << "no colours: white";

    EXPECT_EQ(d[3].Material, alpha);
    EXPECT_TRUE(sameColors(d[3].Colors, {Red, Green, Blue, Black}));
    EXPECT_EQ(textureOf(alpha, Renderer->getTextureAlphaParameter()), tex);

    EXPECT_EQ(d[4].Material, opaque);
    // The size is the absolute extent of the source: 12 to 4 is 8 wide and 6 to 2 is 4 high, so
    // the corner (10, 20) leads to (18, 24). The source itself is passed on still reversed, which
    // keeps the mirroring.
    EXPECT_EQ(d[4].Destination, core::recti(10, 20, 18, 24));
    EXPECT_EQ(d[4].Source, core::recti(12, 6, 4, 2));
    EXPECT_TRUE(sameColors(d[4].Colors, {Green, Green, Green, Green}));
    EXPECT_EQ(textureOf(opaque, Renderer->getOpaqueTextureParameter()), tex);

    // The alpha flag was true for this call, but a missing texture takes priority over it. The
    // size still comes from the source: 3 + 5 = 8 and 4 + 6 = 10.
    EXPECT_EQ(d[5].Material, solid) << "an image without texture is a rectangle";
    EXPECT_EQ(d[5].Destination, core::recti(3, 4, 8, 10));
}

TEST_F(TwoDRenderer, ReleaseTexturesFlushesAndForgetsTheTextures) {
    // Before the first draw only the batch is flushed.
    Recording->Flushes = 0;
    Renderer->releaseTextures();
    EXPECT_EQ(Recording->Flushes, 1);
    EXPECT_FALSE(Renderer->areMaterialsReady());

    auto tex = texture("t", 4, 4);
    Renderer->draw2DImage(tex.get(), core::position2di(0, 0), core::recti(0, 0, 4, 4), nullptr, White, false);
    // Drawn with both flag values so that the opaque and the alpha material each bind the texture.
    // The release then has two references to give back, which is where the held - 2 below comes
    // from.
    Renderer->draw2DImage(tex.get(), core::position2di(0, 0), core::recti(0, 0, 4, 4), nullptr, White, true);
    const int held = tex->getReferenceCount();
    Renderer->releaseTextures();
    // One more than after the first release, so each release flushes once and the two draws in
    // between flushed nothing.
    EXPECT_EQ(Recording->Flushes, 2);
    EXPECT_FALSE(textureOf(Renderer->getOpaqueTextureMaterial().get(), Renderer->getOpaqueTextureParameter()));
    EXPECT_FALSE(textureOf(Renderer->getTextureAlphaMaterial().get(), Renderer->getTextureAlphaParameter()));
    EXPECT_EQ(tex->getReferenceCount(), held - 2);
}

TEST_F(TwoDRenderer, WithoutBuiltInsDrawsGoOutWithoutMaterial) {
    // Both the manager's file system and the file itself are taken away before the first draw, so
    // the lazy loading of the built-in materials finds nothing.
    Manager->setFileSystem(nullptr);
    std::remove(Temp.file("DefaultEffects.bdae").c_str());
    auto tex = texture("t", 4, 4);
    Renderer->draw2DImage(tex.get(), core::position2di(0, 0), core::recti(0, 0, 4, 4), nullptr, White, false);
    Renderer->draw2DRectangle(Red, core::recti(0, 0, 1, 1), nullptr);
    ASSERT_EQ(Recording->Draws.size(), 2u);
    // The quad still reaches the driver, with no material bound and 255 as the technique that goes
    // with it.
    EXPECT_EQ(Recording->Draws[0].Material, nullptr);
    EXPECT_EQ(Recording->Draws[0].Technique, 255);
    // Has to work as well when there are no materials whose textures could be cleared.
    Renderer->releaseTextures();
}

// Clipping of an image quad: rectangle, texture coordinates and corner colours.
TEST(TwoDClipping, ClipsQuadCoordinatesAndColoursEdgeByEdge) {
    // One clipping call with its inputs and everything it should leave behind. A false result
    // means the quad lies wholly outside, and the rectangle, coordinates and colours then keep
    // their input values.
    struct Case {
        const char* what;
        core::recti destination, clip;
        bool result;
        core::recti clipped;
        core::rectf coords;
        std::array<u32, 4> colors; // RGBA words of upper left, lower left, lower right, upper right
    };
    // Corner colours red, green, blue, white over texture coordinates (0, 0, 1, 1).
    const u32 R = Red.toRGBA(), G = Green.toRGBA(), B = Blue.toRGBA(), W = White.toRGBA();
    // For the cut bottom quarter, the 8 high quad ends at 6, so the lower texture coordinate is 6
    // / 8 = 0.75. The lower left corner becomes a quarter red and three quarters green: 63.75 and
    // 191.25, truncated to 63 and 191.
    const Case cases[] = {
        {"inside", {10, 10, 20, 20}, {0, 0, 100, 100}, true, {10, 10, 20, 20}, {0, 0, 1, 1}, {R, G, B, W}},
        {"outside right", {10, 10, 20, 20}, {21, 0, 100, 100}, false, {10, 10, 20, 20}, {0, 0, 1, 1}, {R, G, B, W}},
        {"outside above", {10, 10, 20, 20}, {0, 0, 100, 9}, false, {10, 10, 20, 20}, {0, 0, 1, 1}, {R, G, B, W}},
        // Right half cut: upper right = average of red and white, lower right of green and blue
        // (127.5 truncated).
        {"right half", {10, 10, 20, 20}, {0, 0, 15, 100}, true, {10, 10, 15, 20}, {0, 0, 0.5f, 1},
         {R, G, SColor(0, 127, 127, 255).toRGBA(), SColor(255, 127, 127, 255).toRGBA()}},
        {"bottom quarter cut", {0, 0, 8, 8}, {0, 0, 8, 6}, true, {0, 0, 8, 6}, {0, 0, 1, 0.75f},
         {R, SColor(63, 191, 0, 255).toRGBA(), SColor(63, 63, 255, 255).toRGBA(), W}},
        {"left half", {10, 10, 20, 20}, {15, 0, 100, 100}, true, {15, 10, 20, 20}, {0.5f, 0, 1, 1},
         {SColor(255, 127, 127, 255).toRGBA(), SColor(0, 127, 127, 255).toRGBA(), B, W}},
        {"top half", {10, 10, 20, 20}, {0, 15, 100, 100}, true, {10, 15, 20, 20}, {0, 0.5f, 1, 1},
         {SColor(127, 127, 0, 255).toRGBA(), G, B, SColor(127, 127, 255, 255).toRGBA()}},
        // Every edge at once: a window of the middle of the quad.
        {"window", {0, 0, 10, 10}, {2, 3, 7, 9}, true, {2, 3, 7, 9}, {0.2f, 0.3f, 0.7f, 0.9f},
         {0, 0, 0, 0} /* not checked */},
        // Only touching still draws (an empty quad).
        {"touching", {10, 10, 20, 20}, {20, 10, 30, 20}, true, {20, 10, 20, 20}, {1, 0, 1, 1}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call changes rectangle, coordinates and colours in place, so each case works on
        // fresh copies.
        core::recti d = c.destination;
        core::rectf t(0, 0, 1, 1);
        SColor colors[4] = {Red, Green, Blue, White};
        EXPECT_EQ(IVideoDriver::clipImageRect(d, t, c.clip, colors), c.result);
        EXPECT_EQ(d, c.clipped);
        // Coordinates such as 3 / 10 have no exact float value, hence the tolerance.
        EXPECT_NEAR(t.UpperLeftCorner.X, c.coords.UpperLeftCorner.X, 1e-5f);
        EXPECT_NEAR(t.UpperLeftCorner.Y, c.coords.UpperLeftCorner.Y, 1e-5f);
        EXPECT_NEAR(t.LowerRightCorner.X, c.coords.LowerRightCorner.X, 1e-5f);
        EXPECT_NEAR(t.LowerRightCorner.Y, c.coords.LowerRightCorner.Y, 1e-5f);
        // Two zero words mark a case whose colours are not checked. No real result can look like
        // that, since every corner keeps alpha 255.
        if (c.colors[0] || c.colors[1])
            for (int i = 0; i < 4; ++i) EXPECT_EQ(colors[i].toRGBA(), c.colors[i]) << "corner " << i;
        // Without colours the rectangle and coordinates come out the same.
        core::recti d2 = c.destination;
        core::rectf t2(0, 0, 1, 1);
        EXPECT_EQ(IVideoDriver::clipImageRect(d2, t2, c.clip, nullptr), c.result);
        EXPECT_EQ(d2, d);
        EXPECT_EQ(t2.LowerRightCorner.X, t.LowerRightCorner.X);
    }
}

// The device makes one 2D renderer for its driver; the driver's wrappers reach it.
TEST(TwoDDevice, DeviceMakesTheRendererTheDriverWrappersUse) {
    qxtest::RecordingLogger log;
    SDeviceCreationParameters p;
    p.windowWidth = 32;
    p.windowHeight = 32;
    IDevice* device = createLinuxDevice(p);
    ASSERT_NE(device, nullptr);
    video::IVideoDriver* driver = device->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    // The device hands out its renderer through an interface; the cast checks that the concrete
    // class is behind it and gives access to areMaterialsReady.
    auto* renderer = dynamic_cast<C2DRenderer*>(device->get2DDriver());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(driver->get2DRenderer(), renderer);
    EXPECT_EQ(renderer->getDriver(), driver);
    // The null driver draws nothing; the wrappers still go through the renderer.
    driver->draw2DRectangle(Red, core::recti(0, 0, 4, 4), nullptr);
    // Materials are loaded by the renderer's first draw, so their being ready shows that the
    // driver's call went through this renderer.
    EXPECT_TRUE(renderer->areMaterialsReady());
    device->drop();
}

} // namespace

}  // namespace two_d_renderer_test
