// The AI driver and its behaviour machine on race cars built in code around a circular centre
// route: target speeds, pedal bits and nitro, the obstacle memory, narrowing-only steering, lane
// choice with traffic, the switch rules, the decision walk and the overtake sound.
#include "game/race/NavLoopSupport.h"
#include "game/race/RaceStateSupport.h"

#include "race/CarPackFormat.h"
#include "race/PlayerControl.h"
#include "track/AIBehaviour.h"
#include "track/AIDriver.h"
#include "track/NavLineManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace ai_driver_test {

using namespace racestate;
using zorvik::core::vector3df;

constexpr float kRadius = 10000.f;

class AIDriverFixture : public RaceStateFixture {
protected:
    void SetUp() override {
        RaceStateFixture::SetUp();
        GetAIDriverServices() = AIDriverServices();
        GetAIDriverServices().stateKind = [this] { return Kind; };
        GetAIDriverServices().playRandomVariant = [this](int id) { Sounds.push_back(id); };
        ASSERT_TRUE(navloop::LoadCentreRoute(navloop::Circle(64, kRadius)));
        OpenAllLanes();
        AIBehaviour::SetRandomState(0);
        AIDriver::SetRandomState(0);
        for (int32_t& c : AIBehaviour::s_counters) c = 0;
        AIBehaviour::s_bCountersCleared = true;
        AIBehaviour::s_soundCooldownMs = 0;
        Player = &AddCar();
    }
    void TearDown() override {
        GetAIDriverServices() = AIDriverServices();
        NavLineManager::ManageInstance()->Clear();
        RaceStateFixture::TearDown();
    }
    static void OpenAllLanes() {
        NavLine* line = NavLineManager::ManageInstance()->GetLine(0);
        for (auto& lane : line->lanes)
            for (NavLanePoint& p : lane) p.free = 1;
    }
    static void CloseLane(int lane) {
        for (NavLanePoint& p : NavLineManager::ManageInstance()->GetLine(0)->lanes[lane]) p.free = 0;
    }
    // On the route near angle 0 (heading +z), `along` units ahead, `outward` units outside it.
    static void Place(LogicCar& car, float along, float outward) {
        const float a = along / kRadius;
        car.SetPosition(vector3df((kRadius + outward) * std::cos(a), 0.f, (kRadius + outward) * std::sin(a)));
        car.SetNavLine(NavLineManager::kCentreRoute, true);
    }
    // The car's progress for distances with laps: `ahead` units in front of the player.
    void Progress(RaceCar& car, float ahead) {
        car.m_lap = Player->m_lap;
        car.m_lapDistance = 30000.f - ahead;
        Player->m_lapDistance = 30000.f;
    }
    RaceCar& Ai(int behaviour) {
        RaceCar& car = AddCar(LogicCar::kModeAI);
        car.m_aiDriver.m_behaviourIndex = behaviour;
        return car;
    }

    int Kind = 2;
    RaceCar* Player = nullptr;
    std::vector<int> Sounds;
};

// ---- target speed ----

