// The popup ticker on the replaced clock: its message source, the slide, display, fades and
// closing, the dismissal, the pause while a page loads, and its icons fetched in the background.
#include "Externals/KVLivePortal/ControllerFixture.h"

#include "KVLivePortal/KVLiveTicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace portal_test {
namespace {

using kvlive::PopupTicker;

// Entries are split at ";" and fields at "||", searching from the left. In "1|||x" the first two
// bars are the separator and the third stays in the text.
TEST(TickerSourceTest, EntriesOfTwoAndThreeFields) {
    struct Row {
        const char* source;
        std::vector<std::vector<std::string>> entries;  // id, icon address, text
    } rows[] = {
        {"1||hello", {{"1", "", "hello"}}},
        {"7||https://h/i.png||Ann won", {{"7", "https://h/i.png", "Ann won"}}},
        {"0||a;5||https://x/y||b", {{"0", "", "a"}, {"5", "https://x/y", "b"}}},
        {"0||a;;0||b;", {{"0", "", "a"}, {"0", "", "b"}}},  // empty entries skipped
        {"lonely", {{"lonely", "", ""}}},                   // one field: no text
        {"1||2||3||4", {{"1", "", "2"}}},                   // not three fields: id and text
        {"1|||x", {{"1", "", "|x"}}},
        {"||", {{"", "", ""}}},
        {"", {}},
        {";;;", {}},
    };
    for (const Row& r : rows) {
        std::vector<kvlive::TickerEntry> got = kvlive::ParseTickerSource(r.source);
        // The sizes must agree before the loop below indexes the expected entries.
        ASSERT_EQ(got.size(), r.entries.size()) << r.source;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].iconId, r.entries[i][0]) << r.source;
            EXPECT_EQ(got[i].iconAddress, r.entries[i][1]) << r.source;
            EXPECT_EQ(got[i].text, r.entries[i][2]) << r.source;
            // An entry counts as having its own icon exactly when its address is not empty.
            EXPECT_EQ(got[i].ownIcon, !r.entries[i][1].empty()) << r.source;
        }
    }
    std::vector<kvlive::TickerEntry> builtIn = kvlive::ParseTickerSource(kvlive::BuiltInTickerSource());
    ASSERT_EQ(builtIn.size(), 4u);
    EXPECT_TRUE(builtIn[0].ownIcon);
    EXPECT_FALSE(builtIn[1].ownIcon);
    EXPECT_EQ(builtIn[0].iconId, "123");
    EXPECT_EQ(builtIn[1].iconId, "0");
}

// Has a ticker of its own, separate from the one inside the controller. Step drives it directly,
// and a test attaches it to the controller only when it needs touches, the back button or icons.
class TickerTest : public ControllerFixture {
protected:
    void TearDown() override {
        // Detached while the controller still exists, as the base TearDown comes after it.
        ticker.Detach();
        ControllerFixture::TearDown();
    }
    // One 20 ms tick of the portal's clock.
    void Step(bool busy = false) {
        // The clock moves first, so that Update sees the new time.
        clock.advanceMs(PopupTicker::kStepMs);
        ticker.Update(busy);
    }
    // Steps until the state is reached; the number of steps, or -1 after the limit.
    int StepsUntil(PopupTicker::State s, int limit, bool busy = false) {
        // Takes at least one step before looking, so a state that already holds is not reported as
        // 0 steps.
        for (int n = 1; n <= limit; ++n) {
            Step(busy);
            if (ticker.AnimState() == s) return n;
        }
        return -1;
    }
    // Prepares with a source and runs to the first message fully shown.
    void ShowFirst(const std::string& source) {
        ticker.SetMessageSource(source);
        ticker.initAndPreparePopupMessages();
        // The first check is due after 15000 ms, which is 750 steps of 20 ms. The limit is one
        // step more, so a late start fails as well as an early one.
        ASSERT_EQ(StepsUntil(PopupTicker::kCreate, 15000 / 20 + 1), 15000 / 20);
        ASSERT_GT(StepsUntil(PopupTicker::kSlideIn, 2), 0);
        while (ticker.WindowY() < 0) Step();
        // The display time has just begun when this returns, so callers can count their steps from
        // here.
        ASSERT_TRUE(ticker.DisplayTimerRunning());
    }
    PopupTicker ticker;
};

TEST_F(TickerTest, IdleUnlessPrepared) {
    // 1000 steps are 20 s, well past the 15 s after which a prepared ticker would have started.
    for (int i = 0; i < 1000; ++i) {
        clock.advanceMs(20);
        ticker.Update(false);
    }
    EXPECT_EQ(ticker.AnimState(), PopupTicker::kIdle);
    EXPECT_FALSE(ticker.WindowCreated());
    EXPECT_FALSE(ticker.Showing());
}

