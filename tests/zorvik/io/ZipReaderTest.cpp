/*
 * Tests the zip reader on archives built in memory, some with header values made wrong on purpose.
 * A reader scans an archive into a sorted entry list at construction, and the tests then look
 * names up, open members and compare the bytes read. Recording loggers are set up before the
 * reader, so that messages from the scan are caught as well as those from opening. Later tests
 * share one archive between open members and threads, and compare scans through different kinds of
 * file, with a plain seek-and-read file as the reference.
 */
#include "CZipReader.h"
#include "IoTestSupport.h"
#include "ZipBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace zip_reader_test {

using namespace zorvik;
using namespace qxtest::io;
using qxtools::ZipMemberEntry;

namespace {

// Builds the archive bytes and fails the running test, with the builder's message, if that does
// not work. Passing false for central leaves the central directory out, so a reader has just the
// local headers to go by.
std::string zipOf(const std::vector<ZipMemberEntry>& members, bool central = true) {
    std::string bytes;
    std::string error;
    EXPECT_TRUE(qxtools::buildZip(members, bytes, &error, central)) << error;
    return bytes;
}

// Keeps the archive bytes alive as long as the reader.
struct ZipFixture {
    // Declared before the reader so that it is destroyed after it. Swapping the two members would
    // let the bytes go while the reader still exists.
    std::string bytes;
    Ref<io::CZipReader> reader;
    ZipFixture(std::string b, bool ignoreCase = true, bool ignorePaths = true, u32 concurrent = 0,
               const char* name = "archive.zip")
        : bytes(std::move(b)) {
        // This must use the member and not the parameter b, which has been moved from by now. The
        // local file handle is released when the constructor ends, and the reader goes on with its
        // own hold on the file.
        auto file = memoryFile(bytes, name);
        reader = adopt(new io::CZipReader(file.get(), ignoreCase, ignorePaths, concurrent));
    }
    std::string read(const char* name) const { return readAll(adopt(reader->openFile(name))); }
};

std::string text(size_t n, char first) {
    std::string s;
    // The pattern repeats after 23 bytes, since 7 and 23 share no factor, so it deflates well.
    // From 'a' it runs a, h, o, v, f and stays within 'a' to 'w'; from 's' or 'z' some bytes pass
    // 127, which also exercises values outside ASCII.
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(first + (i * 7) % 23));
    return s;
}

// A file that reads only at its position: offset reads go through seek and read.
class SequentialFile : public io::IReadFile {
public:
    explicit SequentialFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    s32 read(void* buffer, u32 sizeToRead) override {
        // Clamped to what is left, so a read across the end is short and a read at the end returns
        // 0. seek keeps m_pos within the size, so the subtraction cannot wrap.
        const size_t n = std::min<size_t>(sizeToRead, m_bytes.size() - m_pos);
        std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<s32>(n);
    }
    using io::IReadFile::readAsync;
    // Refusing offset reads pushes the reader onto seek and read, which makes this file the
    // reference for the scan tests below.
    bool readAsync(void*, u32, s32, io::ReadAsyncCallback, void*) override { return false; }
    bool seek(s32 finalPos, bool relativeMovement) override {
        // Summed in 64 bits, so a large relative move cannot overflow before the range check. A
        // target equal to the size is allowed and gives empty reads.
        const s64 to = relativeMovement ? static_cast<s64>(m_pos) + finalPos : finalPos;
        if (to < 0 || to > static_cast<s64>(m_bytes.size())) return false;
        m_pos = static_cast<size_t>(to);
        return true;
    }
    io::IReadFile* clone(bool keepPosition) override {
        auto* copy = new SequentialFile(m_bytes);
        if (keepPosition) copy->m_pos = m_pos;
        return copy;
    }
    s32 getSize() const override { return static_cast<s32>(m_bytes.size()); }
    s32 getPos() const override { return static_cast<s32>(m_pos); }
    const char* getPathName() const override { return "sequential.zip"; }
    const char* getFileName() const override { return "sequential.zip"; }

private:
    std::string m_bytes;
    size_t m_pos = 0;
};

} // namespace

