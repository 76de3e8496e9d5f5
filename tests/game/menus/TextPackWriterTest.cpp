// The content tool's text table and ".bar" writer: the table's rules and errors, and the byte
// layout the game reads.
#include "TextPackWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace text_pack_writer_test {

namespace {

using namespace qxtools;

// Twelve columns: pack, index, name, then nine languages. In a parsed row UK is texts[1], FR is
// texts[2] and KR, the last column, is texts[9].
const std::string kHeader = "pack\tindex\tname\tUK\tFR\tDE\tSP\tIT\tJP\tBR\tSC\tKR\n";

// Reads the low byte first. The casts to uint8_t matter where char is signed: a byte of 0x80 or
// more would otherwise widen to a negative number and spoil the sum.
uint32_t u16(const std::string& b, size_t i) {
    return static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8;
}
uint32_t u32(const std::string& b, size_t i) { return u16(b, i) | u16(b, i + 2) << 16; }

// The doubled backslashes reach the table as two characters, so it is the parser that turns them
// into a tab, a line feed and a backslash. Cells left blank or missing at the end of a row take
// the UK text. The Credits row ends in a carriage return, which must not stick to "Sam".
TEST(TextPackWriter, TableRowsFollowTheirPackAndFallBackToEnglish) {
    const std::string table = "# a comment\n" + kHeader +
                              "General\t4\tA\tOne\tUn\n"
                              "General\t\tB\tTwo\\tTab\\nLine\\\\\n"
                              "Credits\t\tC\tThree\t\t\t\t\t\t\t\tSam\r\n"
                              "General\t0x10\tD\tSixteen\n";
    std::vector<TextRow> rows;
    std::string error;
    ASSERT_TRUE(parseTextTable(table, rows, &error)) << error;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].pack, 6);
    EXPECT_EQ(rows[0].index, 4);
    EXPECT_EQ(rows[0].texts[2], "Un");
    EXPECT_EQ(rows[0].texts[3], "One");
    // A blank index is one past the previous row of the same pack, here 4 + 1. Credits has no
    // earlier row and starts at 0, and 0x10 is read as hexadecimal.
    EXPECT_EQ(rows[1].index, 5);
    EXPECT_EQ(rows[1].texts[1], "Two\tTab\nLine\\");
    EXPECT_EQ(rows[2].pack, 7);
    EXPECT_EQ(rows[2].index, 0);
    EXPECT_EQ(rows[2].texts[9], "Sam");
    EXPECT_EQ(rows[2].texts[8], "Three");
    EXPECT_EQ(rows[3].index, 16);
}

