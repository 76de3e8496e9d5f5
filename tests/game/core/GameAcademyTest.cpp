// The academy's hooks into the game, before a game exists and with the shown-car handler.
#include "core/GameAcademy.h"
#include "core/Game.h"
#include "track/TrackList.h"

#include <gtest/gtest.h>

#include <vector>

TEST(GameAcademyTest, HooksReachTheGameAndAnswerSafelyWithoutOne) {
    AcademyHooks hooks = MakeGameAcademyHooks();
    EXPECT_EQ(hooks.formatRaceTime(61234), "01:01.234");
    EXPECT_EQ(hooks.formatRaceTime(0), "00:00.000");
    ASSERT_EQ(Game::GetInstance(), nullptr);
    const bool hadTrackList = TrackList::FindInstance() != nullptr;
    EXPECT_EQ(hooks.trackCount(), 0);
    EXPECT_EQ(TrackList::FindInstance() != nullptr, hadTrackList);  // no table is built without a game
    EXPECT_EQ(hooks.carCount(), 0);
    EXPECT_EQ(hooks.carIndexById(43), -1);
    EXPECT_EQ(hooks.callMethod(5, "_root", "updateAcademyChallenge", nullptr, 0), 0);
    EXPECT_EQ(hooks.currentStateName(), nullptr);

    std::vector<int32_t> shown;
    hooks.setShownCar(3);  // no handler: nothing happens
    SetMainMenuShownCarHandler([&](int32_t index) { shown.push_back(index); });
    hooks.setShownCar(7);
    hooks.setShownCar(-1);
    SetMainMenuShownCarHandler({});
    hooks.setShownCar(9);
    EXPECT_EQ(shown, (std::vector<int32_t>{7, -1}));
}