TEST_F(TickerTest, AOneEntrySourceShowsTwoSecondsAndClosesWithoutALabelFade) {
    ticker.SetMessageSource("0||Ann raced");
    ticker.initAndPreparePopupMessages();
    EXPECT_TRUE(ticker.JobsDone());
    // the first check comes after 15 s
    EXPECT_EQ(StepsUntil(PopupTicker::kCreate, 800), 750);
    EXPECT_FALSE(ticker.JobsDone());
    EXPECT_EQ(ticker.LabelText(), "Ann raced");
    EXPECT_EQ(ticker.MessageFrom(), 0);
    EXPECT_FALSE(ticker.IconPicture());  // the portal's icon
    // One step leads from creating the window to sliding it. The window is still at its start
    // position, -63, and moves from the next step on.
    Step();
    EXPECT_EQ(ticker.AnimState(), PopupTicker::kSlideIn);
    EXPECT_EQ(ticker.WindowX(), 8);
    EXPECT_EQ(ticker.WindowY(), -63);
    // 63 points at 7 a step
    int slide = 0;
    // 63 / 7 gives the 9 steps expected below. The limit of 20 keeps a stuck window from looping
    // forever.
    while (ticker.WindowY() < 0 && slide < 20) {
        Step();
        ++slide;
    }
    EXPECT_EQ(slide, 9);
    EXPECT_EQ(ticker.WindowAlpha(), 100);
    EXPECT_EQ(ticker.LabelAlpha(), 100);
    // shown 2 s, then closing straight away: no fade-out of the label first
    int shown = 0;
    bool fadedLabelAlone = false;
    while (ticker.AnimState() == PopupTicker::kSlideIn && shown < 200) {
        Step();
        ++shown;
        if (ticker.AnimState() == PopupTicker::kFadeOut) fadedLabelAlone = true;
    }
    // 2 s at 20 ms a step.
    EXPECT_EQ(shown, 100);
    EXPECT_EQ(ticker.AnimState(), PopupTicker::kClose);
    EXPECT_FALSE(fadedLabelAlone);
    EXPECT_EQ(ticker.LabelText(), "Ann raced");
    int closing = StepsUntil(PopupTicker::kIdle, 200);
    // The window fades from 100 to 0 in about a hundred steps. One step of slack is allowed for
    // the change to idle.
    EXPECT_GE(closing, 100);
    EXPECT_LE(closing, 101);
    EXPECT_TRUE(ticker.JobsDone());
    EXPECT_EQ(ticker.WindowAlpha(), 0);
    // the next cycle starts at a later 15 s check
    EXPECT_GT(StepsUntil(PopupTicker::kCreate, 800), 0);
}

TEST_F(TickerTest, TheNextEntryFadesOutAndIn) {
    ShowFirst("0||first;0||second");
    EXPECT_EQ(StepsUntil(PopupTicker::kFadeOut, 101), 100);
    // The message index already moves on when the old label starts to fade. The new text is
    // checked once the fade-in begins, with the label at 0.
    EXPECT_EQ(ticker.CurrentMessage(), 1);
    EXPECT_EQ(StepsUntil(PopupTicker::kFadeIn, 101), 100);
    EXPECT_EQ(ticker.LabelText(), "second");
    EXPECT_EQ(ticker.LabelAlpha(), 0);
    EXPECT_EQ(ticker.WindowAlpha(), 100);  // the window stays
    int fadeIn = 0;
    while (ticker.LabelAlpha() < 100 && fadeIn < 200) {
        Step();
        ++fadeIn;
    }
    // The label rises from 0 to 100 in 100 steps, one point a step.
    EXPECT_EQ(fadeIn, 100);
    // "second" is the last entry, so after its 2 s the window closes without another label fade.
    EXPECT_EQ(StepsUntil(PopupTicker::kClose, 101), 100);
    EXPECT_GT(StepsUntil(PopupTicker::kIdle, 120), 0);
}

TEST_F(TickerTest, ATapDismissesWithinTwentyStepsAndRestartsTheCheck) {
    Start();
    // Attaching is what lets a touch on the controller reach this ticker.
    ticker.Attach(controller);
    ShowFirst("0||one;0||two");
    controller.touchesBegan();
    EXPECT_EQ(ticker.AnimState(), PopupTicker::kDismiss);
    int steps = StepsUntil(PopupTicker::kIdle, 40);
    EXPECT_GT(steps, 0);
    EXPECT_LE(steps, 20);
    EXPECT_TRUE(ticker.JobsDone());
    // The next check counts from the moment the dismissal ended. The clock has not moved since the
    // last step, so the two times can be compared exactly.
    EXPECT_EQ(ticker.CheckDue(), platform::clock::MonotonicMs() + PopupTicker::kCheckMs);
    // the display timer of the dismissed message does not bring it back
    for (int i = 0; i < 150; ++i) Step();
    EXPECT_EQ(ticker.AnimState(), PopupTicker::kIdle);
    // a touch on an idle ticker changes nothing
    controller.touchesBegan();
    EXPECT_EQ(ticker.AnimState(), PopupTicker::kIdle);
}

