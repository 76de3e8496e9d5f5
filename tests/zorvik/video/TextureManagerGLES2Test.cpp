// The texture manager on the OpenGL ES 2.0 driver (Mesa, headless): textures made from images and
// loaded from files are drawn and read back, and a missing texture draws the fallback colour.
#include "zorvik/video/opengles/GLES2TextureTestSupport.h"
#include "zorvik/video/TextureManagerTestSupport.h"

#include "video/CTextureManager.h"

namespace gles2test {
// Everything below stays inside this file when unity builds join test files.
namespace texture_manager_gles2_test {
namespace {

STexel texelAt(u32 x, u32 y) {
    return {static_cast<u8>(40 + 60 * x), static_cast<u8>(200 - 90 * y), static_cast<u8>(30 * (x + y)), 255, 0};
}

class GLES2TextureManager : public GLES2TextureFixture {
protected:
    void SetUp() override {
        GLES2TextureFixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Colour = texturedMaterial("rgb", "vec4(t.rgb, 1.0)");
        ASSERT_TRUE(Colour);
        Driver->setOption(EDO_TEXTURE_MIPMAPS, false);
    }

    CTextureManager& manager() { return *Driver->getTextureManager(); }

    // A w x h R8G8B8A8 image of texelAt.
    boost::intrusive_ptr<CImage> makeImage(u32 w, u32 h) {
        boost::intrusive_ptr<CImage> image(manager().createImage(EPF_R8G8B8A8, {w, h}), false);
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
                std::memcpy(image->Data + y * image->Pitch + x * 4, encodeTexel(EPF_R8G8B8A8, texelAt(x, y)).data(), 4);
        return image;
    }

    // Draws the texture over the whole screen and reads every texel back at its centre.
    void expectDrawn(const boost::intrusive_ptr<ITexture>& texture, u32 w, u32 h) {
        setNearest(*texture);
        clear();
        drawTexture(Colour, texture);
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                const Pixel p = pixel(static_cast<int>((2 * x + 1) * Width / (2 * w)),
                                      static_cast<int>((2 * y + 1) * Height / (2 * h)));
                EXPECT_TRUE(pixelNear(p, sampledTexel(EPF_R8G8B8A8, texelAt(x, y)))) << x << ", " << y;
            }
    }

    boost::intrusive_ptr<CMaterial> Colour;
};

TEST_F(GLES2TextureManager, ImageTextureIsCommittedFromTheImageAndDraws) {
    manager().setFlag(ETCF_KEEP_CLIENT_DATA, false);
    boost::intrusive_ptr<CImage> image = makeImage(4, 2);
    auto texture = manager().addTextureFromImage("image", image.get());
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->hasFlags(ETXF_COMMITTED));
    // Committed straight from the image: no copy is left behind.
    EXPECT_EQ(texture->getClientData(), nullptr);
    image.reset();
    expectDrawn(texture, 4, 2);
}

TEST_F(GLES2TextureManager, TextureFileLoadedByNameDrawsItsTexels) {
    // A 2 x 2 R8G8B8A8 .pvr file (pixel type 0x12) without mip levels.
    texmgrtest::Bytes bytes;
    for (u32 v : {52u, 2u, 2u, 0u, 0x12u, 16u, 32u, 0u, 0u, 0u, 0u}) texmgrtest::putWord(bytes, v);
    for (char c : std::string("PVR!")) bytes.push_back(static_cast<u8>(c));
    texmgrtest::putWord(bytes, 1);
    boost::intrusive_ptr<CImage> image = makeImage(2, 2);
    bytes.insert(bytes.end(), image->Data, image->Data + image->DataSize);
    const std::string path = Folder.file("two.pvr");
    qxtest::writeFileBytes(path, std::string(bytes.begin(), bytes.end()));

    auto texture = manager().getTexture(path.c_str(), "two");
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->hasFlags(ETXF_DATA_LOADED));
    EXPECT_EQ(std::string(manager().getTextureFileName(texture->getId()).c_str()), path);
    expectDrawn(texture, 2, 2);
}

TEST_F(GLES2TextureManager, MissingTextureDrawsTheNotFoundColour) {
    clear();
    drawTexture(Colour, nullptr);
    EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), Pixel{255, 0, 128, 255}));
    EXPECT_NE(manager().getTextureID("zorvik::texture-not-found-2d"), CTextureManager::InvalidId);
}

TEST_F(GLES2TextureManager, TextureMadeOnAWorkerIsUploadedOnTheMainThread) {
    boost::intrusive_ptr<CImage> image = makeImage(2, 2);
    boost::intrusive_ptr<ITexture> texture;
    ASSERT_TRUE(texmgrtest::runOnWorkerServingMainThread(
        [&] { texture = manager().addTextureFromImage("worker", image.get()); }));
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->hasFlags(ETXF_COMMITTED | ETXF_DATA_LOADED));
    expectDrawn(texture, 2, 2);
}

} // namespace
}  // namespace texture_manager_gles2_test
} // namespace gles2test
