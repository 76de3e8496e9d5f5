#include "app/GameApp.h"
#include "core/Game.h"
#include "app/MainLoop.h"

#include "game/core/HeadlessGame.h"

#include "IEventReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace game_app_test {

namespace {

// A GameApp whose outside steps record their calls and read a hand-driven clock.
struct RecordedApp {
    GameApp app;
    std::vector<std::string> calls;
    uint32_t clock = 1000;
    bool reactivate = false;
    bool network = false;
    int32_t raceKind = 0;
    int closes = 0;
    std::vector<int32_t> deltas;
    // The network clock's synchronised time; unset: not synchronised.
    std::vector<int32_t> networkTimes;
    std::vector<int32_t> networkDeltas;
    int secondScreens = 0;

    RecordedApp() {
        FrameSteps& s = app.Steps();
        s.deviceRun = [this] { calls.push_back("run"); return true; };
        s.stateUpdate = [this] { calls.push_back("state"); return reactivate; };
        s.realTime = [this] { return clock++; };
        s.gameUpdate = [this](int32_t dt) { calls.push_back("update"); deltas.push_back(dt); };
        s.draw = [this] { calls.push_back("draw"); };
        s.drawExternal = [this] { calls.push_back("external"); };
        s.externalConnected = [] { return false; };
        s.networkGameActive = [this] { return network; };
        s.raceKind = [this] { return raceKind; };
        s.closeConnection = [this] { ++closes; };
        s.sleepMs = [this](uint32_t ms) { clock += ms; };
        s.networkPreUpdate = [this] { calls.push_back("pre"); };
        s.networkUpdate = [this](int32_t dt) {
            calls.push_back("net");
            networkDeltas.push_back(dt);
        };
        s.networkPostUpdate = [this] { calls.push_back("post"); };
        s.networkTime = [this](int32_t& t) {
            if (networkTimes.empty()) return false;
            t = networkTimes.front();
            networkTimes.erase(networkTimes.begin());
            return true;
        };
        s.secondScreen = [this] { ++secondScreens; };
        s.menuMode = [] { return 0; };
        s.sharedScreen = [] { return false; };
    }
    // A frame of a network game in a race state.
    void RunNetworkRace() {
        network = true;
        raceKind = 1;
        app.Update();
    }
};

struct FrameGlobals {
    FrameGlobals() { reset(); }
    ~FrameGlobals() { reset(); }
    static void reset() {
        sFrameCapEnabled = false;
        sFrameCapFps = 15;
        sFrameDelta = 0;
        // A fixed frame step left by a race run elsewhere in the process would replace the measured one.
        sFixedFrameMs = 0;
    }
};

} // namespace

TEST(GameAppFrame, RunsDeviceThenOneStateChangeThenUpdateThenDraw) {
    FrameGlobals g;
    RecordedApp r;
    r.app.Update();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"run", "state", "update", "draw"}));
}

TEST(GameAppFrame, ReactivatedFrameNeitherUpdatesNorDraws) {
    FrameGlobals g;
    RecordedApp r;
    r.reactivate = true;
    r.app.Update();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"run", "state"}));
}

TEST(GameAppFrame, PausedFrameOutsideNetworkGameDoesNothing) {
    FrameGlobals g;
    RecordedApp r;
    r.app.Pause();
    r.app.Update();
    EXPECT_TRUE(r.calls.empty());
    r.app.Resume();
    r.app.Update();
    EXPECT_EQ(r.calls.size(), 4u);
}

TEST(GameAppFrame, PausedNetworkFrameUpdatesWithoutDrawing) {
    FrameGlobals g;
    RecordedApp r;
    r.network = true;
    r.app.Pause();
    r.app.Update();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"pre", "run", "state", "net", "update", "post"}));
}

