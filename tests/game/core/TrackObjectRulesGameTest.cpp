// The race-rule track objects in the headless game on the sample track: the line settings the
// track's objects write at load, the player's gate times reaching the head-up display fields in
// race type 2 with the lap re-arming the gates and the race end silencing them, the obstacle-hit
// counter, and in race type 8 computer cars steering to the free slots and collecting them.
#include "game/core/RaceGameSupport.h"

#include "core/InputKind.h"
#include "core/RaceRules.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "track/NavLineManager.h"
#include "track/SceneObject.h"
#include "track/SceneObjectManager.h"
#include "track/SceneObjectRaceTypes.h"
#include "track/TrackScene.h"

#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace track_object_rules_game_test {

using zorvik::core::vector3df;
using TrackObjectRulesGame = RaceGameTest;

TEST_F(TrackObjectRulesGame, TheSampleTracksSettingsReachItsLines) {
    StartRace(0);
    NavLineManager& nav = *NavLineManager::ManageInstance();
    struct Row {
        const char* line;
        int trafficCount;
        uint8_t openLine;
    } rows[] = {{"traffic_1", 5, 0}, {"traffic_2", 2, 1}};
    for (const Row& row : rows) {
        const NavLine* line = nav.GetLine(nav.FindLineByName(row.line));
        ASSERT_NE(line, nullptr) << row.line;
        EXPECT_EQ(line->trafficCount, row.trafficCount) << row.line;
        EXPECT_EQ(line->openLine, row.openLine) << row.line;
    }
    const NavLine* side = nav.GetLine(nav.FindLineByName("shortcut_customspline"));
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->choicePercent, 40);
    EXPECT_EQ(side->shortcutName, "gate") << "the side route waits for its gate to open";

    SceneObjectManager* objects = SceneObjectManager::FindInstance();
    for (int type : {8, 9, 10, 12, 13, 18, 21, 22, 23}) {
        SceneObject* prototype = objects->GetPrototype(type);
        ASSERT_GT(prototype->GetInstanceCount(), 0) << type;
        EXPECT_NE(prototype->GetItem(0), nullptr) << type << ": its model loads";
    }
    EXPECT_EQ(objects->GetPrototype(19)->GetInstanceCount(), 2);
    SceneObjectType10* slots = objects->GetSlots();
    ASSERT_EQ(slots->GetInstanceCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(slots->IsInstanceActive(i)) << i;
    EXPECT_EQ(slots->GetSlotLine(3), nav.FindLineByName("shortcut_customspline"));
    EXPECT_EQ(slots->GetSlotLine(0), NavLineManager::kCentreRoute);

    // A barrier the player's car drives into counts once.
    SceneObject* barriers = objects->GetPrototype(12);
    RaceCar* player = scene->GetRaceCar(0);
    for (int f = 0; f < 90; ++f) {
        player->m_position = barriers->GetInstancePosition(1);
        Frame();
    }
    EXPECT_EQ(race->m_obstacleHits, 1);
    EXPECT_EQ(barriers->GetItem(1)->state, 3);
}

