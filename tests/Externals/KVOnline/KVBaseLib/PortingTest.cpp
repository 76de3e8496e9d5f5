// Porting functions, the millisecond clock over the replaceable time source, and the TLS settings.
#include "BaseLib/Configuration.h"
#include "BaseLib/KVXPorting.h"
#include "BaseLib/Log.h"
#include "platform/clock/Clock.h"

#include "Externals/KVOnline/KVBaseLib/LogRecorderSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace porting_test {

using namespace KVBaseLib;
using kvbaselib_test::LogRecorder;
using LevelGuard = kvbaselib_test::LogLevelGuard;

// Digits above 9 are upper case and a minus sign stands before the digits in any base: -255 in
// base 16 is "-" and 15, 15, so "-FF". INT32_MIN has its own row because its positive value does
// not fit an int32_t. Bases 1 and 37 fall outside 2 to 36 and give an empty text.
TEST(Porting, ItoaTable) {
    struct Case {
        int32_t value;
        int32_t base;
        const char* text;
    };
    const Case cases[] = {
        {-255, 16, "-FF"}, {0, 10, "0"},     {1234, 10, "1234"}, {5, 2, "101"}, {35, 36, "Z"},
        {INT32_MIN, 10, "-2147483648"},      {INT32_MAX, 16, "7FFFFFFF"},      {7, 1, ""}, {7, 37, ""},
    };
    for (const Case& c : cases) {
        char buffer[40];
        // With '?' everywhere, a conversion that writes nothing fails the comparison, also for the
        // refused bases, which must still store the terminator.
        std::memset(buffer, '?', sizeof buffer);
        EXPECT_EQ(KV_API_ITOA(c.value, buffer, c.base), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value << " in base " << c.base;
    }
}

TEST(Porting, StrcmpIsNullSafeAndLogsOneNull) {
    LogRecorder& recorder = LogRecorder::Install();
    LevelGuard guard;
    Log::SetLogLevel(5);
    EXPECT_EQ(KV_API_STRCMP(nullptr, nullptr), 0);
    EXPECT_TRUE(recorder.Take().empty());
    // One null yields 1 on whichever side it stands, so the result then means "different" and
    // gives no order. Two nulls are equal and log nothing.
    EXPECT_EQ(KV_API_STRCMP(nullptr, "a"), 1);
    std::vector<kvbaselib_test::LogRecord> got = recorder.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, "string pointer param is null");
    // The message is a trace, which is why the test raises the level to 5 first.
    EXPECT_EQ(got[0].level, 5);
    EXPECT_EQ(KV_API_STRCMP("a", nullptr), 1);
    EXPECT_LT(KV_API_STRCMP("a", "b"), 0);
    EXPECT_EQ(KV_API_STRCMP("abc", "abc"), 0);
    EXPECT_GT(KV_API_STRCMP("b", "a"), 0);
}

TEST(Porting, TextAndMemoryHelpers) {
    EXPECT_EQ(KV_API_STRCASECMP("HeLLo", "hello"), 0);
    // Case is ignored for the order too: 'a' comes before 'b', whereas comparing raw bytes would
    // put 'B' (66) before 'a' (97).
    EXPECT_LT(KV_API_STRCASECMP("apple", "Banana"), 0);
    EXPECT_EQ(KV_API_STRLEN(nullptr), 0);
    EXPECT_EQ(KV_API_STRLEN("four"), 4);
    EXPECT_EQ(KV_API_STRDUP(nullptr), nullptr);
    // The caller owns the duplicate and releases it with delete[], which unique_ptr<char[]> does.
    std::unique_ptr<char[]> copy(KV_API_STRDUP("text"));
    EXPECT_STREQ(copy.get(), "text");
    EXPECT_EQ(KV_API_ATOI("  -42x"), -42);
    EXPECT_EQ(KV_API_ATOI("none"), 0);
    unsigned char bytes[4] = {0, 0, 0, 0};
    // Only the low byte of the value is stored, so 0x1AB becomes 0xAB, and the count of 3 leaves
    // bytes[3] at 0.
    KV_API_MEMSET(bytes, 0x1AB, 3);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[3], 0);
    unsigned char dst[3] = {};
    EXPECT_EQ(KV_API_MEMCPY(dst, bytes, 3), dst);
    EXPECT_EQ(dst[2], 0xAB);
    for (unsigned char v = 0; v < 16; ++v) EXPECT_EQ(KV_API_HEXCHAR(&v), "0123456789ABCDEF"[v]);
}

