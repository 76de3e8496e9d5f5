#include "FileIndexWriter.h"
#include "IoTestSupport.h"
#include "ZipBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

// Everything below stays inside this file when unity builds join test files.
namespace file_index_test {

using namespace zorvik;
using namespace qxtest::io;

namespace {

const io::SFileIndexFormat& fmt() { return io::kDefaultFileIndexFormat; }

std::string scrambledIndex(const std::string& text, int key = io::kDefaultFileIndexFormat.key) {
    std::string bytes = text;
    bytes.append(fmt().checkText, io::kFileIndexCheckTextSize);
    qxtools::scrambleFileIndex(bytes, key);
    return bytes;
}

bool load(const std::string& bytes, const char* prefix = "", int key = io::kDefaultFileIndexFormat.key) {
    return io::loadFileIndexFromMemory(bytes.data(), static_cast<s32>(bytes.size()), key, prefix);
}

std::string lookup(const char* name) {
    const core::stringc* stored = io::findInFileIndex(name);
    return stored ? std::string(stored->c_str()) : std::string("<none>");
}

std::string scrambledData(std::string data) {
    qxtools::scrambleFileHeader(data, fmt());
    return data;
}

} // namespace

TEST(FileIndex, ScramblingRoundTripsForEveryKey) {
    ProcessStateGuard guard;
    const unsigned seed = 20240611;
    std::mt19937 rng(seed);
    std::string noise(777, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    const std::vector<qxtools::IndexEntry> entries = {
        {"file000001.dat", "data/track.bdae"}, {"file000002.dat", "textures/Car.PVR"}, {"x", "y"}};

    for (int key = 1; key < 256; ++key) {
        SCOPED_TRACE("key " + std::to_string(key) + " seed " + std::to_string(seed));
        std::string bytes = noise;
        ASSERT_TRUE(qxtools::scrambleFileIndex(bytes, key));
        ASSERT_TRUE(io::unscrambleFileIndex(reinterpret_cast<u8*>(bytes.data()), static_cast<s32>(bytes.size()), key));
        ASSERT_EQ(bytes, noise);

        io::clearFileIndex();
        std::string index;
        ASSERT_TRUE(qxtools::buildFileIndex(entries, key, fmt(), index, nullptr));
        ASSERT_TRUE(load(index, "p/", key));
        EXPECT_EQ(io::getFileIndexEntryCount(), 3);
        EXPECT_EQ(lookup("data/track.bdae"), "p/file000001.dat");
        EXPECT_EQ(lookup("textures/Car.PVR"), "p/file000002.dat");
        EXPECT_EQ(lookup("y"), "p/x");
    }
}

TEST(FileIndex, RefusesKeysOutsideTheRangeAndWrongKeys) {
    ProcessStateGuard guard;
    const std::string bytes = scrambledIndex("file000001.dat:a.bin\n");
    EXPECT_FALSE(load(bytes, "", 0));
    EXPECT_FALSE(load(bytes, "", 256));
    EXPECT_FALSE(load(bytes, "", -3));
    EXPECT_FALSE(load(bytes, "", fmt().key + 1));
    EXPECT_FALSE(io::hasFileIndexEntries());
    u8 data[3] = {1, 2, 3};
    EXPECT_FALSE(io::unscrambleFileIndex(data, 3, 0));
    EXPECT_EQ(data[0], 1);
}

TEST(FileIndex, LoadingEdgeCases) {
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
        std::vector<std::pair<const char*, const char*>> expected;
        int entries;
    };
    std::string wrongCheck = std::string("file000001.dat:a.bin\nNOTCHK");
    qxtools::scrambleFileIndex(wrongCheck, fmt().key);
    std::string tooShort = "abc";
    qxtools::scrambleFileIndex(tooShort, fmt().key);

    const std::vector<Case> cases = {
        {"only the check text", scrambledIndex(""), true, {}, 0},
        {"last line without a line break", scrambledIndex("s1:one\ns2:two"), true, {{"one", "P/s1"}, {"two", "P/s2"}}, 2},
        {"empty stored name", scrambledIndex(":empty.bin\n"), true, {{"empty.bin", "P/"}}, 1},
        {"line without colon joins the next stored name", scrambledIndex("s1:one\nstray\ns2:two\n"), true,
         {{"one", "P/s1"}, {"two", "P/stray\ns2"}}, 2},
        {"name listed twice keeps the later", scrambledIndex("s1:dup\ns2:dup\n"), true, {{"dup", "P/s2"}}, 1},
        {"text after the last colon-free line is ignored", scrambledIndex("s1:one\ntrailing"), true,
         {{"one", "P/s1"}}, 1},
        {"wrong check text", wrongCheck, false, {}, 0},
        {"shorter than the check text", tooShort, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessStateGuard guard;
        EXPECT_EQ(load(c.bytes, "P/"), c.loads);
        EXPECT_EQ(io::getFileIndexEntryCount(), c.entries);
        for (const auto& [logical, stored] : c.expected) EXPECT_EQ(lookup(logical), stored) << logical;
    }
}

TEST(FileIndex, DiskOpensResolveThroughTheIndexAndUnscrambleHeaders) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    qxtest::writeFileBytes(dir.file("file000001.dat"), scrambledData("HEADER and body"));
    qxtest::writeFileBytes(dir.file("file000002.dat"), "abc");
    qxtest::writeFileBytes(dir.file("plain.bin"), "PLAIN file");
    ASSERT_TRUE(load(scrambledIndex("file000001.dat:data/level.bin\nfile000002.dat:tiny.bin\n")));

    auto fs = makeFileSystem();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(dir.path().c_str()));
    const std::string wd = dir.path().string();

