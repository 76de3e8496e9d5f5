/*
 * Feeds byte patterns with known values through readTextureData into textures of a null driver and
 * compares the client copies with the bytes that should have arrived. The fixture supplies the
 * driver, a recording log and a read() helper that packs size, pitch, face skip and byte order
 * into a CRawFileInfo. A counting file shows in how many calls the data was fetched, and the log
 * shows why a load was refused. Map counts are checked after loads, since a mapping left behind
 * would block the next one.
 */
#include "TextureManagerTestSupport.h"
#include "TextureTestSupport.h"

#include "support/TestSupport.h"
#include "video/PixelConvert.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace texture_data_test {

using namespace texmgrtest;

namespace {

// Steps of 7 modulo 256 repeat only after 256 bytes, so data read from a slightly wrong offset
// does not compare equal. For example pattern(3, 20) gives 20, 27, 34.
Bytes pattern(size_t n, u32 seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(seed + i * 7);
    return b;
}

// Type, format, size and mip levels in the argument order the tests read best.
STextureDesc makeDesc(E_TEXTURE_TYPE type, E_PIXEL_FORMAT format, u32 w, u32 h, bool mips, u32 d = 1) {
    return texturetest::makeDesc(type, format, w, h, d, mips);
}

// A level without client data comes back as an empty vector, so a comparison with real bytes fails
// instead of reading through null.
Bytes clientBytes(const ITexture& t, u32 face, u32 level) {
    const u8* p = t.getClientLevelData(face, level);
    return p ? Bytes(p, p + t.getLevelSize(level)) : Bytes();
}

// The range must lie inside b; nothing here checks it.
Bytes slice(const Bytes& b, size_t offset, size_t size) { return Bytes(b.begin() + offset, b.begin() + offset + size); }

class TextureDataTest : public ::testing::Test {
protected:
    void SetUp() override { log.install(); }
    void TearDown() override { log.uninstall(); }

    // With level0Only the client data is set up again after creation, which leaves the texture
    // with ETXF_LEVEL0_ONLY although its description still asks for mip maps.
    boost::intrusive_ptr<ITexture> texture(const STextureDesc& desc, bool level0Only = false) {
        auto t = driver.addTexture("t", desc);
        if (t && level0Only) t->setClientData(nullptr, true, true);
        return t;
    }
    // A negative dataSize declares the real file size. Other values are declared as given, which
    // lets a test claim more or less data than the file holds.
    bool read(CCountingReadFile& file, const STextureDesc& fileDesc, ITexture* t, u32 level0Pitch = 0,
              u32 faceSkip = 0, bool native = true, s64 dataSize = -1) {
        const u32 size = dataSize < 0 ? static_cast<u32>(file.getSize()) : static_cast<u32>(dataSize);
        return readTextureData(&file, CRawFileInfo(size, level0Pitch, faceSkip, native), fileDesc, t);
    }

