// The resource-file manager: the process-wide registry of loaded scene files, the "not found"
// line, loading from open files, the load-flag byte, residency, the texture-loader callback with
// its lookup order; and the animation-streaming manager's lifetime.
#include "zorvik/collada/SceneTestSupport.h"
#include "zorvik/io/IoTestSupport.h"

#include "CEngineObjectFactory.h"
#include "CFolderReader.h"
#include "FileIndexFormat.h"
#include "FileIndexWriter.h"
#include "IFileArchive.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "collada/AnimationStreamingManager.h"
#include "collada/CColladaDatabase.h"
#include "collada/CTextureLoader.h"
#include "video/CNullTexture.h"

#include <filesystem>

// Everything below stays inside this file when unity builds join test files.
namespace res_file_manager_test {

using namespace scenetest;
using namespace zorvik::collada;

namespace {

using ResFileManager = SceneFixture;

// Compiles the smallest scene file these tests need: one image, "img" at pics/a.png, and one
// effect with a single fixed pass. The effect name can be chosen so that a test can tell which
// file it was given.
std::string smallFile(const char* effectName = "E") {
    return compileEffects(std::string(R"({"images": [{"id": "img", "file": "pics/a.png"}], "effects": [{"name": ")") +
                          effectName + R"(", "techniques": [{"name": "t", "passes": [{"fixed": {}}]}]}]})");
}

} // namespace

TEST_F(ResFileManager, NewestManagerIsTheProcessWideOneUntilItGoes) {
    EXPECT_EQ(CResFileManager::getInstance(), Manager);
    // The constructor alone installs the new manager as the process-wide one; no call registers
    // it.
    auto* second = new CResFileManager(nullptr);
    EXPECT_EQ(CResFileManager::getInstance(), second);
    EXPECT_EQ(second->getReferenceCount(), 1) << "the creator's reference";
    second->drop();
    // Dropping the newest leaves no manager installed. The older one is still alive but does not
    // step back in.
    EXPECT_EQ(CResFileManager::getInstance(), nullptr);
    // Back for the fixture's teardown.
    auto* third = new CResFileManager(nullptr);
    // The fixture's pointer is replaced, so the old manager's creator reference is dropped here
    // and the third's passes to the fixture.
    Manager->drop();
    Manager = third;
}

TEST_F(ResFileManager, MissingPathLogsNotFoundAndGivesNothing) {
    // The path lies in the temporary folder but is never written, so the open has to fail.
    const std::string path = Temp.file("nothing.bdae");
    EXPECT_FALSE(Manager->get(path.c_str()));
    ASSERT_EQ(Log.lines().size(), 1u);
    EXPECT_EQ(Log.lines()[0].text, "- Error - File not found   -");
    EXPECT_EQ(Log.lines()[0].hint, path);
    EXPECT_EQ(Log.lines()[0].level, 3);

    // Cleared so that the count at the end covers the database alone.
    Log.clear();
    CColladaDatabase database(path.c_str());
    EXPECT_FALSE(database.isValid());
    EXPECT_STREQ(database.getFileName(), "");
    EXPECT_EQ(database.getEffectCount(), 0u);
    // The u suffix selects the overload by index; a plain 0 would fit the name overload as a null
    // pointer too. An invalid database answers every query with an empty result, and none of these
    // calls tries to load again, which is why the log still holds one line.
    EXPECT_EQ(database.getEffect(0u), nullptr);
    EXPECT_EQ(database.getEffect("E"), nullptr);
    EXPECT_FALSE(database.constructEffect(Driver, "E"));
    EXPECT_EQ(Log.count("- Error - File not found   -"), 1);
}

