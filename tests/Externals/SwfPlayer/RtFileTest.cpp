/*
 * Checks the player's low-level layer: reading through a window, inflating, opening files through
 * the game, and the small image, random, timer and library helpers. The stream tests stack a
 * reader or an inflater on a memory file that counts its reads and seeks, so they can check how
 * the wrapped file is used as well as the bytes. The wrapper does not own that file, and each test
 * keeps both alive. Test data comes from a seeded generator, so a failure repeats with the same
 * bytes.
 */
#include "SwfTestSupport.h"

#include "swfplayer/image.h"
#include "swfplayer/membuf.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/rt_random.h"
#include "swfplayer/rt_shared_lib.h"
#include "swfplayer/rt_timer.h"

#include "swf/SwfMovie.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <random>

// Everything below stays inside this file when unity builds join test files.
namespace rt_file_test {

using namespace swfplayer;
using swftest::makeMemoryFile;
using swftest::MemoryFileState;

namespace {

// The same size and seed give the same bytes on every call, so a test may build the expected data
// again instead of keeping it.
std::vector<std::uint8_t> pattern(int n, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(static_cast<std::size_t>(n));
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

struct FileDeleter {
    void operator()(rt_file* f) const { delete f; }
};
using file_ptr = std::unique_ptr<rt_file, FileDeleter>;

} // namespace

TEST(ReadWindow, ReadAcrossTheWindowEdgeRefillsOnce) {
    const auto data = pattern(10000);
    MemoryFileState* state = nullptr;
    file_ptr base(makeMemoryFile(data, &state));
    // The window gets a bare pointer, so base must outlive it. Locals are destroyed in reverse
    // order, which is why base is declared first here and in the tests below.
    file_ptr window(create_buffered_reader(base.get()));
    std::vector<std::uint8_t> skip(4090);
    // Stops 6 bytes short of the 4096 that the window holds, so the next read of 10 has to cross
    // its edge.
    ASSERT_EQ(window->read(skip.data(), 4090), 4090);
    std::uint8_t buf[10];
    // Resets the count after the first fill, so that what is counted below is the refill alone.
    state->reads = 0;
    EXPECT_EQ(window->read(buf, 10), 10);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 10), std::vector<std::uint8_t>(data.begin() + 4090, data.begin() + 4100));
    EXPECT_EQ(window->tell(), 4100);
    EXPECT_EQ(state->reads, 1); // 6 bytes from the first window, 4 from one refill
}

TEST(ReadWindow, SeekBackInsideTheWindowDoesNotTouchTheFile) {
    const auto data = pattern(5000);
    MemoryFileState* state = nullptr;
    file_ptr base(makeMemoryFile(data, &state));
    file_ptr window(create_buffered_reader(base.get()));
    std::uint8_t buf[100];
    window->read(buf, 100);
    // The first read filled the window, so going back to offset 10 must leave both counters as
    // they are now.
    int reads = state->reads, seeks = state->seeks;
    EXPECT_EQ(window->seek(10), 10);
    std::uint8_t b = 0;
    window->read(&b, 1);
    EXPECT_EQ(b, data[10]);
    EXPECT_EQ(state->reads, reads);
    EXPECT_EQ(state->seeks, seeks);
    // Outside the held bytes the wrapped file moves.
    EXPECT_EQ(window->seek(4500), 4500);
    window->read(&b, 1);
    EXPECT_EQ(b, data[4500]);
    // Checked after the read and not right after the seek, so the wrapped file may move at either
    // of the two. Offset 4500 lies past the 4096 bytes held.
    EXPECT_GT(state->seeks, seeks);
}

TEST(ReadWindow, EndOfDataReadsShortAndReportsEof) {
    file_ptr base(makeMemoryFile(pattern(50)));
    file_ptr window(create_buffered_reader(base.get()));
    std::uint8_t buf[80];
    // Asking for 80 bytes of a 50 byte file returns the 50 there are, and a further read returns 0
    // rather than an error value.
    EXPECT_EQ(window->read(buf, 80), 50);
    EXPECT_TRUE(window->get_eof());
    EXPECT_EQ(window->read(buf, 1), 0);
    window->seek_to_end();
    EXPECT_EQ(window->tell(), 50);
}

