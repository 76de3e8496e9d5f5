// The track objects of the race rules on scene files over the null driver: the footprint bodies
// and their test, the breakable obstacles, the checkpoint gates of the timed, gap and split
// rules, and the collectible slots of race type 8 with the drivers' slot queries.
#include "game/race/NavLoopSupport.h"
#include "game/track/SceneObjectSupport.h"

#include "core/RaceRules.h"
#include "race/RaceSeeds.h"
#include "render/TextFormatting.h"
#include "track/AIDriver.h"
#include "track/CollisionWorld.h"
#include "track/SceneObjectRaceTypes.h"
#include "track/SceneObjectZoneTypes.h"
#include "track/TrackLook.h"
#include "track/TrackScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>

// Everything below stays inside this file when unity builds join test files.
namespace track_object_rules_test {

using namespace sceneobjtest;

constexpr int32_t kHitSound = 20;
// Ids from this base on name the positions: the fixture's text source answers base + 1 with "2.",
// and the gap texts of race type 3 are built on those strings.
constexpr int32_t kFirstPosition = textformat::kFirstPositionText;

// The fixture hands the scene objects lambdas that read its own fields at call time. A test can
// therefore change Laps, Now or Settings between two updates and the next update sees the new
// value, with nothing installed again.
class TrackObjectRules : public SceneObjectFixture {
protected:
    // The base fixture is set up first, so the services set below are laid over whatever it leaves
    // in place and are not overwritten by it.
    void SetUp() override {
        SceneObjectFixture::SetUp();
        SceneObjectServices& s = GetSceneObjectServices();
        // The two known names get ids far enough apart that a varied hit sound, 20 to 22 with
        // three variants, can't be mistaken for the pickup's 7. An unknown name gives -1.
        s.findSoundId = [](const char* name) {
            const std::string n = name;
            return n == "SFX_PICKUP" ? 7 : n == "SFX_HIT" ? kHitSound : -1;
        };
        s.lapCount = [this] { return Laps; };
        s.gameTime = [this] { return Now; };
        s.raceHud = [this] { return &Hud; };
        s.raceSettings = [this] { return &Settings; };
        s.countObstacleHit = [this] { ++ObstacleHits; };
        // Stands in for the race's ranking by collected amount. The sort is stable, so cars with
        // equal amounts keep the order in which they were added and car 0 wins a tie. The rank
        // counts from 1: with amounts 0 and 1, car 0 gets rank 2.
        s.sortRacePositions = [this](int* rank) {
            std::vector<RaceCar*> sorted;
            for (auto& car : Cars) sorted.push_back(car.get());
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const RaceCar* a, const RaceCar* b) { return a->m_collectedAmount > b->m_collectedAmount; });
            *rank = static_cast<int>(std::find(sorted.begin(), sorted.end(), Cars[0].get()) - sorted.begin()) + 1;
            return sorted;
        };
        // The two vectors are dropped and only the box is kept, so a test on Cubes checks the
        // box's own extents and says nothing about where it is drawn or how it is turned.
        s.debugCube = [this](const vector3df&, const vector3df&, const zorvik::core::aabbox3df& box) {
            Cubes.push_back(box);
        };
        // Six positions have a text, "1." to "6."; any other id gives an empty string.
        GetGameTextSource().getText = [](int32_t id) -> std::string {
            if (id >= kFirstPosition && id < kFirstPosition + 6) return std::to_string(id - kFirstPosition + 1) + ".";
            return "";
        };
        // The generator belongs to the type and not to an instance, so without this a test would
        // continue the draws of the test before it.
        SceneObjectType12::SetSeed(0);
    }
    void TearDown() override {
        // The text source is reached through a global accessor and outlives the fixture, so its
        // default goes back before the next test.
        GetGameTextSource() = GameTextSource();
        NavLineManager::ManageInstance(true);
        SceneObjectFixture::TearDown();
    }

    // A car whose chronometer stands at ms.
    static void SetChrono(RaceCar& car, int32_t ms, int32_t lapMarkMs = 0) {
        // The clock is stopped so that its reading doesn't move while the test runs; the gate
        // tests compare milliseconds exactly.
        car.m_chrono.m_bRunning = false;
        car.m_chrono.m_accumulatedMs = ms;
        car.m_chrono.m_lapMarkMs = lapMarkMs;
    }

    // Read through the lapCount service. With 3 laps the gates hold no record for lap 4, and a
    // released slot isn't moved past lap 3.
    int Laps = 3;
    // The time the gap rule measures with. It moves only when a test sets it, and it is separate
    // from the cars' chronometers.
    int32_t Now = 0;
    RaceHudFields Hud;
    RaceSettings Settings;
    int ObstacleHits = 0;
    std::vector<zorvik::core::aabbox3df> Cubes;
};

// Compares each component with an absolute tolerance, so a rounding remainder or a negative zero
// in an axis doesn't fail the test.
void ExpectVector(const vector3df& actual, const vector3df& expected) {
    EXPECT_NEAR(actual.X, expected.X, 1e-5f);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-5f);
    EXPECT_NEAR(actual.Z, expected.Z, 1e-5f);
}

// ---- footprint bodies ----

