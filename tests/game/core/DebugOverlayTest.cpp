// The debug print queue, the frame-rate line and the overlay drawn on an off-screen frame.
#include "core/DebugOverlay.h"

#include "game/core/DebugOverlayFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace debug_overlay_test {

namespace {

// GetScreenDebugQueue returns one queue shared by the whole program, so it is emptied on both
// sides of a test; a line left over would shift the sizes and indices checked here.
class DebugOverlayTest : public ::testing::Test {
protected:
    void SetUp() override { GetScreenDebugQueue().clear(); }
    void TearDown() override { GetScreenDebugQueue().clear(); }
};

TEST_F(DebugOverlayTest, LinesQueueInOrderWithTheirPlaceAndColour) {
    PrintScreenDebug("first", 1, 2, 3);
    PrintScreenDebugW(L"second \u00e9", 4, 5, 6);
    // Null text still takes a slot, as an empty line.
    PrintScreenDebug(nullptr, 7, 8, 9);
    const auto& q = GetScreenDebugQueue();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].text, L"first");
    EXPECT_EQ(q[0].x, 1);
    EXPECT_EQ(q[0].y, 2);
    EXPECT_EQ(q[0].colour, 3);
    EXPECT_EQ(q[1].text, L"second \u00e9");
    EXPECT_EQ(q[1].colour, 6);
    EXPECT_TRUE(q[2].text.empty());
}

TEST_F(DebugOverlayTest, QueueIsBoundedDroppingTheOldestAndEmptiedByDrawing) {
    // Ten lines too many push out "0" to "9", so "10" becomes the front and the last number
    // printed stays at the back.
    for (size_t i = 0; i < kMaxScreenDebugLines + 10; ++i)
        PrintScreenDebug(std::to_string(i).c_str(), 0, 0, 0);
    const auto& q = GetScreenDebugQueue();
    ASSERT_EQ(q.size(), kMaxScreenDebugLines);
    EXPECT_EQ(q.front().text, L"10");
    EXPECT_EQ(q.back().text, zorvik::core::stringc2stringw(std::to_string(kMaxScreenDebugLines + 9).c_str()));
    // Without a driver nothing can be drawn, yet the queue must still empty, or undrawn lines
    // would pile up; q is a reference and sees the change.
    DrawScreenDebug(nullptr);
    EXPECT_TRUE(q.empty());
}

// The small rows agree with a load of calls + tris / 200: colour 3 below 60, 5 from 60, 2 from
// 100. So 59 calls with 199 triangles stay at 59, and one more triangle makes 60. The last row
// pins a huge call count to colour 3.
TEST_F(DebugOverlayTest, FrameRateLineColourFollowsTheLoad) {
    const struct {
        uint32_t calls, tris;
        int colour;
    } cases[] = {{0, 0, 3},     {59, 199, 3},  {59, 200, 5}, {99, 199, 5},
                 {100, 0, 2},   {0, 20000, 2}, {0, 11999, 3}, {21474837u, 0, 3}};
    for (const auto& c : cases) EXPECT_EQ(FrameRateLineColour(c.calls, c.tris), c.colour) << c.calls << " " << c.tris;
}

TEST_F(DebugOverlayTest, FrameRateLineShowsTheAverageOnlyWhileAveraging) {
    int32_t count = 0;
    float sum = 0.f;
    EXPECT_EQ(PrintFrameRateLine(60, 59, 200, {false, count, sum}),
              "FPS: 60 | Total FPS: 0.000000| DrawCalls3D: 59 | Tris: 200");
    EXPECT_EQ(count, 0);
    // A frame rate of 0 still counts as a sample, which is why the next call averages (0 + 30) / 2
    // = 15.
    EXPECT_EQ(PrintFrameRateLine(0, 1, 2, {true, count, sum}),
              "FPS: 0 | Total FPS: 0.000000| DrawCalls3D: 1 | Tris: 2");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(PrintFrameRateLine(30, 1, 2, {true, count, sum}),
              "FPS: 30 | Total FPS: 15.000000| DrawCalls3D: 1 | Tris: 2");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sum, 30.f);

    // Each call also queues its line, whether averaging or not.
    const auto& q = GetScreenDebugQueue();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].x, 10);
    EXPECT_EQ(q[0].y, 10);
    EXPECT_EQ(q[0].colour, 5);
    EXPECT_EQ(q[1].colour, 3);
    EXPECT_EQ(q[2].text, L"FPS: 30 | Total FPS: 15.000000| DrawCalls3D: 1 | Tris: 2");
}

TEST_F(DebugOverlayTest, EveryCharacterOfTheFrameRateLineHasAGlyph) {
    // The space is skipped because it needs no glyph.
    for (char c : std::string("FPS: 0123456789 | Total FPS: .| DrawCalls3D: | Tris:"))
        if (c != ' ') EXPECT_TRUE(HasDebugGlyph(static_cast<wchar_t>(c))) << c;
    EXPECT_FALSE(HasDebugGlyph(L'\u00e9'));
}

TEST_F(DebugOverlayTest, LinesAreDrawnInTheirColourAtTheirPlace) {
    // Declared before the frame, so the logger outlives the game that the frame releases.
    qxtest::RecordingLogger log;
    OverlayFrame frame;
    ASSERT_NE(frame.driver, nullptr);
    ASSERT_TRUE(frame.has2DMaterial);

    // "|" is a single lit column (the middle one), 5 rows high; "-" a 3-wide bar in row 2.
    PrintScreenDebug("|", 10, 4, 2);
    PrintScreenDebug("-", 30, 20, 3);
    frame.clear(0.f, 0.f, 0.f);
    DrawScreenDebug(frame.driver);
    frame.read();
    EXPECT_TRUE(GetScreenDebugQueue().empty());

    using RGB = std::array<int, 3>;
    const RGB red{255, 0, 0}, green{0, 255, 0}, black{0, 0, 0};
    // The position is the glyph's top left corner: x 10 puts the middle column at 11, and y 4
    // gives rows 4 to 8. For the bar, row 2 below y 20 is 22.
    for (int y = 4; y < 9; ++y) EXPECT_EQ(frame.at(11, y), red) << y;
    EXPECT_EQ(frame.at(10, 6), black);
    EXPECT_EQ(frame.at(12, 6), black);
    EXPECT_EQ(frame.at(11, 10), black);
    for (int x = 30; x < 33; ++x) EXPECT_EQ(frame.at(x, 22), green) << x;
    EXPECT_EQ(frame.at(31, 21), black);
    EXPECT_EQ(frame.at(33, 22), black);
}

} // namespace

}  // namespace debug_overlay_test
