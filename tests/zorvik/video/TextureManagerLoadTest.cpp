/*
 * Writes small texture, image and archive files, mostly to a temporary folder, and has the texture
 * manager of a null driver load them, then checks the resulting names, formats, levels, client
 * bytes, bind calls and log lines. The file builders fill the payload with counting bytes, so the
 * value of a byte tells which offset of the file it came from. The fixture gives every test its
 * own driver and manager and adds a raw loader behind the built-in ones. Tests that refuse a file
 * look for a null result and a message, and several also check that no entry was left behind.
 */
#include "TextureManagerTestSupport.h"

#include "CEngineObjectFactory.h"
#include "CMemoryWriteFile.h"
#include "CZipWriter.h"
#include "collada/CTextureLoader.h"
#include "IFileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

// Everything below stays inside this file when unity builds join test files.
namespace texture_manager_load_test {

using namespace texmgrtest;

namespace {

std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A RAWT file of a 2D texture with counting texel bytes.
Bytes rawFile(const SRawLayout& layout, u32 dataBytes, u8 first = 1) {
    // The payload length is independent of the layout, which lets a test write 63 bytes where the
    // header calls for 64. Byte i holds first + i modulo 256.
    Bytes bytes = rawHeader(layout);
    for (u32 i = 0; i < dataBytes; ++i) bytes.push_back(static_cast<u8>(first + i));
    return bytes;
}

// Builds a 52-byte header of thirteen words: eleven numbers, the four tag characters and a closing
// 1. Height is written before width. The data size word equals the payload length here, so a test
// that wants a file shorter than its header claims has to cut the result afterwards.
Bytes pvrFile(u32 width, u32 height, u32 mipCount, u32 flags, u32 dataSize, u8 first) {
    Bytes bytes;
    for (u32 v : {52u, height, width, mipCount, flags, dataSize, 32u, 0u, 0u, 0u, 0u}) putWord(bytes, v);
    for (char c : std::string("PVR!")) bytes.push_back(static_cast<u8>(c));
    putWord(bytes, 1);
    for (u32 i = 0; i < dataSize; ++i) bytes.push_back(static_cast<u8>(first + i));
    return bytes;
}

// Members are destroyed in reverse order of declaration, so the driver goes before the temporary
// folder and the logger.
class TextureManagerLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver member is already constructed at this point, so whatever it logs while being
        // made is not recorded.
        log.install();
        raw = new CRawTextureLoader();
        manager().addImageLoader(raw);
        // Gives up the reference that came from new. From here on the manager keeps the loader
        // alive and raw only points at it.
        raw->drop();
    }
    void TearDown() override { log.uninstall(); }

    CTextureManager& manager() { return *driver.getTextureManager(); }
    // Returns the full path, which is also the texture's name when a test loads the file without
    // naming it.
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.file(name);
        qxtest::writeFileBytes(path, asString(bytes));
        return path;
    }

    qxtest::RecordingLogger log;
    qxtest::TempDir dir;
    CTestNullDriver driver;
    CRawTextureLoader* raw = nullptr;
};

TEST_F(TextureManagerLoadTest, DefaultLoadersAndWritersComeInTheirOrder) {
    EXPECT_EQ(manager().getImageLoaderCount(), 7u); // six built in, then the raw loader
    EXPECT_EQ(manager().getImageWriterCount(), 3u);
    // The loader field is the expected index in registration order. The two .dat files share an
    // extension but expect different loaders, so their content has to decide; the files of eight
    // zero bytes can be told apart by extension alone.
    struct Case {
        const char* name;
        Bytes content;
        u32 loader;
    };
    // The four-letter tag followed by pvr leads to index 5, the same loader that the .pvr
    // extension selects.
    Bytes btex = {'B', 'T', 'E', 'X', 'p', 'v', 'r', 0};
    btex.resize(64, 0);
    const Case cases[] = {
        {"a.dat", Bytes{'B', 'M', 0, 0, 0, 0}, 0},
        {"b.dat", btex, 5},
        {"c.bmp", Bytes(8, 0), 0},
        {"d.tga", Bytes(8, 0), 2},
        {"e.pvr", Bytes(8, 0), 5},
        {"f.rawt", Bytes(8, 0), 6},
    };
    for (const Case& c : cases) {
        CCountingReadFile file(c.content, c.name);
        EXPECT_EQ(manager().findImageLoader(&file), manager().getImageLoader(c.loader)) << c.name;
        // A loader may read from the file to recognise it, so the search has to put the position
        // back; otherwise the chosen loader would start in the middle of the data.
        EXPECT_EQ(file.getPos(), 0);
    }
    EXPECT_EQ(manager().findImageWriter("x.png"), manager().getImageWriter(2));
    EXPECT_EQ(manager().findImageWriter("x.jpg"), manager().getImageWriter(0));
    EXPECT_EQ(manager().findImageWriter("x.xyz"), nullptr);
    // Neither content nor extension matches here, and the answer is null instead of some default
    // loader.
    CCountingReadFile unknown(Bytes(8, 0), "g.unknown");
    EXPECT_EQ(manager().findImageLoader(&unknown), nullptr);
    EXPECT_EQ(manager().findImageLoader(nullptr), nullptr);
}

