// DDS files: recognition, FourCC and mask formats, complete mip chains, cube maps and volumes
// streamed into textures, rows at a given pitch, the DXT image path, and broken files refused.
#include "TextureFileTestSupport.h"

#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace texture_file_dds_test {

using namespace texfiletest;
using qxtools::DDSWriteOptions;
using qxtools::TextureFileLayout;

namespace {

// File offsets of header fields.
constexpr size_t SizeAt = 4, FlagsAt = 8, HeightAt = 12, WidthAt = 16, PitchAt = 20, DepthAt = 24, MipCountAt = 28,
                 PfSizeAt = 76, PfFlagsAt = 80, MasksAt = 92, CapsAt = 108, Caps2At = 112;

using DDSTest = LoaderFixture<&createDDSLoader>;

TEST_F(DDSTest, RecognisesLowerCaseNameAndMagic) {
    EXPECT_TRUE(loader->isATextureLoader());
    EXPECT_TRUE(loader->isALoadableFileExtension("a.dds"));
    // The extension is found inside the name and need not end it.
    EXPECT_TRUE(loader->isALoadableFileExtension("a.dds.bak"));
    EXPECT_FALSE(loader->isALoadableFileExtension("a.DDS"));
    EXPECT_FALSE(loader->isALoadableFileExtension(nullptr));

    // The name ends in upper case, which the extension check refuses, so recognition has to rest
    // on the content.
    const std::string dds = ddsBytes(makeLayout(EPF_COMPRESSED_RGBA_S3TC_DXT1, 4, 4));
    auto upper = memoryFile(dds, "A.DDS");
    EXPECT_TRUE(loader->isALoadableFileFormat(upper.get())) << "found by its magic";
    // The magic is four bytes with a trailing space and is compared case by case: too short, wrong
    // last byte, lower case and empty are all refused.
    for (const std::string& bad : {std::string("DDS"), std::string("DDSX"), std::string("dds "), std::string()}) {
        auto file = memoryFile(bad, "x");
        EXPECT_FALSE(loader->isALoadableFileFormat(file.get())) << bad;
    }
}

// The texture path reads header and data into a texture, the image path builds an image. Both
// treat DXT2 as DXT3 and DXT4 as DXT5, while the PVRTC codes load as textures only.
TEST_F(DDSTest, MapsFourCCsOnBothPaths) {
    // In the image column this value means that loadImage must return null.
    const E_PIXEL_FORMAT none = EPF_UNKNOWN;
    const struct {
        const char* fourCC;
        E_PIXEL_FORMAT texture, image;
        const char* message;
    } codes[] = {
        {"DXT1", EPF_COMPRESSED_RGBA_S3TC_DXT1, EPF_COMPRESSED_RGBA_S3TC_DXT1, "DDS : EPF_DXT1 format"},
        {"DXT2", EPF_COMPRESSED_RGBA_S3TC_DXT3, EPF_COMPRESSED_RGBA_S3TC_DXT3, "DDS : EPF_DXT3 format"},
        {"DXT3", EPF_COMPRESSED_RGBA_S3TC_DXT3, EPF_COMPRESSED_RGBA_S3TC_DXT3, "DDS : EPF_DXT3 format"},
        {"DXT4", EPF_COMPRESSED_RGBA_S3TC_DXT5, EPF_COMPRESSED_RGBA_S3TC_DXT5, "DDS : EPF_DXT5 format"},
        {"DXT5", EPF_COMPRESSED_RGBA_S3TC_DXT5, EPF_COMPRESSED_RGBA_S3TC_DXT5, "DDS : EPF_DXT5 format"},
        {"PTC2", EPF_COMPRESSED_RGBA_PVRTC_2BPP, none, nullptr},
        {"PTC4", EPF_COMPRESSED_RGBA_PVRTC_4BPP, none, nullptr},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(c.fourCC);
        // 16 x 8 shrinks over 8 x 4, 4 x 2 and 2 x 1 to 1 x 1, which makes the five levels
        // expected below. The halved side stops at 1.
        const TextureFileLayout layout = makeLayout(c.texture, 16, 8, true);
        const std::string bytes = ddsBytes(layout, {0, c.fourCC});
        log.clear();
        const SLoaded r = loadTexture(loader.get(), bytes, "f.dds");
        ASSERT_TRUE(r.HeaderOk && r.DataOk);
        EXPECT_EQ(r.Desc.Format, c.texture);
        EXPECT_EQ(r.Desc.Type, ETT_2D);
        EXPECT_EQ(r.Texture->getLevelCount(), 5u);
        EXPECT_TRUE(clientCopyMatches(r.Texture.get(), layout));

        // Cleared again so that the message checks below see the image path alone.
        log.clear();
        auto file = memoryFile(bytes, "f.dds");
        auto image = adopt(loader->loadImage(file.get()));
        if (c.image == none) {
            EXPECT_FALSE(image);
            EXPECT_TRUE(log.lines().empty()) << "other FourCCs are refused without a message";
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getPixelFormat(), c.image);
        EXPECT_EQ(lastText(), c.message);
        EXPECT_EQ(log.lines().back().level, 1);
        EXPECT_TRUE(imageLevelsMatch(image.get(), layout));
    }
}

TEST_F(DDSTest, FindsUncompressedFormatsByTheirMasks) {
    for (E_PIXEL_FORMAT format : {EPF_L8, EPF_L16, EPF_A8, EPF_A8L8, EPF_L8A8, EPF_R5G6B5, EPF_A4R4G4B4, EPF_R4G4B4A4,
                                  EPF_A1R5G5B5, EPF_R5G5B5A1, EPF_R8G8B8, EPF_B8G8R8, EPF_A8R8G8B8, EPF_B8G8R8A8,
                                  EPF_R8G8B8A8, EPF_A8B8G8R8, EPF_A2B10G10R10}) {
        SCOPED_TRACE(getPixelFormatName(format));
        // The odd sides make rounding matter: 5 x 3 goes to 2 x 1 and then 1 x 1, three levels.
        const TextureFileLayout layout = makeLayout(format, 5, 3, true, format);
        const SLoaded r = loadTexture(loader.get(), ddsBytes(layout), "m.dds");
        ASSERT_TRUE(r.HeaderOk && r.DataOk);
        EXPECT_EQ(r.Desc.Format, format);
        EXPECT_EQ(r.Texture->getLevelCount(), 3u);
        EXPECT_TRUE(clientCopyMatches(r.Texture.get(), layout));
    }
    // The masks of the header's own example: B8G8R8A8 with the alpha flag.
    std::string bgra = ddsBytes(makeLayout(EPF_B8G8R8A8, 2, 2));
    // 0x41 is the RGB flag 0x40 together with the alpha flag 0x1; the patch below takes the 0x1
    // away.
    EXPECT_EQ(qxtools::getLE32(bgra, PfFlagsAt), 0x41u);
    // The masks are for little-endian pixel values, so red in bits 16 to 23 is the third byte of a
    // texel, as B8G8R8A8 has it. Red, green, blue and alpha masks follow each other at 4-byte
    // steps, which puts alpha at MasksAt + 12.
    EXPECT_EQ(qxtools::getLE32(bgra, MasksAt), 0x00ff0000u);
    EXPECT_EQ(qxtools::getLE32(bgra, MasksAt + 12), 0xff000000u);
    // Without the alpha flag the alpha mask is not looked at: the colour masks alone are B8G8R8.
    qxtools::putLE32(bgra, PfFlagsAt, 0x40);
    const SLoaded noAlpha = loadTexture(loader.get(), bgra, "m.dds");
    ASSERT_TRUE(noAlpha.HeaderOk);
    EXPECT_EQ(noAlpha.Desc.Format, EPF_B8G8R8);
    // Masks no format has.
    qxtools::putLE32(bgra, MasksAt, 0xe0);
    qxtools::putLE32(bgra, MasksAt + 4, 0x1c);
    qxtools::putLE32(bgra, MasksAt + 8, 0x03);
    EXPECT_FALSE(loadTexture(loader.get(), bgra, "m.dds").HeaderOk);
    // The header still holds the alpha mask 0xff000000, but the alpha flag was removed above, so
    // the loader reports that mask as zero.
    EXPECT_EQ(lastText(), "loading m.dds: unknown pixel format (0x000000e0, 0x0000001c, 0x00000003, 0x00000000)");
}

// The longer side decides the length of the chain: 128 halves seven times down to 1, which gives 8
// levels.
TEST_F(DDSTest, RequiresCompleteMipChains) {
    const TextureFileLayout layout = makeLayout(EPF_COMPRESSED_RGBA_S3TC_DXT5, 128, 64, true);
    std::string bytes = ddsBytes(layout);
    EXPECT_EQ(qxtools::getLE32(bytes, MipCountAt), 8u);
    const SLoaded r = loadTexture(loader.get(), bytes, "chain.dds");
    ASSERT_TRUE(r.HeaderOk && r.DataOk);
    EXPECT_EQ(r.Desc.Format, EPF_COMPRESSED_RGBA_S3TC_DXT5);
    EXPECT_EQ(r.Texture->getLevelCount(), 8u);
    EXPECT_TRUE(clientCopyMatches(r.Texture.get(), layout));

    // The data still holds all 8 levels; a count one too low is enough to have the header refused.
    qxtools::putLE32(bytes, MipCountAt, 7);
    EXPECT_FALSE(loadTexture(loader.get(), bytes, "chain.dds").HeaderOk);
    EXPECT_EQ(lastText(), "loading chain.dds: only complete mipmap chains are supported; expected 8, got 7");
}

TEST_F(DDSTest, LoadsCubeMapsWithAllFacesOnly) {
    TextureFileLayout layout = makeLayout(EPF_COMPRESSED_RGBA_S3TC_DXT1, 8, 8, true);
    layout.cubeMap = true;
    std::string bytes = ddsBytes(layout);
    // 0x200 marks a cube map and the six bits from 0x400 to 0x8000 stand for its faces, together
    // 0xfe00.
    EXPECT_EQ(qxtools::getLE32(bytes, Caps2At), 0xfe00u);
    const SLoaded r = loadTexture(loader.get(), bytes, "cube.dds");
    ASSERT_TRUE(r.HeaderOk && r.DataOk);
    EXPECT_EQ(r.Desc.Type, ETT_CUBE_MAP);
    EXPECT_TRUE(clientCopyMatches(r.Texture.get(), layout));

    // Clears 0x8000 and with it one face. The cube flag stays, so the file must be refused and not
    // taken for a flat texture.
    qxtools::putLE32(bytes, Caps2At, 0x7e00);
    EXPECT_FALSE(loadTexture(loader.get(), bytes, "cube.dds").HeaderOk);
    EXPECT_EQ(lastText(), "loading cube.dds: partial cube map not supported");
}

TEST_F(DDSTest, LoadsVolumesWithTheirDepthAndIgnoresDepthOfFlatTextures) {
    // Depth counts towards the chain: 16 slices need 5 levels, where the 4 x 4 sides alone would
    // need 3.
    TextureFileLayout layout = makeLayout(EPF_A8, 4, 4, true);
    layout.volume = true;
    layout.depth = 16;
    std::string bytes = ddsBytes(layout);
    const SLoaded r = loadTexture(loader.get(), bytes, "vol.dds");
    ASSERT_TRUE(r.HeaderOk && r.DataOk);
    EXPECT_EQ(r.Desc.Type, ETT_3D);
    EXPECT_EQ(r.Desc.Depth, 16u);
    EXPECT_EQ(r.Texture->getLevelCount(), 5u);
    EXPECT_TRUE(clientCopyMatches(r.Texture.get(), layout));

    // A flat texture whose header gives a depth stays one slice deep.
    std::string flat = ddsBytes(makeLayout(EPF_A8, 4, 4, true));
    // 0x800000 declares the depth field valid. The volume bit in the second caps field stays
    // clear, and that decides the type, so the 9 slices must change neither the depth nor the
    // level count.
    qxtools::putLE32(flat, FlagsAt, qxtools::getLE32(flat, FlagsAt) | 0x800000);
    qxtools::putLE32(flat, DepthAt, 9);
    const SLoaded f = loadTexture(loader.get(), flat, "flat.dds");
    ASSERT_TRUE(f.HeaderOk && f.DataOk);
    EXPECT_EQ(f.Desc.Type, ETT_2D);
    EXPECT_EQ(f.Desc.Depth, 1u);
    EXPECT_EQ(f.Texture->getLevelCount(), 3u);
}

TEST_F(DDSTest, RepacksRowsStoredAtALargerPitch) {
    for (bool mips : {false, true}) {
        const TextureFileLayout layout = makeLayout(EPF_R8G8B8, 5, 4, mips);
        // A row has 5 * 3 = 15 bytes, so a pitch of 24 leaves 9 bytes of padding that must not
        // show up in the tightly packed client copy.
        const std::string bytes = ddsBytes(layout, {24, {}});
        EXPECT_EQ(qxtools::getLE32(bytes, PitchAt), 24u);
        const SLoaded r = loadTexture(loader.get(), bytes, "pitch.dds");
        ASSERT_TRUE(r.HeaderOk && r.DataOk) << mips;
        EXPECT_TRUE(clientCopyMatches(r.Texture.get(), layout)) << mips;
    }
    // A pitch shorter than a row cannot hold the rows.
    std::string narrow = ddsBytes(makeLayout(EPF_R8G8B8, 5, 4));
    // One byte less than the 15 a row needs, the closest value that has to fail.
    qxtools::putLE32(narrow, PitchAt, 14);
    EXPECT_FALSE(loadTexture(loader.get(), narrow, "pitch.dds").HeaderOk);
    EXPECT_EQ(lastText(), "loading pitch.dds: row pitch 14 is below the format's 15");
}

// For block-compressed formats the pitch field holds the size of level 0 instead of a row length:
// 8 x 8 in DXT3 is 4 blocks of 16 bytes, 64 in all. A wrong value passes the header step and is
// noticed when the data is loaded, so callers have to check both results.
TEST_F(DDSTest, ChecksTheLinearSizeAgainstTheTexture) {
    std::string bytes = ddsBytes(makeLayout(EPF_COMPRESSED_RGBA_S3TC_DXT3, 8, 8));
    EXPECT_EQ(qxtools::getLE32(bytes, PitchAt), 64u);
    qxtools::putLE32(bytes, PitchAt, 48);
    const SLoaded r = loadTexture(loader.get(), bytes, "lin.dds");
    EXPECT_TRUE(r.HeaderOk);
    EXPECT_FALSE(r.DataOk);
    EXPECT_EQ(lastText(), "loading lin.dds: level 0 size mismatch");
}

TEST_F(DDSTest, ImagePathTakesDxtFilesOnly) {
    // No mip count in the header: level 0 alone.
    const TextureFileLayout flat = makeLayout(EPF_COMPRESSED_RGBA_S3TC_DXT1, 8, 4);
    const std::string flatBytes = ddsBytes(flat);
    EXPECT_EQ(qxtools::getLE32(flatBytes, MipCountAt), 0u);
    auto file = memoryFile(flatBytes, "img.dds");
    auto image = adopt(loader->loadImage(file.get()));
    ASSERT_TRUE(image);
    // The image counts the levels below level 0, unlike getLevelCount() of a texture, which
    // includes it. An image without mip maps therefore reports 0.
    EXPECT_EQ(image->getMipLevelCount(), 0u);
    // 8 x 4 texels are two DXT1 blocks of 8 bytes.
    EXPECT_EQ(image->getDataSize(), 16u);
    EXPECT_EQ(std::memcmp(image->getData(), qxtools::textureFileTexels(flat).data(), 16), 0);

    // Levels cut off at the end of the file read as zero.
    const TextureFileLayout chain = makeLayout(EPF_COMPRESSED_RGBA_S3TC_DXT5, 8, 8, true);
    const std::string chainBytes = ddsBytes(chain);
    // Keeps the 128-byte header, the 64 bytes of level 0 and the first half of the single 16-byte
    // block of level 1. The image path accepts that, whereas the texture path refuses data that is
    // even one byte short.
    auto cut = memoryFile(chainBytes.substr(0, 128 + 64 + 8), "img.dds");
    auto partial = adopt(loader->loadImage(cut.get()));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->getMipLevelCount(), 3u);
    EXPECT_EQ(partial->getDataSize(), 4u * 64);
    const u8* level1 = static_cast<const u8*>(partial->getMipLevelData(1));
    EXPECT_EQ(std::memcmp(level1, chainBytes.data() + 128 + 64, 8), 0);
    // The half of the block the file lacks must be zero and not leftover memory.
    for (u32 i = 8; i < 16; ++i) EXPECT_EQ(level1[i], 0) << i;