TEST_F(AIDriverFixture, TargetSpeedFollowsTheRankTablesLapFactorsAndRaceTypes) {
    struct Row {
        int behaviour, raceType, position, lap;
        float ahead, expected;
    } rows[] = {
        // Columns around the thresholds of the other race types (10000, -20000).
        {AIBHV_RANKSPEED, 0, 2, 1, 10000.f, 0.95f * 0.94f * 200.f},
        {AIBHV_RANKSPEED, 0, 2, 1, 10001.f, 0.82f * 0.94f * 200.f},
        {AIBHV_RANKSPEED, 0, 2, 1, -20000.f, 1.05f * 0.94f * 200.f},
        {AIBHV_RANKSPEED, 0, 2, 1, -20001.f, 1.04f * 0.94f * 200.f},
        // Race type 3 (20000, -34000), 4 (20000, -15000), 5 (25000, -10000).
        {AIBHV_RANKSPEED_DUEL, 3, 3, 0, 20000.f, 0.96f * 0.97f * 200.f},
        {AIBHV_RANKSPEED_DUEL, 3, 3, 0, -34001.f, 1.1f * 0.97f * 200.f},
        {AIBHV_RANKSPEED_UNDERPRESSURE, 4, 4, 2, -15000.f, 1.75f * 0.92f * 200.f},
        {AIBHV_RANKSPEED_UNDERPRESSURE, 4, 4, 2, 20001.f, 0.32f * 0.92f * 200.f},
        {AIBHV_RANKSPEED_BEATEMALL, 5, 5, 5, 25000.f, 0.84f * 0.92f * 200.f},
        {AIBHV_RANKSPEED_BEATEMALL, 5, 5, 5, -10001.f, 1.92f * 0.92f * 200.f},
        // The two 0.0 entries: row 1, behind, of tables 3 and 9.
        {AIBHV_RANKSPEED, 0, 1, 1, -100.f, 0.f},
        {AIBHV_RANKSPEED_START_COLLETOR, 8, 1, 1, -100.f, 0.f},
        // Positions outside 1-6 are held to them; lap -1 has factor 1.
        {AIBHV_RANKSPEED_LASTMAN, 1, 0, -1, 500.f, 0.97f * 200.f},
        {AIBHV_RANKSPEED_LASTMAN, 1, 9, -1, 500.f, 0.89f * 200.f},
        // Other behaviours.
        {AIBHV_CAUTIOUS, 0, 3, 1, 500.f, 0.6f * 200.f},
        {AIBHV_COLLECTOR, 0, 3, 1, 500.f, 0.75f * 200.f},
        {AIBHV_GODLIKE, 0, 3, 1, 500.f, 300.f},
        {AIBHV_MAXSPEED, 0, 3, 1, 500.f, 200.f},
        {AIBHV_DEFENSIVE, 0, 3, 1, 500.f, 0.94f * 200.f},
        {AIBHV_USENITRO, 0, 3, 2, 500.f, 0.92f * 200.f + 100.f},
        // Chase: the player's reference is 0.75 x its maximum (it stands still).
        {AIBHV_HUNTER, 0, 3, 1, 5000.f, 0.75f * 240.f * 0.95f},
        {AIBHV_AGGRESSIVE, 0, 3, 1, 5000.f, 0.75f * 240.f * 0.9f},
        {AIBHV_HUNTER, 0, 3, 1, -5000.f, 0.75f * 240.f + 85.f},
        {AIBHV_AGGRESSIVE, 0, 3, 1, -5000.f, 0.75f * 240.f + 200.f},
    };
    Player->m_topSpeed = 240;
    Place(*Player, 0.f, 0.f);
    RaceCar& car = Ai(0);
    Place(car, 0.f, -3000.f); // far from the player's place: never close
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "behaviour " << row.behaviour << " position " << row.position << " d "
                                        << row.ahead);
        RaceType = row.raceType;
        car.m_aiDriver.m_behaviourIndex = row.behaviour;
        car.m_racePosition = row.position;
        Progress(car, row.ahead);
        car.m_lap = row.lap;
        Player->m_lap = row.lap;
        EXPECT_NEAR(car.m_aiDriver.ComputeTargetSpeed(200.f), row.expected, 1e-3f);
    }
}

TEST_F(AIDriverFixture, ThePlayersOwnDriverUsesFactorOneAndTheBoostCutsEveryTarget) {
    Place(*Player, 0.f, 0.f);
    Player->m_aiDriver.m_behaviourIndex = AIBHV_RANKSPEED;
    Player->m_racePosition = 1;
    Player->m_lap = 2;
    EXPECT_FLOAT_EQ(Player->m_aiDriver.ComputeTargetSpeed(200.f), 0.92f * 200.f);
    // The player boosting at N1, N2, N3.
    RaceCar& car = Ai(AIBHV_MAXSPEED);
    Place(car, 0.f, -3000.f);
    const float cuts[3] = {0.96f, 0.92f, 0.88f};
    Player->m_flagWord |= DrivingModel::kFlagSpeedBoost;
    for (int level = 0; level < 3; ++level) {
        Player->DrivingModel::m_nitroLevel = level;
        EXPECT_NEAR(car.m_aiDriver.ComputeTargetSpeed(200.f), 200.f * cuts[level], 1e-3f) << level;
    }
    // Without race car 0 the factor is 1 and the distance 0.
    Player->DrivingModel::m_nitroLevel = -1;
    RaceCar& other = Ai(AIBHV_RANKSPEED);
    other.m_racePosition = 1;
    other.m_lap = 1;
    GetRaceCarRaceHooks().raceCar = [this](int i) -> RaceCar* {
        return i > 0 && i < static_cast<int>(Cars.size()) ? Cars[i].get() : nullptr;
    };
    EXPECT_FLOAT_EQ(other.m_aiDriver.ComputeTargetSpeed(200.f), 0.94f * 200.f);
}

TEST_F(AIDriverFixture, ANetworkCarPastTheLapCountStops) {
    Network = true;
    GetCarRaceHooks().lapCount = [] { return 3; };
    RaceCar& car = Ai(AIBHV_MAXSPEED);
    Place(car, 0.f, -3000.f);
    car.m_lap = 4;
    EXPECT_EQ(car.m_aiDriver.ComputeTargetSpeed(200.f), 0.f);
    car.m_lap = 3;
    EXPECT_EQ(car.m_aiDriver.ComputeTargetSpeed(200.f), 200.f);
}

// ---- pedal bits and nitro ----