TEST_F(TextureManagerLoadTest, ContentBeatsExtensionAndThePositionIsRestoredAfterEachQuestion) {
    std::vector<std::string> journal;
    // The false argument makes the pointer take over the reference from new instead of adding
    // another one.
    boost::intrusive_ptr<IImageLoader> a(new CTaggedImageLoader("AAAA", ".aaa", &journal), false);
    boost::intrusive_ptr<IImageLoader> b(new CTaggedImageLoader("BBBB", ".bbb", &journal), false);
    manager().addImageLoader(a.get());
    manager().addImageLoader(b.get());

    // The name speaks for the first loader and the bytes from offset 2 speak for the second, so
    // the result shows which of the two wins.
    CCountingReadFile file(Bytes{'x', 'y', 'B', 'B', 'B', 'B', 0}, "f.aaa");
    file.seek(2);
    EXPECT_EQ(manager().findImageLoader(&file), b.get());
    EXPECT_EQ(file.getPos(), 2);
    // Both loaders are asked at offset 2, so the position is restored between questions and not
    // just at the end. No extension question follows, because a content match ends the search.
    EXPECT_EQ(journal, (std::vector<std::string>{"AAAA:fmt@2", "BBBB:fmt@2"}));

    journal.clear();
    CCountingReadFile byName(Bytes{'n', 'o', 'n', 'e', 0}, "g.bbb");
    EXPECT_EQ(manager().findImageLoader(&byName), b.get());
    // With no content match there are two full rounds: first every loader added here is asked
    // about the content, then the extensions are tried in the same order until one fits.
    EXPECT_EQ(journal, (std::vector<std::string>{"AAAA:fmt@0", "BBBB:fmt@0", "AAAA:ext", "BBBB:ext"}));
}

TEST_F(TextureManagerLoadTest, TextureFileLoadsOnceUnderItsFileName) {
    SRawLayout layout;
    // The default layout needs 64 bytes: 4 x 4 texels of four bytes, without mip levels.
    const std::string path = write("a.rawt", rawFile(layout, 64));
    auto t = manager().getTexture(path.c_str());
    ASSERT_TRUE(t);
    EXPECT_EQ(str(t->getName()), path);
    EXPECT_TRUE(t->hasFlags(ETXF_DATA_LOADED));
    EXPECT_EQ(str(manager().getTextureFileName(t->getId())), path);
    EXPECT_EQ(manager().getTextureSourceFormat(t->getId()), EPF_R8G8B8A8);
    EXPECT_TRUE(hasLine(log, "Loaded texture", path));
    ASSERT_NE(t->getClientData(), nullptr);
    const u8* p = static_cast<const u8*>(t->getClientData());
    for (u32 i = 0; i < 64; ++i) EXPECT_EQ(p[i], static_cast<u8>(1 + i));
    // One bind happens during creation, with leave to discard the client data. On this driver the
    // bytes can still be read afterwards, which is what makes the comparison above possible.
    EXPECT_EQ(recording(t)->BindCalls, 1);
    EXPECT_TRUE(recording(t)->LastDiscard);

    // The second request must be answered from the registered names, so the driver's count of
    // textures made may not move.
    const int made = driver.TexturesMade;
    EXPECT_EQ(manager().getTexture(path.c_str()), t);
    EXPECT_EQ(driver.TexturesMade, made);
    // By the qualified reference text as well.
    EXPECT_EQ(str(getQualifiedTextureName(t.get(), &driver)), path + ";" + path);
    EXPECT_EQ(getTextureFromQualifiedName(getQualifiedTextureName(t.get(), &driver), &driver), t);
}

