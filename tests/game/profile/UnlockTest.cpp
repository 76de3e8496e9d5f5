// The unlock processing as scenarios over a small career in a running game object: the next event
// waiting on its cup, a star purchase opening a cup with its tracks, waiting events and cars, the
// rewards of a completed event, the sorted queue, and the race results map.
#include "game/profile/CareerTestSupport.h"
#include "game/profile/ProfileGameFixture.h"
#include "game/race/PackFileFixture.h"

#include "profile/GameTracking.h"
#include "profile/ProfileManager.h"
#include "profile/SaveFile.h"
#include "profile/UnlockManager.h"

#include "CarPackWriter.h"
#include "core/Game.h"
#include "core/ItemManagers.h"
#include "platform/device/Documents.h"
#include "race/CarFileNames.h"
#include "race/CarManager.h"
#include "race/ResultManager.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace unlock_test {

namespace {

using careertest::counted;
using careertest::cup;
using careertest::event;

std::vector<std::pair<int32_t, int32_t>> queue() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const UnlockInfos& u : UnlockManager::FindInstance()->Pending()) out.push_back({u.type, u.id});
    return out;
}

class UnlockTest : public ProfileGameFixture {
protected:
    void SetUp() override {
        ProfileGameFixture::SetUp();
        if (HasFatalFailure()) return;
        game->GetSponsorMng()->Init();
        game->GetTuningManager()->Init();
        game->GetDecalsManager()->Init();
        // Cup 0: events 0 and 1 wait for each other and open event 2. Cup 1 (4 stars): event 2
        // with its rewards, event 3 waiting.
        EventRecord e0 = event(0, 3), e1 = event(1, 3), e2 = event(2, 0), e3 = event(3, 3);
        e0.m_nextEvent = e1.m_nextEvent = 2;
        e2.m_tuningKits = counted({3});
        e2.m_decals = counted({5});
        e2.m_sponsor = 1;
        ASSERT_TRUE(careertest::loadEvents(*game->GetEventManager(), {e0, e1, e2, e3}));
        ASSERT_TRUE(careertest::loadCups(*game->GetCareerManager(), {cup(0, 2, 0, {0, 1}), cup(1, 0, 4, {2, 3})}));
        // Cars: owned, locked at 3 stars, shown at 4 stars, locked at 50 stars.
        const int32_t cars[][3] = {{10, 3, 0}, {11, 0, 3}, {12, 1, 4}, {13, 0, 50}};
        for (int i = 0; i < 4; ++i) {
            qxtools::CarFileContents car;
            car.params[carfiles::kParamId] = cars[i][0];
            car.params[carfiles::kParamInitialState] = cars[i][1];
            car.params[carfiles::kParamStarsNeeded] = cars[i][2];
            Cars.files[carfiles::kCarFileNames[i]] = qxtools::buildCarFile(car);
        }
        // The records past the four get a star need no total reaches.
        for (int i = 4; i < carfiles::kCarFileCount; ++i) {
            qxtools::CarFileContents car;
            car.params[carfiles::kParamId] = 100 + i;
            car.params[carfiles::kParamStarsNeeded] = 1000;
            Cars.files[carfiles::kCarFileNames[i]] = qxtools::buildCarFile(car);
        }
        game->GetCarManager()->SetFileOpener(Cars.Opener());
        game->GetCarManager()->LoadCars();
        game->GetProfileManager()->SelectSlot(1);
        game->m_nCurrentCup = 0;
        game->m_nRaceType = 8;
    }
    void TearDown() override {
        ProfileGameFixture::TearDown();
    }

    PackFileFixture Cars;
};

TEST_F(UnlockTest, NextEventWaitsUntilEveryWaitingEventOfTheCupIsCompleted) {
    EventManager* events = game->GetEventManager();
    EXPECT_FALSE(events->CompleteEvent(0, true));
    EXPECT_EQ(events->GetEventState(0), 4);
    EXPECT_EQ(events->GetEventState(2), 0);
    EXPECT_EQ(events->NewUnlockFlag, 0);
    EXPECT_EQ(GetCurrentProfile()->m_lastUnlockedEventId, 0);

    // The cup's last waiting event: the next event opens, unqueued.
    EXPECT_FALSE(events->CompleteEvent(1, true));
    EXPECT_EQ(events->GetEventState(2), 2);
    EXPECT_EQ(events->NewUnlockFlag, 1);
    EXPECT_EQ(GetCurrentProfile()->m_lastUnlockedEventId, 2);
    EXPECT_TRUE(queue().empty());
    // The completion was saved.
    Profile saved;
    const std::string file = qxtest::readFileBytes(ProfileManager::GetSaveFilePath(1));
    ASSERT_TRUE(profilesave::ReadFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), saved, {"1", "d"}).ok);
    ASSERT_EQ(saved.m_eventArray.size(), 4u);
    EXPECT_EQ(saved.m_eventArray[1].m_state, 4);
    EXPECT_EQ(saved.m_eventArray[2].m_state, 2);
    EXPECT_EQ(saved.m_lastUnlockedEventId, 2);
}