TEST_F(TrackObjectRules, FootprintBodiesFromSizesPositionAndTurn) {
    // sizeX gives the width and sizeZ the length, both halved: 4 by 8 becomes half width 2 and
    // half length 4. A negative size counts as 10, so -1 and -7 both give a half of 5, while 0 is
    // taken as it is and gives 0.
    struct Row {
        int sizeX, sizeZ;
        vector3df rotation;
        vector3df length, width;
        float halfLength, halfWidth;
    } rows[] = {
        {4, 8, {0.f, 0.f, 0.f}, {0.f, 0.f, -1.f}, {1.f, 0.f, 0.f}, 4.f, 2.f},
        {-1, 6, {0.f, 0.f, 0.f}, {0.f, 0.f, -1.f}, {1.f, 0.f, 0.f}, 3.f, 5.f},
        {0, -7, {0.f, 0.f, 0.f}, {0.f, 0.f, -1.f}, {1.f, 0.f, 0.f}, 5.f, 0.f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.sizeX << " x " << row.sizeZ << " turned " << row.rotation.Y);
        // The list starts with one body so that the new one must land at index 1. Clearing the
        // list or overwriting its first entry would show in the size check.
        std::vector<CCollisionBody> list(1);
        AddObjectCollisionBody(list, row.sizeX, row.sizeZ, vector3df(1.f, 2.f, 3.f), row.rotation, false);
        ASSERT_EQ(list.size(), 2u) << "appended";
        const CCollisionBody& body = list[1];
        // The body's centre has x and z negated and y kept, so (1, 2, 3) is stored as (-1, 2, -3).
        // Code that compares a body with a scene position has to allow for this.
        ExpectVector(body.m_centre, vector3df(-1.f, 2.f, -3.f));
        ExpectVector(body.m_lengthAxis, row.length);
        ExpectVector(body.m_widthAxis, row.width);
        EXPECT_FLOAT_EQ(body.m_halfLength, row.halfLength);
        EXPECT_FLOAT_EQ(body.m_halfWidth, row.halfWidth);
        // The radius is half the footprint's diagonal: halves of 4 and 2 give the root of 20,
        // about 4.47.
        EXPECT_FLOAT_EQ(body.m_radius, std::sqrt(row.halfLength * row.halfLength + row.halfWidth * row.halfWidth));
    }
    EXPECT_TRUE(Cubes.empty());
}

TEST_F(TrackObjectRules, TheDebugCubeIsTwoHundredHighWhateverTheSizes) {
    std::vector<CCollisionBody> list;
    // The 30 degree turn must not show in the box: it keeps the plain halves 2 and 4, because the
    // box is given in the object's own frame.
    AddObjectCollisionBody(list, 4, 8, vector3df(1.f, 2.f, 3.f), vector3df(0.f, 30.f, 0.f), true);
    AddObjectCollisionBody(list, 3000, -1, vector3df(0.f, 0.f, 0.f), vector3df(0.f, 0.f, 0.f), true);
    ASSERT_EQ(Cubes.size(), 2u);
    EXPECT_FLOAT_EQ(Cubes[0].MinEdge.Y, -100.f);
    EXPECT_FLOAT_EQ(Cubes[0].MaxEdge.Y, 100.f);
    EXPECT_FLOAT_EQ(Cubes[0].MaxEdge.X, 2.f);
    EXPECT_FLOAT_EQ(Cubes[0].MaxEdge.Z, 4.f);
    EXPECT_FLOAT_EQ(Cubes[1].MaxEdge.Y - Cubes[1].MinEdge.Y, 200.f);
    EXPECT_FLOAT_EQ(Cubes[1].MaxEdge.X, 1500.f);
    EXPECT_FLOAT_EQ(Cubes[1].MaxEdge.Z, 5.f) << "a negative size is 10";
}

TEST_F(TrackObjectRules, TestBodiesMeetsTheCarWhereItStandsAndAnswersFalseOutsideTheList) {
    RaceCar& car = AddCar();
    // The car reaches 100 to front and back and 50 to each side, and the footprint below reaches
    // 50 each way. They touch up to 150 apart along z and up to 100 along x, so 140 touches while
    // 160 along z and 110 along x are clear.
    car.m_box.m_front = car.m_box.m_back = 100.f;
    car.m_box.m_sidePlus = car.m_box.m_sideMinus = 50.f;
    std::vector<CCollisionBody> list;
    AddObjectCollisionBody(list, 100, 100, vector3df(2000.f, 0.f, 5000.f), vector3df(0.f, 0.f, 0.f), false);
    struct Row {
        vector3df at;
        bool touches;
    } rows[] = {
        {{2000.f, 0.f, 5000.f}, true},
        {{2000.f, 0.f, 5140.f}, true},   // the car's nose reaches into the footprint
        {{2000.f, 0.f, 5160.f}, false},  // just clear along z
        {{2110.f, 0.f, 5000.f}, false},  // clear along x: beyond both half widths
        {{2000.f, 400.f, 5000.f}, false}, // the centres farther apart than the radii along y
    };
    for (const Row& row : rows) {
        car.SetPosition(row.at);
        EXPECT_EQ(CollisionWorld::TestBodies(list, 0, car), row.touches) << row.at.X << ", " << row.at.Y << ", " << row.at.Z;
    }
    car.SetPosition(vector3df(2000.f, 0.f, 5000.f));
    // The index is checked against the list's size, so an index one past the end and an empty list
    // both answer false instead of reading a body that isn't there.
    EXPECT_FALSE(CollisionWorld::TestBodies(list, 1, car)) << "no body 1";
    EXPECT_FALSE(CollisionWorld::TestBodies({}, 0, car));

    // A bar 2000 long (z) and 20 wide turned a quarter about y lies along x, as its node does.
    std::vector<CCollisionBody> bar;
    // Turned by 90 degrees the bar covers 1000 to each side along x and only 10 along z. A car 800
    // away along x touches it, while 800 along z is far beyond the 10 plus the car's own reach.
    // Without the turn, the answers would swap.
    AddObjectCollisionBody(bar, 20, 2000, vector3df(-3000.f, 0.f, 4000.f), vector3df(0.f, 90.f, 0.f), false);
    struct Turned {
        vector3df at;
        bool touches;
    } turned[] = {{{-3000.f + 800.f, 0.f, 4000.f}, true}, {{-3000.f - 800.f, 0.f, 4000.f}, true},
                  {{-3000.f, 0.f, 4000.f + 800.f}, false}, {{-3000.f, 0.f, 4000.f - 800.f}, false}};
    for (const Turned& row : turned) {
        car.SetPosition(row.at);
        EXPECT_EQ(CollisionWorld::TestBodies(bar, 0, car), row.touches) << row.at.X << ", " << row.at.Z;
    }
}

