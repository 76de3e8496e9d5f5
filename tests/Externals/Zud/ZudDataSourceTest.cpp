/*
 * Checks the byte sources and input streams that decoders read from, over memory and over files,
 * and ends with a round trip through the tagged allocator. Where a test checks positions, the byte
 * at offset i has the value i, so a single byte read back proves where it came from. A source is
 * made first and hands out streams; a stream goes back through DestroyStream of the same source
 * before that source is deleted.
 */
#include "ZudAllocTagged.h"
#include "ZudTestUtil.h"

#include <cstring>
#include <numeric>

// Everything below stays inside this file when unity builds join test files.
namespace zud_data_source_test {

using namespace zudfiles;
using zudtest::FileSystemTest;

namespace {

// The values stop at 99, so they fit a signed char and compare unchanged when read back as
// std::uint8_t.
std::string hundredBytes() {
    std::string s(100, '\0');
    for (int i = 0; i < 100; ++i) s[i] = static_cast<char>(i);
    return s;
}

TEST(ZudMemorySource, BorrowsOrCopiesAsTheDescriptorSays) {
    std::uint8_t bytes[16];
    std::iota(bytes, bytes + 16, 1);
    {
        const zud::MemoryBufferDesc borrow{bytes, 16, 0};
        zud::DataSourceMemory source(&borrow);
        EXPECT_EQ(source.GetData(), bytes);
        EXPECT_FALSE(source.OwnsData());
        EXPECT_EQ(source.GetSize(), 16);
        EXPECT_FALSE(source.IsFileBased());
    } // a borrowed stack buffer must not be freed here
    EXPECT_EQ(bytes[15], 16);

    // The last descriptor field chooses ownership: 0 borrows the caller's pointer, 1 makes the
    // source allocate and fill its own block.
    const zud::MemoryBufferDesc copy{bytes, 16, 1};
    zud::DataSourceMemory copied(&copy);
    EXPECT_NE(copied.GetData(), bytes);
    EXPECT_TRUE(copied.OwnsData());
    bytes[0] = 99;
    EXPECT_EQ(copied.GetData()[0], 1) << "the copy is the source's own";
}

TEST(ZudMemorySource, EmptySourcesGiveNoStream) {
    zud::DataSourceMemory none(nullptr);
    EXPECT_EQ(none.GetSize(), 0);
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_TRUE(none.OwnsData());
    EXPECT_EQ(none.CreateStream(), nullptr);

    const char x = 'x';
    const zud::MemoryBufferDesc zeroCopy{&x, 0, 1};
    zud::DataSourceMemory empty(&zeroCopy);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.CreateStream(), nullptr);

    // Unlike the zero-length copy above, which has no data and gets no stream, this borrowed
    // descriptor does get one. Its size is clamped to 0, so the stream is at its end from the
    // start.
    const zud::MemoryBufferDesc negative{&x, -5, 0};
    zud::DataSourceMemory clamped(&negative);
    EXPECT_EQ(clamped.GetSize(), 0) << "a negative size counts as empty";
    zud::InputStream* s = clamped.CreateStream();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsEnd());
    clamped.DestroyStream(s);
    // Null is accepted, so the result of a refused CreateStream can be handed back without a
    // check.
    clamped.DestroyStream(nullptr);

    zud::DataSource* created = zud::CreateMemoryDataSource(nullptr);
    EXPECT_EQ(created->GetSize(), 0);
    delete created;
}

TEST(ZudMemoryStream, SeeksWithinZeroToSize) {
    zudtest::MemorySound sound(hundredBytes());
    zud::InputStream* s = sound.stream();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsSeekable());
    EXPECT_TRUE(s->SupportsDirectRead());
    EXPECT_TRUE(s->Open());

    struct Case {
        std::int32_t offset;
        int origin;
        int result;
        std::int32_t position;
    };
    // The rows run on one stream, so each starts where the row before left it, and reordering them
    // changes the expected positions. Origins 0, 1 and 2 count from the start, the current
    // position and the end. From 15, a step of -16 would land on -1, so it is refused and 15
    // stays. Origin 3 reports success but does not move.
    const Case cases[] = {
        {0, 2, 0, 100}, {-1, 2, 0, 99}, {101, 0, -1, 99}, {-1, 0, -1, 99}, {10, 0, 0, 10},
        {5, 1, 0, 15},  {-16, 1, -1, 15}, {1, 2, -1, 15}, {40, 3, 0, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s->Seek(c.offset, c.origin), c.result) << c.offset << "," << c.origin;
        EXPECT_EQ(s->Tell(), c.position) << c.offset << "," << c.origin;
    }
}