TEST_F(TextureManagerLoadTest, ExplicitNameKeysTheTexture) {
    const std::string path = write("b.rawt", rawFile(SRawLayout(), 64));
    // The second argument becomes the key in place of the path; the file is needed only while that
    // key is not registered.
    auto t = manager().getTexture(path.c_str(), "alias");
    ASSERT_TRUE(t);
    EXPECT_EQ(str(t->getName()), "alias");
    // Found by the name, without opening the (missing) file.
    EXPECT_EQ(manager().getTexture("no/such/file.rawt", "alias"), t);
    EXPECT_FALSE(log.contains("Could not find texture file"));
}

TEST_F(TextureManagerLoadTest, MissingFileIsReportedAndNothingRegistered) {
    EXPECT_EQ(manager().getTexture("no/such/file.rawt"), nullptr);
    EXPECT_TRUE(hasLine(log, "Could not find texture file", "no/such/file.rawt"));
    EXPECT_EQ(manager().getTextureCount(), 0u);
}

TEST_F(TextureManagerLoadTest, AbsoluteNamesFlagKeysByTheResolvedPath) {
    io::IFileSystem* fs = nullptr;
    CEngineObjectFactory::getActive()->createFileSystem(fs);
    ASSERT_NE(fs, nullptr);
    manager().setFileSystem(fs);
    // The manager holds its own reference by now, so fs stays usable below after the creation
    // reference is dropped.
    fs->drop();
    write("c.rawt", rawFile(SRawLayout(), 64));
    // The extra dot segment reaches the same file through different text, so the resolved name
    // differs from the requested one and the flag has a visible effect.
    const std::string roundabout = dir.path().string() + "/./c.rawt";
    manager().setFlag(ETCF_ABSOLUTE_NAMES, true);
    auto t = manager().getTexture(roundabout.c_str());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getName(), fs->getAbsolutePath(core::stringc(roundabout.c_str())));
    EXPECT_NE(str(t->getName()), roundabout);
}

TEST_F(TextureManagerLoadTest, ZipTextureFileIsReadThroughItsMemberOfTheSameName) {
    const Bytes texels = rawFile(SRawLayout(), 64, 40);
    auto zipOf = [](const std::vector<std::pair<std::string, Bytes>>& members) {
        io::CMemoryWriteFile out;
        {
            // The inner block releases the writer before the buffer is copied; the returned bytes
            // are a copy because out ends with the lambda.
            boost::intrusive_ptr<io::CZipWriter> zip(new io::CZipWriter(&out), false);
            for (const auto& [name, bytes] : members) zip->addFile(name.c_str(), bytes.data(), static_cast<u32>(bytes.size()));
            zip->finish();
        }
        return Bytes(out.getData(), out.getData() + out.getSize());
    };
    // The wanted member comes second, so taking simply the first entry of the archive would fail.
    // Its texels count from 40 to set them apart from the default start of 1.
    const std::string path = write("zipped.rawt", zipOf({{"other.rawt", Bytes(4, 0)}, {"zipped.rawt", texels}}));
    auto t = manager().getTexture(path.c_str());
    ASSERT_TRUE(t);
    const u8* p = static_cast<const u8*>(t->getClientData());
    ASSERT_NE(p, nullptr);
    for (u32 i = 0; i < 64; ++i) EXPECT_EQ(p[i], static_cast<u8>(40 + i));
    // The source is the member that was read, not the archive.
    const std::string source = str(manager().getTextureFileName(t->getId()));
    EXPECT_NE(source, path);
    EXPECT_EQ(source.substr(source.rfind('/') + 1), "zipped.rawt");

    // The texel data is valid this time, but no member has the archive's own file name, so the
    // load is refused. The count stays at the one texture from the first archive.
    const std::string lacking = write("lacking.rawt", zipOf({{"other.rawt", texels}}));
    EXPECT_EQ(manager().getTexture(lacking.c_str()), nullptr);
    EXPECT_TRUE(hasLine(log, "Could not load texture", lacking));
    EXPECT_EQ(manager().getTextureCount(), 1u);
}