TEST_F(AIDriverFixture, PedalBitsAndNitroRequestsFollowTheSpeedDeficit) {
    // The player's own driver in race type 2 after the start phase wants its maximum speed (rank
    // factor 1, lap factor 1 below lap 0); standing still, the deficit is the maximum.
    struct Row {
        int kind, deficit;
        uint32_t bits;
        int fill, level;
    } rows[] = {
        {2, 10, PlayerControl::kAccelerate, 0, -1},
        {2, 9, PlayerControl::kAccelerate | PlayerControl::kGentle, 0, -1},
        {2, 11, PlayerControl::kAccelerate, 100, -1},
        {2, 51, PlayerControl::kAccelerate, 100, 0},
        {2, 75, PlayerControl::kAccelerate, 100, 1},
        {2, 81, PlayerControl::kAccelerate, 100, 2},
        {2, -10, 0u, 0, -1},
        {2, -15, PlayerControl::kBrake | PlayerControl::kGentle, 0, -1},
        {2, -25, PlayerControl::kBrake, 0, -1},
        // Outside the running race nitro is never asked for.
        {1, 90, PlayerControl::kAccelerate, 0, -1},
    };
    RaceType = 2;
    Player->SetControlMode(LogicCar::kModeAI);
    Place(*Player, 0.f, 0.f);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " deficit " << row.deficit);
        Kind = row.kind;
        AIDriver& driver = Player->m_aiDriver;
        driver.Reset(true);
        Player->m_stateTimeMs = 40000;
        Player->m_lap = -1;
        Player->m_topSpeed = row.deficit;
        driver.m_presetSpeed = static_cast<float>(row.deficit);
        SetCarSpeed(*Player, 0.f);
        Player->m_nitroReserve = 0.f;
        driver.Update(33);
        EXPECT_EQ(Player->m_inputWord, row.bits);
        EXPECT_EQ(driver.m_nitroFill, row.fill);
        EXPECT_EQ(driver.m_wantedNitroLevel, row.level);
    }
    // A deficit of 75 in the running race tops the reserve up to 96 on the next update.
    Kind = 2;
    Player->m_topSpeed = 75;
    Player->m_aiDriver.Reset(true);
    Player->m_aiDriver.Update(33);
    Player->m_aiDriver.Update(33);
    EXPECT_EQ(Player->m_nitroReserve, 96.f);
    EXPECT_EQ(Player->m_nitroAmount, 96);
}

// ---- obstacles and steering ----

TEST_F(AIDriverFixture, AnObstacleSeenOnceIsRememberedForFiveHundredMilliseconds) {
    RaceCar& car = Ai(AIBHV_RANKSPEED);
    car.m_halfWidth = 100.f;
    Place(car, 0.f, 0.f);
    Place(*Player, -20000.f, 0.f);
    Progress(car, 20000.f);
    TrafficDouble& traffic = AddTraffic();
    Place(traffic, 1500.f, 0.f);
    std::vector<sObstacleToCheck> candidates;
    ObstacleResult seen = car.m_aiDriver.ScanObstacles(33, 2000.f, 2.5f, candidates);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].kind, 1);
    ASSERT_GT(seen.hits, 0);
    EXPECT_FALSE(seen.worldHit);
    EXPECT_FALSE(seen.onPositiveSide); // the route bends towards -x: the ray on the minus side meets it
    EXPECT_GT(seen.lateral, 0.f);
    EXPECT_LT(seen.lateral, 1.f);
    EXPECT_EQ(seen.memory, 500);
    traffic.SetEnabled(false);
    const int expected[] = {400, 300, 200, 100, 0};
    for (int memory : expected) {
        candidates.clear();
        const ObstacleResult r = car.m_aiDriver.ScanObstacles(100, 2000.f, 2.5f, candidates);
        EXPECT_EQ(r.hits, seen.hits);
        EXPECT_EQ(r.memory, memory);
        EXPECT_EQ(r.lateral, seen.lateral);
    }
    candidates.clear();
    EXPECT_EQ(car.m_aiDriver.ScanObstacles(100, 2000.f, 2.5f, candidates).hits, 0);
    // A car of half width 0 has rays without width: nothing is hit, nothing divides by zero.
    traffic.SetEnabled(true);
    car.m_halfWidth = 0.f;
    car.m_aiDriver.Reset(false);
    candidates.clear();
    EXPECT_EQ(car.m_aiDriver.ScanObstacles(33, 2000.f, 2.5f, candidates).hits, 0);
}

TEST_F(AIDriverFixture, AvoidanceOnlyNarrowsTheSteeringAndBrakesWhenBothSidesAreClosed) {
    RaceCar& car = Ai(AIBHV_RANKSPEED);
    Place(*Player, -20000.f, 0.f);
    // Headings left and right of the look-ahead point give look-ahead angles of both signs.
    for (float yaw : {0.4f, -0.4f}) {
        car.SetPlacement(vector3df(kRadius, 0.f, 0.f), vector3df(0.f, yaw, 0.f), false, false);
        car.SetNavLine(NavLineManager::kCentreRoute, true);
        const float look = car.ComputeLookAheadTarget(true);
        ASSERT_NE(look, 0.f);
        struct Row {
            bool positive, world;
            float lateral;
        } rows[] = {{true, false, 0.01f}, {false, false, 0.01f}, {true, true, 1.f}, {false, false, 0.9f}};
        for (const Row& row : rows) {
            ObstacleResult o;
            o.hits = 1;
            o.onPositiveSide = row.positive;
            o.worldHit = row.world;
            o.lateral = row.lateral;
            float target = 200.f;
            const float steer = car.m_aiDriver.Steer(target, o, {});
            SCOPED_TRACE(testing::Message() << "yaw " << yaw << " look " << look << " steer " << steer);
            EXPECT_LE(std::fabs(steer), std::fabs(look));
            EXPECT_TRUE(steer == look || (steer < 0.f) == (look < 0.f));
            EXPECT_EQ(target, 200.f);
            if (!row.world) EXPECT_EQ(car.m_aiDriver.m_targetLane, AIDriver::kNoLane);
        }
        // Cars beside it on both sides: 75 % of the target and no steering away (a = 0).
        const int lane = car.m_aiDriver.FindNearestLane();
        const std::vector<sObstacleToCheck> beside = {{0, 100.f, lane + 1, {}}, {0, -100.f, lane - 2, {}}};
        ObstacleResult o;
        o.hits = 1;
        o.onPositiveSide = true;
        o.lateral = 0.5f;
        float target = 200.f;
        const float steer = car.m_aiDriver.Steer(target, o, beside);
        EXPECT_EQ(target, 150.f);
        EXPECT_EQ(steer, look > 0.f ? 0.f : look);
    }
}

