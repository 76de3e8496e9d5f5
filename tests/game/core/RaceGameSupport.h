// A headless game made and initialised for a race, its documents folder a temporary one: the
// detail settings applied, the opponent draw seeded, the race state's services, slow motion, the race statistics' time limit and the
// race launch options put back afterwards.
#pragma once

#include "game/core/HeadlessGame.h"

#include "core/GameAccessors.h"
#include "core/StateStack.h"
#include "platform/device/Documents.h"
#include "platform/device/GLView.h"
#include "profile/CareerTables.h"
#include "profile/EventManager.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "race/RaceSeeds.h"
#include "track/TrackScene.h"

#include <memory>
#include <string>
#include <vector>

class RaceGameTest : public HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
        // Whatever a race saves stays in the test's own documents folder.
        platform::device::setDocumentsPath(m_documents.file("documents"));
        sDriverType = driverType;
        // OpenGL ES 1.1: the device draws through a 1.1 view made first, as the launcher's --es1.
        if (driverType == 0 && realES1) {
            m_es1View = std::make_unique<platform::device::GLView>();
            m_es1View->requestedApi = platform::gl::Api::ES1;
            std::string error;
            ASSERT_TRUE(m_es1View->init(sScreenWidth, sScreenHeight, false, error)) << error;
        }
        Game::Create();
        game = Game::GetInstance();
        ASSERT_TRUE(game && game->GetDevice());
        game->Init();
        ApplyDeviceDetailSettings(false);
        SeedRaceWorld(0);
        GS_Race::GetServices() = GS_Race::Services();
    }
    void TearDown() override {
        GS_Race::GetServices() = GS_Race::Services();
        GetRaceStatistics().timeLimitMs = 0;
        SetSlowMotionFactor(1);
        game = nullptr;
        race = nullptr;
        scene = nullptr;
        GetRaceLaunch() = RaceLaunch();
        HeadlessGameTest::TearDown();
        m_es1View.reset();
        platform::device::setDocumentsPath("");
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
    // Loads the track (0: the sample track) with the player and `opponents` opponents and runs to
    // the given state.
    void StartRace(int opponents, int untilState = GS_Race::kStateRace, int track = 0) {
        game->m_nCurrentTrack = track;
        game->m_carIndices[0] = 0;
        for (int k = 1; k < 6; ++k) game->m_carIndices[k] = k <= opponents ? -1 : GS_Race::kAbsentRacer;
        game->ChangeState(GS_Race::kStateLoad, true, true);
        Frame();
        race = GS_Race::FindInstance();
        ASSERT_NE(race, nullptr);
        for (int f = 0; f < 400 && StateId() != untilState; ++f) Frame();
        ASSERT_EQ(StateId(), untilState);
        scene = race->GetTrackScene();
        if (untilState == GS_Race::kStateLoad) return;
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->GetRaceCarCount(), opponents + 1);
    }

    // The event manager's table replaced by these events.
    bool LoadEvents(const std::vector<EventRecord>& events) {
        const std::string bytes = career::WriteEventTable(events);
        return game->GetEventManager()->LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    qxtest::TempDir m_documents;
    Game* game = nullptr;
    GS_Race* race = nullptr;
    TrackScene* scene = nullptr;
    // The driver the game is made on: 1 OpenGL ES 2.0, 0 OpenGL ES 1.1.
    int driverType = 1;
    // With driverType 0: the game on a real OpenGL ES 1.1 context; otherwise only the game's
    // driver kind is the fixed-function one while the device draws on OpenGL ES 2.0.
    bool realES1 = false;
    std::unique_ptr<platform::device::GLView> m_es1View;
};
