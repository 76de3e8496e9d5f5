/*
 * Checks the conversions between numbers and text and between narrow and wide strings. parseFloat
 * returns where it stopped instead of an error, so its tables pair each value with the number of
 * characters consumed. The integer writers borrow a scratch block from the thread's process buffer
 * heap, and the tests watch that they give it back and still work when none is left. The float
 * writers are tied to parseFloat by a round trip and must not follow the global locale.
 */
#include "zorvikConvert.h"
#include "zorvikMemory.h"
#include "zorvikThread.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <locale>

// Everything below stays inside this file when unity builds join test files.
namespace convert_test {

using namespace zorvik;

namespace {

// consumed is the distance from the start of text to the returned pointer. A value of 0 with
// consumed 0 means no number was found.
struct FloatCase {
    const char* text;
    f32 value;
    int consumed;
};

TEST(ParseFloat, ReadsTheEngineSyntax) {
    // Two rows show the integer limits. 4294967295 needs more than the 24 significant bits of a
    // float and rounds to 4294967296, while in 4294967297.5 the integer part wraps to 1 and the
    // result is 1.5, with all 12 characters still read.
    const FloatCase cases[] = {
        {"3.25", 3.25f, 4},
        {"-0.5x", -0.5f, 4},
        {"12abc", 12.0f, 2},
        {"10.", 10.0f, 3},
        {".5", 0.5f, 2},
        {"0.e2", 0.0f, 4},
        {"2.5e-2", 0.025f, 6},
        {"1.5e3", 1500.0f, 5},
        {"1.0e38", 1e38f, 6},
        // the exponent forms the stream writes read back; upper case 'E' ends the number
        {"1e5", 1e5f, 3},
        {"1e+06", 1e6f, 5},
        {"3.40282e+38", 3.40282e38f, 11},
        {"1e-05", 1e-5f, 5},
        {"1.5E3", 1.5f, 3},
        {"1.5e+3", 1500.0f, 6},
        // after a point a bare 'e' and its sign are consumed; after an integer they end the number
        {"1.5e", 1.5f, 4},
        {"1.5e-", 1.5f, 5},
        {"1.5e+", 1.5f, 5},
        {"12em", 12.0f, 2},
        {"12e+x", 12.0f, 2},
        // no sign but '-', no white space
        {"+5", 0.0f, 0},
        {" 5", 0.0f, 0},
        {"", 0.0f, 0},
        {"abc", 0.0f, 0},
        // the integer accumulator wraps at 2^32
        {"4294967295", 4294967296.0f, 10},
        {"4294967296", 0.0f, 10},
        {"4294967297.5", 1.5f, 12},
    };
    for (const FloatCase& c : cases) {
        // The odd starting value shows that parseFloat writes its result even when it reads
        // nothing: a case expecting 0 would otherwise keep -123.
        f32 out = -123.0f;
        const char* end = core::parseFloat(c.text, out);
        EXPECT_FLOAT_EQ(out, c.value) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
    }
}

TEST(ParseFloat, ExactResultsOfSinglePrecisionArithmetic) {
    f32 out = 0.0f;
    core::parseFloat("3.25", out);
    // EXPECT_EQ is stricter than the EXPECT_FLOAT_EQ used in the tables, which lets results differ
    // by up to four units in the last place.
    EXPECT_EQ(out, 3.25f);
    core::parseFloat("4294967295", out);
    EXPECT_EQ(out, 4294967296.0f);
    core::parseFloat("0.1", out);
    EXPECT_EQ(out, 0.1f);
}

TEST(ParseFloat, LoneMinusGivesNegativeZero) {
    f32 out = 1.0f;
    const char* text = "-";
    EXPECT_EQ(core::parseFloat(text, out), text + 1);
    EXPECT_EQ(out, 0.0f);
    // Negative zero compares equal to zero, so only the sign bit tells them apart.
    EXPECT_TRUE(std::signbit(out));
}

// Nine digits reach at most 999999999, which fits in 32 bits, while ten can reach 9999999999, past
// 4294967295. The ignored digits still count as consumed, and an exponent behind them still
// applies: the last case gives 100.
TEST(ParseFloat, LongFractionsKeepTheirLeadingDigits) {
    // Beyond nine digits the accumulator would wrap; further digits are read and ignored.
    const FloatCase cases[] = {
        {"0.9999999999", 0.999999999f, 12},
        {"3.14159265358979", 3.14159265f, 16},
        {"0.12345678901234567890123", 0.123456789f, 25},
        {"1.00000000000000000001e2", 100.0f, 24},
    };
    for (const FloatCase& c : cases) {
        f32 out = 0.0f;
        const char* end = core::parseFloat(c.text, out);
        EXPECT_FLOAT_EQ(out, c.value) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
    }
}

TEST(ParseFloat, HugeExponentsSaturateWithoutNaN) {
    f32 out = 0.0f;
    core::parseFloat("1.0e999", out);
    EXPECT_TRUE(std::isinf(out));
    EXPECT_GT(out, 0.0f);
    core::parseFloat("-2.0e400", out);
    EXPECT_TRUE(std::isinf(out));
    EXPECT_LT(out, 0.0f);
    // Zero times an infinite power of ten would be NaN, so a zero mantissa has to stay zero
    // however large the exponent is.
    core::parseFloat("0.0e999", out);
    EXPECT_EQ(out, 0.0f);
    core::parseFloat("1.0e-999", out);
    EXPECT_EQ(out, 0.0f);
    core::parseFloat("5.0e99999999999", out); // the exponent accumulator wraps
    // A wrapped exponent gives no meaningful value, so the test asks only that the result is a
    // number or an infinity.
    EXPECT_FALSE(std::isnan(out));
}

TEST(IntegerText, WritesDecimal) {
    // INT_MIN is the special case: its magnitude 2147483648 is one more than an s32 can hold, so
    // it cannot be negated as a signed value before its digits are written.
    const struct {
        s32 value;
        const char* text;
    } cases[] = {{0, "0"}, {42, "42"}, {-1, "-1"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const auto& c : cases) {
        EXPECT_EQ(core::int2stringc(c.value), c.text);
        const core::stringw w = core::int2stringw(c.value);
        EXPECT_EQ(std::string(w.begin(), w.end()), c.text);
    }
}

TEST(IntegerText, WorksWhenTheScratchHeapHasNoRoomAndNoFallBack) {
    // The fall-back must be off before the heap is filled, because the loop below ends only when
    // allocProcessBuffer returns null.
    memory::ScopedProcessBufferFallback noFallBack(false);
    // Fill whatever arena the thread has so no scratch block is left.
    std::vector<void*> held;
    while (void* p = memory::allocProcessBuffer(16)) held.push_back(p);
    EXPECT_EQ(core::int2stringc(-77), "-77");
    EXPECT_EQ(core::int2stringw(123), core::stringw(L"123"));
    // Everything taken goes back, newest first, so later tests on this thread find room again.
    for (auto it = held.rbegin(); it != held.rend(); ++it) memory::releaseProcessBuffer(*it);
}

TEST(IntegerText, ReleasesItsScratchBlock) {
    memory::SProcessBufferHeap& heap = thread::getCurrentThread()->processBufferHeap();
    const bool hadArena = heap.start != nullptr;
    // A thread without an arena gets a small one for this test, and the last line takes it away
    // again. An arena that was already there is left alone.
    if (!hadArena) ASSERT_EQ(heap.resize(1024), 0);
    // The address of this block is a probe. Had a conversion kept its scratch block, the same
    // request afterwards would be expected to land elsewhere.
    void* before = memory::allocProcessBuffer(8);
    ASSERT_TRUE(heap.contains(before));
    memory::releaseProcessBuffer(before);
    core::int2stringc(5);
    core::int2stringw(5);
    void* after = memory::allocProcessBuffer(8);
    EXPECT_EQ(before, after) << "the scratch block went back to the heap";
    memory::releaseProcessBuffer(after);
    EXPECT_FALSE(heap.inUse());
    if (!hadArena) heap.resize(0);
}

// The default form has six significant digits and turns to an exponent from 1e+06 upwards and
// below 1e-04, so 123456789 becomes 1.23457e+08 and 0.00001 becomes 1e-05.
TEST(FloatText, UsesTheStandardStreamDefaultForm) {
    const struct {
        f32 value;
        const char* text;
    } cases[] = {
        {0.5f, "0.5"},        {100.0f, "100"},          {1000000.0f, "1e+06"},   {0.00001f, "1e-05"},
        {-0.0f, "-0"},        {1.0f / 3.0f, "0.333333"}, {123456789.0f, "1.23457e+08"},
        {-2.25f, "-2.25"},    {0.0f, "0"},              {1e38f, "1e+38"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::float2stringc(c.value), c.text) << c.text;
        const core::stringw w = core::float2stringw(c.value);
        EXPECT_EQ(std::string(w.begin(), w.end()), c.text);
    }
}

TEST(FloatText, ReadsBackWhatItWrites) {
    // Six significant digits survive the trip, exponent forms included.
    const f32 values[] = {0.5f, -2.25f, 100.0f, 1000000.0f, 0.00001f, 123456789.0f, 1e38f, FLT_MAX, -3e-20f};
    for (f32 v : values) {
        const core::stringc text = core::float2stringc(v);
        f32 back = 0.0f;
        const char* end = core::parseFloat(text.c_str(), back);
        EXPECT_EQ(*end, '\0') << text.c_str();
        // Rounding to six digits costs at most 5e-6 of the value. The bound of 1e-5 leaves the
        // rest for parseFloat's own arithmetic.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-5f) << text.c_str();
    }
}

// A decimal comma for the C++ streams.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    // Groups of three digits: under this locale a plain stream would write 12345 as 12.345 and 0.5
    // as 0,5.
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return '.'; }
};

TEST(FloatText, IgnoresTheGlobalLocale) {
    // The locale takes ownership of the facet, so nothing deletes it here. The saved locale is put
    // back before the expectations, so a failure cannot leave the comma in force for later tests.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    const core::stringc half = core::float2stringc(0.5f);
    const core::stringc big = core::float2stringc(12345.0f);
    std::locale::global(saved);
    EXPECT_EQ(half, "0.5");
    EXPECT_EQ(big, "12345");
}

TEST(TextConversion, WideningSignExtendsAndNarrowingKeepsLowBytes) {
    std::string all;
    // Zero is left out because it would end the string, so byte b sits at index b - 1.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const core::stringw wide = core::stringc2stringw(all.c_str());
    ASSERT_EQ(wide.size(), 255u);
    EXPECT_EQ(wide[0x41 - 1], L'A');
    // The byte 0xE9 is -23 as a signed char, and widening keeps that value: 0xFFFFFFE9 in a 32-bit
    // wchar_t.
    EXPECT_EQ(static_cast<u32>(wide[0xE9 - 1]), 0xFFFFFFE9u);
    EXPECT_EQ(core::stringw2stringc(wide.c_str()), core::stringc(all.c_str()));

    // Only the low byte survives narrowing: 0x4142 becomes 0x42, the letter B, and 0x1FF becomes
    // 0xFF.
    const wchar_t high[] = {static_cast<wchar_t>(0x4142), static_cast<wchar_t>(0x1FF), 0};
    EXPECT_EQ(core::stringw2stringc(high), core::stringc("B\xFF"));
}

} // namespace

}  // namespace convert_test