// ---- lanes ----

TEST_F(AIDriverFixture, LanesNearestTiesTrafficAndNoPreferenceKeepsTheOpenLane) {
    RaceCar& car = Ai(AIBHV_RANKSPEED);
    Place(car, 0.f, 0.f);
    Place(*Player, -20000.f, 0.f);
    AIDriver& driver = car.m_aiDriver;
    // Ties keep the lower lane; a centre lane excludes its neighbours; no open lane gives 6.
    const float between = NavLine::LaneOffset(6) + 125.f;
    EXPECT_EQ(driver.FindNearestLane(nullptr, -1, &between), 6);
    const float at8 = NavLine::LaneOffset(8);
    EXPECT_EQ(driver.FindNearestLane(nullptr, -1, &at8, 8, 1), 6);
    CloseLane(12);
    const float outside = NavLine::LaneOffset(12) + 400.f;
    EXPECT_EQ(driver.FindNearestLane(nullptr, -1, &outside), 11);
    OpenAllLanes();
    EXPECT_FALSE(driver.IsLaneFree(AIDriver::kNoLane, false, false));
    // Traffic 1500 ahead on lane 8 blocks lanes 7 to 9 and becomes the target when asked.
    TrafficDouble& traffic = AddTraffic();
    Place(traffic, 1500.f, -NavLine::LaneOffset(8));
    const float trafficOffset = NavLineManager::ManageInstance()->GetLateralOffset(0, traffic.m_navPoint, traffic.m_position);
    ASSERT_NEAR(trafficOffset, NavLine::LaneOffset(8), 60.f);
    struct Row {
        int lane;
        bool free;
    } rows[] = {{5, true}, {6, true}, {7, false}, {8, false}, {9, false}, {10, true}};
    for (const Row& row : rows) EXPECT_EQ(driver.IsLaneFree(row.lane, true, false), row.free) << row.lane;
    driver.m_targetLane = 3;
    EXPECT_FALSE(driver.IsLaneFree(7, true, true));
    EXPECT_EQ(driver.m_targetLane, 8);
    // Without a preference the car keeps the open lane it drives in: beside the traffic, and with
    // the road clear too (no drift towards the higher lanes).
    driver.m_targetLane = AIDriver::kNoLane;
    driver.ChooseLane(33);
    EXPECT_EQ(driver.m_targetLane, 6);
    EXPECT_EQ(car.m_laneOffset, NavLine::LaneOffset(6));
    traffic.SetEnabled(false);
    driver.m_targetLane = AIDriver::kNoLane;
    driver.ChooseLane(33);
    EXPECT_EQ(driver.m_targetLane, 6);
    // A wanted lane is walked to one lane at a time; a closed lane stops the walk.
    driver.m_targetLane = 12;
    driver.ChooseLane(33);
    EXPECT_EQ(driver.m_targetLane, 12);
    CloseLane(10);
    driver.m_targetLane = 12;
    driver.ChooseLane(33);
    EXPECT_EQ(driver.m_targetLane, 9);
    // A car over a closed lane (off the road) heads for the nearest open one.
    struct Off {
        int closed;
        float offset;
        int expected;
    } offs[] = {{11, 1300.f, 12}, {11, 1200.f, 10}, {12, 1600.f, 11}, {1, -1200.f, 2}, {0, -1450.f, 1}};
    for (const Off& row : offs) {
        OpenAllLanes();
        CloseLane(row.closed);
        Place(car, 0.f, -row.offset);
        driver.m_targetLane = AIDriver::kNoLane;
        driver.ChooseLane(33);
        EXPECT_EQ(driver.m_targetLane, row.expected) << "over closed lane " << row.closed;
    }
}

// ---- bends and the wheels ----

