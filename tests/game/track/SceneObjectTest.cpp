// Track objects on scene files over the null driver: the four-state trigger machine against the
// clips' ends, the culling and visibility rules with several viewports and groups, the pickups'
// effects on the cars, the shortcut trigger's zones and chance rolls, and the clip operations.
#include "game/track/SceneObjectSupport.h"

#include "race/RaceCar.h"
#include "race/RaceSeeds.h"
#include "race/ScriptManager.h"

#include "collada/CClipTimeline.h"
#include "scene/ISceneNode.h"

#include "core/ItemManagers.h"

#include <gtest/gtest.h>

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace scene_object_test {

using namespace sceneobjtest;

// A type with a fixed range and reset delay over the pickup layout.
class RangeObject : public PickupObject {
public:
    int GetRange(int) const override { return range; }
    int range = 100;
};

// A type whose instances join visibility groups (group = int attribute 0).
class GroupedObject : public PickupObject {
public:
    // Groups come from attribute 0, which the pickup layout uses for the amount: amounts 4, 4 and
    // 5 put two instances in group 4 and one in group 5.
    bool UsesVisibilityGroups() const override { return true; }
    int GetVisibilityGroup(int i) const override { return GetInstanceInt(i, 0); }
};

class SceneObjects : public SceneObjectFixture {};

// Steps one pickup through states 0, 1, 2, 3 and back to 0. The clips advance through RunClip,
// while the second argument of Update counts down the reset timer, so clip time and reset time are
// controlled separately.
TEST_F(SceneObjects, TriggerMachineRunsThroughItsFourStatesOnTheClipEnds) {
    RaceCar& car = AddCar();
    car.m_position = vector3df(0.f, 0.f, 50.f);
    car.m_nitroReserve = 0.f;
    auto& pickups = Load<SceneObjectType1>(1, {PickupRecord(1, {0.f, 0.f, 0.f}, 10, false, 3000)});
    sAnimatedObjectItem* item = pickups.GetItem(0);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->node, nullptr);
    EXPECT_FALSE(item->node->isVisible());
    EXPECT_EQ(item->resetDelay, 3000);
    EXPECT_EQ(item->soundId, 7);

    // State 0 waits for the idle clip to end.
    RunClip(item, 400);
    pickups.Update(0, 16, &car);
    EXPECT_EQ(item->state, 0);
    RunClip(item, 600);
    pickups.Update(0, 16, &car);
    EXPECT_EQ(item->state, 1);
    EXPECT_TRUE(item->animator->getTimeline().isLooping());

    // Armed: the car inside fires it once, with its sound.
    pickups.Update(0, 16, &car);
    EXPECT_EQ(item->state, 2);
    EXPECT_FLOAT_EQ(car.m_nitroReserve, 10.f);
    EXPECT_EQ(Played, std::vector<int32_t>{7});
    // The car has not moved, so a trigger that fired on nearness alone would add 10 again and give
    // 20.
    pickups.Update(0, 16, &car);
    EXPECT_EQ(item->state, 2) << "the collect clip still runs";
    EXPECT_FLOAT_EQ(car.m_nitroReserve, 10.f);

    RunClip(item, 500);
    pickups.Update(0, 16, &car);
    EXPECT_EQ(item->state, 3);
    EXPECT_EQ(item->timer, 3000);
    // 3000 - 2999 leaves 1 ms, so state 3 must hold; the next single millisecond brings the
    // machine back to state 0.
    pickups.Update(0, 2999, &car);
    EXPECT_EQ(item->state, 3);
    pickups.Update(0, 1, &car);
    EXPECT_EQ(item->state, 0);
    EXPECT_EQ(item->noResetClip, 0);
}

TEST_F(SceneObjects, ResetDelayOfMinusOneStaysCollectedUntilTheReset) {
    RaceCar& car = AddCar();
    car.m_position = vector3df(0.f, 0.f, 0.f);
    auto& pickups = Load<SceneObjectType1>(1, {PickupRecord(1, {0.f, 0.f, 0.f}, 10, false, -1, "post.bdae", "")});
    sAnimatedObjectItem* item = pickups.GetItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->animator, nullptr) << "a model without channels has no animator";
    // No clip has to end on this model, so the updates can step from state to state without
    // RunClip. The car stands on the pickup, so the trigger fires on the way.
    for (int i = 0; i < 4; ++i) pickups.Update(0, 16, &car);
    EXPECT_EQ(item->state, 3);
    EXPECT_EQ(item->noResetClip, 1) << "state 3 without a clip";
    // This adds up to 5,000,000 ms. A delay of -1 means no countdown; treated as a time, it would
    // have run out on the first of these updates.
    for (int i = 0; i < 50; ++i) pickups.Update(0, 100000, &car);
    EXPECT_EQ(item->state, 3);

    pickups.UpdateVisibility();
    EXPECT_FALSE(item->node->isVisible()) << "collected with no clip: hidden";
    pickups.ResetInstances();
    EXPECT_EQ(item->state, 0);
    EXPECT_EQ(item->noResetClip, 0);
    EXPECT_EQ(item->enabled, 1);
}

