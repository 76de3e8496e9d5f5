// .pvr and .btex files: recognition, headers of every pixel type, mip chains, cube maps and
// volumes streamed into textures, the image path, PVRTC decoded, and broken files refused.
#include "TextureFileTestSupport.h"

#include "video/PixelConvert.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace texture_file_pvr_test {

using namespace texfiletest;
using qxtools::PVRWriteOptions;
using qxtools::TextureFileLayout;

namespace {

// Header offsets (without the .btex prefix).
constexpr size_t MipCountAt = 12, FlagsAt = 16, DataSizeAt = 20, TagAt = 44, SurfacesAt = 48;

using PVRTest = LoaderFixture<&createPVRLoader>;

// Names are matched with their case and need the dot: d.PVR and a bare pvr are refused, while
// c.pvr.zip still counts. A null name is answered with false. Content is judged apart from the
// name, which is why the memory files in the second half are simply called x.
TEST_F(PVRTest, RecognisesNamesAndContent) {
    EXPECT_TRUE(loader->isATextureLoader());
    const struct {
        const char* name;
        bool loadable;
    } names[] = {{"a.pvr", true}, {"dir/b.btex", true}, {"c.pvr.zip", true}, {"d.PVR", false}, {"e.png", false},
                 {"pvr", false}};
    for (const auto& n : names) EXPECT_EQ(loader->isALoadableFileExtension(n.name), n.loadable) << n.name;
    EXPECT_FALSE(loader->isALoadableFileExtension(nullptr));

    // A 2 x 2 image of 4-byte pixels makes 52 header bytes and 16 data bytes. Cutting the file to
    // 51 bytes leaves the header one byte short, so the format check has to fail there.
    const std::string pvr = pvrBytes(makeLayout(EPF_R8G8B8A8, 2, 2));
    // The length is given because the prefix ends in a zero byte: built from the literal alone,
    // the string would stop after BTEXpvr and hold 7 bytes instead of 8. The BTEXpvrX row shows
    // that this eighth byte is compared too.
    const std::string prefixOnly("BTEXpvr\0", 8);
    const struct {
        std::string bytes;
        bool loadable;
    } contents[] = {{pvr, true},
                    {"BTEXpvr" + std::string(1, '\0') + pvr, true},
                    {prefixOnly, true}, // a .btex file is known by its prefix alone
                    {pvr.substr(0, 51), false},
                    {"BTEXpvrX" + pvr, false},
                    {std::string(60, 'x'), false}};
    for (const auto& c : contents) {
        auto file = memoryFile(c.bytes, "x");
        file->seek(0);
        EXPECT_EQ(loader->isALoadableFileFormat(file.get()), c.loadable) << c.bytes.size();
        // This must hold for refused content as well as for accepted content, so that whoever uses
        // the file next starts at the header again.
        EXPECT_EQ(file->getPos(), 0) << "the position is restored";
    }
}

// A row gives the pixel type in the low byte of the flags, whether the alpha flag goes with it,
// and the format expected from the texture path and from the image path. The PVRTC types and 0x20
// stand twice, because there the alpha flag decides between the RGB and the RGBA format.
TEST_F(PVRTest, MapsEveryPixelTypeOnBothPaths) {
    // In the image column this means that loadImage must return nothing, not an image of unknown
    // format. The texture path takes more types than the image path: 0x05 and 0x1A both load as
    // EPF_B8G8R8A8 textures, yet neither gives an image.
    const E_PIXEL_FORMAT none = EPF_UNKNOWN;
    const struct {
        u32 type;
        bool alpha;
        E_PIXEL_FORMAT texture, image;
    } types[] = {
        {0x00, true, EPF_A4R4G4B4, none},
        {0x01, true, EPF_A1R5G5B5, EPF_A1R5G5B5},
        {0x02, false, EPF_R5G6B5, none},
        {0x04, false, EPF_R8G8B8, none},
        {0x05, true, EPF_B8G8R8A8, none},
        {0x07, false, EPF_L8, none},
        {0x08, true, EPF_L8A8, none},
        {0x0C, false, EPF_COMPRESSED_RGB_PVRTC_2BPP, none},
        {0x0C, true, EPF_COMPRESSED_RGBA_PVRTC_2BPP, none},
        {0x0D, false, EPF_COMPRESSED_RGB_PVRTC_4BPP, none},
        {0x0D, true, EPF_COMPRESSED_RGBA_PVRTC_4BPP, none},
        {0x10, true, EPF_R4G4B4A4, EPF_R4G4B4A4},
        {0x11, true, EPF_R5G5B5A1, EPF_R5G5B5A1},
        {0x12, true, EPF_R8G8B8A8, EPF_R8G8B8A8},
        {0x13, false, EPF_R5G6B5, EPF_R5G6B5},
        {0x15, false, EPF_R8G8B8, EPF_R8G8B8},
        {0x16, false, EPF_L8, EPF_L8},
        {0x17, true, EPF_L8A8, EPF_L8A8},
        {0x18, false, EPF_COMPRESSED_RGB_PVRTC_2BPP, EPF_COMPRESSED_RGB_PVRTC_2BPP},
        {0x18, true, EPF_COMPRESSED_RGBA_PVRTC_2BPP, EPF_COMPRESSED_RGBA_PVRTC_2BPP},
        {0x19, false, EPF_COMPRESSED_RGB_PVRTC_4BPP, EPF_COMPRESSED_RGB_PVRTC_4BPP},
        {0x19, true, EPF_COMPRESSED_RGBA_PVRTC_4BPP, EPF_COMPRESSED_RGBA_PVRTC_4BPP},
        {0x1A, true, EPF_B8G8R8A8, none},
        {0x20, false, EPF_COMPRESSED_RGB_S3TC_DXT1, none},
        {0x20, true, EPF_COMPRESSED_RGBA_S3TC_DXT1, none},
        {0x21, true, EPF_COMPRESSED_RGBA_S3TC_DXT3, none},
        {0x22, true, EPF_COMPRESSED_RGBA_S3TC_DXT3, none},
        {0x23, true, EPF_COMPRESSED_RGBA_S3TC_DXT5, none},
        {0x24, true, EPF_COMPRESSED_RGBA_S3TC_DXT5, none},
        {0x2A, true, EPF_A2B10G10R10, none},
        {0x39, true, EPF_A8, none},
        {0x3B, false, EPF_L16, none},
        {0x50, true, EPF_RGBA32F, none},
        {0x53, false, EPF_RGB32F, none},
        {0x56, true, EPF_RGBA16F, none},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << t.type << (t.alpha ? " alpha" : ""));
        // At 8 x 4 the chain is 8 x 4, 4 x 2, 2 x 1 and 1 x 1, hence the four levels expected
        // below. The pixel type is also passed as the seed of the texel data.
        TextureFileLayout layout = makeLayout(t.texture, 8, 4, true, t.type);
        // The type is written explicitly, since the format does not settle it: 0x02 and 0x13 both
        // stand for EPF_R5G6B5. The three options are the .btex prefix, the pixel type, where -1
        // leaves the choice to the writer, and extra flag bits.
        const std::string bytes = pvrBytes(layout, {false, static_cast<int>(t.type), 0});
        // The writer sets the alpha flag from the format; the table's flag must be what it wrote.
        ASSERT_EQ((qxtools::getLE32(bytes, FlagsAt) & 0x8000) != 0, t.alpha);

        log.clear();
        const SLoaded r = loadTexture(loader.get(), bytes, "t.pvr");
        // This has to end the test on failure, because loadTexture leaves Texture null when the
        // header is refused and the checks below go through it.
        ASSERT_TRUE(r.HeaderOk && r.DataOk);
        EXPECT_EQ(r.Desc.Format, t.texture);
        EXPECT_EQ(r.Desc.Type, ETT_2D);
        EXPECT_EQ(r.Desc.Layout, ETL_LINEAR);
        EXPECT_EQ(r.Desc.Width, 8u);
        EXPECT_EQ(r.Desc.Height, 4u);
        EXPECT_EQ(r.Desc.Depth, 1u);
        EXPECT_TRUE(r.Desc.HasMipMaps);
        EXPECT_EQ(r.Texture->getLevelCount(), 4u);
        EXPECT_TRUE(clientCopyMatches(r.Texture.get(), layout));

        auto file = memoryFile(bytes, "t.pvr");
        auto image = adopt(loader->loadImage(file.get()));
        if (t.image == none) {
            EXPECT_FALSE(image);
            EXPECT_TRUE(log.contains("PVR loader"));
            EXPECT_EQ(log.lines().back().hint, "unsupported format");
        } else {
            ASSERT_TRUE(image);
            EXPECT_EQ(image->getPixelFormat(), t.image);
            EXPECT_EQ(image->getDimension(), (core::dimension2d<u32>(8, 4)));
            // The size covers the whole chain and not just level 0, as the image keeps its levels
            // in one block. For type 0x12 that is 128 + 32 + 8 + 4 = 172 bytes.
            EXPECT_EQ(image->getDataSize(), qxtools::textureFileFaceBytes(layout));
            EXPECT_TRUE(imageLevelsMatch(image.get(), layout));
        }
    }
}

