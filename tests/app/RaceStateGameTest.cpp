// The race state on the sample content in the headless game: the end rules of every race type,
// the stars, pause, slow motion, restart, the network operations and a one-lap race to its end.
#include "game/core/RaceGameSupport.h"

#include "core/GameAccessors.h"
#include "app/GameApp.h"
#include "core/RaceRules.h"
#include "core/StateStack.h"
#include "track/MenuScene.h"
#include "track/TrackScene.h"
#include "net/CNetworkClock.h"
#include "profile/PlayerRaceValues.h"
#include "race/DeviceDetailSettings.h"
#include "menus/RaceHudPage.h"
#include "net/NetworkManager.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "race/RaceEndPages.h"
#include "race/ScriptManager.h"
#include "render/WeatherManager.h"
#include "sound/SoundManager.h"
#include "track/TrackScene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_state_game_test {

// Pure rules of the state: no game needed.
TEST(RaceStateRules, RacerCountsFromTheSlotsStayBetweenOneAndSix) {
    // A slot of -1 still counts as a racer; kAbsentRacer is what empties a slot. So {0, A, 3, A,
    // -1, A} gives 3: the player, car 3 and the -1 slot.
    constexpr int32_t A = GS_Race::kAbsentRacer;
    struct Row {
        int32_t slots[6];
        int expected;
    } rows[] = {
        {{0, -1, -1, -1, -1, -1}, 6},
        {{0, A, A, A, A, A}, 1},
        {{0, -1, A, A, A, A}, 2},
        {{0, A, 3, A, -1, A}, 3},
        {{5, 7, 8, 9, 10, 11}, 6},
    };
    for (const Row& row : rows) EXPECT_EQ(GS_Race::RacerCountFromSlots(row.slots), row.expected) << row.expected;
    // The clamp holds at both ends: zero and negative counts become 1, and 9 becomes 6.
    EXPECT_EQ(GS_Race::ClampRacerCount(0), 1);
    EXPECT_EQ(GS_Race::ClampRacerCount(-3), 1);
    EXPECT_EQ(GS_Race::ClampRacerCount(9), 6);
}

TEST(RaceStateRules, SlowMotionDividesTheStep) {
    // The division drops the remainder (33 / 2 is 16, 1000 / 3 is 333), but with a positive factor
    // the step does not fall below 1: 33 / 50 would be 0 and gives 1, and so does a dt of 0. A
    // factor of 0 or less gives a step of 0, so it stops time and is never divided by.
    struct Row {
        int32_t dt, factor, step;
    } rows[] = {
        {33, 1, 33}, {33, 2, 16}, {33, 50, 1}, {0, 1, 1}, {33, 0, 0}, {33, -2, 0}, {1000, 3, 333},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GS_Race::SlowMotionStep(row.dt, row.factor), row.step) << row.dt << " / " << row.factor;
}

TEST(RaceStateRules, TheFrameCapStepsOffThirtyFiveTwentyNineTwentyThreeOff) {
    // The cap lives in globals shared with the other tests, so both values are saved here and put
    // back at the end.
    const bool enabled = sFrameCapEnabled;
    const int32_t fps = sFrameCapFps;
    // The cycle is entered from the off state, which makes the first step turn the cap on at 35
    // whatever number was stored before.
    sFrameCapEnabled = false;
    const std::vector<std::pair<bool, int32_t>> expected = {{true, 35}, {true, 29}, {true, 23}};
    for (const auto& [on, cap] : expected) {
        GS_Race::StepFrameCap();
        EXPECT_EQ(sFrameCapEnabled, on);
        EXPECT_EQ(sFrameCapFps, cap);
    }
    // The step after 23 switches the cap off, and the one after that begins again at 35. While the
    // cap is off, its stored number is not checked.
    GS_Race::StepFrameCap();
    EXPECT_FALSE(sFrameCapEnabled);
    GS_Race::StepFrameCap();
    EXPECT_TRUE(sFrameCapEnabled);
    EXPECT_EQ(sFrameCapFps, 35);
    sFrameCapEnabled = enabled;
    sFrameCapFps = fps;
}

using RaceStateGame = RaceGameTest;

// One end-rule case: the race type, the player's lap, position and counters, the race clock and
// the expected end and success.
struct EndRow {
    const char* name;
    int32_t raceType;
    // Passed to CheckRaceEnd as its first argument: the race is to end now, even with the player
    // still on lap 1.
    bool force;
    // Lap given to the player before setup runs; 0 leaves the lap at 1 for a setup that picks its
    // own.
    int playerLap;
    // Counted from 1 and used as an index after subtracting 1, so it must lie between 1 and the
    // number of cars.
    int playerPosition;
    // Runs last, after the cars are reset and the places swapped, so what it sets overrides the
    // common start values.
    std::function<void(Game&, TrackScene&)> setup;
    bool ends;
    // Read only when the row ends the race; in the other rows it is a filler.
    bool success;
};

