#include "IoTestSupport.h"
#include "PakBuilder.h"
#include "ZipBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

// Everything below stays inside this file when unity builds join test files.
namespace file_system_test {

using namespace zorvik;
using namespace qxtest::io;
namespace fs = std::filesystem;

namespace {

std::string zipOf(const std::vector<qxtools::ZipMemberEntry>& members) {
    std::string bytes;
    EXPECT_TRUE(qxtools::buildZip(members, bytes, nullptr));
    return bytes;
}

std::string pakOf(const std::vector<qxtools::PakMemberEntry>& members) {
    std::string bytes;
    EXPECT_TRUE(qxtools::buildPak(members, bytes, nullptr));
    return bytes;
}

std::string openText(const Ref<io::IFileSystem>& fs, const std::string& name) {
    auto file = adopt(fs->createAndOpenFile(name.c_str()));
    return file ? readAll(file) : std::string("<null>");
}

// A working directory with two zips, a PAK, a folder and loose files, all holding "shared.txt".
struct MountedFixture {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    Ref<io::IFileSystem> fs = makeFileSystem();

    MountedFixture() {
        fs::create_directories(dir.path() / "folder");
        qxtest::writeFileBytes(dir.file("a.zip"), zipOf({{"shared.txt", "zip A"}, {"sub/onlyA.txt", "only A", true}}));
        qxtest::writeFileBytes(dir.file("b.zip"), zipOf({{"shared.txt", "zip B"}, {"onlyB.txt", "only B"}, {"onlyPak.txt", "zip B too"}}));
        qxtest::writeFileBytes(dir.file("game.pak"), pakOf({{"shared.txt", "pak"}, {"onlyPak.txt", "only pak"}, {"both.txt", "pak both"}}));
        qxtest::writeFileBytes(dir.file("folder/shared.txt"), "folder");
        qxtest::writeFileBytes(dir.file("folder/both.txt"), "folder both");
        qxtest::writeFileBytes(dir.file("folder/onlyFolder.txt"), "only folder");
        qxtest::writeFileBytes(dir.file("shared.txt"), "disk");
        qxtest::writeFileBytes(dir.file("onlyDisk.txt"), "only disk");
        EXPECT_TRUE(fs->changeWorkingDirectoryTo(dir.path().c_str()));
        EXPECT_TRUE(fs->addFolderFileArchive("folder"));
        EXPECT_TRUE(fs->addZipFileArchive("a.zip"));
        EXPECT_TRUE(fs->addPakFileArchive("game.pak"));
        EXPECT_TRUE(fs->addZipFileArchive("b.zip"));
    }
};

} // namespace

TEST(FileSystem, FactoryHandsOutOneReference) {
    io::IFileSystem* fs = nullptr;
    CEngineObjectFactory::getActive()->createFileSystem(fs);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->getReferenceCount(), 1);
    fs->drop();
}

