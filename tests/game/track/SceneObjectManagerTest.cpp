// The track object manager: the distribution of a section's records, the enabled and visibility
// rules per race type and multiplayer state, the per-frame fan-out over the race cars, the level
// settings and the race camera animations.
#include "game/track/SceneObjectSupport.h"

#include "race/RaceCar.h"

#include "CMemoryWriteFile.h"
#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace scene_object_manager_test {

using namespace sceneobjtest;

// Writes track records to section bytes, reads them back through the shared SceneObjectManager and
// checks where each record ended up and how its instance behaves. The manager takes the race type,
// the multiplayer state, the number of players, the cars and the cameras from globals, so a test
// sets those before the load or update that depends on them. Later tests run frames with Update
// and follow the states of the items, then load the camera animations and place a car on them. The
// quaternion checks use hand-computed values that also reveal a wrong order of multiplication.
class ObjectManager : public SceneObjectFixture {
protected:
    // The section bytes of the records, as the content tool writes them, read back by the manager.
    bool LoadSection(std::vector<TrackObject*> records) {
        TrackObjectList list;
        for (TrackObject* record : records) list.emplace_back(record);
        zorvik::io::CMemoryWriteFile out;
        EXPECT_TRUE(WriteTrackObjects(&out, list));
        // The bytes are kept in a member of the fixture, not in a local, so they outlast the read
        // file made over them.
        section.assign(reinterpret_cast<const char*>(out.getData()), static_cast<size_t>(out.getSize()));
        // The false at the end makes the pointer take over the reference the factory already
        // created; adding another one would leave the file alive for good.
        boost::intrusive_ptr<zorvik::io::IReadFile> in(
            zorvik::io::createMemoryReadFile(section.data(), static_cast<zorvik::s32>(section.size()), "objects", false),
            false);
        return SceneObjectManager::ManageInstance()->LoadTrackObjects(in.get());
    }
    // Looked up at each call, which matters in the fan-out test, where ManageInstance(true) is
    // called between the rows.
    SceneObjectManager& manager() { return *SceneObjectManager::ManageInstance(); }
    std::string section;
};

TEST_F(ObjectManager, DistributionKeepsTheFirstLevelAndDropsNetworkMetersAndUnknownTypes) {
    // Set before the load, because the network rule is applied while the records are distributed:
    // a meter pickup never gets an instance then, instead of getting a disabled one.
    NetworkGame = true;
    ASSERT_TRUE(LoadSection({
        MakeRecord(0, {}, {0, std::string("sky_a.tga"), std::string("AMB_A"), 0, true}, "first"),
        MakeRecord(0, {}, {0, std::string("sky_b.tga"), std::string("AMB_B"), 0, false}, "second"),
        PickupRecord(5, {}, 10, false, -1),
        PickupRecord(1, {}, 10, false, -1),
        MakeRecord(24, {}, {}),
    }));
    SceneObjectManager& m = manager();
    // The second level record is dropped, not merged: the texture, the sound and the side flag
    // below all carry the first one's values.
    EXPECT_EQ(m.GetPrototype(0)->GetInstanceCount(), 1);
    EXPECT_STREQ(m.GetLevelTextureName(), "sky_a.tga");
    EXPECT_STREQ(m.GetAmbientSoundName(), "AMB_A");
    EXPECT_TRUE(m.GetOncomingSideFlag());
    EXPECT_EQ(m.GetPrototype(5)->GetInstanceCount(), 0) << "no meter pickups in a network game";
    EXPECT_EQ(m.GetPrototype(1)->GetInstanceCount(), 1);
    // Valid types run from 0 to 23. One past the end and a negative type both give null, so a
    // caller with a type from outside has to check the result.
    EXPECT_EQ(m.GetPrototype(24), nullptr);
    EXPECT_EQ(m.GetPrototype(-1), nullptr);
    int total = 0;
    for (int type = 0; type < SceneObjectManager::kTypeCount; ++type) {
        EXPECT_EQ(m.GetPrototype(type)->type, type) << "every prototype loaded with its type";
        total += m.GetPrototype(type)->GetInstanceCount();
    }
    EXPECT_EQ(total, 2) << "one level, one pickup: the rest went nowhere";
}