TEST_F(TrackObjectRulesGame, ThePlayersGateTimesReachTheHeadUpDisplayInRaceTypeTwo) {
    // The player plays by touch, so the car accelerates by itself over the start line.
    struct TouchPlayer {
        TouchPlayer() {
            SetTouchScreenPresent(true);
            NoteInputKind(InputKind::Touch);
        }
        ~TouchPlayer() {
            SetTouchScreenPresent(false);
            NoteInputKind(InputKind::Keyboard);
        }
    } touch;
    game->SetRaceType(2, -1);
    game->m_raceSettings.checkpointTimes = {20, 45, 70};
    game->m_raceSettings.wholeRaceCheckpoints = false;
    StartRace(0);
    SceneObjectType8* gates = SceneObjectManager::FindInstance()->GetGates();
    ASSERT_EQ(gates->GetInstanceCount(), 3);
    RaceCar* player = scene->GetRaceCar(0);
    ASSERT_GE(player->m_lap, 1);
    RaceHudFields& hud = game->m_raceHud;
    EXPECT_FALSE(hud.showGateDifference);

    // Gates 1 and 2 in order: each sets the difference against the table and the next deadline.
    for (int g = 1; g <= 2; ++g) {
        SCOPED_TRACE(g);
        const int instance = g - 1;
        ASSERT_EQ(gates->GetGateNumber(instance), g);
        const vector3df at = gates->GetItem(instance)->node->getPosition();
        for (int f = 0; f < 90 && gates->GetLastGate() < g; ++f) {
            player->m_position = at;
            Frame();
        }
        ASSERT_EQ(gates->GetLastGate(), g);
        EXPECT_TRUE(hud.showGateDifference);
        const int32_t t = player->m_chrono.GetTime();
        const int32_t allowance = game->m_raceSettings.checkpointTimes[static_cast<size_t>(g - 1)];
        // The pass happened within the last frame or two.
        EXPECT_NEAR(hud.gateTimeDifferenceMs, t - player->m_chrono.m_lapMarkMs - allowance * 1000, 70);
        EXPECT_NEAR(hud.nextGateDeadlineMs, game->m_raceSettings.checkpointTimes[static_cast<size_t>(g)] * 1000 + t, 70);
    }

    // The lap's end arms every gate again and the order starts over.
    player->OnLapCompleted();
    EXPECT_EQ(gates->GetLastGate(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NE(gates->GetItem(i)->noResetClip, 1) << i;

    // The race end silences them.
    race->CheckRaceEnd(true, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gates->GetItem(i)->state, 3) << i;
        EXPECT_EQ(gates->GetItem(i)->noResetClip, 1) << i;
    }
}

TEST_F(TrackObjectRulesGame, ComputerCarsSteerToTheFreeSlotsAheadAndCollectThemInRaceTypeEight) {
    game->SetRaceType(8, -1);
    // The meter pickups add to the player's collected amount too: a goal out of reach keeps the
    // race running.
    game->m_raceSettings.TargetC() = 100000;
    game->m_raceSettings.TimeLimit() = 0;
    // The player's car drives itself too, so the camera follows the pack: slots out of every
    // view are hidden and nobody collects them.
    GetRaceLaunch().autopilot = true;
    StartRace(3);
    SceneObjectType10* slots = SceneObjectManager::FindInstance()->GetSlots();
    ASSERT_EQ(slots->GetInstanceCount(), 5);
    bool aimed = false;
    bool collectorLane = false;
    // A minute of the race, on through the jump and crash views (42 to 46).
    constexpr int kFrames = 60000 / 33;
    for (int f = 0; f < kFrames && StateId() >= GS_Race::kStateRace && StateId() <= 46; ++f) {
        Frame();
        for (int c = 1; c < scene->GetRaceCarCount(); ++c) {
            const AIBehaviour& behaviour = scene->GetRaceCar(c)->m_aiDriver.m_behaviour;
            aimed = aimed || behaviour.m_nearestSlot >= 0;
            collectorLane = collectorLane || behaviour.m_collectorLane >= 0;
        }
    }
    EXPECT_TRUE(aimed) << "the drivers find the nearest free slot ahead";
    EXPECT_TRUE(collectorLane) << "and take the slot's lane";
    float collected = 0.f;
    for (int c = 1; c < scene->GetRaceCarCount(); ++c) collected += scene->GetRaceCar(c)->m_collectedAmount;
    EXPECT_GE(collected, 1.f) << "computer cars collect slots";
    int held = -1;
    for (int i = 0; i < slots->GetInstanceCount() && held < 0; ++i)
        if (slots->GetHolder(i) && slots->GetHolder(i) != scene->GetRaceCar(0)) held = i;
    ASSERT_GE(held, 0) << "a computer car holds a slot";
    std::printf("computer cars collected %.0f slots in a minute\n", static_cast<double>(collected));

    // The holder's lap completion frees its slots for lap 2.
    auto* holder = static_cast<RaceCar*>(slots->GetHolder(held));
    ASSERT_EQ(holder->m_lap, 1);
    holder->OnLapCompleted();
    EXPECT_EQ(slots->GetHolder(held), nullptr);
    EXPECT_EQ(slots->GetSlotLap(held), 2);
    // Once every racing car has completed lap 1 every slot is for lap 2.
    for (int c = 0; c < scene->GetRaceCarCount(); ++c) {
        RaceCar* car = scene->GetRaceCar(c);
        car->m_lap = 2;
        scene->OnLapCompleted(car);
    }
    for (int i = 0; i < slots->GetInstanceCount(); ++i) EXPECT_EQ(slots->GetSlotLap(i), 2) << i;
}

} // namespace track_object_rules_game_test