TEST(ZudMemoryStream, ReadsStopAtTheEnd) {
    zudtest::MemorySound sound(hundredBytes());
    zud::InputStream* s = sound.stream();
    std::uint8_t b[8] = {};
    // The size itself is a valid position, one past the last byte. The end state follows the
    // position, so seeking back by one clears it.
    ASSERT_EQ(s->Seek(0, 2), 0);
    EXPECT_TRUE(s->IsEnd());
    EXPECT_EQ(s->Read(b, 1), 0);
    ASSERT_EQ(s->Seek(-1, 2), 0);
    EXPECT_FALSE(s->IsEnd());
    EXPECT_EQ(s->Read(b, 1), 1);
    EXPECT_EQ(b[0], 99);
    s->Seek(0, 0);
    // A null buffer and a zero or negative count read nothing and leave the position alone, which
    // the Tell below confirms.
    EXPECT_EQ(s->Read(nullptr, 4), 0);
    EXPECT_EQ(s->Read(b, 0), 0);
    EXPECT_EQ(s->Read(b, -3), 0);
    EXPECT_EQ(s->Tell(), 0);
}

TEST(ZudMemoryStream, ReadDirectPointsIntoTheSource) {
    zudtest::MemorySound sound(hundredBytes());
    zud::InputStream* s = sound.stream();
    ASSERT_EQ(s->Seek(90, 0), 0);
    void* p = nullptr;
    // Only 10 bytes remain after offset 90, so the request for 32 is cut to 10 and the position
    // moves to 100. The pointer refers to the source's own bytes and must not be used after the
    // source is gone.
    EXPECT_EQ(s->ReadDirect(&p, 32), 10);
    EXPECT_EQ(p, sound.source().GetData() + 90);
    EXPECT_EQ(s->Tell(), 100);
    EXPECT_EQ(s->ReadDirect(&p, 0), 0);
}

class ZudFileSourceTest : public FileSystemTest {};

TEST_F(ZudFileSourceTest, NullMissingOrEmptyFilesGiveNoStream) {
    qxtest::writeFileBytes(m_dir.file("empty.raw"), "");
    const std::string missing = m_dir.file("missing.raw");
    const std::string empty = m_dir.file("empty.raw");
    const char* paths[] = {nullptr, missing.c_str(), empty.c_str()};
    // A source object comes back in all three cases, so a caller learns of the failure from the
    // zero size or the null stream, not from a null source.
    for (const char* path : paths) {
        zud::DataSource* source = zud::CreateFileDataSource(path);
        EXPECT_EQ(source->GetSize(), 0) << (path ? path : "null");
        EXPECT_TRUE(source->IsFileBased());
        EXPECT_EQ(source->CreateStream(), nullptr);
        delete source;
    }
}

TEST_F(ZudFileSourceTest, FileStreamsReadSeekAndTellThroughTheFileLayer) {
    const std::string path = m_dir.file("sound.raw");
    qxtest::writeFileBytes(path, hundredBytes());
    zud::DataSource* source = zud::CreateFileDataSource(path.c_str());
    ASSERT_EQ(source->GetSize(), 100);
    zud::InputStream* s = source->CreateStream();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->SupportsDirectRead());
    EXPECT_TRUE(s->IsSeekable());

    std::uint8_t b[64] = {};
    EXPECT_EQ(s->Read(b, 10), 10);
    EXPECT_EQ(b[9], 9);
    EXPECT_EQ(s->Tell(), 10);
    EXPECT_EQ(s->Seek(-1, 2), 0);
    // The seek went to 99, so one byte is left of the five asked for.
    EXPECT_EQ(s->Read(b, 5), 1);
    EXPECT_EQ(b[0], 99);
    EXPECT_TRUE(s->IsEnd());

    ASSERT_EQ(s->Seek(40, 0), 0);
    EXPECT_EQ(s->Seek(101, 0), -1);
    EXPECT_EQ(s->Tell(), 40) << "the unknown position is asked from the handle";
    EXPECT_EQ(s->Seek(-41, 1), -1);
    EXPECT_EQ(s->Seek(5, 1), 0);
    EXPECT_EQ(s->Tell(), 45);

    // ReadDirect copies into the caller's buffer.
    void* p = b;
    // The caller must point p at a large enough buffer before the call, because a file stream has
    // no memory of its own to expose. The read starts at 45 and its 32 bytes end at 77, so it is
    // not shortened.
    EXPECT_EQ(s->ReadDirect(&p, 32), 32);
    EXPECT_EQ(p, static_cast<void*>(b));
    EXPECT_EQ(b[0], 45);
    source->DestroyStream(s);
    delete source;
}

