// A headless game made and initialised for a race: the detail settings applied, the opponent
// draw seeded, the race launch options put back afterwards.
#pragma once

#include "app/HeadlessGame.h"

#include "app/StateStack.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "track/TrackScene.h"

class RaceGameTest : public HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
        Game::Create();
        game = Game::GetInstance();
        ASSERT_TRUE(game && game->GetDevice());
        game->Init();
        ApplyDeviceDetailSettings(false);
        TrackSceneRandom::SetSeed(0);
    }
    void TearDown() override {
        game = nullptr;
        GetRaceLaunch() = RaceLaunch();
        HeadlessGameTest::TearDown();
    }
    // One frame of the game as the application runs it: pending state changes, then the update.
    void Frame(int dtMs = 33) {
        game->GetStateStack()->Update();
        game->Update(dtMs);
    }
    int StateId() { return game->GetStateStack()->GetCurrentId(); }

    Game* game = nullptr;
};
