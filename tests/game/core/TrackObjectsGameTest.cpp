// Track objects in the headless game on the sample content: the race load fills the manager from
// the track file (pickups with their nodes and clips, the level, the shortcut with its zones, the
// race camera animations), the race frame lets the player's car collect a pickup it drives into
// and knock over an obstacle no camera sees, the restart resets the objects and the unload takes
// the manager with the track scene.
#include "game/core/RaceGameSupport.h"

#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"
#include "race/ScriptManager.h"
#include "sound/SoundGameHooks.h"
#include "sound/SoundManager.h"
#include "track/SceneCamera.h"
#include "track/SceneObject.h"
#include "track/SceneObjectManager.h"
#include "track/SceneObjectTypes.h"
#include "track/TrackObject.h"
#include "track/TrackScene.h"

#include "ZudRemoteIODriver.h"
#include "platform/audio/AudioSink.h"
#include "scene/CEmptySceneNode.h"
#include "scene/ISceneNode.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
    const RaceCarRaceHooks& raceHooks = GetRaceCarRaceHooks();
    ASSERT_TRUE(raceHooks.twoWayTraffic);
    EXPECT_TRUE(raceHooks.twoWayTraffic()) << "the level's flag decides the wrong side";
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
    EXPECT_FALSE(raceHooks.twoWayTraffic()) << "no level: the usual side";
}

// The sample's shortcut has a near zone (radius 900) and a box zone (1400 x 2000, chance 100)
// on the same spot, turned with the track. A car 1100 along the box, out of the near zone's
// reach, opens the shortcut with its own body; the same distance across the box does not.
TEST_F(TrackObjectsGame, ThePlayersCarInTheBoxZoneOpensTheShortcut) {
    StartRace(0);
    SceneObjectManager* objects = SceneObjectManager::FindInstance();
    ASSERT_NE(objects, nullptr);
    auto* shortcut = static_cast<SceneObjectType11*>(objects->GetPrototype(11));
    SceneObject* volumes = objects->GetPrototype(14);
    ASSERT_EQ(shortcut->linkedTriggers[0].size(), 2u);
    const int box = shortcut->linkedTriggers[0][1];
    ASSERT_EQ(volumes->GetInstanceInt(box, 1), -1) << "the second zone is the box";
    const vector3df centre = volumes->GetInstancePosition(box);

    // The box's length and width directions as a node placed like the volume turns them.
    boost::intrusive_ptr<zorvik::scene::CEmptySceneNode> node(new zorvik::scene::CEmptySceneNode(-1), false);
    node->setRotation(volumes->GetInstance(box)->m_orientation);
    vector3df along(0.f, 0.f, -1.f), across(1.f, 0.f, 0.f);
    node->getRelativeTransformation().rotateVect(along);
    node->getRelativeTransformation().rotateVect(across);

    RaceCar* player = scene->GetRaceCar(0);
    sAnimatedObjectItem* item = shortcut->GetItem(0);
    ASSERT_NE(item, nullptr);
    ScriptManager* scripts = ScriptManager::FindInstance();
    ASSERT_NE(scripts, nullptr);
    for (int f = 0; f < 10; ++f) {
        player->m_position = centre + across * 1100.f;
        Frame();
    }
    EXPECT_FALSE(scripts->IsShortcutOpen("gate")) << "beside the box";
    for (int f = 0; f < 60 && !scripts->IsShortcutOpen("gate"); ++f) {
        player->m_position = centre + along * 1100.f;
        Frame();
    }
    EXPECT_TRUE(scripts->IsShortcutOpen("gate"));
    EXPECT_GE(item->state, 2);
}

// The race camera animations drive the active camera: mode 1 is taken unless the flag keeps the
// camera's own.
TEST_F(TrackObjectsGame, PlayingARaceCameraAnimationSwitchesTheActiveCamera) {
    StartRace(0);
    SceneObjectManager* objects = SceneObjectManager::FindInstance();
    SceneCamera* camera = game->GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    const int before = camera->m_nMode;
    ASSERT_NE(before, 1);
    objects->PlayCameraAnimation(2, "countdown_anim", false, true);
    EXPECT_EQ(camera->m_nMode, before) << "the flag keeps the stored mode";
    objects->PlayCameraAnimation(2, "countdown_anim", false, false);
    EXPECT_EQ(camera->m_nMode, 1);
    objects->PlayCameraAnimationClip(2, "countdown_anim", true);
    EXPECT_GT(GetAnimationTimeLeft(objects->GetCameraAnimationAnimator(2)), 0);
    objects->ShowCameraAnimation(2, vector3df(10.f, 20.f, 30.f), zorvik::core::quaternion());
    EXPECT_TRUE(objects->GetCameraAnimationNode(2)->isVisible());
    EXPECT_EQ(objects->GetCameraAnimationNode(2)->getPosition(), vector3df(10.f, 20.f, 30.f));
    objects->HideCameraAnimation(2);
    EXPECT_FALSE(objects->GetCameraAnimationNode(2)->isVisible());
}