TEST_F(SceneObjects, RangeDecidesTheTriggerAndNetworkMode1HoldsAllButSoundZones) {
    struct Row {
        int range;
        float distance;
        int type;
        int mode;
        bool fires;
    } rows[] = {
        {0, 0.f, 1, 2, false},    // nothing is nearer than 0
        {-1, 0.f, 1, 2, false},   // never in range
        {100, 99.f, 1, 2, true},  //
        {100, 100.f, 1, 2, false},
        {100, 10.f, 1, 1, false}, // held in a linked game
        {100, 10.f, 21, 1, true}, // the sound zones are not
        {100, 10.f, 22, 1, true},
    };
    // The comparison is strict: at range 100 a distance of 99 fires and 100 does not, which is
    // also why range 0 fails at distance 0. A new object is loaded for each row so that no state
    // carries over, while the one car is reused and moved.
    for (const Row& row : rows) {
        Mode = row.mode;
        if (Cars.empty()) AddCar();
        RaceCar& car = *Cars[0];
        car.m_position = vector3df(row.distance, 0.f, 0.f);
        auto& objects = Load<RangeObject>(row.type, {PickupRecord(static_cast<uint8_t>(row.type), {0.f, 0.f, 0.f}, 0,
                                                                  false, -1, "post.bdae")});
        objects.range = row.range;
        sAnimatedObjectItem* item = objects.GetItem(0);
        // The first call brings the item, which has no clip to wait for, from state 0 to 1, and
        // the second one may fire. The result is true on the call that goes from 1 to 2.
        objects.UpdateTrigger(0, 16, item, &car);
        ASSERT_EQ(item->state, 1);
        EXPECT_EQ(objects.UpdateTrigger(0, 16, item, &car), row.fires)
            << "range " << row.range << " at " << row.distance << " type " << row.type << " mode " << row.mode;
        EXPECT_EQ(item->state, row.fires ? 2 : 1);
    }
}

TEST_F(SceneObjects, CulledShortcutOrObstacleDoneIsDisabledUntilTheReset) {
    RaceCar& car = AddCar();
    car.m_position = vector3df(50000.f, 0.f, 0.f);
    for (uint8_t kind : {uint8_t(1), uint8_t(11), uint8_t(12)}) {
        auto& objects = Load<RangeObject>(kind, {PickupRecord(kind, {0.f, 0.f, 0.f}, 0, false, -1, "post.bdae")});
        sAnimatedObjectItem* item = objects.GetItem(0);
        // State and culled flag are set by hand to reach the case directly. With range 100 and the
        // car 50000 away, the trigger plays no part. Type 1 goes through the same steps to show
        // that it stays enabled.
        item->state = 3;
        item->culled = 1;
        objects.Update(0, 16, &car);
        const bool disabled = kind == 11 || kind == 12;
        EXPECT_EQ(item->enabled, disabled ? 0 : 1) << int(kind);
        EXPECT_EQ(item->state, 3) << "a culled item does not step";
        if (!disabled) continue;
        // The new camera is near, so distance cannot be what hides the node; the cleared enabled
        // flag is.
        AddCamera({0.f, 0.f, -100.f});
        objects.UpdateVisibility();
        EXPECT_FALSE(item->node->isVisible());
        EXPECT_EQ(item->culled, 1);
        objects.ResetInstances();
        objects.UpdateVisibility();
        EXPECT_TRUE(item->node->isVisible()) << int(kind);
        Cameras.clear();
    }
}

