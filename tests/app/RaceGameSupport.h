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
        sDriverType = driverType;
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
        sDriverType = 1;
    }
    // The race state loads the track with the player's car 0 alone, through every loading step.
    void LoadRace(int track) {
        game->m_nCurrentTrack = track;
        game->m_carIndices[0] = 0;
        for (int k = 1; k < 6; ++k) game->m_carIndices[k] = GS_Race::kAbsentRacer;
        game->ChangeState(GS_Race::kStateLoad, true, true);
        Frame();
        race = GS_Race::FindInstance();
        ASSERT_NE(race, nullptr);
        for (int f = 0; f < 60 && !race->IsLoaded(); ++f) {
            Frame();
            ASSERT_NE(race->m_loadStep, GS_Race::kLoadFailed);
        }
        ASSERT_TRUE(race->IsLoaded());
        scene = race->GetTrackScene();
        ASSERT_NE(scene, nullptr);
    }
    // One frame of the game as the application runs it: pending state changes, then the update.
    void Frame(int dtMs = 33) {
        game->GetStateStack()->Update();
        game->Update(dtMs);
    }
    int StateId() { return game->GetStateStack()->GetCurrentId(); }

    Game* game = nullptr;
    GS_Race* race = nullptr;
    TrackScene* scene = nullptr;
    // The driver the game is made on: 1 OpenGL ES 2.0, 0 OpenGL ES 1.1.
    int driverType = 1;
};