TEST(Inflater, InflatesAndRewindsToTheSameBytes) {
    const auto data = pattern(20000, 3);
    auto packed = qxtools::swf::zlibCompress(data);
    // Two bytes stand before the compressed data, so the stream starts at offset 2. A rewind that
    // went to the start of the file instead of to where the inflater began would read "xy" as the
    // zlib header.
    std::vector<std::uint8_t> file = {'x', 'y'};
    file.insert(file.end(), packed.begin(), packed.end());
    file_ptr base(makeMemoryFile(file));
    base->seek(2);
    file_ptr z(create_inflater(base.get()));
    std::vector<std::uint8_t> out(20000);
    EXPECT_EQ(z->read(out.data(), 20000), 20000);
    EXPECT_EQ(out, data);
    // Compressed data cannot be read backwards, so going from 20000 to 100 means inflating again
    // from the start and dropping the first 100 bytes. The later move from 104 to 15000 goes
    // forward from where it stands.
    EXPECT_EQ(z->seek(100), 100);
    std::uint8_t b[4];
    EXPECT_EQ(z->read(b, 4), 4);
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 4), std::vector<std::uint8_t>(data.begin() + 100, data.begin() + 104));
    EXPECT_EQ(z->seek(15000), 15000);
    EXPECT_EQ(z->tell(), 15000);
    EXPECT_EQ(z->seek_to_end(), 20000);
}

TEST(Inflater, CloseLeavesTheFileRightAfterTheCompressedData) {
    auto packed = qxtools::swf::zlibCompress(pattern(300));
    std::vector<std::uint8_t> file = packed;
    // Three bytes follow the stream. The inflater reads them ahead with its block, and close must
    // hand them back by moving the file to the end of the compressed data.
    file.insert(file.end(), {0xAA, 0xBB, 0xCC});
    file_ptr base(makeMemoryFile(file));
    // Held as a bare pointer because close and delete must both happen before the file's position
    // is checked at the end.
    rt_file* z = create_inflater(base.get());
    std::vector<std::uint8_t> out(400);
    EXPECT_EQ(z->read(out.data(), 400), 300);
    EXPECT_TRUE(z->get_eof());
    EXPECT_EQ(base->tell(), static_cast<int>(file.size())); // it read the whole block ahead
    EXPECT_EQ(z->close(), 0);
    delete z;
    EXPECT_EQ(base->tell(), static_cast<int>(packed.size()));
}

TEST(Inflater, CorruptDataSetsTheErrorAndStopsReading) {
    auto packed = qxtools::swf::zlibCompress(pattern(5000));
    // The first four bytes stay intact, among them the two of the zlib header, so the stream is
    // accepted at first and the damage lies further in.
    for (std::size_t i = 4; i < packed.size(); i += 3) packed[i] ^= 0xFF;
    file_ptr base(makeMemoryFile(packed));
    file_ptr z(create_inflater(base.get()));
    std::vector<std::uint8_t> out(5000);
    int got = z->read(out.data(), 5000);
    EXPECT_LT(got, 5000);
    EXPECT_EQ(z->read(out.data(), 10), 0);
    // The position reached before the error is kept, and even a seek to 0, which normally restarts
    // the stream, returns it unchanged.
    int pos = z->tell();
    EXPECT_EQ(z->seek(0), pos); // an inflater in error stays where it is
}