// The registry finds files but does not keep them alive: the reference counts below cover the
// holders in this test and nothing else.
TEST_F(ResFileManager, LoadsOnceAndKeepsTheFileWhileSomeoneHoldsIt) {
    const std::string path = writeFile("a.bdae", smallFile());
    EXPECT_FALSE(Manager->isLoaded(path.c_str()));
    // With false the call is a pure lookup, so a miss is an ordinary answer and logs nothing.
    EXPECT_FALSE(Manager->get(path.c_str(), false)) << "not loaded without permission";
    EXPECT_TRUE(Log.lines().empty());

    boost::intrusive_ptr<CResFile> first = Manager->get(path.c_str());
    ASSERT_TRUE(first);
    EXPECT_TRUE(Manager->isLoaded(path.c_str()));
    EXPECT_STREQ(first->getFileName(), path.c_str());
    EXPECT_STREQ(first->getDirectory(), Temp.path().string().c_str());
    EXPECT_EQ(first->getManager(), Manager);
    EXPECT_EQ(Manager->get(path.c_str()), first) << "the registered file";
    EXPECT_EQ(Manager->get(path.c_str(), false), first);

    {
        CColladaDatabase a(path.c_str());
        CColladaDatabase b = a;
        EXPECT_EQ(a.getResFile(), first);
        // One for first and one for each database; a copied database shares the file and does not
        // load it again. When both leave the scope the count is back to 1.
        EXPECT_EQ(first->getReferenceCount(), 3);
        EXPECT_STREQ(b.getFileName(), path.c_str());
    }
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(Manager->getLoadedCount(), 1u);
    // Releasing the last holder both frees the file and removes its entry, so a later lookup
    // cannot find a dead pointer.
    first = nullptr;
    EXPECT_FALSE(Manager->isLoaded(path.c_str())) << "the last release unregisters the file";
    EXPECT_EQ(Manager->getLoadedCount(), 0u);
    EXPECT_TRUE(Log.lines().empty());
}

TEST_F(ResFileManager, LeadingDotSlashNamesTheSameFile) {
    const std::filesystem::path old = std::filesystem::current_path();
    // Relative names need a known starting folder. The working directory belongs to the whole
    // process, so the previous one is put back at the end.
    std::filesystem::current_path(Temp.path());
    qxtest::writeFileBytes("Effects.bdae", smallFile());
    boost::intrusive_ptr<CResFile> file = Manager->get("./Effects.bdae");
    ASSERT_TRUE(file);
    // The leading "./" is not part of the key the file is registered under, so both spellings lead
    // to one file. Without that, the same effects would be loaded twice.
    EXPECT_TRUE(Manager->isLoaded("Effects.bdae"));
    EXPECT_EQ(Manager->get("Effects.bdae", false), file);
    EXPECT_STREQ(file->getDirectory(), ".");
    std::filesystem::current_path(old);
}

TEST_F(ResFileManager, GetsFromAnOpenFileUnderItsName) {
    const std::string bytes = smallFile();
    io::IReadFile* reader = io::createMemoryReadFile(bytes.data(), static_cast<s32>(bytes.size()), "mem/x.bdae", false);
    // Starting away from 0 tests two things at once: the load must read from the beginning, and
    // must afterwards return to position 20.
    reader->seek(20);
    boost::intrusive_ptr<CResFile> file = Manager->getFromFile(reader, 0x5);
    ASSERT_TRUE(file) << "read whole from its start";
    EXPECT_EQ(reader->getPos(), 20) << "the caller's file is left where it was";
    EXPECT_EQ(file->getLoadFlags(), 0x5);
    EXPECT_TRUE(Manager->isLoaded("mem/x.bdae"));
    // The name is already registered, so the file loaded first comes back, although this call
    // passes other flags.
    EXPECT_EQ(Manager->getFromFile(reader, 0), file) << "registered under the file's name";
    EXPECT_EQ(Manager->get("mem/x.bdae"), file);
    CColladaDatabase database(reader);
    EXPECT_EQ(database.getResFile(), file);
    reader->drop();
    // The database still answers after the reader is gone, so the loaded file does not depend on
    // it.
    EXPECT_EQ(database.getEffectCount(), 1u);
}

