/*
 * Checks the static Log, Random and Timer services through their public calls. All three keep
 * process-wide state, so the random tests set the seed before drawing and the virtual timer
 * fixture resets the clock on both sides of each test. Virtual time is read from the value of the
 * last tick, so the timing tests sleep, tick and then compare with generous margins.
 */
#include "CTimer.h"
#include "os.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace log_timer_random_test {

using zorvik::os::Log;
using zorvik::os::Random;
using zorvik::os::Timer;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(Log, WithoutLoggerEveryCallIsSilentAndLevelIsFour) {
    // A logger left registered by another test would receive the calls below and change the level
    // read at the end, so the test stops here if there is one.
    ASSERT_EQ(Log::getLogger(), nullptr);
    Log::write("a", 3);
    Log::write("a", "hint", 1);
    Log::writef(2, "%d", 5);
    Log::setLevel(1);
    // With no logger there is nowhere to keep the level 1 set above, so the fixed answer 4 comes
    // back.
    EXPECT_EQ(Log::getLevel(), 4);
}

TEST(Log, ForwardsTextHintLevelAndFormattedLines) {
    qxtest::RecordingLogger logger;
    Log::write("plain", 1);
    Log::write("with hint", "file.bdae", 2);
    Log::writef(3, "%s %d", "formatted", 42);
    Log::setLevel(2);
    // Fatal on a wrong count, because the checks below index the lines. Setting the level adds no
    // line.
    ASSERT_EQ(logger.lines().size(), 3u);
    EXPECT_EQ(logger.lines()[0].text, "plain");
    EXPECT_EQ(logger.lines()[0].level, 1);
    EXPECT_EQ(logger.lines()[1].hint, "file.bdae");
    EXPECT_EQ(logger.lines()[2].text, "formatted 42");
    EXPECT_EQ(logger.lines()[2].level, 3);
    EXPECT_EQ(Log::getLevel(), 2);
}

TEST(Random, FirstValuesFromTheInitialSeed) {
    Random::setSeed(Random::kInitialSeed);
    EXPECT_EQ(Random::next(), 632802407);
    EXPECT_EQ(Random::next(), 1669591634);
    EXPECT_EQ(Random::next(), 1237959964);
}

TEST(Random, StaysInRangeAndMatchesWideArithmetic) {
    // The overflow-free form must equal the plain modular product.
    Random::setSeed(1);
    // Held in 64 bits because the product can reach about 2147483398 * 40692, roughly 8.7e13.
    zorvik::s64 ref = 1;
    for (int i = 0; i < 100000; ++i) {
        // From seed 1 the first value is 40692 and the second 40692 * 40692 = 1655838864, still
        // below the modulus; the third product is the first to be reduced.
        ref = (ref * 40692) % 2147483399;
        const zorvik::s32 v = Random::next();
        ASSERT_EQ(v, ref) << "step " << i;
        // Zero would map to itself for ever, so the state has to stay between 1 and the modulus
        // minus 1.
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 2147483398);
    }
}

class VirtualTimer : public testing::Test {
protected:
    void SetUp() override { Timer::resetForTesting(); }
    void TearDown() override { Timer::resetForTesting(); }
};

TEST_F(VirtualTimer, MovesOnlyAtTicks) {
    const zorvik::u32 t0 = Timer::getTime();
    EXPECT_EQ(t0, 0u);
    sleepMs(30);
    EXPECT_EQ(Timer::getTime(), t0) << "no tick yet";
    Timer::tick();
    EXPECT_GE(Timer::getTime(), t0 + 25);
    EXPECT_LE(Timer::getTime(), t0 + 1000);
}

TEST_F(VirtualTimer, PauseSkipsThePausedInterval) {
    sleepMs(20);
    Timer::tick();
    Timer::pauseVirtual();
    const zorvik::u32 paused = Timer::getTime();
    EXPECT_TRUE(Timer::isVirtualPaused());
    sleepMs(60);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), paused);
    Timer::resumeVirtual();
    EXPECT_FALSE(Timer::isVirtualPaused());
    Timer::tick();
    // Counting the 60 ms slept during the pause would push this difference well past 30.
    EXPECT_LT(Timer::getTime() - paused, 30u) << "continues from where it paused";
}

TEST_F(VirtualTimer, PausesNestAndAnUnmatchedResumeStops) {
    struct Step {
        char op; // p pause, r resume
        bool pausedAfter;
    };
    // The expected column follows a counter that may go negative: 1, 2, 1, 0, -1, 0. Any value but
    // 0 means paused, so the extra resume stops the clock and one more pause starts it again.
    const Step steps[] = {{'p', true}, {'p', true}, {'r', true}, {'r', false}, {'r', true}, {'p', false}};
    for (const Step& s : steps) {
        if (s.op == 'p') Timer::pauseVirtual();
        else Timer::resumeVirtual();
        EXPECT_EQ(Timer::isVirtualPaused(), s.pausedAfter) << s.op;
    }
}

TEST_F(VirtualTimer, NegativeSpeedStandsStill) {
    Timer::setVirtualSpeed(-1.f);
    EXPECT_EQ(Timer::getVirtualSpeed(), 0.f);
    const zorvik::u32 t = Timer::getTime();
    sleepMs(20);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), t);
}

TEST_F(VirtualTimer, SpeedScalesElapsedTime) {
    Timer::setVirtualSpeed(2.f);
    sleepMs(50);
    Timer::tick();
    // 50 ms at speed 2 is 100 virtual ms; the bound leaves 5 for rounding.
    EXPECT_GE(Timer::getTime(), 95u);
    Timer::setVirtualTime(1000);
    // A time set by hand is visible at once, without a tick.
    EXPECT_EQ(Timer::getTime(), 1000u);
}

TEST_F(VirtualTimer, TickCountsAndCTimerForwards) {
    const zorvik::u32 before = Timer::getTickCount();
    auto* timer = new zorvik::CTimer();
    EXPECT_EQ(timer->tick(), before + 1);
    timer->pauseVirtual();
    EXPECT_TRUE(Timer::isVirtualPaused());
    timer->resumeVirtual();
    timer->setVirtualTime(77);
    EXPECT_EQ(Timer::getTime(), 77u);
    timer->drop();
}

TEST(RealTime, MicrosIncreaseAndMillisAgree) {
    const zorvik::s64 a = Timer::getRealTimeMicros();
    const zorvik::u32 ma = Timer::getRealTime();
    sleepMs(5);
    const zorvik::s64 b = Timer::getRealTimeMicros();
    const zorvik::u32 mb = Timer::getRealTime();
    EXPECT_GT(b, a);
    EXPECT_GE(b - a, 4000);
    EXPECT_GE(mb - ma, 4u);
    EXPECT_LT(mb - ma, 1000u);
    // 64-bit count: beyond 2^31 microseconds of uptime it keeps growing (no 32-bit wrap).
    EXPECT_GT(b, 0);
}

} // namespace

}  // namespace log_timer_random_test