TEST(FileSystem, MountOrderZipThenPakThenFolderThenDisk) {
    MountedFixture m;
    const std::pair<const char*, const char*> cases[] = {
        {"shared.txt", "zip A"},        {"onlyB.txt", "only B"},          {"onlyA.txt", "only A"},
        {"other/ONLYA.TXT", "only A"},  {"onlyPak.txt", "zip B too"},     {"both.txt", "pak both"},
        {"onlyFolder.txt", "only folder"}, {"onlyDisk.txt", "only disk"}, {"missing.txt", "<null>"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(openText(m.fs, name), expected);
        EXPECT_EQ(m.fs->existFile(name), std::string(expected) != "<null>");
        EXPECT_EQ(m.fs->existFile(core::stringc(name)), std::string(expected) != "<null>");
    }

    ASSERT_TRUE(m.fs->removeFileArchive(m.dir.file("a.zip").c_str()));
    EXPECT_EQ(openText(m.fs, "shared.txt"), "zip B");
    ASSERT_TRUE(m.fs->removeFileArchive(m.dir.file("b.zip").c_str()));
    EXPECT_EQ(openText(m.fs, "shared.txt"), "pak");
    EXPECT_FALSE(m.fs->removeFileArchive("a.zip")) << "archives are matched by the path opened";
    ASSERT_TRUE(m.fs->removeFileArchive(m.dir.file("game.pak").c_str()));
    EXPECT_EQ(openText(m.fs, "shared.txt"), "folder");
    ASSERT_TRUE(m.fs->removeFileArchive("folder/"));
    EXPECT_EQ(openText(m.fs, "shared.txt"), "disk");
    EXPECT_FALSE(m.fs->removeFileArchive("folder/"));
}

TEST(FileSystem, RemoveAllArchivesLeavesTheDisk) {
    MountedFixture m;
    m.fs->removeAllFileArchives();
    EXPECT_EQ(openText(m.fs, "shared.txt"), "disk");
    EXPECT_EQ(openText(m.fs, "onlyB.txt"), "<null>");
}

TEST(FileSystem, ArchivesNamedInsidePaths) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    const std::string inner = zipOf({{"deep.txt", "deep"}, {"more/deeper.zip", zipOf({{"bottom.txt", "bottom"}})}});
    qxtest::writeFileBytes(dir.file("outer.zip"),
                           zipOf({{"top.txt", "top"}, {"dir/file.txt", "in a folder"}, {"inner.zip", inner},
                                  {"packed_inner.zip", inner, true}, {"dir", "member named dir"}}));
    qxtest::writeFileBytes(dir.file("notzip.txt"), "plain text");
    fs::create_directories(dir.path() / "sub");
    qxtest::writeFileBytes(dir.file("sub/outer.zip"), zipOf({{"top.txt", "sub top"}}));

    auto fs = makeFileSystem();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(dir.path().c_str()));
    const std::pair<std::string, const char*> cases[] = {
        {"outer.zip/top.txt", "top"},
        {"outer.zip/TOP.TXT", "top"},
        {"outer.zip/inner.zip/deep.txt", "deep"},
        {"outer.zip/packed_inner.zip/deep.txt", "deep"},
        {"outer.zip/inner.zip/deeper.zip/bottom.txt", "bottom"},
        {"outer.zip/dir/file.txt", "<null>"},
        {"outer.zip/file.txt", "in a folder"},
        {"outer.zip/missing.txt", "<null>"},
        {"outer.zip/top.txt/x", "<null>"},
        {"notzip.txt/member", "<null>"},
        {"sub/outer.zip/top.txt", "sub top"},
        {dir.file("outer.zip") + "/top.txt", "top"},
        {"nothing/at/all", "<null>"},
        {"/", "<null>"},
        {"sub", "<null>"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(openText(fs, name), expected);
    }

    auto member = adopt(fs->createAndOpenFile("outer.zip/top.txt"));
    ASSERT_TRUE(member);
    EXPECT_STREQ(member->getFileName(), "outer.zip/top.txt") << "named after the archive as it was asked for";
}

TEST(FileSystem, PrefixThatOpensButIsNotAZipStopsTheSearch) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    qxtest::writeFileBytes(dir.file("outer.zip"), zipOf({{"member", "reachable"}}));
    qxtest::writeFileBytes(dir.file("mounted.zip"), zipOf({{"plain", "not a zip"}}));
    auto fs = makeFileSystem();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(dir.path().c_str()));
    EXPECT_EQ(openText(fs, "outer.zip/plain/member"), "<null>") << "outer.zip/plain is not found, outer.zip is tried";
    ASSERT_TRUE(fs->addZipFileArchive("mounted.zip"));
    // The mounted archive now answers "outer.zip/plain" (paths ignored), which is no zip.
    EXPECT_EQ(openText(fs, "outer.zip/plain/member"), "<null>");
    EXPECT_EQ(openText(fs, "outer.zip/member"), "reachable");
}

TEST(FileSystem, ZipMountedFromInsideAnotherArchive) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    const std::string inner = zipOf({{"tex.pvr", "texture"}});
    qxtest::writeFileBytes(dir.file("bundle.zip"), zipOf({{"textures.zip", inner}}));
    auto fs = makeFileSystem();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(dir.path().c_str()));
    ASSERT_TRUE(fs->addZipFileArchive("bundle.zip"));
    ASSERT_TRUE(fs->addZipFileArchive("textures.zip", true, true, 2));
    EXPECT_EQ(openText(fs, "tex.pvr"), "texture");
    EXPECT_FALSE(fs->addZipFileArchive("absent.zip"));
    EXPECT_FALSE(fs->addPakFileArchive("absent.pak"));
    EXPECT_TRUE(fs->addPakFileArchive("bundle.zip")) << "an unrecognised PAK mounts empty";
    EXPECT_EQ(openText(fs, "tex.pvr"), "texture");
}