TEST_F(TickerTest, FrozenWhileAPageLoadsAndGoingOnAfter) {
    ticker.SetMessageSource("0||x");
    ticker.initAndPreparePopupMessages();
    StepsUntil(PopupTicker::kSlideIn, 800);
    // Two steps into the slide put the window at -63 + 14 = -49, so the freeze is tested in the
    // middle of the movement.
    Step();
    Step();
    const int y = ticker.WindowY();
    ASSERT_LT(y, 0);
    // The clock advances a full second while busy. The single step after it moves the window by
    // just 7, so the lost time is not caught up.
    for (int i = 0; i < 50; ++i) Step(true);
    EXPECT_EQ(ticker.WindowY(), y);
    EXPECT_EQ(ticker.AnimState(), PopupTicker::kSlideIn);
    Step();
    EXPECT_EQ(ticker.WindowY(), y + 7);
}

TEST_F(TickerTest, TheControllersBusyFlagFreezesItsTicker) {
    Start();
    controller.initAndPreparePopupMessages();
    PopupTicker& own = controller.Ticker();
    // Set after the preparation but long before the first check falls due, which is when a message
    // is first shown.
    own.SetMessageSource("0||x");
    // 751 steps are needed: 750 to the check and one more to the slide. Here controller.Update
    // drives the ticker, not Step.
    for (int i = 0; i < 760 && own.AnimState() != PopupTicker::kSlideIn; ++i) {
        clock.advanceMs(20);
        controller.Update();
    }
    ASSERT_EQ(own.AnimState(), PopupTicker::kSlideIn);
    const int y = own.WindowY();
    controller.setBrowser_haveActivity(true);
    for (int i = 0; i < 10; ++i) {
        clock.advanceMs(20);
        controller.Update();
    }
    EXPECT_EQ(own.WindowY(), y);
    controller.setBrowser_haveActivity(false);
    clock.advanceMs(20);
    controller.Update();
    EXPECT_EQ(own.WindowY(), y + 7);
    // a page request ends it at once
    Open("/kvlive/next/", "Next");
    EXPECT_EQ(own.AnimState(), PopupTicker::kIdle);
    EXPECT_EQ(own.WindowAlpha(), 0);
    EXPECT_EQ(own.LabelAlpha(), 0);
    EXPECT_TRUE(own.JobsDone());
    // TearDown detaches only the fixture's ticker, so the controller's own one is detached here.
    own.Detach();
}

TEST_F(TickerTest, TheBackButtonOnlyDismisses) {
    Start();
    Open("/kvlive/second/", "Second");
    ASSERT_EQ(controller.PageCount(), 2u);
    ticker.Attach(controller);
    ShowFirst("0||x");
    // The shown message takes the first press and both pages stay. Only when the ticker is idle
    // again does the second press leave the page.
    controller.goBack();
    EXPECT_EQ(ticker.AnimState(), PopupTicker::kDismiss);
    EXPECT_EQ(controller.PageCount(), 2u);
    StepsUntil(PopupTicker::kIdle, 40);
    controller.goBack();
    EXPECT_EQ(controller.PageCount(), 1u);
}

TEST_F(TickerTest, IconsArriveInTheBackgroundAndAFailureKeepsThePortalIcon) {
    Start();
    ticker.Attach(controller);
    // The length is given explicitly: 8 bytes before the word and 10 in "icon-bytes" make 18.
    const std::string icon("\x89PNG\r\n\x1a\nicon-bytes", 18);
    server.SetPage("/icons/ann.png", icon);
    server.SetPage("/icons/gone.png", online_test::PortalPage{"missing", 404});
    const std::string source = "1||" + server.Base() + "/icons/ann.png||Ann;1||" + server.Base() +
                               "/icons/gone.png||Gone;1||http://plain.example/x.png||Plain";
    ShowFirst(source);
    // shown with the portal's icon until the picture is there
    EXPECT_EQ(ticker.MessageFrom(), 1);
    ASSERT_TRUE(online_test::WaitUntil(
        [&] {
            // Polls without moving the replaced clock: real time passes for the background fetch
            // while the message's display time stands still.
            ticker.Update(false);
            return ticker.IconPicture().has_value();
        },
        10000));
    EXPECT_EQ(*ticker.IconPicture(), icon);
    // the next entry's icon fails: the portal's icon stays
    ASSERT_GT(StepsUntil(PopupTicker::kFadeIn, 300), 0);
    EXPECT_EQ(ticker.LabelText(), "Gone");
    EXPECT_FALSE(ticker.IconPicture());
    // Gives the failing fetch half a second of real time to finish. The clock stands still, so
    // "Gone" remains the current entry.
    for (int i = 0; i < 50; ++i) {
        ticker.Update(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(ticker.IconPicture());
    // a plain http address is not fetched
    ASSERT_GT(StepsUntil(PopupTicker::kFadeOut, 500), 0);
    ASSERT_GT(StepsUntil(PopupTicker::kFadeIn, 200), 0);
    EXPECT_EQ(ticker.LabelText(), "Plain");
    EXPECT_FALSE(ticker.IconPicture());
    // The failed fetch leaves a trace in the log, and the paths below show that the server was
    // really asked for both icons.
    EXPECT_TRUE(prints.Has("ticker icon not fetched"));
    std::vector<std::string> paths = Paths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/icons/ann.png"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/icons/gone.png"), paths.end());
}

}  // namespace
}  // namespace portal_test