TEST(ZipReader, NameLookupFollowsIgnoreCaseAndIgnorePaths) {
    const std::string archive = zipOf({{"Folder/UPPER.TXT", "upper"}, {"lower.txt", "lower"}});
    struct Case {
        bool ignoreCase, ignorePaths;
        const char* name;
        bool found;
    };
    // With paths ignored, the folders of the requested name are cut as well, so
    // "other/dir/Upper.Txt" and "c:\\x\\LOWER.TXT" still match. With paths kept, "upper.txt" fails
    // because the entry is Folder/UPPER.TXT. findFile and openFile must agree in each row.
    const Case cases[] = {
        {true, true, "upper.txt", true},         {true, true, "UPPER.txt", true},
        {true, true, "other/dir/Upper.Txt", true}, {true, true, "c:\\x\\LOWER.TXT", true},
        {true, true, "lower.txt", true},         {true, false, "folder/upper.txt", true},
        {true, false, "FOLDER/Upper.txt", true}, {true, false, "upper.txt", false},
        {false, false, "Folder/UPPER.TXT", true}, {false, false, "folder/upper.txt", false},
        {false, true, "UPPER.TXT", true},        {false, true, "upper.txt", false},
        {true, true, "missing.txt", false},      {true, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.ignoreCase ? " ignore-case" : "") + (c.ignorePaths ? " ignore-paths" : ""));
        ZipFixture zip(archive, c.ignoreCase, c.ignorePaths);
        EXPECT_EQ(zip.reader->findFile(c.name) >= 0, c.found);
        auto file = adopt(zip.reader->openFile(c.name));
        EXPECT_EQ(file != nullptr, c.found);
    }
    {
        qxtest::RecordingLogger log;
        ZipFixture zip(archive);
        EXPECT_EQ(zip.reader->openFile("absent.txt"), nullptr);
        EXPECT_TRUE(log.lines().empty()) << "nothing is logged for a name not found";
    }
}

TEST(ZipReader, SameFileNameInTwoFoldersReachesOnlyOne) {
    ZipFixture zip(zipOf({{"a/same.txt", "first"}, {"b/same.txt", "second"}}));
    // Both entries stay in the list although they share the lookup name. Which one a lookup
    // reaches is left open; the rule is that the path in "b/same.txt" is cut, so it must give the
    // same member as the bare name.
    EXPECT_EQ(zip.reader->getFileCount(), 2);
    const std::string got = zip.read("same.txt");
    EXPECT_TRUE(got == "first" || got == "second");
    EXPECT_EQ(zip.read("b/same.txt"), got);
}

TEST(ZipReader, EntriesAreSortedAndKeepTheirNames) {
    ZipFixture zip(zipOf({{"Zeta/B.bin", "b"}, {"a.bin", "a"}, {"dir/c.bin", "c"}}), true, true);
    ASSERT_EQ(zip.reader->getFileCount(), 3);
    // Order follows the simple name: b.bin comes second although its folder zeta would sort last.
    // Ignoring case also lowercases the stored names, so Zeta/B.bin is reported as zeta/b.bin.
    EXPECT_EQ(zip.reader->getEntry(0).simpleName, "a.bin");
    EXPECT_EQ(zip.reader->getEntry(1).simpleName, "b.bin");
    EXPECT_EQ(zip.reader->getEntry(1).fullName, "zeta/b.bin");
    EXPECT_EQ(zip.reader->getEntry(1).path, "zeta/");
    EXPECT_EQ(zip.reader->getEntry(2).simpleName, "c.bin");
}

TEST(ZipReader, OpensStoredAndDeflatedMembersWithTheirNames) {
    // Above 65535 bytes, so a size held in 16 bits anywhere on the way would cut the data short.
    const std::string big = text(70000, 'a');
    ZipFixture zip(zipOf({{"pack/Stored.bin", "stored bytes"}, {"pack/Deflated.bin", big, true}}), true, true, 0,
                   "textures.zip");
    auto stored = adopt(zip.reader->openFile("stored.bin"));
    ASSERT_TRUE(stored);
    // A stored member is read straight out of the archive, while a deflated one is unpacked into a
    // memory file first. That is why the two differ here and in the names they report.
    EXPECT_FALSE(stored->isMemoryFile());
    EXPECT_STREQ(stored->getPathName(), "stored.bin");
    EXPECT_STREQ(stored->getFileName(), "textures.zip/stored.bin") << "a temporary reader names the archive";
    EXPECT_EQ(readAll(stored), "stored bytes");

    auto deflated = adopt(zip.reader->openFile("deflated.bin"));
    ASSERT_TRUE(deflated);
    EXPECT_TRUE(deflated->isMemoryFile());
    EXPECT_STREQ(deflated->getFileName(), "pack/deflated.bin");
    EXPECT_EQ(readAll(deflated), big);

    zip.reader->setMounted(true);
    auto mounted = adopt(zip.reader->openFile("stored.bin"));
    EXPECT_STREQ(mounted->getFileName(), "stored.bin") << "a mounted archive's member is named by its simple name";
}

