// Trophies at their boundaries: one row per condition (counters in, the profile's bits and the
// race's trophy list out), trophies already won, the takedown window, the announcement queue.
#include "game/profile/CareerTestSupport.h"
#include "game/profile/ProfileGameFixture.h"

#include "profile/ProfileManager.h"
#include "profile/TrophyManager.h"

#include "core/Game.h"
#include "platform/device/Documents.h"

#include "support/RecordingGameShell.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace trophy_test {

namespace {

using careertest::event;

// Runs the trophy manager inside a real game object but sets its race counters by hand, so no race
// has to be driven.
class TrophyTest : public ProfileGameFixture {
protected:
    void SetUp() override {
        ProfileGameFixture::SetUp();
        // A fatal failure in the base returns from the base's SetUp only, so it is checked here
        // before game is used.
        if (HasFatalFailure()) return;
        // Two events, one not completed: trophy 26 is not due.
        ASSERT_TRUE(careertest::loadEvents(*game->GetEventManager(), {event(0, 4), event(1, 2)}));
        // Done before the tests touch GetCurrentProfile().
        game->GetProfileManager()->SelectSlot(1);
        trophies = game->GetTrophyManager();
    }
    void TearDown() override {
        // The hooks are global, and a test's lambdas would otherwise stay installed for the next
        // one.
        GetTrophyRaceHooks() = TrophyRaceHooks();
        ProfileGameFixture::TearDown();
    }

    // A race that earns nothing: fifth, one wreck, a wall and a car touched, a career event.
    void Baseline(bool ended) {
        // Comes first, since the values set below would be wiped by a later Reset.
        trophies->Reset();
        // A trophy already in the profile is not given again, so rows could not win the same one
        // without this.
        GetCurrentProfile()->m_trophies = 0;
        GetCurrentProfile()->m_racesFinished = 0;
        game->m_nRaceType = 0;
        // Three laps, matching the entries 0 to 2 that the lap rows fill.
        game->m_nLapCount = 3;
        game->m_bEventRace = true;
        // Fifth, a wreck, a wall hit and a car touched are each needed: the lack of one of them
        // can itself win a trophy, so a row changes just what it is about.
        trophies->m_position = 5;
        trophies->m_wrecks = 1;
        trophies->m_bWallHit = trophies->m_bCarContact = true;
        // Separates the two groups of conditions: counters are checked while the race runs,
        // results once it has ended.
        trophies->m_bRaceEnded = ended;
    }