TEST_F(ZudFileSourceTest, EachStreamHasItsOwnHandle) {
    const std::string path = m_dir.file("sound.raw");
    qxtest::writeFileBytes(path, hundredBytes());
    zud::DataSource* source = zud::CreateFileDataSource(path.c_str());
    zud::InputStream* a = source->CreateStream();
    zud::InputStream* b = source->CreateStream();
    std::uint8_t x[4], y[4];
    a->Seek(50, 0);
    // This read falls between the seek and the read of the other stream. With one shared handle it
    // would start at 50, making y[3] 53 and x[0] 54.
    b->Read(y, 4);
    a->Read(x, 4);
    EXPECT_EQ(x[0], 50);
    EXPECT_EQ(y[3], 3);
    source->DestroyStream(a);
    source->DestroyStream(b);
    delete source;
}

TEST_F(ZudFileSourceTest, StreamWhoseOpenFailedReadsNothing) {
    const std::string path = m_dir.file("gone.raw");
    qxtest::writeFileBytes(path, hundredBytes());
    zud::DataSource* source = zud::CreateFileDataSource(path.c_str());
    ASSERT_EQ(source->GetSize(), 100);
    std::filesystem::remove(path); // measured once: the stream cannot open it any more
    zud::InputStream* s = source->CreateStream();
    // The source still remembers a size of 100, so it hands out a stream; the failure shows only
    // once the stream is used.
    ASSERT_NE(s, nullptr);
    std::uint8_t b[4];
    EXPECT_FALSE(s->Open());
    EXPECT_EQ(s->Read(b, 4), 0);
    EXPECT_EQ(s->Tell(), -1);
    EXPECT_EQ(s->Seek(0, 0), -1);
    // Reporting the end lets a loop that reads until IsEnd finish even though no byte ever
    // arrives.
    EXPECT_TRUE(s->IsEnd());
    source->DestroyStream(s);
    delete source;
}

TEST_F(ZudFileSourceTest, CloseAndReopenStartOver) {
    const std::string path = m_dir.file("sound.raw");
    qxtest::writeFileBytes(path, hundredBytes());
    zud::DataSource* source = zud::CreateFileDataSource(path.c_str());
    // The unchecked cast relies on file sources creating InputStreamFile objects.
    auto* s = static_cast<zud::InputStreamFile*>(source->CreateStream());
    std::uint8_t b[4];
    s->Seek(20, 0);
    s->Close();
    EXPECT_EQ(s->GetFile(), nullptr);
    // A closed stream does not reopen itself on Read; it needs an explicit Open, which starts at
    // byte 0 and not at the earlier position 20.
    EXPECT_EQ(s->Read(b, 4), 0);
    EXPECT_TRUE(s->Open());
    EXPECT_EQ(s->Read(b, 1), 1);
    EXPECT_EQ(b[0], 0);
    source->DestroyStream(s);
    delete source;
}

TEST_F(ZudFileSourceTest, FileSourcesReadArchiveMembersInPlace) {
    // The padding member comes first, so the sound does not begin at the front of the archive and
    // an offset counted from there would read wrong bytes. The lookup below finds the member
    // without its folder and in different letter case.
    qxtest::writeFileBytes(m_dir.file("file00a.bin"), zipArchive({{"pad.raw", "padding"}, {"snd/Hit.raw", hundredBytes()}}));
    zud::FileSystem* fs = zud::FileSystem::GetInstance();
    ASSERT_EQ(fs->MountArchive(m_dir.file("file00a.bin").c_str(), true, true, false), 0);
    zud::DataSource* source = zud::CreateFileDataSource("hit.raw");
    ASSERT_EQ(source->GetSize(), 100);
    zud::InputStream* s = source->CreateStream();
    std::uint8_t b[8];
    // The end is the member's, not the archive's: this lands on 92, and the eight bytes read are
    // 92 to 99.
    ASSERT_EQ(s->Seek(-8, 2), 0);
    EXPECT_EQ(s->Read(b, 8), 8);
    EXPECT_EQ(b[7], 99);
    EXPECT_TRUE(s->IsEnd());
    EXPECT_EQ(s->Seek(0, 0), 0);
    EXPECT_EQ(s->Read(b, 1), 1);
    EXPECT_EQ(b[0], 0) << "positions count from the member's start";
    source->DestroyStream(s);
    delete source;
}

TEST(ZudAllocTagged, BlocksComeFromTheEngineHeap) {
    void* p = ZudAllocTagged(64, "file", "function");
    ASSERT_NE(p, nullptr);
    // Writing all 64 bytes touches the whole requested block before it is freed.
    std::memset(p, 0xAB, 64);
    ZudFreeTagged(p);
    ZudFreeTagged(nullptr);
}

} // namespace

}  // namespace zud_data_source_test
