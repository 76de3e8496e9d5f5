// The loading screen in a headless game over the sample content's loading movie: refresh timing
// on a settable clock, hiding, the external copy, the deferred driver reset, the arguments each
// variant hands to "initLoadingScreen" (kept by the movie in its variables) and the movie drawn
// during a refresh, read back from the Mesa framebuffer.
#include "game/core/SwfGameSupport.h"

#include "app/AppDelegate.h"
#include "core/LoadingScreen.h"
#include "core/StateStack.h"

#include "menus/FlashDataBase.h"
#include "menus/RaceResultPages.h"
#include "menus/TextManager.h"
#include "profile/EventManager.h"
#include "render/LoadingScreenHook.h"
#include "track/TrackList.h"

#include "swfplayer/character.h"
#include "swfplayer/sprite_instance.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace loading_screen_game_test {

using namespace swfgametest;

// Runs the loading screen in a headless game with its clock, activity flag, external display flag,
// device step and frame present all routed to members of this fixture. A test moves time by
// setting m_now and sees a refresh as a rise in m_presents. What the movie was handed is read back
// from its own variables, so the checks cover the path from game state through to the Flash side.
class LoadingScreenTest : public SwfGameTest {
protected:
    // The hooks capture this fixture by pointer, so they are valid only while it lives; TearDown
    // has to replace them.
    void SetUp() override {
        SwfGameTest::SetUp();
        LoadingScreenHooks& hooks = GetLoadingScreenHooks();
        hooks.now = [this] { return m_now; };
        hooks.appActive = [this] { return m_active; };
        hooks.externalDisplay = [this] { return m_external; };
        hooks.deviceStep = [this] { ++m_steps; };
        hooks.presentFrame = [this] {
            ++m_presents;
            if (m_onPresent) m_onPresent();
        };
    }
    // Hiding and resetting come first, while the hooks still lead to live members. The default
    // hooks go in next, before the game itself is taken down.
    void TearDown() override {
        HideLoadingScreen();
        ResetLoadingScreen();
        GetLoadingScreenHooks() = LoadingScreenHooks();
        SwfGameTest::TearDown();
    }

    // One refresh through the loaders' entry; true when it drew a frame.
    bool refreshAt(uint32_t t) {
        // The clock hook reads m_now during the call, so the time has to be set before the
        // refresh.
        m_now = t;
        const int before = m_presents;
        RefreshLoadingScreen();
        return m_presents > before;
    }

    // The argument i that the movie's initLoadingScreen kept.
    static std::string argument(int i) {
        swfplayer::sprite_instance* root = GetLoadingMovie().GetRootMovie();
        if (!root) return "<no movie>";
        swfplayer::as_value v;
        // A variable that is missing and one that is undefined both give "<undefined>", which
        // keeps an argument that was never passed apart from one passed as an empty text.
        if (!root->get_member(swfplayer::rt_string(("loading_arg" + std::to_string(i)).c_str()), &v) ||
            v.is_undefined())
            return "<undefined>";
        swfplayer::rt_string scratch;
        // The characters may belong to scratch or v; returning std::string copies them before
        // either local is destroyed.
        return v.convert_to_string(scratch).c_str();
    }
    static std::string text(int32_t id) { return TextManager::GetInstance()->GetText(id); }

    uint32_t m_now = 5000;
    bool m_active = true;
    bool m_external = false;
    int m_steps = 0;
    int m_presents = 0;
    // Runs inside the present hook, so a test can read the framebuffer before RefreshLoadingScreen
    // returns. It stays empty in most tests, hence the check before the call: calling an empty
    // std::function throws.
    std::function<void()> m_onPresent;
};

TEST_F(LoadingScreenTest, RefreshesAtOnceAfterShowingThenAtMostEveryHundredMilliseconds) {
    struct Step {
        uint32_t at;
        bool refreshes;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Shown at 1000: the last refresh is set to 1100, so a call at 1000 is a huge unsigned step.
    const std::vector<Case> cases = {
        {"first call right after showing", {{1000, true}, {1050, false}, {1099, false}, {1100, true}, {1150, false}}},
        {"no early call", {{1100, false}, {1150, false}, {1199, false}, {1200, true}, {1299, false}, {1300, true}}},
        {"the clock wraps", {{1000, true}, {0xFFFFFFF0u, true}, {40, false}, {84, true}}},
    };
    // The steps of a case build on each other, since each refresh that draws becomes the new
    // reference time. In the wrap case the reference is 0xFFFFFFF0, 16 ms before zero: a call at
    // 40 is 56 ms later and is refused, one at 84 is exactly 100 ms later and draws.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Showing takes its reference from the clock, so the time is put back to 1000 before each
        // case.
        m_now = 1000;
        ShowLoadingScreen(false);
        for (const Step& s : c.steps) EXPECT_EQ(refreshAt(s.at), s.refreshes) << "at " << s.at;
        HideLoadingScreen();
    }
    // Over all cases together, the device was stepped exactly once for each presented frame, so
    // refused calls did not step it.
    EXPECT_EQ(m_steps, m_presents);
}