    // Set in SetUp; the manager belongs to the game.
    TrophyManager* trophies = nullptr;
    // The shell that passes each new trophy on to the social portal.
    RecordingGameShell shell;
};

// Most limits are tried from both sides, such as 14 and 15 nitro pickups or 10 s and 10.01 s. A
// high counter wins the lower steps in the same check, so 35 pickups give 2, 3 and 4.
TEST_F(TrophyTest, EachTrophyAtItsBoundary) {
    // The rows capture these two pointers by reference, so they may be null while the table is
    // built; they must be set before the first setup runs.
    TrophyManager* t = nullptr;
    Game* g = nullptr;
    const struct {
        const char* name;
        bool ended;
        std::function<void()> setup;
        std::vector<int32_t> won; // in award order
    } cases[] = {
        {"nothing while running", false, [] {}, {}},
        {"nothing at the end", true, [] {}, {}},
        {"14 nitro", false, [&] { t->m_nitroPickups = 14; }, {}},
        {"15 nitro", false, [&] { t->m_nitroPickups = 15; }, {2}},
        {"25 nitro", false, [&] { t->m_nitroPickups = 25; }, {2, 3}},
        {"35 nitro", false, [&] { t->m_nitroPickups = 35; }, {2, 3, 4}},
        {"4 takedowns", false, [&] { t->m_takedowns = 4; }, {}},
        {"15 takedowns: the chain in one check", false, [&] { t->m_takedowns = 15; }, {5, 6, 7}},
        {"jump 499", false, [&] { t->m_jumpDistance = 499.9f; }, {}},
        {"jump 1000", false, [&] { t->m_jumpDistance = 1000.f; }, {11, 12}},
        {"jump 1500", false, [&] { t->m_jumpDistance = 1500.f; }, {11, 12, 13}},
        {"controlled takedown", false, [&] { t->m_bControlledTakedown = true; }, {19}},
        {"three takedowns in 10 s", false, [&] { t->m_shortestThreeTakedowns = 10.f; }, {21}},
        {"three takedowns in 10.01 s", false, [&] { t->m_shortestThreeTakedowns = 10.01f; }, {}},
        {"3 takedowns in one pause", false, [&] { t->m_takedownsPerEffect = {{0, 2}, {1, 3}}; }, {22}},
        {"2 takedowns per pause", false, [&] { t->m_takedownsPerEffect = {{0, 2}, {1, 2}}; }, {}},
        {"drift 1000", false, [&] { t->m_longestDrift = 1000.f; }, {27}},
        {"first", true, [&] { t->m_position = 1; }, {0}},
        {"first in race type 2", true, [&] { t->m_position = 1, g->m_nRaceType = 2; }, {}},
        {"win run 3", true, [&] { t->m_winRun = 3; }, {1}},
        {"win run 2", true, [&] { t->m_winRun = 2; }, {}},
        {"third, drift 2500", true, [&] { t->m_position = 3, t->m_driftDistance = 2500.f; }, {8, 9}},
        {"fifth with a star, drift 3000", true, [&] { t->m_raceStars = 1, t->m_driftDistance = 3000.f; }, {8, 9, 10}},
        {"fifth, no star, drift 3000", true, [&] { t->m_driftDistance = 3000.f; }, {}},
        {"career event without stars, no wreck", true, [&] { t->m_wrecks = 0; }, {}},
        {"career event with a star, no wreck", true, [&] { t->m_wrecks = 0, t->m_raceStars = 1; }, {14}},
        {"quick race, no wreck", true, [&] { t->m_wrecks = 0, g->m_bEventRace = false; }, {14}},
        {"quick race, no wall", true, [&] { t->m_bWallHit = false, g->m_bEventRace = false; }, {15}},
        {"quick race, no contact", true, [&] { t->m_bCarContact = false, g->m_bEventRace = false; }, {16}},
        {"no contact in race type 9", true,
         [&] { t->m_bCarContact = false, g->m_bEventRace = false, g->m_nRaceType = 9; }, {}},
        {"drift 500 in race type 5", true, [&] { t->m_driftDistance = 500.f, g->m_nRaceType = 5; }, {17}},
        {"first without wrecks in race type 4", true,
         [&] { t->m_position = 1, t->m_wrecks = 0, g->m_nRaceType = 4; }, {0, 18}},
        {"scores: half of the total", true,
         [&] {
             // Car 0 is the player: 50 of 50 + 30 + 20 = 100 is exactly half, which is enough.
             g->m_nRaceType = 8, t->m_raceStars = 1;
             GetTrophyRaceHooks().raceCarCount = [] { return 3; };
             GetTrophyRaceHooks().carScore = [](int32_t car) { return car == 0 ? 50 : car == 1 ? 30 : 20; };
         },
         {20}},
        {"scores: under half", true,
         [&] {
             // The total is again 100, so 49 misses the half by one point.
             g->m_nRaceType = 8, t->m_raceStars = 1;
             GetTrophyRaceHooks().raceCarCount = [] { return 3; };
             GetTrophyRaceHooks().carScore = [](int32_t car) { return car == 0 ? 49 : car == 1 ? 30 : 21; };
         },
         {}},
        {"high jumps every lap", true,
         [&] { t->m_position = 3, t->m_lapJump[0] = t->m_lapJump[1] = t->m_lapJump[2] = 7.5f; }, {23}},
        {"one lap jump at 7", true,
         [&] { t->m_position = 3, t->m_lapJump[0] = t->m_lapJump[1] = 7.5f, t->m_lapJump[2] = 7.f; }, {}},
        {"led every lap", true, [&] { t->m_lapPosition[0] = t->m_lapPosition[1] = t->m_lapPosition[2] = 1; }, {24}},
        {"led every lap in race type 8", true,
         [&] { t->m_lapPosition[0] = t->m_lapPosition[1] = t->m_lapPosition[2] = 1, g->m_nRaceType = 8; }, {}},
        {"every event completed", true, [&] { g->GetEventManager()->SetEventState(1, 4); }, {26}},
        {"every opponent taken down", true,
         [&] {
             // With three cars the opponents are 1 and 2, and both must be among the victims.
             GetTrophyRaceHooks().raceCarCount = [] { return 3; };
             t->m_takedownsPerVictim = {{1, 1}, {2, 2}};
         },
         {28}},
        {"one opponent missed", true,
         [&] {
             // Car 2 was never taken down, so one victim of two is not enough.
             GetTrophyRaceHooks().raceCarCount = [] { return 3; };
             t->m_takedownsPerVictim = {{1, 1}};
         },
         {}},
        {"a race without opponents", true, [&] { GetTrophyRaceHooks().raceCarCount = [] { return 1; }; }, {}},
        {"49 races", true, [&] { GetCurrentProfile()->m_racesFinished = 49; }, {}},
        {"fiftieth race", true, [&] { GetCurrentProfile()->m_racesFinished = 50; }, {29}},
    };
    t = trophies;
    g = game;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Baseline(c.ended);
        // Back to the defaults, so a row does not see the car count or scores of the one before.
        GetTrophyRaceHooks() = TrophyRaceHooks();
        shell.portalTrophies.clear();
        // The "every event completed" row sets this event to 4, which would give later rows trophy
        // 26 as well.
        game->GetEventManager()->SetEventState(1, 2);
        // After all resets, as it holds the row's only differences from the baseline.
        c.setup();
        trophies->CheckRaceTrophies();
        uint32_t bits = 0;
        // Trophies are stored as one bit each: {2, 3} gives 4 + 8 = 12.
        for (int32_t won : c.won) bits |= 1u << won;
        EXPECT_EQ(GetCurrentProfile()->m_trophies, bits);
        // Unlike the bits, the list also shows the order in which the trophies were given.
        EXPECT_EQ(trophies->m_raceTrophies, c.won);
        EXPECT_EQ(shell.portalTrophies, c.won);
    }
}

