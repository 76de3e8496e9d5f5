/*
 * Checks the numbers Game::SetRaceType leaves for each race type, both as a free race and as an
 * event race. The results are spread over the game's own members, the words of its race settings
 * record and the global g_nRaceRule, so the tests read all three. Event numbers come from a small
 * table behind a replaceable source, which also logs each read. Some values persist from one call
 * to the next, so the order of calls is part of what is tested.
 */
#include "core/Game.h"
#include "core/RaceRules.h"

#include "game/core/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_rules_test {

namespace {

// A stand-in event list: parameters 0 to 4 of each event.
const int32_t kEventParams[][5] = {
    {0, 2, 4, 250, 90},  // event 0
    {0, 5, 7, 60, 120},  // event 1
};

class RaceRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_headless.Prepare();
        Game::Create();
        game = Game::GetInstance();
        ASSERT_NE(game, nullptr);
        // The read is logged before the range check, so a request outside the table still shows in
        // asked, though it gets 0.
        SetEventParamSource([this](int32_t event, int32_t k) {
            asked.push_back({event, k});
            return event >= 0 && event < 2 && k >= 0 && k < 5 ? kEventParams[event][k] : 0;
        });
    }
    void TearDown() override {
        // The source captured this fixture, so it must be gone before the fixture is destroyed.
        SetEventParamSource(nullptr);
        // The rule is a global that outlives the game; 5 is the value the constructor test
        // expects.
        g_nRaceRule = 5;
        m_headless.Release();
    }

    Game* game = nullptr;
    std::vector<std::vector<int32_t>> asked;

private:
    HeadlessGame m_headless;
};

struct Call {
    int32_t type;
    // -1 makes a free race; 0 and 1 pick a row of kEventParams.
    int32_t event;
};

// What a call leaves; -1 in the "kept" columns is never a value the rules write.
struct Expected {
    // Rows fill these by position, so the order here must match the table of cases.
    int32_t laps, groupA, groupB, limitA, limitB, targetA, timeLimit, targetB, targetC, rule;
    bool eventRace;
};

} // namespace

// The fixture makes no SetRaceType call, so these are the numbers creation left.
TEST_F(RaceRulesTest, ConstructorSetsAFreeRaceOfTypeZero) {
    const RaceSettings& s = game->m_raceSettings;
    EXPECT_EQ(game->m_nRaceType, 0);
    EXPECT_FALSE(game->m_bEventRace);
    EXPECT_EQ(game->m_nLapCount, 3);
    EXPECT_EQ(game->m_nGroupAValue, 1);
    EXPECT_EQ(game->m_nGroupBValue, 1);
    EXPECT_EQ(game->m_nGroupALimit, 5);
    EXPECT_EQ(game->m_nGroupBLimit, 1);
    EXPECT_EQ(s.words[RaceSettings::LapCountWord], 3);
    EXPECT_EQ(s.words[RaceSettings::TimeLimitWord], 0);
    EXPECT_EQ(g_nRaceRule, 5);
}