    std::string volume = ddsBytes(chain);
    // Declares a depth of 2 without the volume bit. The texture path loads such a file as flat,
    // the image path turns it down.
    qxtools::putLE32(volume, FlagsAt, qxtools::getLE32(volume, FlagsAt) | 0x800000);
    qxtools::putLE32(volume, DepthAt, 2);
    std::string masks = ddsBytes(makeLayout(EPF_R8G8B8A8, 4, 4));
    std::string noCaps = flatBytes;
    // Clears the lowest flag bit, which declares the caps field valid. The image path then refuses
    // the file without a message.
    qxtools::putLE32(noCaps, FlagsAt, qxtools::getLE32(flatBytes, FlagsAt) & ~0x1u);
    std::string tooMany = flatBytes;
    // 8 x 4 has a chain of 4 levels, so 5 is one more than can exist.
    qxtools::putLE32(tooMany, MipCountAt, 5);
    // Sides whose level size does not fit 64 bits, in a file of the header alone.
    std::string vast = flatBytes.substr(0, 128);
    qxtools::putLE32(vast, WidthAt, 0xFFFFFFFE);
    qxtools::putLE32(vast, HeightAt, 0xFFFFFFFF);
    qxtools::putLE32(vast, MipCountAt, 3);
    // The 15 data bytes are one short of level 0. Only the levels below it may be cut off, as in
    // the partial image above.
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } refused[] = {
        {"volume", volume, "UNSUPORTED DDS FORMAT TEXTURE"},
        {"masks", masks, "UNKNOWN DDS FORMAT TEXTURE"},
        {"no caps flag", noCaps, nullptr},
        {"level 0 cut", flatBytes.substr(0, 128 + 15), "loading bad.dds: file size mismatches header info"},
        {"vast sides", vast, "loading bad.dds: texture size 4294967294x4294967295x1 not supported"},
        {"more levels than a chain", tooMany,
         "loading bad.dds: only complete mipmap chains are supported; expected 4, got 5"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // Without clearing, the message of an earlier case could satisfy or spoil the checks of
        // the next one.
        log.clear();
        auto f = memoryFile(c.bytes, "bad.dds");
        EXPECT_FALSE(adopt(loader->loadImage(f.get())));
        if (c.message) EXPECT_EQ(lastText(), c.message);
        else EXPECT_TRUE(log.lines().empty());
    }
}