TEST_F(TrophyTest, WonTrophyChangesNothingTheNextTime) {
    Baseline(false);
    // Five is the first takedown step, so this wins trophy 5 alone.
    trophies->m_takedowns = 5;
    trophies->CheckRaceTrophies();
    EXPECT_EQ(trophies->PopPendingTrophy(), 5);
    // -1 means the queue is empty; taking a trophy out removes it, so each one is announced once.
    EXPECT_EQ(trophies->PopPendingTrophy(), -1);
    // A later race.
    trophies->Reset();
    // Reset is used here and not Baseline, which would also clear the profile's bits and let the
    // trophy be won again.
    trophies->m_takedowns = 7;
    trophies->CheckRaceTrophies();
    EXPECT_EQ(GetCurrentProfile()->m_trophies, 1u << 5);
    EXPECT_TRUE(trophies->m_raceTrophies.empty());
    EXPECT_EQ(trophies->PopPendingTrophy(), -1);
    // The portal has heard of the trophy once, from the first race.
    EXPECT_EQ(shell.portalTrophies, (std::vector<int32_t>{5}));
}

// The portal's trophy file cannot be written: the player is told once, after the race that won
// the trophy (an alert takes the keys), the launcher reads the reason, and the trophies go to the
// file again, oldest first, once it can be written.
TEST_F(TrophyTest, FailedTrophyFileWriteIsToldOnceAfterTheRaceAndCaughtUpLater) {
    qxtest::RecordingLogger log;
    log.install();
    // While this text is not empty, the shell reports the trophy write as failed, with the text as
    // the reason.
    shell.portalTrophyError = "cannot write /docs/trophy.sav: No space left on device";
    Baseline(false);
    trophies->m_nitroPickups = 15;  // trophy 2 while the race runs
    trophies->CheckRaceTrophies();
    EXPECT_EQ(GetCurrentProfile()->m_trophies, 1u << 2) << "the profile keeps the trophy";
    EXPECT_TRUE(shell.alerts.empty()) << "no alert while the race runs";
    // The reason can be read at once, even though the alert has to wait for the end of the race.
    EXPECT_EQ(trophies->GetSaveError(), shell.portalTrophyError);
    EXPECT_TRUE(log.contains("trophy 2 not saved: cannot write /docs/trophy.sav: No space left on device"));
    // The race ends and wins trophy 14 (no wreck outside an event): one alert for both.
    game->m_bEventRace = false;
    trophies->m_wrecks = 0;
    trophies->m_bRaceEnded = true;
    trophies->CheckRaceTrophies();
    // Trophy 2 from the running race is still in the list when 14 joins it, which is why one alert
    // can speak for both.
    EXPECT_EQ(trophies->m_raceTrophies, (std::vector<int32_t>{2, 14}));
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].title, TrophyManager::kSaveFailedTitle);
    EXPECT_NE(shell.alerts[0].message.find("No space left on device"), std::string::npos) << shell.alerts[0].message;
    EXPECT_NE(shell.alerts[0].message.find("keeps the trophies saved before"), std::string::npos);

    // A race left before its end tells it when it is left.
    shell.ClearAlerts();
    shell.portalTrophies.clear();
    // From here on the writes succeed again.
    shell.portalTrophyError.clear();
    // Lets trophy 2 be won a second time. The manager's list of unsaved trophies is separate from
    // the profile and is not touched.
    GetCurrentProfile()->m_trophies = 0;
    trophies->Reset();
    trophies->m_nitroPickups = 15;
    trophies->CheckRaceTrophies();  // written: the unsaved trophies first, then the new one
    // 2 and 14 are the ones left over from the failure, and the last 2 is the one just won.
    EXPECT_EQ(shell.portalTrophies, (std::vector<int32_t>{2, 14, 2}));
    EXPECT_TRUE(trophies->GetSaveError().empty());
    shell.portalTrophies.clear();
    shell.portalTrophyError = "cannot write /docs/trophy.sav: Read-only file system";
    // Trophy 2 is already in the profile, so 25 pickups add only 3, and its write fails.
    trophies->m_nitroPickups = 25;  // trophy 3
    trophies->CheckRaceTrophies();
    EXPECT_TRUE(shell.alerts.empty());
    // The race never ended, so Reset is the last chance to tell the player.
    trophies->Reset();
    ASSERT_EQ(shell.alerts.size(), 1u) << "a write that went through ends the report: the next failure is told";
    EXPECT_NE(shell.alerts[0].message.find("Read-only file system"), std::string::npos) << shell.alerts[0].message;
    // The failure has been told by now, so a second Reset adds no alert.
    trophies->Reset();
    EXPECT_EQ(shell.alerts.size(), 1u);
    log.uninstall();
}

