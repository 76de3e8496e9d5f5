/*
 * Builds small PAK archives in memory and checks what the reader makes of them: which headers and
 * directories it accepts, how names are matched, and what becomes of entries with impossible
 * ranges. Archive bytes come from pakOf, go into a PakFixture that opens them as "game.pak", and
 * are read back through the fixture by member name. Damaged input is expected to give fewer
 * entries or none, with a log line, and still a usable reader.
 */
#include "CPakReader.h"
#include "IoTestSupport.h"
#include "PakBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace pak_reader_test {

using namespace zorvik;
using namespace qxtest::io;
using qxtools::PakMemberEntry;

namespace {

std::string pakOf(const std::vector<PakMemberEntry>& members, const std::string& ident = "PACK",
                  int64_t directoryLength = -1) {
    std::string bytes;
    std::string error;
    EXPECT_TRUE(qxtools::buildPak(members, bytes, &error, ident, directoryLength)) << error;
    return bytes;
}

// The memory file reads straight from bytes without copying them, so bytes is declared before
// reader: members are destroyed in reverse order, and the reader goes first.
struct PakFixture {
    std::string bytes;
    Ref<io::CPakReader> reader;
    explicit PakFixture(std::string b, bool ignoreCase = true, bool ignorePaths = true) : bytes(std::move(b)) {
        auto file = memoryFile(bytes, "game.pak");
        reader = adopt(new io::CPakReader(file.get(), ignoreCase, ignorePaths));
    }
    std::string read(const char* name) const { return readAll(adopt(reader->openFile(name))); }
};

} // namespace

TEST(PakReader, HeaderIsAcceptedByItsFirstOrSecondByte) {
    const std::vector<PakMemberEntry> members = {{"a.txt", "aaa"}};
    // Either 'P' in the first place or 'A' in the second is enough. "APCK" has both letters, but
    // each in the other's place, and is refused.
    const std::pair<const char*, bool> cases[] = {{"PACK", true}, {"PZZZ", true}, {"ZAZZ", true}, {"ZZZZ", false}, {"APCK", false}};
    for (const auto& [ident, accepted] : cases) {
        SCOPED_TRACE(ident);
        PakFixture pak(pakOf(members, ident));
        EXPECT_EQ(pak.reader->getFileCount(), accepted ? 1 : 0);
        EXPECT_EQ(pak.read("a.txt"), accepted ? "aaa" : "");
    }
}

TEST(PakReader, DirectoryLengthCountsWholeEntries) {
    const std::vector<PakMemberEntry> members = {{"one", "1"}, {"two", "2"}, {"three", "3"}};
    // An entry takes 64 bytes and a partial one is not counted: 127 / 64 gives 1 and 128 / 64
    // gives 2. A length far beyond the archive still yields just the three entries present.
    const std::pair<int64_t, int> cases[] = {{63, 0}, {64, 1}, {100, 1}, {127, 1}, {128, 2}, {192, 3}, {100000, 3}};
    for (const auto& [length, entries] : cases) {
        SCOPED_TRACE(length);
        qxtest::RecordingLogger log;
        PakFixture pak(pakOf(members, "PACK", length));
        EXPECT_EQ(pak.reader->getFileCount(), entries);
    }
}

TEST(PakReader, FiftySixCharacterNameIsReadWhole) {
    // A name of 56 characters fills its field and leaves no room for a terminating zero, so the
    // reader has to stop at the field's width, not at a zero byte.
    const std::string name(56, 'q');
    PakFixture pak(pakOf({{name, "full name"}, {"short", "s"}}));
    ASSERT_EQ(pak.reader->getFileCount(), 2);
    EXPECT_EQ(pak.read(name.c_str()), "full name");
    std::string error, out;
    EXPECT_FALSE(qxtools::buildPak({{std::string(57, 'q'), "x"}}, out, &error));
}