// Camera 0 is the active one and too far away, camera 1 is 1000 units off. With Views at 1 only
// camera 0 counts; with Views at 2, one camera that sees the item is enough to show it and clear
// its culled flag.
TEST_F(SceneObjects, SecondViewportAloneSeesAnInstance) {
    auto& objects = Load<RangeObject>(1, {PickupRecord(1, {0.f, 0.f, 0.f}, 0, false, -1, "post.bdae")});
    sAnimatedObjectItem* item = objects.GetItem(0);
    AddCamera({50000.f, 0.f, 0.f}); // beyond 45000 (device row 12)
    AddCamera({0.f, 0.f, -1000.f});
    Views = 1;
    objects.UpdateVisibility();
    EXPECT_FALSE(item->node->isVisible()) << "one viewport: the active camera only";
    EXPECT_EQ(item->culled, 1);
    Views = 2;
    objects.UpdateVisibility();
    EXPECT_TRUE(item->node->isVisible());
    EXPECT_EQ(item->culled, 0);
    InView = false;
    objects.UpdateVisibility();
    EXPECT_FALSE(item->node->isVisible()) << "near but out of view";
    Mode = 3;
    InView = true;
    objects.UpdateVisibility();
    EXPECT_FALSE(item->node->isVisible()) << "network mode 3 hides everything";
}

TEST_F(SceneObjects, VisibleGroupBringsBackItsCulledMembers) {
    // Items 1 and 2 are equally far, 60000 against a view distance of 45000, and differ in their
    // group. Item 0 is seen and shares group 4 with item 1, so both show; group 5 has no member in
    // sight.
    auto& objects = Load<GroupedObject>(13, {
                                                PickupRecord(13, {0.f, 0.f, 0.f}, 4, false, -1, "post.bdae"),
                                                PickupRecord(13, {60000.f, 0.f, 0.f}, 4, false, -1, "post.bdae"),
                                                PickupRecord(13, {-60000.f, 0.f, 0.f}, 5, false, -1, "post.bdae"),
                                            });
    AddCamera({0.f, 0.f, -1000.f});
    objects.UpdateVisibility();
    EXPECT_TRUE(objects.GetItem(0)->node->isVisible());
    EXPECT_TRUE(objects.GetItem(1)->node->isVisible()) << "far, but its group is seen";
    EXPECT_EQ(objects.GetItem(1)->culled, 0);
    EXPECT_FALSE(objects.GetItem(2)->node->isVisible());
}

TEST_F(SceneObjects, ContactClipPlaysFromTheHitAndReportsTheFirstHitOnce) {
    RaceCar& player = AddCar();
    (void)player;
    auto& props = Load<RangeObject>(12, {PickupRecord(12, {0.f, 0.f, 0.f}, 0, false, -1)});
    sAnimatedObjectItem* item = props.GetItem(0);
    ASSERT_NE(item->animator, nullptr);
    std::vector<SceneObjectContact> contacts(2);
    // The third value is the time of the hit and the fifth the object type. At 1200 the clip that
    // began at 1000 is 200 ms in, which leaves 500 - 200 = 300. At 2000 it is past its 500 ms, and
    // the item is disabled.
    contacts[0] = {item, 1, 1000, 0, 12, 0, 0};
    contacts[1] = {item, 1, 1000, 0, 9, 0, 0}; // another type: left alone
    props.HandleContacts(12, 1200, contacts);
    EXPECT_EQ(contacts[0].played, 1);
    EXPECT_EQ(contacts[1].played, 0);
    EXPECT_EQ(Played, std::vector<int32_t>{7}) << "the first hit by the local player sounds";
    EXPECT_EQ(GetAnimationTimeLeft(item->animator), 300) << "the collect clip 200 ms in";
    EXPECT_EQ(item->enabled, 1);
    props.HandleContacts(12, 1300, contacts);
    EXPECT_EQ(Played.size(), 1u) << "once per hit";
    props.HandleContacts(12, 2000, contacts);
    EXPECT_EQ(item->enabled, 0) << "the clip ran out";

    // The second value is 0, so there is no hit, although the last one still says that a clip was
    // played. The call clears that mark, enables the item again and returns to the looping clip.
    SceneObjectContact idle{item, 0, 0, 0, 12, 0, 1};
    EXPECT_FALSE(props.PlayContactClip(2100, item, idle));
    EXPECT_EQ(idle.played, 0);
    EXPECT_EQ(item->enabled, 1);
    EXPECT_TRUE(item->animator->getTimeline().isLooping()) << "the armed clip, looped";
}