TEST(Inflater, NeverDeliversMoreThanItsLimitAndStopsAtItsWorkBudget) {
    const std::vector<std::uint8_t> zeros(1 << 20, 0); // compresses about 1000:1
    auto packed = qxtools::swf::zlibCompress(zeros);
    swftest::LogRecorder log;
    {
        file_ptr base(makeMemoryFile(packed));
        file_ptr z(create_inflater(base.get(), 1000));
        std::vector<std::uint8_t> out(4096);
        // The limit counts delivered bytes: of 4096 asked for, 1000 arrive, and then the stream
        // looks ended although the data goes on. A seek to 5000 likewise stops at 1000.
        EXPECT_EQ(z->read(out.data(), 4096), 1000);
        EXPECT_EQ(z->read(out.data(), 1), 0);
        EXPECT_TRUE(z->get_eof());
        EXPECT_EQ(z->seek(5000), 1000);
    }
    {
        file_ptr base(makeMemoryFile(packed));
        file_ptr z(create_inflater(base.get(), -1, 200000));
        // Each round inflates 150000 bytes and rewinds, so the work adds up although the position
        // returns to 0. The second round would bring the total to 300000 and crosses the budget of
        // 200000, after which reads give nothing.
        for (int i = 0; i < 10; i++) {
            z->seek(150000);
            z->seek(0);
        }
        std::uint8_t b;
        EXPECT_EQ(z->read(&b, 1), 0);
        EXPECT_TRUE(log.contains("inflated more than 200000 bytes"));
    }
}

TEST(RtFile, ReadIntoFillsTheMembufWithoutResizing) {
    file_ptr f(makeMemoryFile(pattern(1000)));
    f->seek_to_end();
    int length = f->tell();
    f->seek(0);
    membuf buf;
    // The buffer must have its size before the call, because read_into takes the length to read
    // from it. That is why the file is measured first and moved back to the start.
    buf.resize(length);
    EXPECT_EQ(f->read_into(buf), 1000);
    EXPECT_EQ(buf.size(), 1000);
    EXPECT_EQ(buf.data()[999], pattern(1000)[999]);
}

TEST(RtFile, OpensThroughTheGameFileOpenerAndDropsTheEngineFile) {
    // The opener is a plain function without captures, so it can reach this flag only because it
    // is static. Being static it keeps its value between runs, hence the reset on the next line.
    static bool destroyed;
    destroyed = false;
    set_game_file_opener([](const char* path) -> zorvik::io::IReadFile* {
        if (std::string(path) != "menu.swf") return nullptr;
        return new swftest::StringReadFile("0123456789", &destroyed);
    });
    {
        rt_file missing("nothing.swf", "rb");
        EXPECT_EQ(missing.get_error(), rt_file::OPEN_FAILED);
        EXPECT_EQ(missing.get_app_data(), nullptr);
        std::uint8_t b = 7;
        EXPECT_EQ(missing.read(&b, 1), 0);

        rt_file f("menu.swf", "rb");
        ASSERT_EQ(f.get_error(), rt_file::NO_ERROR);
        // Zeroed and one byte longer than the read, so the three characters end in a zero and
        // compare as a string.
        char buf[4] = {};
        EXPECT_EQ(f.read(buf, 3), 3);
        EXPECT_STREQ(buf, "012");
        // Seeking here returns 0 for success, while the window and the inflater return the new
        // position.
        EXPECT_EQ(f.seek(8), 0);
        EXPECT_EQ(f.tell(), 8);
        EXPECT_FALSE(f.get_eof());
        EXPECT_EQ(f.seek_to_end(), 0);
        EXPECT_TRUE(f.get_eof());
        EXPECT_EQ(f.write("x", 1), 0);
    }
    // The engine file is deleted together with the rt_file that wraps it, so this can be checked
    // only after the block ends.
    EXPECT_TRUE(destroyed);
    // The opener is shared by the whole process, so it is removed for later tests. Without one,
    // even a name that opened before fails.
    set_game_file_opener(nullptr);
    rt_file none("menu.swf", "rb");
    EXPECT_EQ(none.get_error(), rt_file::OPEN_FAILED);
}