// ---- obstacles ----

// An obstacle record: ground flag, model, three clips, hit sound, variants, radius, sizes, view
// distance.
TrackObject* ObstacleRecord(const vector3df& at, int variants, int radius, int sizeX = 100, int sizeZ = 100,
                            int viewHundreds = -1) {
    // The fields are read by position, so their order is part of the format. The middle one of the
    // three sizes is 0. The view distance is in hundreds: 25 gives 2500, and -1 gives the default
    // range of 30000.
    return MakeRecord(12, at,
                      {false, std::string("post.bdae"), std::string(""), std::string(""), std::string(""),
                       std::string("SFX_HIT"), variants, radius, sizeX, 0, sizeZ, viewHundreds});
}

TEST_F(TrackObjectRules, ObstacleHitSoundsAmongTheirVariants) {
    RaceCar& car = AddCar();
    // Variant counts 0 and 1 both mean the base sound alone. With 3 the sound is the base plus 0,
    // 1 or 2, so exactly the ids 20, 21 and 22 may occur.
    struct Row {
        int variants;
        std::set<int32_t> ids;
    } rows[] = {{0, {kHitSound}}, {1, {kHitSound}}, {3, {kHitSound, kHitSound + 1, kHitSound + 2}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variants);
        auto& obstacles = Load<SceneObjectType12>(12, {ObstacleRecord({0.f, 0.f, 0.f}, row.variants, 300)});
        sAnimatedObjectItem* item = obstacles.GetItem(0);
        car.SetPosition(vector3df(0.f, 0.f, 100.f));
        std::set<int32_t> seen;
        std::vector<int32_t> sequence;
        // The same seed runs twice. The first round stores its forty ids and the second must
        // repeat them in the same order, which a generator that was not restarted would hardly do.
        for (uint32_t seed : {7u, 7u}) {
            SceneObjectType12::SetSeed(seed);
            std::vector<int32_t> ids;
            for (int k = 0; k < 40; ++k) {
                // The range test does more than answer: on a hit it also draws the variant and
                // writes it into the item. No Update runs in between, so the obstacle stays
                // standing and all forty calls hit.
                ASSERT_TRUE(obstacles.IsCarInRange(0, 0, item, &car));
                ids.push_back(item->soundId);
                seen.insert(item->soundId);
            }
            if (sequence.empty())
                sequence = ids;
            else
                EXPECT_EQ(ids, sequence) << "the seed decides the variants";
        }
        EXPECT_EQ(seen, row.ids);
    }
}

// The race seed reaches the obstacles', the jump trigger's and the sound zones' generators:
// 20261218 gives the game's step draws 2487 and 21439, so three variants give the first sound,
// then the second.
TEST_F(TrackObjectRules, TheRaceSeedSeedsTheObjectDraws) {
    RaceCar& car = AddCar();
    auto& obstacles = Load<SceneObjectType12>(12, {ObstacleRecord({0.f, 0.f, 0.f}, 3, 300)});
    car.SetPosition(vector3df(0.f, 0.f, 100.f));
    for (int pass = 0; pass < 2; ++pass) {
        // The three generators first get a different seed, so the checks below pass only if
        // SeedRaceWorld really overwrites each of them. The second pass shows that seeding again
        // restarts the draws and doesn't continue them.
        SceneObjectType12::SetSeed(1u);
        SceneObjectType18::SetSeed(1u);
        SceneObjectType21::SetSeed(1u);
        SeedRaceWorld(20261218u);
        EXPECT_EQ(SceneObjectType18::GetSeed(), 20261218u);
        EXPECT_EQ(SceneObjectType21::GetSeed(), 20261218u);
        std::vector<int32_t> ids;
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(obstacles.IsCarInRange(0, 0, obstacles.GetItem(0), &car));
            ids.push_back(obstacles.GetItem(0)->soundId);
        }
        // 2487 is divisible by 3 and 21439 leaves 1, so the expected ids are 20 and then 21.
        EXPECT_EQ(ids, (std::vector<int32_t>{kHitSound + 2487 % 3, kHitSound + 21439 % 3}));
    }
}

TEST_F(TrackObjectRules, ARadiusOfMinusOneHitsOnlyOnBodyContact) {
    RaceCar& car = AddCar();
    car.m_box.m_front = car.m_box.m_back = 100.f;
    car.m_box.m_sidePlus = car.m_box.m_sideMinus = 50.f;
    // With radius -1 only the footprints count: they touch up to 50 + 100 = 150 apart, so 140 hits
    // and 260 doesn't. With radius 300 the distance decides alone: 260 hits although the bodies
    // are apart, and 310 is outside.
    struct Row {
        int radius;
        float z;
        bool hit;
    } rows[] = {{-1, 260.f, false}, {-1, 140.f, true}, {300, 260.f, true}, {300, 310.f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "radius " << row.radius << " at " << row.z);
        auto& obstacles = Load<SceneObjectType12>(12, {ObstacleRecord({1000.f, 0.f, 1000.f}, 0, row.radius)});
        car.SetPosition(vector3df(1000.f, 0.f, 1000.f + row.z));
        EXPECT_EQ(obstacles.IsCarInRange(0, 0, obstacles.GetItem(0), &car), row.hit);
    }
}