TEST_F(PVRTest, RefusesUnknownPixelTypes) {
    const struct {
        u32 type;
        const char* text;
    } types[] = {{0x03, "loading u.pvr: pixel format 302u not supported"},
                 {0x14, "loading u.pvr: pixel format 1402u not supported"},
                 {0x57, "loading u.pvr: pixel format 5702u not supported"},
                 {0xFF, "loading u.pvr: pixel format ff02u not supported"}};
    // Size and data stay those of a valid 4 x 4 file, so the type byte alone is the reason for the
    // refusal. It must come from the header step, before a texture is made.
    for (const auto& t : types) {
        log.clear();
        const std::string bytes = pvrBytes(makeLayout(EPF_R8G8B8A8, 4, 4), {false, static_cast<int>(t.type), 0});
        EXPECT_FALSE(loadTexture(loader.get(), bytes, "u.pvr").HeaderOk);
        ASSERT_FALSE(log.lines().empty());
        EXPECT_EQ(log.lines().back().text, t.text);
        EXPECT_EQ(log.lines().back().level, 3);
    }
}

TEST_F(PVRTest, BtexIsThePvrFileBehindItsPrefix) {
    // 6 x 3 halves to 3 x 1 and then 1 x 1, so the chain runs through odd sides that are not
    // powers of two.
    const TextureFileLayout layout = makeLayout(EPF_R5G6B5, 6, 3, true);
    const std::string pvr = pvrBytes(layout);
    const std::string btex = pvrBytes(layout, {true, -1, 0});
    EXPECT_EQ(btex, std::string("BTEXpvr\0", 8) + pvr);

    const SLoaded r = loadTexture(loader.get(), btex, "t.btex");
    ASSERT_TRUE(r.HeaderOk && r.DataOk);
    EXPECT_EQ(r.Desc.Format, EPF_R5G6B5);
    EXPECT_TRUE(clientCopyMatches(r.Texture.get(), layout));

    // The size check counts 60 header bytes: the .pvr body with a prefix but one byte less fails.
    EXPECT_FALSE(loadTexture(loader.get(), btex.substr(0, btex.size() - 1), "t.btex").HeaderOk);
    EXPECT_TRUE(log.contains("loading t.btex: file size mismatches header info"));
    auto file = memoryFile(btex, "t.btex");
    // The image path has to skip the prefix as well. It gets the uncut file here.
    EXPECT_TRUE(adopt(loader->loadImage(file.get())));
}