// Each row is asked twice. The first call, with false as second argument, must give the answer
// without ending the race; the second, with true, must give the same answer and carry the end out.
// Then the result, the stopped clocks and the final places are checked.
TEST_F(RaceStateGame, CheckRaceEndFollowsEachRaceTypesRules) {
    // A fatal assertion inside a helper leaves only the helper. The wrapper stops the test as
    // well, before it uses a race or scene that was not set.
    ASSERT_NO_FATAL_FAILURE(StartRace(5));
    int32_t now = 100000;
    // The clock reads the local variable now by reference, so time moves only when the test moves
    // it. The source has to be taken away again before this function returns, so a fatal assertion
    // must not leave the test in between.
    Chronometer::SetClock([&now] { return now; });
    const int laps = 2;
    game->m_nLapCount = laps;
    // Builds a setup that leaves the race clock running with exactly ms on it: the clock is
    // cleared, started at 100000, and then the time source moves on. For 19999 the source ends at
    // 119999, one millisecond short of a 20000 limit.
    const auto clockAt = [&now](int32_t ms) {
        return [&now, ms](Game&, TrackScene& s) {
            s.m_raceClock.Clear();
            now = 100000;
            s.m_raceClock.Start();
            now += ms;
        };
    };
    const auto none = [](Game&, TrackScene&) {};
    const std::vector<EndRow> rows = {
        {"race finished on the podium", 0, false, laps + 1, 2, none, true, true},
        {"race finished fourth", 0, false, laps + 1, 4, none, true, false},
        {"race on its last lap", 0, false, laps, 1, none, false, false},
        {"race forced while leading", 0, true, 1, 1, none, true, true},
        {"race forced while fifth", 0, true, 1, 5, none, true, false},
        {"type 6 finished third", 6, false, laps + 1, 3, none, true, true},
        {"type 7 finished sixth", 7, false, laps + 1, 6, none, true, false},
        {"elimination finished second", 1, false, laps + 1, 2, none, true, true},
        {"elimination with the player out", 1, false, 1, 6,
         [](Game&, TrackScene& s) { s.GetRaceCar(0)->SetOut(); }, true, false},
        {"elimination with one racer left", 1, false, 1, 1,
         [](Game&, TrackScene& s) {
             // Starts at 1 to leave the player in; with every rival out the race ends as a success
             // although no lap was finished.
             for (int i = 1; i < s.GetRaceCarCount(); ++i) s.GetRaceCar(i)->SetOut();
         },
         true, true},
        {"checkpoint finished", 2, false, laps + 1, 4, clockAt(5000), true, true},
        {"checkpoint deadline passed", 2, false, 1, 1,
         [&](Game& g, TrackScene& s) {
             // The clock stands exactly on the deadline, and reaching it already counts as passed.
             clockAt(20000)(g, s);
             GetRaceStatistics().timeLimitMs = 20000;
         },
         true, false},
        {"checkpoint before the deadline", 2, false, 1, 1,
         [&](Game& g, TrackScene& s) {
             // One millisecond less than the row above, and the race has to go on.
             clockAt(19999)(g, s);
             GetRaceStatistics().timeLimitMs = 20000;
         },
         false, false},
        {"duel won", 3, false, laps + 1, 1, none, true, true},
        {"duel lost", 3, false, laps + 1, 2, none, true, false},
        {"wreck limit finished third", 4, false, laps + 1, 3, none, true, true},
        {"wreck limit used up", 4, false, 1, 1,
         [](Game&, TrackScene& s) { s.GetRaceCar(0)->m_ruleValueB = 0; }, true, false},
        {"takedowns reach target A", 5, false, 1, 4,
         [&](Game& g, TrackScene& s) {
             clockAt(1000)(g, s);
             // Reaching the target is enough, it need not be exceeded; at one second the player is
             // still on lap 1, so the takedowns alone end the race.
             s.GetRaceCar(0)->m_takedownCount = g.m_raceSettings.TargetA();
         },
         true, true},
        {"takedowns short at the time limit", 5, false, 1, 1,
         [&](Game& g, TrackScene& s) {
             // TimeLimit is in seconds and the clock in milliseconds, hence the factor 1000. The
             // row after this one stops 1 ms earlier and must not end.
             clockAt(g.m_raceSettings.TimeLimit() * 1000)(g, s);
             s.GetRaceCar(0)->m_takedownCount = g.m_raceSettings.TargetA() - 1;
         },
         true, false},
        {"takedowns short before the time limit", 5, false, 1, 1,
         [&](Game& g, TrackScene& s) { clockAt(g.m_raceSettings.TimeLimit() * 1000 - 1)(g, s); }, false, false},
        {"collector reaches target C", 8, false, 1, 3,
         [&](Game& g, TrackScene& s) {
             // With no time elapsed, the collected amount is what ends this race, not the time
             // limit.
             clockAt(0)(g, s);
             s.GetRaceCar(0)->m_collectedAmount = static_cast<float>(g.m_raceSettings.TargetC());
         },
         true, true},
        {"collector out of time", 8, false, 1, 3,
         [&](Game& g, TrackScene& s) { clockAt(g.m_raceSettings.TimeLimit() * 1000)(g, s); }, true, false},
        {"action meter reaches target B", 9, false, 1, 3,
         [&](Game& g, TrackScene& s) {
             clockAt(0)(g, s);
             s.GetRaceCar(0)->m_actionMeter = static_cast<float>(g.m_raceSettings.TargetB());
         },
         true, true},
        {"action meter finished short", 9, false, 0, 3,
         [&](Game& g, TrackScene& s) {
             clockAt(0)(g, s);
             // The lap is worked out here from the game's own lap count because type 9 does not
             // use the table's two laps; laps + 1 might not be past the finish.
             s.GetRaceCar(0)->m_lap = g.m_nLapCount + 1;
             s.GetRaceCar(0)->m_actionMeter = static_cast<float>(g.m_raceSettings.TargetB() - 1);
         },
         true, false},
        {"action meter forced short", 9, true, 1, 3, clockAt(0), true, false},
    };
    for (const EndRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The race type comes first, since the lap count and the group values read below are taken
        // from the game as they stand after this call.
        game->SetRaceType(row.raceType, -1);
        // Type 9 keeps the lap count the game holds at this point. The others go back to 2, which
        // makes the table's laps + 1, that is lap 3, the first lap past the finish.
        game->m_nLapCount = row.raceType == 9 ? game->m_nLapCount : laps;
        // Clears the end that an earlier row carried out; otherwise m_bRaceOver would already be
        // set at the first check.
        race->ResetRaceState();
        // A deadline set by an earlier checkpoint row must not reach into this one.
        GetRaceStatistics().timeLimitMs = 0;
        // Every row begins with a running race clock at 0, so the later check that it stopped
        // means something even for rows whose setup leaves the clock alone.
        clockAt(0)(*game, *scene);
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
            RaceCar* car = scene->GetRaceCar(i);
            car->m_bOutFlag = false;
            // The player takes the game's group A values and the rivals group B, here and in the
            // limit below.
            car->m_ruleValueA = i == 0 ? game->m_nGroupAValue : game->m_nGroupBValue;
            car->m_ruleValueB = i == 0 ? game->m_nGroupALimit : game->m_nGroupBLimit;
            car->m_raceStatus = GS_Race::kStatusRacing;
            car->m_lap = 1;
            car->m_takedownCount = 0;
            car->m_collectedAmount = 0.f;
            car->m_actionMeter = 0.f;
            // Place and progress are set to agree: car 0 is first with 100, car 5 sixth with 95.
            car->m_racePosition = i + 1;
            car->m_raceProgress = 100 - i;
        }
        RaceCar* player = scene->GetRaceCar(0);
        if (row.playerLap > 0) player->m_lap = row.playerLap;
        // The player takes the row's position; the car there takes the player's.
        RaceCar* swapped = scene->GetRaceCar(row.playerPosition - 1);
        // Progress is swapped along with the place, so that a sort by progress confirms the row's
        // order and does not undo it. For place 4 the player gets 4 and 97, and car 3 gets 1 and
        // 100. For place 1 the player is swapped with itself and nothing changes.
        std::swap(player->m_racePosition, swapped->m_racePosition);
        std::swap(player->m_raceProgress, swapped->m_raceProgress);
        row.setup(*game, *scene);

        EXPECT_EQ(race->CheckRaceEnd(row.force, false), row.ends);
        // The asking call must leave no trace; without this check the second call might only
        // repeat an end that the first had already made.
        EXPECT_FALSE(race->m_bRaceOver);
        EXPECT_EQ(race->CheckRaceEnd(row.force, true), row.ends);
        EXPECT_EQ(race->m_bRaceOver, row.ends);
        if (!row.ends) continue;
        // The race state and the game each hold the result, and both have to agree with the row.
        EXPECT_EQ(race->m_bRaceSuccess, row.success);
        EXPECT_EQ(game->m_bRaceSuccess, row.success);
        EXPECT_TRUE(race->m_bPositionsFrozen);
        EXPECT_FALSE(scene->m_raceClock.IsRunning());
        // The end reaches the rivals as well: cars that never crossed the line also lose their
        // racing status and have their clocks stopped.
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
            EXPECT_FALSE(scene->GetRaceCar(i)->m_chrono.IsRunning()) << i;
            EXPECT_NE(scene->GetRaceCar(i)->m_raceStatus, GS_Race::kStatusRacing) << i;
        }
        // Positions sorted: the final ranks are 1..n once each.
        std::vector<int> seen(static_cast<size_t>(scene->GetRaceCarCount()) + 1, 0);
        // Slot 0 of seen stays unused because places count from 1. The checked access turns a
        // place beyond the number of cars into a failure, not a write outside the vector.
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) ++seen.at(static_cast<size_t>(scene->GetRaceCar(i)->m_racePosition));
        for (size_t p = 1; p < seen.size(); ++p) EXPECT_EQ(seen[p], 1) << p;
        // Compared with the player's place after the end, since sorting may have moved it from the
        // one the row gave.
        EXPECT_EQ(race->m_finalRank, player->m_racePosition);
    }
    Chronometer::SetClock(nullptr);
}

