// A race on the sample content in the headless game: the race state loads the first sample track
// one step per frame, creates its racers from the sample cars, counts the start down and races
// them; the track scene's racer set-up on the loaded track; the loading steps' rules.
#include "game/core/RaceGameSupport.h"

#include "core/RaceRules.h"
#include "core/StateStack.h"
#include "net/PlayerInfo.h"
#include "profile/CareerManager.h"
#include "race/CarManager.h"
#include "race/CarRaceHooks.h"
#include "race/DrivingModel.h"
#include "race/RaceCarRaceHooks.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "track/CollisionWorld.h"
#include "track/MenuScene.h"
#include "track/NavLineManager.h"
#include "track/SceneCamera.h"
#include "track/TrackList.h"
#include "track/TrackScene.h"
#include "render/TextureNameResolver.h"

#include "IDevice.h"
#include "os.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/CTextureManager.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_load_game_test {

using zorvik::core::vector3df;

using RaceLoadGame = RaceGameTest;

TEST_F(RaceLoadGame, TheRaceStateLoadsOneStepPerFrameCountsDownAndRacesTheSampleCars) {
    game->m_nCurrentTrack = 0;
    game->m_carIndices[0] = 0;
    // Two opponents; slots 3 to 5 stay empty.
    for (int k = 3; k < 6; ++k) game->m_carIndices[k] = GS_Race::kAbsentRacer;
    game->ChangeState(GS_Race::kStateLoad, true, true);
    Frame();
    GS_Race* race = GS_Race::FindInstance();
    ASSERT_NE(race, nullptr);
    ASSERT_EQ(game->GetCurrentState(), race);

    // Each frame takes the machine one step on (the texture and car steps repeat).
    std::vector<int> steps;
    for (int f = 0; f < 40 && !race->IsLoaded(); ++f) {
        steps.push_back(race->m_loadStep);
        Frame();
        ASSERT_NE(race->m_loadStep, GS_Race::kLoadFailed);
        EXPECT_LE(race->m_loadStep - steps.back(), 1);
        EXPECT_GE(race->m_loadStep, steps.back());
    }
    ASSERT_TRUE(race->IsLoaded());
    // The first frame made the scene; every later step came in order.
    const std::set<int> seen(steps.begin(), steps.end());
    EXPECT_EQ(seen.size(), static_cast<size_t>(GS_Race::kLoadDone - 1));
    EXPECT_EQ(steps.front(), GS_Race::kLoadTextures);
    TrackScene* scene = race->GetTrackScene();
    ASSERT_EQ(game->GetScene(), scene);
    ASSERT_EQ(scene->GetRaceCarCount(), 3);
    ASSERT_NE(CollisionWorld::GetInstance(), nullptr);
    // The graphics step baked the track model's children and let its root go.
    EXPECT_EQ(scene->m_pSecondRoot, nullptr);
    EXPECT_NE(scene->m_pRenderNodeA, nullptr);
    for (int i = 0; i < TrackScene::kRankImageCount; ++i) EXPECT_TRUE(scene->m_rankTextures[i]) << i;
    // The cars stand in the scene graph under the track's extra scene.
    ASSERT_NE(scene->m_pMainRoot, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scene->GetRaceCar(i)->m_pRootNode->getParent(), scene->m_pMainRoot) << i;
    // The cameras find the racers.
    vector3df position;
    ASSERT_TRUE(GetCameraCarLinks().carPosition(1, false, position));
    EXPECT_EQ(position, scene->GetRaceCar(1)->m_position);
    EXPECT_FALSE(GetCameraCarLinks().carPosition(5, false, position));
    // The game's shortcuts read the same racers.
    EXPECT_EQ(GetRaceCarCount(), 3);
    EXPECT_EQ(GetActiveRaceCarCount(), 3);
    EXPECT_EQ(GetRaceCar(2), scene->GetRaceCar(2));
    EXPECT_EQ(GetRaceCar(3), nullptr);
    EXPECT_EQ(StateId(), GS_Race::kStateLoad);

    // The countdown: 5 x 1000 ms in state 41, then the race.
    Frame();
    Frame();
    EXPECT_EQ(StateId(), GS_Race::kStateCountdown);
    int frames = 0;
    while (StateId() == GS_Race::kStateCountdown && frames < 400) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(StateId(), GS_Race::kStateRace);
    EXPECT_NEAR(frames * 33, 5000, 70);
    for (int i = 0; i < scene->GetRaceCarCount(); ++i) EXPECT_TRUE(scene->GetRaceCar(i)->m_chrono.IsRunning());

    // A few hundred frames of racing: every car stays on the floor, inside the walls.
    CollisionWorld* world = CollisionWorld::GetInstance();
    NavLineManager* lines = NavLineManager::FindInstance();
    ASSERT_NE(lines, nullptr);
    std::vector<vector3df> starts;
    for (int i = 0; i < scene->GetRaceCarCount(); ++i) starts.push_back(scene->GetRaceCar(i)->m_position);
    for (int f = 0; f < 300; ++f) {
        Frame();
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
            RaceCar* car = scene->GetRaceCar(i);
            const vector3df p = car->m_position;
            ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z)) << i;
            vector3df floor = p;
            ASSERT_TRUE(world->FindFloorNear(floor, 500.f, 500.f, true, nullptr, true)) << "car " << i << " frame " << f;
            EXPECT_NEAR(p.Y, floor.Y, 150.f) << "car " << i << " frame " << f;
        }
    }
    // The chase camera follows the player's car from behind: the start states' camera presets
    // did not leave camera 0 without its node.
    SceneCamera* chase = game->GetActiveCamera();
    ASSERT_EQ(chase, scene->GetCamera(0));
    ASSERT_NE(chase->GetCameraNode(), nullptr);
    EXPECT_EQ(chase->m_nMode, 3);
    RaceCar* player = scene->GetRaceCar(0);
    const vector3df ahead = player->ToWorld(vector3df(0.f, 0.f, 1.f));
    const vector3df fromCar = chase->GetCameraNode()->getPosition() - player->m_position;
    EXPECT_LT(fromCar.dotProduct(ahead), -300.f);
    EXPECT_GT(fromCar.Y, 100.f);
    EXPECT_GT((chase->GetCameraNode()->getTarget() - player->m_position).dotProduct(ahead), 100.f);

    // The cars drove off their start lines.
    int moved = 0;
    for (int i = 0; i < scene->GetRaceCarCount(); ++i)
        if ((scene->GetRaceCar(i)->m_position - starts[static_cast<size_t>(i)]).getLength() > 1000.f) ++moved;
    EXPECT_GE(moved, 2);
    int rank = 0;
    scene->SortRacePositions(&rank);
    EXPECT_GE(rank, 1);
    EXPECT_LE(rank, 3);
    // Each racer shows the rank image of its live position.
    for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
        RaceCar* car = scene->GetRaceCar(i);
        ASSERT_GE(car->m_racePosition, 1);
        EXPECT_EQ(car->GetRankImage(), scene->m_rankTextures[car->m_racePosition - 1].get());
    }

    // The restart and the state's end leave nothing behind.
    scene->RestartRace();
    Frame();
    game->ChangeState(4, true, true);
    Frame();
    // State 4 shows the garage: its menu scene replaced the track scene.
    EXPECT_EQ(GetCurrentTrackScene(), nullptr);
    EXPECT_NE(dynamic_cast<MenuScene*>(game->GetScene()), nullptr);
    EXPECT_FALSE(GetCameraCarLinks().carPosition);
    EXPECT_EQ(CollisionWorld::GetInstance(), nullptr);
    EXPECT_EQ(GetTrackRenderFactor(), kDefaultTrackRenderFactor);
}