TEST_F(UnlockTest, StarsReachingACupOpenItsTracksEventsAndCarsInSortedOrder) {
    EventManager* events = game->GetEventManager();
    TrackingRecorder tracking;
    GetCurrentProfile()->AddExtraStars(4);
    EXPECT_TRUE(events->CheckStarUnlocks(-1, true));
    EXPECT_EQ(game->GetCareerManager()->GetCupState(1), 2);
    EXPECT_EQ(events->GetEventState(3), 2);
    EXPECT_EQ(events->GetEventState(2), 0); // not waiting: opened only by its predecessors
    CarManager* cars = game->GetCarManager();
    EXPECT_EQ(cars->GetCarState(0), 3);
    EXPECT_EQ(cars->GetCarState(1), 2);
    EXPECT_EQ(cars->GetCarState(2), 1); // shown cars are never reopened
    EXPECT_EQ(cars->GetCarState(3), 0);
    using P = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(queue(), (P{{6, 4}, {6, 2}, {4, 1}, {0, 11}}));
    UnlockManager::FindInstance()->SortPending();
    EXPECT_EQ(queue(), (P{{4, 1}, {6, 4}, {6, 2}, {0, 11}}));
    // Tracks 4 and 2 in race type 8, the cup, the car.
    std::vector<std::vector<int64_t>> sent;
    for (const auto& call : tracking.Calls()) {
        std::vector<int64_t> row{call.eventId};
        for (const auto& v : call.values) row.push_back(v.i);
        sent.push_back(row);
    }
    EXPECT_EQ(sent, (std::vector<std::vector<int64_t>>{
                        {14538, 1665, 1680}, {14538, 1662, 1680}, {20226, 1761}, {14537, 1727}}));

    // Nothing new: false, the queue as it was.
    const P before = queue();
    EXPECT_FALSE(events->CheckStarUnlocks(-1, true));
    EXPECT_EQ(queue(), before);
}

TEST_F(UnlockTest, CompletedEventOpensItsDecalsKitsAndSponsorOnce) {
    EventManager* events = game->GetEventManager();
    TrackingRecorder tracking;
    EXPECT_TRUE(events->CompleteEvent(2, true));
    using P = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(queue(), (P{{2, 5}, {1, 3}, {5, 1}}));
    EXPECT_EQ(game->GetTuningManager()->GetItemState(3), 2);
    EXPECT_EQ(game->GetDecalsManager()->GetItemState(5), 2);
    EXPECT_EQ(game->GetSponsorMng()->GetItemState(1), 2);
    ASSERT_EQ(tracking.Calls().size(), 1u);
    EXPECT_EQ(tracking.Calls()[0].eventId, 14536);
    EXPECT_EQ(tracking.Calls()[0].values[0].i, 1733);
    // Raced again: everything already open, nothing unlocked.
    EXPECT_FALSE(events->CompleteEvent(2, true));
    EXPECT_EQ(queue().size(), 3u);
}

TEST(UnlockQueueTest, SortKeepsEqualPrioritiesInOrder) {
    UnlockManager unlocks;
    unlocks.InitPriorities();
    const std::pair<int32_t, int32_t> input[] = {{0, 1}, {5, 2}, {0, 3}, {4, 4}, {1, 5}, {6, 6}, {3, 7}, {2, 8}, {0, 9}, {4, 10}};
    for (const auto& [type, id] : input) unlocks.AddPending(type, id);
    unlocks.SortPending();
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const UnlockInfos& u : unlocks.Pending()) out.push_back({u.type, u.id});
    EXPECT_EQ(out, (std::vector<std::pair<int32_t, int32_t>>{
                       {4, 4}, {4, 10}, {3, 7}, {6, 6}, {0, 1}, {0, 3}, {0, 9}, {1, 5}, {2, 8}, {5, 2}}));
    // Pops from the front; a second InitPriorities keeps the list.
    unlocks.PopFirstPending();
    unlocks.InitPriorities();
    ASSERT_NE(unlocks.GetFirstPending(), nullptr);
    EXPECT_EQ(unlocks.GetFirstPending()->id, 10);
    unlocks.ClearPending();
    EXPECT_EQ(unlocks.GetFirstPending(), nullptr);
    unlocks.PopFirstPending();
}

TEST(ResultManagerTest, UnsetTypesReadZero) {
    ResultManager results;
    EXPECT_EQ(results.GetResult(0), 0);
    results.SetResult(6, 1500);
    results.SetResult(6, 1700);
    EXPECT_EQ(results.GetResult(6), 1700);
    EXPECT_EQ(results.GetResult(7), 0);
}

} // namespace

} // namespace unlock_test