TEST_F(AIDriverFixture, ABendsRadiusIsTheCircleThroughThreePointsWithItsInside) {
    struct Row {
        float radius, step; // points `step` units apart on a circle turning to the positive side
        float sign;         // +1: turning to the positive lateral side (-d.z, d.x) of a to b
    } rows[] = {{2000.f, 400.f, 1.f}, {6000.f, 400.f, -1.f}, {30000.f, 1000.f, 1.f}, {1700.f, 800.f, -1.f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "radius " << row.radius << " side " << row.sign);
        // Driving +z from the origin, the circle's centre at (-sign x radius, 0): the positive
        // lateral side of +z is -x.
        auto at = [&](float s) {
            const float t = s / row.radius;
            return vector3df(-row.sign * row.radius * (1.f - std::cos(t)), 0.f, row.radius * std::sin(t));
        };
        float inside = 0.f;
        EXPECT_NEAR(AIDriver::BendRadius(at(0.f), at(row.step), at(2.f * row.step), &inside), row.radius,
                    row.radius * 1e-3f);
        EXPECT_EQ(inside, row.sign);
    }
    float inside = 0.f;
    EXPECT_EQ(AIDriver::BendRadius(vector3df(0, 0, 0), vector3df(0, 50, 500), vector3df(0, 0, 1000), &inside),
              AIDriver::kNoBendLimit);
}

TEST_F(AIDriverFixture, TheBendsAheadHoldTheSpeedToTheGripAndTheBrakes) {
    RaceCar& car = Ai(AIBHV_MAXSPEED);
    Place(car, 0.f, 0.f);
    const float grip = car.m_aiDriver.CorneringGrip();
    // The default data: front grip 1.15, rear 1.1, a drift slip over the tyres' peak.
    EXPECT_NEAR(grip, 1.1f * DrivingModel::kGravity, 1e-3f);
    // On the 100 m circle of the fixture, standing: the bend's own speed, less on an inside lane.
    auto bend = [&](float radius) { return std::sqrt(AIDriver::kBendGrip * grip * radius / 100.f) * 3.6f; };
    float sides[2] = {};
    for (int k = 0; k < 2; ++k) {
        car.m_laneOffset = k == 0 ? 500.f : -500.f;
        sides[k] = car.m_aiDriver.ComputeBendSpeed();
    }
    const float inner = std::min(sides[0], sides[1]), outer = std::max(sides[0], sides[1]);
    EXPECT_NEAR(outer, bend(kRadius), 0.02f * bend(kRadius));
    EXPECT_NEAR(inner, bend(kRadius - 500.f), 0.02f * bend(kRadius));
    // Faster, the bend ahead still limits the car at its own speed; a start line limits nothing.
    car.m_laneOffset = 0.f;
    car.m_driveVelocity.Z = 50.f;
    EXPECT_NEAR(car.m_aiDriver.ComputeBendSpeed(), bend(kRadius), 0.02f * bend(kRadius));
    car.m_navLine = NavLineManager::kFirstStartLine;
    EXPECT_EQ(car.m_aiDriver.ComputeBendSpeed(), AIDriver::kNoBendLimit);
}

// The bend look-ahead keeps its path and radii from one call to the next: a car moving within
// its segment, a point or a few on, past the points it keeps, backwards, faster and slower, in
// other lanes, and on new lines gets, bit for bit, the answer of a driver that never asked.
TEST_F(AIDriverFixture, TheBendLookAheadAnswersAsAFreshDriver) {
    RaceCar& car = Ai(AIBHV_MAXSPEED);
    auto wobbly = [](int n, float lobes) {
        std::vector<vector3df> out;
        for (int k = 0; k < n; ++k) {
            const double a = 2.0 * 3.14159265358979 * k / n;
            const double r = kRadius * (1.0 + 0.25 * std::sin(lobes * a));
            out.emplace_back(static_cast<float>(r * std::cos(a)), 0.f, static_cast<float>(r * std::sin(a)));
        }
        return out;
    };
    struct Step {
        int point;
        float fraction, speed, lane;
    } steps[] = {{3, 0.1f, 5.f, 0.f},    {3, 0.5f, 5.f, 0.f},    {3, 0.9f, 30.f, 0.f},   {4, 0.2f, 30.f, 500.f},
                 {6, 0.5f, 60.f, 500.f}, {9, 0.5f, 60.f, -750.f}, {13, 0.1f, 60.f, 0.f},  {20, 0.5f, 80.f, 0.f},
                 {19, 0.5f, 80.f, 0.f},  {19, 0.6f, 10.f, 250.f}, {50, 0.3f, 45.f, 0.f},  {53, 0.7f, 45.f, -250.f},
                 {95, 0.5f, 60.f, 0.f},  {1, 0.5f, 60.f, 0.f},    {2, 0.5f, 0.f, 0.f},    {2, 0.5f, 90.f, 0.f}};
    for (float lobes : {3.f, 5.f}) {
        const std::vector<vector3df> loop = wobbly(96, lobes);
        ASSERT_TRUE(navloop::LoadCentreRoute(loop));
        OpenAllLanes();
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << lobes << " lobes, point " << step.point << " + " << step.fraction);
            const vector3df& a = loop[static_cast<size_t>(step.point)];
            const vector3df& b = loop[static_cast<size_t>(step.point + 1) % loop.size()];
            car.SetPosition(a + (b - a) * step.fraction);
            car.SetNavLine(NavLineManager::kCentreRoute, true);
            car.m_driveVelocity.Z = step.speed;
            car.m_laneOffset = step.lane;
            const float kept = car.m_aiDriver.ComputeBendSpeed();
            AIDriver fresh;
            fresh.Init(&car);
            const float own = fresh.ComputeBendSpeed();
            EXPECT_LT(own, AIDriver::kNoBendLimit);
            EXPECT_EQ(std::bit_cast<uint32_t>(kept), std::bit_cast<uint32_t>(own)) << kept << " " << own;
            // asked again at once: the same answer from what it kept
            EXPECT_EQ(std::bit_cast<uint32_t>(car.m_aiDriver.ComputeBendSpeed()), std::bit_cast<uint32_t>(own));
        }
    }
}

