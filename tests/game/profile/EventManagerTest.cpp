// The career's events over tables made in code: stars from results, goals against the player's
// race values and their progress texts, the cars to unlock with their log lines, the intro text
// generator, availability, the state word and indexes the table lacks.
#include "game/profile/CareerTestSupport.h"

#include "profile/PlayerRaceValues.h"

#include "menus/TextManager.h"

#include "support/TestSupport.h"

#include "CEngineObjectFactory.h"
#include "FileIndexFormat.h"
#include "IFileSystem.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace event_manager_test {

namespace {

using careertest::counted;
using careertest::event;

EventRecord withThresholds(int32_t id, int32_t t3, int32_t t2, int32_t t1) {
    EventRecord e = event(id, 1);
    e.m_threshold3 = t3;
    e.m_threshold2 = t2;
    e.m_threshold1 = t1;
    return e;
}

EventRecord withGoals(int32_t id, int32_t g0, int32_t g1, int32_t g2, int32_t g3) {
    EventRecord e = event(id, 1);
    e.m_goals[0] = g0;
    e.m_goals[1] = g1;
    e.m_goals[2] = g2;
    e.m_goals[3] = g3;
    return e;
}

EventRecord withCars(int32_t id, std::initializer_list<int32_t> cars) {
    EventRecord e = event(id, 0);
    e.m_cars = counted(cars);
    return e;
}

class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Log.install(); }
    void TearDown() override {
        SetPlayerRaceValuesSource(nullptr);
        Log.uninstall();
    }
    void race(float drift, int32_t takedowns, int32_t wrecks, float collected) {
        SetPlayerRaceValuesSource([=] { return PlayerRaceValues{drift, takedowns, wrecks, collected}; });
    }

    qxtest::RecordingLogger Log;
    EventManager Events;
};

// The sample content's English texts, for the goal labels.
class EventTextsTest : public EventManagerTest {
protected:
    void SetUp() override {
        EventManagerTest::SetUp();
        zorvik::io::IFileSystem* raw = nullptr;
        zorvik::CEngineObjectFactory::getActive()->createFileSystem(raw);
        Files = qxtest::adopt(raw);
        ASSERT_TRUE(Files->changeWorkingDirectoryTo((qxtest::binaryDir() + "/content/data").c_str()));
        ASSERT_TRUE(Files->loadFileIndex("file000000.dat", zorvik::io::kDefaultFileIndexFormat.key, ""));
        TextManager* texts = TextManager::CreateInstance();
        texts->SetFileOpener([fs = Files](const char* name) { return fs->createAndOpenFile(name); });
        ASSERT_EQ(texts->SetLanguageIndex(1), 0);
    }
    void TearDown() override {
        TextManager::DestroyInstance();
        EventManagerTest::TearDown();
    }

    boost::intrusive_ptr<zorvik::io::IFileSystem> Files;
};

