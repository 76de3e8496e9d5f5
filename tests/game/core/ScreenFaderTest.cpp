// The screen fader's timing and its black quad, read back from an off-screen frame.
#include "core/BaseState.h"
#include "core/ScreenFader.h"

#include "game/core/DebugOverlayFrame.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace screen_fader_test {

namespace {

// Steps the screen fader through its states with chosen time steps and checks state, elapsed time
// and darkness after each. The fixture swaps the quad drawer for one that records colours, so the
// timing tests need no video driver. The ScreenFaderDraw tests skip the fixture and measure real
// pixels in an off-screen frame, first for a fader alone and then for one driven by a BaseState.
// The step tables give states as numbers: 0 idle, 1 delay, 2 fade-out, 3 hold, 4 fade-in.
class ScreenFaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The drawer is static and the lambda holds this fixture's address, so TearDown must
        // remove it before the fixture is destroyed.
        ScreenFader::SetQuadDrawer([this](uint32_t colour) { m_drawn.push_back(colour); });
    }
    void TearDown() override { ScreenFader::SetQuadDrawer(nullptr); }

    // The alpha drawn by Render, or -1 when nothing was drawn.
    int drawnAlpha(ScreenFader& f) {
        // Emptied first so that only this one Render is counted; colours from earlier calls would
        // break the size check.
        m_drawn.clear();
        f.Render();
        if (m_drawn.empty()) return -1;
        EXPECT_EQ(m_drawn.size(), 1u);
        EXPECT_EQ(m_drawn[0] & 0x00FFFFFFu, 0u) << "black";
        // Alpha is the top byte of the colour: 0x33000000 gives 51.
        return static_cast<int>(m_drawn[0] >> 24);
    }

    std::vector<uint32_t> m_drawn;
};

TEST_F(ScreenFaderTest, StartsIdleAndDrawsNothing) {
    ScreenFader f;
    EXPECT_EQ(f.GetDelay(), -1);
    EXPECT_EQ(f.GetFadeTime(), 0);
    EXPECT_EQ(f.GetHoldTime(), 0);
    EXPECT_EQ(f.GetElapsed(), 0);
    EXPECT_EQ(f.GetState(), ScreenFader::Idle);
    EXPECT_EQ(drawnAlpha(f), -1);
    // A negative delay means no fade at all: the fader stays idle even after a full second.
    f.Start(-1, 500, 200, false);
    f.Update(1000);
    EXPECT_EQ(f.GetState(), ScreenFader::Idle);
    EXPECT_EQ(drawnAlpha(f), -1);
}

TEST_F(ScreenFaderTest, FullFadeStepsThroughEveryStateAtHundredMilliseconds) {
    ScreenFader f;
    f.Start(0, 500, 200, false);
    // Alpha is 255 * elapsed / fade time, so 100 of 500 ms gives 51. Elapsed restarts at 0 on
    // entering the hold, but the fade-in starts at 500 and counts down. Reaching 0 still leaves
    // the fade-in active with a clear quad; the next update makes the fader idle.
    const struct {
        int state, elapsed, alpha;
    } steps[] = {
        {2, 100, 51}, {2, 200, 102}, {2, 300, 153}, {2, 400, 204}, {3, 0, 255},  {3, 100, 255},
        {4, 500, 255}, {4, 400, 204}, {4, 300, 153}, {4, 200, 102}, {4, 100, 51}, {4, 0, 0},
        {0, 0, -1},   {0, 0, -1},
    };
    // With no delay the fade-out is active at once, so a quad with alpha 0 is drawn, which differs
    // from the -1 of drawing nothing.
    EXPECT_EQ(drawnAlpha(f), 0);
    for (size_t i = 0; i < std::size(steps); ++i) {
        f.Update(100);
        SCOPED_TRACE(i);
        EXPECT_EQ(f.GetState(), steps[i].state);
        EXPECT_EQ(f.GetElapsed(), steps[i].elapsed);
        EXPECT_EQ(drawnAlpha(f), steps[i].alpha);
    }
}

