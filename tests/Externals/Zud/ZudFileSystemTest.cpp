/*
 * Drives the archive-backed file system through its public calls on real files in a temporary
 * directory and checks the bytes that come back. The fixture tests work on one singleton, so each
 * expects to start without a search path or archive left by another. Most write an archive with
 * zipArchive, mount it, then go through openAndRead, which opens a name, reads it to the end and
 * closes it. The boolean arguments of MountArchive choose, in order, lower-case keys, keys
 * stripped of directories, and whether the archive is tried before the disk.
 */
#include "ZudTestUtil.h"

#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace zud_file_system_test {

using namespace zudfiles;
using zudtest::FileSystemTest;

namespace {

// Reads single-byte elements, so the returned count is also the number of bytes to append. The
// buffer is small so that longer contents need several reads: 27 bytes arrive as 7, 7, 7 and 6,
// and the following 0 ends the loop.
std::string readAll(zud::File* f) {
    std::string out;
    char buf[7];
    for (std::size_t n; (n = f->Read(buf, 1, sizeof buf)) > 0;) out.append(buf, n);
    return out;
}

// Mode 6 is "rb". A failed open gives the text "<null>", which keeps it apart from a file that
// opens but is empty.
std::string openAndRead(zud::FileSystem* fs, const char* name) {
    zud::File* f = fs->Open(name, 6);
    if (!f) return "<null>";
    std::string out = readAll(f);
    fs->CloseFile(f);
    return out;
}

TEST(ZudFileHooks, ModeNumbersMapToStdioModes) {
    // The position in the list is the mode number: 0 to 5 are the text modes, and adding 6 gives
    // the binary form, so 1 is "w" and 7 is "wb". Numbers outside 0 to 11 give a null pointer.
    const char* expected[] = {"r", "w", "a", "r+", "w+", "a+", "rb", "wb", "ab", "r+b", "w+b", "a+b"};
    for (int mode = 0; mode < 12; ++mode) EXPECT_STREQ(zud::OpenModeString(mode), expected[mode]) << mode;
    EXPECT_EQ(zud::OpenModeString(12), nullptr);
    EXPECT_EQ(zud::OpenModeString(-1), nullptr);
}

TEST_F(FileSystemTest, OpensPlainFilesAndRejectsUnknownModes) {
    const std::string path = m_dir.file("plain.raw");
    qxtest::writeFileBytes(path, "0123456789");
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    EXPECT_EQ(fs, zud::FileSystem::GetInstance());

    zud::File* f = fs->Open(path.c_str(), 6);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(dynamic_cast<zud::StdioFile*>(f), nullptr);
    EXPECT_EQ(static_cast<zud::StdioFile*>(f)->GetKind(), 0);
    char buf[4] = {};
    // Like fread, the result counts whole elements, not bytes: two elements of two bytes give 2
    // and fill four chars.
    EXPECT_EQ(f->Read(buf, 2, 2), 2u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // Origin 2 counts from the end and origin 1 from the current position: 10 - 2 = 8, then 8 + 1
    // = 9.
    EXPECT_EQ(f->Seek(-2, 2), 0);
    EXPECT_EQ(f->Tell(), 8);
    EXPECT_EQ(f->Seek(1, 1), 0);
    EXPECT_EQ(f->Tell(), 9);
    EXPECT_EQ(f->Seek(3, 7), 0) << "any other origin counts from the start";
    EXPECT_EQ(f->Tell(), 3);
    EXPECT_EQ(fs->CloseFile(f), 0);
    EXPECT_EQ(fs->CloseFile(nullptr), -1);

    // The file exists, so the failure comes from the mode number alone.
    EXPECT_EQ(fs->Open(path.c_str(), 12), nullptr);
    EXPECT_EQ(fs->Open(m_dir.file("missing.raw").c_str(), 6), nullptr);
    EXPECT_EQ(fs->Open(nullptr, 6), nullptr);
}

TEST_F(FileSystemTest, OnlyTheLastSearchPathPrefixesNames) {
    qxtest::writeFileBytes(m_dir.file("a.raw"), "found");
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    EXPECT_EQ(fs->AddSearchPath("/nonexistent/"), 0);
    // The path is put in front of the name as it stands, so it carries its own trailing slash.
    EXPECT_EQ(fs->AddSearchPath((m_dir.path().string() + "/").c_str()), 0);
    EXPECT_EQ(fs->AddSearchPath(nullptr), -1);
    EXPECT_EQ(openAndRead(fs, "a.raw"), "found");
    EXPECT_EQ(fs->RemoveSearchPath(), -1) << "the result is -1 in every case";
    // With the working path removed, "/nonexistent/" is the last one again and the same name no
    // longer opens.
    EXPECT_EQ(openAndRead(fs, "a.raw"), "<null>");
    EXPECT_EQ(fs->RemoveSearchPath(), -1);
    EXPECT_EQ(fs->RemoveSearchPath(), -1) << "nothing left to remove";
}

TEST_F(FileSystemTest, MountingAMissingArchiveFailsAndClearsArchiveFirst) {
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    const std::string path = m_dir.file("bank.bin");
    qxtest::writeFileBytes(path, zipArchive({{"a.raw", "A"}}));
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, true, true), 0);
    EXPECT_TRUE(fs->IsArchiveFirst());
    // Archive-first is asked for here too, but a failed mount leaves it off: with no index there
    // is nothing to try first.
    EXPECT_EQ(fs->MountArchive(m_dir.file("missing.bin").c_str(), true, true, true), -1);
    EXPECT_EQ(fs->GetArchive(), nullptr);
    EXPECT_FALSE(fs->IsArchiveFirst());
    EXPECT_EQ(openAndRead(fs, "a.raw"), "<null>") << "the old archive is gone too";
}