TEST_F(TextureManagerLoadTest, BrokenFilesAreRefusedWithTheirMessages) {
    SRawLayout badFormat;
    badFormat.Format = EPF_UNKNOWN;
    SRawLayout big;
    big.Width = big.Height = 64;
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // Each row breaks a different step: an unknown format, a payload one byte short of 64, a 64 x
    // 64 header that needs 16384 bytes but has 100, content no loader recognises, and a file
    // without any header. A null message means that only the general failure line is expected.
    const Case cases[] = {
        {"header.rawt", rawFile(badFormat, 64), "loading %s: corrupt header"},
        {"short.rawt", rawFile(SRawLayout(), 63), "loading %s: failed to load data"},
        {"huge.rawt", rawFile(big, 100), "loading %s: failed to load data"},
        {"unknown.xyz", Bytes(40, 7), nullptr},
        {"empty.rawt", Bytes(), "loading %s: corrupt header"},
    };
    for (const Case& c : cases) {
        log.clear();
        const std::string path = write(c.name, c.bytes);
        EXPECT_EQ(manager().getTexture(path.c_str()), nullptr) << c.name;
        if (c.message) {
            std::string expected = c.message;
            // The expected text holds the real path, since the message names the file and the
            // temporary folder is known only at run time.
            expected.replace(expected.find("%s"), 2, path);
            EXPECT_TRUE(log.contains(expected)) << expected;
        }
        EXPECT_TRUE(hasLine(log, "Could not load texture", path)) << c.name;
        EXPECT_FALSE(log.contains("Loaded texture"));
    }
    EXPECT_EQ(manager().getTextureCount(), 0u);
}

TEST_F(TextureManagerLoadTest, FileMipLevelsAreUsedOrGeneratedByFlagAndOption) {
    struct Case {
        bool useFileMips;
        bool mipOption;
        u32 levels;
        bool level0Only;
        bool superfluous;
    };
    // When the file's levels are used, the mipmap option makes no difference. When they are not,
    // the option chooses between three levels of which only level 0 has data, and a single level,
    // where the bytes after level 0 are reported as superfluous.
    const Case cases[] = {
        {true, true, 3, false, false},
        {true, false, 3, false, false},
        {false, true, 3, true, false},
        {false, false, 1, false, true},
    };
    SRawLayout layout;
    layout.Mips = true;
    int i = 0;
    for (const Case& c : cases) {
        log.clear();
        manager().setFlag(ETCF_USE_FILE_MIPMAPS, c.useFileMips);
        driver.setOption(EDO_TEXTURE_MIPMAPS, c.mipOption);
        // A new file name for each case keeps the lookup by name from returning the texture of an
        // earlier case.
        const std::string path = write("mips" + std::to_string(i++) + ".rawt", rawFile(layout, 64 + 16 + 4));
        auto t = manager().getTexture(path.c_str());
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getLevelCount(), c.levels);
        EXPECT_EQ(t->hasFlags(ETXF_LEVEL0_ONLY), c.level0Only);
        EXPECT_EQ(log.contains("superfluous texture data"), c.superfluous);
        const u8* level0 = t->getClientLevelData(0, 0);
        ASSERT_NE(level0, nullptr);
        // The payload starts at 1, so offset 63, the last byte of level 0, holds 64.
        EXPECT_EQ(level0[63], static_cast<u8>(64));
        // Level 1 starts at offset 64 and so begins with 65. The last byte of level 2 is at offset
        // 64 + 16 + 3 = 83 and holds 84.
        if (c.levels == 3 && !c.level0Only) {
            EXPECT_EQ(t->getClientLevelData(0, 1)[0], static_cast<u8>(65));
            EXPECT_EQ(t->getClientLevelData(0, 2)[3], static_cast<u8>(1 + 64 + 16 + 3));
        }
    }
}

TEST_F(TextureManagerLoadTest, EarlyCommitBindsTheEmptyTextureWithForcedCommitOff) {
    driver.setFeature(EDF_TEXTURE_EARLY_COMMIT, true);
    driver.setOption(EDO_FORCE_COMMIT_TEXTURE, true);
    const std::string path = write("early.rawt", rawFile(SRawLayout(), 64));
    auto t = manager().getTexture(path.c_str());
    ASSERT_TRUE(t);
    // Early commit adds a second bind to the usual one. The options are sampled at each bind
    // because forced commit is switched off just for the first; looking at the driver afterwards
    // would show only the restored setting.
    ASSERT_EQ(recording(t)->OptionsAtBind.size(), 2u);
    EXPECT_FALSE(recording(t)->OptionsAtBind[0] & EDO_FORCE_COMMIT_TEXTURE);
    EXPECT_TRUE(recording(t)->OptionsAtBind[1] & EDO_FORCE_COMMIT_TEXTURE);
    EXPECT_TRUE(driver.getOption(EDO_FORCE_COMMIT_TEXTURE));
}