TEST_F(SceneObjects, MissingOrWronglyTypedAttributesReadAsAbsent) {
    // Indices 0, 1 and 2 hold a string, an int and a bool. Absent reads as -1 for an int, null for
    // a string and false for a bool, so a stored -1 or false cannot be told from a missing value.
    auto& objects = Load<PlainSceneObject>(15, {MakeRecord(15, {}, {std::string("x"), 5, true})});
    EXPECT_EQ(objects.GetInstanceInt(0, 0), -1) << "a string where an int is asked";
    EXPECT_EQ(objects.GetInstanceString(0, 1), nullptr);
    EXPECT_FALSE(objects.GetInstanceBool(0, 1));
    EXPECT_TRUE(objects.GetInstanceBool(0, 2));
    EXPECT_EQ(objects.GetInstanceInt(0, 3), -1) << "past the list";
    EXPECT_EQ(objects.GetInstanceInt(0, -1), -1);
    EXPECT_EQ(objects.GetInstanceString(1, 0), nullptr) << "no such instance";
    EXPECT_EQ(objects.GetItem(0), nullptr) << "no model, no item";
}

TEST_F(SceneObjects, NitroPickupClampsTheReserveAndKeepsTheCopyInModes2And3) {
    struct Row {
        float reserve;
        int amount;
        int mode;
        float expected;
        int copy;
    } rows[] = {
        {80.f, 50, 0, 96.f, 96}, {10.f, -50, 0, 0.f, 0}, {20.f, 30, 2, 50.f, 5}, {20.f, 30, 3, 50.f, 5},
        {96.f, 10, 0, 96.f, 96},
    };
    RaceCar& car0 = AddCar();
    RaceCar& car1 = AddCar();
    const float reserve0 = car0.m_nitroReserve;
    // The reserve is held between 0 and 96: 80 + 50 = 130 gives 96, and 10 - 50 = -40 gives 0. In
    // control modes 2 and 3 the reserve still grows, 20 + 30 = 50, but m_nitroAmount keeps the 5
    // set here. These are the car's own modes, not the fixture's Mode.
    for (const Row& row : rows) {
        car1.m_nitroReserve = row.reserve;
        car1.m_nitroAmount = 5;
        car1.m_controlMode = row.mode;
        auto& pickups = Load<SceneObjectType1>(1, {PickupRecord(1, {0.f, 0.f, 0.f}, row.amount, false, -1)});
        pickups.OnTriggered(0, &car1);
        EXPECT_FLOAT_EQ(car1.m_nitroReserve, row.expected);
        EXPECT_EQ(car1.m_nitroAmount, row.copy) << "mode " << row.mode;
    }
    EXPECT_EQ(PickupCount, 5) << "every collection counts, a full reserve too";
    EXPECT_EQ(car0.m_nitroReserve, reserve0) << "the collecting car's reserve only";
}

TEST_F(SceneObjects, SponsorBonusGoesToRaceCarZeroWhoeverCollects) {
    RaceCar& car0 = AddCar();
    RaceCar& car1 = AddCar(0);
    (void)car0;
    auto& pickups = Load<SceneObjectType2>(2, {PickupRecord(2, {0.f, 0.f, 0.f}, 20, false, -1)});
    pickups.OnTriggered(0, &car1);
    EXPECT_EQ(Scripts->GetActionTotal(27), 0) << "no sponsor, no award";
    SponsorBonus = 40;
    pickups.OnTriggered(0, &car1);
    EXPECT_GT(Scripts->GetActionTotal(27), 0);
    EXPECT_EQ(PickupCount, 2);
    // Unset: the equipped sponsor's column 6 (sponsor 4: 200).
    GetSceneObjectServices().sponsorBonus = nullptr;
    // With the service unset the bonus comes from the sponsor manager. The total is compared with
    // its value just before the call, because the earlier award of this test is still in it.
    SponsorMng* sponsors = SponsorMng::ManageInstance();
    sponsors->Init();
    sponsors->SetActiveSponsor(4);
    const int32_t before = Scripts->GetActionTotal(27);
    pickups.OnTriggered(0, &car1);
    EXPECT_GT(Scripts->GetActionTotal(27), before);
    sponsors->SetActiveSponsor(-1);
    const int32_t without = Scripts->GetActionTotal(27);
    pickups.OnTriggered(0, &car1);
    EXPECT_EQ(Scripts->GetActionTotal(27), without);
    SponsorMng::ManageInstance(true);
}