// Takedown times are in milliseconds and the shortest span in seconds. A span exists only once
// there are three takedowns.
TEST_F(TrophyTest, ShortestThreeTakedownsKeepsTheLastThree) {
    trophies->AddTakedown(1000, 2);
    trophies->AddTakedown(5000, 3);
    // 3600 is the starting value that Reset sets; two takedowns do not change it.
    EXPECT_EQ(trophies->m_shortestThreeTakedowns, 3600.f);
    trophies->AddTakedown(10500, 2);
    // From 1000 to 10500 ms is 9500 ms, so 9.5 s.
    EXPECT_FLOAT_EQ(trophies->m_shortestThreeTakedowns, 9.5f);
    trophies->AddTakedown(30000, 4);
    // The fourth takedown pushes out the oldest. The new span is 30000 - 5000 = 25 s, which is
    // longer, so 9.5 s stays.
    EXPECT_EQ(trophies->m_takedownTimes, (std::deque<int32_t>{5000, 10500, 30000}));
    EXPECT_FLOAT_EQ(trophies->m_shortestThreeTakedowns, 9.5f);
    // Cars are counted for the whole race, not for the last three: car 2 keeps its count although
    // its first time was dropped.
    EXPECT_EQ(trophies->m_takedownsPerVictim[2], 2);
    EXPECT_EQ(trophies->m_takedownsPerVictim[4], 1);
    for (int32_t time : {100, 200, 300, 400}) trophies->AddContactTime(1, time);
    // Contact times are also limited to the last three for each car, so 100 is gone.
    EXPECT_EQ(trophies->m_contactTimes[1], (std::list<int32_t>{200, 300, 400}));
    // The pause effect's takedowns count only while it is on.
    trophies->AddEffectTakedown();
    EXPECT_TRUE(trophies->m_takedownsPerEffect.empty());
    GetTrophyRaceHooks().pauseEffectOn = [] { return true; };
    // The number of activations is the key under which the takedown is counted, so takedowns in
    // different pauses are not added together.
    GetTrophyRaceHooks().pauseEffectActivations = [] { return 2; };
    trophies->AddEffectTakedown();
    EXPECT_EQ(trophies->m_takedownsPerEffect[2], 1);
    trophies->Reset();
    EXPECT_TRUE(trophies->m_takedownTimes.empty() && trophies->m_takedownsPerVictim.empty());
    // Reset puts the starting value back; a 0 here would pass the 10 s limit and win trophy 21
    // without a takedown.
    EXPECT_EQ(trophies->m_shortestThreeTakedowns, 3600.f);
}

} // namespace

} // namespace trophy_test