TEST_F(LoadingScreenTest, NeverRefreshesWhileInactiveHiddenOrForTheRaceVariant) {
    m_now = 1000;
    ShowLoadingScreen(false);
    m_active = false;
    // At 1500 the interval has long passed, so only the inactive flag can refuse this call.
    EXPECT_FALSE(refreshAt(1500));
    m_active = true;
    // The same time now draws, which shows that the refused call did not move the reference time;
    // otherwise the step would be 0 ms.
    EXPECT_TRUE(refreshAt(1500));
    HideLoadingScreen();
    EXPECT_FALSE(refreshAt(3000));

    ShowLoadingScreen(true);
    EXPECT_TRUE(GetLoadingScreenRecord().shown);
    // Shown at 3000, the reference is 3100. Measured from it, 1000 and 1200 are huge unsigned
    // steps and 5000 is 1900 ms later, so the plain variant would draw at the first of these.
    for (uint32_t t : {1000u, 1200u, 5000u}) EXPECT_FALSE(refreshAt(t));
    // The one step is the refresh at 1500.
    EXPECT_EQ(m_steps, 1);
}

TEST_F(LoadingScreenTest, HidingTwiceDoesNothingTheSecondTime) {
    ShowLoadingScreen(false);
    ASSERT_TRUE(GetLoadingMovie().IsLoaded());
    HideLoadingScreen();
    EXPECT_FALSE(GetLoadingScreenRecord().shown);
    EXPECT_FALSE(GetLoadingMovie().IsLoaded());
    EXPECT_FALSE(HasPendingDriverReset());
    // Inactive now: a hide that acted would defer a driver reset.
    m_active = false;
    HideLoadingScreen();
    EXPECT_FALSE(HasPendingDriverReset());
    EXPECT_FALSE(GetLoadingScreenRecord().shown);
}

TEST_F(LoadingScreenTest, TheExternalCopyLoadsOnlyWithAnExternalDisplay) {
    ShowLoadingScreen(false);
    EXPECT_STREQ(GetLoadingMovie().GetFileName(), "loading_IPAD.swf");
    EXPECT_FALSE(GetExternalLoadingMovie().IsLoaded());
    UnloadLoadingMovies();
    // The second call finds nothing loaded and has to be harmless, as does the hide below after
    // the movies are already gone.
    UnloadLoadingMovies();
    EXPECT_FALSE(GetLoadingMovie().IsLoaded());
    EXPECT_FALSE(GetExternalLoadingMovie().IsLoaded());
    HideLoadingScreen();

    m_external = true;
    ShowLoadingScreen(false);
    EXPECT_TRUE(GetExternalLoadingMovie().IsLoaded());
    EXPECT_STREQ(GetExternalLoadingMovie().GetFileName(), "loading_ap.swf");
    HideLoadingScreen();
    EXPECT_FALSE(GetExternalLoadingMovie().IsLoaded());
}

TEST_F(LoadingScreenTest, TheDriverResetWaitsForTheNextActiveFrame) {
    ShowLoadingScreen(false);
    m_active = false;
    HideLoadingScreen();
    EXPECT_TRUE(HasPendingDriverReset());
    // Still inactive, so the reset must stay pending and not be dropped.
    ApplyPendingDriverReset();
    EXPECT_TRUE(HasPendingDriverReset());
    m_active = true;
    ApplyPendingDriverReset();
    EXPECT_FALSE(HasPendingDriverReset());

    // Showing again, or the Flash player's start, forget a pending reset.
    m_active = false;
    ShowLoadingScreen(false);
    HideLoadingScreen();
    ShowLoadingScreen(false);
    EXPECT_FALSE(HasPendingDriverReset());
    // Still inactive, so this hide defers a reset once more, giving ResetLoadingScreen one to
    // forget.
    HideLoadingScreen();
    ResetLoadingScreen();
    EXPECT_FALSE(HasPendingDriverReset());
}

TEST_F(LoadingScreenTest, ThePlainVariantHandsThirteenEmptyTexts) {
    ShowLoadingScreen(false);
    // Empty and not "<undefined>": all thirteen arguments, 0 to 12, are really passed here, while
    // the race variant stops at twelve.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(argument(i), "") << i;
    EXPECT_FALSE(IsRaceLoadingMovieLoading());
}

