// Track objects in the headless game on the sample content: the race load fills the manager from
// the track file (pickups with their nodes and clips, the level, the shortcut with its zones, the
// race camera animations), the race frame lets the player's car collect a pickup it drives into,
// the restart resets the objects and the unload takes the manager with the track scene.
#include "app/RaceGameSupport.h"

#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "track/SceneObject.h"
#include "track/SceneObjectManager.h"
#include "track/SceneObjectTypes.h"
#include "track/TrackScene.h"

#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace track_objects_game_test {

using zorvik::core::vector3df;

using TrackObjectsGame = RaceGameTest;

TEST_F(TrackObjectsGame, TheRaceLoadsTheSampleObjectsAndThePlayerCollectsABoost) {
    StartRace(0);
    SceneObjectManager* objects = SceneObjectManager::FindInstance();
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects, game->GetSceneObjectManager());
    EXPECT_STREQ(objects->GetAmbientSoundName(), "AMB_SNOW");
    EXPECT_TRUE(objects->GetOncomingSideFlag());
    for (int type : {1, 4, 5, 7, 11, 17}) {
        SceneObject* prototype = objects->GetPrototype(type);
        ASSERT_GT(prototype->GetInstanceCount(), 0) << type;
        sAnimatedObjectItem* item = prototype->GetItem(0);
        ASSERT_NE(item, nullptr) << type;
        EXPECT_NE(item->node, nullptr) << type;
        EXPECT_NE(item->animator, nullptr) << type << ": the model's clips";
    }
    auto* shortcut = static_cast<SceneObjectType11*>(objects->GetPrototype(11));
    EXPECT_EQ(shortcut->linkedTriggers[0].size(), 2u);
    EXPECT_TRUE(objects->AreCameraAnimationsLoaded());
    EXPECT_NE(objects->GetCameraAnimationNode(3), nullptr) << "race type 0 has a podium: the outro";
    EXPECT_EQ(objects->GetCameraAnimationNode(4), nullptr);
    for (int row : {0, 1, 2, 5, 10}) EXPECT_NE(objects->GetCameraAnimationNode(row), nullptr) << row;

    // The player's car put onto the speed boost: collected within a second.
    SceneObject* boosts = objects->GetPrototype(4);
    sAnimatedObjectItem* boost = boosts->GetItem(0);
    RaceCar* player = scene->GetRaceCar(0);
    bool collected = false;
    for (int f = 0; f < 120 && !collected; ++f) {
        player->m_position = boost->node->getPosition();
        Frame();
        collected = boost->state >= 2;
    }
    EXPECT_TRUE(collected);
    EXPECT_EQ(player->m_boostMs > 0 || (player->m_flagWord & 0x400000u) != 0, true);

    race->RestartRace(true);
    Frame();
    EXPECT_EQ(boost->state, 0) << "the restart resets the objects";

    // The track scene's unload hook takes the manager with it.
    GetTrackSceneHooks().objectsDestroy();
    EXPECT_EQ(SceneObjectManager::FindInstance(), nullptr);
}

} // namespace track_objects_game_test
