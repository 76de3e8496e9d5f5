/*
 * Checks the state a texture keeps by itself: its packed state word, level offset table, dirty
 * bits, client copy and sampler settings. Textures come from makeTexture, whose platform side is
 * simulated, so no driver is needed. A new texture starts fully dirty, so tests that look for
 * changes first call bind(false), which clears the dirty bits and marks the texture committed.
 * Setters, map and setClientData then mark what must be uploaded again, and dirtyLevels lists the
 * marked levels as face and level pairs.
 */
#include "zorvik/video/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace texture_test {

using namespace texturetest;

namespace {

// The level count follows the largest of the three dimensions, halved and rounded down until it is
// 1: 100 gives 100, 50, 25, 12, 6, 3, 1, so 7 levels. The 0x80000000 row is the largest power of
// two in 32 bits and gives 32 levels.
TEST(Texture, ConstructionFromDescriptor) {
    struct Case {
        STextureDesc desc;
        u32 width, height, depth, levels, faces;
    };
    const Case cases[] = {
        {makeDesc(ETT_2D, EPF_R8G8B8A8, 256, 128, 1, true), 256, 128, 1, 9, 1},
        {makeDesc(ETT_2D, EPF_R8G8B8A8, 256, 128, 1, false), 256, 128, 1, 1, 1},
        {makeDesc(ETT_2D, EPF_R8G8B8A8, 1, 1, 1, true), 1, 1, 1, 1, 1},
        {makeDesc(ETT_2D, EPF_L8, 100, 30, 1, true), 100, 30, 1, 7, 1},
        // Only 3D textures keep their depth; the chain still follows the descriptor's depth.
        {makeDesc(ETT_3D, EPF_L8, 4, 4, 32, true), 4, 4, 32, 6, 1},
        {makeDesc(ETT_2D, EPF_L8, 4, 4, 32, true), 4, 4, 1, 6, 1},
        {makeDesc(ETT_CUBE_MAP, EPF_R5G6B5, 64, 64, 1, true), 64, 64, 1, 7, 6},
        {makeDesc(ETT_RECTANGLE, EPF_R5G6B5, 0x80000000u, 1, 1, true), 0x80000000u, 1, 1, 32, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desc.Width << "x" << c.desc.Height << "x" << c.desc.Depth << " type "
                                        << c.desc.Type << " mips " << c.desc.HasMipMaps);
        auto t = makeTexture(c.desc);
        EXPECT_EQ(t->getWidth(), c.width);
        EXPECT_EQ(t->getHeight(), c.height);
        EXPECT_EQ(t->getDepth(), c.depth);
        EXPECT_EQ(t->getLevelCount(), c.levels);
        EXPECT_EQ(t->getFaceCount(), c.faces);
        // The highest LOD is the index of the last level, so a texture with 9 levels starts with 8
        // and one with a single level starts with 0.
        EXPECT_EQ(t->getMaxLOD(), static_cast<f32>(c.levels - 1));
        // A mipmapped minification filter is chosen only when there is a chain to sample from.
        EXPECT_EQ(t->getMinFilter(), c.levels > 1 ? ETF_LINEAR_MIPMAP_NEAREST : ETF_LINEAR);
        EXPECT_EQ(t->getMagFilter(), ETF_LINEAR);
        // A new texture is dirty everywhere.
        EXPECT_EQ(dirtyLevels(*t).size(), c.faces * c.levels);
    }
}

TEST(Texture, InitialStateAndFields) {
    STextureDesc desc = makeDesc(ETT_CUBE_MAP, EPF_COMPRESSED_RGBA_PVRTC_4BPP, 64, 64, 1, true);
    desc.Layout = ETL_LINEAR_UNIFORM_PITCH;
    desc.Usage = 3;
    desc.IsRenderTarget = true;
    // The two null arguments are the driver and the name; a null name must read back as an empty
    // string.
    auto t = makeTexture(desc, nullptr, nullptr);

    EXPECT_STREQ(t->getName().c_str(), "");
    EXPECT_EQ(t->getId(), 0xffff);
    EXPECT_EQ(t->getType(), ETT_CUBE_MAP);
    EXPECT_EQ(t->getLayout(), ETL_LINEAR_UNIFORM_PITCH);
    EXPECT_EQ(t->getPixelFormat(), EPF_COMPRESSED_RGBA_PVRTC_4BPP);
    EXPECT_EQ(t->getUsage(), 3u);
    EXPECT_EQ(t->getWrapU(), ETC_REPEAT);
    EXPECT_EQ(t->getWrapV(), ETC_REPEAT);
    EXPECT_EQ(t->getWrapW(), ETC_REPEAT);
    // type 2 | layout 1 << 2 | format 24 << 4 | usage 3 << 10 | min 3 << 12 | mag 1 << 15.
    EXPECT_EQ(t->getState(), 2u | (1u << 2) | (24u << 4) | (3u << 10) | (3u << 12) | (1u << 15));
    EXPECT_EQ(t->getFlags(), ETXF_RENDER_TARGET);
    // The low 13 bits are set except bit 1, so a new texture asks for a nearly complete upload at
    // its first bind.
    EXPECT_EQ(t->getDirtyBits(), 0x1ffd);
    EXPECT_EQ(t->getMapState(), 0);
    EXPECT_EQ(t->getMapTarget(), 0);
    EXPECT_EQ(t->getMaxAnisotropy(), 1.0f);
    EXPECT_EQ(t->getLODBias(), 0.0f);
    EXPECT_EQ(t->getMinLOD(), 0.0f);
    EXPECT_EQ(t->getClientData(), nullptr);
    EXPECT_EQ(t->getSubstitute(), nullptr);
    // makeTexture adopts the reference from construction, so the count is 1 and not 2.
    EXPECT_EQ(t->getReferenceCount(), 1);
}

// Descriptor values too wide for their field must not spill into the neighbouring fields of the
// state word. Usage and layout have two bits each: usage 7 becomes 3 and layout 6 becomes 2, which
// is ETL_TILED_32.
TEST(Texture, StateFieldsAreMaskedToTheirWidths) {
    STextureDesc desc = makeDesc(ETT_2D, EPF_L8, 8, 8);
    desc.Usage = 7;
    desc.Layout = 6;
    auto t = makeTexture(desc);
    EXPECT_EQ(t->getUsage(), 3u);
    EXPECT_EQ(t->getLayout(), ETL_TILED_32);
    EXPECT_EQ(t->getState() >> 27, 0u);

    // A format code past the table never reaches the format records.
    auto bad = makeTexture(makeDesc(ETT_2D, 50, 8, 8, 1, true));
    // The value 50 fits the six format bits, so masking alone would let it through; it has to be
    // replaced by the unknown format.
    EXPECT_EQ(bad->getPixelFormat(), EPF_UNKNOWN);
    // The offset at the level count is the size of the whole chain, which is zero because an
    // unknown format has no bytes per pixel to count.
    EXPECT_EQ(bad->getLevelOffset(bad->getLevelCount()), 0u);
}

// Level offsets (and so the size of one face's chain) per pixel format, size and layout.
TEST(Texture, LevelOffsetsPerPixelFormatAndLevel) {
    // The offsets hold one entry more than there are levels; the last one is the end of the chain.
    // For R8G8B8A8 8x8 the levels take 256, 64, 16 and 4 bytes, which ends at 340.
    struct Case {
        const char* what;
        STextureDesc desc;
        std::vector<u32> offsets;
    };
    STextureDesc uniform = makeDesc(ETT_2D, EPF_R8G8B8A8, 8, 8, 1, true);
    // With a uniform pitch, smaller levels keep the row size of level 0. Here a row is 8 * 4 = 32
    // bytes, so heights 8, 4, 2 and 1 take 256, 128, 64 and 32 bytes.
    uniform.Layout = ETL_LINEAR_UNIFORM_PITCH;
    STextureDesc uniformDxt = makeDesc(ETT_2D, EPF_COMPRESSED_RGBA_S3TC_DXT5, 16, 8, 1, true);
    // For block formats the shared pitch is one row of blocks: 16 texels are 4 blocks of 16 bytes,
    // so 64 bytes. Height 8 needs two block rows, 128 bytes, and each smaller level still needs
    // one.
    uniformDxt.Layout = ETL_LINEAR_UNIFORM_PITCH;
    // Block formats have a smallest level size. DXT1 never goes below one 8-byte block, so levels
    // 4x4, 2x2 and 1x1 take 8 bytes each; both PVRTC formats stay at 32 bytes for the small
    // levels.
    const Case cases[] = {
        {"R8G8B8A8 8x8", makeDesc(ETT_2D, EPF_R8G8B8A8, 8, 8, 1, true), {0, 256, 320, 336, 340}},
        {"R8G8B8A8 8x8 uniform pitch", uniform, {0, 256, 384, 448, 480}},
        {"R5G6B5 4x2", makeDesc(ETT_2D, EPF_R5G6B5, 4, 2, 1, true), {0, 16, 20, 22}},
        {"R8G8B8 3x3 no mips", makeDesc(ETT_2D, EPF_R8G8B8, 3, 3), {0, 27}},
        {"L8 5x3", makeDesc(ETT_2D, EPF_L8, 5, 3, 1, true), {0, 15, 17, 18}},
        {"RGBA32F 2x2", makeDesc(ETT_2D, EPF_RGBA32F, 2, 2, 1, true), {0, 64, 80}},
        {"DXT1 8x8", makeDesc(ETT_2D, EPF_COMPRESSED_RGB_S3TC_DXT1, 8, 8, 1, true), {0, 32, 40, 48, 56}},
        {"DXT5 16x8 uniform pitch", uniformDxt, {0, 128, 192, 256, 320, 384}},
        {"PVRTC 4bpp 16x16", makeDesc(ETT_2D, EPF_COMPRESSED_RGBA_PVRTC_4BPP, 16, 16, 1, true),
         {0, 128, 160, 192, 224, 256}},
        {"PVRTC 2bpp 16x16", makeDesc(ETT_2D, EPF_COMPRESSED_RGB_PVRTC_2BPP, 16, 16, 1, true),
         {0, 64, 96, 128, 160, 192}},
        {"L8 3D 4x4x4", makeDesc(ETT_3D, EPF_L8, 4, 4, 4, true), {0, 64, 72, 73}},
        {"unknown format", makeDesc(ETT_2D, EPF_UNKNOWN, 4, 4, 1, true), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = makeTexture(c.desc);
        // An ASSERT, because the loops below index both tables by the expected length.
        ASSERT_EQ(t->getLevelCount() + 1, c.offsets.size());
        for (u32 i = 0; i < c.offsets.size(); ++i) EXPECT_EQ(t->getLevelOffset(i), c.offsets[i]) << "offset " << i;
        // Stops one entry early, since the last offset is an end and not the start of a level.
        for (u32 i = 0; i + 1 < c.offsets.size(); ++i)
            EXPECT_EQ(t->getLevelSize(i), c.offsets[i + 1] - c.offsets[i]) << "level " << i;
        EXPECT_EQ(t->getLevelOffset(t->getLevelCount() + 1), 0u) << "past the table";
        // The offset after the end reads as 0, so a plain difference of two offsets would wrap
        // around here; the size must be a checked 0 instead.
        EXPECT_EQ(t->getLevelSize(t->getLevelCount()), 0u);
    }
}

TEST(Texture, CubeFacesAreAlignedTo128BytesUnlessLevel0Only) {
    // One face's chain is 100 bytes: face 1 at 128, 100 + 5 * 128 bytes in all.
    auto cube = makeTexture(makeDesc(ETT_CUBE_MAP, EPF_L8, 10, 10));
    // The face size is the unpadded chain, 10 * 10 bytes. Padding belongs to the distance between
    // faces, so the last face adds only its 100 bytes and the total is 740, not 768.
    EXPECT_EQ(cube->getFaceSize(), 100u);
    EXPECT_EQ(cube->getFaceOffset(1), 128u);
    EXPECT_EQ(cube->getFaceOffset(5), 640u);
    EXPECT_EQ(cube->getClientDataSize(), 740u);

    // A 64-byte level 0 packed without alignment under ETXF_LEVEL0_ONLY.
    auto mipCube = makeTexture(makeDesc(ETT_CUBE_MAP, EPF_L8, 8, 8, 1, true));
    // The chain is 64 + 16 + 4 + 1 = 85 bytes, which again puts the faces 128 bytes apart.
    EXPECT_EQ(mipCube->getFaceSize(), 85u);
    EXPECT_EQ(mipCube->getClientDataSize(), 85u + 5u * 128u);
    u8* data = ITexture::allocateClientData(6 * 64);
    // The second argument hands the memory to the texture and the third says it holds level 0
    // only. From here on, face size, face offsets and total size describe the smaller packed
    // layout of 6 * 64 = 384 bytes.
    mipCube->setClientData(data, true, true);
    EXPECT_TRUE(mipCube->hasFlags(ETXF_LEVEL0_ONLY));
    EXPECT_EQ(mipCube->getFaceSize(), 64u);
    EXPECT_EQ(mipCube->getFaceOffset(1), 64u);
    EXPECT_EQ(mipCube->getClientDataSize(), 384u);
    EXPECT_EQ(mipCube->getClientLevelData(1, 0), data + 64);
    EXPECT_EQ(mipCube->getClientLevelData(5, 0), data + 320);
    EXPECT_EQ(mipCube->getClientLevelData(1, 1), nullptr) << "not in a level-0-only copy";
    EXPECT_EQ(mipCube->getClientLevelData(6, 0), nullptr) << "no seventh face";

    // A single 2D face needs no padding, whatever its size.
    auto flat = makeTexture(makeDesc(ETT_2D, EPF_L8, 10, 10));
    // Stays at 100 and is not rounded up to 128, because no face follows.
    EXPECT_EQ(flat->getClientDataSize(), 100u);
}

TEST(Texture, ClientLevelAddressesFollowTheLevelTable) {
    auto t = makeTexture(makeDesc(ETT_CUBE_MAP, EPF_R8G8B8A8, 4, 4, 1, true));
    // Chain 64 + 16 + 4 = 84 bytes, faces every 128 bytes.
    u8* data = ITexture::allocateClientData(t->getClientDataSize());
    t->setClientData(data, true, false);
    EXPECT_EQ(t->getClientLevelData(0, 0), data);
    // Level 2 starts after levels 0 and 1, at 64 + 16 = 80.
    EXPECT_EQ(t->getClientLevelData(0, 2), data + 80);
    EXPECT_EQ(t->getClientLevelData(3, 1), data + 3 * 128 + 64);
    // Level 3 is one past the last. The offset table does have an entry there, the end of the
    // chain, but it must not be handed out as a level address.
    EXPECT_EQ(t->getClientLevelData(0, 3), nullptr);
}

TEST(Texture, SetClientDataMarksLevelsAndKeepsOwnership) {
    auto t = makeTexture(makeDesc(ETT_CUBE_MAP, EPF_L8, 4, 4, 1, true));
    ASSERT_EQ(t->getLevelCount(), 3u);
    // Without this bind the texture would still be dirty everywhere, and the levels marked by
    // setClientData could not be told apart.
    t->bind(false); // committed and clean
    ASSERT_TRUE(dirtyLevels(*t).empty());
    ASSERT_TRUE(t->hasFlags(ETXF_COMMITTED));

    // Level 0 only: the other levels' bits are cleared first, then level 0 of every face marked.
    u8* level0 = ITexture::allocateClientData(6 * 16);
    t->setClientData(level0, true, true);
    EXPECT_EQ(t->getFlags() & (ETXF_OWNS_CLIENT_DATA | ETXF_LEVEL0_ONLY), ETXF_OWNS_CLIENT_DATA | ETXF_LEVEL0_ONLY);
    EXPECT_TRUE(t->getDirtyBits() & ETDB_DATA);
    const std::vector<std::pair<u32, u32>> level0Faces = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    EXPECT_EQ(dirtyLevels(*t), level0Faces);

    // The same pointer again marks nothing new.
    t->bind(false);
    // The bind in between cleared the marks, so any mark seen now would come from this repeated
    // call.
    t->setClientData(level0, true, true);
    EXPECT_TRUE(dirtyLevels(*t).empty());
    EXPECT_FALSE(t->getDirtyBits() & ETDB_DATA);

    // A full copy that the caller keeps: every level of every face.
    std::vector<u8> callerCopy(t->getLevelOffset(3) + 5 * 128);
    // The caller's buffer holds 21 + 5 * 128 = 661 bytes: a chain of 16 + 4 + 1 per face, with the
    // last face unpadded.
    auto full = makeTexture(makeDesc(ETT_CUBE_MAP, EPF_L8, 4, 4, 1, true));
    full->bind(false);
    full->setClientData(callerCopy.data(), false, false);
    EXPECT_FALSE(full->hasFlags(ETXF_OWNS_CLIENT_DATA));
    EXPECT_FALSE(full->hasFlags(ETXF_LEVEL0_ONLY));
    // Six faces of three levels each.
    EXPECT_EQ(dirtyLevels(*full).size(), 18u);
    full = nullptr; // must not free the caller's copy
    callerCopy[0] = 1;
}

TEST(Texture, Level0OnlyNeedsMoreThanOneLevel) {
    auto single = makeTexture(makeDesc(ETT_2D, EPF_L8, 4, 4));
    // With a single level, level 0 is the whole chain, so the level-0-only request is dropped, and
    // the same holds for the null copy below.
    single->setClientData(ITexture::allocateClientData(16), true, true);
    EXPECT_FALSE(single->hasFlags(ETXF_LEVEL0_ONLY));
    single->setClientData(nullptr, true, true);
    EXPECT_FALSE(single->hasFlags(ETXF_LEVEL0_ONLY));

    auto chain = makeTexture(makeDesc(ETT_2D, EPF_L8, 4, 4, 1, true));
    // A null pointer with ownership refused: the level-0-only request is still kept because this
    // texture has three levels.
    chain->setClientData(nullptr, false, true);
    EXPECT_TRUE(chain->hasFlags(ETXF_LEVEL0_ONLY));
    EXPECT_TRUE(chain->hasFlags(ETXF_OWNS_CLIENT_DATA)) << "a null copy is always 'owned'";
}

TEST(Texture, DroppingTheClientCopy) {
    // Not committed: the data bit stays, the mip bit goes.
    auto loose = makeTexture(makeDesc(ETT_2D, EPF_L8, 4, 4, 1, true));
    // 21 bytes are the full chain, 16 + 4 + 1.
    loose->setClientData(ITexture::allocateClientData(21), true, false);
    loose->setClientData(nullptr, true, false);
    EXPECT_EQ(loose->getClientData(), nullptr);
    EXPECT_TRUE(loose->getDirtyBits() & ETDB_DATA);

    // Committed: the platform copy is complete, so nothing is left to upload.
    auto committed = makeTexture(makeDesc(ETT_2D, EPF_L8, 4, 4, 1, true));
    committed->setClientData(ITexture::allocateClientData(21), true, false);
    // Binding commits the texture and cleans it; the mapped write that follows makes it dirty
    // again, so the final check really sees the drop clear the bits.
    committed->bind(false);
    void* p = committed->map(EBMA_WRITE_CLIENT, 0, 1);
    ASSERT_NE(p, nullptr);
    committed->unmap();
    // Guards the last check, which would pass for no reason if the data bit were not set here.
    ASSERT_TRUE(committed->getDirtyBits() & ETDB_DATA);
    committed->setClientData(nullptr, true, false);
    EXPECT_FALSE(committed->getDirtyBits() & (ETDB_DATA | ETDB_MIPMAPS_GENERATED));
}

TEST(Texture, MarkLevelsDirtyNeedsAClientCopyOrForce) {
    auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 4, 4, 1, true));
    t->bind(false);
    // With no client copy there is nothing to upload from, so the unforced call leaves both the
    // level bits and the data bit alone.
    t->markLevelsDirty(false);
    EXPECT_TRUE(dirtyLevels(*t).empty());
    EXPECT_FALSE(t->getDirtyBits() & ETDB_DATA);
    t->markLevelsDirty(true);
    EXPECT_EQ(dirtyLevels(*t).size(), 3u);
    EXPECT_TRUE(t->getDirtyBits() & ETDB_DATA);
}