TEST_F(ObjectManager, TypeByte24IsDestroyed) {
    TrackObjectList list;
    list.emplace_back(PickupRecord(24, {}, 1, false, -1));
    list.emplace_back(PickupRecord(4, {}, 1, false, -1));
    // The records go in directly here, without the trip through section bytes. The list comes back
    // empty whatever became of each record: type 4 got an instance and type 24 did not.
    manager().LoadRecords(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(manager().GetPrototype(4)->GetInstanceCount(), 1);
}

TEST_F(ObjectManager, WithoutALevelTheReadersAnswerNone) {
    // A pickup is loaded so that the section is valid and not empty, with just the level record
    // absent. Both names are then null, not empty strings, and must be checked before use.
    ASSERT_TRUE(LoadSection({PickupRecord(1, {}, 10, false, -1)}));
    EXPECT_EQ(manager().GetLevelTextureName(), nullptr);
    EXPECT_EQ(manager().GetAmbientSoundName(), nullptr);
    EXPECT_FALSE(manager().GetOncomingSideFlag());
}

TEST_F(ObjectManager, EnabledAndVisitedTypesFollowRaceTypeAndMultiplayer) {
    // Enabled and visited are separate answers. In these rows 18 and 23 are enabled but not
    // visited, while 8 is visited even where it is not enabled, as in race types 0 and 8. Types 2
    // and 3 appear in the multiplayer row alone, where 5 is absent, and 10 appears for race type 8
    // alone.
    struct Row {
        int raceType;
        bool multiplayer;
        std::vector<int> enabled;
        std::vector<int> visited;
    } rows[] = {
        {0, false, {1, 4, 5, 6, 7, 9, 11, 12, 13, 17, 18, 21, 22, 23}, {1, 4, 5, 6, 7, 8, 9, 11, 12, 13, 17, 21, 22}},
        {2, false, {1, 4, 5, 6, 7, 8, 9, 11, 12, 13, 17, 18, 21, 22, 23}, {1, 4, 5, 6, 7, 8, 9, 11, 12, 13, 17, 21, 22}},
        {3, true, {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 17, 18, 21, 22, 23}, {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 17, 21, 22}},
        {8, false, {1, 4, 5, 6, 7, 9, 10, 11, 12, 13, 17, 18, 21, 22, 23}, {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 21, 22}},
    };
    for (const Row& row : rows) {
        // Both questions take just the type as argument, so the globals have to be in place before
        // the loop asks.
        RaceType = row.raceType;
        Multiplayer = row.multiplayer;
        std::vector<int> enabled, visited;
        for (int type = 0; type < SceneObjectManager::kTypeCount; ++type) {
            if (SceneObjectManager::IsTypeEnabled(type)) enabled.push_back(type);
            if (SceneObjectManager::IsTypeVisited(type)) visited.push_back(type);
        }
        EXPECT_EQ(enabled, row.enabled) << "race type " << row.raceType;
        EXPECT_EQ(visited, row.visited) << "race type " << row.raceType;
    }
    // The globals still hold the last row, race type 8 without multiplayer, yet 2 and 3 are
    // listed: belonging to the frame does not depend on the multiplayer flag. Types 0, 14, 15, 16,
    // 19 and 20 are left out.
    std::vector<int> frame;
    for (int type = 0; type < SceneObjectManager::kTypeCount; ++type)
        if (SceneObjectManager::IsFrameType(type)) frame.push_back(type);
    EXPECT_EQ(frame, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 21, 22, 23}));
}