TEST(FileSystem, TrimArchiveReadersSumsAndMatchesByPath) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    qxtest::writeFileBytes(dir.file("pool.zip"), zipOf({{"m.bin", "m"}}));
    auto fs = makeFileSystem();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(dir.path().c_str()));
    ASSERT_TRUE(fs->addZipFileArchive("pool.zip", true, true, 4));
    std::vector<Ref<io::IReadFile>> open;
    for (int i = 0; i < 4; ++i) open.push_back(adopt(fs->createAndOpenFile("m.bin")));
    open.pop_back();
    open.pop_back();
    EXPECT_EQ(fs->trimArchiveReaders("pool.zip"), 0) << "matched by the path opened";
    EXPECT_EQ(fs->trimArchiveReaders(dir.file("pool.zip").c_str()), 2);
    open.push_back(adopt(fs->createAndOpenFile("m.bin")));
    open.push_back(adopt(fs->createAndOpenFile("m.bin")));
    open.pop_back();
    open.pop_back();
    EXPECT_EQ(fs->trimArchiveReaders(), 2);
    EXPECT_EQ(readAll(open[1]), "m");
}

TEST(FileSystem, PathHelpers) {
    auto fs = makeFileSystem();
    struct Case {
        const char* path;
        const char* dir;
        const char* base;
        const char* baseWithoutExtension;
    };
    const Case cases[] = {
        {"file.txt", ".", "file.txt", "file"},
        {"a/b/file.txt", "a/b", "file.txt", "file"},
        {"a\\b/file.txt", "a\\b", "file.txt", "file"},
        {"a/b\\file.txt", "a/b", "file.txt", "file"},
        {"dir.d/file", "dir.d", "file", "file"},
        {"archive.tar.gz", ".", "archive.tar.gz", "archive.tar"},
        {"/root.txt", "", "root.txt", "root"},
        {"folder/", "folder", "", ""},
        {".hidden", ".", ".hidden", ""},
        {"", ".", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(fs->getFileDir(c.path).c_str(), c.dir);
        EXPECT_STREQ(fs->getFileBasename(c.path).c_str(), c.base);
        EXPECT_STREQ(fs->getFileBasename(c.path, false).c_str(), c.baseWithoutExtension);
    }
}

TEST(FileSystem, AbsolutePathResolvesDotsAndLinks) {
    qxtest::TempDir dir;
    fs::create_directories(dir.path() / "x" / "y");
    fs::create_directory_symlink(dir.path() / "x", dir.path() / "link");
    auto fsys = makeFileSystem();
    const std::string real = fs::canonical(dir.path()).string();
    EXPECT_EQ(fsys->getAbsolutePath((dir.path().string() + "/x/y/../y/.").c_str()).c_str(), real + "/x/y");
    EXPECT_EQ(fsys->getAbsolutePath((dir.path().string() + "/link/y").c_str()).c_str(), real + "/x/y");
    EXPECT_STREQ(fsys->getAbsolutePath("/no/such/place/at/all").c_str(), "/no/such/place/at/all");
}

TEST(FileSystem, WorkingDirectoryChanges) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    fs::create_directories(dir.path() / "inner");
    auto fs = makeFileSystem();
    EXPECT_STREQ(fs->getWorkingDirectory(), fs::current_path().c_str());

    ASSERT_TRUE(fs->changeWorkingDirectoryTo(dir.path().c_str()));
    EXPECT_EQ(fs::current_path(), dir.path());
    EXPECT_FALSE(fs->changeWorkingDirectoryTo(dir.file("absent").c_str()));
    EXPECT_EQ(fs::current_path(), dir.path());

    ASSERT_TRUE(fs->changeWorkingDirectoryTo("inner"));
    EXPECT_EQ(fs::current_path(), dir.path() / "inner");
    qxtest::writeFileBytes(dir.file("inner/here.txt"), "here");
    EXPECT_EQ(openText(fs, "here.txt"), "here") << "a relative change does not double the prefix";

    const std::string tooLong = "/" + std::string(1100, 'x');
    EXPECT_FALSE(fs->changeWorkingDirectoryTo(tooLong.c_str()));
    EXPECT_EQ(fs::current_path(), dir.path() / "inner");
}