TEST(Images, PitchAndPixelLayoutByKind) {
    std::unique_ptr<image_rgb> rgb(create_rgb(5, 3));
    EXPECT_EQ(rgb->m_type, image_base::RGB);
    // Five pixels of 3 bytes make 15, and the row is padded to 16, so row 2 starts at 32. The
    // alpha image below gets no padding: its 5 pixels take 5 bytes.
    EXPECT_EQ(rgb->m_pitch, 16);
    EXPECT_EQ(rgb->scanline(2), rgb->m_data + 32);
    std::unique_ptr<image_rgba> rgba(create_rgba(5, 3));
    EXPECT_EQ(rgba->m_pitch, 20);
    // Pixel (2, 1) starts at 1 * 20 + 2 * 4 = 28, with red first and alpha at 31.
    rgba->set_pixel(2, 1, 1, 2, 3, 4);
    EXPECT_EQ(rgba->m_data[20 + 8], 1);
    EXPECT_EQ(rgba->m_data[20 + 11], 4);
    std::unique_ptr<image_alpha> alpha(create_alpha(5, 3));
    EXPECT_EQ(alpha->m_pitch, 5);
    EXPECT_EQ(alpha->m_type, image_base::ALPHA);
}

TEST(RtRandom, SequenceFromTheInitialStateIsFixed) {
    rt_random::reset_to_initial_state();
    std::uint32_t a = rt_random::next(), b = rt_random::next(), c = rt_random::next();
    rt_random::reset_to_initial_state();
    EXPECT_EQ(rt_random::next(), a);
    EXPECT_EQ(rt_random::next(), b);
    EXPECT_EQ(rt_random::next(), c);
    // First step by hand: index 0, t = Q0 * 716514398 + 362436.
    std::uint64_t t = 0x0ECE59F5ull * 716514398ull + 362436ull;
    // The high half of the product is the carry and is added to the low half. An unsigned sum
    // smaller than one of its addends has wrapped, as 0xFFFFFFFF + 2 gives 1, and then one more is
    // added.
    std::uint32_t carry = static_cast<std::uint32_t>(t >> 32);
    std::uint32_t x = static_cast<std::uint32_t>(t) + carry;
    if (x < carry) x++;
    EXPECT_EQ(a, 0xFFFFFFFEu - x);
}

TEST(RtTimer, TimesStayExactBeyondThirtyOneBits) {
    // 3000000000 is above 2147483647, the largest signed 32-bit value, so a 32-bit step in the
    // calculation would spoil the result.
    EXPECT_EQ(rt_timer::seconds_to_ms(3000000), 3000000000LL);
    std::int64_t ticks = rt_timer::get_ticks();
    EXPECT_GT(ticks, 1600000000000LL);
    // The two clocks are read one after the other and one drops fractions of a second, so they may
    // differ slightly.
    EXPECT_NEAR(static_cast<double>(ticks / 1000), static_cast<double>(rt_timer::get_seconds()), 2.0);
    // One year after the epoch is 1 January 1971 in UTC but may still be 31 December 1970 in local
    // time, so the expected fields come from localtime_r and not from constants.
    std::time_t t = 86400 * 365;
    std::tm fields{};
    localtime_r(&t, &fields);
    EXPECT_EQ(rt_timer::local_full_year(t), fields.tm_year + 1900);
    EXPECT_EQ(rt_timer::local_year(t), fields.tm_year);
    EXPECT_EQ(rt_timer::local_month(t), fields.tm_mon);
    EXPECT_EQ(rt_timer::local_day_of_month(t), fields.tm_mday);
    EXPECT_EQ(rt_timer::local_milliseconds(t), 0);
}

TEST(RtSharedLib, OpeningAlwaysFailsWithAMessage) {
    // The message goes to standard output, so capturing has to start before the call. The name
    // "foo" appears in it with the prefix and ending of a library file.
    testing::internal::CaptureStdout();
    EXPECT_EQ(rt_shared_lib::open("foo"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "can't load shared library 'libfoo.so'\n");
    EXPECT_EQ(rt_shared_lib::get_function(nullptr, "swfplayer_module_init"), nullptr);
    EXPECT_TRUE(rt_types_validate());
}

}  // namespace rt_file_test