TEST_F(ResFileManager, RefusedFileIsNotRegistered) {
    // The first 40 bytes of a valid file, too few for its contents. The refusal is logged once and
    // leaves no entry behind, so a later request is not answered with a broken file.
    const std::string path = writeFile("bad.bdae", smallFile().substr(0, 40));
    EXPECT_FALSE(Manager->get(path.c_str()));
    ASSERT_EQ(Log.lines().size(), 1u);
    EXPECT_EQ(Log.lines()[0].text, "Scene file refused: file truncated");
    EXPECT_FALSE(Manager->isLoaded(path.c_str()));
}

TEST_F(ResFileManager, LoadFlagByteGoesToFilesLoadedByPath) {
    EXPECT_EQ(Manager->getLoadFlags(), 0);
    const std::string a = writeFile("a.bdae", smallFile());
    const std::string b = writeFile("b.bdae", smallFile());
    // The flags are a setting of the manager, read when a file is loaded: save, set, load,
    // restore. The first file keeps 0x81 after the manager's value has gone back to 0.
    const u8 saved = Manager->getLoadFlags();
    Manager->setLoadFlags(0x81);
    boost::intrusive_ptr<CResFile> fa = Manager->get(a.c_str());
    Manager->setLoadFlags(saved);
    boost::intrusive_ptr<CResFile> fb = Manager->get(b.c_str());
    ASSERT_TRUE(fa && fb);
    EXPECT_EQ(fa->getLoadFlags(), 0x81);
    EXPECT_EQ(fb->getLoadFlags(), 0);
}

TEST_F(ResFileManager, OpensPathsThroughTheFileSystemWhenItHasOne) {
    io::IFileSystem* fs = nullptr;
    CEngineObjectFactory::getActive()->createFileSystem(fs);
    ASSERT_NE(fs, nullptr);
    writeFile("mounted.bdae", smallFile("Mounted"));
    // The file is asked for below by its bare name, which resolves because its folder is mounted
    // here, not because of the working directory.
    ASSERT_TRUE(fs->addFolderFileArchive(Temp.path().string().c_str()));
    Manager->setFileSystem(fs);
    // The creator's reference is given up right after the handover, so the load below runs on the
    // one held by the manager.
    fs->drop();
    EXPECT_EQ(Manager->getFileSystem(), fs);
    CColladaDatabase database("mounted.bdae");
    ASSERT_TRUE(database.isValid()) << "found in the mounted folder";
    EXPECT_NE(database.getEffect("Mounted"), nullptr);
}

TEST_F(ResFileManager, ManagerGoingFirstLeavesFilesUsable) {
    const std::string path = writeFile("a.bdae", smallFile());
    boost::intrusive_ptr<CResFile> file = Manager->get(path.c_str());
    ASSERT_TRUE(file);
    Manager->drop();
    // The fixture needs a manager for its teardown. The new one starts with an empty registry and
    // knows nothing of the file still held here.
    Manager = new CResFileManager(nullptr);
    // The departing manager clears the back pointer in its files. Otherwise the last release would
    // try to unregister from a destroyed manager.
    EXPECT_EQ(file->getManager(), nullptr);
    EXPECT_FALSE(Manager->isLoaded(path.c_str()));
    EXPECT_EQ(file->getDocument().Effects.size(), 1u);
    file = nullptr; // released without a manager
}