    qxtest::RecordingLogger log;
    CTestNullDriver driver;
};

// File and texture share one description, so the file's bytes already have the layout of the
// client copy, all levels and faces included. The 8 x 8 chain, for instance, is (64 + 16 + 4 + 1)
// * 4 = 340 bytes in a single read.
TEST_F(TextureDataTest, MatchingDataIsReadInOneCall) {
    struct Case {
        E_TEXTURE_TYPE type;
        u32 size;
        bool mips;
        u32 depth;
    };
    const Case cases[] = {{ETT_2D, 4, false, 1}, {ETT_2D, 8, true, 1}, {ETT_3D, 4, true, 4}, {ETT_CUBE_MAP, 2, false, 1}};
    for (const Case& c : cases) {
        const STextureDesc desc = makeDesc(c.type, EPF_R8G8B8A8, c.size, c.size, c.mips, c.depth);
        auto t = texture(desc);
        const Bytes data = pattern(t->getClientDataSize(), 3);
        CCountingReadFile file(data, "match.raw");
        ASSERT_TRUE(read(file, desc, t.get())) << c.type;
        EXPECT_EQ(file.Reads, 1);
        EXPECT_EQ(Bytes(static_cast<u8*>(t->getClientData()), static_cast<u8*>(t->getClientData()) + data.size()), data);
        EXPECT_TRUE(t->isLevelDirty(0, t->getLevelCount() - 1));
        // Whatever the load maps it has to unmap again, or a later map of the texture could fail.
        EXPECT_EQ(t->getMapCount(), 0u);
    }
}

// Both formats take 4 bytes per pixel, so the file can be read in one call straight into place and
// red and blue exchanged afterwards. For the same reason the texture's own level offsets also
// locate the source levels in the file data: 32 + 8 + 4 bytes here.
TEST_F(TextureDataTest, SameSizedPixelsInAnotherOrderAreConvertedInPlace) {
    const STextureDesc fileDesc = makeDesc(ETT_2D, EPF_B8G8R8A8, 4, 2, true);
    auto t = texture(makeDesc(ETT_2D, EPF_R8G8B8A8, 4, 2, true));
    const Bytes data = pattern(t->getClientDataSize(), 11);
    CCountingReadFile file(data, "bgra.raw");
    ASSERT_TRUE(read(file, fileDesc, t.get()));
    EXPECT_EQ(file.Reads, 1);
    for (u32 level = 0; level < t->getLevelCount(); ++level) {
        const Bytes got = clientBytes(*t, 0, level);
        const Bytes src = slice(data, t->getLevelOffset(level), t->getLevelSize(level));
        for (size_t px = 0; px < got.size() / 4; ++px) {
            EXPECT_EQ(got[px * 4 + 0], src[px * 4 + 2]) << "level " << level;
            EXPECT_EQ(got[px * 4 + 1], src[px * 4 + 1]);
            EXPECT_EQ(got[px * 4 + 2], src[px * 4 + 0]);
            EXPECT_EQ(got[px * 4 + 3], src[px * 4 + 3]);
        }
    }
}

TEST_F(TextureDataTest, FileLevelsBeyondASingleLevelTextureAreSkipped) {
    // Cube map, 2 x 2 RGBA8 with a chain of 16 + 4 bytes per face.
    const STextureDesc fileDesc = makeDesc(ETT_CUBE_MAP, EPF_R8G8B8A8, 2, 2, true);
    auto t = texture(makeDesc(ETT_CUBE_MAP, EPF_R8G8B8A8, 2, 2, false));
    const Bytes data = pattern(6 * 20, 5);
    CCountingReadFile file(data, "cube.raw");
    ASSERT_TRUE(read(file, fileDesc, t.get()));
    EXPECT_TRUE(log.contains("loading cube.raw: superfluous texture data (texture file has mipmaps but texture requests none)"));
    // Each face must start at its own 20-byte block, not right after the previous 16 bytes: face 2
    // is at bytes 40 to 55, and bytes 56 to 59 are its unused 1 x 1 level.
    for (u32 face = 0; face < 6; ++face) EXPECT_EQ(clientBytes(*t, face, 0), slice(data, face * 20, 16)) << face;

    // The same through a staging buffer (RGB file data).
    const STextureDesc rgbDesc = makeDesc(ETT_CUBE_MAP, EPF_R8G8B8, 2, 2, true);
    auto staged = texture(makeDesc(ETT_CUBE_MAP, EPF_R8G8B8A8, 2, 2, false));
    // In RGB a face takes 12 + 3 = 15 bytes, so the source offsets below step by 15 per face and 3
    // per pixel while the texture steps by 4.
    const Bytes rgb = pattern(6 * 15, 9);
    CCountingReadFile rgbFile(rgb, "cube-rgb.raw");
    ASSERT_TRUE(read(rgbFile, rgbDesc, staged.get()));
    for (u32 face = 0; face < 6; ++face) {
        const Bytes got = clientBytes(*staged, face, 0);
        for (u32 px = 0; px < 4; ++px) {
            EXPECT_EQ(got[px * 4], rgb[face * 15 + px * 3]) << face;
            EXPECT_EQ(got[px * 4 + 2], rgb[face * 15 + px * 3 + 2]);
            EXPECT_EQ(got[px * 4 + 3], 255u);
        }
    }
}

// The skip comes before the first face too. With 12 skipped and 4 used bytes, face 2 has its texel
// at 2 * 16 + 12 = 44, with the values 20 to 23.
TEST_F(TextureDataTest, FaceSkipIsPassedBeforeEachFace) {
    const STextureDesc desc = makeDesc(ETT_CUBE_MAP, EPF_R8G8B8A8, 1, 1, false);
    auto t = texture(desc);
    Bytes data;
    for (u32 face = 0; face < 6; ++face) {
        Bytes skip(12, 0xEE);
        data.insert(data.end(), skip.begin(), skip.end());
        for (u8 k = 0; k < 4; ++k) data.push_back(static_cast<u8>(face * 10 + k));
    }
    CCountingReadFile file(data, "skip.raw");
    ASSERT_TRUE(read(file, desc, t.get(), 0, 12));
    // The gaps keep the faces from being contiguous, so they take one read each.
    EXPECT_EQ(file.Reads, 6);
    for (u32 face = 0; face < 6; ++face)
        EXPECT_EQ(clientBytes(*t, face, 0), (Bytes{u8(face * 10), u8(face * 10 + 1), u8(face * 10 + 2), u8(face * 10 + 3)}));
}

// The file carries 16 + 4 bytes per face but the client copy holds level 0 alone, so the two
// layouts differ even though both descriptions are equal. Copying the file in one piece would
// shift every face after the first.
TEST_F(TextureDataTest, Level0OnlyCubeTakesEachFaceFromItsOwnFileBlock) {
    const STextureDesc fileDesc = makeDesc(ETT_CUBE_MAP, EPF_R8G8B8A8, 2, 2, true);
    auto t = texture(makeDesc(ETT_CUBE_MAP, EPF_R8G8B8A8, 2, 2, true), true);
    ASSERT_TRUE(t->hasFlags(ETXF_LEVEL0_ONLY));
    const Bytes data = pattern(6 * 20, 1);
    CCountingReadFile file(data, "cube0.raw");
    ASSERT_TRUE(read(file, fileDesc, t.get()));
    for (u32 face = 0; face < 6; ++face) EXPECT_EQ(clientBytes(*t, face, 0), slice(data, face * 20, 16)) << face;
}

TEST_F(TextureDataTest, OtherPixelSizesAndPaddedRowsGoThroughStaging) {
    // RGB into RGBA: alpha is filled.
    const STextureDesc rgbDesc = makeDesc(ETT_2D, EPF_R8G8B8, 2, 2, true);
    auto t = texture(makeDesc(ETT_2D, EPF_R8G8B8A8, 2, 2, true));
    const Bytes rgb = pattern(12 + 3, 20);
    CCountingReadFile rgbFile(rgb, "rgb.raw");
    ASSERT_TRUE(read(rgbFile, rgbDesc, t.get()));
    EXPECT_EQ(rgbFile.Reads, 1);
    // The 1 x 1 level follows the 12 bytes of level 0, so its texel is 104, 111, 118 with alpha
    // 255.
    EXPECT_EQ(clientBytes(*t, 0, 1), (Bytes{rgb[12], rgb[13], rgb[14], 255}));
    // Green of the last pixel in level 0: byte 10 of the file lands in byte 13 of the texture.
    EXPECT_EQ(clientBytes(*t, 0, 0)[4 * 3 + 1], rgb[3 * 3 + 1]);

    // RGBA rows of 12 bytes padded to 16.
    const STextureDesc paddedDesc = makeDesc(ETT_2D, EPF_R8G8B8A8, 3, 2, false);
    auto p = texture(paddedDesc);
    // Two rows of 16 bytes. Bytes 12 to 15 and 28 to 31 are padding and must not reach the
    // texture, so the second row is taken from offset 16.
    const Bytes padded = pattern(32, 30);
    CCountingReadFile paddedFile(padded, "padded.raw");
    ASSERT_TRUE(read(paddedFile, paddedDesc, p.get(), 16));
    Bytes expected = slice(padded, 0, 12);
    const Bytes row1 = slice(padded, 16, 12);
    expected.insert(expected.end(), row1.begin(), row1.end());
    EXPECT_EQ(clientBytes(*p, 0, 0), expected);
}

// The swap unit is the 16-bit element of R5G6B5, not the whole row or a 32-bit word: 12 34 56 78
// becomes 34 12 78 56.
TEST_F(TextureDataTest, ForeignByteOrderIsSwappedPerElement) {
    const STextureDesc desc = makeDesc(ETT_2D, EPF_R5G6B5, 2, 1, false);
    auto t = texture(desc);
    CCountingReadFile file(Bytes{0x12, 0x34, 0x56, 0x78}, "be.raw");
    ASSERT_TRUE(read(file, desc, t.get(), 0, 0, false));
    EXPECT_EQ(clientBytes(*t, 0, 0), (Bytes{0x34, 0x12, 0x78, 0x56}));

    // 8-bit elements keep their order.
    const STextureDesc rgbaDesc = makeDesc(ETT_2D, EPF_R8G8B8A8, 1, 1, false);
    auto bytes = texture(rgbaDesc);
    CCountingReadFile bytesFile(Bytes{1, 2, 3, 4}, "bytes.raw");
    ASSERT_TRUE(read(bytesFile, rgbaDesc, bytes.get(), 0, 0, false));
    EXPECT_EQ(clientBytes(*bytes, 0, 0), (Bytes{1, 2, 3, 4}));
}

TEST_F(TextureDataTest, BrokenDataIsRefusedWithALogLine) {
    const STextureDesc rgba = makeDesc(ETT_2D, EPF_R8G8B8A8, 4, 4, true);
    const STextureDesc rgb = makeDesc(ETT_2D, EPF_R8G8B8, 4, 4, true);
    struct Case {
        const char* name;
        STextureDesc fileDesc;
        // Bytes really in the file; declared is the size the caller claims.
        size_t fileBytes;
        s64 declared;
        const char* message;
    };
    // A 4 x 4 chain takes 64 + 16 + 4 = 84 bytes in RGBA and 48 + 12 + 3 = 63 in RGB. The short
    // files lack one byte, and the declared 40 does not even cover the 48 bytes of level 0.
    const Case cases[] = {
        {"short-direct", rgba, 83, 84, "read error"},
        {"short-staged", rgb, 62, 63, "read error"},
        // Declared data larger than the file: refused before any staging buffer is made.
        {"claims-too-much", rgb, 63, 0x7FFFFFF0, "read error"},
        // Declared data smaller than the levels the conversion reads.
        {"levels-past-data", rgb, 63, 40, "texture data size mismatches its levels"},
    };
    for (const Case& c : cases) {
        log.clear();
        auto t = texture(makeDesc(ETT_2D, EPF_R8G8B8A8, 4, 4, true));
        CCountingReadFile file(pattern(c.fileBytes, 2), c.name);
        EXPECT_FALSE(read(file, c.fileDesc, t.get(), 0, 0, true, c.declared)) << c.name;
        EXPECT_TRUE(log.contains(std::string("loading ") + c.name + ": " + c.message)) << c.name;
        // The refused load must not leave the texture mapped either.
        EXPECT_EQ(t->getMapCount(), 0u) << c.name;
    }
}

TEST_F(TextureDataTest, TextureMappedElsewhereFailsTheLoad) {
    const STextureDesc desc = makeDesc(ETT_2D, EPF_R8G8B8A8, 4, 4, true);
    auto t = texture(desc);
    ASSERT_TRUE(t->map(EBMA_WRITE_CLIENT, 0, 1));
    CCountingReadFile file(pattern(84, 0), "busy.raw");
    EXPECT_FALSE(read(file, desc, t.get()));
    EXPECT_TRUE(log.contains("loading busy.raw: map failed"));
    // The one mapping left is the test's own: a load that could not map must not unmap on its way
    // out.
    EXPECT_EQ(t->getMapCount(), 1u);
    // Released before the next checks, so that their refusals come from the unknown format and the
    // missing file and not from a busy texture.
    t->unmap();

    STextureDesc unknown = desc;
    unknown.Format = EPF_UNKNOWN;
    EXPECT_FALSE(read(file, unknown, t.get()));
    EXPECT_FALSE(readTextureData(nullptr, CRawFileInfo(0, 0, 0), desc, t.get()));
}

} // namespace

}  // namespace texture_data_test
