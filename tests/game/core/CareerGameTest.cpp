// The career in the running game: Game::Init loads the sample content's event and cup tables
// (events first, so the first cup opens its waiting event), the race set-up reads an event's race
// parameters, the next event follows the game's current cup, and a data folder without the tables
// leaves an empty career.
#include "game/core/HeadlessGame.h"

#include "profile/CareerManager.h"
#include "profile/EventManager.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace career_game_test {

namespace {

class CareerGameTest : public HeadlessGameTest {};

TEST_F(CareerGameTest, InitLoadsTheSampleCareer) {
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->Init());
    CareerManager* cups = game->GetCareerManager();
    EventManager* events = game->GetEventManager();
    EXPECT_EQ(cups->GetCupCount(), 2);
    EXPECT_EQ(events->GetEventCount(), 5);
    EXPECT_EQ(events->GetEventState(0), 2) << "the first cup opened its waiting event";
    EXPECT_FALSE(m_logger.contains("refused"));

    game->SetRaceType(0, 0);
    EXPECT_EQ(game->m_nLapCount, 1);
    EXPECT_TRUE(game->m_bEventRace);
    game->SetRaceType(5, 2);
    EXPECT_EQ(game->m_raceSettings.TargetA(), 3);
    EXPECT_EQ(game->m_raceSettings.TimeLimit(), 120);

    // The menus store a cup id in the game's current cup.
    EXPECT_EQ(game->m_nCurrentCup, -1);
    int32_t cup = -1;
    EXPECT_EQ(cups->FindNextEvent(cup, false), -1);
    game->m_nCurrentCup = cups->GetCupId(0);
    EXPECT_EQ(cups->FindNextEvent(cup, false), 0);
    EXPECT_EQ(cup, 0);

    Game::Destroy();
    EXPECT_EQ(CareerManager::FindInstance(), nullptr);
    EXPECT_EQ(EventManager::FindInstance(), nullptr);
    EXPECT_EQ(GetEventParam(0, 1), 0) << "no event table after the game";
}

TEST_F(CareerGameTest, DataFolderWithoutTablesLeavesAnEmptyCareer) {
    qxtest::TempDir empty;
    SetResourcePath(empty.path().string());
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->Init());
    EXPECT_EQ(game->GetCareerManager()->GetCupCount(), 0);
    EXPECT_EQ(game->GetEventManager()->GetEventCount(), 0);
    EXPECT_TRUE(m_logger.contains("file01e.bin refused"));
    EXPECT_TRUE(m_logger.contains("file01c.bin refused"));
    game->SetRaceType(0, 0);
    EXPECT_EQ(game->m_nLapCount, 0) << "an event the table lacks reads parameter 0";
}

} // namespace

} // namespace career_game_test