    struct Case {
        std::string name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"data/level.bin", "HEADER and body"},
        {"./data/level.bin", "HEADER and body"},
        {"data\\level.bin", "HEADER and body"},
        {wd + "/data/level.bin", "HEADER and body"},
        {"tiny.bin", "abc"},
        {"plain.bin", "PLAIN file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = adopt(io::createReadFile(c.name.c_str()));
        ASSERT_TRUE(file);
        EXPECT_EQ(readAll(file), c.expected);
        char head[2];
        EXPECT_EQ(file->readAt(head, 2, 1), 2);
        EXPECT_EQ(std::string(head, 2), c.expected.substr(1, 2));
        auto copy = adopt(file->clone(false));
        EXPECT_EQ(readAll(copy), c.expected);
    }
    EXPECT_EQ(io::createReadFile("DATA/level.bin"), nullptr) << "names match exactly";
    EXPECT_TRUE(fs->existFile("data/level.bin"));
    EXPECT_FALSE(fs->existFile("Data/Level.bin"));

    // Reads that start past the header leave the bytes alone.
    auto file = adopt(io::createReadFile("data/level.bin"));
    file->seek(2);
    EXPECT_EQ(readAll(file), std::string("HEADER and body").substr(2));
}

TEST(FileIndex, EmptyIndexOpensNamesUnchanged) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    const std::string scrambled = scrambledData("HEADER");
    qxtest::writeFileBytes(dir.file("file000001.dat"), scrambled);
    auto file = adopt(io::createReadFile(dir.file("file000001.dat").c_str()));
    ASSERT_TRUE(file);
    EXPECT_EQ(readAll(file), scrambled);
}

TEST(FileIndex, SiblingFolderSharingTheWorkingDirectoryPrefixIsNotCut) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "data");
    std::filesystem::create_directories(dir.path() / "data2");
    qxtest::writeFileBytes(dir.file("data2/x.bin"), "sibling");
    qxtest::writeFileBytes(dir.file("data/file000001.dat"), scrambledData("indexed"));
    ASSERT_TRUE(load(scrambledIndex("file000001.dat:x.bin\n")));
    auto fs = makeFileSystem();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(dir.file("data").c_str()));
    auto file = adopt(io::createReadFile(dir.file("data2/x.bin").c_str()));
    ASSERT_TRUE(file);
    EXPECT_EQ(readAll(file), "sibling");
}

TEST(FileIndex, WritesNeverGoThroughTheIndex) {
    ProcessStateGuard guard;
    qxtest::TempDir dir;
    const std::string stored = scrambledData("bundle data");
    qxtest::writeFileBytes(dir.file("file000001.dat"), stored);
    ASSERT_TRUE(load(scrambledIndex("file000001.dat:save.bin\n")));
    auto fs = makeFileSystem();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(dir.path().c_str()));

    {
        auto out = adopt(fs->createAndWriteFile("save.bin"));
        ASSERT_TRUE(out);
        EXPECT_EQ(std::string(out->getPathName()), dir.file("save.bin"));
        EXPECT_EQ(out->write("PROFILE bytes", 13), 13);
    }
    EXPECT_EQ(qxtest::readFileBytes(dir.file("save.bin")), "PROFILE bytes");
    EXPECT_EQ(qxtest::readFileBytes(dir.file("file000001.dat")), stored) << "the stored file is untouched";

    {
        auto out = adopt(fs->createAndWriteFile("other.sav"));
        ASSERT_TRUE(out);
        out->write("ROUND trip", 10);
    }
    auto back = adopt(fs->createAndOpenFile("other.sav"));
    ASSERT_TRUE(back);
    EXPECT_EQ(readAll(back), "ROUND trip");
}

TEST(FileIndex, ContentToolFolderLoadsAndMountsThroughTheIndex) {
    ProcessStateGuard guard;
    qxtest::TempDir src, out;
    std::filesystem::create_directories(src.path() / "cars");
    qxtest::writeFileBytes(src.file("cars/car01.car"), "CAR definition 01");
    qxtest::writeFileBytes(src.file("x"), "x");
    std::string zip;
    ASSERT_TRUE(qxtools::buildZip({{"Textures/Wheel.PVR", "wheel pixels", true}, {"sky.png", "sky"}}, zip, nullptr));
    qxtest::writeFileBytes(src.file("carTextures.zip"), zip);

    std::vector<qxtools::IndexEntry> written;
    std::string error;
    ASSERT_TRUE(qxtools::writeIndexedFolder(src.path().string(), out.path().string(), 77, fmt(), &written, &error))
        << error;
    ASSERT_EQ(written.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(out.path() / "carTextures.zip")) << "data files lie under stored names";

    auto fs = makeFileSystem();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(out.path().c_str()));
    EXPECT_FALSE(fs->loadFileIndex(io::kFileIndexFileName, 78, ""));
    EXPECT_FALSE(fs->loadFileIndex("missing.dat", 77, ""));
    ASSERT_TRUE(fs->loadFileIndex(io::kFileIndexFileName, 77, ""));
    EXPECT_EQ(readAll(adopt(fs->createAndOpenFile("cars/car01.car"))), "CAR definition 01");
    EXPECT_EQ(readAll(adopt(fs->createAndOpenFile("x"))), "x");
    ASSERT_TRUE(fs->addZipFileArchive("carTextures.zip"));
    EXPECT_EQ(readAll(adopt(fs->createAndOpenFile("wheel.pvr"))), "wheel pixels");
    EXPECT_EQ(readAll(adopt(fs->createAndOpenFile("SKY.PNG"))), "sky");
}

}  // namespace file_index_test