// The lap counter names the lap being driven, so m_lap 2 means one lap is complete. The test
// raises the leader's lap by hand and checks that one completed lap costs one car, however often
// the end is checked during the next.
TEST_F(RaceStateGame, EliminationPutsOutTheLastRacingCarOnEachLapTheLeaderCompletes) {
    ASSERT_NO_FATAL_FAILURE(StartRace(3));
    game->SetRaceType(1, -1);
    game->m_nLapCount = 5;
    for (int i = 0; i < 4; ++i) {
        RaceCar* car = scene->GetRaceCar(i);
        car->m_ruleValueA = 2;
        car->m_bOutFlag = false;
        car->m_lap = 1;
        car->m_racePosition = i + 1;
    }
    race->ResetRaceState();
    // Lap 1 runs: no lap completed, nobody out.
    EXPECT_FALSE(race->CheckRaceEnd(false, true));
    const auto outCount = [this] {
        // Counts over every car, which also catches a wrong second car going out, not just a
        // missing first.
        int n = 0;
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) n += scene->GetRaceCar(i)->IsOut() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(outCount(), 0);
    // The leader (car 1) completes a lap: the last car (position 4, car 3) goes out.
    RaceCar* leader = scene->GetRaceCar(1);
    // The leader is a rival, not the player: the lap that counts is that of the car furthest on,
    // while the player is still on lap 1.
    leader->m_lap = 2;
    EXPECT_FALSE(race->CheckRaceEnd(false, true));
    EXPECT_TRUE(scene->GetRaceCar(3)->IsOut());
    EXPECT_EQ(scene->GetRaceCar(3)->m_raceStatus, GS_Race::kStatusOut);
    EXPECT_EQ(outCount(), 1);
    // The same lap puts nobody else out.
    EXPECT_FALSE(race->CheckRaceEnd(false, true));
    // CheckRaceEnd runs again and again during a lap; a repeat with unchanged laps must not take a
    // second car.
    EXPECT_EQ(outCount(), 1);
    // The next lap: the player, now last of the racing cars, is out and the race ends.
    scene->GetRaceCar(0)->m_racePosition = 3;
    // Car 3 is already out, so place 3 is the last one still racing. Car 2 moves up to place 2 to
    // keep it from being the car that goes out.
    scene->GetRaceCar(2)->m_racePosition = 2;
    leader->m_lap = 3;
    // The player being out ends the race at once as a loss, although two rivals are still in and
    // the lap count of 5 is far off.
    EXPECT_TRUE(race->CheckRaceEnd(false, true));
    EXPECT_TRUE(scene->GetRaceCar(0)->IsOut());
    EXPECT_FALSE(race->m_bRaceSuccess);
}