// An opponent's model loads the low-detail body image of its car; the player's car loads the full
// one.
TEST_F(RaceLoadGame, AnOpponentsModelLoadsTheLowDetailBodyImage) {
    CarManager* cars = game->GetCarManager();
    game->m_nCurrentTrack = 0;
    game->m_carIndices[0] = cars->GetCarParam(0, 0);
    game->m_carIndices[1] = cars->GetCarParam(1, 0);
    for (int k = 2; k < 6; ++k) game->m_carIndices[k] = GS_Race::kAbsentRacer;
    game->ChangeState(GS_Race::kStateLoad, true, true);
    Frame();
    race = GS_Race::FindInstance();
    ASSERT_NE(race, nullptr);
    for (int f = 0; f < 60 && !race->IsLoaded(); ++f) Frame();
    ASSERT_TRUE(race->IsLoaded());
    scene = race->GetTrackScene();
    ASSERT_EQ(scene->GetRaceCarCount(), 2);
    const std::string player = scene->GetRaceCar(0)->m_modelName.c_str();
    const std::string opponent = scene->GetRaceCar(1)->m_modelName.c_str();
    ASSERT_NE(player, opponent);
    zorvik::video::CTextureManager* textures = game->GetDevice()->getVideoDriver()->getTextureManager();
    EXPECT_TRUE(textures->findTexture((opponent + "_Body_low.tga").c_str()));
    EXPECT_FALSE(textures->findTexture((opponent + "_Body.tga").c_str()));
    EXPECT_TRUE(textures->findTexture((player + "_Body.tga").c_str()));
    EXPECT_FALSE(lowDetailCarBody) << "set only while an opponent's model loads";
}