TEST_F(LoadingScreenTest, TheRaceVariantHandsTheTitleOfEveryRaceTypeAndTheTrack) {
    struct Case {
        int32_t raceType;
        int32_t title;
    };
    // Types 0, 3, 6, 7 and 9 share the title 0x60046; the other five each have their own.
    const Case cases[] = {{0, 0x60046}, {1, 0x60047}, {2, 0x6004A}, {3, 0x60046}, {4, 0x6004C},
                          {5, 0x6004B}, {6, 0x60046}, {7, 0x60046}, {8, 0x6004D}, {9, 0x60046}};
    TrackList* tracks = TrackList::FindInstance();
    ASSERT_NE(tracks, nullptr);
    // The id of the track at index 2. The movie gets the name found through the id as argument 3
    // and the index itself, "2", as argument 4.
    const int32_t trackId = tracks->GetHeaderWord(2, 0);
    ASSERT_GT(trackId, 0);
    // The database holds the id as a floating-point number. The fraction .75 shows that it is cut
    // off: rounding would give the next id.
    FlashDataBase::FindInstance()->SetNumber(FV_TRACK_ID, trackId + 0.75);
    m_game->m_bEventRace = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raceType);
        m_game->m_nRaceType = c.raceType;
        ShowLoadingScreen(true);
        // Without this check a missing title could match an empty argument 2 and pass.
        EXPECT_FALSE(text(c.title).empty());
        EXPECT_EQ(argument(0), "");
        EXPECT_EQ(argument(1), "");
        EXPECT_EQ(argument(2), text(c.title));
        EXPECT_EQ(argument(3), text(GetTrackNameText(trackId)));
        EXPECT_EQ(argument(4), "2");
        EXPECT_EQ(argument(5), std::to_string(c.raceType));
        EXPECT_EQ(argument(6), GetRaceTypeText(static_cast<uint32_t>(c.raceType)));
        for (int i = 7; i < 12; ++i) EXPECT_EQ(argument(i), "") << i;
        // Twelve arguments: the thirteenth is left out.
        EXPECT_EQ(argument(12), "<undefined>");
        HideLoadingScreen();
    }
}

TEST_F(LoadingScreenTest, TheCareerVariantHandsTheEventsTwoGoalsTipAndTrack) {
    EventManager* events = EventManager::FindInstance();
    ASSERT_NE(events, nullptr);
    // Sample event 2: goals 500 (level 0) and 100 (level 3); event 0: one goal (level 2).
    struct Case {
        int32_t eventId;
        int32_t level1;
        std::string amount1;
        // -1 marks an event without a second goal.
        int32_t level2;
        std::string amount2;
    };
    const Case cases[] = {{2, 0, "500", 3, "100"}, {0, 2, "3", -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eventId);
        // FindEvent turns the event's id into an index, which the calls on the manager below take.
        const int32_t event = events->FindEvent(c.eventId);
        ASSERT_GE(event, 0);
        m_game->m_bEventRace = true;
        m_game->m_nEventId = c.eventId;
        m_game->m_nRaceType = 5;
        // Picking a tip can move the seed on. Putting it back lets ShowLoadingScreen pick from the
        // same seed and arrive at the same tip.
        const uint32_t seed = EventManager::GetIntroSeed();
        const int32_t tip = events->PickIntroTextId(event);
        EventManager::SetIntroSeed(seed);
        ShowLoadingScreen(true);
        const int32_t trackId = events->GetEventTrackId(event);
        const std::string colour1 = "<font color=\"#FFCC00\">" + c.amount1 + "</font>";
        EXPECT_EQ(argument(2), text(tip));
        EXPECT_EQ(argument(3), text(GetTrackNameText(trackId)));
        EXPECT_EQ(argument(4), std::to_string(TrackList::FindInstance()->FindTrack(trackId)));
        EXPECT_EQ(argument(5), "5");
        EXPECT_EQ(argument(6), GetRaceTypeText(5));
        // Goal labels are consecutive texts indexed by level: level 0 is 0x60158, level 3 is
        // 0x6015B.
        EXPECT_EQ(argument(7), text(0x60158 + c.level1));
        EXPECT_EQ(argument(8), colour1);
        if (c.level2 >= 0) {
            EXPECT_EQ(argument(9), text(0x60158 + c.level2));
            EXPECT_EQ(argument(10), "<font color=\"#FFCC00\">" + c.amount2 + "</font>");
        } else {
            // An event with one goal shows no second goal.
            EXPECT_EQ(argument(9), "");
            EXPECT_EQ(argument(10), "");
        }
        EXPECT_EQ(argument(11), text(0x60157));
        // The titles: label and amount.
        swfplayer::character* title1 = GetLoadingMovie().FindCharacter("extra_bonus.txt_bonus_title1");
        swfplayer::character* title2 = GetLoadingMovie().FindCharacter("extra_bonus.txt_bonus_title2");
        ASSERT_NE(title1, nullptr);
        ASSERT_NE(title2, nullptr);
        const std::string shown1 = title1->to_string();
        // Label and amount are searched for separately, so the check does not depend on the markup
        // or spacing between them.
        EXPECT_NE(shown1.find(text(0x60158 + c.level1)), std::string::npos) << shown1;
        EXPECT_NE(shown1.find(c.amount1), std::string::npos) << shown1;
        const std::string shown2 = title2->to_string();
        if (c.level2 >= 0)
            EXPECT_NE(shown2.find(c.amount2), std::string::npos) << shown2;
        else
            EXPECT_EQ(shown2, "");
        HideLoadingScreen();
    }
    m_game->m_bEventRace = false;
}