namespace {

// Texture manager stand-in: records every request and answers from a list of known names.
struct FakeTextures {
    // Requests keeps the order of the calls, which is what the lookup tests compare. Known holds
    // the names fakeGet can find. Registered keeps the name passed by the last call, with "(none)"
    // standing for null.
    std::vector<std::string> Requests;
    std::vector<std::string> Known;
    std::string LoadedBytes;
    std::string Registered;
};
// The two access functions are plain functions with no argument for test state, so they reach the
// current test's record through this pointer. It is set only between SetUp and TearDown of
// TextureLookup.
FakeTextures* g_fake = nullptr;

boost::intrusive_ptr<video::ITexture> makeTexture(const c8* name) {
    video::STextureDesc desc;
    desc.Width = desc.Height = 1;
    desc.Format = video::EPF_R8G8B8A8;
    return boost::intrusive_ptr<video::ITexture>(new video::CNullTexture(name, nullptr, desc), false);
}

// Records the request before looking, so a failed lookup shows up in the list as well. The
// comparison is by text, as k is a std::string.
boost::intrusive_ptr<video::ITexture> fakeGet(video::CTextureManager*, const c8* fileName, const c8* registered) {
    g_fake->Requests.push_back(std::string("get ") + fileName);
    g_fake->Registered = registered ? registered : "(none)";
    for (const std::string& k : g_fake->Known)
        if (k == fileName) return makeTexture(fileName);
    return nullptr;
}

boost::intrusive_ptr<video::ITexture> fakeLoad(video::CTextureManager*, io::IReadFile* file, const c8* registered) {
    g_fake->Requests.push_back(std::string("load ") + file->getFileName());
    g_fake->Registered = registered ? registered : "(none)";
    // The string is sized first, so that the read has room for the whole file.
    g_fake->LoadedBytes.resize(static_cast<size_t>(file->getSize()));
    file->read(g_fake->LoadedBytes.data(), static_cast<u32>(file->getSize()));
    return makeTexture(file->getFileName());
}

class TextureLookup : public SceneFixture {
protected:
    void SetUp() override {
        // The base fixture comes up first. Teardown runs the other way round: the access functions
        // are removed before the pointer they use is cleared, and both before the base fixture
        // closes.
        SceneFixture::SetUp();
        g_fake = &Fake;
        setTextureManagerAccess({fakeGet, fakeLoad});
    }
    void TearDown() override {
        setTextureManagerAccess({});
        g_fake = nullptr;
        SceneFixture::TearDown();
    }
    // Any non-null pointer: the fake never looks at it.
    video::CTextureManager* manager() { return reinterpret_cast<video::CTextureManager*>(&Fake); }
    FakeTextures Fake;
};

class CountingLoader : public CTextureLoader {
public:
    // Writes the call down as directory|id|file|archive, with "-" for no archive, and then leaves
    // the work to the default loader. A test thus sees both that the installed loader was asked
    // and that textures are still found.
    boost::intrusive_ptr<video::ITexture> getTexture(const c8* directory, io::IFileArchive* archive,
                                                     video::CTextureManager* textureManager,
                                                     const SSceneImage& image) override {
        Calls.push_back(std::string(directory) + "|" + image.Id + "|" + image.File + "|" + (archive ? "archive" : "-"));
        return CTextureLoader::getTexture(directory, archive, textureManager, image);
    }
    std::vector<std::string> Calls;
};

} // namespace

// The lookup stops at the first name that is found. In the first case the file beside the scene is
// known, so the bare name is never requested; in the third both are tried and the result is null.
TEST_F(TextureLookup, TriesTheFileBesideTheSceneThenTheBareName) {
    struct Case {
        std::vector<std::string> known;
        std::vector<std::string> requests;
        bool found;
    } cases[] = {
        {{"levels/pics/a.png"}, {"get levels/pics/a.png"}, true},
        {{"pics/a.png"}, {"get levels/pics/a.png", "get pics/a.png"}, true},
        {{}, {"get levels/pics/a.png", "get pics/a.png"}, false},
    };
    for (const Case& c : cases) {
        Fake.Requests.clear();
        Fake.Known = c.known;
        auto texture = findOrLoadTexture("levels", nullptr, manager(), "pics/a.png", nullptr);
        EXPECT_EQ(static_cast<bool>(texture), c.found);
        EXPECT_EQ(Fake.Requests, c.requests);
        EXPECT_EQ(Fake.Registered, "(none)");
    }
    Fake.Requests.clear();
    // Without a manager the function returns before any request is made.
    EXPECT_FALSE(findOrLoadTexture("levels", nullptr, nullptr, "pics/a.png", nullptr)) << "no texture manager";
    EXPECT_TRUE(Fake.Requests.empty());
}