TEST_F(RaceLoadGame, ATrackWithoutItsFilesLeavesTheRaceStateWithALogLine) {
    // An index past the track list names no files: the collision step fails the load.
    game->m_nCurrentTrack = 12;
    game->ChangeState(GS_Race::kStateLoad, true, true);
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(StateId(), GS_Race::kStateAfterFailedLoad);
    EXPECT_EQ(GetCurrentTrackScene(), nullptr);
    EXPECT_NE(dynamic_cast<MenuScene*>(game->GetScene()), nullptr);
    EXPECT_TRUE(m_logger.contains("the race cannot start"));
}

// The track scene on the first sample track with its files loaded through the game.
class SampleTrackScene : public RaceLoadGame {
protected:
    void SetUp() override {
        RaceLoadGame::SetUp();
        scene = CreateTrackScene(0);
        game->SetScene(scene);
        while (!scene->PreloadNextTexture()) {
        }
        scene->LoadTrackModel();
        const bool loaded = scene->LoadCollisionAndNavigation();
        if (!loaded)
            for (const auto& line : m_logger.lines()) ADD_FAILURE() << line.text;
        ASSERT_TRUE(loaded);
    }
    void TearDown() override {
        game->DeleteScene();
        RaceLoadGame::TearDown();
    }
    // The catalogue index of each racer's car.
    std::vector<int> RacerCars() {
        std::vector<int> out;
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) out.push_back(scene->GetRaceCar(i)->CarModel::m_carId);
        return out;
    }

    TrackScene* scene = nullptr;
};

TEST_F(SampleTrackScene, RacersTakeTheirStartLinesAndTheLastOneAttachesTheTraffic) {
    int trafficAsked = 0;
    GetTrackSceneHooks().trafficCreateCars = [&trafficAsked](TrackScene*) { ++trafficAsked; };
    game->m_carIndices[0] = 0;
    scene->SetRaceCarCount(3);
    EXPECT_FALSE(scene->CreateNextRaceCar());
    EXPECT_FALSE(scene->CreateNextRaceCar());
    EXPECT_EQ(trafficAsked, 0);
    EXPECT_TRUE(scene->CreateNextRaceCar());
    EXPECT_EQ(trafficAsked, 1);
    GetTrackSceneHooks() = TrackSceneHooks();
    ASSERT_EQ(scene->GetRaceCarCount(), 3);
    EXPECT_EQ(scene->m_drivenCars.size(), 3u);
    // The player on the last start line, opponent k on line (count - 1 - k); opponents without a
    // level of detail until their first step.
    for (int i = 0; i < 3; ++i) {
        RaceCar* car = scene->GetRaceCar(i);
        EXPECT_EQ(car->m_drivenIndex, i);
        EXPECT_EQ(car->m_gridSlot, 2 - i);
        if (i > 0) EXPECT_EQ(car->m_lod, -1);
    }
    EXPECT_EQ(scene->GetRaceCar(0)->GetControlMode(), LogicCar::kModePlayer);
    EXPECT_EQ(scene->GetRaceCar(1)->GetControlMode(), LogicCar::kModeAI);
    EXPECT_EQ(scene->GetRaceCar(3), nullptr);
    EXPECT_EQ(scene->GetRaceCar(-1), nullptr);
}

