// The race car's race state on cars built in code: the position flash, the out-of-play rule, the
// nitro levels and their flame flags, wrecks and takedowns, respawns, hits by cars and by traffic,
// and the local player's driving actions (wrong side, drifts, lead, near misses, jumps) with the
// records they feed.
#include "game/race/NavLoopSupport.h"
#include "game/race/RaceStateSupport.h"

#include "race/NetCarStruct.h"
#include "race/RaceCarRandom.h"
#include "track/NavLineManager.h"

#include <gtest/gtest.h>

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_race_state_test {

using namespace racestate;
using zorvik::core::vector3df;

// Used as a heading, half a turn, for traffic that comes head-on, and as the hit angle that counts
// as having run into the other car.
constexpr float kPi = 3.14159265f;

// The player is the first car added, so the first car a test adds after it is the one the checks
// expect as index 1. Tests change the fixture's StateId, Network, RaceType or Protection and then
// call the car directly; no game loop runs in between.
class RaceCarRaceState : public RaceStateFixture {
protected:
    void SetUp() override {
        RaceStateFixture::SetUp();
        Player = &AddCar();
        Player->m_nitroReserve = 0.f;
    }
    // The nav line manager is one shared instance that outlives the fixture, so a route loaded by
    // one test would still be there for the next if it were not cleared here.
    void TearDown() override {
        NavLineManager::ManageInstance()->Clear();
        RaceStateFixture::TearDown();
    }
    // A centre route: a circle of radius 10000 around the origin; the car at angle 0 on it, shifted
    // outward by the offset, on the route.
    void OnRoute(RaceCar& car, float outward) {
        // A failed ASSERT in a helper leaves the helper only, not the test that called it. The car
        // then keeps its old place, and the caller's own checks run on.
        ASSERT_TRUE(navloop::LoadCentreRoute(navloop::Circle(64, 10000.f)));
        car.SetPosition(vector3df(10000.f + outward, 0.f, 0.f));
        car.SetNavLine(NavLineManager::kCentreRoute, true);
    }
    // Set in SetUp, so a derived fixture may use it only after calling the base SetUp.
    RaceCar* Player = nullptr;
};

TEST_F(RaceCarRaceState, PositionFlashStartsOnlyOnAChange) {
    Player->m_racePosition = 1;
    Player->m_positionChangeMs = 0;
    Player->SetRacePosition(1);
    EXPECT_EQ(Player->m_positionChangeMs, 0);
    Player->SetRacePosition(2);
    EXPECT_EQ(Player->m_positionChangeMs, 3000);
    // 1200 stands for a flash under way. A second call with the same position must leave it alone,
    // or code that sets the position each frame would keep restarting it at 3000.
    Player->m_positionChangeMs = 1200;
    Player->SetRacePosition(2);
    EXPECT_EQ(Player->m_positionChangeMs, 1200);
    EXPECT_EQ(Player->m_racePosition, 2);
}

TEST_F(RaceCarRaceState, OutOfPlayRuleAndWrecks) {
    struct Case {
        // ruleA goes to m_ruleValueA and picks the rule. wrecksLeft goes to m_ruleValueB, which
        // under rule 0 falls by one per wreck in state 42 and puts the car out on reaching 0.
        int ruleA, wrecksLeft, state;
        bool outFlag, outAfter;
        int leftAfter;
    } cases[] = {
        {0, 1, 42, false, true, 0},  // elimination by wrecks: the last one puts the car out
        {0, 2, 42, false, false, 1},
        {0, 1, 41, false, false, 1}, // no wreck counts at the start
        {2, 0, 42, false, false, 0}, // rule 2 reads the out flag only
        {2, 0, 42, true, true, 0},
        {1, 1, 42, false, false, 1}, // other rules keep the count
    };
    RaceCar& ai = AddCar();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ruleA << " " << c.wrecksLeft << " " << c.state);
        // One AI car serves all the rows, so each input is written anew; otherwise the count or
        // out flag left by one row would decide the next.
        StateId = c.state;
        ai.m_ruleValueA = c.ruleA;
        ai.m_ruleValueB = c.wrecksLeft;
        ai.m_bOutFlag = c.outFlag;
        ai.CountWreck();
        EXPECT_EQ(ai.m_ruleValueB, c.leftAfter);
        EXPECT_EQ(ai.IsOut(), c.outAfter);
    }
    // The player's own wrecks are counted for the profile; an AI wreck after the player's contact
    // is a takedown record (with the drift flag while the player drifts).
    Player->CountWreck();
    // The six AI wrecks above left neither a count nor a "wreck" record on the player's side, so a
    // single player wreck gives exactly 1. They gave no takedown either, as no contact with the
    // player was set.
    EXPECT_EQ(Player->m_eventCount, 1);
    EXPECT_EQ(Records.count("wreck"), 1);
    EXPECT_EQ(Records.count("takedownRecord"), 0);
    ai.m_lastContact = Player;
    Player->m_flagWord |= DrivingModel::kFlagDrifting;
    Player->m_driftValue = 100;
    ai.CountWreck();
    EXPECT_EQ(Records.count("takedownRecord"), 1);
    // The record names the wrecked car, index 1, and not the player who caused it.
    EXPECT_EQ(Records.lastCar, 1);
    EXPECT_EQ(Records.count("driftTakedown"), 1);
}

