/*
 * Checks the read and write files of the io library: disk files, windows onto a parent file,
 * memory blocks, growing memory output and asynchronous reads. Most tests write known bytes, then
 * compare contents, positions and return values after each seek or read. Asynchronous requests are
 * made first and their callbacks run later, when drainAsyncReads dispatches them, so buffers and
 * logs must live until then. Positions matter throughout: a window starts where its parent stands
 * when the window is created.
 */
#include "CMemoryWriteFile.h"
#include "IoTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace read_file_test {

using namespace zorvik;
using namespace qxtest::io;

namespace {

// The digit at position i is i % 10, so text read back shows where it came from: ten bytes from
// offset 5 are "5678901234".
std::string digits(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + i % 10));
    return s;
}

// Runs the callbacks on the calling thread until no request is pending. After 30 seconds it gives
// up without reporting anything, so a caller has to check the number of results itself before
// looking at them.
void drainAsyncReads() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (io::hasPendingAsyncReads() && std::chrono::steady_clock::now() < deadline) {
        io::dispatchAsyncReadCompletions();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

TEST(DiskReadFile, ReadsSeeksAndReportsNames) {
    qxtest::TempDir dir;
    const std::string path = dir.file("data.bin");
    qxtest::writeFileBytes(path, "0123456789");

    auto file = adopt(io::createReadFile(path.c_str()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getSize(), 10);
    EXPECT_STREQ(file->getFileName(), path.c_str());
    EXPECT_STREQ(file->getPathName(), path.c_str());
    char buf[4] = {};
    EXPECT_EQ(file->read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // The four bytes just read left the position at 4, so a relative seek by 2 lands on 6.
    EXPECT_TRUE(file->seek(2, true));
    EXPECT_EQ(file->getPos(), 6);
    EXPECT_EQ(file->read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    // At the end a read returns 0, not an error value.
    EXPECT_EQ(file->read(buf, 4), 0);
    // The arguments are buffer, size and offset: three bytes from offset 1.
    EXPECT_EQ(file->readAt(buf, 3, 1), 3);
    EXPECT_EQ(std::string(buf, 3), "123");
    EXPECT_EQ(file->getPos(), 10) << "a positioned read leaves the position alone";

    auto copy = adopt(file->clone(true));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getPos(), 10);
    auto fresh = adopt(file->clone(false));
    EXPECT_EQ(readAll(fresh), "0123456789");
}

TEST(DiskReadFile, MissingOrUnnamedFileGivesNull) {
    qxtest::TempDir dir;
    EXPECT_EQ(io::createReadFile(dir.file("absent.bin").c_str()), nullptr);
    EXPECT_EQ(io::createReadFile(""), nullptr);
    EXPECT_EQ(io::createReadFile(nullptr), nullptr);
    EXPECT_EQ(io::createReadFile(dir.path().c_str()), nullptr) << "a folder is no file";
}

TEST(DiskReadFile, NameWithColonIsOpenedWithoutWorkingDirectoryPrefix) {
    // Declared first, the guard records the process directory before the test changes it and is
    // destroyed last, after the file system and both folders. The working-directory text outlives
    // a single file system object, so it has to be reset for later tests.
    ProcessStateGuard guard;
    qxtest::TempDir textDir, cwdDir;
    qxtest::writeFileBytes(cwdDir.file("a:b.bin"), "colon");
    qxtest::writeFileBytes(cwdDir.file("plain.bin"), "plain");
    // "plain.bin" exists in both folders with different contents, so what is read tells which
    // folder the name was resolved against.
    qxtest::writeFileBytes(textDir.file("plain.bin"), "from the text");

    auto fs = makeFileSystem();
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(textDir.path().c_str()));
    // This comes after the file system call, so from here on the process directory is cwdDir while
    // the text names textDir. A name without a prefix is then looked up in cwdDir.
    ASSERT_EQ(chdir(cwdDir.path().c_str()), 0);

    auto colon = adopt(io::createReadFile("a:b.bin"));
    ASSERT_TRUE(colon);
    EXPECT_STREQ(colon->getPathName(), "a:b.bin");
    EXPECT_EQ(readAll(colon), "colon");

    auto plain = adopt(io::createReadFile("plain.bin"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain->getPathName()), textDir.file("plain.bin"));
    EXPECT_EQ(readAll(plain), "from the text");
}

TEST(WindowReadFile, ReadsAndSeeksInsideTheWindowOnly) {
    const std::string bytes = digits(40);
    auto parent = memoryFile(bytes, "parent.bin");
    // The window begins at the parent's position at the time of creation. With 5 here and a length
    // of 10 it covers parent bytes 5 to 14.
    parent->seek(5);
    auto window = adopt(io::createLimitReadFile("win", parent.get(), 10));
    ASSERT_TRUE(window);
    EXPECT_STREQ(window->getPathName(), "win");
    EXPECT_STREQ(window->getFileName(), "parent.bin/win");
    EXPECT_EQ(window->getSize(), 10);

    char buf[100];
    EXPECT_EQ(window->read(buf, sizeof buf), 10);
    EXPECT_EQ(std::string(buf, 10), bytes.substr(5, 10));
    EXPECT_EQ(window->read(buf, sizeof buf), 0);

    EXPECT_TRUE(window->seek(10)) << "absolute seek to the size";
    EXPECT_EQ(window->getPos(), 10);
    EXPECT_FALSE(window->seek(11)) << "one byte further";
    EXPECT_EQ(window->getPos(), 10);
    EXPECT_TRUE(window->seek(-4, true));
    EXPECT_EQ(window->getPos(), 6);
    // Absolute and relative seeks differ past the end: seek(11) is refused and leaves the position
    // alone, while 6 + 100 is cut to 10 and succeeds. Before the start both forms fail.
    EXPECT_TRUE(window->seek(100, true)) << "relative seeks stop at the end";
    EXPECT_EQ(window->getPos(), 10);
    EXPECT_FALSE(window->seek(-11, true)) << "no seek before the window start";
    EXPECT_FALSE(window->seek(-1));
    EXPECT_EQ(window->getPos(), 10);

    // The window has 10 bytes, so a read at offset 8 gets only 2 of the 100 requested. They lie at
    // 5 + 8 = 13 in the parent.
    EXPECT_EQ(window->readAt(buf, 100, 8), 2);
    EXPECT_EQ(std::string(buf, 2), bytes.substr(13, 2));
    EXPECT_EQ(parent->getPos(), 5) << "window reads leave the parent's position alone";
}

TEST(WindowReadFile, CloneKeepsRangeNamesAndOptionallyPosition) {
    const std::string bytes = digits(30);
    auto parent = memoryFile(bytes, "p");
    parent->seek(3);
    auto window = adopt(io::createLimitReadFile("w", parent.get(), 7));
    window->seek(4);
    auto kept = adopt(window->clone(true));
    auto reset = adopt(window->clone(false));
    ASSERT_TRUE(kept && reset);
    EXPECT_EQ(kept->getPos(), 4);
    EXPECT_EQ(reset->getPos(), 0);
    EXPECT_STREQ(kept->getFileName(), "p/w");
    EXPECT_EQ(readAll(reset), bytes.substr(3, 7));
}

// Both windows share one parent, and with it one file position. If window reads went through that
// position, two threads would disturb each other, so each read must name its own offset in the
// parent.
TEST(WindowReadFile, WindowsOnOneDiskFileReadFromTwoThreads) {
    qxtest::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 1 << 16; ++i) bytes.push_back(static_cast<char>((i * 131) >> 3));
    qxtest::writeFileBytes(dir.file("shared.bin"), bytes);
    auto parent = adopt(io::createReadFile(dir.file("shared.bin").c_str()));
    ASSERT_TRUE(parent);
    const s32 half = static_cast<s32>(bytes.size() / 2);

    parent->seek(0);
    auto first = adopt(io::createLimitReadFile("first", parent.get(), half));
    // Moving the parent here does not move the first window, which keeps the start it was given at
    // creation.
    parent->seek(half);
    auto second = adopt(io::createLimitReadFile("second", parent.get(), half));

    // Both threads count failures here instead of asserting in the loop. The counter is atomic
    // because either thread may add to it, and it is checked after the join.
    std::atomic<int> mismatches{0};
    // start is where the window begins in the whole file, so window position pos is compared with
    // bytes[start + pos].
    auto reader = [&](io::IReadFile* window, s32 start) {
        std::vector<char> got(997);
        for (int round = 0; round < 200; ++round) {
            window->seek(round * 71 % half);
            const s32 pos = window->getPos();
            const s32 n = window->read(got.data(), static_cast<u32>(got.size()));
            if (n <= 0 || std::memcmp(got.data(), bytes.data() + start + pos, static_cast<size_t>(n)) != 0) ++mismatches;
        }
    };
    std::thread worker(reader, second.get(), half);
    reader(first.get(), 0);
    // The thread uses bytes, mismatches and the second window by reference or raw pointer, so it
    // must have ended before these go out of scope.
    worker.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(MemoryReadFile, ReadsSeeksAndRefusesOutOfRangePositions) {
    const std::string bytes = "abcdef";
    auto file = memoryFile(bytes, "mem");
    EXPECT_TRUE(file->isMemoryFile());
    EXPECT_STREQ(file->getPathName(), "mem");
    char buf[8];
    EXPECT_EQ(file->read(buf, 4), 4);
    u32 pos = 0;
    // The file hands back the caller's own block, not a copy. A caller that keeps ownership, as
    // memoryFile does, must keep the block alive as long as the file.
    EXPECT_EQ(file->getMemoryBuffer(&pos), bytes.data());
    EXPECT_EQ(pos, 4u);
    EXPECT_FALSE(file->seek(-1));
    EXPECT_FALSE(file->seek(-5, true));
    // Size 6 is the last position allowed. Unlike a growing memory write file, this one refuses 7
    // and stays at 4.
    EXPECT_FALSE(file->seek(7));
    EXPECT_EQ(file->getPos(), 4);
    EXPECT_TRUE(file->seek(6));
    EXPECT_EQ(file->read(buf, 4), 0);
    EXPECT_EQ(io::createMemoryReadFile(nullptr, 4, "null", false), nullptr);
}

TEST(MemoryReadFile, EmptyFileReadsNothingAndAsyncReportsError) {
    const std::string empty;
    auto file = memoryFile(empty);
    char buf[4];
    EXPECT_EQ(file->read(buf, 4), 0);
    // The -5 values cannot come from the expected callback, so they would show that it never ran.
    struct Seen {
        s32 result = -5, error = -5;
        io::IReadFile* file = nullptr;
    } seen;
    // With nothing to read the callback runs inside readAsync itself, before any dispatch. The
    // call still returns true, and the failure is reported through the error argument with a
    // result of 0.
    EXPECT_TRUE(file->readAsync(buf, 4, [](s32 r, s32 e, io::IReadFile* f, void* u) {
        auto* s = static_cast<Seen*>(u);
        s->result = r;
        s->error = e;
        s->file = f;
    }, &seen));
    EXPECT_EQ(seen.result, 0);
    EXPECT_EQ(seen.error, 1);
    EXPECT_EQ(seen.file, file.get());
}

TEST(MemoryReadFile, OwnedBlockStaysValidUntilTheLastCloneIsDropped) {
    // Passing true below hands the block to the file, so it comes from the engine's allocator and
    // the test never frees it.
    auto* block = static_cast<char*>(EngineAlloc(5));
    std::memcpy(block, "hello", 5);
    io::IReadFile* a = io::createMemoryReadFile(block, 5, "owned", true);
    io::IReadFile* b = a->clone(false);
    // Cloned from a clone, c has to keep the block alive even after both files before it are gone.
    io::IReadFile* c = b->clone(false);
    a->drop();
    b->drop();
    EXPECT_EQ(readAll(c), "hello");
    c->drop();
}

TEST(MemoryWriteFile, SeeksGrowTheDataAndAbsoluteSeeksAreHonoured) {
    io::CMemoryWriteFile empty;
    // A seek beyond the data grows it so that the new position is a valid byte: position 5 needs
    // size 6. The added bytes are zero.
    EXPECT_TRUE(empty.seek(5, true));
    EXPECT_EQ(empty.getPos(), 5);
    ASSERT_EQ(empty.getSize(), 6);
    for (s32 i = 0; i < 6; ++i) EXPECT_EQ(empty.getData()[i], 0);

    // The 2 does not limit the file, which takes all six bytes of the next write.
    io::CMemoryWriteFile file(2);
    EXPECT_EQ(file.write("abcdef", 6), 6);
    EXPECT_TRUE(file.seek(2));
    EXPECT_EQ(file.getPos(), 2);
    EXPECT_EQ(file.write("XY", 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.getData()), 6), "abXYef");
    EXPECT_TRUE(file.seek(-10, true));
    EXPECT_EQ(file.getPos(), 0) << "relative seeks stop at 0";
    EXPECT_FALSE(file.seek(-1));
    // Size 6 grows to 9, with bytes 6 to 8 zero, and the following write replaces byte 8.
    EXPECT_TRUE(file.seek(8));
    EXPECT_EQ(file.getSize(), 9);
    EXPECT_EQ(file.write("Z", 1), 1);
    // The length 9 is given explicitly because the expected text holds two zero bytes, at which a
    // plain literal would be cut.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.getData()), 9), std::string("abXYef\0\0Z", 9));
    EXPECT_STREQ(file.getFileName(), "<memory>");
    EXPECT_STREQ(file.getPathName(), "<memory>");
}

TEST(DiskWriteFile, WritesAppendsAndFailsWithoutFolder) {
    qxtest::TempDir dir;
    const std::string path = dir.file("out.bin");
    {
        // The inner block drops the file at its end, so its data is written out and the file
        // closed before the next block opens the same path.
        auto file = adopt(io::createWriteFile(path.c_str(), false));
        ASSERT_TRUE(file);
        EXPECT_STREQ(file->getPathName(), path.c_str());
        EXPECT_EQ(file->write("abc", 3), 3);
        EXPECT_EQ(file->getPos(), 3);
        EXPECT_TRUE(file->seek(1));
        EXPECT_EQ(file->write("B", 1), 1);
    }
    {
        // With true the old contents stay and writing starts at their end: "aBc" becomes "aBcde".
        auto file = adopt(io::createWriteFile(path.c_str(), true));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->write("de", 2), 2);
    }
    EXPECT_EQ(qxtest::readFileBytes(path), "aBcde");
    // Missing folders are not created; opening fails with null.
    EXPECT_EQ(io::createWriteFile(dir.file("no/such/folder.bin").c_str(), false), nullptr);
    EXPECT_EQ(io::createWriteFile("", false), nullptr);
}