TEST_F(PVRTest, LoadsCompletePvrtcChainAndRefusesIncompleteOne) {
    // 256 x 256 down to 1 x 1 makes nine levels. The header counts those below level 0 and so
    // holds 8. The flags 0x8119 join the alpha bit 0x8000, the mip bit 0x100 and the pixel type
    // 0x19.
    TextureFileLayout layout = makeLayout(EPF_COMPRESSED_RGBA_PVRTC_4BPP, 256, 256, true);
    const std::string bytes = pvrBytes(layout);
    EXPECT_EQ(qxtools::getLE32(bytes, FlagsAt), 0x8119u);
    EXPECT_EQ(qxtools::getLE32(bytes, MipCountAt), 8u);
    const SLoaded r = loadTexture(loader.get(), bytes, "c.pvr");
    ASSERT_TRUE(r.HeaderOk && r.DataOk);
    EXPECT_EQ(r.Desc.Format, EPF_COMPRESSED_RGBA_PVRTC_4BPP);
    EXPECT_EQ(r.Texture->getLevelCount(), 9u);
    EXPECT_EQ(r.Texture->getLevelSize(8), 32u) << "PVRTC levels keep their 32-byte minimum";
    EXPECT_TRUE(clientCopyMatches(r.Texture.get(), layout));

    // The count alone goes from 8 to 7. The data keeps its nine levels and its size still agrees
    // with the header, so the refusal comes from the chain check and not from the size check.
    std::string incomplete = bytes;
    qxtools::putLE32(incomplete, MipCountAt, 7);
    log.clear();
    EXPECT_FALSE(loadTexture(loader.get(), incomplete, "c.pvr").HeaderOk);
    EXPECT_TRUE(log.contains("loading c.pvr: incomplete mipmap chain not supported"));
    auto file = memoryFile(incomplete, "c.pvr");
    EXPECT_FALSE(adopt(loader->loadImage(file.get())));
}