TEST_F(RaceCarRaceState, NitroLevelsSetTimersAndFlameFlags) {
    struct Case {
        int before, level;
        // pushMs is the countdown expected after the call: 1000, 2000 and 3000 for levels 0, 1 and
        // 2. dmLevel is the level the driving model then holds, which is the requested one even
        // past the table or below zero.
        int pushMs, dmLevel;
        bool started, intro;
        int idleMs;
    } cases[] = {
        {-1, 0, 1000, 0, true, true, 0},
        {-1, 1, 2000, 1, true, true, 0},
        {2, 2, 3000, 2, false, false, 0},   // no change: the countdown restarts, no flames
        {0, 3, 777, 3, true, true, 0},      // past the table: the countdown stays
        {1, -1, 0, -1, false, false, 555},  // off: both entries zero, idle time kept
        {1, -2, 0, -2, false, false, 555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // RaceCar has an m_nitroLevel of its own, the level shown, which hides the driving model's
        // member of the same name. The qualified name is needed to reach the level that
        // SetNitroLevel compares with.
        Player->DrivingModel::m_nitroLevel = c.before;
        Player->m_nitroTimers.speedThreshold = 50.f;
        // 777, 555 and 9 are values that no level writes, so the checks can tell an entry that was
        // kept from one that was set again. Level 3 keeps 777 but still clears the speed
        // threshold.
        Player->m_nitroTimers.pushMs = 777;
        Player->m_idleTimeMs = 555;
        Player->m_bNitroStarted = false;
        Player->m_bNitroIntroPending = false;
        Player->m_nitroBoostMs = 9;
        Player->SetNitroLevel(c.level);
        EXPECT_EQ(Player->m_nitroTimers.pushMs, c.pushMs);
        EXPECT_FLOAT_EQ(Player->m_nitroTimers.speedThreshold, 0.f);
        EXPECT_EQ(Player->DrivingModel::m_nitroLevel, c.dmLevel);
        EXPECT_EQ(Player->m_bNitroStarted, c.started);
        EXPECT_EQ(Player->m_bNitroIntroPending, c.intro);
        EXPECT_EQ(Player->m_idleTimeMs, c.idleMs);
        // The boost time is checked only where the flames start, since that is the one case where
        // it has to go back to 0.
        if (c.started) EXPECT_EQ(Player->m_nitroBoostMs, 0);
    }
    // Both -1 and -2 turn the nitro off. They differ in the pause look, which -2 switches on and
    // -1 takes back.
    Player->SetNitroLevel(-2);
    EXPECT_TRUE(Player->m_bPauseLook);
    Player->SetNitroLevel(-1);
    EXPECT_FALSE(Player->m_bPauseLook);
    // A network game hears of the player's changes only.
    std::vector<int> sent;
    GetRaceCarRaceHooks().sendNitroLevel = [&](int level) { sent.push_back(level); };
    Network = true;
    Player->SetNitroLevel(1);
    Player->SetNitroLevel(1);
    AddCar().SetNitroLevel(2);
    // Only the step from -1 to 1 is sent. The repeated level 1 is no change, and the level 2
    // belongs to an AI car.
    EXPECT_EQ(sent, std::vector<int>{1});
}

TEST_F(RaceCarRaceState, AiNitroShowsItsLevelOnlyWhenTheFlamesStart) {
    RaceCar& ai = AddCar();
    ai.m_stateTimeMs = 6000;
    ai.m_aiDriver.m_wantedSpeed = 100; // above its speed by more than 15: shown
    // With the loop already running, the time since the last boost decides: 500 is too recent for
    // new flames, while 1000 further down is enough.
    ai.m_bNitroLoopRunning = true;
    ai.m_boostTimeMs = 500;
    ai.SetNitroLevel(1);
    EXPECT_FALSE(ai.m_bNitroStarted); // the loop runs and the last boost was recent
    EXPECT_EQ(ai.m_nitroLevel, -1);
    // The call above stored level 1 in the driving model although no flames started. Without this
    // reset the second call would be no change and could not start them either.
    ai.DrivingModel::m_nitroLevel = -1;
    ai.m_boostTimeMs = 1000;
    ai.SetNitroLevel(1);
    EXPECT_TRUE(ai.m_bNitroStarted);
    EXPECT_EQ(ai.m_nitroLevel, 1);
    // The start sets the boost time back to 0, so while the loop runs a further start has to wait
    // again.
    EXPECT_EQ(ai.m_boostTimeMs, 0);
    EXPECT_TRUE(ai.m_bNitroStopped);
    EXPECT_EQ(ai.GetShownNitroLevel(true), 1);
    ai.m_idleTimeMs = 4001;
    EXPECT_EQ(ai.GetShownNitroLevel(true), 1 /* the driving model's own level */);
}

TEST_F(RaceCarRaceState, CrashOfAnAiCarCausedByThePlayerIsATakedown) {
    RaceCar& ai = AddCar();
    struct Case {
        int kind;
        int state;
        // takedown means the player gets the count, race state 44 is asked for and a respawn place
        // is saved. action3 is the extra award of 1000, given for ramming and crushing but not
        // when the AI car ends in a wall.
        bool takedown, action3;
    } cases[] = {
        {DrivingModel::kHitRammed, 42, true, true},
        {DrivingModel::kHitCrushed, 42, true, true},
        {DrivingModel::kHitWall, 42, true, false},
        {DrivingModel::kHitRammed, 41, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        States.clear();
        Scripts->Reset();
        Player->m_takedownCount = 0;
        // The same AI car crashes in each row. The halt bit and the handled mark left by the row
        // before are removed first, so that the new crash is not taken for the old one.
        ai.m_stateWord = 0;
        ai.m_handledCrash = 0; // a new crash
        ai.m_hitKind = c.kind;
        ai.m_crashState = DrivingModel::kCrashWreck;
        // Marks the crash as the local player's doing; OnHitByCar sets the same flag when the
        // player wrecks a car.
        ai.m_bLocalCaused = true;
        ai.m_respawnMarker = -1;
        StateId = c.state;
        ai.OnRaceEvents(33);
        EXPECT_EQ(Player->m_takedownCount, c.takedown ? 1 : 0);
        EXPECT_EQ(States, c.takedown ? std::vector<int>{44} : std::vector<int>{});
        EXPECT_EQ(Scripts->GetActionTotal(3), c.action3 ? 1000 : 0);
        // The marker leaves -1 only when a respawn place has been saved, which a crash in state 41
        // does not do.
        EXPECT_EQ(ai.m_respawnMarker != -1, c.takedown);
        if (c.takedown) {
            EXPECT_EQ(Player->m_pLastCrashCar, &ai);
            EXPECT_EQ(Player->m_lastOpponentIndex, 1);
        }
        // The driving model halts the car: the crash is handled once.
        EXPECT_TRUE(ai.m_stateWord & DrivingModel::kStateHalted);
        // A second frame finds the same crash still set on the car. It must not count again, or a
        // wreck would pay on each frame until the respawn.
        const int before = Player->m_takedownCount;
        ai.OnRaceEvents(33);
        EXPECT_EQ(Player->m_takedownCount, before);
    }
    // The player's own crash shows the wreck view.
    States.clear();
    Player->m_hitKind = DrivingModel::kHitWall;
    Player->m_crashState = DrivingModel::kCrashWreck;
    Player->OnRaceEvents(33);
    // The player's own wreck asks for state 43, where a takedown asked for 44.
    EXPECT_EQ(States, std::vector<int>{43});
    EXPECT_EQ(Player->m_pLastCrashCar, Player);
    // The AI crashes above did not touch the player's wreck count, so his own crash is the first
    // one in it.
    EXPECT_EQ(Player->m_eventCount, 1);
}

// A spin does not halt the car; its crash is still handled once.
TEST_F(RaceCarRaceState, ASpinCountsOneWreck) {
    RaceCar& ai = AddCar();
    // Five leaves room for the three crashes below, 5 to 4 to 3 to 2, without the count reaching
    // 0, where the car would be out and the later crashes would prove nothing.
    ai.m_ruleValueB = 5;
    ai.RequestCrash(DrivingModel::kCrashSpin, DrivingModel::kHitSpin, nullptr, false);
    ASSERT_EQ(ai.m_hitKind, DrivingModel::kHitSpin);
    // Ten frames of 33 ms are 330 ms, well inside the spin. As the car is not halted, something
    // other than the halt bit has to keep frames 2 to 10 from counting.
    for (int frame = 0; frame < 10; ++frame) ai.OnRaceEvents(33);
    EXPECT_FALSE(ai.m_stateWord & DrivingModel::kStateHalted);
    EXPECT_EQ(ai.m_ruleValueB, 4);
    // The spin ends after two seconds; the next crash counts again.
    for (int frame = 0; frame < 70; ++frame) ai.OnRaceEvents(33);
    // With the ten frames before, 80 frames or 2640 ms have passed, beyond the two seconds of the
    // spin. The hit kind back at 0 shows that the car is ready for another crash.
    EXPECT_EQ(ai.m_hitKind, 0);
    ai.RequestCrash(DrivingModel::kCrashSpin, DrivingModel::kHitSpin, nullptr, false);
    ai.OnRaceEvents(33);
    EXPECT_EQ(ai.m_ruleValueB, 3);
    // A wreck during the spin is a crash of its own.
    ai.RequestCrash(DrivingModel::kCrashWreck, DrivingModel::kHitRammed, nullptr, false);
    // The spin requested just above is still running here, so a crash that merely continues must
    // be told from one of another kind: the count falls once more.
    ai.OnRaceEvents(33);
    EXPECT_EQ(ai.m_ruleValueB, 2);
}

TEST_F(RaceCarRaceState, RespawnGoesBackAlongTheLineOrFromTheSavedRecord) {
    RaceCar& ai = AddCar();
    ASSERT_TRUE(navloop::LoadCentreRoute(navloop::Circle(64, 10000.f)));
    NavLineManager& nav = *NavLineManager::ManageInstance();
    // The distance is measured to the end of the loop, so it falls as the car drives on. A larger
    // value after the respawn therefore means that the car was put back.
    auto along = [&](const RaceCar& car) {
        vector3df p = car.m_position;
        return nav.GetDistanceAlongLine(0, car.m_navPoint, p);
    };
    struct Case {
        const char* what;
        int raceType;
        bool saved;
        float expectedShift; // distance to the loop end grows by this much
    } cases[] = {
        {"3000 back", 0, false, 3000.f},
        {"takedown race: AI cars go 50000 ahead", 5, false, -50000.f},
        {"from the saved place, then back", 0, true, 3000.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceType = c.raceType;
        // Points 20 and 40 of 64 lie almost a third of the loop apart. In the saved case the car
        // stands at 20 and the record says 40, so a respawn that ignored the record would miss the
        // expected place by far more than the tolerance.
        const vector3df start = nav.GetPoint(0, 20);
        const vector3df crashPlace = nav.GetPoint(0, 40);
        ai.SetPosition(c.saved ? start : crashPlace);
        ai.SetNavLine(0, true);
        ai.m_respawnMarker = -1;
        if (c.saved) {
            ai.m_respawnRecord.position = crashPlace;
            ai.m_respawnRecord.line = 0;
            ai.m_respawnRecord.point = 40;
            ai.m_respawnRecord.lap = 2;
            // Any value other than -1 tells the respawn that the record is filled in. Afterwards
            // the marker must be -1 again, so that one record serves one respawn.
            ai.m_respawnMarker = 500;
        }
        // Measured from point 40 in each case, whether that is where the car stands or only what
        // the record holds.
        const float reference = [&] {
            vector3df p = crashPlace;
            return nav.GetDistanceAlongLine(0, 40, p);
        }();
        // The respawn bit is the request that OnRaceEvents acts on. The crash, hit kind and
        // touched car set below are what the respawn has to clear along with it.
        ai.m_stateWord = DrivingModel::kStateRespawn | DrivingModel::kStateHalted;
        ai.m_crashState = DrivingModel::kCrashWreck;
        ai.m_hitKind = DrivingModel::kHitWall;
        ai.AddTouched(Player);
        ai.OnRaceEvents(33);
        const float loop = nav.GetLineLength(0);
        float shift = along(ai) - reference;
        // A respawn across the loop's end makes the plain difference jump by a whole loop. Folding
        // it into half a loop either way gives the short way round.
        if (shift > loop / 2) shift -= loop;
        if (shift < -loop / 2) shift += loop;
        // The expected shift is folded in the same way. The 1.5 loops keep the fmod argument
        // positive, as fmod keeps the sign of its input. With a loop of about 62800, 3000 stays
        // 3000, and 50000 ahead becomes about 12800 back, the same place on the circle.
        const float expected = std::fmod(c.expectedShift + 1.5f * loop, loop) - 0.5f * loop;
        EXPECT_NEAR(shift, expected, 30.f);
        EXPECT_FALSE(ai.m_stateWord & DrivingModel::kStateRespawn);
        EXPECT_FALSE(ai.m_stateWord & DrivingModel::kStateHalted);
        EXPECT_EQ(ai.m_respawnMarker, -1);
        EXPECT_EQ(ai.CountTouched(), 0);
        EXPECT_EQ(ai.m_hitKind, 0);
        // The lap comes back from the record, so a car keeps the lap it was on at the saved place.
        if (c.saved) EXPECT_EQ(ai.m_lap, 2);
    }
}

// A car this device drives that has been over none of the track's floors for 2 s, or has pressed
// its pedals for 3 s without moving 2 m, respawns on the road as a wreck's end puts it back: in a
// network race too, where no crash takes effect. Cars driven by their owners elsewhere, and cars
// outside the running race, are left alone.
TEST_F(RaceCarRaceState, ALostOrStuckCarRespawnsOnTheRoad) {
    ASSERT_TRUE(navloop::LoadCentreRoute(navloop::Circle(64, 10000.f)));
    NavLineManager& nav = *NavLineManager::ManageInstance();
    struct Case {
        const char* what;
        int mode;
        bool network;
        int state;
        // 1966 is chosen so that even one more frame of 33 ms makes 1999, still short of the 2000
        // limit.
        int offTrackMs;  // the model's time off the track's floors
        bool pedals;     // the throttle pressed while the car stands still
        // 3036 ms are 92 frames. The first one only notes the place, so 91 frames or 3003 ms count
        // and pass 3000. 3003 ms are 91 frames, of which 90 or 2970 ms count, and the car stays.
        int stillMs;     // how long the car stands still (33 ms frames, the first finds where it stands)
        bool respawns;
    } cases[] = {
        {"the player off the track for 2 s", LogicCar::kModePlayer, false, 42, 2000, false, 33, true},
        {"just under 2 s", LogicCar::kModePlayer, false, 42, 1966, false, 33, false},
        {"an AI car", LogicCar::kModeAI, false, 42, 2000, false, 33, true},
        {"the player in a network race", LogicCar::kModePlayer, true, 42, 2000, false, 33, true},
        {"the host's AI in a network race", LogicCar::kModeAI, true, 42, 2000, false, 33, true},
        {"a remote player's car follows its owner", LogicCar::kModeRemote, true, 42, 5000, false, 33, false},
        {"a host's AI on a client follows the host", LogicCar::kModeHostAI, true, 42, 5000, false, 33, false},
        {"not before the race runs", LogicCar::kModePlayer, false, 41, 5000, false, 33, false},
        {"stuck with the pedal down for 3 s", LogicCar::kModePlayer, false, 42, 0, true, 3036, true},
        {"an AI car stuck", LogicCar::kModeAI, true, 42, 0, true, 3036, true},
        {"not quite 3 s", LogicCar::kModePlayer, false, 42, 0, true, 3003, false},
        {"standing still off the pedals", LogicCar::kModePlayer, false, 42, 0, false, 6006, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a car of its own in the mode under test. Player is not used in this test
        // once the list has been emptied.
        Cars.clear();
        RaceCar& car = AddCar(c.mode);
        Network = c.network;
        StateId = c.state;
        // The car is put well away from point 40 and 500 below it, so the checks of side offset
        // and height further down hold only if the respawn has moved it.
        car.SetPosition(nav.GetPoint(0, 40) + vector3df(3000.f, -500.f, 0.f));
        car.SetNavLine(0, false);
        car.SetNavPoint(40, false);
        car.m_stateWord = 0;
        car.m_crashState = 0;
        const vector3df lost = car.m_position;
        bool respawned = false;
        for (int ms = 0; ms < c.stillMs && !respawned; ms += 33) {
            // Written before each frame because the driving model, which would keep these values
            // up to date, is not stepped here. The loop ends at the respawn, so the later check
            // sees the time that the respawn itself left.
            car.m_offTrackMs = c.offTrackMs;
            car.m_throttle = c.pedals ? 100.f : 0.f;
            car.OnRaceEvents(33);
            // No driving step runs, so a move of more than 1000 can come only from the respawn.
            respawned = car.m_position.getDistanceFrom(lost) > 1000.f;
        }
        EXPECT_EQ(respawned, c.respawns);
        // The request must be gone again whether or not the car was moved; if it stayed set, the
        // next frame would respawn the car once more.
        EXPECT_FALSE(car.m_stateWord & DrivingModel::kStateRespawn);
        if (!c.respawns) continue;
        // Back on the road up to 30 m before the lost place (the wreck's respawn), no wreck counted.
        vector3df p = car.m_position;
        EXPECT_LT(std::fabs(nav.GetLateralOffset(0, car.m_navPoint, p)), 1600.f);
        EXPECT_NEAR(p.Y, nav.GetPoint(0, car.m_navPoint).Y, 1.f);
        vector3df from = nav.GetPoint(0, 40);
        // The distance runs down towards the loop's end, so a positive difference lies behind the
        // lost place. 3100 leaves a little room over the 3000 units, or 30 m, of the respawn.
        const float back = nav.GetDistanceAlongLine(0, car.m_navPoint, p) - nav.GetDistanceAlongLine(0, 40, from);
        EXPECT_GT(back, 0.f);
        EXPECT_LT(back, 3100.f);
        EXPECT_EQ(car.m_offTrackMs, 0);
        EXPECT_EQ(Records.count("wreck"), 0);
    }
}

// In a network race the respawned car's new place reaches the peers as a wreck's reset does:
// the local car publishes it, and the peer's copy of the car jumps there.
TEST_F(RaceCarRaceState, TheRespawnOfALostCarReachesThePeers) {
    ASSERT_TRUE(navloop::LoadCentreRoute(navloop::Circle(64, 10000.f)));
    NavLineManager& nav = *NavLineManager::ManageInstance();
    Network = true;
    Player->SetPosition(nav.GetPoint(0, 40) + vector3df(0.f, -3000.f, 0.f));
    Player->SetNavLine(0, false);
    Player->SetNavPoint(40, false);
    RaceCar& peer = AddCar(LogicCar::kModeRemote);
    peer.SetPosition(Player->m_position);
    NetCarStruct s;
    Player->WriteNetCarStruct(&s);
    // This first state settles the peer's copy at the lost place. Only then is the next one a
    // large change, which the peer has to tell from normal movement.
    peer.ApplyNetCarState(&s);
    // Exactly the limit, which is already enough for a respawn in the next frame.
    Player->m_offTrackMs = RaceCar::kLostCarMs;
    Player->OnRaceEvents(33);
    const vector3df road = Player->m_position;
    // Makes sure that the new place is far from point 40; with a small move the peer's jump below
    // could not be told from an easing.
    ASSERT_GT(road.getDistanceFrom(nav.GetPoint(0, 40)), 2000.f);
    Player->WriteNetCarStruct(&s);
    EXPECT_FLOAT_EQ(s.m_car[NetCarStruct::kPosX].Get(), road.X);
    EXPECT_FLOAT_EQ(s.m_car[NetCarStruct::kPosY].Get(), road.Y);
    EXPECT_FLOAT_EQ(s.m_car[NetCarStruct::kPosZ].Get(), road.Z);
    peer.ApplyNetCarState(&s);
    EXPECT_EQ(peer.m_netCorrectionMs, 600) << "a jump, not an easing";
    peer.FrameStep(33);
    // One 33 ms step is enough to stand at the new place. An easing spread over many frames would
    // still have a good part of the way to go.
    EXPECT_LT(peer.m_position.getDistanceFrom(road), 1.f);
}

TEST_F(RaceCarRaceState, HitsByCarsFollowProtectionAndNitro) {
    RaceCar& ai = AddCar();
    struct Case {
        const char* what;
        bool groundFlag, sceneProtection, boosted;
        int nitroLevel, pushMs;
        // The threshold is compared with the struck car's speed, set to 100 below. 120 lets the
        // nitro push wreck it and 60 does not; with the push time at 0 even 120 has no effect.
        float threshold;
        int crashState;
        bool action2;
    } cases[] = {
        {"plain contact", false, false, false, -1, 0, 0.f, 0, false},
        {"protected by the ground", true, false, false, -1, 0, 0.f, DrivingModel::kCrashHit, true},
        {"protected by the scene", false, true, false, -1, 0, 0.f, DrivingModel::kCrashHit, true},
        {"shown nitro level 2", false, false, false, 2, 0, 0.f, DrivingModel::kCrashWreck, true},
        {"nitro push below the threshold", false, false, true, 1, 500, 120.f, DrivingModel::kCrashWreck, true},
        {"nitro push, other too fast", false, false, true, 1, 500, 60.f, 0, false},
        {"nitro push over", false, false, true, 1, 0, 120.f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scripts->Reset();
        ai.m_crashState = 0;
        ai.m_hitKind = 0;
        Player->m_groundType = c.groundFlag ? 1 : 0;
        Protection = c.sceneProtection;
        Player->DrivingModel::m_nitroLevel = c.nitroLevel;
        Player->m_flagWord = c.boosted ? DrivingModel::kFlagSpeedBoost : 0u;
        Player->m_nitroTimers.pushMs = c.pushMs;
        Player->m_nitroTimers.speedThreshold = c.threshold;
        SetCarSpeed(ai, 100.f);
        // The argument is the car that suffers: the player's protection and nitro decide, and the
        // AI car takes the crash.
        Player->OnHitByCar(&ai);
        EXPECT_EQ(ai.m_crashState, c.crashState);
        EXPECT_EQ(Scripts->GetActionTotal(2), c.action2 ? 500 : 0);
        if (c.crashState) EXPECT_TRUE(ai.m_bLocalCaused);
    }
    // Each contact is recorded, also those without a crash, so the count equals the number of
    // rows.
    EXPECT_EQ(Records.count("contact"), static_cast<int>(std::size(cases)));
    // A hard contact is recorded at most every 750 ms.
    Player->m_impactSpeed = 70.f;
    // Just past the 750 ms gap. The first hit is recorded and sets the time to 0, so the second,
    // straight after it, falls inside the gap.
    Player->m_raceTimeMs = 751;
    Player->OnHitByCar(&ai);
    Player->OnHitByCar(&ai);
    EXPECT_EQ(Records.count("hit"), 1);
    EXPECT_EQ(Player->m_raceTimeMs, 0);
    // The AI's hit on the player gives no award.
    Scripts->Reset();
    ai.OnHitByCar(Player);
    EXPECT_EQ(Scripts->GetActionTotalSum(), 0);
}

TEST_F(RaceCarRaceState, HitsByTrafficDecisionTable) {
    RaceCar& ai = AddCar();
    struct Case {
        const char* what;
        bool player, protectedGround, ranInto;
        float impact;
        // Level 2 protects the player from the spin of a heavy impact and lets him knock traffic
        // away on plain contact.
        int nitroLevel;
        int despawnBefore;
        // Without nitro or protection the speeds decide: 100 against 50 knocks the traffic car
        // away, as exactly double is enough, and 99 does not.
        float ownSpeed, trafficSpeed;
        bool scrape;
        bool knocked, spin;
        // Action 2 is worth 500 and action 4 is worth 250. An AI car may knock traffic away as
        // well, but gets no award for it.
        int action; // 0 none
    } cases[] = {
        {"protected player", true, true, false, 0, -1, 0, 50, 50, false, true, false, 2},
        {"heavy impact, player without nitro 2", true, false, true, 250, -1, 0, 50, 50, false, true, true, 0},
        {"heavy impact, player at nitro 2", true, false, true, 250, 2, 0, 50, 50, false, true, false, 4},
        {"heavy impact, AI car", false, false, true, 250, -1, 0, 50, 50, false, true, true, 0},
        {"impact 200 is not heavy", true, false, true, 200, -1, 0, 50, 50, false, false, false, 0},
        {"already leaving", true, false, false, 0, 2, 1200, 50, 50, false, false, false, 0},
        {"player at nitro 2", true, false, false, 0, 2, 0, 50, 50, false, true, false, 2},
        {"twice the speed", true, false, false, 0, -1, 0, 100, 50, false, true, false, 4},
        {"below twice the speed", true, false, false, 0, -1, 0, 99, 50, false, false, false, 0},
        {"scraping traffic", true, false, false, 0, -1, 0, 10, 50, true, true, false, 4},
        {"AI twice the speed: no award", false, false, false, 0, -1, 0, 100, 50, false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Traffic.clear();
        TrafficDouble& t = AddTraffic();
        // A time already running means that the traffic car is on its way out, and a second hit
        // must not knock it away again.
        t.despawnMs = c.despawnBefore;
        t.m_stateWord = c.scrape ? DrivingModel::kStateWallScrape : 0u;
        t.SetSpeed(c.trafficSpeed);
        RaceCar& r = c.player ? *Player : ai;
        Scripts->Reset();
        r.m_crashState = 0;
        r.m_groundType = c.protectedGround ? 1 : 0;
        r.DrivingModel::m_nitroLevel = c.nitroLevel;
        SetCarSpeed(r, c.ownSpeed);
        r.m_impactSpeed = c.impact;
        // Running into the car takes all three: a hit timer still running, this traffic car's
        // index among the hit ids, and an angle that points ahead. With -1 and a timer of 0 no
        // such hit is on record.
        r.m_hitTimerMs = c.ranInto ? 100 : 0;
        r.m_hitIds[0] = c.ranInto ? t.m_drivenIndex : -1;
        r.m_hitAngles[0] = kPi; // head-on: ran into it
        r.OnHitByTraffic(&t);
        EXPECT_EQ(t.despawnCalls, c.knocked ? 1 : 0);
        EXPECT_EQ(r.m_crashState == DrivingModel::kCrashSpin, c.spin);
        // The sum covers all the actions, so an award under some other number would show as well.
        EXPECT_EQ(Scripts->GetActionTotalSum(), c.action == 2 ? 500 : c.action == 4 ? 250 : 0);
    }
    // The player's earlier touch of the traffic car is handed to the AI car that crashes into it.
    Traffic.clear();
    TrafficDouble& t = AddTraffic();
    t.AddTouched(Player);
    ai.ClearTouched();
    // The hit angle is not set here: the last row of the table wrote the head-on angle to this
    // same AI car. With the impact of 300 this makes a heavy crash into the traffic.
    ai.m_hitTimerMs = 100;
    ai.m_hitIds[0] = t.m_drivenIndex;
    ai.m_impactSpeed = 300.f;
    ai.OnHitByTraffic(&t);
    EXPECT_TRUE(ai.IsTouched(Player));
    // A call without a traffic car has to return quietly; there is nothing further to check.
    Player->OnHitByTraffic(nullptr);
}

class RaceCarDrivingActions : public RaceCarRaceState {
protected:
    void SetUp() override {
        RaceCarRaceState::SetUp();
        // Long enough after a crash for the driving actions to count. At 1000 the near misses are
        // still refused, as one of the tests below shows.
        Player->m_sinceCrashMs = 5000;
    }
};

TEST_F(RaceCarDrivingActions, WrongSideNeedsMoreThan100AndKeepsTheCarry) {
    // The side that is the wrong one without two-way traffic.
    OnRoute(*Player, 300.f);
    // Which side of the circle gives a negative offset depends on the direction of the route, so
    // it is measured and the car is moved to the other side if needed.
    const float lateral = NavLineManager::ManageInstance()->GetLateralOffset(0, Player->m_navPoint, Player->m_position);
    if (lateral > 0.f) OnRoute(*Player, -300.f);
    ASSERT_LT(NavLineManager::ManageInstance()->GetLateralOffset(0, Player->m_navPoint, Player->m_position), -100.f);
    // Exactly 100 is not enough: ten steps of 500 ms bring neither time nor nitro, while 101
    // starts the timer.
    SetCarSpeed(*Player, 100.f);
    for (int i = 0; i < 10; ++i) Player->UpdateDrivingActions(500);
    EXPECT_EQ(Player->m_actionTimerMs, 0);
    EXPECT_FLOAT_EQ(Player->m_nitroReserve, 0.f);
    SetCarSpeed(*Player, 101.f);
    const float reserves[] = {0, 0, 0, 0, 1, 1, 1, 2};
    // 2000 does not pay yet. The fifth step reaches 2500, pays 1 and takes off 1550, which leaves
    // 950. The eighth reaches 2450, pays again and leaves 900.
    const int timers[] = {500, 1000, 1500, 2000, 950, 1450, 1950, 900};
    for (int i = 0; i < 8; ++i) {
        Player->UpdateDrivingActions(500);
        EXPECT_FLOAT_EQ(Player->m_nitroReserve, reserves[i]) << i;
        EXPECT_EQ(Player->m_actionTimerMs, timers[i]) << i;
    }
    EXPECT_EQ(Scripts->GetMessageLine(0), " ");
    // With two-way traffic this side is the right one.
    GetRaceCarRaceHooks().twoWayTraffic = [] { return true; };
    Player->UpdateDrivingActions(500);
    EXPECT_EQ(Player->m_actionTimerMs, 0);
    // Only while racing.
    GetRaceCarRaceHooks().twoWayTraffic = nullptr;
    // The wrong side is in force again, so the timer would go to 500 if the race state were not
    // checked.
    StateId = 41;
    Player->UpdateDrivingActions(500);
    EXPECT_EQ(Player->m_actionTimerMs, 0);
}

TEST_F(RaceCarDrivingActions, DriftPaysWithCarriesAndCheersOncePast500) {
    Player->m_flagWord = DrivingModel::kFlagDrifting;
    Player->m_driftValue = 0;
    // Carries: 0.5 m a frame gives 2.5 of amount and 0.05 of bonus.
    for (int i = 1; i <= 4; ++i) {
        // The record is the distance of the whole drift so far, and each update pays for its
        // growth since the last one.
        Player->m_actionRecordA = 0.5f * static_cast<float>(i);
        Player->UpdateDrivingActions(33);
    }
    // The frames pay 2, 3, 2 and 3, because the half left over is carried into the next frame. If
    // it were dropped, the total would be 8.
    EXPECT_EQ(Scripts->GetActionTotal(17), 10);
    EXPECT_NEAR(Player->m_actionVec[1], 0.f, 1e-4f);
    // Four times 0.05 of bonus is still below a whole unit, so it is all kept as carry.
    EXPECT_NEAR(Player->m_actionVec[2], 0.2f, 1e-4f);
    EXPECT_TRUE(Sounds.empty());

    // The cheer: a draw of the second generator below 0.8, once per drift, only past 500 m.
    auto drawFor = [](uint32_t seed) {
        RaceCarRandom::SetSeed(seed);
        return static_cast<float>(RaceCarRandom::DrawSecond()) / 65535.f;
    };
    uint32_t cheerSeed = 0, quietSeed = 0;
    for (uint32_t k = 1; k < 64 && (!cheerSeed || !quietSeed); ++k) {
        // The factor changes both the high and the low bits of the seed, and up to k = 63 the
        // product fits in 32 bits. As k starts at 1 no seed is 0, which leaves 0 free to mean "not
        // found".
        const uint32_t s = k * 0x04000001u;
        (drawFor(s) < 0.8f ? cheerSeed : quietSeed) = s;
    }
    ASSERT_TRUE(cheerSeed && quietSeed);
    struct Case {
        float distance;
        uint32_t seed;
        bool cheer;
    } cases[] = {{500.f, cheerSeed, false}, {500.5f, cheerSeed, true}, {501.f, quietSeed, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Sounds.clear();
        Player->m_flagWord = 0;
        Player->UpdateDrivingActions(33); // no drift: the cheer may play again
        Player->m_flagWord = DrivingModel::kFlagDrifting;
        // Set right before the update, so that its draw is the very one that drawFor tried for
        // this seed.
        RaceCarRandom::SetSeed(c.seed);
        Player->m_actionRecordA = c.distance;
        Player->UpdateDrivingActions(33);
        EXPECT_EQ(Sounds, c.cheer ? std::vector<int>{197} : std::vector<int>{});
        // Passing 500 uses up the drift's one chance, whether the draw brings the cheer or not.
        EXPECT_EQ(Player->m_bActionRecordFlag, c.distance <= 500.f);
    }
    // Once per drift.
    Sounds.clear();
    // The last row drew the quiet seed at 501. A seed that would cheer changes nothing now,
    // because the same drift is not drawn again.
    RaceCarRandom::SetSeed(cheerSeed);
    Player->m_actionRecordA = 700.f;
    Player->UpdateDrivingActions(33);
    EXPECT_TRUE(Sounds.empty());
}

TEST_F(RaceCarDrivingActions, LeadAwardsWhileTheLeadCounterRuns) {
    Player->m_racePosition = 1;
    Player->m_lap = 1;
    Player->UpdateDrivingActions(33);
    EXPECT_EQ(Scripts->GetActionTotalSum(), 0);
    LeadCounter = 1;
    Player->UpdateDrivingActions(33);
    Player->UpdateDrivingActions(33);
    EXPECT_EQ(Scripts->GetActionTotal(9), 1000); // once per race
    EXPECT_EQ(Scripts->GetActionTotal(10), 0);
    Player->m_lap = 2;
    Player->UpdateDrivingActions(33);
    Player->UpdateDrivingActions(33);
    // Two updates on lap 2 pay action 10 once. On lap 3 the player is second, so the total stays
    // at 1000.
    EXPECT_EQ(Scripts->GetActionTotal(10), 1000);
    Player->m_racePosition = 2;
    Player->m_lap = 3;
    Player->UpdateDrivingActions(33);
    EXPECT_EQ(Scripts->GetActionTotal(10), 1000);
}

TEST_F(RaceCarDrivingActions, NearMissesScoreOnceWhenTheCarIsLeftBehind) {
    SetCarSpeed(*Player, 150.f);
    struct Case {
        const char* what;
        // At the player's 150, traffic at 90 is passed 60 faster and pays, while traffic at 120 is
        // passed only 30 faster and does not.
        float trafficYaw, trafficSpeed;
        int action; // 14 head-on, 15 fast, 0 none
    } cases[] = {
        {"head-on", kPi, 100.f, 14},
        {"overtaking fast", 0.f, 90.f, 15},
        {"overtaking slowly", 0.f, 120.f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Traffic.clear();
        Scripts->Reset();
        TrafficDouble& t = AddTraffic();
        vector3df angles(0.f, c.trafficYaw, 0.f);
        t.WrapAngles(angles, true);
        t.SetSpeed(c.trafficSpeed);
        // The car comes near at 250 and 200 and is not yet left behind at 400; 460 scores the
        // pass. Coming near again and leaving to 600 must not score the same car twice.
        const float distances[] = {500.f, 250.f, 200.f, 400.f, 460.f, 200.f, 600.f};
        const int totals[] = {0, 0, 0, 0, 1, 1, 1};
        for (int i = 0; i < 7; ++i) {
            t.SetPosition(vector3df(distances[i], 0.f, 0.f));
            Player->UpdateNearMisses();
            const int paid = c.action == 14 ? 250 : c.action == 15 ? 150 : 0;
            EXPECT_EQ(Scripts->GetActionTotalSum(), totals[i] * paid) << i;
        }
        // The car is marked as scored even when the pass was too slow to pay.
        EXPECT_TRUE(t.scored);
    }
    // Slow or just crashed: every flag cleared, nothing scored.
    Traffic.clear();
    TrafficDouble& t = AddTraffic();
    t.SetPosition(vector3df(200.f, 0.f, 0.f));
    Player->UpdateNearMisses();
    EXPECT_TRUE(Player->m_actionTrafficFlags[2][0]);
    Player->m_sinceCrashMs = 1000;
    Player->UpdateNearMisses();
    EXPECT_FALSE(Player->m_actionTrafficFlags[2][0]);
    // Seven traffic cars are scored; the eighth is not.
    Player->m_sinceCrashMs = 5000;
    Traffic.clear();
    for (int i = 0; i < 8; ++i) AddTraffic().SetPosition(vector3df(200.f, 0.f, 5000.f));
    Traffic[7]->SetPosition(vector3df(200.f, 0.f, 0.f));
    Player->UpdateNearMisses();
    // From 200 to 600 would be a complete pass for a car that is watched. The eighth one, index 7,
    // stays unscored, while the seven before it stand far off.
    Traffic[7]->SetPosition(vector3df(600.f, 0.f, 0.f));
    Player->UpdateNearMisses();
    EXPECT_FALSE(Traffic[7]->scored);
}

TEST_F(RaceCarDrivingActions, JumpsPayFrom30MetresAndTheLongJumpNeedsNitroAtTakeOff) {
    struct Case {
        const char* what;
        // Positions are in units of 100 to the metre, hence the factor of 100 below.
        float metres;
        bool nitroAtTakeOff;
        bool jumpPaid, longJump;
    } cases[] = {
        {"short hop", 25.f, true, false, false},
        {"jump", 60.f, true, true, false},
        {"long without nitro", 120.f, false, true, false},
        {"long with nitro", 120.f, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scripts->Reset();
        Player->m_actionScore = 0.f;
        Player->SetPosition(vector3df(0.f, 0.f, 0.f));
        Player->DrivingModel::m_nitroLevel = c.nitroAtTakeOff ? 0 : -1;
        Player->m_flagWord = c.nitroAtTakeOff ? DrivingModel::kFlagSpeedBoost : 0u;
        Player->UpdateJump(); // on the ground: the take-off place
        // The nitro goes off once the car is in the air, so the long jump can be paid only if the
        // state at take-off was remembered.
        Player->DrivingModel::m_nitroLevel = -1;
        Player->m_flagWord = DrivingModel::kFlagAirborne;
        for (float f : {0.5f, 1.f}) {
            // The height of 200 turns 60 m into 60.03 at most, well inside the tolerance of the
            // score check.
            Player->SetPosition(vector3df(0.f, 200.f, c.metres * 100.f * f));
            Player->UpdateJump();
        }
        Player->m_flagWord = 0;
        // The first update without the airborne flag is the landing.
        Player->UpdateJump();
        EXPECT_EQ(Scripts->GetActionTotal(13) > 0, c.jumpPaid);
        EXPECT_EQ(Scripts->GetActionTotal(12), c.longJump ? 20 : 0);
        EXPECT_NEAR(Player->m_actionScore, c.jumpPaid ? c.metres : 0.f, 0.1f);
    }
}

TEST_F(RaceCarDrivingActions, RecordsMeasureDriftAndAirDistances) {
    StateId = 42;
    Player->SetPosition(vector3df(0.f, 0.f, 0.f));
    Player->UpdateRecords(); // the origin counts as no previous place
    Player->SetPosition(vector3df(1000.f, 0.f, 0.f));
    Player->m_flagWord = DrivingModel::kFlagDrifting | DrivingModel::kFlagAirborne;
    Player->m_driftValue = 0;
    Player->UpdateRecords();
    // The first real place only serves as the start; the 1000 units from the origin are not
    // counted.
    EXPECT_FLOAT_EQ(Player->m_actionRecordA, 0.f);
    Player->SetPosition(vector3df(3000.f, 0.f, 0.f));
    Player->UpdateRecords();
    // From 1000 to 3000 are 2000 units, or 20 m.
    EXPECT_FLOAT_EQ(Player->m_actionRecordA, 20.f);
    EXPECT_FLOAT_EQ(Player->m_actionRecordB, 20.f);
    EXPECT_FLOAT_EQ(Player->m_actionRecordC, 20.f);
    Player->m_flagWord = 0;
    Player->SetPosition(vector3df(3500.f, 0.f, 0.f));
    Player->UpdateRecords();
    EXPECT_FLOAT_EQ(Records.bestDrift, 20.f);
    EXPECT_FLOAT_EQ(Records.bestAir, 20.f);
    // The end of the drift hands its 20 m to the best value and clears this record, while the
    // second one keeps them. The 500 units of the last move are not added.
    EXPECT_FLOAT_EQ(Player->m_actionRecordA, 0.f);
    EXPECT_FLOAT_EQ(Player->m_actionRecordB, 20.f);
    // A car a lap behind that is further along its lap is lapped.
    RaceCar& ai = AddCar();
    Player->m_lap = 3;
    Player->m_lapDistance = 100.f;
    ai.m_lap = 2;
    ai.m_lapDistance = 5000.f;
    Player->UpdateRecords();
    EXPECT_EQ(Records.count("lapped"), 1);
}

TEST_F(RaceCarRaceState, LapHookRecordsTheLapTimes) {
    int now = 0;
    Chronometer::SetClock([&] { return now; });
    Player->m_chrono.Start();
    now = 61234;
    Player->m_lap = 1;
    Player->m_racePosition = 2;
    Player->OnLapCompleted();
    EXPECT_EQ(Player->m_chrono.m_lastLapMs, 61234);
    EXPECT_EQ(Records.lastLap, 61234);
    EXPECT_EQ(Records.positions[1], 2);
    // 61234 ms are one minute, one second and 234 thousandths.
    EXPECT_EQ(Scripts->m_lapText, "01:01.234");
    now = 100000;
    Player->OnLapCompleted();
    // A lap is timed from the end of the one before, so the second takes 38766 ms and not 100000.
    EXPECT_EQ(Player->m_chrono.m_lastLapMs, 100000 - 61234);
    // Nothing at the start and in the outro.
    StateId = 41;
    now = 120000;
    Player->OnLapCompleted();
    EXPECT_EQ(Player->m_chrono.m_lastLapMs, 100000 - 61234);
    // The clock refers to the local variable now, so it must be taken back before the test
    // returns.
    Chronometer::SetClock(nullptr);
}

TEST_F(RaceCarRaceState, QueriesCloseProtectedAndRankImage) {
    RaceCar& ai = AddCar();
    ASSERT_TRUE(navloop::LoadCentreRoute(navloop::Circle(64, 10000.f)));
    Player->SetPosition(vector3df(10000.f, 0.f, 0.f));
    Player->SetNavLine(0, true);
    struct Case {
        // At this point of the circle the route runs along Z. 200 along it is close and 300 is
        // not; across it, 400 is close and 600 is not.
        vector3df at;
        bool close;
    } cases[] = {{{10000.f, 0.f, 200.f}, true}, {{10400.f, 0.f, 0.f}, true}, {{10600.f, 0.f, 0.f}, false},
                 {{10000.f, 0.f, 300.f}, false}};
    for (const Case& c : cases) {
        ai.SetPosition(c.at);
        ai.SetNavLine(0, true);
        EXPECT_EQ(Player->IsCloseTo(&ai), c.close) << c.at.X << " " << c.at.Z;
    }
    EXPECT_FALSE(Player->IsCloseTo(nullptr));
    EXPECT_FALSE(Player->IsProtected());
    Player->m_groundType = 1;
    EXPECT_TRUE(Player->IsProtected());
    ai.m_groundType = 1;
    // The same ground that protects the player does nothing for an AI car.
    EXPECT_FALSE(ai.IsProtected());
    // The ground protection is taken away first, so that only the scene's can give the next
    // answer.
    Player->m_groundType = 0;
    Protection = true;
    EXPECT_TRUE(Player->IsProtected());
    EXPECT_EQ(Player->GetRankImage(), nullptr);
    int asked = 0;
    // The hook also returns no image, so the position it was asked for is what shows that it was
    // called.
    GetRaceCarRaceHooks().rankImage = [&](int position) -> zorvik::video::ITexture* {
        asked = position;
        return nullptr;
    };
    Player->m_racePosition = 4;
    Player->GetRankImage();
    EXPECT_EQ(asked, 4);
}

} // namespace race_car_race_state_test