// Each case damages one valid 8 x 8 file and must fail twice, in the header step and when the data
// step is called on its own. Cases without a message are files that do not pass as DDS at all;
// they must not log an error.
TEST_F(DDSTest, RefusesDamagedFiles) {
    const TextureFileLayout layout = makeLayout(EPF_R8G8B8A8, 8, 8, true);
    const std::string good = ddsBytes(layout);
    // Returns a changed copy, so the damage of one case does not carry over into another.
    auto patched = [&](size_t at, u32 value) {
        std::string b = good;
        qxtools::putLE32(b, at, value);
        return b;
    };
    std::string volumeNoSlices = good;
    // Sets the depth flag here and the volume bit on the next line but leaves the depth field as
    // it was written for a flat texture.
    qxtools::putLE32(volumeNoSlices, FlagsAt, qxtools::getLE32(good, FlagsAt) | 0x800000);
    qxtools::putLE32(volumeNoSlices, Caps2At, 0x200000);
    std::string ati2 = ddsBytes(makeLayout(EPF_COMPRESSED_RGBA_S3TC_DXT5, 4, 4), {0, "ATI2"});
    std::string zeroMasks = patched(MasksAt, 0);
    // The red mask is already zero; bytes 4 to 15 are the green, blue and alpha masks.
    for (size_t i = 4; i < 16; ++i) zeroMasks[MasksAt + i] = 0;
    // Without mip maps, the widest texture and rows of 2^30 bytes: far more than the file.
    std::string hugeFlat = patched(CapsAt, 0x1000);
    // The header still counts 4 levels, but with the mip map bit gone from the caps field they are
    // not held against the 17 that this width would need, so the case gets as far as the file size
    // check.
    qxtools::putLE32(hugeFlat, WidthAt, 65536);
    // The pitch is above the 65536 * 4 bytes of a row and so passes as a pitch. Eight such rows
    // make 2^33 bytes, which is 0 modulo 2^32: the size has to be computed in more than 32 bits
    // for the file to be refused.
    qxtools::putLE32(hugeFlat, PitchAt, 0x40000000);

    // The messages also fix the order of the checks. A width of 4294967294 is refused for its size
    // before levels are counted, while 65536 is still an allowed width and fails on its chain of
    // 17 levels. The pitch and the total size are held against the file after that.
    const struct {
        const char* what;
        std::string bytes;
        const char* message; // null: refused without a message
    } cases[] = {
        {"empty", "", nullptr},
        {"header cut", good.substr(0, 127), nullptr},
        {"header size 123", patched(SizeAt, 123), nullptr},
        {"pixel format size 31", patched(PfSizeAt, 31), nullptr},
        {"zero width", patched(WidthAt, 0), nullptr},
        {"zero height", patched(HeightAt, 0), nullptr},
        {"volume without slices", volumeNoSlices, nullptr},
        {"unknown FourCC", ati2, "unknown FourCC -- ATI2"},
        {"zero masks", zeroMasks, "unknown pixel format (0x00000000, 0x00000000, 0x00000000, 0x00000000)"},
        {"huge mip count", patched(MipCountAt, 0xFFFFFFFF),
         "only complete mipmap chains are supported; expected 4, got 4294967295"},
        {"absurd size", patched(WidthAt, 0xFFFFFFFE), "texture size 4294967294x8x1 not supported"},
        {"widest with a short chain", patched(WidthAt, 65536), "only complete mipmap chains are supported; expected 17, got 4"},
        {"absurd size without mips", hugeFlat, "file size mismatches header info"},
        {"data cut by one", good.substr(0, good.size() - 1), "file size mismatches header info"},
        {"absurd pitch", patched(PitchAt, 0x7FFFFFFF), "file size mismatches header info"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& bytes = c.bytes;
        log.clear();
        const SLoaded r = loadTexture(loader.get(), bytes, "bad.dds");
        EXPECT_FALSE(r.HeaderOk);
        if (c.message) {
            EXPECT_EQ(lastText(), std::string("loading bad.dds: ") + c.message);
        } else {
            // Silence is part of the result: no error may be logged for these files.
            EXPECT_EQ(errors(), 0);
        }
        // The data step must not rely on the caller having stopped after a failed header. It gets
        // a fresh file and a texture that fits the undamaged data, so the texture gives no reason
        // to refuse.
        auto file = memoryFile(bytes, "bad.dds");
        STextureDesc desc;
        desc.Format = EPF_R8G8B8A8;
        desc.Width = desc.Height = 8;
        desc.HasMipMaps = true;
        // With false the pointer takes over the reference the new object starts with instead of
        // adding one, so the texture is freed at the end of the pass.
        boost::intrusive_ptr<CNullTexture> texture(new CNullTexture("t", nullptr, desc), false);
        EXPECT_FALSE(loader->loadTextureData(file.get(), texture.get(), r.Desc, false, -1));
    }
}

} // namespace

}  // namespace texture_file_dds_test
