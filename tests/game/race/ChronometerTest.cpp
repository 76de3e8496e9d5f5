// The race clocks on a clock the test moves, and the name hash.
#include "race/Chronometer.h"
#include "race/HashString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace chronometer_test {

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        Chronometer::SetClock([this]() { return Now; });
    }
    void TearDown() override { Chronometer::SetClock(nullptr); }
    int32_t Now = 1000;
};

// Each row: a sequence of (time, operation) and the clock's readings after it.
TEST_F(ClockTest, ClockTable) {
    struct Step {
        int32_t at;
        std::function<void(Chronometer&)> op;
    };
    struct Row {
        const char* what;
        std::vector<Step> steps;
        int32_t now;
        int32_t time, sinceStart, accumulated, totalAtStop;
        bool running;
    };
    auto start = [](Chronometer& c) { c.Start(); };
    auto pause = [](Chronometer& c) { c.Pause(); };
    auto resume = [](Chronometer& c) { c.Resume(); };
    auto stop = [](Chronometer& c) { c.Stop(); };
    auto clear = [](Chronometer& c) { c.Clear(); };
    const Row rows[] = {
        {"new clock", {}, 5000, 0, 5000, 0, 0, false},
        {"running", {{1000, start}}, 4000, 3000, 3000, 0, 0, true},
        {"pause then resume 2000 ms later", {{1000, start}, {3000, pause}, {5000, resume}}, 8000, 5000, 7000, 2000, 0, true},
        {"stop records the total", {{1000, start}, {4000, stop}}, 9000, 3000, 8000, 3000, 3000, false},
        {"stop on a paused clock keeps the total", {{1000, start}, {2000, pause}, {6000, stop}}, 7000, 1000, 6000, 1000, 0, false},
        {"resume while running changes nothing", {{1000, start}, {3000, resume}}, 4000, 3000, 3000, 0, 0, true},
        {"pause on a stopped clock changes nothing", {{1000, start}, {2000, stop}, {3000, pause}}, 4000, 1000, 3000, 1000, 1000, false},
        {"start restarts from zero", {{1000, start}, {2000, pause}, {5000, start}}, 6000, 1000, 1000, 0, 0, true},
        {"clear forgets everything", {{1000, start}, {3000, stop}, {4000, clear}}, 9000, 0, 9000, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Now = 0;
        Chronometer clock;
        for (const Step& s : row.steps) {
            Now = s.at;
            s.op(clock);
        }
        Now = row.now;
        EXPECT_EQ(clock.GetTime(), row.time);
        EXPECT_EQ(clock.GetTimeSinceStart(), row.sinceStart);
        EXPECT_EQ(clock.GetAccumulated(), row.accumulated);
        EXPECT_EQ(clock.m_totalAtStopMs, row.totalAtStop);
        EXPECT_EQ(clock.IsRunning(), row.running);
    }
}

// Lap values: the lap handler's bookkeeping, Start clears only the mark, Clear all three.
TEST_F(ClockTest, CarClockLapValues) {
    CarChronometer clock;
    Now = 500;
    clock.Start();
    Now = 30500;
    clock.RecordLap();
    EXPECT_EQ(clock.m_lastLapMs, 30000);
    EXPECT_EQ(clock.m_lapStampMs, 30000 - 500);
    EXPECT_EQ(clock.m_lapMarkMs, 30000);
    Now = 40500;
    clock.Pause();
    Now = 45500;
    clock.Resume();
    Now = 60500;
    clock.RecordLap();
    // The second lap ran 30000 ms without its 5000 ms pause.
    EXPECT_EQ(clock.m_lastLapMs, 25000);
    EXPECT_EQ(clock.m_lapMarkMs, 55000);
    clock.Start();
    EXPECT_EQ(clock.m_lapMarkMs, 0);
    EXPECT_EQ(clock.m_lastLapMs, 25000);
    EXPECT_EQ(clock.m_lapStampMs, 55000 - 500);
    clock.Clear();
    EXPECT_EQ(clock.m_lastLapMs + clock.m_lapStampMs + clock.m_lapMarkMs, 0);
    EXPECT_FALSE(clock.IsRunning());
}

TEST(HashStringTest, KnownValues) {
    const std::pair<std::string, uint32_t> cases[] = {
        {"", 0u},
        {"a", 0x9E377A1Au},
        {"abc", 0xFB515711u},
        // 0xE9 enters as -23: 0 ^ (-23 + 0x9E3779B9).
        {"\xE9", 0x9E3779B9u - 23u},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(HashString(name.c_str()), expected) << name;
    EXPECT_EQ(HashString(nullptr), 0u);
    // A high byte hashed as unsigned (233) would give another value.
    EXPECT_NE(HashString("\xE9"), 0x9E3779B9u + 233u);
}

} // namespace chronometer_test