TEST_F(SceneObjects, SpeedBoostMeterAndFixedNitroPickups) {
    RaceCar& car0 = AddCar();
    RaceCar& car = AddCar();
    car.m_actionMeter = 90.f;
    car0.m_collectedAmount = 500.f;
    auto& boost = Load<BonusPower>(4, {PickupRecord(4, {}, 360, false, -1)});
    boost.OnTriggered(0, &car);
    // 360 becomes 100, a division by 3.6, so the amount is not stored as it stands.
    EXPECT_NEAR(car.m_speedBoost, 100.f, 1e-3f);
    EXPECT_EQ(car.m_boostMs, 2500);
    EXPECT_NE(car.m_flagWord & 0x400000u, 0u);

    auto& meter = Load<SceneObjectType5>(5, {PickupRecord(5, {}, 25, false, -1)});
    meter.OnTriggered(0, &car);
    // 90 + 25 = 115 is cut to 100 on the collecting car, yet car 0's total gets the whole 25 and
    // not the 10 that fitted.
    EXPECT_FLOAT_EQ(car.m_actionMeter, 100.f);
    EXPECT_FLOAT_EQ(car0.m_collectedAmount, 525.f) << "the collected amount has no bound";

    // Starting at 80 tells the two amounts apart: 80 + 30 = 110 is cut to 96, while the record's 5
    // would give 85.
    car.m_nitroReserve = 80.f;
    auto& fixed = Load<SceneObjectType7>(7, {PickupRecord(7, {}, 5, false, -1)});
    fixed.OnTriggered(0, &car);
    EXPECT_FLOAT_EQ(car.m_nitroReserve, 96.f) << "+30, not the amount";
}

TEST_F(SceneObjects, PickupRadiiAndViewDistances) {
    // The first argument is the ground flag, the second the widening. 184 is 160 * 1.15, but 413
    // is one less than 360 * 1.15 = 414, so a change that rounds to the nearest fails here.
    EXPECT_EQ(PickupRadius(false, false), 160);
    EXPECT_EQ(PickupRadius(true, false), 360);
    EXPECT_EQ(PickupRadius(false, true), 184);
    EXPECT_EQ(PickupRadius(true, true), 413);
    auto& nitro = Load<SceneObjectType1>(1, {PickupRecord(1, {}, 5, true, -1)});
    auto& boost = Load<BonusPower>(4, {PickupRecord(4, {}, 5, false, -1)});
    EXPECT_EQ(nitro.GetRange(0), 360);
    EXPECT_EQ(boost.GetRange(0), 160);
    Views = 2;
    EXPECT_EQ(nitro.GetRange(0), 413) << "type 1 widens with several viewports";
    EXPECT_EQ(boost.GetRange(0), 160);
    Multiplayer = true;
    EXPECT_EQ(boost.GetRange(0), 184) << "the other pickups in a multiplayer race";

    // Squared distances come back, hence the root. 21213 is 30000 / sqrt(2), so its square is half
    // that of 30000.
    EXPECT_NEAR(std::sqrt(PickupVisibleRangeSq(11)), 45000.f, 1.f);
    EXPECT_NEAR(std::sqrt(PickupVisibleRangeSq(0)), 21213.f, 1.f);
    EXPECT_NEAR(std::sqrt(PickupVisibleRangeSq(3)), 30000.f, 1.f);
    EXPECT_NEAR(std::sqrt(PickupVisibleRangeSq(-1)), 30000.f, 1.f) << "an unknown model uses 1.0";
}

// The shortcut trigger with its zones.
class Shortcut : public SceneObjectFixture {
protected:
    // Load does not fit the shortcut, because it calls LoadInstances at once and the zones have to
    // be set before that, so that instances can be linked to them. Prototypes owns the zones, so
    // the pointer given to SetTriggers stays valid until TearDown. The zones load with enabled 0,
    // the shortcut with 1.
    SceneObjectType11& LoadShortcut(std::vector<TrackObject*> zones, bool withModel = false) {
        auto& triggers = Load<TriggerObject>(14, std::move(zones), 0);
        auto prototype = std::make_unique<SceneObjectType11>();
        SceneObjectType11& out = *prototype;
        out.SetTriggers(&triggers);
        // Attribute 0 is the link id: zones whose own attribute 0 is also 1 belong to this
        // instance. The end of the wall's name, gate, is the name under which the script manager
        // opens the shortcut, and cam_a becomes its script camera.
        out.AddInstance(MakeRecord(11, {0.f, 0.f, 0.f},
                                   {1, false, std::string(withModel ? "post.bdae" : ""), std::string(""),
                                    std::string(""), std::string(""), std::string(""), std::string(""), false,
                                    std::string("cam_a"), std::string("cam_b"), std::string("CollisionWall_shortcut_gate"),
                                    false, false}));
        out.LoadInstances(1, 11);
        Prototypes.push_back(std::move(prototype));
        return out;
    }
    // A zone: id, radius, box sizes, chance, increase, required value.
    static TrackObject* Zone(int id, const vector3df& at, int radius, int chance, int increase, int required,
                             int width = 400, int length = 800) {
        // The record's order differs from the parameters': width and length go to 2 and 4 with a 0
        // between them, and chance, increase and required value follow at 5 to 7. Radius -1
        // selects the box, and required value -1 sets no condition.
        return MakeRecord(14, at, {id, radius, width, 0, length, chance, increase, required});
    }
};