TEST_F(EventManagerTest, ResultStarsFollowTheThresholds) {
    ASSERT_TRUE(careertest::loadEvents(Events, {withThresholds(0, 3000, 2000, 1000), withThresholds(1, 3000, -1, 1000),
                                                withThresholds(2, -1, -1, -1)}));
    const struct {
        int32_t index, value, stars;
    } cases[] = {
        {0, 3000, 3}, {0, 2999, 2}, {0, 2000, 2}, {0, 1999, 1}, {0, 1000, 1}, {0, 999, 0}, {0, -1, 0},
        {1, 2500, 1}, {1, 3500, 3}, {2, -1, 0},   {2, 5000, 0}, {3, 5000, 0}, {-1, 5000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Events.GetResultStars(c.index, c.value), c.stars) << "event " << c.index << " value " << c.value;
    EXPECT_EQ(std::vector<int32_t>({Events.GetPlaceReward(0, 0), Events.GetPlaceReward(0, 1), Events.GetPlaceReward(0, 2),
                                    Events.GetPlaceReward(0, 3), Events.GetPlaceReward(0, 4)}),
              (std::vector<int32_t>{-1, 1000, 2000, 3000, -1}));
}

TEST_F(EventManagerTest, NextGoalLevelSkipsGoalsNotSet) {
    ASSERT_TRUE(careertest::loadEvents(Events, {withGoals(0, -1, 5, -1, 7), withGoals(1, -1, -1, -1, -1)}));
    const struct {
        int32_t index, from, next;
    } cases[] = {{0, -1, 1}, {0, 0, 1}, {0, 1, 3}, {0, 2, 3}, {0, 3, -1}, {1, -1, -1}, {2, -1, -1}};
    for (const auto& c : cases) EXPECT_EQ(Events.GetNextGoalLevel(c.index, c.from), c.next) << c.index << " " << c.from;
    EXPECT_EQ(Events.GetGoalThreshold(0, 1), 5);
    EXPECT_EQ(Events.GetGoalThreshold(0, 3), 7);
    EXPECT_EQ(Events.GetGoalThreshold(0, 4), 0);
    EXPECT_EQ(Events.GetGoalThreshold(0, -1), 0);
}

TEST_F(EventTextsTest, GoalsAgainstThePlayersRaceValues) {
    ASSERT_TRUE(careertest::loadEvents(Events, {withGoals(0, 500, 5, 2, 40), withGoals(1, 1500, 0, 0, 2000)}));
    const struct {
        float drift;
        int32_t takedowns, wrecks;
        float collected;
        int32_t index, type;
        bool reached;
        const char* text;
    } cases[] = {
        {0, 0, 0, 0, 0, 2, true, "0/2 wrecks"},
        {0, 0, 1, 0, 0, 2, true, "1/2 wrecks"},
        {0, 0, 2, 0, 0, 2, true, "2/2 wrecks"},
        {0, 0, 3, 0, 0, 2, false, "3/2 wrecks"},
        {800.f, 0, 0, 0, 0, 0, true, "500/500 m drift"},
        {499.9f, 0, 0, 0, 0, 0, false, "499/500 m drift"},
        {0, 3, 0, 0, 0, 1, false, "3/5 takedowns"},
        {0, 9, 0, 0, 0, 1, true, "5/5 takedowns"},
        {0, 0, 0, 39.9f, 0, 3, false, "39/40 collected"},
        {0, 0, 0, 40.f, 0, 3, true, "40/40 collected"},
        {1200.7f, 0, 0, 0, 1, 0, false, "1,200/1,500 m drift"},
        {0, 0, 0, 2500.f, 1, 3, true, "2,000/2,000 collected"},
        {0, 0, 0, 0, 1, 1, true, "0/0 takedowns"},
        {0, 0, 0, 0, 0, 4, false, ""},
        {0, 0, 0, 0, 2, 1, false, ""},
    };
    std::string text = "left over";
    for (const auto& c : cases) {
        race(c.drift, c.takedowns, c.wrecks, c.collected);
        EXPECT_EQ(Events.IsGoalReached(c.index, c.type), c.reached) << c.text;
        Events.FormatGoalProgress(c.index, c.type, text);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(EventManagerTest, GoalsReadRaceCarZeroWithoutASource) {
    ASSERT_TRUE(careertest::loadEvents(Events, {withGoals(0, 1, 1, 0, 1)}));
    // No game and no scene: every race value is 0.
    EXPECT_FALSE(Events.IsGoalReached(0, 0));
    EXPECT_FALSE(Events.IsGoalReached(0, 1));
    EXPECT_TRUE(Events.IsGoalReached(0, 2));
    std::string text;
    Events.FormatGoalProgress(0, 1, text);
    EXPECT_EQ(text.rfind("0/1 ", 0), 0u) << text;
}

TEST_F(EventManagerTest, CarsToUnlockFollowTheFixedFiveThenSortedIds) {
    // Listed out of id order: the walk goes by id.
    ASSERT_TRUE(careertest::loadEvents(Events, {withCars(1, {3, 7}), withCars(0, {12, 3}), withCars(2, {})}));
    std::vector<int32_t> cars;
    EXPECT_EQ(Events.CollectCarsToUnlock(cars), 8);
    EXPECT_EQ(cars, (std::vector<int32_t>{42, 45, 38, 29, 44, 3, 7, 12}));
    EXPECT_TRUE(Log.contains("Event ID 0: 2 cars"));
    EXPECT_TRUE(Log.contains("Event ID 1: 2 cars"));
    EXPECT_EQ(Log.count("Car ID 3: already in the list"), 1);
    EXPECT_TRUE(Log.contains("Event ID 2: no cars to unlock"));

    // A table without every id from 0 to count - 1 skips the missing ones.
    ASSERT_TRUE(careertest::loadEvents(Events, {withCars(0, {4}), withCars(5, {9})}));
    cars.clear();
    Log.clear();
    EXPECT_EQ(Events.CollectCarsToUnlock(cars), 6);
    EXPECT_EQ(cars, (std::vector<int32_t>{42, 45, 38, 29, 44, 4}));
    EXPECT_TRUE(Log.contains("Event ID 1: not in the table"));
}

TEST_F(EventManagerTest, IntroTextsComeFromTheModulesGenerator) {
    EventRecord one = event(0), three = event(1), reversed = event(2);
    one.m_firstIntroText = one.m_lastIntroText = 13 << 16 | 4;
    three.m_firstIntroText = 100;
    three.m_lastIntroText = 102;
    reversed.m_firstIntroText = 9;
    reversed.m_lastIntroText = 5;
    ASSERT_TRUE(careertest::loadEvents(Events, {one, three, reversed}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Events.PickIntroTextId(0), 13 << 16 | 4);

    EventManager::SetIntroSeed(1);
    std::vector<int32_t> picks;
    for (int i = 0; i < 4; ++i) picks.push_back(Events.PickIntroTextId(1));
    EXPECT_EQ(picks, (std::vector<int32_t>{102, 101, 100, 100}));
    EXPECT_EQ(EventManager::GetIntroSeed(), 2388811721u);

    EXPECT_EQ(Events.PickIntroTextId(2), 9) << "a reversed range gives its first text";
    const uint32_t seed = EventManager::GetIntroSeed();
    EXPECT_EQ(Events.PickIntroTextId(3), -1);
    EXPECT_EQ(EventManager::GetIntroSeed(), seed) << "no event, no draw";
}

TEST_F(EventManagerTest, AvailabilityAndTheStateWord) {
    ASSERT_TRUE(careertest::loadEvents(Events, {event(0, 0), event(1, 3), event(2, 2), event(3, 4), event(4, 0)}));
    Events.MakeEventAvailable(0);
    Events.MakeEventAvailable(2);
    Events.MakeEventAvailable(-1);
    EXPECT_EQ(Events.GetEventState(0), 1);
    EXPECT_EQ(Events.GetEventState(2), 2);
    Events.MakeAllEventsAvailable();
    EXPECT_EQ(std::vector<int32_t>({Events.GetEventState(1), Events.GetEventState(3), Events.GetEventState(4)}),
              (std::vector<int32_t>{1, 4, 1}));

    Events.SetEventState(2, 0x10004);
    EXPECT_EQ(Events.GetEventState(2), 4) << "the low 16 bits";
    EXPECT_FALSE(Events.IsEventState(2, 4)) << "the whole word";
    EXPECT_TRUE(Events.IsEventState(2, 0x10004));
    Events.SetEventState(2, 0xFFFF);
    EXPECT_EQ(Events.GetEventState(2), -1) << "sign-extended";
    Events.SetEventStars(1, 3);
    EXPECT_EQ(Events.GetEventStars(1), 3);
}

TEST_F(EventManagerTest, RaceParametersByPosition) {
    EventRecord e = event(0);
    e.m_raceType = 9;
    e.m_raceParameters = counted({2, 1, 150, 240});
    ASSERT_TRUE(careertest::loadEvents(Events, {e, event(1)}));
    const struct {
        int32_t index, n, value;
    } cases[] = {{0, 0, 4}, {0, 1, 2}, {0, 4, 240}, {0, 5, 0}, {0, -1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {-1, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Events.GetEventListEntry(c.index, c.n), c.value) << c.index << " " << c.n;
        EXPECT_EQ(Events.GetEventParam(c.index, c.n), c.value);
    }
}

TEST_F(EventManagerTest, IndexesTheTableLacksReadAsNothing) {
    EventRecord e = withGoals(0, 1, 2, 3, 4);
    e.m_cars = counted({5});
    e.m_decals = counted({1});
    e.m_tuningKits = counted({2});
    e.m_sponsor = 3;
    e.m_nextEvent = 0;
    ASSERT_TRUE(careertest::loadEvents(Events, {e}));
    for (int32_t index : {-1, 1, -2147483647 - 1}) {
        EXPECT_EQ(Events.GetEvent(index), nullptr);
        EXPECT_EQ(Events.GetEventId(index), -1);
        EXPECT_EQ(Events.GetEventState(index), -1);
        EXPECT_FALSE(Events.IsEventState(index, 0));
        EXPECT_FALSE(Events.IsEventTableState(index, 0));
        EXPECT_EQ(Events.GetEventStars(index), 0);
        EXPECT_EQ(Events.GetEventTrackId(index), -1);
        EXPECT_EQ(Events.GetEventRaceType(index), -1);
        EXPECT_STREQ(Events.GetEventRaceTypeName(index), "");
        EXPECT_EQ(Events.GetNextEventId(index), -1);
        EXPECT_EQ(Events.GetSponsor(index), -1);
        EXPECT_EQ(Events.GetCarList(index), nullptr);
        EXPECT_EQ(Events.GetGoalThreshold(index, 0), 0);
        EXPECT_FALSE(Events.IsGoalReached(index, 2));
        Events.SetEventState(index, 4);
        Events.SetEventStars(index, 3);
    }
    EXPECT_EQ(Events.GetEventState(0), 1);
    EXPECT_EQ(Events.GetEventStars(0), 0);
    EXPECT_EQ(Events.FindEvent(1), -1);
    EXPECT_EQ(Events.GetCarList(0)[1], 5);
    EXPECT_EQ(Events.GetDecalList(0)[1], 1);
    EXPECT_EQ(Events.GetTuningKitList(0)[1], 2);
    EXPECT_EQ(Events.GetSponsor(0), 3);
}

} // namespace

} // namespace event_manager_test