namespace {
struct AsyncLog {
    std::vector<int> order;
    std::vector<s32> results;
    std::vector<bool> busyDuringCallback;
};
// An error is stored as -1000 - error, so error 1 becomes -1001 and cannot be taken for a byte
// count. The busy state is recorded from inside the callback, which also requires that the file
// still exists at that moment.
void recordAsync(s32 result, s32 error, io::IReadFile* file, void* user) {
    auto* log = static_cast<AsyncLog*>(user);
    log->results.push_back(error == 0 ? result : -1000 - error);
    log->busyDuringCallback.push_back(file->isAsyncBusy());
}
} // namespace

TEST(AsyncRead, CompletionsRunOnDispatchInRequestOrder) {
    qxtest::TempDir dir;
    const std::string bytes = digits(64 * 1024);
    qxtest::writeFileBytes(dir.file("async.bin"), bytes);
    auto file = adopt(io::createReadFile(dir.file("async.bin").c_str()));
    ASSERT_TRUE(file);

    AsyncLog log;
    // Each request writes into its own buffer after readAsync has returned, so neither the buffers
    // nor the log may be moved or destroyed before the drain.
    std::vector<std::vector<char>> buffers(8, std::vector<char>(1000));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(file->readAsync(buffers[i].data(), 1000, i * 5000, recordAsync, &log));
    EXPECT_TRUE(file->isAsyncBusy());
    // This holds even if the disk work is already finished, since callbacks run only from the
    // dispatch.
    EXPECT_TRUE(log.results.empty()) << "callbacks wait for the dispatch";
    drainAsyncReads();

    ASSERT_EQ(log.results.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(log.results[i], 1000);
        EXPECT_FALSE(log.busyDuringCallback[i]);
        EXPECT_EQ(std::string(buffers[i].data(), 1000), bytes.substr(static_cast<size_t>(i) * 5000, 1000));
    }
    EXPECT_FALSE(file->isAsyncBusy());
    EXPECT_EQ(file->getPos(), 0) << "asynchronous reads do not move the position";
}