// Stars are checked in layers: from the final place, from a measured event's thresholds, from a
// service that replaces the thresholds, and last as a total with the event's goals added.
TEST_F(RaceStateGame, StarsCountFromTheRankAndTheGoalsOfAnEventRace) {
    ASSERT_NO_FATAL_FAILURE(StartRace(1));
    struct Row {
        int32_t raceType;
        bool eventRace;
        int32_t eventIndex;
        int32_t finalRank;
        // Places 1, 2 and 3 give 3, 2 and 1 stars; later places and an unset rank of 0 give none.
        // Even a first place earns 0 outside an event race, with event index -1, or in race types
        // 6 and 7.
        int32_t starRank;
    } rows[] = {
        {0, true, 3, 1, 3}, {0, true, 3, 3, 1}, {0, true, 3, 4, 0}, {0, true, 3, 6, 0}, {1, true, 0, 2, 2},
        {0, false, 3, 1, 0}, {0, true, -1, 1, 0}, {6, true, 3, 1, 0}, {7, true, 3, 1, 0}, {0, true, 3, 0, 0},
    };
    for (const Row& row : rows) {
        game->m_nRaceType = row.raceType;
        game->m_bEventRace = row.eventRace;
        race->m_finalRank = row.finalRank;
        EXPECT_EQ(race->GetStarRank(row.eventIndex), row.starRank) << row.raceType << " rank " << row.finalRank;
    }
    // The measured types read the event's thresholds (three, two and one star).
    EventRecord measured;
    measured.m_id = 70;
    measured.m_raceType = 5;
    // Thresholds are inclusive lower bounds: with 9, 5 and 2, a measure of 4 gives one star, 5
    // gives two, 8 still two and 9 three.
    measured.m_threshold3 = 9;
    measured.m_threshold2 = 5;
    measured.m_threshold1 = 2;
    // Takedowns are a goal to reach, so 3 or more fulfil it. Wrecks are a limit, so a goal of 0 is
    // a real goal that a single wreck misses.
    measured.m_goals[EventManager::GOAL_TAKEDOWNS] = 3;
    measured.m_goals[EventManager::GOAL_WRECKS] = 0;
    ASSERT_TRUE(LoadEvents({measured}));
    game->m_bEventRace = true;
    game->m_nRaceType = 5;
    const int32_t measures[][2] = {{1, 0}, {2, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {400, 3}};
    for (const auto& [measure, stars] : measures) {
        race->m_starMeasure = measure;
        EXPECT_EQ(race->GetStarRank(0), stars) << measure;
    }
    // One event is loaded, at index 0, so index 7 names no event and gives no stars. The record's
    // id of 70 plays no part in this lookup.
    EXPECT_EQ(race->GetStarRank(7), 0);
    // A rank service answers instead, kept within 0 to 3.
    int32_t askedMeasure = -1;
    // By the thresholds 7 would give two stars, so the 3 below can only come from the service,
    // whose 9 is cut down to the upper limit.
    race->m_starMeasure = 7;
    GS_Race::GetServices().eventStarRank = [&](int32_t, int32_t type, int32_t measure) {
        askedMeasure = measure;
        return type == 5 ? 9 : 1;
    };
    EXPECT_EQ(race->GetStarRank(0), 3);
    EXPECT_EQ(askedMeasure, 7);
    // Total: the rank and one per goal the event sets and the player reached; -1 gives 0.
    game->m_nRaceType = 0;
    // Place 2 is worth two stars. The service is still installed and would answer 1 for this race
    // type, but the totals below are built on 2, so a race judged by place does not take its
    // answer.
    race->m_finalRank = 2;
    const struct {
        // With the base of 2, three takedowns and no wreck reach both goals and give 4. Five
        // takedowns with one wreck give 3, as do two takedowns without a wreck, and missing both
        // leaves 2.
        int32_t takedowns, wrecks, total;
    } totals[] = {{3, 0, 4}, {5, 1, 3}, {2, 0, 3}, {0, 2, 2}};
    for (const auto& row : totals) {
        // The source refers to the current row, so it is replaced on each pass and removed after
        // the loop.
        SetPlayerRaceValuesSource([&row] {
            PlayerRaceValues values;
            values.m_takedowns = row.takedowns;
            values.m_timesWrecked = row.wrecks;
            return values;
        });
        EXPECT_EQ(race->GetTotalStars(0), row.total) << row.takedowns << " takedowns, " << row.wrecks << " wrecks";
    }
    SetPlayerRaceValuesSource(nullptr);
    // A goal service answers for each of the four goals.
    GS_Race::GetServices().eventGoalReached = [](int32_t, int32_t goal) { return goal != 1; };
    // The service grants three of the four goals, all but goal 1: 2 for the place and 3 for the
    // goals make 5.
    EXPECT_EQ(race->GetTotalStars(0), 5);
    EXPECT_EQ(race->GetTotalStars(-1), 0);
    game->m_bEventRace = false;
    // Outside an event race the place gives no stars, but the goals still count, which leaves the
    // service's 3.
    EXPECT_EQ(race->GetTotalStars(0), 3);
}

TEST_F(RaceStateGame, PauseHoldsEveryClockAndResumeContinuesWhereItStopped) {
    ASSERT_NO_FATAL_FAILURE(StartRace(1));
    // The clocks need some time on them first; a clock held at 0 would look the same as one that
    // never ran.
    for (int f = 0; f < 10; ++f) Frame();
    RaceCar* car = scene->GetRaceCar(1);
    const int32_t raceTime = scene->m_raceClock.GetTime();
    const int32_t carTime = car->m_chrono.GetTime();
    const auto position = car->m_position;
    ASSERT_GT(raceTime, 0);
    race->SetPaused(true);
    EXPECT_TRUE(scene->m_bPaused);
    EXPECT_TRUE(race->m_bPaused);
    // A second pause changes nothing.
    race->SetPaused(true);
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_EQ(scene->m_raceClock.GetTime(), raceTime);
    EXPECT_EQ(car->m_chrono.GetTime(), carTime);
    EXPECT_EQ(car->m_position, position);
    EXPECT_EQ(StateId(), GS_Race::kStateRace);
    race->SetPaused(false);
    EXPECT_FALSE(scene->m_bPaused);
    Frame();
    EXPECT_GT(scene->m_raceClock.GetTime(), raceTime);
    // Two 33 ms steps are allowed after one frame. The 30 frames spent paused amount to 990 ms, so
    // counting them would break this limit by far.
    EXPECT_LE(scene->m_raceClock.GetTime(), raceTime + 66);
    EXPECT_LE(car->m_chrono.GetTime(), carTime + 66);
    // The application's pause request is taken at the next update.
    race->RequestRacePause();
    EXPECT_FALSE(race->m_bPaused);
    Frame();
    EXPECT_TRUE(race->m_bPaused);
    EXPECT_FALSE(race->m_bPauseRequested);
}

TEST_F(RaceStateGame, PausingDuringTheCountdownStartsNoClock) {
    ASSERT_NO_FATAL_FAILURE(StartRace(1, GS_Race::kStateCountdown));
    // Resuming must continue only clocks that ran before the pause. During the countdown none did,
    // and starting them here would add countdown time to the race.
    race->SetPaused(true);
    race->SetPaused(false);
    EXPECT_FALSE(scene->m_raceClock.IsRunning());
    EXPECT_FALSE(scene->GetRaceCar(0)->m_chrono.IsRunning());
}

TEST_F(RaceStateGame, SlowMotionSlowsTheRaceStep) {
    ASSERT_NO_FATAL_FAILURE(StartRace(1));
    struct Row {
        int32_t factor;
        int32_t perFrame;
    } rows[] = {{1, 33}, {2, 16}, {50, 1}, {0, 0}};
    for (const Row& row : rows) {
        SetSlowMotionFactor(row.factor);
        // One frame passes after the factor changes, before the measuring starts, so the four
        // counted frames all run at the new factor.
        Frame();
        const int32_t before = race->m_raceTimeMs;
        for (int f = 0; f < 4; ++f) Frame();
        // Four frames of 33 ms give 132 ms at factor 1, 64 at 2, 4 at 50, where each step is held
        // at 1 ms, and none at 0.
        EXPECT_EQ(race->m_raceTimeMs - before, 4 * row.perFrame) << row.factor;
    }
}

TEST_F(RaceStateGame, ARestartInTheRaceReturnsEveryCarToItsStartAtLapZero) {
    ASSERT_NO_FATAL_FAILURE(StartRace(1, GS_Race::kStateCountdown));
    std::vector<zorvik::core::vector3df> starts;
    // The places are taken during the countdown, while the cars still stand on their start lines.
    for (int i = 0; i < scene->GetRaceCarCount(); ++i) starts.push_back(scene->GetRaceCar(i)->m_position);
    // The autopilot makes the player's car drive away too; without it that car would stay put and
    // fail the distance check below.
    GetRaceLaunch().autopilot = true;
    // At 33 ms a frame this is about 13 seconds, which has to cover the rest of the countdown and
    // the drive away from the line.
    for (int f = 0; f < 400; ++f) Frame();
    // A crash view may be running (the AI drivers wreck now and then); the race comes back after it.
    for (int f = 0; f < 200 && StateId() != GS_Race::kStateRace; ++f) Frame();
    GetRaceLaunch() = RaceLaunch();
    ASSERT_EQ(StateId(), GS_Race::kStateRace);
    // The cars drove away from their start lines.
    for (int i = 0; i < scene->GetRaceCarCount(); ++i)
        EXPECT_GT((scene->GetRaceCar(i)->m_position - starts[static_cast<size_t>(i)]).getLength(), 1000.f)
            << i << " mode " << scene->GetRaceCar(i)->GetControlMode() << " speed " << scene->GetRaceCar(i)->GetSpeed(false)
            << " state " << scene->GetRaceCar(i)->m_stateWord << " lap " << scene->GetRaceCar(i)->m_lap;
    ScriptManager* scripts = ScriptManager::FindInstance();
    ASSERT_NE(scripts, nullptr);
    // Totals, award and hits get values other than zero, so that the zeros after the restart show
    // a reset and not an untouched start.
    scripts->m_actionTotals[3] = 40;
    scripts->m_raceAwardTotal = 12.f;
    race->m_obstacleHits = 2;
    // The restart is made from a paused race with the in-game menu mode set, so it has to undo the
    // pause and the menu as well as the race. The fader is off in this mode and must be back
    // afterwards.
    race->SetPaused(true);
    race->m_menuMode = GS_Race::kMenuInGame;
    EXPECT_FALSE(race->UsesFader());
    race->RestartRace(true);
    EXPECT_FALSE(race->m_bPaused);
    EXPECT_FALSE(scene->m_bPaused);
    EXPECT_TRUE(race->UsesFader());
    EXPECT_EQ(race->m_obstacleHits, 0);
    EXPECT_EQ(scripts->GetActionTotalSum(), 0);
    EXPECT_EQ(scripts->m_raceAwardTotal, 0.f);
    // What is checked up to here is reset within RestartRace itself; the change of state and the
    // cars' return are looked at after a frame.
    EXPECT_EQ(scene->m_raceClock.GetTime(), 0);
    Frame();
    EXPECT_EQ(StateId(), GS_Race::kStateCountdown);
    for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
        RaceCar* car = scene->GetRaceCar(i);
        EXPECT_EQ(car->m_lap, 0) << i;
        // Within 100 units counts as back on the line, against the more than 1000 units each car
        // had driven away, so settling on the ground does not fail the test.
        EXPECT_LT((car->m_position - starts[static_cast<size_t>(i)]).getLength(), 100.f) << i;
    }
    // The countdown runs again to the race.
    for (int f = 0; f < 200 && StateId() != GS_Race::kStateRace; ++f) Frame();
    EXPECT_EQ(StateId(), GS_Race::kStateRace);
}

