// The career's cups over tables made in code: the next event to play, the reached cup, stars and
// completion, the cup that stars open, the first cup opened at load, unlocking everything, and
// indexes the table lacks.
#include "game/profile/CareerTestSupport.h"

#include "profile/Profile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace career_manager_test {

namespace {

using careertest::cup;
using careertest::event;

// Career finds event states through the shared EventManager, so tests load events first and cups
// second: loading cups changes the state of events already there.
class CareerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log.install();
        Events = EventManager::ManageInstance();
    }
    void TearDown() override {
        // StarsAndTheCupTheyOpen installs a source that returns the address of a Profile local to
        // its body. That object is gone by now, so the source must be dropped before anything asks
        // for a profile again.
        SetCurrentProfileSource(nullptr);
        EventManager::ManageInstance(true);
        Log.uninstall();
    }

    // Events 0..count-1, all in the given state.
    void makeEvents(int32_t count, int32_t state) {
        std::vector<EventRecord> events;
        for (int32_t i = 0; i < count; ++i) events.push_back(event(i, state));
        // The ASSERT leaves only this helper when it fails; the calling test goes on.
        ASSERT_TRUE(careertest::loadEvents(*Events, events));
    }

    qxtest::RecordingLogger Log;
    EventManager* Events = nullptr;
    CareerManager Career;
};

// The result is a position in the cup's event list, not an event id. In "the move to the next
// cup", cup 1 lists events 3 and 4, only event 4 is playable, and the result is 1 with the index
// moved to 1. Event states used here are 0 locked, 1 and 2 playable, 3 waiting, 4 completed.
TEST_F(CareerManagerTest, FindNextEvent) {
    // Cup 0: events 0, 1, 2; cup 1: events 3, 4; cup 2: event 5. States per case.
    const std::vector<CupRecord> cups = {cup(0, 1, 0, {0, 1, 2}), cup(1, 0, 3, {3, 4}), cup(2, 0, 9, {5})};
    const struct {
        const char* name;
        std::vector<int32_t> eventStates; // events 0..5
        std::vector<int32_t> cupStates;   // cups 0..2
        int32_t cupIndex;                 // in
        bool peek;
        int32_t currentCup;               // the game's current cup (an id)
        int32_t selectedCup;
        int32_t result;
        int32_t cupIndexAfter;
    } cases[] = {
        {"the first playable event of the current cup", {4, 1, 0, 0, 0, 0}, {1, 0, 0}, 0, false, 0, 0, 1, 0},
        {"a new event is playable too", {4, 4, 2, 0, 0, 0}, {1, 0, 0}, 2, false, 0, 0, 2, 0},
        {"peek never moves the index", {4, 1, 0, 0, 0, 0}, {1, 0, 0}, 2, true, 0, 0, 1, 2},
        {"current cup -1", {1, 1, 1, 1, 1, 1}, {1, 1, 1}, 0, false, -1, 0, -1, 0},
        {"a current cup id the table lacks", {1, 1, 1, 1, 1, 1}, {1, 1, 1}, 0, false, 7, 0, -1, 0},
        {"the move to the next cup", {4, 4, 4, 0, 2, 0}, {1, 2, 0}, 0, false, 0, 0, 1, 1},
        {"the move to the next cup, peeking", {4, 4, 4, 0, 2, 0}, {1, 2, 0}, 0, true, 0, 0, 1, 0},
        {"no move from a cup other than the current", {4, 4, 4, 0, 2, 0}, {1, 2, 0}, 1, false, 0, 0, -1, 1},
        {"the selected cup stands for -1", {4, 4, 4, 1, 0, 0}, {1, 1, 0}, -1, false, 0, 0, 0, 1},
        {"a just-opened next cup is taken", {4, 4, 4, 4, 4, 2}, {1, 2, 0}, -1, false, 1, 0, 0, 2},
        {"a seen next cup is not taken", {4, 4, 4, 4, 4, 2}, {1, 1, 0}, -1, false, 1, 0, -1, -1},
        {"nothing left in the last cup", {4, 4, 4, 4, 4, 4}, {1, 1, 1}, 2, false, 2, 0, -1, 2},
        {"locked and waiting events are not playable", {0, 0, 4, 3, 0, 0}, {1, 0, 0}, 0, false, 0, 0, -1, 0},
    };
    // For "a just-opened next cup is taken", index -1 stands for selected cup 0. Cup 1 after it
    // has state 2, so it is taken; it is also the current cup and has no playable event, so the
    // search goes on to cup 2 and finds event 5 at position 0. With cup 1 in state 1 the search
    // stops at once, and the index keeps its -1.
    for (const auto& c : cases) {
        std::vector<EventRecord> events;
        for (int32_t i = 0; i < 6; ++i) events.push_back(event(i, c.eventStates[static_cast<std::size_t>(i)]));
        ASSERT_TRUE(careertest::loadEvents(*Events, events));
        std::vector<CupRecord> table = cups;
        for (std::size_t i = 0; i < table.size(); ++i) table[i].m_state = c.cupStates[i];
        // Loading turns waiting events (3) of the cup with id 0 into new ones (2). No row gives
        // events 0 to 2 state 3, so the search sees the states as written in the table.
        ASSERT_TRUE(careertest::loadCups(Career, table));
        int32_t index = c.cupIndex;
        EXPECT_EQ(Career.FindNextEvent(index, c.peek, c.currentCup, c.selectedCup), c.result) << c.name;
        EXPECT_EQ(index, c.cupIndexAfter) << c.name;
    }
}