// Laps, limits, target A and the time limit return to defaults on each call, while groups, rule
// and targets B and C stay unless the type writes them. For example, type 9 with event 1 takes 5
// laps, rule 7, target B 60 and time limit 120 from its row, but type 8 with the same event puts 7
// in the time limit and 5 in target C.
TEST_F(RaceRulesTest, EachRaceTypeSetsItsNumbers) {
    struct Case {
        const char* name;
        // Calls made after the common start and before the tested one, to leave values that should
        // be kept or replaced.
        std::vector<Call> before;
        Call call;
        Expected e;
    };
    // Before each case the game starts from type 9 as an event (target B 250, target C 0) so the
    // "kept" fields show what stays.
    const Case cases[] = {
        {"9 free", {}, {9, -1}, {1, 1, 1, 5, 1, 0, 180, 100, 0, 0, false}},
        {"5 free", {}, {5, -1}, {3, 1, 1, 5, 1, 3, 180, 250, 0, 5, false}},
        {"8 free", {}, {8, -1}, {3, 1, 1, 5, 1, 0, 210, 250, 10, 5, false}},
        {"8 after 5 replaces target A and the time", {{5, -1}}, {8, -1}, {3, 1, 1, 5, 1, 0, 210, 250, 10, 5, false}},
        {"8 after 9 keeps target B", {{9, -1}}, {8, -1}, {3, 1, 1, 5, 1, 0, 210, 100, 10, 5, false}},
        {"6 after 1 keeps the groups and the rule", {{1, -1}}, {6, -1}, {3, 2, 2, 5, 1, 0, 0, 250, 0, 5, false}},
        {"7 after 1 keeps the groups and the rule", {{1, -1}}, {7, -1}, {3, 2, 2, 5, 1, 0, 0, 250, 0, 5, false}},
        {"7 after free 2 keeps rule 0", {{2, -1}}, {7, -1}, {3, 1, 1, 5, 1, 0, 0, 250, 0, 0, false}},
        {"0 event takes its laps", {}, {0, 1}, {5, 1, 1, 5, 1, 0, 0, 250, 0, 5, true}},
        {"1 event keeps three laps", {}, {1, 1}, {3, 2, 2, 5, 1, 0, 0, 250, 0, 5, true}},
        {"2 free", {}, {2, -1}, {3, 1, 1, 5, 1, 0, 0, 250, 0, 0, false}},
        {"2 event takes laps and rule", {}, {2, 0}, {2, 1, 1, 5, 1, 0, 0, 250, 0, 4, true}},
        {"3 event takes laps, rule always 1", {}, {3, 1}, {5, 1, 1, 5, 1, 0, 0, 250, 0, 1, true}},
        {"3 free", {}, {3, -1}, {3, 1, 1, 5, 1, 0, 0, 250, 0, 1, false}},
        {"4 event sets the A limit", {}, {4, 1}, {5, 0, 1, 7, 1, 0, 0, 250, 0, 5, true}},
        {"limits reset before 4", {{4, 1}}, {4, -1}, {3, 0, 1, 5, 1, 0, 0, 250, 0, 5, false}},
        {"limits reset for any type", {{4, 0}}, {0, -1}, {3, 1, 1, 5, 1, 0, 0, 250, 0, 5, false}},
        {"5 event", {}, {5, 0}, {3, 1, 1, 5, 1, 2, 4, 250, 0, 5, true}},
        {"8 event", {}, {8, 1}, {3, 1, 1, 5, 1, 0, 7, 250, 5, 5, true}},
        {"9 event", {}, {9, 1}, {5, 1, 1, 5, 1, 0, 120, 60, 0, 7, true}},
        {"unknown type changes only the defaults", {{1, -1}}, {12, -1}, {3, 2, 2, 5, 1, 0, 0, 250, 0, 5, false}},
        {"negative type", {{2, -1}}, {-3, 0}, {3, 1, 1, 5, 1, 0, 0, 250, 0, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->SetRaceType(9, 0);
        // Cleared by hand because a type 8 case leaves 10 or 5 here, which would carry into the
        // next case.
        game->m_raceSettings.words[RaceSettings::TargetCWord] = 0;
        for (const Call& b : c.before) game->SetRaceType(b.type, b.event);
        game->SetRaceType(c.call.type, c.call.event);

        const RaceSettings& s = game->m_raceSettings;
        const Expected& e = c.e;
        // The type is stored as given, even 12 or -3.
        EXPECT_EQ(game->m_nRaceType, c.call.type);
        EXPECT_EQ(game->m_bEventRace, e.eventRace);
        EXPECT_EQ(game->m_nLapCount, e.laps);
        // The lap count is held twice, and both copies must agree.
        EXPECT_EQ(s.words[RaceSettings::LapCountWord], e.laps);
        EXPECT_EQ(game->m_nGroupAValue, e.groupA);
        EXPECT_EQ(game->m_nGroupBValue, e.groupB);
        EXPECT_EQ(game->m_nGroupALimit, e.limitA);
        EXPECT_EQ(game->m_nGroupBLimit, e.limitB);
        EXPECT_EQ(s.words[RaceSettings::TargetAWord], e.targetA);
        EXPECT_EQ(s.words[RaceSettings::TimeLimitWord], e.timeLimit);
        EXPECT_EQ(s.words[RaceSettings::TargetBWord], e.targetB);
        EXPECT_EQ(s.words[RaceSettings::TargetCWord], e.targetC);
        EXPECT_EQ(g_nRaceRule, e.rule);
    }
}

TEST_F(RaceRulesTest, FreeRacesNeverReadEventParameters) {
    // The range takes in -1 and 10, which have no row in the table of cases.
    for (int32_t type = -1; type <= 10; ++type) game->SetRaceType(type, -1);
    EXPECT_TRUE(asked.empty());
    game->SetRaceType(9, 1);
    // The log was empty until this call, so the four reads are all its own: laps, rule, target B
    // and time limit.
    ASSERT_EQ(asked.size(), 4u);
    for (const std::vector<int32_t>& a : asked) EXPECT_EQ(a[0], 1) << "the event given";
}

TEST_F(RaceRulesTest, OtherWordsOfTheRecordAreLeftToTheRaceCode) {
    RaceSettings& s = game->m_raceSettings;
    // Each word gets a different value, so a word moved to another place shows as well as one
    // overwritten.
    for (int32_t w = 0; w < RaceSettings::WordCount; ++w) s.words[w] = 1000 + w;
    game->SetRaceType(5, -1);
    for (int32_t w : {0, 1, 2, 6, 8, 9, 10, 11, 12, 13}) EXPECT_EQ(s.words[w], 1000 + w) << w;
}

} // namespace race_rules_test