TEST_F(SampleTrackScene, OpponentsAreDrawnFromTheCandidatesOfThePlayersClass) {
    CarManager* cars = game->GetCarManager();
    struct Row {
        const char* what;
        std::vector<int32_t> candidates;
        int racers;
    };
    // One candidate and two opponents: both drive it (the second draw is accepted once the
    // draws outnumber the candidates). Two candidates and four opponents: once every candidate
    // is driven, draws are still accepted.
    const Row rows[] = {{"one candidate", {5}, 3}, {"every candidate taken", {3, 7}, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (int i = scene->GetRaceCarCount() - 1; i >= 0; --i) scene->RemoveCar(scene->GetRaceCar(i), true);
        game->m_carIndices[0] = 0;
        scene->SetRaceCarCount(row.racers);
        scene->m_candidateCarIds = row.candidates;
        while (!scene->CreateNextRaceCar()) {
        }
        std::set<int> allowed;
        for (int32_t id : row.candidates) allowed.insert(cars->GetCarIndexById(id));
        const std::vector<int> racers = RacerCars();
        ASSERT_EQ(static_cast<int>(racers.size()), row.racers);
        EXPECT_EQ(racers[0], cars->GetCarIndexById(0));
        for (size_t i = 1; i < racers.size(); ++i) EXPECT_EQ(allowed.count(racers[i]), 1u) << racers[i];
    }
}

TEST_F(SampleTrackScene, RacerCountsOutsideOneToSixAreKeptInsideWithALogLine) {
    scene->SetRaceCarCount(0);
    EXPECT_EQ(scene->m_racersToCreate, 1);
    scene->SetRaceCarCount(9);
    EXPECT_EQ(scene->m_racersToCreate, 6);
    EXPECT_TRUE(m_logger.contains("racers asked"));
    // The player's class picks the candidates' class range.
    game->m_carIndices[0] = 0;
    scene->SetRaceCarCount(2);
    CarManager* cars = game->GetCarManager();
    const int32_t playerClass = cars->GetCarParam(0, 11);
    ASSERT_FALSE(scene->m_candidateCarIds.empty());
    for (int32_t id : scene->m_candidateCarIds) {
        const int32_t c = cars->GetCarParam(cars->GetCarIndexById(id), 11);
        EXPECT_GE(c, std::max(1, playerClass - 2));
        EXPECT_LE(c, std::min(10, playerClass + 1));
    }
}

TEST_F(SampleTrackScene, SettingsTakeTheRenderFactorFromTheTrackOnlyWithoutADeviceValue) {
    TrackList* list = TrackList::FindInstance();
    ASSERT_NE(list, nullptr);
    const float trackFactor = static_cast<float>(list->GetHeaderWord(0, 2)) / 100.f;
    // The sample tracks leave the near range its usual part of the depth range.
    EXPECT_GT(trackFactor, 0.f);
    EXPECT_LT(trackFactor, 1.f);
    g_deviceDetailSettings.deviceRow = 4;
    ASSERT_EQ(GetDeviceRenderFactor(), -1.f);
    scene->ApplyTrackSettings();
    EXPECT_FLOAT_EQ(GetTrackRenderFactor(), trackFactor);
    g_deviceDetailSettings.deviceRow = 12;
    scene->ApplyTrackSettings();
    EXPECT_FLOAT_EQ(GetTrackRenderFactor(), GetDeviceRenderFactor(12));
    EXPECT_EQ(scene->m_bSunHidden, list->GetHeaderWord(0, 3) == 1);
}

TEST(TrackRenderFactor, AHeaderPercentThatLeavesNoNearRangeGivesTheDefault) {
    struct Case {
        int32_t percent;
        float factor;
    };
    const Case cases[] = {{0, 0.f}, {10, 0.1f}, {60, 0.6f}, {99, 0.99f},
                          {100, kDefaultTrackRenderFactor}, {250, kDefaultTrackRenderFactor},
                          {-1, kDefaultTrackRenderFactor}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(TrackRenderFactorFromHeader(c.percent), c.factor) << c.percent;
}

TEST_F(SampleTrackScene, NetworkRacersTakeThePlayersRecordsCarsAndStartSlots) {
    // Three players and two AI cars; this device's player is the second in network order. The
    // race load gave the players slots 0 to 2.
    std::vector<PlayerInfo> players(3);
    const int32_t carIds[3] = {4, 0, 7};
    const int32_t slots[3] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        players[i].m_carId = carIds[i];
        players[i].m_slot = slots[i];
    }
    TrackSceneHooks& hooks = GetTrackSceneHooks();
    hooks.networkActive = [] { return true; };
    DrivingModel::SetNetworkGameQuery([] { return true; });
    GetCarRaceHooks().networkGame = [] { return true; };
    GetRaceCarRaceHooks().networkPlayerCount = [] { return 3; };
    hooks.networkPlayerCount = [] { return 3; };
    hooks.networkRecordsAssigned = [] { return true; };
    hooks.networkLocalIndex = [] { return 1; };
    hooks.networkLocalPlayer = [&players] { return &players[1]; };
    hooks.networkPlayer = [&players](int i) { return i >= 0 && i < 3 ? &players[i] : nullptr; };
    scene->SetRaceCarCount(5);
    while (!scene->CreateNextRaceCar()) {
    }
    GetTrackSceneHooks() = TrackSceneHooks();
    DrivingModel::SetNetworkGameQuery(nullptr);
    GetCarRaceHooks() = CarRaceHooks();
    GetRaceCarRaceHooks() = RaceCarRaceHooks();
    CarManager* cars = game->GetCarManager();
    // Racer 0 the local record, racer 1 network player 0, racer 2 network player 2.
    const int order[3] = {1, 0, 2};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const PlayerInfo& record = players[order[k]];
        RaceCar* car = scene->GetRaceCar(k);
        EXPECT_EQ(record.m_carIndex, k);
        EXPECT_EQ(car->CarModel::m_carId, cars->GetCarIndexById(record.m_carId));
        EXPECT_EQ(car->m_gridSlot, record.m_slot);
        EXPECT_EQ(car->GetControlMode(), k == 0 ? LogicCar::kModePlayer : LogicCar::kModeRemote);
    }
    // The AI cars after the players start behind them, one slot each.
    for (int k = 3; k < 5; ++k) EXPECT_EQ(scene->GetRaceCar(k)->m_gridSlot, k) << k;
}