TEST(ZipReader, BrokenMembersFailWithALogLine) {
    struct Case {
        const char* what;
        ZipMemberEntry member;
        const char* logText;
    };
    // Method 12 is neither stored (0) nor deflate (8), the two methods that the reader opens in
    // these tests.
    ZipMemberEntry method12{"odd.bin", "payload", false, false, true, 12};
    ZipMemberEntry smallSize{"small.bin", text(3000, 'a'), true};
    // The sizes claimed here and below disagree with the 3000 bytes the data unpacks to. 100 is
    // too small to hold them and 3500 is never filled; both must fail instead of giving a cut or
    // padded file.
    smallSize.localUncompressedSize = 100;
    ZipMemberEntry largeSize{"large.bin", text(3000, 'a'), true};
    largeSize.localUncompressedSize = 3500;
    ZipMemberEntry hugeSize{"huge.bin", text(300, 'a'), true};
    // Deflate expands by at most about 1032 to 1, so data for 300 bytes cannot come near this
    // size. The log text shows that the size itself is refused, before it is treated as a
    // decompression error.
    hugeSize.localUncompressedSize = 0x7FFFFFF0;
    ZipMemberEntry storedTooLong{"long.bin", "12345"};
    // Five bytes are held but 1000 are claimed. The data starts at 30 + 8 = 38 in an archive of 43
    // bytes, so the window would end at 1038.
    storedTooLong.localUncompressedSize = 1000;
    const Case cases[] = {
        {"unsupported method", method12, "file has unsupported compression method."},
        {"uncompressed size smaller than the data", smallSize, "Error decompressing"},
        {"uncompressed size larger than the data", largeSize, "Error decompressing"},
        {"size deflate can't reach", hugeSize, "Zip member size is out of range"},
        {"stored window past the archive end", storedTooLong, "Zip member runs past the end of the archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qxtest::RecordingLogger log;
        // Built without a central directory, so the altered local headers are the only source for
        // sizes and method. The scan still lists the member, and the failure comes when it is
        // opened.
        ZipFixture zip(zipOf({c.member}, false));
        ASSERT_EQ(zip.reader->getFileCount(), 1);
        EXPECT_EQ(zip.reader->openFile(c.member.name.c_str()), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, c.logText);
        EXPECT_EQ(log.lines()[0].hint, c.member.name);
        EXPECT_EQ(log.lines()[0].level, 3);
    }
}

TEST(ZipReader, TruncatedArchiveKeepsTheMembersBeforeTheCut) {
    const std::string full = zipOf({{"first.txt", "complete"}, {"second.bin", text(5000, 'b')}}, false);
    // The cuts take the last data byte of the second member, all but 1000 of its 5000 bytes, and
    // part of its header. For the last one, the first member takes 30 + 9 + 8 = 47 bytes, which
    // leaves 20 of the 30 header bytes that follow.
    for (size_t cut : {full.size() - 1, full.size() - 4000, static_cast<size_t>(30 + 9 + 8 + 20)}) {
        SCOPED_TRACE(cut);
        qxtest::RecordingLogger log;
        ZipFixture zip(full.substr(0, cut));
        EXPECT_EQ(zip.reader->getFileCount(), 1);
        EXPECT_EQ(zip.read("first.txt"), "complete");
        EXPECT_TRUE(log.contains("Zip member runs past the end of the archive"));
    }
    ZipMemberEntry oversized{"big.bin", "tiny"};
    // Read as a signed 32-bit number this would be -256 and would move the scan backwards. Taken
    // as unsigned it lies far past the end, so the member is dropped and logged once, and ok.txt
    // remains.
    oversized.localCompressedSize = 0xFFFFFF00u;
    qxtest::RecordingLogger log;
    ZipFixture zip(zipOf({{"ok.txt", "ok"}, oversized}));
    EXPECT_EQ(zip.reader->getFileCount(), 1);
    EXPECT_EQ(log.count("Zip member runs past the end of the archive"), 1);
}

TEST(ZipReader, DataDescriptorMembersAreFoundThroughTheCentralDirectory) {
    const std::string payload = text(4000, 'd');
    // With a data descriptor the sizes follow the data, so the local header cannot tell where the
    // member ends. The central directory supplies them, which also lets the scan get past to
    // after.txt.
    ZipMemberEntry deflated{"streamed.bin", payload, true, true, true};
    ZipMemberEntry stored{"plain.txt", "stored with descriptor", false, true, false};
    ZipFixture zip(zipOf({deflated, stored, {"after.txt", "after"}}));
    ASSERT_EQ(zip.reader->getFileCount(), 3);
    EXPECT_EQ(zip.read("streamed.bin"), payload);
    EXPECT_EQ(zip.read("plain.txt"), "stored with descriptor");
    EXPECT_EQ(zip.read("after.txt"), "after");

    qxtest::RecordingLogger log;
    ZipFixture noDirectory(zipOf({{"before.txt", "before"}, deflated, {"after.txt", "after"}}, false));
    // Without the directory the length of the streamed member is unknown, so the scan has no way
    // to the next header. What came before it stays usable, and after.txt is lost with it.
    EXPECT_EQ(noDirectory.reader->getFileCount(), 1);
    EXPECT_EQ(noDirectory.read("before.txt"), "before");
    EXPECT_TRUE(log.contains("Zip member with a data descriptor is not in the central directory"));
}

TEST(ZipReader, NameLengthsAboveSignedRangeAreReadUnsigned) {
    // As a signed 16-bit number the name length 40004 would be -25532, and the extra field's 40000
    // would be -25536. Either would misplace the data position, so both members are read back in
    // full.
    const std::string longName = std::string(40000, 'n') + ".txt";
    ZipMemberEntry withExtra{"extra.txt", "after extra"};
    withExtra.extra = std::string(40000, 'x');
    ZipFixture zip(zipOf({{longName, "long"}, withExtra}));
    ASSERT_EQ(zip.reader->getFileCount(), 2);
    EXPECT_EQ(zip.read(longName.c_str()), "long");
    EXPECT_EQ(zip.read("extra.txt"), "after extra");
}

TEST(ZipReader, NotAZipGivesAnEmptyReader) {
    // Empty input, input shorter than the four-byte signature, and text without one all give a
    // reader with no entries, on which openFile can still be called.
    for (const std::string& bytes : {std::string(), std::string("PK"), std::string("not a zip at all, just text")}) {
        ZipFixture zip(bytes);
        EXPECT_EQ(zip.reader->getFileCount(), 0);
        EXPECT_EQ(zip.reader->openFile("anything"), nullptr);
    }
    auto reader = adopt(new io::CZipReader("/no/such/archive.zip", true, true, 0));
    EXPECT_EQ(reader->getFileCount(), 0);
    EXPECT_EQ(reader->getArchiveFile(), nullptr);
}

TEST(ZipReader, IsZipFileKeepsThePosition) {
    const std::string zip = zipOf({{"a", "b"}});
    auto file = memoryFile(zip);
    file->seek(0);
    EXPECT_TRUE(io::isZipFile(file.get()));
    EXPECT_EQ(file->getPos(), 0);
    // The signature is checked at the current position and not at the start of the file, so from
    // offset 3 the same archive is no match. The position must be put back after a failed check
    // too, since callers go on reading from there.
    file->seek(3);
    EXPECT_FALSE(io::isZipFile(file.get()));
    EXPECT_EQ(file->getPos(), 3);
    const std::string three = "PK\3";
    EXPECT_FALSE(io::isZipFile(memoryFile(three).get()));
    EXPECT_FALSE(io::isZipFile(nullptr));
}

TEST(ZipReader, ConcurrentReadersGetPoolHandlesAndTrimKeepsThoseInUse) {
    ZipFixture zip(zipOf({{"member.bin", "shared member"}}), true, true, 3);
    auto first = adopt(zip.reader->openFile("member.bin"));
    // The pool counts the extra handles and not the archive file, so three open members need a
    // pool of two. Each handle has its own position, which lets all three be read without
    // disturbing one another.
    EXPECT_EQ(zip.reader->getPoolSize(), 0) << "the first uses the archive file";
    auto second = adopt(zip.reader->openFile("member.bin"));
    auto third = adopt(zip.reader->openFile("member.bin"));
    EXPECT_EQ(zip.reader->getPoolSize(), 2);
    EXPECT_EQ(zip.reader->getOpenStoredCount(), 3u);
    EXPECT_EQ(zip.reader->trimReaders(), 0);
    for (auto* f : {first.get(), second.get(), third.get()}) EXPECT_EQ(readAll(f), "shared member");

    // Both pool handles are now spare, yet trimming keeps them while so few members are open. The
    // next two opens must take these handles and not add to the pool.
    third.reset();
    second.reset();
    EXPECT_EQ(zip.reader->getOpenStoredCount(), 1u);
    EXPECT_EQ(zip.reader->trimReaders(), 0) << "one member open is below the trim count";
    EXPECT_EQ(zip.reader->getPoolSize(), 2);

    auto again = adopt(zip.reader->openFile("member.bin"));
    auto more = adopt(zip.reader->openFile("member.bin"));
    EXPECT_EQ(zip.reader->getPoolSize(), 2) << "spare handles are reused";
    EXPECT_EQ(zip.reader->trimReaders(), 0);
    EXPECT_EQ(readAll(more), "shared member");
}

TEST(ZipReader, OutOfOrderClosesAndTrimsStayInBounds) {
    ZipFixture zip(zipOf({{"m.bin", "data"}}), true, true, 4);
    std::vector<Ref<io::IReadFile>> open;
    for (int i = 0; i < 4; ++i) open.push_back(adopt(zip.reader->openFile("m.bin")));
    // Closing a member from the middle leaves a spare handle between ones in use. Trimming must
    // remove that one and leave the handles of the three open members alone, which the reads
    // further down confirm.
    open[1].reset();
    EXPECT_EQ(zip.reader->trimReaders(), 1);
    // Now the first member opened is closed along with the last, so the set in use no longer
    // matches the order of opening. A member opened at this point must still get a working handle.
    open[0].reset();
    open[3].reset();
    open.push_back(adopt(zip.reader->openFile("m.bin")));
    for (auto& f : open)
        if (f) EXPECT_EQ(readAll(f), "data");
    // Drops the remaining members in one go; the open count has to come back to exactly zero,
    // without wrapping below it.
    open.clear();
    EXPECT_EQ(zip.reader->getOpenStoredCount(), 0u);
}

TEST(ZipReader, WorkerAndMainThreadReadOneArchiveAtOnce) {
    qxtest::TempDir dir;
    const std::string storedData = text(200000, 's');
    const std::string deflatedData = text(50000, 'z');
    qxtest::writeFileBytes(dir.file("shared.zip"), zipOf({{"stored.bin", storedData}, {"deflated.bin", deflatedData, true}}));
    auto reader = adopt(new io::CZipReader(dir.file("shared.zip").c_str(), true, true, 1));
    ASSERT_EQ(reader->getFileCount(), 2);
    // With concurrent readers the first stored member reads through the archive file itself,
    // which deflated opens on the main thread read too.
    auto stored = adopt(reader->openFile("stored.bin"));
    ASSERT_TRUE(stored);

    // Both threads count mismatches here, and the total is checked after the join. The worker
    // touches just the stored member, while the main thread makes all the calls on the reader.
    std::atomic<int> bad{0};
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i) {
            // Each round rewinds and reads the whole member again, so its reads keep overlapping
            // with the deflated opens. If either side relied on the shared file's position, the
            // other could move it between a seek and a read.
            stored->seek(0);
            if (readAll(stored) != storedData) ++bad;
        }
    });
    for (int i = 0; i < 20; ++i)
        if (readAll(adopt(reader->openFile("deflated.bin"))) != deflatedData) ++bad;
    worker.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(ZipReader, StoredMembersWithoutConcurrentReadersShareTheOpenArchive) {
    qxtest::TempDir dir;
    const std::string first = text(5000, 'a');
    const std::string second = text(7000, 'k');
    qxtest::writeFileBytes(dir.file("plain.zip"), zipOf({{"first.bin", first}, {"second.bin", second}}));
    auto reader = adopt(new io::CZipReader(dir.file("plain.zip").c_str(), true, true, 0));
    ASSERT_EQ(reader->getFileCount(), 2);
    // Members read through the handle opened at construction, not by opening the file again.
    std::remove(dir.file("plain.zip").c_str());
    // On POSIX systems a removed file stays readable through a handle that is already open, so
    // these opens work only if no path is opened again.
    auto a = adopt(reader->openFile("first.bin"));
    auto b = adopt(reader->openFile("second.bin"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    // The members are read after the reader is gone, so each must keep the archive file alive by
    // itself.
    reader.reset();
    // Two open windows on one handle keep their own positions.
    std::string readA, readB;
    // 333 divides neither size: 5000 is 15 reads plus 5 bytes and 7000 is 21 reads plus 7. Both
    // members therefore end in a short read, and the second goes on after the first is finished.
    char buffer[333];
    for (bool more = true; more;) {
        const s32 n = a->read(buffer, sizeof buffer);
        if (n > 0) readA.append(buffer, static_cast<size_t>(n));
        const s32 m = b->read(buffer, sizeof buffer);
        if (m > 0) readB.append(buffer, static_cast<size_t>(m));
        more = n > 0 || m > 0;
    }
    EXPECT_EQ(readA, first);
    EXPECT_EQ(readB, second);
}

TEST(ZipReader, ScanFindsTheSameMembersThroughOffsetReadsAndThroughThePosition) {
    // Small members whose headers come in one read, long skips, names across read borders,
    // a name longer than any read, a data descriptor.
    std::vector<ZipMemberEntry> members;
    for (int i = 0; i < 150; ++i) {
        // Name lengths vary with i, and the number at the end keeps the names distinct. For i = 1
        // this gives "dir1/", fourteen times 'b' and "1", which the header cut below searches for.
        const std::string name = "dir" + std::to_string(i % 7) + "/" + std::string(1 + (i * 13) % 90, 'a' + i % 26) +
                                 std::to_string(i);
        // Each 17th member has 9000 bytes or more, so the scan has to skip a long way; the others
        // stay below 1900, so several headers can lie close together.
        const size_t size = i % 17 == 0 ? 9000 + static_cast<size_t>(i) * 50 : static_cast<size_t>(i * 211) % 1900;
        members.push_back({name, text(size, static_cast<char>('a' + i % 20))});
        if (i == 60) members.push_back({std::string(40000, 'n') + ".txt", "long name"});
        if (i == 90) members.push_back({"streamed.bin", text(3000, 's'), false, true, true});
    }
    const std::string whole = zipOf(members);
    const std::string noDirectory = zipOf(members, false);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The header cut ends 20 bytes before a name that follows a 30-byte header, so 10 header bytes
    // remain. For the long name, a run of 100 'n' occurs in no other name, as those repeat a
    // letter at most 90 times, and the cut leaves half of its 40000.
    const Case cases[] = {
        {"whole archive", whole},
        {"no central directory", noDirectory},
        {"cut inside a data block", noDirectory.substr(0, noDirectory.size() / 2)},
        {"cut inside a header", noDirectory.substr(0, noDirectory.find("dir1/" + std::string(14, 'b') + "1") - 20)},
        {"cut inside the long name", noDirectory.substr(0, noDirectory.find(std::string(100, 'n')) + 20000)},
    };
    qxtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qxtest::RecordingLogger log;
        auto sequential = adopt(new SequentialFile(c.bytes));
        auto expected = adopt(new io::CZipReader(sequential.get(), false, false, 0));
        qxtest::writeFileBytes(dir.file("scan.zip"), c.bytes);
        ZipFixture memory(c.bytes, false, false);
        auto disk = adopt(new io::CZipReader(dir.file("scan.zip").c_str(), false, false, 0));
        for (io::CZipReader* reader : {memory.reader.get(), disk.get()}) {
            ASSERT_EQ(reader->getFileCount(), expected->getFileCount());
            // On the second pass the sequential file has already served the member reads of the
            // first, so this also depends on those reads leaving its position where the scan
            // ended.
            EXPECT_EQ(reader->getArchiveFile()->getPos(), sequential->getPos()) << "the scan ends at the same place";
            for (s32 i = 0; i < reader->getFileCount(); ++i) {
                const io::SZipFileEntry& got = reader->getEntry(i);
                const io::SZipFileEntry& want = expected->getEntry(i);
                ASSERT_EQ(got.fullName, want.fullName);
                EXPECT_EQ(got.dataPos, want.dataPos);
                EXPECT_EQ(got.header.compressedSize, want.header.compressedSize);
                EXPECT_EQ(got.header.crc32, want.header.crc32);
                EXPECT_EQ(readAll(adopt(reader->openFileByIndex(i))), readAll(adopt(expected->openFileByIndex(i))));
            }
        }
    }
    // Guards against an empty comparison: the loop would also pass if all the readers found
    // nothing. The whole archive holds 150 numbered members and two special ones.
    EXPECT_GT(adopt(new io::CZipReader(memoryFile(whole).get(), false, false, 0))->getFileCount(), 150);
}

TEST(ZipReader, HeadersAcrossReadBordersAreFound) {
    // A first member of every size from 0 to past one stride puts each byte of the later headers
    // and names at the end of a read in turn.
    constexpr int kMembers = 160;
    // A later member takes 30 + 4 + 200 = 234 bytes, so 240 sizes for the first one shift the
    // headers through a full stride and a little more.
    for (size_t first = 0; first < 240; ++first) {
        std::vector<ZipMemberEntry> members = {{"p", std::string(first, 'p')}};
        // Counting from 100 keeps each name at four characters, up to m259, so that the stride
        // stays the same for all the members.
        for (int i = 0; i < kMembers; ++i) members.push_back({"m" + std::to_string(100 + i), text(200, 'c')});
        const std::string bytes = zipOf(members);
        auto sequential = adopt(new SequentialFile(bytes));
        auto expected = adopt(new io::CZipReader(sequential.get(), true, true, 0));
        ZipFixture zip(bytes);
        ASSERT_EQ(zip.reader->getFileCount(), kMembers + 1) << first;
        // Finding the right number of entries is not enough: the scan must also stop where the
        // sequential one does, and each data position must match, since a header read wrongly
        // across a border could still yield an entry.
        ASSERT_EQ(zip.reader->getArchiveFile()->getPos(), sequential->getPos()) << first;
        for (s32 i = 0; i <= kMembers; ++i)
            ASSERT_EQ(zip.reader->getEntry(i).dataPos, expected->getEntry(i).dataPos) << first;
    }
}

TEST(ZipReader, EntriesSortByTheirWholeNames) {
    // Names alike in their first bytes, names that begin other names, bytes above 127.
    const std::vector<std::string> names = {
        "textures/set1/tex10.pvr", "textures/set1/tex1.pvr", "textures/set1/tex100.pvr", "textures/set10/a",
        "textures/set1", "textures/set1/tex10.pvr0", "textures/set1/tex10.pvr/", "textures/set1/Tex10.pvr",
        "textures/set1/tex10.pvq", "textures/set\xc3\xa9", "textures/sez", "textures/se", "textures/set1/tex10.pvr.1",
    };
    std::vector<ZipMemberEntry> members;
    // Each member holds its own name as data, so reading it back shows that the lookup reached the
    // right entry and not a neighbour with a similar name.
    for (const std::string& n : names) members.push_back({n, n});
    // With case and paths both kept, the simple name is the whole path, and Tex10.pvr and
    // tex10.pvr remain two entries.
    ZipFixture zip(zipOf(members), false, false);
    ASSERT_EQ(zip.reader->getFileCount(), static_cast<s32>(names.size()));
    std::vector<std::string> sorted = names;
    // std::string compares bytes as unsigned, so "set\xc3\xa9" sorts after "set10/a". A reader
    // that compared signed chars, or just a fixed number of leading bytes, would give another
    // order.
    std::sort(sorted.begin(), sorted.end());
    for (s32 i = 0; i < zip.reader->getFileCount(); ++i) {
        EXPECT_EQ(zip.reader->getEntry(i).simpleName.c_str(), sorted[static_cast<size_t>(i)]);
        EXPECT_EQ(zip.read(sorted[static_cast<size_t>(i)].c_str()), sorted[static_cast<size_t>(i)]);
    }
}

}  // namespace zip_reader_test