TEST_F(TrackObjectRules, AnObstacleFallsOnceUntilTheRestartAndCountsOnlyForTheFirstCar) {
    RaceCar& player = AddCar();
    RaceCar& rival = AddCar();
    // The two obstacles stand 5000 apart, so each car can reach only its own. The first falls by
    // its radius of 200 and the second by body contact.
    auto& obstacles = Load<SceneObjectType12>(
        12, {ObstacleRecord({0.f, 0.f, 0.f}, 3, 200), ObstacleRecord({5000.f, 0.f, 0.f}, 0, -1, 100, 100, 25)});
    // The range comes back squared: 9.0e8 is 30000 squared, used when the record gives -1.
    EXPECT_FLOAT_EQ(obstacles.GetVisibleRangeSq(0, {}), 9.0e8f);
    EXPECT_FLOAT_EQ(obstacles.GetVisibleRangeSq(1, {}), 2500.f * 2500.f);
    ASSERT_EQ(obstacles.GetBodies().size(), 2u);
    player.SetPosition(vector3df(0.f, 0.f, 50.f));
    rival.SetPosition(vector3df(5000.f, 0.f, 0.f));
    // The cars stay where they are for six frames. A hit that wasn't remembered in the item would
    // be counted and heard again in later frames.
    for (int frame = 0; frame < 6; ++frame) {
        obstacles.Update(12, 16, &player);
        obstacles.Update(12, 0, &rival);
    }
    EXPECT_EQ(ObstacleHits, 1) << "the player's hit counts, the rival's does not; neither twice";
    // State 3 is where a fallen obstacle comes to rest. The rival's obstacle gets there too, so
    // the first-car rule limits the count and the sound but not the fall.
    EXPECT_EQ(obstacles.GetItem(0)->state, 3);
    EXPECT_EQ(obstacles.GetItem(1)->state, 3);
    ASSERT_EQ(Played.size(), 1u) << "the hit sound plays for the player's car";
    EXPECT_GE(Played[0], kHitSound);
    EXPECT_LE(Played[0], kHitSound + 2);
    EXPECT_GT(Scripts->m_actionTotals[SceneObjectType12::kDrivingActionHit], 0) << "the hit's driving action";

    // The reset stands the obstacle up while the player is still within its radius, so it falls
    // again in the next frames and the count goes from 1 to 2.
    obstacles.ResetInstances();
    for (int frame = 0; frame < 3; ++frame) obstacles.Update(12, 16, &player);
    EXPECT_EQ(ObstacleHits, 2) << "standing again after the restart";
}

// ---- checkpoint gates ----

// A gate record: amount, ground flag, reset time, model, clips, sound, gate number.
TrackObject* GateRecord(const vector3df& at, int gate) {
    return MakeRecord(8, at,
                      {0, false, -1, std::string("post.bdae"), std::string(""), std::string(""), std::string(""),
                       std::string(""), std::string("SFX_PICKUP"), gate});
}

class Gates : public TrackObjectRules {
protected:
    // The gates stand 20000 apart along x, so a car at one gate is out of reach of the others.
    // Gate numbers start at 1 while instances start at 0.
    SceneObjectType8& LoadGates() {
        return Load<SceneObjectType8>(8, {GateRecord({0.f, 0.f, 0.f}, 1), GateRecord({20000.f, 0.f, 0.f}, 2),
                                          GateRecord({40000.f, 0.f, 0.f}, 3)});
    }
    // The car drives through gate number g (instance g - 1) and on, away from every gate.
    void Pass(SceneObjectType8& gates, RaceCar& car, int g, int32_t chronoMs, int32_t lapMarkMs = 0) {
        // The clock has to be set before the first update, because the gate reads it when the car
        // triggers it. The last update, with the car far away, lets the gate's machine see that
        // the car has left.
        SetChrono(car, chronoMs, lapMarkMs);
        car.SetPosition(vector3df(20000.f * static_cast<float>(g - 1), 0.f, 100.f));
        gates.Update(8, 16, &car);
        gates.Update(8, 16, &car);
        car.SetPosition(vector3df(0.f, 0.f, 90000.f));
        gates.Update(8, 16, &car);
    }
    // A gate can trigger only if it hasn't come to rest in state 3 and its noResetClip flag is 0,
    // so both are checked. A gate that waits for gate 1 or has been disabled fails here.
    static bool Armed(const SceneObjectType8& gates, int g) {
        const sAnimatedObjectItem* item = gates.GetItem(g - 1);
        return item->state != 3 && item->noResetClip == 0;
    }
};