TEST_F(ObjectManager, EnabledFlagReachesTheInstances) {
    // The race type has to be set before the load. The disabled pickup still gets its instance and
    // carries a flag of 0, so an item that exists is not necessarily an active one.
    RaceType = 0;
    ASSERT_TRUE(LoadSection({PickupRecord(1, {}, 1, false, -1, "post.bdae"), PickupRecord(2, {}, 1, false, -1, "post.bdae")}));
    EXPECT_EQ(manager().GetPrototype(1)->GetItem(0)->enabled, 1);
    EXPECT_EQ(manager().GetPrototype(2)->GetItem(0)->enabled, 0) << "multiplayer nitro only in multiplayer races";
}

// Car i stands on speed boost i; the shortcut's cooldown shows the time each car brought.
TEST_F(ObjectManager, FrameFanOutGivesHumanCarsTheFullUpdateAndOthersTypes8To12WithoutTime) {
    // The cooldown counts how many cars brought time. From 5000, one human car with 1000 ms leaves
    // 4000 and three leave 2000; the remaining cars run the shortcut's type 11 with zero time and
    // take nothing off. Speed boosts are type 4, outside 8 to 12, so cars that are not human
    // collect none.
    struct Row {
        bool multiplayer;
        int players;
        std::vector<int> collected;
        int cooldownLeft;
    } rows[] = {
        {false, 1, {0}, 4000},
        {true, 3, {0, 1, 2}, 2000},
    };
    for (const Row& row : rows) {
        Multiplayer = row.multiplayer;
        Players = row.players;
        // Cars and manager start anew for each row, so boosts and instances of the first row
        // cannot count in the second.
        Cars.clear();
        SceneObjectManager::ManageInstance(true);
        std::vector<TrackObject*> records;
        for (int i = 0; i < 4; ++i) {
            RaceCar& car = AddCar(0);
            // The cars stand 10000 apart and the pickups have a size of 36, so each car can reach
            // just its own boost.
            car.m_position = vector3df(10000.f * static_cast<float>(i), 0.f, 0.f);
            records.push_back(PickupRecord(4, car.m_position, 36, false, -1, "post.bdae"));
        }
        // At x = 50000 these two objects are well away from the last car at 30000, so the cooldown
        // changes through elapsed time and not through a car driving in.
        records.push_back(MakeRecord(14, {50000.f, 0.f, 0.f}, {1, 100, 0, 0, 0, 0, 0, -1}));
        records.push_back(MakeRecord(11, {50000.f, 0.f, 0.f},
                                     {1, false, std::string("post.bdae"), std::string(""), std::string(""),
                                      std::string(""), std::string(""), std::string(""), true, std::string(""),
                                      std::string(""), std::string(""), false, false}));
        ASSERT_TRUE(LoadSection(records));
        if (Cameras.empty()) AddCamera({25000.f, 0.f, 0.f});
        auto* shortcut = static_cast<SceneObjectType11*>(manager().GetPrototype(11));
        manager().Update(16); // state 0 -> 1 everywhere (no clips)
        // Set after the first update. Set before it, the 16 ms of that frame would count too and
        // one player would end at 3984 instead of 4000.
        shortcut->cooldowns[0] = 5000;
        manager().Update(1000);
        std::vector<int> collected;
        for (int i = 0; i < 4; ++i)
            if (Cars[static_cast<size_t>(i)]->m_boostMs == BonusPower::kBoostMs) collected.push_back(i);
        EXPECT_EQ(collected, row.collected) << row.players << " players";
        EXPECT_EQ(shortcut->cooldowns[0], row.cooldownLeft) << row.players << " players";
    }
}

TEST_F(ObjectManager, ResetObjectsReturnsEveryInstanceToItsStart) {
    RaceCar& car = AddCar();
    car.m_position = vector3df(0.f, 0.f, 0.f);
    ASSERT_TRUE(LoadSection({PickupRecord(4, {}, 36, false, -1, "post.bdae")}));
    AddCamera({0.f, 0.f, -500.f});
    // The car stands on the pickup, and three frames carry the item from its start to state 3.
    // Checking that state first shows that the reset has something to undo.
    for (int i = 0; i < 3; ++i) manager().Update(16);
    sAnimatedObjectItem* item = manager().GetPrototype(4)->GetItem(0);
    EXPECT_EQ(item->state, 3);
    manager().ResetObjects();
    EXPECT_EQ(item->state, 0);
}