TEST_F(Shortcut, ChanceOf100AlwaysTriggersForEveryCar) {
    SceneObjectType11::SetSeed(1234);
    RaceCar& player = AddCar();
    RaceCar& ai = AddCar();
    player.m_position = ai.m_position = vector3df(100.f, 0.f, 0.f);
    auto& shortcut = LoadShortcut({Zone(1, {0.f, 0.f, 0.f}, 500, 100, 0, -1), Zone(2, {0.f, 0.f, 0.f}, 500, 0, 0, -1)});
    ASSERT_EQ(shortcut.linkedTriggers[0].size(), 1u) << "only the zone with the link id";
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(shortcut.IsCarInRange(0, 0, nullptr, &player));
        EXPECT_TRUE(shortcut.IsCarInRange(0, 0, nullptr, &ai));
    }
    player.m_position = vector3df(600.f, 0.f, 0.f);
    EXPECT_FALSE(shortcut.IsCarInRange(0, 0, nullptr, &player)) << "outside the zone";
}

TEST_F(Shortcut, ChanceZeroWithIncrease10TriggersByTheEleventhRoll) {
    RaceCar& player = AddCar();
    player.m_position = vector3df(0.f, 0.f, 0.f);
    for (uint32_t seed : {1u, 77u, 4242u, 99999u}) {
        SceneObjectType11::SetSeed(seed);
        auto& shortcut = LoadShortcut({Zone(1, {0.f, 0.f, 0.f}, 500, 0, 10, -1)});
        int rolls = 0;
        int waited = 0;
        bool fired = false;
        for (int attempt = 0; attempt < 40 && !fired; ++attempt) {
            // A roll shows in the changed seed, as a call that only waits draws nothing. waited
            // sums the milliseconds of the calls without a roll, and the first roll is exempt
            // because none came before it.
            const uint32_t before = SceneObjectType11::GetSeed();
            fired = shortcut.IsCarInRange(1000, 0, nullptr, &player);
            if (SceneObjectType11::GetSeed() != before) {
                ++rolls;
                EXPECT_TRUE(rolls == 1 || waited >= 5000) << "rolls are 5 s apart";
                waited = 0;
            } else {
                waited += 1000;
            }
        }
        EXPECT_TRUE(fired);
        // A failed roll adds 10, so the chances run 0, 10, 20 and so on; an eleventh roll would
        // stand at 100 and could not fail.
        EXPECT_LE(rolls, 11) << "seed " << seed;
        EXPECT_EQ(shortcut.chanceBonus[0][0], 0) << "the bonus resets on success";
    }
}

TEST_F(Shortcut, RequiredLapValueAppliesToTheLocalPlayerOnly) {
    RaceCar& player = AddCar();
    RaceCar& ai = AddCar();
    // Chance 100 takes luck out, so the required value 3 decides alone. It is compared with 4 -
    // m_lap: lap 1 gives 3 and matches, lap 2 gives 2 and does not.
    auto& shortcut = LoadShortcut({Zone(1, {0.f, 0.f, 0.f}, 500, 100, 0, 3)});
    player.m_position = ai.m_position = vector3df(0.f, 0.f, 0.f);
    player.m_lap = 1; // 4 - 1 = 3
    EXPECT_TRUE(shortcut.IsCarInRange(0, 0, nullptr, &player));
    player.m_lap = 2;
    EXPECT_FALSE(shortcut.IsCarInRange(0, 0, nullptr, &player));
    ai.m_lap = 2;
    EXPECT_TRUE(shortcut.IsCarInRange(0, 0, nullptr, &ai));
}