TEST_F(FileSystemTest, StrippedLowerCaseNamesFindMembersInAnyDirectory) {
    const std::string path = m_dir.file("bank.bin");
    qxtest::writeFileBytes(path, zipArchive({{"sfx/cars/Engine.WAV", "engine bytes"}, {"Top.raw", "top"}}));
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, true, true), 0);

    const auto& members = fs->GetArchive()->GetMembers();
    // The key is the stripped, lower-case name, while the entry keeps the original spelling and
    // the directory without its trailing slash.
    ASSERT_EQ(members.count("engine.wav"), 1u);
    EXPECT_EQ(members.at("engine.wav").fullName, "sfx/cars/Engine.WAV");
    EXPECT_EQ(members.at("engine.wav").directory, "sfx/cars");

    // A requested name goes through the same reduction as the keys, with both slash kinds taken as
    // separators, so "c:\bank\engine.wav" becomes "engine.wav". The match is on the whole name,
    // which is why "engine.wave" finds nothing.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"ENGINE.wav", "engine bytes"},         {"other/dir/Engine.Wav", "engine bytes"},
        {"c:\\bank\\engine.wav", "engine bytes"}, {"top.raw", "top"},
        {"engine.wave", "<null>"},
    };
    for (const auto& c : cases) EXPECT_EQ(openAndRead(fs, c.name), c.expected) << c.name;

    zud::File* f = fs->Open("engine.wav", 6);
    // The class and the kind number tell the two sources apart: 1 for a member, 0 for a plain
    // file.
    ASSERT_NE(dynamic_cast<zud::ArchiveEntryFile*>(f), nullptr);
    EXPECT_EQ(static_cast<zud::ArchiveEntryFile*>(f)->GetKind(), 1);
    fs->CloseFile(f);
}

TEST_F(FileSystemTest, KeysKeepDirectoriesAndCaseWhenAsked) {
    const std::string path = m_dir.file("bank.bin");
    qxtest::writeFileBytes(path, zipArchive({{"Dir/Name.raw", "x"}}));
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    // With both reductions off, only the exact spelling stored in the archive matches.
    ASSERT_EQ(fs->MountArchive(path.c_str(), false, false, true), 0);
    EXPECT_EQ(openAndRead(fs, "Dir/Name.raw"), "x");
    EXPECT_EQ(openAndRead(fs, "dir/name.raw"), "<null>");
    EXPECT_EQ(openAndRead(fs, "Name.raw"), "<null>");

    // Mounting the same file again rebuilds the keys under the new flags: case no longer matters,
    // but the directory is still part of the name.
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, false, true), 0);
    EXPECT_EQ(openAndRead(fs, "DIR/NAME.RAW"), "x");
    EXPECT_EQ(openAndRead(fs, "name.raw"), "<null>");
}