TEST_F(TextureLookup, LoadsFromTheArchiveInMemoryWhenNotFoundByName) {
    std::filesystem::create_directories(Temp.path() / "pics");
    qxtest::writeFileBytes(Temp.file("pics/a.png"), "PNGBYTES");
    // The folder acts as the archive. Known is empty in this test, so both lookups by name fail
    // and the archive is the only source left.
    io::IFileArchive* archive = new io::CFolderReader(nullptr, Temp.path().string().c_str(), false, false);
    auto texture = findOrLoadTexture("levels", archive, manager(), "pics/a.png", "IMG");
    EXPECT_TRUE(texture);
    EXPECT_EQ(Fake.Requests, (std::vector<std::string>{"get levels/pics/a.png", "get pics/a.png", "load pics/a.png"}));
    EXPECT_EQ(Fake.LoadedBytes, "PNGBYTES");
    // The name given by the caller goes through to the load from the archive, in place of a null.
    EXPECT_EQ(Fake.Registered, "IMG");

    Fake.Requests.clear();
    EXPECT_FALSE(findOrLoadTexture("levels", archive, manager(), "pics/missing.png", nullptr));
    // The two requests are the lookups by name. A file absent from the archive never gets as far
    // as the load function.
    EXPECT_EQ(Fake.Requests.size(), 2u) << "nothing to load from the archive";
    archive->drop();
}

TEST_F(TextureLookup, SceneImagesGoThroughTheInstalledLoaderWithIdNamingOption) {
    const std::string path = writeFile("scene.bdae", smallFile());
    boost::intrusive_ptr<CResFile> file = Manager->get(path.c_str());
    ASSERT_TRUE(file);
    // The name must be spelled as the lookup builds it: the scene file's own folder, a slash, then
    // the image's file entry.
    Fake.Known = {Temp.path().string() + "/pics/a.png"};

    EXPECT_TRUE(file->getTexture(0, manager()));
    EXPECT_EQ(Fake.Registered, "(none)");
    // The option decides which name the texture is registered under, not where it is looked for.
    // With it off the name is null; with it on it is the image's id, "img".
    Manager->setImageIdNaming(true);
    EXPECT_TRUE(file->getTexture(0, manager()));
    EXPECT_EQ(Fake.Registered, "img");
    EXPECT_FALSE(file->getTexture(1, manager())) << "no image 1";

    CountingLoader loader;
    Manager->setTextureLoader(&loader);
    EXPECT_EQ(Manager->getTextureLoader(), &loader);
    EXPECT_TRUE(file->getTexture(0, manager()));
    ASSERT_EQ(loader.Calls.size(), 1u);
    // The last part is "-" because the scene was loaded from a path, so no archive reaches the
    // loader.
    EXPECT_EQ(loader.Calls[0], Temp.path().string() + "|img|pics/a.png|-");
    // Passing null restores the built-in loader. It has to happen before the local loader goes out
    // of scope, as the manager would otherwise still point to it.
    Manager->setTextureLoader(nullptr);
    EXPECT_NE(Manager->getTextureLoader(), &loader) << "the default loader again";
}