TEST_F(PVRTest, LoadsCubeMapFacesIntoTheirPlaces) {
    // One face of 8 x 8 RGBA takes 256 bytes, or 256 + 64 + 16 + 4 = 340 with its chain. The file
    // therefore has 52 + 6 * 256 = 1588 bytes in the first round and 52 + 6 * 340 = 2092 in the
    // second.
    for (bool mips : {false, true}) {
        TextureFileLayout layout = makeLayout(EPF_R8G8B8A8, 8, 8, mips);
        layout.cubeMap = true;
        const std::string bytes = pvrBytes(layout);
        EXPECT_EQ(qxtools::getLE32(bytes, SurfacesAt), 6u);
        EXPECT_EQ(bytes.size(), 52u + 6u * qxtools::textureFileFaceBytes(layout));
        const SLoaded r = loadTexture(loader.get(), bytes, "cube.pvr");
        ASSERT_TRUE(r.HeaderOk && r.DataOk) << mips;
        EXPECT_EQ(r.Desc.Type, ETT_CUBE_MAP);
        EXPECT_EQ(r.Texture->getFaceCount(), 6u);
        EXPECT_TRUE(clientCopyMatches(r.Texture.get(), layout)) << mips;
    }
    // The same file loaded into a texture that generates its levels keeps each face's level 0.
    TextureFileLayout flat = makeLayout(EPF_R8G8B8A8, 8, 8, false);
    flat.cubeMap = true;
    // The last argument asks for mip levels that the file does not have. The texture is then
    // created with a chain while its client data is set up for level 0 alone, so clientCopyMatches
    // compares one level per face and leaves the others out.
    const SLoaded generated = loadTexture(loader.get(), pvrBytes(flat), "cube.pvr", true);
    ASSERT_TRUE(generated.DataOk);
    EXPECT_TRUE(generated.Texture->hasFlags(ETXF_LEVEL0_ONLY));
    EXPECT_TRUE(clientCopyMatches(generated.Texture.get(), flat));
}

