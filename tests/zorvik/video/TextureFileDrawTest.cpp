// Texture files drawn through the OpenGL ES 2.0 driver on Mesa and read back: uncompressed
// data in place, rows repacked from a padded DDS, PVRTC decoded on the CPU where the device has
// no PVRTC, and DXT1 handed to the device when it has the extension.
#include "TextureFileTestSupport.h"
#include "zorvik/video/opengles/GLES2TextureTestSupport.h"

// Everything below stays inside this file when unity builds join test files.
namespace texture_file_draw_test {

using namespace gles2test;
using texfiletest::adopt;
using texfiletest::makeLayout;
using texfiletest::memoryFile;

namespace {

class TextureFileDraw : public GLES2TextureFixture {
protected:
    // Header, driver texture and data, the way the texture manager loads a texture file.
    boost::intrusive_ptr<ITexture> load(IImageLoader* loader, const std::string& bytes, const char* name) {
        auto file = memoryFile(bytes, name);
        STextureDesc desc;
        if (!loader->loadTextureHeader(file.get(), desc)) return nullptr;
        boost::intrusive_ptr<ITexture> texture = Driver->addTexture(name, desc);
        if (!texture) return nullptr;
        texture->setClientData(nullptr, true, !desc.HasMipMaps);
        if (!loader->loadTextureData(file.get(), texture.get(), desc, false, -1)) return nullptr;
        setNearest(*texture);
        return texture;
    }

    // The four screen quadrants, sampled at their centres: top left, top right, bottom left,
    // bottom right.
    void expectQuadrants(const Pixel (&expected)[4]) {
        const int at[4][2] = {{16, 8}, {48, 8}, {16, 24}, {48, 24}};
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(pixelNear(pixel(at[i][0], at[i][1]), expected[i])) << "quadrant " << i;
    }

    static void appendLE16(std::string& s, u32 v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    }
};

const Pixel Quadrants[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

TEST_F(TextureFileDraw, UncompressedFilesDrawTheirTexels) {
    ASSERT_TRUE(makeDriver());
    auto material = texturedMaterial("plain", "t");
    // Red, green, blue and white, as R5G6B5 in a .pvr and as B8G8R8A8 in a DDS with rows padded
    // to 12 bytes (read through a staging buffer and repacked).
    qxtools::TextureFileLayout rgb565 = makeLayout(EPF_R5G6B5, 2, 2);
    for (u32 v : {0xF800u, 0x07E0u, 0x001Fu, 0xFFFFu}) appendLE16(rgb565.texels, v);
    qxtools::TextureFileLayout bgra = makeLayout(EPF_B8G8R8A8, 2, 2);
    const u8 texels[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    bgra.texels.assign(reinterpret_cast<const char*>(texels), sizeof(texels));
    std::string pvr, dds, error;
    ASSERT_TRUE(qxtools::writePVR(rgb565, {}, pvr, &error)) << error;
    ASSERT_TRUE(qxtools::writeDDS(bgra, {12, {}}, dds, &error)) << error;

    const struct {
        IImageLoader* (*create)();
        const std::string& bytes;
        const char* name;
    } files[] = {{&createPVRLoader, pvr, "quad.pvr"}, {&createDDSLoader, dds, "padded.dds"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        auto loader = adopt(f.create());
        auto texture = load(loader.get(), f.bytes, f.name);
        ASSERT_TRUE(texture);
        clear();
        drawTexture(material, texture);
        expectQuadrants(Quadrants);
    }
}

TEST_F(TextureFileDraw, PvrtcBtexDecodesOnTheCpuWithoutDeviceSupport) {
    ASSERT_TRUE(makeDriver());
    auto plain = texturedMaterial("plain", "t");
    auto smallest = texturedMaterial("lod", "t", "8.0");
    for (E_PIXEL_FORMAT format : {EPF_COMPRESSED_RGBA_PVRTC_4BPP, EPF_COMPRESSED_RGB_PVRTC_2BPP}) {
        SCOPED_TRACE(getPixelFormatName(format));
        qxtools::TextureFileLayout layout = makeLayout(format, 16, 16, true);
        const u8 colours[][3] = {{31, 16, 2}, {0, 31, 0}, {0, 0, 31}, {31, 31, 31}, {8, 8, 8}};
        for (u32 l = 0; l < 5; ++l)
            layout.texels += qxtools::pvrtcSolidBlocks(format, 16u >> l, 16u >> l, colours[l][0], colours[l][1],
                                                     colours[l][2]);
        std::string bytes, error;
        ASSERT_TRUE(qxtools::writePVR(layout, {true, -1, 0x200}, bytes, &error)) << error;
        auto loader = adopt(createPVRLoader());
        auto texture = load(loader.get(), bytes, "solid.btex");
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->getPixelFormat(), EPF_R8G8B8A8) << "Mesa has no PVRTC: the driver made an RGBA texture";
        clear();
        drawTexture(plain, texture);
        const Pixel orange = {255, 132, 16, 255}; // 5-bit (31, 16, 2) widened
        expectQuadrants({orange, orange, orange, orange});
        // The smallest level carries its own colour: sample it with a large bias.
        clear();
        drawTexture(smallest, texture);
        EXPECT_TRUE(pixelNear(pixel(32, 16), {66, 66, 66, 255}));
    }
}

TEST_F(TextureFileDraw, Dxt1DdsGoesToTheDeviceWhenItHasTheExtension) {
    ASSERT_TRUE(makeDriver());
    qxtools::TextureFileLayout layout = makeLayout(EPF_COMPRESSED_RGBA_S3TC_DXT1, 8, 8);
    layout.texels = qxtools::dxt1SolidBlocks(8, 8, 0x07FF); // green and blue full, red 0
    std::string bytes, error;
    ASSERT_TRUE(qxtools::writeDDS(layout, {}, bytes, &error)) << error;
    auto loader = adopt(createDDSLoader());
    auto file = memoryFile(bytes, "solid.dds");
    STextureDesc desc;
    ASSERT_TRUE(loader->loadTextureHeader(file.get(), desc));
    boost::intrusive_ptr<ITexture> probe = Driver->addTexture("probe", desc);
    ASSERT_TRUE(probe);
    // Mesa offers S3TC, so DXT1 goes to the GPU as it is (the engine never decompresses DXT).
    ASSERT_EQ(probe->getPixelFormat(), EPF_COMPRESSED_RGBA_S3TC_DXT1);
    auto texture = load(loader.get(), bytes, "solid.dds");
    ASSERT_TRUE(texture);
    clear();
    drawTexture(texturedMaterial("plain", "t"), texture);
    const Pixel cyan = {0, 255, 255, 255};
    expectQuadrants({cyan, cyan, cyan, cyan});
}

} // namespace

}  // namespace texture_file_draw_test