TEST(GameAppFrame, NetworkFrameRunsTheClockAroundTheGameAndStepsByNetworkTime) {
    FrameGlobals g;
    RecordedApp r;
    r.app.Update();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"run", "state", "update", "draw"}));
    EXPECT_EQ(r.secondScreens, 1) << "the shared-screen step runs every frame";
    r.calls.clear();
    r.network = true;
    // Synchronised from the second network frame on: the game steps by the network time passed.
    r.networkTimes = {5000, 5040};
    for (int i = 0; i < 3; ++i) {
        r.clock += 20;
        r.app.Update();
    }
    const std::vector<std::string> frame = {"pre", "run", "state", "net", "update", "draw", "post"};
    ASSERT_EQ(r.calls.size(), 3 * frame.size());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), r.calls.begin()));
    EXPECT_EQ(r.networkDeltas, (std::vector<int32_t>{21, 21, 21}));
    // Frame 2: the first synchronised time only starts the count; frame 3: not synchronised again.
    ASSERT_EQ(r.deltas.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(r.deltas.begin() + 1, r.deltas.end()), (std::vector<int32_t>{21, 40, 21}));
}

TEST(GameAppFrame, MeasuresAndCapsTheFrame) {
    struct Case {
        const char* name;
        bool cap;
        int32_t fps;
        bool hold;
        int32_t jump;
        int32_t expectedDelta;
        int32_t expectedDt;
    };
    const Case cases[] = {
        {"cap off", false, 15, false, 20, 20, 20},
        {"cap 15 waits to 66", true, 15, false, 20, 66, 66},
        {"cap 35 waits to 28", true, 35, false, 20, 28, 28},
        {"cap never shortens a long frame", true, 15, false, 100, 100, 100},
        {"hold gives 0", false, 15, true, 20, 0, 0},
        {"hold with cap gives the waited time", true, 15, true, 20, 66, 66},
        {"negative delta reaches the game as 1", false, 15, false, -5, -5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameGlobals g;
        RecordedApp r;
        r.app.Update(); // first frame sets the frame base to 1000
        sFrameCapEnabled = c.cap;
        sFrameCapFps = c.fps;
        r.app.m_bHoldClockA = c.hold;
        r.clock = static_cast<uint32_t>(1000 + c.jump);
        r.app.Update();
        EXPECT_EQ(sFrameDelta, c.expectedDelta);
        ASSERT_EQ(r.deltas.size(), 2u);
        EXPECT_EQ(r.deltas[1], c.expectedDt);
    }
}

// The frame cap over a microsecond clock read in milliseconds, as the real one is: each read costs
// readCost, each sleep lasts what was asked plus oversleep. Records sleeps and the reads between.
TEST(GameAppFrame, CapSleepsThroughTheWaitAndSpinsOnlyTheLastMillisecond) {
    struct Case {
        int32_t fps;
        uint64_t startUs;   // time the frame measures, after a frame base of 1000 ms
        uint64_t readCost;  // us
        uint64_t oversleep; // us
    };
    const Case cases[] = {
        {15, 0, 1, 0},       {15, 20'000, 1, 0},    {15, 20'999, 1, 0},  {15, 65'400, 1, 0},
        {35, 3'500, 40, 0},  {35, 10'000, 1, 700},  {60, 0, 1, 2'500},   {15, 80'000, 1, 0},
        {1000, 0, 1, 0},     {1000, 900, 300, 0},   {2, 0, 5, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fps " + std::to_string(c.fps) + " start " + std::to_string(c.startUs) + " us");
        FrameGlobals g;
        RecordedApp r;
        uint64_t us = 1'000'000;
        bool recording = false;
        struct Event {
            bool sleep;
            uint64_t end; // us when it finished
        };
        std::vector<Event> events;
        std::vector<uint32_t> sleeps;
        FrameSteps& s = r.app.Steps();
        s.realTime = [&] {
            us += c.readCost;
            if (recording) events.push_back({false, us});
            return static_cast<uint32_t>(us / 1000);
        };
        s.sleepMs = [&](uint32_t ms) {
            us += ms * 1000ull + c.oversleep;
            sleeps.push_back(ms);
            events.push_back({true, us});
        };
        s.stateUpdate = [&] {
            recording = true;
            return false;
        };
        s.gameUpdate = [&](int32_t) { recording = false; };
        r.app.Update(); // frame base: the first frame's start
        events.clear();
        sleeps.clear();
        us = 1'000'000 + c.startUs;
        sFrameCapEnabled = true;
        sFrameCapFps = c.fps;
        r.app.Update();

        const int32_t limit = 1000 / c.fps;
        const int32_t start = static_cast<int32_t>(c.startUs / 1000);
        EXPECT_GE(sFrameDelta, limit);
        if (start >= limit) {
            EXPECT_TRUE(sleeps.empty()) << "a long frame does not wait";
            EXPECT_EQ(sFrameDelta, start);
            continue;
        }
        if (c.oversleep == 0) EXPECT_EQ(sFrameDelta, limit) << "the frame ends on its limit";
        // The bulk of the wait is slept: at most the last millisecond (and a read) is left.
        uint64_t slept = 0;
        for (uint32_t ms : sleeps) slept += ms;
        if (limit - start >= 2) EXPECT_GE(slept, static_cast<uint64_t>(limit - start - 2)) << "slept " << slept;
        // Runs of reads without a sleep between: none lasts more than about a millisecond.
        ASSERT_FALSE(events.empty());
        uint64_t runStart = events.front().end;
        for (size_t i = 1; i < events.size(); ++i) {
            if (events[i].sleep) {
                runStart = events[i].end;
                continue;
            }
            EXPECT_LE(events[i].end - runStart, 1000 + 2 * c.readCost) << "spin of " << events[i].end - runStart << " us";
        }
    }
}

class GameAppWithGame : public ::testing::Test {
protected:
    void SetUp() override {
        m_headless.Prepare();
        Game::Create();
        ASSERT_NE(Game::GetInstance(), nullptr);
    }
    void TearDown() override { m_headless.Release(); }
    HeadlessGame m_headless;
};

TEST_F(GameAppWithGame, NetworkTimeoutClosesAfter7500msPaused) {
    FrameGlobals g;
    RecordedApp r;
    r.RunNetworkRace();
    r.app.Pause();
    // 7500 ms paused: no effect yet.
    r.clock = 1000 + 7500;
    r.app.Update();
    EXPECT_EQ(r.app.GetNetworkTimeout(), 7500);
    EXPECT_EQ(r.closes, 0);
    r.app.Update(); // one more ms
    EXPECT_EQ(r.closes, 1);
    r.app.Update();
    EXPECT_EQ(r.closes, 2);
}

// A minimised window's pause keeps its network game: however long it lasts, the connection
// stays; the next pause that is not kept counts again from 0.
TEST_F(GameAppWithGame, APauseThatKeepsTheNetworkNeverTimesOut) {
    FrameGlobals g;
    RecordedApp r;
    r.RunNetworkRace();
    r.app.KeepNetworkWhilePaused(); // not paused: nothing to keep
    EXPECT_FALSE(r.app.IsNetworkKeptWhilePaused());
    r.app.Pause();
    r.app.KeepNetworkWhilePaused();
    EXPECT_TRUE(r.app.IsNetworkKeptWhilePaused());
    for (int i = 0; i < 4; ++i) {
        r.clock += 10000;
        r.app.Update();
    }
    EXPECT_EQ(r.closes, 0);
    EXPECT_EQ(r.app.GetNetworkTimeout(), 0);
    // The network steps ran all the while.
    EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "net"), 5);
    r.app.Resume();
    EXPECT_FALSE(r.app.IsNetworkKeptWhilePaused());
    // The race's state lets the clock run again after the resume's hold.
    r.app.m_bHoldClockA = false;
    r.app.Pause();
    r.clock += 7501;
    r.app.Update();
    EXPECT_EQ(r.closes, 1);
}

TEST_F(GameAppWithGame, ResumeInRaceStateHoldsTheClock) {
    const struct {
        int32_t kind;
        bool hold;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, true}};
    // One application object: its destruction takes Game with it.
    RecordedApp r;
    for (const auto& c : cases) {
        r.app.m_bHoldClockA = false;
        r.raceKind = c.kind;
        r.app.Resume(); // not paused: nothing
        EXPECT_FALSE(r.app.m_bHoldClockA);
        r.app.Pause();
        r.app.Resume();
        EXPECT_EQ(r.app.m_bHoldClockA, c.hold) << c.kind;
    }
}