TEST_F(PVRTest, LoadsVolumeSlicesWithTheirChain) {
    // The longest side sets the chain, and here that is the depth: 4 x 2 x 8, 2 x 1 x 4, 1 x 1 x 2
    // and 1 x 1 x 1. Width and height alone would end after three levels. With 2 bytes per texel
    // the levels take 128, 16, 4 and 2 bytes.
    TextureFileLayout layout = makeLayout(EPF_L8A8, 4, 2, true);
    layout.volume = true;
    layout.depth = 8;
    const std::string bytes = pvrBytes(layout);
    EXPECT_EQ(qxtools::getLE32(bytes, MipCountAt), 3u) << "the chain follows the depth";
    const SLoaded r = loadTexture(loader.get(), bytes, "v.pvr");
    ASSERT_TRUE(r.HeaderOk && r.DataOk);
    EXPECT_EQ(r.Desc.Type, ETT_3D);
    EXPECT_EQ(r.Desc.Depth, 8u);
    EXPECT_EQ(r.Texture->getLevelCount(), 4u);
    EXPECT_EQ(r.Texture->getLevelSize(0), 4u * 2 * 2 * 8);
    EXPECT_EQ(r.Texture->getLevelSize(3), 2u);
    EXPECT_TRUE(clientCopyMatches(r.Texture.get(), layout));
}

TEST_F(PVRTest, AcceptsTwiddlingOnlyForCompressedData) {
    // 0x200 is the twiddling flag, added through the third option to an otherwise valid file of
    // the uncompressed type 0x12.
    const std::string plain = pvrBytes(makeLayout(EPF_R8G8B8A8, 4, 4), {false, 0x12, 0x200});
    EXPECT_FALSE(loadTexture(loader.get(), plain, "tw.pvr").HeaderOk);
    EXPECT_TRUE(log.contains("loading tw.pvr: twiddled format not supported"));
    // errors() counts over the whole log, so the line left by the refused file has to go before
    // the compressed one is checked for loading without errors.
    log.clear();
    const std::string pvrtc = pvrBytes(makeLayout(EPF_COMPRESSED_RGBA_PVRTC_2BPP, 16, 16, true), {false, -1, 0x200});
    const SLoaded r = loadTexture(loader.get(), pvrtc, "tw.pvr");
    EXPECT_TRUE(r.HeaderOk && r.DataOk);
    EXPECT_EQ(errors(), 0);
}

TEST_F(PVRTest, PvrtcLevelsDecodeToTheirColour) {
    // Each level a different solid colour: level l of the texture must decode to colour l.
    TextureFileLayout layout = makeLayout(EPF_COMPRESSED_RGB_PVRTC_4BPP, 32, 16, true);
    // The values have 5 bits, 0 to 31, with one row for each of the six levels from 32 x 16 down
    // to 1 x 1. A larger texture needs more rows, because the level number indexes this table
    // directly.
    const u8 colours[][3] = {{31, 0, 0}, {0, 31, 0}, {0, 0, 31}, {16, 8, 4}, {31, 31, 31}, {2, 30, 17}};
    // Blocks are appended from the largest level to the smallest, the order in which the levels
    // are read back. The sides must stop at 1: at level 5 the width is 32 >> 5 = 1, but 16 >> 5
    // would give a height of 0.
    for (u32 l = 0; l < qxtools::textureFileLevelCount(layout); ++l)
        layout.texels += qxtools::pvrtcSolidBlocks(layout.format, std::max(1u, 32u >> l), std::max(1u, 16u >> l),
                                                 colours[l][0], colours[l][1], colours[l][2]);
    const std::string bytes = pvrBytes(layout);
    const SLoaded r = loadTexture(loader.get(), bytes, "solid.pvr");
    ASSERT_TRUE(r.HeaderOk && r.DataOk);
    ASSERT_EQ(r.Texture->getLevelCount(), 6u);

    // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 | 7 =
    // 255 and 16 becomes 128 | 4 = 132.
    auto widen = [](u8 v5) { return static_cast<u8>(v5 << 3 | v5 >> 2); };
    for (u32 l = 0; l < 6; ++l) {
        const u32 w = std::max(1u, 32u >> l), h = std::max(1u, 16u >> l);
        std::vector<u8> rgba(w * h * 4, 0);
        ASSERT_TRUE(convertPixels(layout.format, r.Texture->getClientLevelData(0, l), 0, EPF_R8G8B8A8, rgba.data(), 0,
                                  w, h, false));
        // Blue keeps the bit pattern the blocks can hold in both colours.
        const u8 b4 = colours[l][2] >> 1;
        // Blue has 4 bits here, and its fifth is a copy of the top one: 17 gives b4 = 8 and then
        // 16 | 1 = 17 again. A table entry of 16 would also come back as 17, so expected blue has
        // to be worked out this way and not taken from the table.
        const u8 expected[4] = {widen(colours[l][0]), widen(colours[l][1]), widen(static_cast<u8>(b4 << 1 | b4 >> 3)),
                                255};
        for (u32 i = 0; i < w * h; ++i)
            for (u32 c = 0; c < 4; ++c)
                ASSERT_EQ(rgba[i * 4 + c], expected[c]) << "level " << l << " pixel " << i << " channel " << c;
    }

    // The image path hands over the same blocks.
    auto file = memoryFile(bytes, "solid.pvr");
    auto image = adopt(loader->loadImage(file.get()));
    ASSERT_TRUE(image);
    std::vector<u8> rgba(32 * 16 * 4);
    ASSERT_TRUE(convertPixels(image->getPixelFormat(), image->getData(), 0, EPF_R8G8B8A8, rgba.data(), 0, 32, 16, false));
    // Level 0 was filled with {31, 0, 0}, so its first pixel is full red. Alpha is 255 although
    // the RGB format stores none.
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[3], 255);
}