TEST(PakReader, IgnorePathsOpensByFileNameBehindAnyFolder) {
    const auto bytes = pakOf({{"maps/Level1.bsp", "level one"}, {"top.txt", "top"}});
    PakFixture ignoring(bytes);
    EXPECT_EQ(ignoring.read("level1.bsp"), "level one");
    EXPECT_EQ(ignoring.read("other/folder/LEVEL1.BSP"), "level one");
    EXPECT_EQ(ignoring.read("x\\top.txt"), "top");

    // With both flags off the stored name must match exactly: the first lookup lacks the folder
    // and the second has the wrong case.
    PakFixture keeping(bytes, false, false);
    EXPECT_EQ(keeping.reader->findFile("Level1.bsp"), -1);
    EXPECT_EQ(keeping.reader->findFile("maps/level1.bsp"), -1);
    EXPECT_EQ(keeping.read("maps/Level1.bsp"), "level one");
}

TEST(PakReader, MembersAreWindowsNamedAfterTheArchive) {
    PakFixture pak(pakOf({{"data/file.bin", "0123456789"}}));
    auto file = adopt(pak.reader->openFile("file.bin"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getSize(), 10);
    EXPECT_STREQ(file->getPathName(), "file.bin");
    EXPECT_STREQ(file->getFileName(), "game.pak/file.bin");
    file->seek(4);
    EXPECT_EQ(readAll(file), "456789");
}

TEST(PakReader, EntriesOutsideTheArchiveAreDroppedWithALogLine) {
    PakMemberEntry pastEnd{"past.bin", "data"};
    pastEnd.length = 5000;
    PakMemberEntry farAway{"far.bin", "data"};
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which would look like a range inside the
    // archive. The range check must not rely on such a sum.
    farAway.offset = 0xFFFFFFF0u;
    farAway.length = 0x20;
    qxtest::RecordingLogger log;
    PakFixture pak(pakOf({{"good.bin", "good"}, pastEnd, farAway}));
    EXPECT_EQ(pak.reader->getFileCount(), 1);
    EXPECT_EQ(pak.read("good.bin"), "good");
    EXPECT_EQ(pak.reader->openFile("past.bin"), nullptr);
    EXPECT_EQ(log.count("PAK entry lies outside the archive"), 2);

    std::string bytes = pakOf({{"a", "b"}});
    // Bytes 4 to 7 hold the directory offset, low byte first. These two writes raise it to at
    // least 0x7F0000F0, still positive as a signed number but far past the end.
    bytes[4] = '\xF0';
    bytes[7] = '\x7F';
    qxtest::RecordingLogger log2;
    PakFixture badDirectory(bytes);
    EXPECT_EQ(badDirectory.reader->getFileCount(), 0);
    EXPECT_TRUE(log2.contains("PAK directory lies outside the archive"));
}

TEST(PakReader, NamesWithHighBytesAreFoundInSignedOrder) {
    const std::string high = "\xC3\xA9t\xC3\xA9.txt";
    // As a signed byte 0xC3 is -61, so the accented name sorts ahead of "a.txt" and "~.txt".
    // Sorting and lookup have to agree on this order.
    PakFixture pak(pakOf({{"b.txt", "b"}, {high, "high"}, {"a.txt", "a"}, {"~.txt", "tilde"}}), false, true);
    ASSERT_EQ(pak.reader->getFileCount(), 4);
    EXPECT_EQ(pak.reader->getEntry(0).simpleName.c_str(), high) << "bytes compare as signed values";
    EXPECT_EQ(pak.read(high.c_str()), "high");
    EXPECT_EQ(pak.read("a.txt"), "a");
    EXPECT_EQ(pak.read("~.txt"), "tilde");
}

TEST(PakReader, NullFileGivesAnEmptyReader) {
    auto reader = adopt(new io::CPakReader(nullptr, true, true));
    EXPECT_EQ(reader->getFileCount(), 0);
    EXPECT_EQ(reader->openFile("x"), nullptr);
}

}  // namespace pak_reader_test