TEST_F(AIDriverFixture, TheWheelsAskNoMoreThanTheGripAndTheBendsHoldTheTarget) {
    RaceCar& car = Ai(AIBHV_MAXSPEED);
    Place(car, 0.f, 0.f);
    car.m_topSpeed = 300;
    const float wheelbase = car.GetDriveData().Value(carfiles::kDriveWheelbase);
    const float grip = car.m_aiDriver.CorneringGrip();
    struct Row {
        float speed; // m/s
    } rows[] = {{4.f}, {10.f}, {25.f}, {55.f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.speed << " m/s");
        car.m_driveVelocity.Z = row.speed;
        const float limit = car.m_aiDriver.SteerLimit();
        if (row.speed <= AIDriver::kSteerGripSpeed)
            EXPECT_EQ(limit, AIDriver::kNoBendLimit);
        else
            EXPECT_NEAR(limit, std::atan(wheelbase * grip / (row.speed * row.speed)), 1e-5f);
        // Turned across the road the car never steers harder than that, and the target is held to
        // what the bend allows.
        car.m_yawRate = 0.f;
        vector3df turned(0.f, 0.6f, 0.f);
        car.WrapAngles(turned, true);
        car.m_aiDriver.Update(33);
        if (row.speed > AIDriver::kSteerGripSpeed) {
            EXPECT_LE(std::fabs(car.m_aiSteer), limit + 1e-5f);
            EXPECT_LE(car.m_aiDriver.m_wantedSpeed, static_cast<int>(car.m_aiDriver.ComputeBendSpeed()));
        }
        EXPECT_LT(car.m_aiDriver.m_wantedSpeed, 300);
    }
}

TEST_F(AIDriverFixture, CloseCombatLanesBesideAndIntoThePlayer) {
    struct Row {
        int behaviour, playerLane;
        bool close;
        int from, lane;
        float bias;
    } rows[] = {
        {AIBHV_ATTACK, 12, true, 6, 12, AIDriver::kAttackBias},
        {AIBHV_ATTACK, 8, true, 6, 9, AIDriver::kAttackBias},
        {AIBHV_ATTACK, 0, true, 6, 0, -AIDriver::kAttackBias},
        {AIBHV_ATTACK, 3, true, 6, 2, -AIDriver::kAttackBias},
        {AIBHV_ATTACK, 8, false, 6, 7, 0.f},
        {AIBHV_ALIGN, 8, false, 6, 6, 0.f},
        {AIBHV_TEASE, 3, false, 6, 5, 0.f},
        {AIBHV_EVASIVE, 3, false, 6, 12, 0.f},
        {AIBHV_EVASIVE, 9, false, 6, 0, 0.f},
        {AIBHV_CUTSCENE, 3, false, 6, 9, 0.f},
        {AIBHV_INTRO, 3, false, 2, 6, 0.f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "behaviour " << row.behaviour << " player lane " << row.playerLane);
        RaceCar& car = Ai(row.behaviour);
        const float offset = NavLine::LaneOffset(row.playerLane);
        Place(*Player, 0.f, -offset);
        // Beside the player (1.5 m: close) or 30 m behind it, one lane lower.
        Place(car, row.close ? 0.f : -3000.f, -offset + 150.f);
        car.m_aiDriver.m_alignLane = -1;
        car.m_aiDriver.m_targetLane = row.from;
        car.m_aiDriver.ChooseLane(33);
        EXPECT_EQ(car.m_aiDriver.m_targetLane, row.lane);
        EXPECT_FLOAT_EQ(car.m_aiDriver.m_steerBias, row.bias);
        Cars.pop_back();
    }
}

// ---- behaviour machine ----