TEST_F(RaceStateGame, ConnectionLossPausesAndShowsItsMessage) {
    ASSERT_NO_FATAL_FAILURE(StartRace(1));
    const bool capOn = sFrameCapEnabled;
    const int32_t cap = sFrameCapFps;
    // Starting from a cap that is off fixes the sequence for the calls below: 35, 29, then 23.
    sFrameCapEnabled = false;
    int pauses = 0, resumes = 0, controls = 0;
    // The service reads this variable by reference, so the test switches between a local and a
    // network game without installing it again.
    bool network = false;
    GS_Race::Services& services = GS_Race::GetServices();
    services.networkGame = [&] { return network; };
    services.sendPauseGame = [&] { ++pauses; };
    services.sendResumeGame = [&] { ++resumes; };
    services.sendCarControl = [&] { ++controls; };

    // A plain pause steps the frame cap; its broadcast only goes out in a network game.
    race->ShowConnectionLost(GS_Race::kReasonPause, true);
    EXPECT_TRUE(race->m_bPaused);
    EXPECT_FALSE(race->m_bConnectionLostShown);
    EXPECT_TRUE(sFrameCapEnabled);
    EXPECT_EQ(sFrameCapFps, 35);
    EXPECT_EQ(pauses, 0);
    network = true;
    // The race is already paused, yet the call still steps the cap and sends the pause, so neither
    // hangs on a change of the pause flag.
    race->ShowConnectionLost(GS_Race::kReasonPause, true);
    EXPECT_EQ(sFrameCapFps, 29);
    EXPECT_EQ(pauses, 1);
    // The second argument decides about the broadcast: with false nothing is sent even in a
    // network game. The cap steps all the same, from 29 to 23.
    race->ShowConnectionLost(GS_Race::kReasonPause, false);
    EXPECT_EQ(pauses, 1);
    // A lost connection shows its message; the frame cap stays.
    race->ShowConnectionLost(GS_Race::kReasonConnectionTimeout, true);
    EXPECT_TRUE(race->m_bConnectionLostShown);
    // The 23 comes from the plain pause before this one; a timeout leaves the cap where it was.
    EXPECT_EQ(sFrameCapFps, 23);
    EXPECT_TRUE(m_logger.contains("connection timed out"));
    // Resuming with car control tells the peers and runs the race on.
    race->ResumeWithCarControl(1, true);
    EXPECT_FALSE(race->m_bPaused);
    EXPECT_FALSE(race->m_bConnectionLostShown);
    EXPECT_EQ(controls, 1);
    EXPECT_EQ(resumes, 1);

    // Without an answer of its own the race takes the network clock's network-game flag.
    struct StillClock : CNetworkClock {
        uint32_t GetTimeSource() override { return 0; }
    };
    // With the service empty, the race falls back on the network clock. No clock at all counts as
    // no network game, so the first call sends nothing and the count changes only once a clock
    // with the flag set is installed.
    services.networkGame = nullptr;
    race->ShowConnectionLost(GS_Race::kReasonPause, true);
    EXPECT_EQ(pauses, 1) << "no network clock: no network game";
    auto* clock = new StillClock();
    CNetworkClock::SetInstance(clock);
    clock->SetNetworkGameActive(true);
    race->ShowConnectionLost(GS_Race::kReasonPause, true);
    EXPECT_EQ(pauses, 2);
    // Control 0 still tells the peers to resume, but leaves out the car control message.
    race->ResumeWithCarControl(0, true);
    EXPECT_EQ(resumes, 2);
    EXPECT_EQ(controls, 1) << "car control goes out only with control 1";
    CNetworkClock::SetInstance(nullptr);

    game->m_nViewCount = 2;
    const int32_t departed = game->m_nDepartedPlayers;
    race->ShowPlayerLeftMessage("Quinn");
    // The count of departed players rises at once for every departure, even when the message
    // itself has to wait its turn.
    EXPECT_EQ(game->m_nDepartedPlayers, departed + 1);
    EXPECT_EQ(race->m_playerLeftName, "Quinn");
    EXPECT_EQ(race->m_playerLeftMs, GS_Race::kPlayerLeftMessageMs);
    // Another departure meanwhile is told once the first has shown its time.
    race->ShowPlayerLeftMessage("Rita");
    EXPECT_EQ(game->m_nDepartedPlayers, departed + 2);
    EXPECT_EQ(race->m_playerLeftName, "Quinn");
    // The step uses up the first message's whole time. The next one starts with its full time,
    // with nothing of this step taken off.
    race->Update(GS_Race::kPlayerLeftMessageMs);
    EXPECT_EQ(race->m_playerLeftName, "Rita");
    EXPECT_EQ(race->m_playerLeftMs, GS_Race::kPlayerLeftMessageMs);
    race->Update(GS_Race::kPlayerLeftMessageMs);
    EXPECT_EQ(race->m_playerLeftMs, 0);
    sFrameCapEnabled = capOn;
    sFrameCapFps = cap;
}