TEST_F(PVRTest, RefusesDamagedFiles) {
    const TextureFileLayout layout = makeLayout(EPF_R8G8B8A8, 8, 8, true);
    const std::string good = pvrBytes(layout);
    const u32 faceBytes = qxtools::textureFileFaceBytes(layout);
    // Changes one 32-bit header field and leaves the length of the file alone, so header and data
    // disagree in that single point.
    auto patched = [&](size_t at, u32 value) {
        std::string b = good;
        qxtools::putLE32(b, at, value);
        return b;
    };
    // The data stays that of six faces, and the surface count alone is false.
    auto cube = [&](u32 surfaces) {
        TextureFileLayout s = layout;
        s.cubeMap = true;
        std::string b = pvrBytes(s);
        qxtools::putLE32(b, SurfacesAt, surfaces);
        return b;
    };
    // Data smaller than the levels it claims, with the file cut to match.
    std::string shortLevels = patched(DataSizeAt, faceBytes - 4);
    // Field and file now agree on 336 bytes, but the four levels need 256 + 64 + 16 + 4 = 340.
    // Comparing the file size with the data size would let this pass, so the levels have to be
    // added up.
    shortLevels.resize(shortLevels.size() - 4);
    // The mip flag stays set, so the header claims a chain and gives it no length.
    std::string noMipCount = patched(MipCountAt, 0);
    std::string noTag = good;
    noTag[TagAt + 3] = '?';

    // The field at 4 is the height and the one at 8 the width. A width of 65536 passes the size
    // limit but would need a mip count of 16 where the file says 3. The data size 0xFFFFFFF0 plus
    // 52 header bytes would wrap to 36 in 32 bits, so the sum must not pass for a small file. One
    // surplus byte stops the texture path but not the image path.
    const struct {
        const char* what;
        std::string bytes;
        const char* message; // null: refused without a message
        bool imageLoads;
    } cases[] = {
        {"empty", "", nullptr, false},
        {"header cut", good.substr(0, 51), nullptr, false},
        {"prefix only", std::string("BTEXpvr\0", 8), nullptr, false},
        {"header size 44", patched(0, 44), nullptr, false},
        {"tag", noTag, nullptr, false},
        {"mip flag without count", noMipCount, nullptr, false},
        {"cube of 5 surfaces", cube(5), nullptr, false},
        {"zero width", patched(8, 0), nullptr, false},
        {"zero height", patched(4, 0), nullptr, false},
        {"huge mip count", patched(MipCountAt, 0xFFFFFFFF), "incomplete mipmap chain not supported", false},
        {"absurd width", patched(8, 0x40000000), "texture size 1073741824x8x1 not supported", false},
        {"widest with a short chain", patched(8, 65536), "incomplete mipmap chain not supported", false},
        {"data cut by one", good.substr(0, good.size() - 1), "file size mismatches header info", false},
        {"data one byte long", good + "x", "file size mismatches header info", true},
        {"data size absurd", patched(DataSizeAt, 0xFFFFFFF0), "file size mismatches header info", false},
        {"levels beyond the data", shortLevels, "file size mismatches header info", false},
        {"data size for six faces", patched(DataSizeAt, faceBytes / 6), "file size mismatches header info", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        const SLoaded r = loadTexture(loader.get(), c.bytes, "bad.pvr");
        EXPECT_FALSE(r.HeaderOk);
        if (c.message) {
            ASSERT_FALSE(log.lines().empty());
            EXPECT_EQ(log.lines().back().text, std::string("loading bad.pvr: ") + c.message);
        } else {
            EXPECT_EQ(errors(), 0);
        }
        // The data path on its own refuses the same files.
        auto file = memoryFile(c.bytes, "bad.pvr");
        // The texture is described by hand as the undamaged file would need it, because a refused
        // header gives no description to build one from. A refusal by loadTextureData is then due
        // to the file.
        STextureDesc desc;
        desc.Format = EPF_R8G8B8A8;
        desc.Width = desc.Height = 8;
        desc.HasMipMaps = true;
        boost::intrusive_ptr<CNullTexture> texture(new CNullTexture("t", nullptr, desc), false);
        EXPECT_FALSE(loader->loadTextureData(file.get(), texture.get(), r.Desc, false, -1));
        EXPECT_EQ(adopt(loader->loadImage(file.get())) != nullptr, c.imageLoads);
    }
}

TEST_F(PVRTest, ImagePathRefusesShortOrOverfullData) {
    const TextureFileLayout layout = makeLayout(EPF_R8G8B8A8, 8, 8, true);
    const std::string good = pvrBytes(layout);
    // Data cut short: refused before anything is allocated for it.
    auto cut = memoryFile(good.substr(0, 52 + 100), "img.pvr");
    // The header promises 340 bytes of data, but 100 follow its 52 bytes. The hint of the logged
    // line carries the file name.
    EXPECT_FALSE(adopt(loader->loadImage(cut.get())));
    EXPECT_TRUE(log.contains("corrupt PVR file"));
    EXPECT_EQ(log.lines().back().hint, "img.pvr");

    // Mip levels (without the mip flag) that do not fit the data the header gives.
    std::string more = good;
    // With the mip flag cleared the count of 3 stays in the header, so the image path still
    // expects levels of 256 + 64 + 16 + 4 = 340 bytes. The data size is then set to 320 and the
    // file cut to match, which leaves the levels themselves as the part that does not fit.
    qxtools::putLE32(more, FlagsAt, qxtools::getLE32(good, FlagsAt) & ~0x100u);
    qxtools::putLE32(more, DataSizeAt, 8 * 8 * 4 + 4 * 4 * 4); // levels 0 and 1 only
    more.resize(52 + 8 * 8 * 4 + 4 * 4 * 4);
    log.clear();
    auto file = memoryFile(more, "img.pvr");
    EXPECT_FALSE(adopt(loader->loadImage(file.get())));
    EXPECT_TRUE(log.contains("corrupt PVR file"));

    // With room for them the levels follow level 0 in the block.
    qxtools::putLE32(more, MipCountAt, 1);
    auto fits = memoryFile(more, "img.pvr");
    auto image = adopt(loader->loadImage(fits.get()));
    ASSERT_TRUE(image);
    // The count leaves out level 0, so 1 means two levels in all. The second begins 8 * 8 * 4 =
    // 256 bytes into the block, right behind the first.
    EXPECT_EQ(image->getMipLevelCount(), 1u);
    EXPECT_EQ(static_cast<u8*>(image->getMipLevelData(1)) - static_cast<u8*>(image->getData()), 8 * 8 * 4);
}

} // namespace

}  // namespace texture_file_pvr_test