TEST_F(AIDriverFixture, SetBehaviourRefusesSameCausesLocksAndLimits) {
    RaceCar& a = Ai(0);
    RaceCar& b = Ai(0);
    AIBehaviour& m = a.m_aiDriver.m_behaviour;
    m.m_behaviour = AIBHV_RANKSPEED;
    m.m_cause = 12;
    m.m_timeInBehaviour = 14999;
    m.SetBehaviour(AIBHV_MAXSPEED, 12, false);
    EXPECT_EQ(m.m_behaviour, AIBHV_RANKSPEED);
    m.m_timeInBehaviour = 15000;
    m.SetBehaviour(AIBHV_MAXSPEED, 12, false);
    EXPECT_EQ(m.m_behaviour, AIBHV_MAXSPEED);
    EXPECT_EQ(m.m_timeInBehaviour, 0);
    EXPECT_GE(m.m_nextDecision, 1000);
    EXPECT_LE(m.m_nextDecision, 1999);
    // A different cause switches at once, and the lock of ALIGN then refuses any cause.
    m.SetBehaviour(AIBHV_ALIGN, 13, false);
    EXPECT_EQ(m.m_behaviour, AIBHV_ALIGN);
    EXPECT_EQ(m.m_lock, 3000);
    m.SetBehaviour(AIBHV_MAXSPEED, 14, false);
    EXPECT_EQ(m.m_behaviour, AIBHV_ALIGN);
    m.SetBehaviour(AIBHV_GODLIKE, -1, true);
    EXPECT_EQ(m.m_behaviour, AIBHV_GODLIKE);
    EXPECT_EQ(AIBehaviour::s_counters[AIBHV_ALIGN], 0);
    EXPECT_EQ(AIBehaviour::s_counters[AIBHV_GODLIKE], 1);
    // ATTACK and TEASE share a limit of one; a second proposal gets the default.
    m.SetBehaviour(AIBHV_ATTACK, -1, true);
    AIBehaviour& n = b.m_aiDriver.m_behaviour;
    n.m_behaviour = AIBHV_RANKSPEED;
    n.SetBehaviour(AIBHV_TEASE, 5, true);
    EXPECT_EQ(n.m_behaviour, AIBHV_RANKSPEED);
    EXPECT_EQ(n.m_cause, -1);
    EXPECT_EQ(n.m_lock, 0);
    // COLLECTOR allows two cars.
    RaceCar& c = Ai(0);
    m.SetBehaviour(AIBHV_COLLECTOR, 1, true);
    n.SetBehaviour(AIBHV_COLLECTOR, 1, true);
    c.m_aiDriver.m_behaviour.SetBehaviour(AIBHV_COLLECTOR, 1, true);
    EXPECT_EQ(n.m_behaviour, AIBHV_COLLECTOR);
    EXPECT_EQ(c.m_aiDriver.m_behaviour.m_behaviour, AIBHV_RANKSPEED);
    EXPECT_EQ(AIBehaviour::s_counters[AIBHV_COLLECTOR], 2);
}

TEST_F(AIDriverFixture, TheDecisionWalkTracedNodeByNode) {
    struct Row {
        int raceType;
        uint32_t seed;
        float ahead; // this car ahead of the player, units
        std::vector<int32_t> walk;
        int behaviour;
    } rows[] = {
        {0, 0x0u, -1000.f, {1, 13, 17, 14}, AIBHV_ALIGN},
        {0, 0x1b0000u, -1000.f, {1, 13, 17, 18, 14}, AIBHV_RANKSPEED},
        {3, 0x20000u, -1000.f, {1, 42, 43}, AIBHV_TEASE},
        {3, 0x100000u, -1000.f, {1, 42, 43}, AIBHV_ATTACK},
        {3, 0x10000u, -1000.f, {1, 42, 43}, AIBHV_RANKSPEED_DUEL},
        {3, 0x0u, -60000.f, {1, 42, 45}, AIBHV_GODLIKE},
        {0, 0x0u, -90000.f, {1, 13, 27, 41}, AIBHV_GODLIKE},
        {0, 0x0u, 9000.f, {1, 13, 28, 2, 3}, AIBHV_RANKSPEED},
        {2, 0x0u, 0.f, {1}, AIBHV_RANKSPEED},
    };
    Place(*Player, 0.f, -3000.f);
    Player->m_racePosition = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "race type " << row.raceType << " seed " << row.seed << " d " << row.ahead);
        for (int32_t& c : AIBehaviour::s_counters) c = 0;
        RaceType = row.raceType;
        RaceCar& car = Ai(0);
        Place(car, 0.f, 0.f);
        car.m_racePosition = 2;
        Progress(car, row.ahead);
        car.m_stateTimeMs = 40000;
        AIBehaviour& m = car.m_aiDriver.m_behaviour;
        m.Reset();
        AIBehaviour::s_bCountersCleared = true;
        m.m_behaviour = m.GetDefaultBehaviour();
        m.m_timeInBehaviour = 20000;
        AIBehaviour::SetRandomState(row.seed);
        m.Update(33);
        EXPECT_EQ(std::vector<int32_t>(m.m_walk, m.m_walk + m.m_walkLength), row.walk);
        EXPECT_EQ(m.m_behaviour, row.behaviour);
        Cars.pop_back();
    }
}