TEST(Porting, TicksWrapEvery65536SecondsThroughTheReplacedSource) {
    // Half a second before the 5th multiple of 65,536 s.
    const int64_t wrapUs = int64_t{65536} * 5 * 1000000;
    // The wall clock starts at 327,679.5 s. In milliseconds that is 327,679,500, and modulo
    // 65,536,000 it leaves 65,535,500; 700 ms later the remainder is 200.
    platform::clock::ManualTimeSource source(1000, wrapUs - 500000);
    // Declared after the source, so it is destroyed first and the source outlives its use as the
    // replacement.
    platform::clock::ScopedTimeSource scoped(&source);
    int64_t before = KV_API_GETTICKS();
    EXPECT_EQ(before, 65535500);
    uint64_t startMs = platform::clock::MonotonicMs();
    source.advanceMs(700);
    int64_t after = KV_API_GETTICKS();
    EXPECT_EQ(after, 200);
    EXPECT_LT(after, before);
    // Time spans have to be measured with the monotonic clock; subtracting the two tick values
    // here would give a large negative number.
    EXPECT_EQ(platform::clock::ElapsedMsSince(startMs), 700u) << "elapsed time does not see the wrap";
    EXPECT_EQ(KV_API_TIME(), wrapUs / 1000000);

    // A step of the wall clock back does not move the monotonic count.
    source.setWallMicroseconds(0);
    EXPECT_EQ(KV_API_GETTICKS(), 0);
    EXPECT_EQ(platform::clock::ElapsedMsSince(startMs), 700u);
    source.advanceMs(18001);
    EXPECT_EQ(platform::clock::ElapsedMsSince(startMs), 18701u);
}

TEST(Porting, SystemClockIsMonotonicAndTicksInRange) {
    uint64_t a = platform::clock::MonotonicMs();
    uint64_t b = platform::clock::MonotonicMs();
    // Two readings may fall in the same millisecond, so equality is allowed.
    EXPECT_LE(a, b);
    int64_t ticks = KV_API_GETTICKS();
    EXPECT_GE(ticks, 0);
    EXPECT_LE(ticks, 65535999);
}

TEST(Configuration, CAPathAndCertificateCheck) {
    LogRecorder& recorder = LogRecorder::Install();
    LevelGuard guard;
    Log::SetLogLevel(5);
    ConfigurationComponent config;
    EXPECT_EQ(config.GetCertificateCheck(), 1) << "peers are verified by default";
    // An unset path reads as an empty text, not null, and each such read logs two traces as a
    // hint.
    EXPECT_STREQ(config.GetCAFileFullPath(), "");
    std::vector<kvbaselib_test::LogRecord> got = recorder.Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message,
              "Because you use HTTPS to connect server, so you need call sConfiguration.SetCAFileFullPath to set CA "
              "file path.");
    EXPECT_EQ(got[1].message, "You can copy CA file from [\"trunk/cert/KorvalisCA.pem\"] to  your project.");
    EXPECT_EQ(got[0].level, 5);

    Log::SetLogLevel(3);
    config.GetCAFileFullPath();
    EXPECT_TRUE(recorder.Take().empty()) << "the two messages are traces";

    // A writable array lets the test change the caller's text afterwards and see that the stored
    // path stays the same.
    char path[] = "/etc/ssl/ca.pem";
    const char* stored = config.SetCAFileFullPath(path);
    EXPECT_NE(stored, path) << "a copy is kept";
    path[0] = 'X';
    EXPECT_STREQ(config.GetCAFileFullPath(), "/etc/ssl/ca.pem");
    EXPECT_EQ(config.SetCAFileFullPath(nullptr), nullptr);
    config.SetCertificateCheck(0);
    EXPECT_EQ(config.GetCertificateCheck(), 0);

    EXPECT_EQ(&sConfiguration, &sConfiguration);
    // The shared instance still has its default of 1, so the 0 set on the local object did not
    // reach it.
    EXPECT_EQ(sConfiguration.GetCertificateCheck(), 1);
}

}  // namespace porting_test