TEST_F(GameAppWithGame, KeyEventsSetMappedBitsAndPauseKeysDoNot) {
    const struct {
        uint32_t code;
        uint32_t bit;
    } cases[] = {{38, 1u}, {40, 2u}, {79, 2147483648u}, {32, 512u}, {187, 67108864u}, {9, 8388608u}, {56, 0}, {57, 0}, {90, 0}};
    Game* game = Game::GetInstance();
    RecordedApp r;
    for (const auto& c : cases) {
        zorvik::SEvent e;
        e.EventType = zorvik::EET_KEY_INPUT_EVENT;
        e.KeyInput = {0, c.code, true, false, false};
        const uint32_t before = game->GetWord(KeyState::PendingPress);
        EXPECT_TRUE(r.app.OnEvent(e));
        const uint32_t added = game->GetWord(KeyState::PendingPress) & ~before;
        EXPECT_EQ(added, c.bit) << c.code;
        if (c.code == 56) {
            EXPECT_TRUE(r.app.IsPaused());
            e.KeyInput.Key = 57;
            r.app.OnEvent(e);
            EXPECT_FALSE(r.app.IsPaused());
        }
        game->ProcessAll();
    }
}

TEST_F(GameAppWithGame, PointerEventsReachTheTouchQueue) {
    const struct {
        uint32_t kind;
        bool reaches;
    } cases[] = {{zorvik::EMIE_LMOUSE_PRESSED_DOWN, true}, {zorvik::EMIE_MOUSE_MOVED, true},
                 {zorvik::EMIE_LMOUSE_LEFT_UP, true},      {zorvik::EMIE_RMOUSE_PRESSED_DOWN, false},
                 {zorvik::EMIE_MMOUSE_PRESSED_DOWN, false}, {zorvik::EMIE_RMOUSE_LEFT_UP, false},
                 {zorvik::EMIE_MMOUSE_LEFT_UP, false},     {zorvik::EMIE_MOUSE_WHEEL, false}};
    Game* game = Game::GetInstance();
    int x = 10;
    RecordedApp r;
    for (const auto& c : cases) {
        zorvik::SEvent e;
        e.EventType = zorvik::EET_MOUSE_INPUT_EVENT;
        e.MouseInput = {x, 7, 0.f, c.kind};
        const int lastBefore = game->GetLastX();
        r.app.OnEvent(e);
        game->ProcessAll();
        if (c.reaches)
            EXPECT_EQ(game->GetLastX(), x) << c.kind;
        else
            EXPECT_EQ(game->GetLastX(), lastBefore) << c.kind;
        x += 5;
    }
}

TEST_F(GameAppWithGame, PushTouchTruncatesPixels) {
    RecordedApp r;
    r.app.PushTouch(0, 201.0f, 40.5f, 0.0, 1, 0.f, 0.f, &r);
    Game::GetInstance()->ProcessAll();
    EXPECT_EQ(Game::GetInstance()->GetLastX(), 201);
    EXPECT_EQ(Game::GetInstance()->GetLastY(), 40);
}

TEST_F(GameAppWithGame, SetOrientationKeepsOnlyChanges) {
    RecordedApp r;
    Game::GetInstance()->m_nOrientation = 3;
    r.app.SetOrientation(3, false);
    EXPECT_EQ(r.app.GetPendingOrientation(), -1);
    r.app.SetOrientation(4, false);
    EXPECT_EQ(r.app.GetPendingOrientation(), 4);
    r.app.SetOrientation(3, true);
    EXPECT_EQ(r.app.GetPendingOrientation(), 3);
}

}  // namespace game_app_test