// With the game's sound on a silent sink: the level's ambient loops through the race from the
// end of the load, a collected pickup sounds by its bank name, and leaving the race stops the
// ambient.
TEST_F(TrackObjectsGame, TheLevelAmbientAndThePickupSoundsPlayThroughTheGamesSound) {
    const platform::audio::SinkConfig saved = zud::RemoteIODriver::GetSinkConfig();
    platform::audio::SinkConfig silent = saved;
    silent.backend = "null";
    zud::RemoteIODriver::SetSinkConfig(silent);
    InstallSoundHooks();
    SoundManager* sound = game->GetSoundManager();
    sound->LoadBank();

    StartRace(0);
    const int32_t ambient = SoundManager::FindSoundId("AMB_SNOW");
    ASSERT_GE(ambient, 0);
    EXPECT_EQ(race->GetAmbientSoundId(), ambient);
    EXPECT_TRUE(sound->IsSoundPlaying(ambient, -1));

    SceneObject* boosts = SceneObjectManager::FindInstance()->GetPrototype(4);
    sAnimatedObjectItem* boost = boosts->GetItem(0);
    ASSERT_NE(boost, nullptr);
    const int32_t collect = SoundManager::FindSoundId("SFX_INSTANT_BOOST");
    EXPECT_EQ(boost->soundId, collect);
    RaceCar* player = scene->GetRaceCar(0);
    for (int f = 0; f < 120 && boost->state < 2; ++f) {
        player->m_position = boost->node->getPosition();
        Frame();
    }
    EXPECT_TRUE(sound->IsSoundPlaying(collect, -1));

    game->ChangeState(GS_Race::kStateAfterFailedLoad, true, true);
    Frame();
    // The mixer takes the stop on its own thread.
    qxtest::waitUntil([&] { return !sound->IsSoundPlaying(ambient, -1); }, {}, 10);
    EXPECT_FALSE(sound->IsSoundPlaying(ambient, -1)) << "the ambient ends with the race";

    GetSceneObjectServices() = SceneObjectServices();
    zud::RemoteIODriver::SetSinkConfig(saved);
}

// An obstacle that no camera sees does not run its trigger machine: the player's car driving into
// it leaves a contact, its fall clip plays from the time of the hit, its hit sound plays once
// through the game's sound, and it counts as hit; once the clip has run out it stays down until
// the restart.
TEST_F(TrackObjectsGame, AnObstacleNoCameraSeesFallsFromItsHitAndSoundsOnce) {
    const platform::audio::SinkConfig saved = zud::RemoteIODriver::GetSinkConfig();
    platform::audio::SinkConfig silent = saved;
    silent.backend = "null";
    zud::RemoteIODriver::SetSinkConfig(silent);
    InstallSoundHooks();
    SoundManager* sound = game->GetSoundManager();
    sound->LoadBank();

    StartRace(0);
    SceneObjectManager* objects = SceneObjectManager::FindInstance();
    SceneObject* barriers = objects->GetPrototype(12);
    ASSERT_TRUE(SceneObjectManager::IsCollisionPropType(12));
    ASSERT_GT(barriers->GetInstanceCount(), 1);
    // Barrier 1 (met by its body) out of every camera's sight: its view distance cut to nothing.
    auto* viewDistance =
        dynamic_cast<AttributeInt*>(const_cast<TrackObject*>(barriers->GetInstance(1))->m_attributes.at(11));
    ASSERT_NE(viewDistance, nullptr);
    viewDistance->m_value = 0;
    sAnimatedObjectItem* item = barriers->GetItem(1);
    ASSERT_NE(item, nullptr);
    Frame();
    ASSERT_EQ(item->culled, 1);

    RaceCar* player = scene->GetRaceCar(0);
    const int32_t hits = race->m_obstacleHits;
    for (int f = 0; f < 90 && objects->GetContacts().empty(); ++f) {
        player->m_position = barriers->GetInstancePosition(1);
        Frame();
    }
    ASSERT_EQ(objects->GetContacts().size(), 1u);
    const SceneObjectContact& contact = objects->GetContacts()[0];
    EXPECT_EQ(contact.carIndex, 0);
    EXPECT_EQ(contact.instance, 1);
    EXPECT_EQ(contact.played, 1) << "the first hit";
    EXPECT_EQ(item->state, 3) << "done, as a triggered obstacle is";
    EXPECT_EQ(race->m_obstacleHits, hits + 1);
    ASSERT_GE(item->soundId, 0);
    EXPECT_TRUE(sound->IsSoundPlaying(item->soundId, -1));

    // More frames at the obstacle add nothing; the clip runs out and the obstacle stays down.
    for (int f = 0; f < 300 && item->enabled; ++f) {
        player->m_position = barriers->GetInstancePosition(1);
        Frame();
    }
    EXPECT_EQ(item->enabled, 0);
    EXPECT_EQ(objects->GetContacts().size(), 1u);
    EXPECT_EQ(race->m_obstacleHits, hits + 1);
    EXPECT_FALSE(item->node->isVisible());

    race->RestartRace(true);
    EXPECT_TRUE(objects->GetContacts().empty());
    EXPECT_EQ(item->state, 0);
    EXPECT_EQ(item->enabled, 1);

    GetSceneObjectServices() = SceneObjectServices();
    zud::RemoteIODriver::SetSinkConfig(saved);
}

} // namespace track_objects_game_test