TEST_F(LoadingScreenTest, TheRaceStartShowsTheRaceVariantUnlessAskedToStartWithoutItOrTheRaceIsLoaded) {
    StateStack* stack = m_game->GetStateStack();
    struct Row {
        bool startRequest;
        bool raceLoaded;
    };
    for (const Row row : {Row{true, false}, Row{false, false}, Row{false, true}, Row{true, true}}) {
        SCOPED_TRACE(testing::Message() << row.startRequest << row.raceLoaded);
        // Going to state 4 first makes each request for 38 a fresh entry. The check after the
        // update also shows that a screen left by the previous row is gone.
        stack->RequestChange(4, false);
        stack->Update();
        EXPECT_FALSE(GetLoadingScreenRecord().shown);
        m_game->m_bStartRequest = row.startRequest;
        m_game->m_bRaceLoaded = row.raceLoaded;
        stack->RequestChange(38, false);
        stack->Update();
        // Only the row with both flags false shows the screen; either flag alone is enough to
        // suppress it.
        const bool shown = !row.startRequest && !row.raceLoaded;
        EXPECT_EQ(GetLoadingScreenRecord().shown, shown);
        EXPECT_EQ(GetLoadingMovie().IsLoaded(), shown);
        EXPECT_EQ(GetLoadingScreenRecord().raceVariant, shown);
    }
    m_game->m_bStartRequest = false;
    m_game->m_bRaceLoaded = false;
    stack->RequestChange(4, false);
    stack->Update();
    EXPECT_FALSE(GetLoadingScreenRecord().shown);
}

// Reads one pixel of the framebuffer bound at the time of the call, with y counted from the bottom
// row.
std::array<unsigned char, 4> readPixel(int x, int y) {
    std::array<unsigned char, 4> rgba{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

TEST_F(LoadingScreenTest, ARefreshDrawsTheLoadingMovieOverTheFrame) {
    // The 64 x 48 screen shows the 1024 x 768 movie stretched: the orange glow band lies 110..160
    // of the picture's 360 rows, the road from 200 down; GL rows count from the bottom.
    std::array<unsigned char, 4> glow{}, road{}, blank{};
    m_onPresent = [&] {
        // Row 30 from the bottom is row 17 from the top; its centre is 17.5 / 48 * 360, about 131
        // in the picture, inside the glow band. Row 2 from the bottom lies near 341, on the road.
        glow = readPixel(2, 48 - 18);
        road = readPixel(2, 2);
    };
    m_now = 1000;
    ShowLoadingScreen(false);
    ASSERT_TRUE(refreshAt(1000));
    EXPECT_GT(glow[0], 180);
    EXPECT_GT(glow[1], 100);
    EXPECT_LT(glow[1], 160);
    EXPECT_LT(glow[2], 110);
    EXPECT_NEAR(road[0], 0x3a, 8);
    EXPECT_NEAR(road[2], 0x42, 8);
    HideLoadingScreen();

    // The race variant: the race state draws it inside its own frame.
    ShowLoadingScreen(true);
    m_game->BeginScreen();
    // Read before the movie is drawn: the dark pixel proves that the glow found afterwards comes
    // from RenderLoadingScreen and is not left over from the earlier refresh.
    blank = readPixel(2, 48 - 18);
    RenderLoadingScreen();
    // Read before EndScreen, while the frame just drawn is still the one being read.
    glow = readPixel(2, 48 - 18);
    m_game->EndScreen();
    EXPECT_LT(blank[0], 10);
    EXPECT_GT(glow[0], 180);
    EXPECT_LT(glow[2], 110);
}

} // namespace loading_screen_game_test