TEST_F(RaceStateGame, ANetworkFinishWaitsForTheOthersOrSixtySeconds) {
    ASSERT_NO_FATAL_FAILURE(StartRace(1));
    bool othersDone = false;
    // A value that no clock gives, so a total that was never sent cannot pass for a sent time.
    int32_t sentTotal = -1;
    GS_Race::Services& services = GS_Race::GetServices();
    services.networkGame = [] { return true; };
    services.othersDone = [&] { return othersDone; };
    services.sendTotalTime = [&](int32_t ms) { sentTotal = ms; };
    for (int f = 0; f < 5; ++f) Frame();
    RaceCar* player = scene->GetRaceCar(0);
    // One lap past the lap count is how a finished car looks to the end check.
    player->m_lap = game->m_nLapCount + 1;
    Frame();
    EXPECT_TRUE(race->m_bRaceOver);
    EXPECT_TRUE(race->m_bWaitingForOthers);
    EXPECT_TRUE(race->m_bPositionsFrozen);
    // The time sent is the one on the player's stopped clock, so it still matches when read after
    // the frame.
    EXPECT_EQ(sentTotal, player->m_chrono.GetTime());
    // The race is over, but its state must not change while the others are still driving.
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(StateId(), GS_Race::kStateRace);
    othersDone = true;
    Frame();
    // Two frames are needed: the update of the first sees that the others are done and asks for
    // the change, and the state stack applies it at the start of the second.
    Frame();
    EXPECT_EQ(StateId(), GS_Race::kStateResults);

    // Nobody answers: the race gives up waiting after 60 s.
    race->ResetRaceState();
    othersDone = false;
    race->m_bRaceOver = true;
    // The wait is set up by hand, directly as a finished race, so the timeout is measured from its
    // start.
    race->m_bWaitingForOthers = true;
    game->ChangeState(GS_Race::kStateRace, false, true);
    Frame();
    int frames = 0;
    // The frame limit stands for 300 seconds at 100 ms a step; a wait that never ends fails the
    // test and does not hang it.
    while (StateId() == GS_Race::kStateRace && frames < 3000) {
        Frame(100);
        ++frames;
    }
    EXPECT_EQ(StateId(), GS_Race::kStateResults);
    // At 100 ms a frame the 60 seconds take about 600 frames. The tolerance of three steps covers
    // the frames in which the state change is asked for and applied.
    EXPECT_NEAR(frames * 100, GS_Race::kNetworkFinishWaitMs, 300);
}

