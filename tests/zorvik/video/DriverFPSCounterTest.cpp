/*
 * Frames with made-up times are fed to a CFPSCounter, and its rate, averages and totals are
 * checked against hand-worked numbers. Each frame adds to the open window; once at least 1500 ms
 * have passed since StartTime, the rates are computed, the window counts return to zero and
 * StartTime moves to that frame. Since StartTime begins at 0, most cases first register one frame
 * at a large time to get a window with a known start.
 */
#include "video/CFPSCounter.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace driver_fps_counter_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// Registers `frames` frames of `primitives` each, the last one `elapsed` ms after the window start.
void runWindow(CFPSCounter& c, u32 frames, u32 elapsed, u32 primitives = 0) {
    // The start is copied first because a closing frame moves StartTime. The earlier frames all
    // arrive 1 ms in, too soon to close the window, so only the last one does, provided elapsed is
    // at least 1500.
    const u32 start = c.StartTime;
    for (u32 i = 1; i < frames; ++i) c.registerFrame(start + 1, primitives, 0, 0, 0);
    c.registerFrame(start + elapsed, primitives, 0, 0, 0);
}

TEST(DriverFPSCounter, StartsAtSixtyWithZeroCounts) {
    CFPSCounter c;
    EXPECT_EQ(c.getFPS(), 60);
    EXPECT_EQ(c.getPrimitive(), 0u);
    EXPECT_EQ(c.StartTime, 0u);
    EXPECT_EQ(c.FramesCounted, 0u);
    EXPECT_EQ(c.PrimitivesCounted, 0u);
    EXPECT_EQ(c.getPrimitiveAverage(), 0u);
    EXPECT_EQ(c.getPrimitiveTotal(), 0u);
    EXPECT_EQ(c.getDrawCalls(), 0u);
}

TEST(DriverFPSCounter, FirstFrameClosesAWindowAtOnce) {
    CFPSCounter c;
    // The window has run since time 0, which is 100000 ms. One frame in 100 s is 0.01 per second,
    // rounded up to 1.
    c.registerFrame(100000, 10, 2, 1, 3);
    EXPECT_EQ(c.getFPS(), 1);
    EXPECT_EQ(c.StartTime, 100000u);
    EXPECT_EQ(c.FramesCounted, 0u);
    EXPECT_EQ(c.PrimitivesCounted, 0u);
    EXPECT_EQ(c.getPrimitiveAverage(), 1u); // 0.1 rounded up
    EXPECT_EQ(c.getPrimitive(), 10u);
    EXPECT_EQ(c.getPrimitiveTotal(), 10u);
    EXPECT_EQ(c.getDrawCalls(), 2u);
    EXPECT_EQ(c.getDrawCalls2D(), 1u);
    EXPECT_EQ(c.getTextureBindings(), 3u);
}

TEST(DriverFPSCounter, WindowRoundsFramesPerSecondUpInSinglePrecision) {
    struct Case {
        u32 frames, elapsed;
        s32 fps;
    };
    const Case cases[] = {
        {96, 1600, 60},
        {90, 1600, 57},  // 56.25
        {100, 2000, 51}, // 100000 * (1 / 2000.0f) is 50.000004
        {128, 2048, 63}, // 62.5
        {1, 1500, 1},    // exactly 1500 ms closes the window
    };
    for (const Case& k : cases) {
        CFPSCounter c;
        // This frame closes the initial window, so the measured one starts at 50000 with no frames
        // in it.
        c.registerFrame(50000, 0, 0, 0, 0);
        runWindow(c, k.frames, k.elapsed);
        EXPECT_EQ(c.getFPS(), k.fps) << k.frames << " frames in " << k.elapsed;
        EXPECT_EQ(c.StartTime, 50000u + k.elapsed);
        EXPECT_EQ(c.FramesCounted, 0u);
    }
}

TEST(DriverFPSCounter, FramesBeforeTheWindowEndsKeepTheLastRate) {
    CFPSCounter c;
    c.registerFrame(50000, 0, 0, 0, 0);
    runWindow(c, 96, 1600);
    ASSERT_EQ(c.getFPS(), 60);
    for (u32 i = 1; i <= 20; ++i) {
        // The last of these comes at 20 * 70 = 1400 ms, so all twenty stay in one window and the
        // counts keep growing.
        c.registerFrame(51600 + i * 70, 5, 0, 0, 0); // up to 1400 ms into the window
        EXPECT_EQ(c.FramesCounted, i);
        EXPECT_EQ(c.PrimitivesCounted, 5 * i);
    }
    EXPECT_EQ(c.getFPS(), 60);
    EXPECT_EQ(c.StartTime, 51600u);
    // At 1499 ms the window is one millisecond short of closing, so the frame is counted and the
    // old rate stands.
    c.registerFrame(51600 + 1499, 5, 0, 0, 0);
    EXPECT_EQ(c.FramesCounted, 21u);
    EXPECT_EQ(c.getFPS(), 60);
}

TEST(DriverFPSCounter, PrimitivesAverageOverTheWindowAndTotalOverAll) {
    CFPSCounter c;
    // These 7 primitives belong to the window that closes here. They show up in the total, but not
    // in the next average.
    c.registerFrame(50000, 7, 0, 0, 0);
    runWindow(c, 128, 2048, 100);
    EXPECT_EQ(c.getPrimitiveAverage(), 6250u); // 12800 primitives in 2.048 s
    EXPECT_EQ(c.getPrimitive(), 100u);
    EXPECT_EQ(c.getPrimitiveTotal(), 7u + 12800u);
    runWindow(c, 10, 2048, 3); // 14.65 per second
    EXPECT_EQ(c.getPrimitiveAverage(), 15u);
    EXPECT_EQ(c.getPrimitiveTotal(), 7u + 12800u + 30u);
    EXPECT_EQ(c.getPrimitive(), 3u);
}

TEST(DriverFPSCounter, ClockWrapClosesTheWindow) {
    CFPSCounter c;
    // A start 256 ms before the 32-bit clock wraps. Elapsed time must come from unsigned
    // subtraction: 0x100 - 0xFFFFFF00 is 0x200, or 512 ms, although the later time is the smaller
    // number.
    c.StartTime = 0xFFFFFF00u;
    c.registerFrame(0x100, 0, 0, 0, 0); // 512 ms later across the wrap: not yet
    EXPECT_EQ(c.FramesCounted, 1u);
    c.registerFrame(0x700, 0, 0, 0, 0); // 2048 ms
    EXPECT_EQ(c.FramesCounted, 0u);
    EXPECT_EQ(c.getFPS(), 1); // ceil(2 frames / 2.048 s)
    EXPECT_EQ(c.StartTime, 0x700u);
}

} // namespace

}  // namespace driver_fps_counter_test