TEST_F(SampleTrackScene, SharedViewCamerasMoveToTheViewTheirRacerChose) {
    scene->SetRaceCarCount(4);
    while (!scene->CreateNextRaceCar()) {
    }
    scene->CreateCameras();
    TrackSceneHooks& hooks = GetTrackSceneHooks();
    hooks.networkActive = [] { return true; };
    hooks.networkSharedView = [] { return true; };
    game->m_bSharedView = true;
    game->m_nViewCount = 3;
    const int views[4] = {0, 1, 2, 0};
    for (int i = 0; i < 4; ++i) scene->GetRaceCar(i)->m_announcedView = views[i];
    scene->UpdateScene(16);
    const int32_t table[3][2] = {{6, 6}, {3, 32}, {4, 3}};
    CarManager* cars = game->GetCarManager();
    int transitions = 0;
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        SceneCamera* camera = scene->GetCamera(i);
        ASSERT_NE(camera, nullptr);
        // Camera 3 lies past the view count; a camera already in the wanted mode starts nothing.
        const int32_t wanted = i < 3 ? table[views[i]][cars->GetCarParam(i, 18) != 0 ? 1 : 0] : 3;
        EXPECT_EQ(camera->m_nViewMode, wanted);
        EXPECT_EQ(camera->m_nTransitionDuration, wanted != 3 ? 1000 : -1);
        if (wanted != 3) {
            EXPECT_FLOAT_EQ(camera->m_transitionStart.fov, sCameraPresets[3].fov);
            ++transitions;
        }
    }
    EXPECT_GE(transitions, 1);
    game->m_bSharedView = false;
    game->m_nViewCount = 1;
    GetTrackSceneHooks() = TrackSceneHooks();
}