// A network race's places are the room's standings, as the results page shows them: the
// developers' W after a rival's finish is second (a podium, not a win), W alone in the room's
// results wins, and a better finish that comes in while the player waits for the others puts the
// player behind it when the wait ends. Equal times go by the results rows' keys, alike on every
// side: the player's own peer id decides whether it is first.
TEST_F(RaceStateGame, ANetworkRacesPlacesAndTitleFollowTheRoomsStandings) {
    ASSERT_NO_FATAL_FAILURE(StartRace(1));
    constexpr int32_t kWon = 0x90002, kPodium = 0x9000B;
    // Put in place of a time because the player's own time is known only once the row has run. It
    // differs from -1, which stands for no time at all.
    constexpr int32_t kSame = -2;  // the rival's time: the player's own
    struct Row {
        const char* name;
        // The peer ids settle equal times: the lower one comes first, so swapping 1 and 2 between
        // the last two rows turns a win into a second place.
        int32_t ownPeer, rivalPeer;
        int32_t rivalBefore;  // the rival's room time when the player presses W; -1: none
        int32_t rivalDuring;  // the rival's room time that comes while the player waits; -1: none
        // The player's expected place. Two cars race, so the rival's is 3 minus this.
        int rank;
        int32_t title;
    } rows[] = {
        {"a rival finished before", 1, 2, 500, -1, 2, kPodium},
        {"nobody before, a slower rival after", 1, 2, -1, 99000, 1, kWon},
        {"a better time comes in during the wait", 1, 2, -1, 600, 2, kPodium},
        {"an equal time, the player's row first", 1, 2, kSame, -1, 1, kWon},
        {"an equal time, the rival's row first", 2, 1, kSame, -1, 2, kPodium},
    };
    bool othersDone = false;
    GS_Race::Services& services = GS_Race::GetServices();
    services.networkGame = [] { return true; };
    services.othersDone = [&] { return othersDone; };
    NetworkManager& network = NetworkManager::GetInstance();
    CNetworkClock* clock = CNetworkClock::GetInstance();
    // Writes only where a row already carries the peer's key and otherwise does nothing, so the
    // players must be added and the results reset before a time is entered.
    auto setTime = [&](int32_t key, int32_t ms) {
        NetRaceResults& r = network.Results();
        for (int k = 0; k < NetRaceResults::kRows; ++k)
            if (r.keys[k] == key) r.times[k] = ms;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        race->RestartRace(true);
        for (int f = 0; f < 400 && StateId() != GS_Race::kStateRace; ++f) Frame();
        ASSERT_EQ(StateId(), GS_Race::kStateRace);
        // Thirty frames of 33 ms put about 990 ms on the player's clock, enough for the 700 asked
        // for below.
        for (int f = 0; f < 30; ++f) Frame();
        network.ClearPlayers();
        network.AddNetworkPlayer(row.ownPeer, true);
        network.AddNetworkPlayer(row.rivalPeer, false);
        ASSERT_EQ(network.GetPlayerCount(), 2);
        // Links each peer to its car, so that the room's times can be turned into the places of
        // cars 0 and 1.
        network.FindPlayer(row.ownPeer)->m_carIndex = 0;
        network.FindPlayer(row.rivalPeer)->m_carIndex = 1;
        network.ResetRaceResults();
        clock->SetNetworkGameActive(true);
        // The player's finish time is the race's so far; the room records it as the player sends it.
        RaceCar* player = scene->GetRaceCar(0);
        const int32_t own = player->m_chrono.GetTime();
        // The table relies on this: 500 and 600 have to be better than the player's time, and
        // 99000 worse.
        ASSERT_GT(own, 700);
        // Stands in for the room: the player's time enters the results when the race sends it, not
        // earlier.
        services.sendTotalTime = [&](int32_t ms) { setTime(row.ownPeer, ms); };
        // A time entered here is in the room before the player finishes, so the key must not
        // simply give first place.
        if (row.rivalBefore != -1) setTime(row.rivalPeer, row.rivalBefore == kSame ? own : row.rivalBefore);
        othersDone = false;
        GameRaceHudEnv().WinRace();
        ASSERT_TRUE(race->m_bRaceOver);
        ASSERT_TRUE(race->m_bWaitingForOthers);
        ASSERT_EQ(player->m_finishTimeMs, own) << "the key's finish is the race's time so far";
        // Entered after the player's finish but before the wait ends, so a better time moves the
        // player down from a place that first looked like a win.
        if (row.rivalDuring != -1) setTime(row.rivalPeer, row.rivalDuring);
        othersDone = true;
        for (int f = 0; f < 5 && StateId() != GS_Race::kStateResults; ++f) Frame();
        EXPECT_EQ(StateId(), GS_Race::kStateResults);
        EXPECT_EQ(race->m_finalRank, row.rank);
        EXPECT_EQ(player->m_racePosition, row.rank);
        EXPECT_EQ(scene->GetRaceCar(1)->m_racePosition, 3 - row.rank);
        // The title is worked out from the values the race left behind, which ties the final rank
        // to what the results page shows.
        EndScreenInput in;
        in.raceSuccess = game->m_bRaceSuccess;
        in.networkGame = true;
        in.raceType = game->m_nRaceType;
        in.finalRank = race->m_finalRank;
        EXPECT_EQ(EndScreenTitleText(in), row.title);
        // The flag goes off and the race state comes back, so that the next row can restart from a
        // running race.
        clock->SetNetworkGameActive(false);
        game->ChangeState(GS_Race::kStateRace, false, true);
        Frame();
    }
    network.ClearPlayers();
}