TEST_F(ScreenFaderTest, DelayIsWaitedAndOvershootIsNotCarried) {
    ScreenFader f;
    f.Start(150, 100, 50, false);
    EXPECT_EQ(f.GetState(), ScreenFader::Delay);
    EXPECT_EQ(drawnAlpha(f), -1);
    // An update changes state at most once and drops the time left over. The second step brings
    // the 150 ms delay to 1100 ms, yet the fade-out starts at 0, and the fade-in starts at its
    // full 100.
    const struct {
        int dt, state, elapsed;
    } steps[] = {{100, 1, 100}, {1000, 2, 0}, {1000, 3, 0}, {1000, 4, 100}, {1000, 0, 0}};
    for (const auto& s : steps) {
        f.Update(s.dt);
        EXPECT_EQ(f.GetState(), s.state);
        EXPECT_EQ(f.GetElapsed(), s.elapsed);
    }
}

TEST_F(ScreenFaderTest, ContinueKeepsTheDarknessReached) {
    const struct {
        const char* name;
        int updatesBefore; // 100 ms each after Start(0, 500, 200)
        // Only a running fade-in or hold keeps its darkness; the fade-out and idle rows restart
        // from 0 although this is true.
        bool continueFade;
        int newFade;
        int state, elapsed, alpha;
    } cases[] = {
        // Fading in at elapsed 250 of 500, new fade 1000: fade out from 500.
        {"fade-in continued", 0, true, 1000, 2, 500, 127},
        {"hold restarted", 6, true, 1000, 3, 0, 255},
        {"fade-out restarts", 2, true, 1000, 2, 0, 0},
        {"idle restarts", 14, true, 1000, 2, 0, 0},
        {"fade-in without continue restarts", 0, false, 1000, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenFader f;
        f.Start(0, 500, 200, false);
        // Zero doesn't mean no updates here; it selects the path to the middle of the fade-in,
        // which steps of 100 ms would miss.
        if (c.updatesBefore == 0) {
            // Reach the fade-in at elapsed 250.
            for (int i = 0; i < 7; ++i) f.Update(100);
            // Seven updates end at the start of the fade-in with 500 left, so 250 more leaves
            // exactly half.
            f.Update(250);
            ASSERT_EQ(f.GetState(), ScreenFader::FadeIn);
            ASSERT_EQ(f.GetElapsed(), 250);
        } else {
            for (int i = 0; i < c.updatesBefore; ++i) f.Update(100);
        }
        // The share of darkness is kept, not the time: 250 of 500 becomes 500 of 1000, and 255 *
        // 500 / 1000 rounds down to 127.
        f.Start(0, c.newFade, 300, c.continueFade);
        EXPECT_EQ(f.GetState(), c.state);
        EXPECT_EQ(f.GetElapsed(), c.elapsed);
        EXPECT_EQ(drawnAlpha(f), c.alpha);
    }
}

TEST_F(ScreenFaderTest, ZeroFadeTimeNeverDarkens) {
    ScreenFader f;
    f.Start(0, 0, 100, false);
    // A fade time of zero gives alpha 0 rather than a division by zero, and the hold stays clear
    // too instead of going to 255.
    EXPECT_EQ(drawnAlpha(f), 0);
    f.Update(16);
    EXPECT_EQ(f.GetState(), ScreenFader::Hold);
    EXPECT_EQ(drawnAlpha(f), 0);
    // Exactly the hold time is enough to leave the hold.
    f.Update(100);
    EXPECT_EQ(f.GetState(), ScreenFader::FadeIn);
    EXPECT_EQ(drawnAlpha(f), 0);
    // Continuing from a zero-length fade-in starts the fade-out from the beginning.
    f.Start(0, 400, 100, true);
    EXPECT_EQ(f.GetState(), ScreenFader::FadeOut);
    EXPECT_EQ(f.GetElapsed(), 0);
    f.Update(100);
    // 255 * 100 / 400 is 63.75, cut to 63.
    EXPECT_EQ(drawnAlpha(f), 63);
}

TEST(ScreenFaderDraw, HalfFadedFrameIsHalfDarkOnTheGameScreen) {
    qxtest::RecordingLogger log;
    OverlayFrame frame;
    ASSERT_NE(frame.driver, nullptr);
    ASSERT_TRUE(frame.has2DMaterial);

    ScreenFader f;
    // Half of 510 ms gives 255 * 255 / 510 = 127.5, cut to 127.
    f.Start(0, 510, 0, false);
    f.Update(255);
    ASSERT_EQ(f.GetAlpha(), 127);
    // On white, a black quad of alpha 127 leaves 255 - 127 = 128 in each channel.
    frame.clear(1.f, 1.f, 1.f);
    f.Render();
    frame.read();
    // Points just inside the edges as well as the middle, so a quad that doesn't cover the whole
    // screen fails.
    for (int y : {1, frame.height / 2, frame.height - 2})
        for (int x : {1, frame.width / 2, frame.width - 2})
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(frame.at(x, y)[c], 255 - 127, 3) << x << "," << y;
}

// A state's update advances its fader by the frame's delta (not the 1 ms of its first update)
// and its render draws it: black after the fade-out, then back to the scene over the fade time.
class NoFaderState : public BaseState {
public:
    // Makes this state the control: it gets the same updates as the plain one, but its fader must
    // not move.
    bool UsesFader() override { return false; }
};

TEST(ScreenFaderDraw, StateFadesBackInOverTheGivenTime) {
    qxtest::RecordingLogger log;
    OverlayFrame frame;
    ASSERT_NE(frame.driver, nullptr);
    ASSERT_TRUE(frame.has2DMaterial);

    BaseState state;
    state.GetFader().Start(0, 400, 0, false);
    NoFaderState still;
    still.GetFader().Start(0, 400, 0, false);
    // Clears to white before every render, so darkness from an earlier call can't add up, then
    // samples the centre pixel's first channel.
    auto brightness = [&](BaseState& s) {
        frame.clear(1.f, 1.f, 1.f);
        s.Render();
        frame.read();
        return frame.at(frame.width / 2, frame.height / 2)[0];
    };
    // Each update is handed 7 ms; the frame took 100.
    g_nFrameDelta = 100;
    // Four frames of 100 ms complete the 400 ms fade-out. Had the 7 ms argument been used, only 28
    // ms would have passed and the state would still be fading out.
    for (int i = 0; i < 4; ++i) {
        state.Update(7);
        still.Update(7);
    }
    EXPECT_EQ(state.GetFader().GetState(), ScreenFader::Hold);
    EXPECT_EQ(still.GetFader().GetState(), ScreenFader::FadeOut) << "a state without fader leaves it alone";
    EXPECT_EQ(still.GetFader().GetElapsed(), 0);
    EXPECT_NEAR(brightness(state), 0, 1) << "black while holding";
    // The hold time is 0, so one update ends it. The fade-in then begins with all 400 ms left,
    // which is still fully black.
    state.Update(7);
    ASSERT_EQ(state.GetFader().GetState(), ScreenFader::FadeIn);

    // 400 ms of fade-in in steps of 100: the picture comes back linearly.
    const int expected[] = {0, 64, 128, 191, 255};
    EXPECT_NEAR(brightness(state), expected[0], 3);
    // After the first step 300 of 400 ms remain: alpha 191, so white shows as 64. The tolerance of
    // 3 absorbs rounding in the later steps.
    for (int step = 1; step < 5; ++step) {
        state.Update(7);
        EXPECT_NEAR(brightness(state), expected[step], 3) << step * 100 << " ms into the fade-in";
    }
    // The previous step brought elapsed to 0 but left the fade-in active, so one more update is
    // needed to become idle.
    state.Update(7);
    EXPECT_EQ(state.GetFader().GetState(), ScreenFader::Idle);
    EXPECT_EQ(brightness(state), 255) << "nothing drawn once idle";
    // The frame delta is a global that outlives the test; left at 100, it would advance faders in
    // later ones.
    g_nFrameDelta = 0;
}

} // namespace

}  // namespace screen_fader_test