TEST_F(Gates, TimedGatesInOrderGiveTheDifferenceAndTheNextDeadline) {
    RaceType = 2;
    RaceCar& player = AddCar();
    player.m_lap = 1;
    // The table is in seconds and the clocks are in milliseconds, so entry 10 is compared as
    // 10000.
    Settings.checkpointTimes = {10, 25, 40};
    auto& gates = LoadGates();
    EXPECT_TRUE(Armed(gates, 1));
    EXPECT_FALSE(Armed(gates, 3)) << "gate 3 waits for gate 1 of lap 1";

    // The last gate passed is 0, so gate 1 is due. Passing gate 2 plays its sound but leaves the
    // last gate and the display untouched.
    Pass(gates, player, 2, 5000);
    EXPECT_TRUE(Armed(gates, 2)) << "out of order: armed again";
    EXPECT_EQ(gates.GetLastGate(), 0);
    EXPECT_FALSE(Hud.showGateDifference);

    Pass(gates, player, 1, 12000, 500);
    EXPECT_TRUE(Armed(gates, 3)) << "gate 1 of lap 1 arms gate 3";
    EXPECT_FALSE(Armed(gates, 1)) << "a gate passed in order waits";
    EXPECT_EQ(gates.GetLastGate(), 1);
    EXPECT_TRUE(Hud.showGateDifference);
    // The difference uses the lap time, so the lap mark comes off first: 12000 - 500 - 10000 =
    // 1500 late. The deadline uses the whole clock reading without the lap mark: 25000 + 12000 =
    // 37000.
    EXPECT_EQ(Hud.gateTimeDifferenceMs, 12000 - 500 - 10000);
    EXPECT_EQ(Hud.nextGateDeadlineMs, 25000 + 12000);

    Pass(gates, player, 2, 30000, 500);
    EXPECT_EQ(Hud.gateTimeDifferenceMs, 30000 - 500 - 25000);
    EXPECT_EQ(Hud.nextGateDeadlineMs, 40000 + 30000);
    Pass(gates, player, 3, 39000, 500);
    EXPECT_EQ(gates.GetLastGate(), 3);
    // A negative difference means early: 39000 - 500 is 1500 under the 40000 of gate 3.
    EXPECT_EQ(Hud.gateTimeDifferenceMs, 39000 - 500 - 40000);
    EXPECT_EQ(Hud.nextGateDeadlineMs, 10000 + 39000) << "after gate 3 the deadline comes from entry 0";
    EXPECT_EQ(Played, (std::vector<int32_t>{7, 7, 7, 7})) << "each pass sounds";

    // Rearming arms gate 3 as well, without a pass of gate 1, and sets the last gate back to 0 so
    // that the order starts over.
    gates.RearmGates();
    for (int g = 1; g <= 3; ++g) EXPECT_TRUE(Armed(gates, g)) << g;
    EXPECT_EQ(gates.GetLastGate(), 0);
    gates.DisableGates();
    for (int g = 1; g <= 3; ++g) EXPECT_FALSE(Armed(gates, g)) << g;
}

TEST_F(Gates, ComputerCarsArmTheGatesAgainWithoutConsumingThem) {
    RaceType = 2;
    AddCar();
    RaceCar& rival = AddCar();
    rival.m_lap = 1;
    Settings.checkpointTimes = {10, 25, 40};
    auto& gates = LoadGates();
    // The rival's pass arms its gate again at once. Otherwise a computer car driving ahead would
    // leave the player a gate that no longer triggers.
    Pass(gates, rival, 1, 9000);
    EXPECT_TRUE(Armed(gates, 1));
    EXPECT_TRUE(Armed(gates, 3)) << "any car's gate 1 of lap 1 arms gate 3";
    EXPECT_EQ(gates.GetLastGate(), 0);
    EXPECT_FALSE(Hud.showGateDifference);
    EXPECT_TRUE(Played.empty()) << "no sound for a computer car";
}

TEST_F(Gates, TheWholeRaceTableCountsCheckpointsAndStopsItsDeadlinesAtTheLastGate) {
    RaceType = 2;
    RaceCar& player = AddCar();
    player.m_lap = 1;
    Settings.wholeRaceCheckpoints = true;
    Settings.LapCount() = 2;
    // One entry for each gate of the whole race, 2 laps of 3 gates. The entry is picked by the
    // number of checkpoints passed so far, so gate 1 of lap 2 uses entry 3: 46000 - 47000 = -1000.
    // Here the deadline is the next entry itself, 60000, with no clock reading added.
    Settings.checkpointTimes = {10, 22, 35, 47, 60, 72};
    auto& gates = LoadGates();
    struct Step {
        int gate, lap;
        int32_t chrono, difference, deadline;
    } steps[] = {
        {1, 1, 11000, 1000, 22000},  {2, 1, 21000, -1000, 35000}, {3, 1, 36000, 1000, 47000},
        {1, 2, 46000, -1000, 60000}, {2, 2, 61000, 1000, 72000},
        // k = 5: the deadline would lie past the race's gates, so it stays.
        {3, 2, 70000, -2000, 72000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "gate " << s.gate << " of lap " << s.lap);
        player.m_lap = s.lap;
        Pass(gates, player, s.gate, s.chrono);
        EXPECT_EQ(Hud.gateTimeDifferenceMs, s.difference);
        EXPECT_EQ(Hud.nextGateDeadlineMs, s.deadline);
        // A gate passed in order stays down, so the gates must be armed again before the next lap.
        // The checkpoint count survives this, and so the table goes on at entry 3 instead of
        // starting over.
        if (s.gate == 3) gates.RearmGates();
    }
    EXPECT_EQ(player.m_checkpointCount, 6);
}

TEST_F(Gates, ACheckpointPastTheTableShowsNothingAndSetsNoDeadline) {
    RaceType = 2;
    RaceCar& player = AddCar();
    player.m_lap = 1;
    // With the single entry 10, a pass at 12000 shows 2000 but finds no next entry, so the
    // deadline stays 0. With an empty table nothing is shown either, yet the gate still counts as
    // passed.
    struct Row {
        bool wholeRace;
        std::vector<int32_t> table;
        bool shown;
        int32_t deadline;
    } rows[] = {{false, {}, false, 0}, {false, {10}, true, 0}, {true, {}, false, 0}, {true, {10}, true, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.wholeRace ? "whole race, " : "per lap, ") << row.table.size());
        // The display fields are cleared for each row, since a pass that shows nothing leaves them
        // as they were and the row before would show through.
        Hud = RaceHudFields();
        Settings.wholeRaceCheckpoints = row.wholeRace;
        Settings.LapCount() = 3;
        Settings.checkpointTimes = row.table;
        // The whole-race rule indexes its table by this count, so a count left over from the row
        // before would look past entry 0.
        player.m_checkpointCount = 0;
        auto& gates = LoadGates();
        Pass(gates, player, 1, 12000);
        EXPECT_EQ(gates.GetLastGate(), 1);
        EXPECT_EQ(Hud.showGateDifference, row.shown);
        if (row.shown) EXPECT_EQ(Hud.gateTimeDifferenceMs, 2000);
        EXPECT_EQ(Hud.nextGateDeadlineMs, row.deadline);
    }
}