TEST_F(RaceStateGame, AOneLapRaceWithOneOpponentEndsInTheOutroWithTheRanking) {
    game->SetRaceType(0, -1);
    game->m_nLapCount = 1;
    GetRaceLaunch().autopilot = true;
    std::vector<int> states;
    // Returns as soon as the loading state is reached, so the list of states can begin with it and
    // follow the whole run.
    ASSERT_NO_FATAL_FAILURE(StartRace(1, GS_Race::kStateLoad));
    states.push_back(StateId());
    int frames = 0;
    // At 33 ms a frame the limit is 9000 frames, close to five minutes of game time; a race that
    // never ends fails on the state list below.
    for (; frames < 30 * 300 && StateId() != GS_Race::kStateOutro; ++frames) {
        Frame();
        // The crash views (43 to 46) come and go inside the race.
        const bool crashView = StateId() >= 43 && StateId() <= 46;
        // Only a change from the last recorded state is added. With crash views left out, the
        // return from one finds the race state still last and adds no second entry.
        if (!crashView && StateId() != states.back()) states.push_back(StateId());
    }
    // Taken again from the race, because the test began while the track was still loading.
    scene = race->GetTrackScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetRaceCarCount(), 2);
    GetRaceLaunch() = RaceLaunch();
    const std::vector<int> expected = {GS_Race::kStateLoad, GS_Race::kStateCountdown, GS_Race::kStateRace,
                                       GS_Race::kStateOutro};
    EXPECT_EQ(states, expected);
    EXPECT_TRUE(race->m_bRaceOver);
    ASSERT_GE(race->m_finalRank, 1);
    EXPECT_LE(race->m_finalRank, 2);
    EXPECT_EQ(scene->GetRaceCar(0)->m_racePosition, race->m_finalRank);
    EXPECT_TRUE(m_logger.contains("race over"));
    // The race's winner crossed the line past the lap count; the lap clocks stopped.
    const RaceCar* winner = scene->GetRaceCar(0)->m_racePosition == 1 ? scene->GetRaceCar(0) : scene->GetRaceCar(1);
    // The lap count is 1, so a lap above 1 means the finish line was crossed.
    EXPECT_GT(winner->m_lap, 1);
    EXPECT_FALSE(winner->m_chrono.IsRunning());
    EXPECT_GT(winner->m_chrono.GetTime(), 0);
    std::printf("one-lap race: %d frames, rank %d, time %d ms\n", frames, race->m_finalRank, winner->m_chrono.GetTime());
    // Leaving the race clears what it set.
    game->ChangeState(4, true, true);
    // ChangeState only asks for the change; this frame applies it and lets the race clean up.
    Frame();
    EXPECT_FALSE(game->m_bRaceFlag);
    EXPECT_FALSE(game->m_bOrientationLock);
    // The garage's menu scene replaced the track scene.
    EXPECT_EQ(GetCurrentTrackScene(), nullptr);
    EXPECT_NE(dynamic_cast<MenuScene*>(game->GetScene()), nullptr);
}

TEST_F(RaceStateGame, TheTracksAmbientSoundLoopsUntilTheRaceIsLeftAndLeavingEndsTheWeather) {
    std::vector<std::string> calls;
    GS_Race::Services& services = GS_Race::GetServices();
    // Both services are in place before the race starts, since the ambience is played on the way
    // to the countdown.
    services.playAmbient = [&](int32_t id) { calls.push_back("play " + std::to_string(id)); };
    services.stopAmbient = [&](int32_t id) { calls.push_back("stop " + std::to_string(id)); };
    ASSERT_NO_FATAL_FAILURE(StartRace(0, GS_Race::kStateCountdown));
    // The sample track's level record names the snow ambience of the bank.
    const int32_t snow = SoundManager::FindSoundId("AMB_SNOW");
    // A negative id means the bank has no such sound, and the expected calls below would then be
    // built on nothing.
    ASSERT_GE(snow, 0);
    EXPECT_EQ(calls, std::vector<std::string>{"play " + std::to_string(snow)});
    EXPECT_EQ(race->GetAmbientSoundId(), snow);
    // A restart keeps it going; leaving the race stops it once.
    race->RestartRace(true);
    for (int f = 0; f < 3; ++f) Frame();
    // Still one call: the restart neither stopped the loop nor started a second one over it.
    EXPECT_EQ(calls.size(), 1u);
    // Leaving also ends the weather.
    CWeatherManager* weather = CWeatherManager::ManageInstance();
    ASSERT_NE(weather, nullptr);
    // The weather is set by hand so that leaving the race has something to end; a type of 0
    // afterwards would otherwise prove nothing.
    weather->SetWeather(2, 80, 500, 45, 1);
    ASSERT_EQ(weather->m_nType, 2);
    game->ChangeState(4, true, true);
    Frame();
    EXPECT_EQ(weather->m_nType, 0);
    // The whole list is compared, so a second stop or a stop for another sound would fail as well.
    EXPECT_EQ(calls, (std::vector<std::string>{"play " + std::to_string(snow), "stop " + std::to_string(snow)}));
    EXPECT_EQ(race->GetAmbientSoundId(), -1);
}

} // namespace race_state_game_test