// The volume stands far from the origin, turned 30 degrees: the zone is its footprint as drawn,
// met by the car's own body where the car stands.
TEST_F(Shortcut, BoxZoneIsTheTurnedFootprintMetByTheCarsBody) {
    RaceCar& ai = AddCar(1);
    ai.m_box.SetBodyExtents(200.f, 200.f, 90.f, 90.f, 100.f);
    const vector3df centre(30000.f, 500.f, -12000.f);
    TrackObject* box = Zone(1, centre, -1, 100, 0, -1, 400, 2000);
    box->m_rotation = vector3df(0.f, 30.f, 0.f);
    // The record carries the turn twice, in degrees in m_rotation and as a quaternion built from
    // radians. Keep the two equal; MakeRecord sets neither.
    box->m_orientation.setFromEuler(0.0, 30.0 * 3.14159265358979 / 180.0, 0.0);
    auto& shortcut = LoadShortcut({box});
    const CCollisionBody& body = shortcut.zoneBodies[0][0];
    EXPECT_FLOAT_EQ(body.m_halfLength, 1000.f);
    EXPECT_FLOAT_EQ(body.m_halfWidth, 200.f);

    // The volume's length and width directions as its node is turned.
    boost::intrusive_ptr<zorvik::scene::ISceneNode> node(
        zorvik::collada::CColladaDatabase("post.bdae").buildScene(Driver).detach(), false);
    // The directions come from a scene node with the same quaternion, not from the trigger's own
    // arithmetic, so a wrong sign in the trigger cannot cancel itself out.
    node->setRotation(box->m_orientation);
    vector3df along(0.f, 0.f, -1.f), across(1.f, 0.f, 0.f);
    node->getRelativeTransformation().rotateVect(along);
    node->getRelativeTransformation().rotateVect(across);

    struct Row {
        float along, across;
        bool inside;
    } rows[] = {
        {0.f, 0.f, true},       // on the centre
        {1100.f, 0.f, true},    // near the end, with the car's half length
        {-1100.f, 0.f, true},   //
        {1400.f, 0.f, false},   // past the end
        {0.f, 250.f, true},     // the car's half width reaches in
        {0.f, 450.f, false},    // beside it
    };
    // The zone's half length is 1000, so at 1100 the car's centre is outside and only its body
    // reaches in. The misses hold at any heading: the body's corners lie sqrt(200 * 200 + 90 *
    // 90), about 219, from its centre, and 1400 and 450 are beyond 1000 + 219 and 200 + 219.
    for (const Row& row : rows) {
        ai.m_position = centre + along * row.along + across * row.across;
        vector3df angles(0.f, 0.f, 0.f);
        ai.WrapAngles(angles, true);
        EXPECT_EQ(shortcut.IsCarInRange(0, 0, nullptr, &ai), row.inside) << row.along << " / " << row.across;
    }
    // Turned the other way the footprint misses a car at its old end.
    ai.m_position = centre + vector3df(-along.X, along.Y, along.Z) * 1100.f;
    // Mirroring x gives the end of a volume turned by -30 degrees. Measured from the real one,
    // that point is 550 along and about 953 across, far outside.
    EXPECT_FALSE(shortcut.IsCarInRange(0, 0, nullptr, &ai));
}

TEST_F(Shortcut, TriggerRevealsTheShortcutOutsideLinkedGames) {
    RaceCar& player = AddCar();
    auto& shortcut = LoadShortcut({Zone(1, {0.f, 0.f, 0.f}, 500, 100, 0, -1)}, true);
    ASSERT_NE(shortcut.GetItem(0), nullptr);
    // Mode 1 is tried first, while States is still empty, so the later list of one entry comes
    // from the second call alone.
    Mode = 1;
    shortcut.OnTriggered(0, &player);
    EXPECT_TRUE(States.empty());
    Mode = 2;
    shortcut.OnTriggered(0, &player);
    EXPECT_EQ(States, std::vector<int>{ScriptManager::kShortcutState});
    EXPECT_TRUE(Scripts->IsShortcutOpen("gate"));
    EXPECT_EQ(std::string(Scripts->m_scriptCameraName.c_str()), "cam_a");
    // TearDown calls Clear on this object once more, so Clear has to work on one that is already
    // cleared.
    shortcut.Clear();
    EXPECT_TRUE(shortcut.linkedTriggers.empty());
    EXPECT_TRUE(shortcut.cooldowns.empty());
}