// Cup ids start at 10, so a position returned in place of an id would fail. In {2, 1, 0, 1} the
// first open cup followed by a locked one is at position 1, giving 11; the open cup after the
// locked one plays no part.
TEST_F(CareerManagerTest, ReachedCupIsTheLastOpenBeforeTheFirstLocked) {
    makeEvents(1, 0);
    const struct {
        std::vector<int32_t> states;
        int32_t reached;
    } cases[] = {
        {{1, 2, 1, 1}, 13},  // every cup open: the last cup
        {{1, 0, 0, 0}, 10},  // only cup 0 open
        {{2, 1, 0, 1}, 11},  // the first open-then-locked pair
        {{0, 0, 0, 0}, 13},  // no such pair: the last cup
        {{1}, 10},
    };
    for (const auto& c : cases) {
        std::vector<CupRecord> cups;
        for (std::size_t i = 0; i < c.states.size(); ++i)
            cups.push_back(cup(10 + static_cast<int32_t>(i), c.states[i], 0, {}));
        ASSERT_TRUE(careertest::loadCups(Career, cups));
        EXPECT_EQ(Career.GetReachedCupId(), c.reached) << ::testing::PrintToString(c.states);
    }
}

TEST_F(CareerManagerTest, CompletionCountsEveryListedEvent) {
    // 30 listed events (event 0 listed twice), 7 of them completed.
    std::vector<EventRecord> events;
    // Events 0 to 5 are completed, which makes 6. Event 0 stands in both cup 0 and cup 2 and
    // counts each time, so 7 of 30 listings are done: 23.3 percent, reported as 23.
    for (int32_t i = 0; i < 29; ++i) events.push_back(event(i, i < 6 ? 4 : 1));
    ASSERT_TRUE(careertest::loadEvents(*Events, events));
    std::vector<CupRecord> cups = {cup(0, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                   cup(1, 1, 0, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
                                   cup(2, 1, 0, {20, 21, 22, 23, 24, 25, 26, 27, 28, 0})};
    ASSERT_TRUE(careertest::loadCups(Career, cups));
    EXPECT_EQ(Career.GetCompletionPercent(), 23);
    // Events 6 to 9 of this cup are still in state 1.
    EXPECT_FALSE(Career.IsCupCompleted(0));

    // Only the cups are replaced; events 0 and 1 keep state 4. The empty cup adds nothing to
    // either count, so 2 of 2 gives 100.
    ASSERT_TRUE(careertest::loadCups(Career, {cup(0, 1, 0, {}), cup(1, 1, 0, {0, 1})}));
    EXPECT_TRUE(Career.IsCupCompleted(0)) << "an empty cup counts as completed";
    EXPECT_TRUE(Career.IsCupCompleted(1));
    EXPECT_EQ(Career.GetCompletionPercent(), 100);
    ASSERT_TRUE(careertest::loadCups(Career, {cup(0, 1, 0, {}), cup(1, 1, 0, {})}));
    // With nothing listed there is no total to divide by. The answer is 0, even though an empty
    // cup on its own counts as completed.
    EXPECT_EQ(Career.GetCompletionPercent(), 0) << "no listed events at all";
}

TEST_F(CareerManagerTest, StarsAndTheCupTheyOpen) {
    std::vector<EventRecord> events;
    for (int32_t i = 0; i < 4; ++i) events.push_back(event(i, 1));
    ASSERT_TRUE(careertest::loadEvents(*Events, events));
    // Cup 1 is open with a low need; cups 2 and 3 are locked.
    ASSERT_TRUE(careertest::loadCups(Career, {cup(0, 1, 0, {0, 1}), cup(1, 1, 2, {2}), cup(2, 0, 5, {3}),
                                              cup(3, 0, 8, {}), cup(4, 2, 0, {2})}));
    // Stars are summed over cup listings: 3 from event 0 in cup 0, then 1 from event 2 in cup 1
    // and again in cup 4, which makes 5.
    Events->SetEventStars(0, 3);
    Events->SetEventStars(2, 1);
    EXPECT_EQ(Career.GetEventStarsTotal(), 5) << "event 2 is listed twice";
    EXPECT_EQ(Career.GetTotalStars(), 5) << "no current profile";
    // Cup 2 needs exactly 5, so having just enough stars is sufficient.
    EXPECT_EQ(Career.FindCupToUnlock(), 2) << "open cups are passed over even when they need fewer stars";

    Profile profile;
    profile.m_extraStars = 3;
    // The source returns the address of the local profile, so later changes to m_extraStars show
    // in the next call without installing it again.
    SetCurrentProfileSource([&profile] { return &profile; });
    EXPECT_EQ(Career.GetTotalStars(), 8);
    // With 8 stars both cup 2 (needs 5) and cup 3 (needs 8) could open; the first locked one in
    // table order wins.
    EXPECT_EQ(Career.FindCupToUnlock(), 2);
    Career.SetCupState(2, 2);
    EXPECT_EQ(Career.FindCupToUnlock(), 3);
    profile.m_extraStars = 2;
    // 5 + 2 = 7 stars, one short of the 8 that cup 3 needs, and no other cup is locked.
    EXPECT_EQ(Career.FindCupToUnlock(), -1);
}

TEST_F(CareerManagerTest, LoadOpensTheFirstCupsWaitingEvents) {
    // Event states: 0 waits for its cup (3), 1 locked, 2 waits but is in cup 1, 3 waits in cup 0.
    ASSERT_TRUE(careertest::loadEvents(*Events, {event(0, 3), event(1, 0), event(2, 3), event(3, 3)}));
    // Cup id 0 stands second: the cup with id 0 is the first cup, not the first position.
    ASSERT_TRUE(careertest::loadCups(Career, {cup(1, 0, 0, {2}), cup(0, 1, 0, {0, 1, 3})}));
    // Only events that are both waiting and listed in the cup with id 0 go from 3 to 2. Event 1 is
    // in that cup but locked, so it stays 0; event 2 waits in the other cup, so it stays 3.
    EXPECT_EQ(Events->GetEventState(0), 2);
    EXPECT_EQ(Events->GetEventState(1), 0);
    EXPECT_EQ(Events->GetEventState(2), 3);
    EXPECT_EQ(Events->GetEventState(3), 2);
    EXPECT_TRUE(Events->IsEventTableState(0, 3)) << "the table state never changes";

    ASSERT_TRUE(careertest::loadEvents(*Events, {event(0, 3)}));
    Log.clear();
    // A table without a cup of id 0 still loads. It leaves a log line and opens no event, even
    // though this cup is itself open.
    ASSERT_TRUE(careertest::loadCups(Career, {cup(1, 1, 0, {0})}));
    EXPECT_TRUE(Log.contains("no cup has id 0"));
    EXPECT_EQ(Events->GetEventState(0), 3);
}

TEST_F(CareerManagerTest, UnlockAllCupsOpensLockedCupsAndEvents) {
    ASSERT_TRUE(careertest::loadEvents(*Events, {event(0, 1), event(1, 0), event(2, 3), event(3, 0), event(4, 4)}));
    ASSERT_TRUE(careertest::loadCups(Career, {cup(0, 1, 0, {0, 1}), cup(1, 0, 5, {2, 3, 4}), cup(2, 2, 9, {})}));
    // Only state 0 changes, to 2, for cups and events alike. Locked event 1 opens although its cup
    // was open already, while event 2 stays waiting (3) although its cup has just been opened.
    Career.UnlockAllCups();
    EXPECT_EQ(std::vector<int32_t>({Career.GetCupState(0), Career.GetCupState(1), Career.GetCupState(2)}),
              (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(std::vector<int32_t>({Events->GetEventState(0), Events->GetEventState(1), Events->GetEventState(2),
                                    Events->GetEventState(3), Events->GetEventState(4)}),
              (std::vector<int32_t>{1, 2, 3, 2, 4}));
}

TEST_F(CareerManagerTest, IndexesTheTableLacksReadAsNothing) {
    makeEvents(2, 1);
    ASSERT_TRUE(careertest::loadCups(Career, {cup(0, 1, 4, {0, 1})}));
    // Below the range, one past the single cup, and an index so large that multiplying it by a
    // record size would overflow 32 bits.
    for (int32_t index : {-1, 1, 1 << 30}) {
        EXPECT_EQ(Career.GetCupId(index), -1);
        EXPECT_EQ(Career.GetCupEvents(index), nullptr);
        EXPECT_EQ(Career.GetCupEventId(index, 0), -1);
        EXPECT_EQ(Career.GetCupStarsNeeded(index), 0);
        EXPECT_EQ(Career.GetCupState(index), -1);
        // GetCupState answers -1 for a missing cup, yet asking whether the state is -1 must be
        // false: no cup means no match.
        EXPECT_FALSE(Career.IsCupState(index, -1));
        // A missing cup differs from an empty one, which does count as completed.
        EXPECT_FALSE(Career.IsCupCompleted(index));
        // The write must be ignored; the check of cup 0 after the loop shows that its state is
        // still 1.
        Career.SetCupState(index, 2);
    }
    EXPECT_EQ(Career.FindCup(5), -1);
    EXPECT_EQ(Career.GetCupEventId(0, 2), -1);
    EXPECT_EQ(Career.GetCupEventId(0, 1), 1);
    // The raw list starts with its count, so element 0 is 2 here, while GetCupEventId(0, 1) skips
    // the count and gives the second event.
    EXPECT_EQ(Career.GetCupEvents(0)[0], 2);
    EXPECT_EQ(Career.GetCupState(0), 1);
    // A selected cup far out of range does not move the search.
    int32_t index = -1;
    // Adding 1 to this selected cup to reach the next one would overflow int32_t. The answer comes
    // from current cup 0, whose event 0 is playable, and the index goes from -1 to 0.
    EXPECT_EQ(Career.FindNextEvent(index, false, 0, 0x7FFFFFFF), 0);
    EXPECT_EQ(index, 0);
}

} // namespace

} // namespace career_manager_test