TEST_F(ObjectManager, OutroRowLoadsByThePodiumByte) {
    // Rows 3 and 4 exclude each other: for each race type listed exactly one of them is loaded,
    // while the other rows checked load regardless.
    struct Row {
        int raceType;
        bool outro;
    } rows[] = {{0, true}, {1, true}, {3, true}, {2, false}, {4, false}, {8, false}};
    for (const Row& row : rows) {
        EXPECT_EQ(SceneObjectManager::IsCameraRowLoaded(3, row.raceType), row.outro) << row.raceType;
        EXPECT_EQ(SceneObjectManager::IsCameraRowLoaded(4, row.raceType), !row.outro) << row.raceType;
        for (int r : {0, 1, 2, 5, 10}) EXPECT_TRUE(SceneObjectManager::IsCameraRowLoaded(r, row.raceType));
    }
    RaceType = 2;
    manager().LoadCameraAnimations();
    EXPECT_TRUE(manager().AreCameraAnimationsLoaded());
    EXPECT_EQ(CameraFiles.size(), 10u);
    EXPECT_EQ(std::count(CameraFiles.begin(), CameraFiles.end(), "outro.bdae"), 0);
    EXPECT_EQ(std::count(CameraFiles.begin(), CameraFiles.end(), "outronowin.bdae"), 1);
    // The skipped row has no node. A caller gets null for it and must not assume that every row
    // exists.
    EXPECT_EQ(manager().GetCameraAnimationNode(3), nullptr);
    // The operations on an empty row do nothing.
    manager().ShowCameraAnimation(3, {}, {});
    manager().PlayCameraAnimationCarClip(3);
    // The car is null as well, so the call must return on the empty row before it touches the car.
    manager().PlaceCarOnCameraAnimation(3, nullptr, {});
}

TEST_F(ObjectManager, PlaceCarOnTheOutroMatchesTheHamiltonProduct) {
    // Hand-computed: (0.5, 0.5, 0.5, 0.5) x (0, 0, 0.6, 0.8).
    const quaternion p = SceneObjectManager::Multiply({0.5f, 0.5f, 0.5f, 0.5f}, {0.f, 0.f, 0.6f, 0.8f});
    EXPECT_NEAR(p.X, 0.7f, 1e-6f);
    EXPECT_NEAR(p.Y, 0.1f, 1e-6f);
    EXPECT_NEAR(p.Z, 0.7f, 1e-6f);
    EXPECT_NEAR(p.W, 0.1f, 1e-6f);

    RaceType = 0;
    manager().LoadCameraAnimations();
    zorvik::scene::ISceneNode* outro = manager().GetCameraAnimationNode(3);
    ASSERT_NE(outro, nullptr);
    // Loading leaves the animation hidden; it is ShowCameraAnimation that makes it visible.
    EXPECT_FALSE(outro->isVisible());
    manager().ShowCameraAnimation(3, {0.f, 0.f, 0.f}, {});
    EXPECT_TRUE(outro->isVisible());

    RaceCar& car = AddCar();
    // detach gives up its pointer without releasing the reference, and the false takes that same
    // reference over, so the count stays right.
    boost::intrusive_ptr<zorvik::scene::ISceneNode> carRoot(
        zorvik::collada::CColladaDatabase("post.bdae").buildScene(Driver).detach(), false);
    car.SetRootNode(carRoot.get());
    // The up node stands straight above the car node, so q is the identity and the car takes
    // n x extra: (0, s, 0, s) x (0, 0, 0.6, 0.8), s = 0.70710678.
    const float s = 0.70710678f;
    manager().PlaceCarOnCameraAnimation(3, &car, {0.f, 0.f, 0.6f, 0.8f});
    const vector3df at = carRoot->getPosition();
    // The position comes from the animation's car node at (100, 0, 50); the extra rotation passed
    // in has no effect on it.
    EXPECT_NEAR(at.X, 100.f, 1e-3f);
    EXPECT_NEAR(at.Z, 50.f, 1e-3f);
    const quaternion r = carRoot->getRotation();
    EXPECT_NEAR(r.X, s * 0.6f, 1e-5f);
    EXPECT_NEAR(r.Y, s * 0.8f, 1e-5f);
    EXPECT_NEAR(r.Z, s * 0.6f, 1e-5f);
    EXPECT_NEAR(r.W, s * 0.8f, 1e-5f);
    // The car stays in the fixture after this function ends and carRoot does not, so the car's
    // link to the node is cleared first.
    car.SetRootNode(nullptr);

    manager().PlayCameraAnimationCarClip(3);
    EXPECT_EQ(GetAnimationTimeLeft(manager().GetCameraAnimationAnimator(3)), 500);
    manager().StartCameraAnimationScript(3);
    EXPECT_STREQ(Scripts->m_scriptCameraName.c_str(), "outro_cam");
    EXPECT_STREQ(Scripts->m_scriptAnimationName.c_str(), "outro_anim");
    EXPECT_STREQ(Scripts->m_scriptUpNodeName.c_str(), "");
    // The script gets the same animator the row holds, so the car clip and the scripted camera run
    // on one animation.
    EXPECT_EQ(Scripts->m_pScriptAnimator, manager().GetCameraAnimationAnimator(3));
}