TEST(AsyncRead, ShortReadAtEndAndFileDroppedBeforeCompletion) {
    qxtest::TempDir dir;
    qxtest::writeFileBytes(dir.file("short.bin"), "0123456789");
    // A raw pointer is used because the test gives up its only reference while the request is
    // still open. The request has to keep the file alive until its callback has run.
    io::IReadFile* file = io::createReadFile(dir.file("short.bin").c_str());
    ASSERT_TRUE(file);
    AsyncLog log;
    char buf[32];
    ASSERT_TRUE(file->readAsync(buf, 32, 6, recordAsync, &log));
    file->drop();
    drainAsyncReads();
    ASSERT_EQ(log.results.size(), 1u);
    // Ten bytes less the offset 6 leave 4, although 32 were requested. A short read counts as
    // success.
    EXPECT_EQ(log.results[0], 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
}

TEST(AsyncRead, WindowRequestsAreCutToTheWindow) {
    qxtest::TempDir dir;
    const std::string bytes = digits(100);
    qxtest::writeFileBytes(dir.file("win.bin"), bytes);
    auto parent = adopt(io::createReadFile(dir.file("win.bin").c_str()));
    parent->seek(20);
    auto window = adopt(io::createLimitReadFile("w", parent.get(), 10));
    AsyncLog log;
    char buf[64] = {};
    // A refused request returns false and never calls back, which is why the log holds a single
    // result below.
    EXPECT_FALSE(window->readAsync(buf, 4, 10, recordAsync, &log)) << "offset at the window end";
    EXPECT_TRUE(window->readAsync(buf, 64, 6, recordAsync, &log));
    // A window moves its position as soon as the request is made, here to 4, the length after
    // cutting. A request on the disk file itself leaves the position at 0.
    EXPECT_EQ(window->getPos(), 4);
    drainAsyncReads();
    ASSERT_EQ(log.results.size(), 1u);
    EXPECT_EQ(log.results[0], 4);
    // The window starts at 20 in the parent, so its offset 6 is byte 26.
    EXPECT_EQ(std::string(buf, 4), bytes.substr(26, 4));
}

}  // namespace read_file_test