TEST_F(FileSystemTest, IndexHandlesSignaturesDescriptorsExtrasAndDuplicates) {
    ZipMember own{"own.raw", "own signature"};
    // This record differs from the others by its signature and must still be indexed beside them.
    own.signature = 0x05044C51;
    ZipMember described{"described.raw", "sizes after the extra field"};
    described.descriptor = true;
    // The 11 extra bytes lie between the name and the data. A wrong record length would garble
    // this member and also lose the one behind it, so "dup.raw" would then read "first".
    described.extra = "EXTRA-FIELD";
    const std::string path = m_dir.file("bank.bin");
    qxtest::writeFileBytes(path, zipArchive({own, {"a/dup.raw", "first"}, described, {"b/DUP.raw", "second"}}));
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, true, true), 0);
    // Four records give three keys, because "a/dup.raw" and "b/DUP.raw" both reduce to "dup.raw".
    EXPECT_EQ(fs->GetArchive()->GetMembers().size(), 3u);
    EXPECT_EQ(openAndRead(fs, "own.raw"), "own signature");
    EXPECT_EQ(openAndRead(fs, "described.raw"), "sizes after the extra field");
    EXPECT_EQ(openAndRead(fs, "dup.raw"), "second") << "a later member with the same key replaces the earlier";
}

TEST_F(FileSystemTest, OwnSignatureAtTheStartIsIndexedLikeZip) {
    ZipMember first{"first.raw", "1"};
    // The differing signature now opens the file, so mounting must accept it as the first record
    // and not just after an ordinary one.
    first.signature = 0x05044C51;
    const std::string path = m_dir.file("bank.bin");
    qxtest::writeFileBytes(path, zipArchive({first, {"second.raw", "22"}}));
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, true, true), 0);
    EXPECT_EQ(openAndRead(fs, "first.raw"), "1");
    EXPECT_EQ(openAndRead(fs, "second.raw"), "22");
}

TEST_F(FileSystemTest, DeflatedMembersAreListedButFallBackToTheFileSystem) {
    ZipMember packed{"packed.raw", "compressed?"};
    // Method 8 marks the member as deflated in the ZIP format. Just this field matters, since the
    // bytes are never unpacked.
    packed.method = 8;
    const std::string path = m_dir.file("bank.bin");
    qxtest::writeFileBytes(path, zipArchive({packed}));
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, true, true), 0);
    EXPECT_EQ(fs->GetArchive()->GetMembers().count("packed.raw"), 1u);
    // Find refuses the member although the index lists it, so Open goes on to the disk even with
    // the archive first.
    EXPECT_FALSE(fs->GetArchive()->Find("packed.raw", nullptr, nullptr));
    EXPECT_EQ(openAndRead(fs, "packed.raw"), "<null>");

    qxtest::writeFileBytes(m_dir.file("packed.raw"), "from disk");
    // The search path can be added after mounting; the name that failed above now resolves to the
    // file in the temporary directory.
    fs->AddSearchPath((m_dir.path().string() + "/").c_str());
    EXPECT_EQ(openAndRead(fs, "packed.raw"), "from disk");
}

TEST_F(FileSystemTest, ArchiveFirstDecidesWhichCopyWins) {
    const std::string path = m_dir.file("bank.bin");
    qxtest::writeFileBytes(path, zipArchive({{"both.raw", "archive"}, {"only.raw", "archive only"}}));
    qxtest::writeFileBytes(m_dir.file("both.raw"), "disk");
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    fs->AddSearchPath((m_dir.path().string() + "/").c_str());
    // The archive's own path goes through the search path too.
    ASSERT_EQ(fs->MountArchive("bank.bin", true, true, true), 0);
    EXPECT_EQ(openAndRead(fs, "both.raw"), "archive");
    // The same archive mounted with the last flag off reverses the order, so the disk copy now
    // hides the member.
    ASSERT_EQ(fs->MountArchive("bank.bin", true, true, false), 0);
    EXPECT_EQ(openAndRead(fs, "both.raw"), "disk");
    EXPECT_EQ(openAndRead(fs, "only.raw"), "archive only") << "the archive is tried when the disk has nothing";
}