TEST_F(Gates, TheGapRuleTakesTheFirstTwoCarsOfEachGateAndLapOnce) {
    RaceType = 3;
    RaceCar& player = AddCar();
    RaceCar& first = AddCar();
    RaceCar& third = AddCar();
    std::strcpy(first.m_netPlayerName, "Valentina");
    std::strcpy(player.m_netPlayerName, "Ola");
    for (RaceCar* car : {&player, &first, &third}) car->m_lap = 1;
    player.m_racePosition = 2;
    first.m_racePosition = 1;
    third.m_racePosition = 3;
    auto& gates = LoadGates();
    ASSERT_EQ(gates.GetNextGate(&player), 1);

    Now = 1000;
    // The first car through only leaves its time. There is no gap to show until a second car has
    // passed the same gate in the same lap.
    Pass(gates, first, 1, 0);
    EXPECT_FALSE(Hud.showGap);
    EXPECT_EQ(gates.GetNextGate(&first), 2);
    Now = 1750;
    Pass(gates, player, 1, 0);
    EXPECT_TRUE(Hud.showGap);
    // The gap is the difference of the two game times, 1750 - 1000. The chronometers stand at 0 in
    // these passes and play no part.
    EXPECT_EQ(Hud.gapMs, 750);
    EXPECT_EQ(Hud.gapAheadText, "1. +0.75");
    // The nine letters of "Valentina" are cut to four plus three dots. "Ola" is short enough to
    // appear whole further down.
    EXPECT_EQ(Hud.rivalNameText, "Vale...") << "seven characters at most";
    EXPECT_EQ(Hud.gapBehindText, "");
    EXPECT_TRUE(Armed(gates, 3)) << "gate 1 of lap 1 arms gate 3";

    // A copy is kept because the third car's pass must leave the shown values alone, and the live
    // fields would be compared with themselves.
    const RaceHudFields afterSecond = Hud;
    Now = 2500;
    Pass(gates, third, 1, 0);
    EXPECT_EQ(Hud.gapMs, afterSecond.gapMs) << "the third car changes nothing";
    EXPECT_EQ(Hud.gapAheadText, afterSecond.gapAheadText);
    Now = 3000;
    Pass(gates, player, 1, 0);
    EXPECT_EQ(Hud.gapMs, 750) << "the player's next gate is 2";

    // At gate 2 the player is first and a computer car second: the gap goes behind, negated.
    Now = 10000;
    Pass(gates, player, 2, 0);
    Now = 10400;
    Pass(gates, first, 2, 0);
    // 10000 - 10400 = -400. The race positions still hold their values from the start, with this
    // rival at 1, yet the text says "2.": the number follows the order through the gate.
    EXPECT_EQ(Hud.gapMs, -400);
    EXPECT_EQ(Hud.gapAheadText, "");
    EXPECT_EQ(Hud.rivalNameText, "");
    EXPECT_EQ(Hud.gapBehindText, "2. -0.40");
    EXPECT_EQ(Hud.secondNameText, "Ola");
    const SceneObjectType8::LapRecord* lap1 = gates.GetLapRecord(1);
    ASSERT_NE(lap1, nullptr);
    // The gap array counts gates from 0, so entry 1 is gate 2.
    EXPECT_EQ(lap1->gap[1].first, &player);
    EXPECT_EQ(lap1->gap[1].second, &first);
    // Lap records exist for laps 1 to 3, the lap count of the fixture; a lap beyond it answers
    // null instead of a neighbouring record.
    EXPECT_EQ(gates.GetLapRecord(4), nullptr);
}

TEST_F(Gates, TheSplitRuleGivesTheGapsToTheCarAheadAndTheFirstCarBehind) {
    RaceType = 0;
    RaceCar& player = AddCar();
    RaceCar& rival = AddCar();
    RaceCar& last = AddCar();
    for (RaceCar* car : {&player, &rival, &last}) car->m_lap = 1;
    auto& gates = LoadGates();
    for (int g = 1; g <= 3; ++g) EXPECT_FALSE(Armed(gates, g)) << "no gate triggers outside race types 2 and 3";

    // Gate 1: the player leads; only the first computer car behind gets a text.
    player.m_racePosition = 1;
    rival.m_racePosition = 2;
    last.m_racePosition = 3;
    // A leading player has no car ahead, so the pass must clear this old text and not merely skip
    // writing a new one.
    Hud.gapAheadText = "stale";
    Pass(gates, player, 1, 10000);
    EXPECT_EQ(Hud.gapAheadText, "");
    Pass(gates, rival, 1, 10600);
    // Each car's own chronometer gives the gap here: 10600 - 10000 = 600.
    EXPECT_EQ(Hud.gapBehindText, FormatRaceTime(600));
    EXPECT_EQ(Hud.positionBehind, 2);
    Pass(gates, last, 1, 12000);
    // The third car is 2000 behind, but the text for the player's nearest follower is already set
    // and must stay.
    EXPECT_EQ(Hud.gapBehindText, FormatRaceTime(600));
    EXPECT_EQ(Hud.positionBehind, 2);
    Pass(gates, rival, 1, 13000);
    EXPECT_EQ(gates.GetLapRecord(1)->split[0].count, 3) << "a second pass of the same lap is not counted";

    // Gate 2: a computer car leads; the player behind it gets the gap ahead.
    rival.m_racePosition = 1;
    player.m_racePosition = 2;
    // When the rival passes in front, the player's clock is what gets noted, not the rival's
    // 19000. The player then passes at 20750, and 20750 - 20000 gives the 750 expected below.
    // Measured against the rival's clock it would be 1750.
    SetChrono(player, 20000);
    Pass(gates, rival, 2, 19000);
    Pass(gates, player, 2, 20750);
    EXPECT_EQ(Hud.gapAheadText, FormatRaceTime(750));
    EXPECT_EQ(Hud.positionAhead, 1);

    // Gate 3 counts its own passes in every lap.
    Pass(gates, player, 3, 30000);
    // split[2] is gate 3, and it holds a single pass although three were counted at gate 1, so the
    // counts are kept by gate as well as by lap.
    EXPECT_EQ(gates.GetLapRecord(1)->split[2].count, 1);
    player.m_lap = 2;
    Pass(gates, player, 3, 60000);
    EXPECT_EQ(gates.GetLapRecord(2)->split[2].count, 1);

    // Outside the running race nothing is recorded.
    Mode = 1;
    player.m_lap = 3;
    Pass(gates, player, 1, 70000);
    // The record for lap 3 exists but stays empty, because the mode is checked before anything is
    // written.
    EXPECT_EQ(gates.GetLapRecord(3)->split[0].count, 0);
}