TEST(Texture, DirtyWordsSpanMoreThan32Levels) {
    // A cube map with 8 levels has 48 per-level bits in two words.
    auto t = makeTexture(makeDesc(ETT_CUBE_MAP, EPF_L8, 128, 128, 1, true));
    // The bit positions below are worked out from 8 levels per face.
    ASSERT_EQ(t->getLevelCount(), 8u);
    EXPECT_EQ(dirtyLevels(*t).size(), 48u);
    t->setClientData(ITexture::allocateClientData(t->getClientDataSize()), true, false);
    t->bind(false);
    EXPECT_FALSE(t->hasDirtyLevels());
    // The last level of the last face has bit number 5 * 8 + 7 = 47, the highest one in use.
    t->map(EBMA_WRITE_CLIENT, 5, 7);
    t->unmap();
    const std::vector<std::pair<u32, u32>> last = {{5, 7}};
    EXPECT_EQ(dirtyLevels(*t), last);
    // Bit 47 lives in the second word, next to the offsets.
    EXPECT_EQ(t->levelTable()[t->getLevelCount() + 2], 1u << 15);
}

TEST(Texture, NameTables) {
    const std::vector<std::string> types = {"2D", "3D", "Cube Map", "Rectangle"};
    const std::vector<std::string> layouts = {"Linear", "Linear Uniform Pitch", "Tiled 32", "Swizzled"};
    const std::vector<std::string> filters = {"Nearest",
                                              "Linear",
                                              "Nearest Mipmap Nearest",
                                              "Linear Mipmap Nearest",
                                              "Nearest Mipmap Linear",
                                              "Linear Mipmap Linear"};
    const std::vector<std::string> wraps = {"Repeat", "Clamp", "Clamp to Edge", "Clamp to Border", "Mirror"};
    const std::vector<std::string> faces = {"Position X", "Negative X", "Position Y",
                                            "Negative Y", "Position Z", "Negative Z"};
    // Compares in order, since the names are looked up by their code, and then expects a null
    // entry right after the last name so that callers can walk a list without knowing its length.
    auto check = [](const char* const* list, const std::vector<std::string>& expected) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Must stop here on null, because comparing a null character pointer with a
            // std::string is undefined.
            ASSERT_NE(list[i], nullptr) << i;
            EXPECT_EQ(list[i], expected[i]);
        }
        EXPECT_EQ(list[expected.size()], nullptr) << "null-terminated";
    };
    check(getTextureTypeNames(), types);
    check(getTextureLayoutNames(), layouts);
    check(getTextureFilterNames(), filters);
    check(TextureClampNames, wraps);
    check(CubeMapFaceNames, faces);
    // A code outside the table must give a fixed text and not read past the list.
    EXPECT_STREQ(getTextureTypeName(255), "unknown");
    EXPECT_STREQ(getTextureLayoutName(255), "unknown");
    EXPECT_STREQ(getTextureTypeName(ETT_CUBE_MAP), "Cube Map");
}