// The no-win outro with its up node off the vertical: (10, 10, 0) beside the car node, which is
// turned a quarter about y, so the up direction is (0, 1, 1) / sqrt 2 and q a turn of 45 degrees
// about x. Hand-computed: n x extra = (0.424264, 0.565685, 0.424264, 0.565685) and
// q x (n x extra) = (0.608447, 0.360266, 0.608447, 0.360266); the other order would give
// (0.608447, 0.684984, 0.175491, 0.360266).
TEST_F(ObjectManager, PlaceCarTurnsTheCarUpTowardsTheUpNodeBeforeTheNodesRotation) {
    // Registered before the load, which looks the file up by name; race type 2 then selects row 4,
    // the one that uses it.
    Register("outronowin.bdae", R"({
     "nodes": [{"name": "outro", "children": [
       {"name": "outro_cam", "translation": [0, 100, 500]},
       {"name": "outro_car", "translation": [100, 0, 50], "rotation": [0, 0.70710678, 0, 0.70710678],
        "children": [{"name": "UpNode", "translation": [10, 10, 0]}]}]}]})");
    RaceType = 2;
    manager().LoadCameraAnimations();
    ASSERT_NE(manager().GetCameraAnimationNode(4), nullptr);
    RaceCar& car = AddCar();
    boost::intrusive_ptr<zorvik::scene::ISceneNode> carRoot(
        zorvik::collada::CColladaDatabase("post.bdae").buildScene(Driver).detach(), false);
    car.SetRootNode(carRoot.get());
    manager().PlaceCarOnCameraAnimation(4, &car, {0.f, 0.f, 0.6f, 0.8f});
    const quaternion r = carRoot->getRotation();
    EXPECT_NEAR(r.X, 0.608447f, 1e-4f);
    // Y and Z are the telling components: with the factors swapped they would be 0.684984 and
    // 0.175491, while X and W come out the same in either order.
    EXPECT_NEAR(r.Y, 0.360266f, 1e-4f);
    EXPECT_NEAR(r.Z, 0.608447f, 1e-4f);
    EXPECT_NEAR(r.W, 0.360266f, 1e-4f);
    // The turn towards the up node changes just the rotation; the car still stands exactly at the
    // car node.
    EXPECT_NEAR(carRoot->getPosition().X, 100.f, 1e-3f);
    EXPECT_NEAR(carRoot->getPosition().Z, 50.f, 1e-3f);
    car.SetRootNode(nullptr);
}

} // namespace scene_object_manager_test