TEST(AnimationStreamingManager, CacheHoldsOneReferencePerBlockUntilDestroyed) {
    auto* manager = new AnimationStreamingManager();
    EXPECT_EQ(AnimationStreamingManager::getInstance(), manager);
    // Only the address of this variable matters: it identifies the source the blocks belong to,
    // together with the number that follows.
    int source = 0;
    const u32 data[3] = {1, 2, 3};
    SAnimationBlock* a = manager->insertBlock(&source, 0, 0, 1000, data, sizeof(data));
    // The size is in bytes, so this block covers the first of the three numbers, while the one
    // before covers all 12 bytes.
    SAnimationBlock* b = manager->insertBlock(&source, 1, 0, 500, data, 4);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(manager->insertBlock(&source, 2, 10, 10, data, 4), nullptr) << "empty range";
    EXPECT_EQ(manager->getCachedBlockCount(), 2u);
    EXPECT_EQ(a->ReferenceCount, 1);
    EXPECT_EQ(std::memcmp(a->Data, data, sizeof(data)), 0);

    // A range includes its start and excludes its end: 999 is inside 0 to 1000, and 1000 is not.
    // Each successful acquire adds a reference that the caller has to give back.
    EXPECT_EQ(manager->acquireBlock(&source, 0, 999), a);
    EXPECT_EQ(a->ReferenceCount, 2);
    EXPECT_EQ(manager->acquireBlock(&source, 0, 1000), nullptr) << "the range ends before 1000";
    EXPECT_EQ(manager->acquireBlock(&source, 1, 0), b);
    // Back to the cache's own reference, so b stays cached but has no other holder. It must not be
    // touched once the manager is deleted.
    manager->releaseBlock(b);
    EXPECT_EQ(b->ReferenceCount, 1);

    // The holder of a keeps it past the manager; b goes with the cache.
    delete manager;
    EXPECT_EQ(AnimationStreamingManager::getInstance(), nullptr);
    // The 2 from before has lost the cache's share, leaving the one taken by acquireBlock.
    EXPECT_EQ(a->ReferenceCount, 1);
    EXPECT_EQ(static_cast<const u32*>(a->Data)[2], 3u);
    // The release goes through a manager that never cached this block, which works because the
    // count is kept in the block itself.
    auto* later = new AnimationStreamingManager();
    later->releaseBlock(a); // the last reference frees the block and its data
    delete later;
}

TEST_F(ResFileManager, EffectFilesLoadFromTheIndexedDataFolder) {
    qxtest::io::ProcessStateGuard guard;
    qxtest::TempDir stage, data;
    // The compiled effects are first written as plain files to a staging folder, and
    // writeIndexedFolder then turns that folder into the indexed one that the test reads from.
    qxtest::writeFileBytes(stage.file("DefaultEffects.bdae"), compileContentEffects("DefaultEffects"));
    qxtest::writeFileBytes(stage.file("ShadowVolume.bdae"), compileContentEffects("ShadowVolume"));
    std::string error;
    ASSERT_TRUE(qxtools::writeIndexedFolder(stage.path().string(), data.path().string(),
                                            io::kDefaultFileIndexFormat.key, io::kDefaultFileIndexFormat, nullptr,
                                            &error))
        << error;
    auto fs = qxtest::io::makeFileSystem();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(data.path().c_str()));
    // The index is opened by its bare name, so the working directory has to be the data folder by
    // now. Key and format must be the same ones the writer was given above.
    ASSERT_TRUE(fs->loadFileIndex(io::kFileIndexFileName, io::kDefaultFileIndexFormat.key, ""));
    // Has to come before the databases below, which open their files through the manager's file
    // system.
    Manager->setFileSystem(fs.get());

    // One name is given with a leading "./" and the other without, so both spellings are tried
    // against the index.
    CColladaDatabase effects("./DefaultEffects.bdae");
    ASSERT_TRUE(effects.isValid()) << "headers unscrambled through the index";
    EXPECT_EQ(effects.getEffectCount(), 16u);
    CColladaDatabase shadow("ShadowVolume.bdae");
    ASSERT_TRUE(shadow.isValid());
    EXPECT_NE(shadow.getEffect("ShadowVolume"), nullptr);
    EXPECT_TRUE(Log.lines().empty());
}

}  // namespace res_file_manager_test