TEST(Texture, CopySamplerState) {
    // The source has a mip chain, so it can hold a mipmapped filter that a target with one level
    // has to refuse. Each value set below differs from a new texture's value, except the
    // anisotropy once it is raised to 1.
    auto source = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8, 1, true));
    source->setMinFilter(ETF_LINEAR_MIPMAP_LINEAR);
    source->setMagFilter(ETF_NEAREST);
    source->setWrapU(ETC_CLAMP_TO_EDGE);
    source->setWrapV(ETC_MIRROR);
    source->setWrapW(ETC_CLAMP);
    source->setMaxAnisotropy(0.5f);
    source->setLODBias(-1.0f);
    source->setMinLOD(1.0f);
    source->setMaxLOD(2.0f);

    struct Case {
        const char* what;
        bool mips;
        E_TEXTURE_FILTER minFilter;
        u16 dirty;
    };
    const Case cases[] = {
        // A mipmapped filter is not copied onto a single level.
        {"single level", false, ETF_LINEAR,
         ETDB_MAG_FILTER | ETDB_WRAP_U | ETDB_WRAP_V | ETDB_LOD_BIAS | ETDB_MIN_LOD | ETDB_MAX_LOD},
        {"mip chain", true, ETF_LINEAR_MIPMAP_LINEAR,
         ETDB_MIN_FILTER | ETDB_MAG_FILTER | ETDB_WRAP_U | ETDB_WRAP_V | ETDB_LOD_BIAS | ETDB_MIN_LOD | ETDB_MAX_LOD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8, 1, c.mips));
        // Clears the bits of construction, so the dirty bits checked after the copy are exactly
        // the settings that the copy changed.
        t->bind(false);
        ASSERT_EQ(t->getDirtyBits(), 0);
        t->copySamplerState(source.get());
        EXPECT_EQ(t->getMinFilter(), c.minFilter);
        EXPECT_EQ(t->getMagFilter(), ETF_NEAREST);
        EXPECT_EQ(t->getWrapU(), ETC_CLAMP_TO_EDGE);
        EXPECT_EQ(t->getWrapV(), ETC_MIRROR);
        EXPECT_EQ(t->getWrapW(), ETC_REPEAT) << "wrap W is not copied";
        // 0.5 is raised to 1.0, which is what the texture had: nothing dirty for it.
        EXPECT_EQ(t->getMaxAnisotropy(), 1.0f);
        EXPECT_EQ(t->getLODBias(), -1.0f);
        EXPECT_EQ(t->getMinLOD(), 1.0f);
        EXPECT_EQ(t->getMaxLOD(), 2.0f);
        EXPECT_EQ(t->getDirtyBits(), c.dirty);

        // A second copy changes nothing.
        const u32 before = t->getState();
        t->copySamplerState(source.get());
        EXPECT_EQ(t->getState(), before);
    }

    auto single = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8));
    // The refusal for single levels depends on the filter, not on the texture alone: a filter
    // without mipmaps goes through.
    source->setMinFilter(ETF_NEAREST);
    source->setMaxAnisotropy(4.0f);
    single->copySamplerState(source.get());
    EXPECT_EQ(single->getMinFilter(), ETF_NEAREST) << "plain filters are copied onto a single level";
    EXPECT_EQ(single->getMaxAnisotropy(), 4.0f);
}