TEST_F(SampleTrackScene, RaceStatsOfACheckpointRaceTakeTheTracksGoals) {
    TrackList* list = TrackList::FindInstance();
    RaceStatistics& stats = GetRaceStatistics();
    stats.counters[2] = 9;
    stats.goals = {1, 2, 3, 4};
    game->SetRaceType(2, -1);
    scene->ResetRaceStats();
    // Existing goals are overwritten, later ones emptied by the reset first.
    const std::vector<int32_t> goals = {list->GetHeaderWord(0, 7), list->GetHeaderWord(0, 8), list->GetHeaderWord(0, 9)};
    EXPECT_EQ(stats.goals, goals);
    EXPECT_EQ(stats.timeLimitMs, goals[0] * 1000);
    EXPECT_EQ(stats.counters[2], 0);
    EXPECT_EQ(scene->m_lapCounters.size(), static_cast<size_t>(game->m_nLapCount));
    game->SetRaceType(0, -1);
    scene->ResetRaceStats();
    EXPECT_TRUE(stats.goals.empty());
    EXPECT_EQ(stats.timeLimitMs, 0);
}

// A checkpoint race of a career event takes its goals from the event: m groups of three from the
// event's list entry 3 on, m its entry 1; the time limit is the first of them.
TEST_F(SampleTrackScene, RaceStatsOfACheckpointEventTakeTheEventsGoals) {
    EventRecord checkpoint;
    checkpoint.m_id = 70;
    checkpoint.m_raceType = 2;
    checkpoint.m_raceParameters = {9, 2, 0, 45, 2, 100, 30, 1, 50};
    ASSERT_TRUE(LoadEvents({checkpoint}));
    game->m_nEventId = 70;
    game->SetRaceType(2, 0);
    ASSERT_TRUE(game->m_bEventRace);
    scene->ResetRaceStats();
    const std::vector<int32_t> goals = {45, 2, 100, 30, 1, 50};
    EXPECT_EQ(GetRaceStatistics().goals, goals);
    EXPECT_EQ(GetRaceStatistics().timeLimitMs, 45000);
    game->SetRaceType(0, -1);
}

// An event race draws its opponents from the event's class range; a cup replayed below the one
// the career has reached, with a car above the range, lifts the range to the car's class.
TEST_F(SampleTrackScene, AnEventRaceDrawsItsOpponentsFromTheEventsClasses) {
    CarManager* cars = game->GetCarManager();
    int strongest = 0;
    for (int i = 0; i < cars->GetCarCount(); ++i)
        if (cars->GetCarParam(i, 11) > cars->GetCarParam(strongest, 11)) strongest = i;
    const int32_t playerClass = cars->GetCarParam(strongest, 11);
    ASSERT_GE(playerClass, 4);
    EventRecord event;
    event.m_id = 71;
    event.m_opponentClassMin = 1;
    event.m_opponentClassMax = 2;
    ASSERT_TRUE(LoadEvents({event}));
    const int32_t reachedCup = game->GetCareerManager()->GetReachedCupId();
    struct Row {
        const char* what;
        int32_t currentCup;
        int32_t low, high;
    };
    const int32_t lift = playerClass - 2;
    const Row rows[] = {
        {"the event's range", reachedCup, 1, 2},
        {"a cup below the reached one", reachedCup - 1, 1 + lift, 2 + lift},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        game->m_carIndices[0] = cars->GetCarParam(strongest, 0);
        game->m_nEventId = 71;
        game->SetRaceType(0, 0);
        game->m_nCurrentCup = row.currentCup;
        scene->SetRaceCarCount(3);
        ASSERT_FALSE(scene->m_candidateCarIds.empty());
        for (int32_t id : scene->m_candidateCarIds) {
            const int32_t c = cars->GetCarParam(cars->GetCarIndexById(id), 11);
            EXPECT_GE(c, std::max(1, row.low));
            EXPECT_LE(c, std::min(10, row.high));
        }
        std::set<int32_t> classes;
        for (int32_t id : scene->m_candidateCarIds) classes.insert(cars->GetCarParam(cars->GetCarIndexById(id), 11));
        EXPECT_EQ(*classes.rbegin(), std::min(10, row.high)) << "the top of the range is drawn from";
    }
    game->SetRaceType(0, -1);
    game->m_nCurrentCup = -1;
}

} // namespace race_load_game_test