TEST_F(FileSystemTest, DamagedArchiveKeepsTheMembersBeforeTheDamage) {
    const std::string path = m_dir.file("bank.bin");
    // The second argument false ends the first archive with its member's data, so the garbage
    // stands where the next record would begin. The index stops there without looking for a later
    // record, and the mount still succeeds with what it has.
    qxtest::writeFileBytes(path, zipArchive({{"ok.raw", "fine"}}, false) + "garbage" + zipArchive({{"lost.raw", "x"}}));
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, true, true), 0);
    EXPECT_EQ(openAndRead(fs, "ok.raw"), "fine");
    EXPECT_EQ(openAndRead(fs, "lost.raw"), "<null>");
}

TEST_F(FileSystemTest, RejectsMemberLargerThanArchive) {
    std::string bytes = zipArchive({{"ok.raw", "fine"}, {"big.raw", "0123456789"}}, false);
    // The record still declares 10 bytes but only 6 are left, so it is kept out of the index while
    // the mount itself succeeds.
    bytes.resize(bytes.size() - 4); // the second member's data is cut short
    const std::string path = m_dir.file("bank.bin");
    qxtest::writeFileBytes(path, bytes);
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, true, true), 0);
    EXPECT_EQ(openAndRead(fs, "ok.raw"), "fine");
    EXPECT_EQ(fs->GetArchive()->GetMembers().count("big.raw"), 0u);
}

TEST_F(FileSystemTest, RejectsStoredMemberReportingMoreBytesThanItHolds) {
    // Offset 22 is the low byte of the uncompressed size in the first local header. The stored
    // size before it stays 4, so the index still finds the next record; the mismatch is caught
    // when the member is opened.
    std::string bytes = zipArchive({{"short.raw", "abcd"}, {"next.raw", "secret"}}, false);
    // Uncompressed size 4 -> 20: reading it would run into the next record.
    bytes[22] = 20;
    const std::string path = m_dir.file("bank.bin");
    qxtest::writeFileBytes(path, bytes);
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, true, true), 0);
    EXPECT_EQ(fs->GetArchive()->GetMembers().count("short.raw"), 1u);
    EXPECT_EQ(openAndRead(fs, "short.raw"), "<null>");
    EXPECT_EQ(openAndRead(fs, "next.raw"), "secret");
}

TEST_F(FileSystemTest, SkipsMembersWithOverlongNames) {
    const std::string longName(1500, 'n');
    const std::string path = m_dir.file("bank.bin");
    // Skipping must still step over the long name and its data, or "after.raw" would not be found.
    qxtest::writeFileBytes(path, zipArchive({{longName, "long"}, {"after.raw", "after"}}));
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, true, true), 0);
    EXPECT_EQ(fs->GetArchive()->GetMembers().size(), 1u);
    EXPECT_EQ(openAndRead(fs, "after.raw"), "after");
}

TEST_F(FileSystemTest, WritingModesNeverTouchTheArchive) {
    const std::string path = m_dir.file("bank.bin");
    const std::string archive = zipArchive({{"member.raw", "member"}});
    qxtest::writeFileBytes(path, archive);
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    fs->AddSearchPath((m_dir.path().string() + "/").c_str());
    ASSERT_EQ(fs->MountArchive("bank.bin", true, true, true), 0);
    // Mode 7 is "wb". The archive is first and holds this very name, yet the open goes to the
    // disk, and the search path puts the new file in the temporary directory.
    zud::File* f = fs->Open("member.raw", 7);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(dynamic_cast<zud::StdioFile*>(f), nullptr) << "a new file on disk, not the member";
    fs->CloseFile(f);
    EXPECT_EQ(qxtest::readFileBytes(path), archive);
}