TEST(Texture, SamplerSettersMarkOnlyRealChanges) {
    auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 8, 8));
    t->bind(false);
    ASSERT_EQ(t->getDirtyBits(), 0);

    // Setting a value the texture already has must not cost an upload, so the dirty bits stay zero
    // through these three calls.
    t->setMagFilter(ETF_LINEAR); // already linear
    t->setWrapW(ETC_REPEAT);
    t->setMaxAnisotropy(1.0f);
    EXPECT_EQ(t->getDirtyBits(), 0);

    struct Step {
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*apply)(ITexture&);
        u16 bit;
    };
    const Step steps[] = {
        {[](ITexture& x) { x.setMinFilter(ETF_NEAREST); }, ETDB_MIN_FILTER},
        {[](ITexture& x) { x.setMagFilter(ETF_NEAREST); }, ETDB_MAG_FILTER},
        {[](ITexture& x) { x.setWrapU(ETC_CLAMP); }, ETDB_WRAP_U},
        {[](ITexture& x) { x.setWrapV(ETC_CLAMP); }, ETDB_WRAP_V},
        {[](ITexture& x) { x.setWrapW(ETC_MIRROR); }, ETDB_WRAP_W},
        {[](ITexture& x) { x.setMaxAnisotropy(8.0f); }, ETDB_MAX_ANISOTROPY},
        {[](ITexture& x) { x.setLODBias(0.25f); }, ETDB_LOD_BIAS},
        {[](ITexture& x) { x.setMinLOD(0.5f); }, ETDB_MIN_LOD},
        {[](ITexture& x) { x.setMaxLOD(3.0f); }, ETDB_MAX_LOD},
    };
    // Bits pile up from step to step, because nothing binds in between. Comparing with the earlier
    // bits plus one shows both that the right bit was added and that no other was touched.
    for (const Step& s : steps) {
        const u16 before = t->getDirtyBits();
        s.apply(*t);
        EXPECT_EQ(t->getDirtyBits(), before | s.bit);
    }
    EXPECT_EQ(t->getWrapW(), ETC_MIRROR);

    // Codes past the tables are ignored.
    const u32 state = t->getState();
    // Filter codes run from 0 to 5 and wrap codes from 0 to 4, so 6 and 7 name nothing and the old
    // settings have to stay.
    t->setMinFilter(static_cast<E_TEXTURE_FILTER>(6));
    t->setWrapU(static_cast<E_TEXTURE_CLAMP>(7));
    EXPECT_EQ(t->getState(), state);
}

TEST(Texture, DestructionFreesAnOwnedCopyAndTheSubstitute) {
    auto substitute = makeTexture(makeDesc(ETT_2D, EPF_L8, 1, 1));
    {
        auto t = makeTexture(makeDesc(ETT_2D, EPF_L8, 16, 16, 1, true));
        t->setSubstitute(substitute);
        // One reference is the local pointer, the other is held by the texture until the inner
        // block ends.
        EXPECT_EQ(substitute->getReferenceCount(), 2);
        ASSERT_NE(t->map(), nullptr); // allocates an owned copy, freed with the texture
        t->unmap();
    }
    EXPECT_EQ(substitute->getReferenceCount(), 1);
}

} // namespace

}  // namespace texture_test
