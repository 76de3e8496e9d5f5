// Low memory as the system reports it: the lines of /proc/meminfo and of a cgroup's
// memory.pressure, the threshold, and one warning per episode of low memory.
#include "platform/memory/MemoryPressure.h"

#include <gtest/gtest.h>

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace memory_pressure_test {

namespace {

using platform::memory::MemoryReading;

TEST(MemoryPressure, ReadsTheMeminfoAndPressureFigures) {
    uint64_t total = 0, available = 0;
    EXPECT_TRUE(platform::memory::parseMeminfo("MemTotal:       16000000 kB\nMemFree:  10 kB\nMemAvailable:    812345 kB\n",
                                               total, available));
    EXPECT_EQ(total, 16000000u);
    EXPECT_EQ(available, 812345u);
    for (const char* bad : {"", "MemTotal: 100 kB\n", "MemTotal: x kB\nMemAvailable: 5 kB\n",
                            "XMemTotal: 100 kB\nMemAvailable: 5 kB\n"})
        EXPECT_FALSE(platform::memory::parseMeminfo(bad, total, available)) << bad;

    double some = -1;
    EXPECT_TRUE(platform::memory::parsePressure(
        "some avg10=12.50 avg60=3.00 avg300=0.10 total=123\nfull avg10=1.00 avg60=0 avg300=0 total=1\n", some));
    EXPECT_DOUBLE_EQ(some, 12.5);
    for (const char* bad : {"", "full avg10=1.00\n", "some avg60=1\n", "some avg10=abc\n", "some avg10=150\n"})
        EXPECT_FALSE(platform::memory::parsePressure(bad, some)) << bad;
}

TEST(MemoryPressure, LowIsUnderAFloorOfTheTotalOrAStallOfTenPercent) {
    const struct {
        MemoryReading reading;
        bool low;
    } cases[] = {
        {{true, 16000000, 900000, false, 0}, false},  // 5.6 % free
        {{true, 16000000, 700000, false, 0}, true},   // under 5 %
        {{true, 1000000, 140000, false, 0}, false},   // a small machine: 128 MB is the floor
        {{true, 1000000, 120000, false, 0}, true},
        {{false, 0, 0, true, 9.99}, false},
        {{false, 0, 0, true, 10.0}, true},
        {{true, 16000000, 8000000, true, 25.0}, true}, // plenty free but stalling
        {{false, 0, 0, false, 0}, false},              // nothing known: not low
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::memory::isLowMemory(c.reading), c.low)
            << c.reading.totalKb << " " << c.reading.availableKb << " " << c.reading.someAvg10;
}

MemoryReading g_reading;
MemoryReading scripted() { return g_reading; }

TEST(MemoryPressure, WarnsOncePerEpisodeAndReadsAtMostOnceASecond) {
    platform::memory::MemoryPressureWatch watch(scripted);
    const MemoryReading plenty{true, 16000000, 8000000, false, 0};
    const MemoryReading low{true, 16000000, 100000, false, 0};
    g_reading = plenty;
    EXPECT_FALSE(watch.poll(0));
    g_reading = low;
    EXPECT_FALSE(watch.poll(500)) << "not read again within the second";
    EXPECT_TRUE(watch.poll(1000));
    EXPECT_FALSE(watch.poll(2000)) << "still the same episode";
    g_reading = plenty;
    EXPECT_FALSE(watch.poll(3000));
    g_reading = low;
    EXPECT_TRUE(watch.poll(4000)) << "a new episode";
}

} // namespace
} // namespace memory_pressure_test