TEST(FileSystem, FileListOrdersDirectoriesFirstWithoutCase) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    fs::create_directories(dir.path() / "Zdir");
    fs::create_directories(dir.path() / "adir");
    qxtest::writeFileBytes(dir.file("b.txt"), "12345");
    qxtest::writeFileBytes(dir.file("A.txt"), "1");
    qxtest::writeFileBytes(dir.file("c.txt"), "");
    auto fsys = makeFileSystem();
    ASSERT_TRUE(fsys->changeWorkingDirectoryTo(dir.path().c_str()));
    auto list = adopt(fsys->createFileList());
    ASSERT_EQ(list->getFileCount(), 6);
    const char* names[] = {"..", "adir", "Zdir", "A.txt", "b.txt", "c.txt"};
    const bool dirs[] = {true, true, true, false, false, false};
    for (s32 i = 0; i < 6; ++i) {
        EXPECT_STREQ(list->getFileName(i), names[i]);
        EXPECT_EQ(list->isDirectory(i), dirs[i]);
        EXPECT_EQ(std::string(list->getFullFileName(i)), dir.path().string() + "/" + names[i]);
    }
    EXPECT_EQ(list->getFileName(6), nullptr);
    EXPECT_EQ(list->getFullFileName(-1), nullptr);
    EXPECT_FALSE(list->isDirectory(6));

    ASSERT_TRUE(fsys->changeWorkingDirectoryTo("/"));
    auto root = adopt(fsys->createFileList());
    ASSERT_GT(root->getFileCount(), 1);
    EXPECT_EQ(std::string(root->getFullFileName(1)), std::string("/") + root->getFileName(1)) << "no doubled slash";
}

TEST(FileSystem, FolderArchivesOpenFromTheDisk) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    fs::create_directories(dir.path() / "assets" / "ui");
    qxtest::writeFileBytes(dir.file("assets/ui/menu.swf"), "movie");
    auto fsys = makeFileSystem();
    ASSERT_TRUE(fsys->changeWorkingDirectoryTo(dir.path().c_str()));

    EXPECT_TRUE(fsys->addFolderFileArchive("assets"));
    EXPECT_TRUE(fsys->addFolderFileArchive("assets")) << "the stored text has '/' appended";
    EXPECT_TRUE(fsys->addFolderFileArchive("assets/ui/"));
    EXPECT_FALSE(fsys->addFolderFileArchive("assets/ui/"));
    EXPECT_FALSE(fsys->addFolderFileArchive("assets/")) << "matches the text stored for \"assets\"";

    auto file = adopt(fsys->createAndOpenFile("ui/menu.swf"));
    ASSERT_TRUE(file);
    EXPECT_STREQ(file->getPathName(), "ui/menu.swf");
    EXPECT_EQ(std::string(file->getFileName()), dir.file("assets/ui/menu.swf"));
    EXPECT_EQ(readAll(file), "movie");
    auto copy = adopt(file->clone(false));
    EXPECT_STREQ(copy->getPathName(), "ui/menu.swf");
    EXPECT_EQ(openText(fsys, "UI/MENU.SWF"), "<null>") << "ignore case does not reach the disk lookup";
    EXPECT_TRUE(fsys->existFile("ui/menu.swf"));
}

TEST(FileSystem, FactoriesForMemoryAndWriteFiles) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    auto fsys = makeFileSystem();
    EXPECT_EQ(fsys->createMemoryReadFile(nullptr, 3, "x", false), nullptr);
    const char bytes[] = "abc";
    auto mem = adopt(fsys->createMemoryReadFile(bytes, 3, "mem", false));
    EXPECT_EQ(readAll(mem), "abc");
    EXPECT_EQ(fsys->createAndWriteFile(dir.file("no/folder/x").c_str()), nullptr);
    auto out = adopt(fsys->createAndWriteFile(dir.file("x.bin").c_str()));
    ASSERT_TRUE(out);
    out->write("1", 1);
    out.reset();
    auto appended = adopt(fsys->createAndWriteFile(dir.file("x.bin").c_str(), true));
    appended->write("2", 1);
    appended.reset();
    EXPECT_EQ(qxtest::readFileBytes(dir.file("x.bin")), "12");
}

}  // namespace file_system_test