TEST_F(TextureManagerLoadTest, WithoutCommitOnCreateTheTextureWaitsForItsFirstDraw) {
    manager().setFlag(ETCF_COMMIT_ON_CREATE, false);
    const std::string path = write("lazy.rawt", rawFile(SRawLayout(), 64));
    auto t = manager().getTexture(path.c_str());
    ASSERT_TRUE(t);
    // The data is loaded but was never bound, so the client copy has to stay until a later bind
    // can upload it.
    EXPECT_EQ(recording(t)->BindCalls, 0);
    EXPECT_TRUE(t->hasFlags(ETXF_DATA_LOADED));
    EXPECT_NE(t->getClientData(), nullptr);
}

TEST_F(TextureManagerLoadTest, ImageFilesBecomeTexturesThroughTheirLoader) {
    boost::intrusive_ptr<IImageLoader> tagged(new CTaggedImageLoader("IMG!", ".img", nullptr), false);
    manager().addImageLoader(tagged.get());
    // The fifth byte is the value the test loader fills its image with. Byte 15 checked below ends
    // the second row of a texture two texels wide with four bytes per texel.
    const std::string path = write("pic.img", Bytes{'I', 'M', 'G', '!', 77});
    auto t = manager().getTexture(path.c_str());
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->hasFlags(ETXF_DATA_LOADED));
    EXPECT_EQ(t->getWidth(), 2u);
    EXPECT_EQ(manager().getTextureSourceFormat(t->getId()), EPF_R8G8B8A8);
    ASSERT_NE(t->getClientData(), nullptr);
    EXPECT_EQ(static_cast<const u8*>(t->getClientData())[15], 77u);

    // The image comes back with a reference that belongs to the caller, hence the drop below.
    CImage* image = manager().createImageFromFile(path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Data[0], 77u);
    image->drop();
    EXPECT_EQ(manager().createImageFromFile("no/such.img"), nullptr);
    EXPECT_TRUE(hasLine(log, "Could not open file of image", "no/such.img"));
}

TEST_F(TextureManagerLoadTest, PVRFileLoadsItsMipChain) {
    // 4 x 4 R8G8B8A8 (type 0x12) with mip maps: 64 + 16 + 4 bytes.
    const std::string path = write("chain.pvr", pvrFile(4, 4, 2, 0x112, 84, 9));
    auto t = manager().getTexture(path.c_str());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getPixelFormat(), EPF_R8G8B8A8);
    // The mip count of 2 in the header leaves out level 0, so the texture has three levels: 4 x 4,
    // 2 x 2 and 1 x 1.
    EXPECT_EQ(t->getLevelCount(), 3u);
    ASSERT_NE(t->getClientData(), nullptr);
    const u8* p = static_cast<const u8*>(t->getClientData());
    for (u32 i = 0; i < 84; ++i) ASSERT_EQ(p[i], static_cast<u8>(9 + i)) << i;

    Bytes truncated = pvrFile(4, 4, 2, 0x112, 84, 9);
    // Cutting the finished file leaves the size word at 84 while only 74 payload bytes remain.
    truncated.resize(truncated.size() - 10);
    const std::string cut = write("cut.pvr", truncated);
    EXPECT_EQ(manager().getTexture(cut.c_str()), nullptr);
    EXPECT_TRUE(hasLine(log, "Could not load texture", cut));
}

TEST_F(TextureManagerLoadTest, SceneFilesReachTheManagerThroughTheLoaderHook) {
    const std::string path = write("scene.rawt", rawFile(SRawLayout(), 64));
    // The hook is a set of function pointers that take the manager as an argument, so a caller can
    // load textures without using the manager's class directly.
    const collada::STextureManagerAccess access = collada::getTextureManagerAccess();
    ASSERT_NE(access.GetTexture, nullptr);
    auto t = access.GetTexture(&manager(), path.c_str(), "sceneTex");
    ASSERT_TRUE(t);
    EXPECT_EQ(str(t->getName()), "sceneTex");
    CCountingReadFile memory(rawFile(SRawLayout(), 64), "mem.rawt");
    // With a null name the texture takes the name of the file object, here one that exists only in
    // memory.
    auto fromMemory = access.LoadTexture(&manager(), &memory, nullptr);
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(str(fromMemory->getName()), "mem.rawt");
}

} // namespace

}  // namespace texture_manager_load_test