TEST_F(FileSystemTest, MemberReadsAndSeeksStayInsideTheMember) {
    const std::string path = m_dir.file("bank.bin");
    // The neighbours hold recognisable text, so a read that left the member on either side would
    // show in the results.
    qxtest::writeFileBytes(path, zipArchive({{"before.raw", "BEFORE"}, {"m.raw", "0123456789"}, {"after.raw", "AFTER"}}));
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, true, true), 0);
    zud::File* f = fs->Open("m.raw", 6);
    ASSERT_NE(f, nullptr);
    char buf[32] = {};

    EXPECT_EQ(f->Read(buf, 4, 2), 2u);
    EXPECT_EQ(std::string(buf, 8), "01234567");
    // The refused read does not move the position either: it stays at 8, and the next read still
    // gets "89".
    EXPECT_EQ(f->Read(buf, 4, 2), 0u) << "only two bytes left: no whole element";
    EXPECT_EQ(f->Read(buf, 1, 20), 2u) << "cut at the member's end";
    EXPECT_EQ(std::string(buf, 2), "89");

    struct SeekCase {
        long offset;
        int origin;
        int result;
        long position;
    };
    // The rows run in order and each starts where the last one ended. From 4, an offset of -5
    // fails and Tell gives -1; a target past the end, such as 11, fails but leaves the position at
    // 10. An unknown origin fails and leaves the position alone, unlike a plain file, where it
    // counts from the start.
    const SeekCase cases[] = {
        {0, 2, 0, 10},  {-1, 2, 0, 9},  {3, 0, 0, 3},    {2, 1, 0, 5},    {11, 0, -1, 10},
        {4, 0, 0, 4},   {-5, 1, -1, -1}, {1, 2, -1, 10}, {6, 0, 0, 6},    {2, 9, -1, 6},
    };
    for (const SeekCase& c : cases) {
        EXPECT_EQ(f->Seek(c.offset, c.origin), c.result) << c.offset << "," << c.origin;
        EXPECT_EQ(f->Tell(), c.position) << c.offset << "," << c.origin;
    }
    EXPECT_EQ(f->Seek(0, 2), 0);
    EXPECT_EQ(f->Read(buf, 1, 5), 0u) << "at the end nothing is read";
    // The position is 10 here, so the target lies below the member's start; the read after it must
    // not return bytes of "before.raw".
    EXPECT_EQ(f->Seek(-20, 1), -1);
    EXPECT_EQ(f->Read(buf, 1, 30), 0u) << "a failed seek below the start reads nothing";
    EXPECT_EQ(f->Write("x", 1, 1), 0u);
    fs->CloseFile(f);
}

TEST_F(FileSystemTest, MembersOpenedTwiceReadIndependently) {
    const std::string path = m_dir.file("bank.bin");
    qxtest::writeFileBytes(path, zipArchive({{"m.raw", "abcdef"}}));
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(path.c_str(), true, true, true), 0);
    zud::File* a = fs->Open("m.raw", 6);
    zud::File* b = fs->Open("m.raw", 6);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->GetHandle(), b->GetHandle());
    char x[3] = {}, y[2] = {};
    a->Read(x, 1, 3);
    b->Read(y, 1, 2);
    // The reads are interleaved on purpose: with a shared position, three and two bytes would
    // already be gone and this read would give "f" instead of "d".
    a->Read(x, 1, 1);
    EXPECT_EQ(std::string(x, 1), "d");
    EXPECT_EQ(std::string(y, 2), "ab");
    fs->CloseFile(a);
    fs->CloseFile(b);
}

TEST_F(FileSystemTest, MountingAgainReplacesTheIndex) {
    qxtest::writeFileBytes(m_dir.file("one.bin"), zipArchive({{"one.raw", "1"}}));
    qxtest::writeFileBytes(m_dir.file("two.bin"), zipArchive({{"two.raw", "2"}}));
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(m_dir.file("one.bin").c_str(), true, true, true), 0);
    // No unmount is needed in between; the second index takes the place of the first and is not
    // merged with it.
    ASSERT_EQ(fs->MountArchive(m_dir.file("two.bin").c_str(), true, true, true), 0);
    EXPECT_EQ(openAndRead(fs, "one.raw"), "<null>");
    EXPECT_EQ(openAndRead(fs, "two.raw"), "2");
}

} // namespace

}  // namespace zud_file_system_test