// ---- collectible slots ----

constexpr float kRadius = 10000.f;

// A slot record on the circle route at the angle (radians): amount, ground flag, reset time,
// model, four clips, an unused text, sound, line name.
TrackObject* SlotRecord(float angle, int resetMs, const char* lineName = "") {
    // The slot lies on the circle of the centre route even when it names another line, so a test
    // can put a slot on the side line while its place in the world stays near the route.
    return MakeRecord(10, {kRadius * std::cos(angle), 0.f, kRadius * std::sin(angle)},
                      {0, false, resetMs, std::string("post.bdae"), std::string(""), std::string(""),
                       std::string(""), std::string(""), std::string(""), std::string("SFX_PICKUP"),
                       std::string(lineName)});
}

class Slots : public TrackObjectRules {
protected:
    // Race type 8 and the two lines must be in place before a test loads slots, since each slot
    // looks up its line by name while loading. The lines come after the base set-up and are
    // different circles, 10000 and 13000 in radius, so their names can't be swapped unnoticed.
    void SetUp() override {
        TrackObjectRules::SetUp();
        RaceType = 8;
        ASSERT_TRUE(navloop::LoadLines({{"CENTER_ROUTE", navloop::Circle(64, kRadius)},
                                        {"side_customspline", navloop::Circle(16, kRadius + 3000.f)}}));
    }
    // On the route at the angle, heading along it.
    static void Place(LogicCar& car, float angle) {
        car.SetPosition(vector3df(kRadius * std::cos(angle), 0.f, kRadius * std::sin(angle)));
        car.SetNavLine(NavLineManager::kCentreRoute, true);
    }
    // The car drives over slot i's place for a few frames, then away.
    void Drive(SceneObjectType10& slots, RaceCar& car, float angle) {
        // The car stays on the slot for four updates, so a slot that paid out more than once would
        // show in the collected amount. It then moves on by 1.5 radians, about 13600 in a straight
        // line, which is well clear.
        Place(car, angle);
        for (int k = 0; k < 4; ++k) slots.Update(10, car.IsLocalPlayer() ? 16 : 0, &car);
        Place(car, angle + 1.5f);
        slots.Update(10, 16, &car);
    }
};

TEST_F(Slots, ACollectedSlotComesBackOnlyInTheNextLapAfterItsHoldersLap) {
    RaceCar& player = AddCar();
    RaceCar& rival = AddCar();
    player.m_lap = rival.m_lap = 1;
    auto& slots = Load<SceneObjectType10>(10, {SlotRecord(0.2f, -1)});
    EXPECT_EQ(slots.GetSlotLine(0), 0) << "an empty line name is the centre route";
    EXPECT_GE(slots.GetSlotSegment(0), 0);

    Drive(slots, player, 0.2f);
    EXPECT_EQ(slots.GetHolder(0), &player);
    // The record's amount is 0, so the 1 comes from the collection itself and not from the record.
    EXPECT_FLOAT_EQ(player.m_collectedAmount, 1.f);
    // The lead is the best amount minus the next one's as seen by the player: 1 against the
    // rival's 0.
    EXPECT_EQ(Hud.collectLead, 1);
    EXPECT_EQ(Played, std::vector<int32_t>{7}) << "the base plays the player's sound once";

    Drive(slots, rival, 0.2f);
    EXPECT_FLOAT_EQ(rival.m_collectedAmount, 0.f) << "taken for the rest of lap 1";
    slots.ReleaseCarSlots(&player);
    EXPECT_EQ(slots.GetHolder(0), nullptr);
    // The release frees the slot for the lap after the one its holder is in, so a holder in lap 1
    // gives 2.
    EXPECT_EQ(slots.GetSlotLap(0), 2);
    Drive(slots, rival, 0.2f);
    EXPECT_FLOAT_EQ(rival.m_collectedAmount, 0.f) << "a car still in lap 1 cannot take a lap-2 slot";
    rival.m_lap = 2;
    Drive(slots, rival, 0.2f);
    EXPECT_FLOAT_EQ(rival.m_collectedAmount, 1.f);
    EXPECT_EQ(Played, (std::vector<int32_t>{7, 7})) << "a computer car's collection plays the sound itself";
    EXPECT_EQ(Hud.collectLead, 0) << "leader and player both at 1";

    slots.ReleaseCarSlots(&rival);
    // A car in lap 4 of 3 would move the slot on to lap 4, where nobody could take it within the
    // race, so the slot's lap stays at 3.
    rival.m_lap = Laps + 1;
    Drive(slots, rival, 0.2f);
    slots.ReleaseCarSlots(&rival);
    EXPECT_EQ(slots.GetSlotLap(0), 3) << "no release past the race's laps";
}