TEST_F(AIDriverFixture, NodeFortyFiveForcesGodlikeFromSixHundredMetresThroughALock) {
    struct Row {
        float aheadMetres; // negative: this car behind the player
        int lock;
        int behaviour;
    } rows[] = {
        {-600.f, 3000, AIBHV_GODLIKE},
        {-599.5f, 3000, AIBHV_ALIGN}, // the lock refuses the proposal
        {-599.5f, 0, AIBHV_RANKSPEED_DUEL}, // unforced: the draw proposes the default
    };
    RaceType = 3;
    Place(*Player, 0.f, -3000.f);
    Player->m_racePosition = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "d " << row.aheadMetres << " m, lock " << row.lock);
        for (int32_t& c : AIBehaviour::s_counters) c = 0;
        RaceCar& car = Ai(0);
        Place(car, 0.f, 0.f);
        car.m_racePosition = 2;
        Progress(car, row.aheadMetres * 100.f);
        car.m_stateTimeMs = 40000;
        AIBehaviour& m = car.m_aiDriver.m_behaviour;
        m.Reset();
        AIBehaviour::s_bCountersCleared = true;
        m.m_behaviour = AIBHV_ALIGN;
        m.m_cause = 17;
        m.m_lock = row.lock;
        m.m_timeInBehaviour = 1000;
        AIBehaviour::SetRandomState(0); // first draw 0.236: the unforced branch proposes the default
        m.Update(33);
        EXPECT_EQ(std::vector<int32_t>(m.m_walk, m.m_walk + m.m_walkLength), (std::vector<int32_t>{1, 42, 45}));
        EXPECT_EQ(m.m_behaviour, row.behaviour);
        if (row.behaviour == AIBHV_GODLIKE) {
            EXPECT_EQ(m.m_cause, -1);
            EXPECT_EQ(AIBehaviour::s_counters[AIBHV_GODLIKE], 1);
        }
        Cars.pop_back();
    }
}

TEST_F(AIDriverFixture, ForcedSituationsAndTheStartPhase) {
    struct Row {
        int raceType, kind, stateTimeMs;
        bool startLine;
        int behaviour;
    } rows[] = {
        {0, 2, 1000, false, AIBHV_RANKSPEED_START},
        {1, 2, 29999, false, AIBHV_RANKSPEED_START_LASTMAN},
        {3, 2, 1000, false, AIBHV_RANKSPEED_START_DUEL},
        {8, 2, 1000, false, AIBHV_RANKSPEED_START_COLLETOR},
        // Race types 4 and 5 walk the table at once (node 13 onwards, far behind: the default).
        {4, 2, 0, false, AIBHV_RANKSPEED_UNDERPRESSURE},
        {5, 2, 0, false, AIBHV_RANKSPEED_BEATEMALL},
        {0, 1, 40000, false, AIBHV_INTRO},
        {0, 2, 0, true, AIBHV_CARSTART},
        {0, 1, 0, true, AIBHV_CARSTART},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "race type " << row.raceType << " kind " << row.kind);
        if (row.startLine)
            ASSERT_TRUE(navloop::LoadLines({{"CENTER_ROUTE", navloop::Circle(64, kRadius)},
                                            {"start0_customspline", {{kRadius, 0.f, 0.f}, {kRadius, 0.f, 900.f}}}}));
        RaceType = row.raceType;
        Kind = row.kind;
        RaceCar& car = Ai(0);
        Place(car, 0.f, 0.f);
        if (row.startLine) car.SetNavLine(NavLineManager::kFirstStartLine, false);
        Progress(car, -8000.f);
        car.m_stateTimeMs = row.stateTimeMs;
        car.m_aiDriver.m_behaviour.Reset();
        EXPECT_EQ(car.m_aiDriver.m_behaviour.Update(33), row.behaviour);
        if (row.behaviour == AIBHV_INTRO) EXPECT_EQ(car.m_aiDriver.m_presetSpeed, 225.f);
        Cars.pop_back();
    }
}

TEST_F(AIDriverFixture, TheOvertakeSoundPlaysAtMostOncePerCooldownAcrossCars) {
    Place(*Player, 0.f, -3000.f);
    Player->m_racePosition = 1;
    SetCarSpeed(*Player, 100.f);
    RaceCar& a = Ai(0);
    RaceCar& b = Ai(0);
    for (RaceCar* car : {&a, &b}) {
        Place(*car, 0.f, 0.f);
        car->m_racePosition = 2;
        SetCarSpeed(*car, 150.f);
        car->m_aiDriver.m_behaviour.m_playerDistance = -10.f;
    }
    AIBehaviour::SetRandomState(0); // first draw 0.236: plays
    a.m_aiDriver.m_behaviour.UpdateOvertakeSound(33);
    b.m_aiDriver.m_behaviour.UpdateOvertakeSound(33);
    EXPECT_EQ(Sounds, std::vector<int>{AIBehaviour::kOvertakeSound});
    EXPECT_EQ(AIBehaviour::s_soundCooldownMs, 8000);
    // The cooldown runs down by dt / car count per update of each car.
    AIBehaviour::s_soundCooldownMs = 1;
    a.m_aiDriver.m_behaviour.Update(33);
    EXPECT_EQ(AIBehaviour::s_soundCooldownMs, 8000);
}

} // namespace ai_driver_test