TEST(TextPackWriter, BadTablesAreRefusedWithTheirLine) {
    const struct {
        std::string table;
        const char* error;
    } cases[] = {
        {"", "no header"},
        {"pack\tindex\tname\tUK\n", "line 1: the header must name the 12 columns"},
        {kHeader + "Nowhere\t0\tA\tx\n", "line 2: unknown pack 'Nowhere'"},
        {kHeader + "general\t0\tA\tx\n", "unknown pack 'general'"},
        {kHeader + "General\t-1\tA\tx\n", "the index must be a number"},
        {kHeader + "General\t70000\tA\tx\n", "the index must be a number"},
        {kHeader + "General\t1\t\tx\n", "a text needs a name"},
        {kHeader + "General\t1\tA\n", "a row holds pack"},
        {kHeader + "General\t1\tA\tx\\\n", "lone backslash"},
        {kHeader + "General\t1\tA\tx\\q\n", "unknown escape \\q"},
    };
    for (const auto& c : cases) {
        std::vector<TextRow> rows;
        std::string error;
        EXPECT_FALSE(parseTextTable(c.table, rows, &error)) << c.table;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // These tables parse, because clashes between rows are found later, in collectPackStrings. In
    // the second one the blank index becomes 2, so the name is what clashes.
    const struct {
        std::string table;
        const char* error;
    } collisions[] = {
        {kHeader + "General\t1\tA\tx\nGeneral\t1\tB\ty\n", "index 1 of General is taken by line 2"},
        {kHeader + "General\t1\tA\tx\nGeneral\t\tA\ty\n", "the name A is used twice in General"},
    };
    for (const auto& c : collisions) {
        std::vector<TextRow> rows;
        std::string error;
        ASSERT_TRUE(parseTextTable(c.table, rows, &error)) << error;
        PackStrings files[textpacks::kFileCount];
        EXPECT_FALSE(collectPackStrings(rows, files, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(TextPackWriter, FilesHoldFifteenPacksInTheGamesLayout) {
    PackStrings packs(textpacks::kPackCount);
    packs[2] = {"ab", "", "c"};
    packs[14] = {"xyz"};
    std::string bar, error;
    ASSERT_TRUE(buildBarFile(packs, bar, &error)) << error;
    EXPECT_EQ(u16(bar, 0), 15u);
    // A pack's size counts its text bytes with their terminators, not its count or offsets: "ab",
    // "" and "c" take 3 + 1 + 2 = 6.
    for (int p = 0; p < 15; ++p) EXPECT_EQ(u32(bar, 2 + 4 * p), p == 2 ? 6u : p == 14 ? 4u : 0u) << p;
    // The first block follows the 2-byte pack count and fifteen 4-byte sizes: 2 + 15 * 4 = 62.
    const size_t block = 62;
    EXPECT_EQ(u16(bar, block), 3u);
    EXPECT_EQ(u16(bar, block + 2), 0u);
    EXPECT_EQ(u16(bar, block + 4), 3u);
    EXPECT_EQ(u16(bar, block + 6), 4u);
    // The count and three offsets take 2 + 3 * 2 = 8 bytes. The explicit length keeps the zero
    // bytes that a plain literal would stop at.
    EXPECT_EQ(bar.substr(block + 8, 6), std::string("ab\0\0c\0", 6));
    // Pack 14 starts right behind the 8 + 6 bytes of pack 2, so the empty packs between them write
    // no block, not even a count of 0.
    EXPECT_EQ(u16(bar, block + 14), 1u);
    EXPECT_EQ(bar.substr(block + 18), std::string("xyz\0", 4));
}

TEST(TextPackWriter, PacksPastWhatSixteenBitOffsetsReachAreRefused) {
    PackStrings packs(textpacks::kPackCount);
    // 65536 bytes with terminators: the last string starts at 65535 - 9.
    packs[6] = {std::string(65525, 'a'), std::string(9, 'b')};
    std::string bar, error;
    EXPECT_TRUE(buildBarFile(packs, bar, &error)) << error;
    // The last string still starts at 65526, which fits 16 bits, but the pack now takes 65537
    // bytes. The limit is on the whole size.
    packs[6].back() += "c";
    EXPECT_FALSE(buildBarFile(packs, bar, &error));
    EXPECT_NE(error.find("General"), std::string::npos) << error;
    packs[6] = {std::string(70000, 'a'), "late"};
    EXPECT_FALSE(buildBarFile(packs, bar, &error));
    packs[6] = {std::string("a\0b", 3)};
    EXPECT_FALSE(buildBarFile(packs, bar, &error));
    EXPECT_NE(error.find("NUL"), std::string::npos) << error;
    // Texts are UTF-8: well-formed ones of every length are taken, broken ones refused.
    for (const char* good : {"plain", "caf\xC3\xA9", "\xE3\x83\xAC\xE3\x83\xBC\xE3\x82\xB9", "\xF0\x9F\x8F\x81"}) {
        packs[6] = {"ok", good};
        EXPECT_TRUE(buildBarFile(packs, bar, &error)) << good << ": " << error;
    }
    // In order: a lone continuation byte, a cut sequence, an overlong form, a surrogate, a code
    // point above U+10FFFF and a byte UTF-8 does not use.
    for (const char* broken : {"\x80", "caf\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
        packs[6] = {"ok", broken};
        EXPECT_FALSE(buildBarFile(packs, bar, &error));
        EXPECT_EQ(error, "text 1 of General is not UTF-8");
    }
}

TEST(TextPackWriter, WritesTheTenFilesFromAFolderOfTables) {
    qxtest::TempDir dir;
    std::filesystem::create_directories(dir.file("in"));
    qxtest::writeFileBytes(dir.file("in/a.tsv"), kHeader + "General\t4\tA\tOne\tUn\n");
    qxtest::writeFileBytes(dir.file("in/b.tsv"), kHeader + "General\t5\tB\tTwo\n");
    // This has no header and would fail as a table, so success below shows that it was skipped.
    qxtest::writeFileBytes(dir.file("in/notes.txt"), "not a table");
    std::string error;
    ASSERT_TRUE(writeTextPacks(dir.file("in"), dir.file("out"), &error)) << error;
    for (const char* name : textpacks::kFileNames) {
        const std::string bar = qxtest::readFileBytes(dir.file(std::string("out/") + name));
        // An assertion that stops the test, since the next line reads the bytes at 62 and 63.
        ASSERT_GT(bar.size(), 62u) << name;
        EXPECT_EQ(u16(bar, 62), 6u) << name;  // General: indexes 0..5
    }
    EXPECT_NE(qxtest::readFileBytes(dir.file("out/FR.bar")).find("Un"), std::string::npos);
    // ID.bar holds the row names instead of a language. A and B touch because their indexes 4 and
    // 5 follow each other.
    EXPECT_NE(qxtest::readFileBytes(dir.file("out/ID.bar")).find(std::string("A\0B", 3)), std::string::npos);
    // Index 5 is already used in b.tsv, so clashes are also found between tables of the folder.
    qxtest::writeFileBytes(dir.file("in/c.tsv"), kHeader + "General\t5\tC\tClash\n");
    EXPECT_FALSE(writeTextPacks(dir.file("in"), dir.file("out"), &error));
    EXPECT_FALSE(writeTextPacks(dir.file("missing.tsv"), dir.file("out"), &error));
}

} // namespace

} // namespace text_pack_writer_test