TEST_F(Slots, TheNearestFreeSlotAndTheDriversQueries) {
    RaceCar& car = AddCar();
    car.m_lap = 1;
    auto& slots = Load<SceneObjectType10>(
        10, {SlotRecord(0.5f, -1), SlotRecord(0.95f, -1), SlotRecord(0.2f, -1, "side_customspline")});
    Place(car, 1.f);
    float distance = 0.f;
    // Heading anticlockwise: the slot at 0.95 lies just behind, the one at 0.5 far behind.
    EXPECT_EQ(slots.FindNearestFreeSlot(&car, distance, false), 1);
    // 0.05 radians on a radius of 10000 is 500. The tolerance of 200 is there because the route is
    // a polygon of 64 points and not a true circle.
    EXPECT_NEAR(distance, 0.05f * kRadius, 0.02f * kRadius);
    EXPECT_EQ(slots.FindNearestFreeSlot(&car, distance, true), -1) << "nothing ahead on the car's line";
    // When no slot qualifies, the distance is still written, so a caller that compares distances
    // never sees the value of an earlier search.
    EXPECT_EQ(distance, FLT_MAX);
    Place(car, 0.3f);
    // From 0.3 the slots at 0.5 and 0.95 are both ahead, some 2000 and 6500 along the route, and
    // the nearer one wins. The slot at 0.2 is out because it belongs to the other line.
    EXPECT_EQ(slots.FindNearestFreeSlot(&car, distance, true), 0);
    EXPECT_EQ(slots.GetSlotLine(2), NavLineManager::ManageInstance()->FindLineByName("side_customspline"));

    InstallSceneObjectManagerHooks();
    // The drivers' queries go to the slots held by the manager, not to the local ones above, so it
    // gets records of its own.
    SceneObjectManager* manager = SceneObjectManager::ManageInstance();
    TrackObjectList records;
    records.emplace_back(SlotRecord(0.5f, -1));
    records.emplace_back(SlotRecord(0.2f, -1, "no_such_line"));
    manager->LoadRecords(records);
    const AIDriverServices& ai = GetAIDriverServices();
    ASSERT_TRUE(ai.slotCount && ai.slot && ai.nearestFreeSlot);
    // The count includes the slot on the missing line. A caller must therefore test the answer of
    // slot() for each index before using what it fills in.
    EXPECT_EQ(ai.slotCount(), 2);
    AISlot slot;
    ASSERT_TRUE(ai.slot(0, slot));
    EXPECT_EQ(slot.lap, 1);
    EXPECT_EQ(slot.line, 0);
    EXPECT_FALSE(ai.slot(1, slot)) << "a slot on a missing line is inactive";
    EXPECT_EQ(ai.nearestFreeSlot(car, distance), 0);
    // Only slots up to the given lap move on: the slot in lap 1 goes to 2, and the second call
    // with 1 finds it already beyond.
    manager->GetSlots()->AdvanceSlotLaps(1);
    EXPECT_EQ(manager->GetSlots()->GetSlotLap(0), 2);
    manager->GetSlots()->AdvanceSlotLaps(1);
    EXPECT_EQ(manager->GetSlots()->GetSlotLap(0), 2) << "slots beyond the lap keep theirs";
    // These hooks live outside the fixture, so the test puts their defaults back itself; left in
    // place, they would still lead later tests to this manager.
    GetAIDriverServices() = AIDriverServices();
    GetTrackSceneHooks() = TrackSceneHooks();
    GetTrackLookHooks() = TrackLookHooks();
    GetRaceCarRaceHooks().lapObject = nullptr;
    GetRaceCarRaceHooks().twoWayTraffic = nullptr;
}

TEST_F(Slots, ShowingTheFreeSlotsUnhidesThoseNotTaken) {
    RaceCar& player = AddCar();
    player.m_lap = 1;
    auto& slots = Load<SceneObjectType10>(10, {SlotRecord(0.2f, -1), SlotRecord(0.6f, -1)});
    Drive(slots, player, 0.2f);
    ASSERT_EQ(slots.GetHolder(0), &player);
    // Both slots are hidden by hand, so a slot visible afterwards can only have been shown by
    // ShowFreeSlots.
    for (int i = 0; i < 2; ++i) slots.GetItem(i)->culled = 1;
    slots.ShowFreeSlots();
    EXPECT_EQ(slots.GetItem(0)->culled, 1) << "a taken slot stays hidden";
    EXPECT_EQ(slots.GetItem(1)->culled, 0);
    slots.ReleaseCarSlots(&player);
    slots.ShowFreeSlots();
    EXPECT_EQ(slots.GetItem(0)->culled, 0) << "released, it shows again";
}

TEST_F(Slots, ASlotOnAMissingLineOrOutsideRaceTypeEightNeverFires) {
    RaceCar& player = AddCar();
    player.m_lap = 1;
    auto& slots = Load<SceneObjectType10>(10, {SlotRecord(0.2f, -1), SlotRecord(0.6f, -1, "no_such_line")});
    // A line name that isn't found doesn't drop the slot. It stays in the list as an inactive
    // instance, which keeps the indices in step with the records.
    EXPECT_FALSE(slots.IsInstanceActive(1));
    Drive(slots, player, 0.6f);
    EXPECT_FLOAT_EQ(player.m_collectedAmount, 0.f);
    float distance = 0.f;
    // At 0.5 the slot at 0.6 would be the nearest ahead, but it is inactive and must not be
    // offered.
    Place(player, 0.5f);
    EXPECT_EQ(slots.FindNearestFreeSlot(&player, distance, true), -1) << "the slot at 0.2 is behind";

    // The slots were loaded under race type 8 and are not loaded again, so the type is looked at
    // during each update and not just once at loading.
    RaceType = 0;
    const int32_t state = slots.GetItem(0)->state;
    Drive(slots, player, 0.2f);
    EXPECT_FLOAT_EQ(player.m_collectedAmount, 0.f);
    EXPECT_EQ(slots.GetItem(0)->state, state) << "the slot's machine stands still";
    EXPECT_TRUE(Played.empty());
}

} // namespace track_object_rules_test