// The race seed reaches the shortcut rolls: 20261218 gives the draws 2487 and 21439 of the game's
// step (state * 389569705 + 1196435762, upper 16 bits), again after seeding anew.
TEST(ShortcutRandom, TheRaceSeedSeedsTheRolls) {
    // The seed is static and outlasts a test. The second pass starts from a state already drawn
    // from and shows that seeding replaces it. GetSeed is read before the first draw, since a draw
    // changes the seed.
    for (int pass = 0; pass < 2; ++pass) {
        SeedRaceWorld(20261218u);
        EXPECT_EQ(SceneObjectType11::GetSeed(), 20261218u);
        EXPECT_EQ(SceneObjectType11::NextRandom(), 2487u);
        EXPECT_EQ(SceneObjectType11::NextRandom(), 21439u);
    }
}

class Clips : public SceneObjectFixture {
protected:
    // Works on a scene and its animator directly, with no track object between them. The base
    // SetUp comes first because it registers pickup.bdae and creates the driver.
    void SetUp() override {
        SceneObjectFixture::SetUp();
        node.reset(zorvik::collada::CColladaDatabase("pickup.bdae").buildScene(Driver).detach(), false);
        animator = AttachAnimationFromFile(node.get(), "pickup.bdae");
        ASSERT_NE(animator, nullptr);
        mover = node->getSceneNodeFromName("core");
        ASSERT_NE(mover, nullptr);
    }
    // The animator is taken off while the node still lives, and then the reference held here is
    // dropped. The node goes before the base TearDown, which releases the driver and the scene
    // files.
    void TearDown() override {
        RemoveAnimator(animator, node.get());
        animator->drop();
        node = nullptr;
        SceneObjectFixture::TearDown();
    }
    boost::intrusive_ptr<zorvik::scene::ISceneNode> node;
    ClipAnimator* animator = nullptr;
    // Borrowed from the tree under node without a reference of its own, so it is invalid once node
    // is released.
    zorvik::scene::ISceneNode* mover = nullptr;
};

TEST_F(Clips, FramesPoseTheTargetWithTheLastForMinusOneAndWrapping) {
    struct Row {
        int frame;
        float x;
    } rows[] = {{0, 0.f}, {3, 100.f}, {-1, 966.f}, {29, 966.f}, {32, 66.f}};
    // The idle clip moves x from 0 to 1000 in 1000 ms, so x equals the time. A frame lasts 1000 /
    // 30 ms, which puts frame 3 at 100. The frames are 0 to 29, so -1 means 29, near 966, and 32
    // wraps to 2, near 66.
    for (const Row& row : rows) {
        ASSERT_TRUE(ApplyClipFrameToNode(animator, mover, "core", "idle", row.frame));
        EXPECT_NEAR(mover->getPosition().X, row.x, 1.f) << "frame " << row.frame;
    }
    EXPECT_FALSE(ApplyClipFrameToNode(animator, mover, "core", "missing", 0));
    EXPECT_FALSE(ApplyClipFrameToNode(animator, mover, "core", "empty", 0)) << "a clip of no frames";
    EXPECT_FALSE(ApplyClipFrameToNode(animator, nullptr, "core", "idle", 0));
}

TEST_F(Clips, PlaySeekAndQuery) {
    EXPECT_TRUE(PlayAnimationClip(animator, nullptr, true, true));
    EXPECT_TRUE(PlayAnimationClip(animator, "", false, true));
    EXPECT_FALSE(animator->getTimeline().isLooping()) << "an empty name sets the loop flag only";
    EXPECT_FALSE(PlayAnimationClip(animator, "nope", true, true));
    // Clip names match without regard to case, as the scene spells this one in lower case.
    EXPECT_TRUE(HasAnimationClip(animator, "COLLECT"));
    EXPECT_FALSE(HasAnimationClip(animator, "nope"));

    ASSERT_TRUE(PlayAnimationClip(animator, "collect", false, true));
    EXPECT_EQ(GetAnimationTimeLeft(animator), 500);
    EXPECT_FALSE(IsAnimationClipFinished(animator));
    // Times count from the clip's start, not the file's: collect begins at 1000, and seeking to
    // 200 leaves 500 - 200 = 300. The result tells whether the end was reached. 900 is held at the
    // end and not wrapped, so 0 ms are left.
    EXPECT_FALSE(SetAnimationTime(animator, 200));
    EXPECT_EQ(GetAnimationTimeLeft(animator), 300);
    EXPECT_TRUE(SetAnimationTime(animator, 900)) << "past the end";
    EXPECT_EQ(GetAnimationTimeLeft(animator), 0);
    EXPECT_TRUE(IsAnimationClipFinished(animator));
}

} // namespace scene_object_test
