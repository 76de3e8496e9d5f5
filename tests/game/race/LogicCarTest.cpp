// The logic car on a square loop of navigation lines built in code: laps over the start of the
// centre route, the lap hooks and the shown lap, line changes by the wheels, the wrong-way rule
// and its sound, distances along the track, the look-ahead target, placement along the line in
// lane order, car contacts, the replicated state of remote cars, control modes, the side-route
// choice, lines that were not loaded, and the race car generator.
#include "game/race/CarTestSupport.h"

#include "race/NetCarStruct.h"
#include "race/PlayerControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace logic_car_test {

using namespace cartest;

// The middle of the segment that ends at point i of a loop (the square by default).
vector3df SegmentMiddle(int i, const std::vector<vector3df>& loop = SquareLoop()) {
    const vector3df& a = loop[(i + 15) % 16];
    const vector3df& b = loop[i];
    return (a + b) * 0.5f;
}

// Puts the car on the centre route of the circle loop in the segment that ends at point i.
void PutOnSegment(TestCar& car, int i) {
    car.SetPosition(SegmentMiddle(i, CircleLoop()));
    car.SetNavLine(NavLineManager::kCentreRoute, true);
}

// Drives the car forward (or back) segment by segment, updating its progress on each.
void DriveSegments(TestCar& car, int segments) {
    const int step = segments > 0 ? 1 : -1;
    for (int k = 0; k != segments; k += step) {
        const int next = (car.m_navPoint + step + 16) % 16;
        car.SetPosition(SegmentMiddle(next, CircleLoop()));
        car.UpdateProgressOnLine();
        ASSERT_EQ(car.m_navPoint, next);
    }
}

TEST(LogicCar, LapChangesOnlyBetweenPointsZeroAndOneOfTheCentreRoute) {
    CarWorld world({{"start1_customspline", {{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}}},
                    {"shortcut_customspline", {{2500, 0, 300}, {4300, 0, 1500}, {4300, 0, 2500}, {3500, 0, 3000}}}});
    const int start = world.Nav().FindLineByName("start1_customspline");
    const int side = world.Nav().FindLineByName("shortcut_customspline");
    ASSERT_GE(start, 0);
    ASSERT_GE(side, 0);
    struct Row {
        int line, from, to;
        bool count;
        int lapBefore, lapAfter;
    } rows[] = {
        {NavLineManager::kCentreRoute, 0, 1, true, 0, 1},  // forward over the line
        {NavLineManager::kCentreRoute, 1, 0, true, 1, 0},  // backward over it
        {NavLineManager::kCentreRoute, 0, 1, false, 1, 1}, // not counted
        {NavLineManager::kCentreRoute, 1, 2, true, 1, 1},  // other points
        {NavLineManager::kCentreRoute, 15, 0, true, 1, 1},
        {NavLineManager::kCentreRoute, 0, 2, true, 1, 1}, // a jump
        {NavLineManager::kCentreRoute, 5, 1, true, 1, 1},
        {start, 0, 1, true, 2, 0},                        // a start line puts the car on lap 0
        {side, 0, 1, true, 2, 2},                         // side routes never count
        {NavLineManager::kCameraLine, 0, 1, true, 2, 2},  // nor the camera line (not loaded here)
    };
    for (const Row& row : rows) {
        auto car = MakeCar(LogicCar::kModeAI, 1);
        car->m_navLine = row.line;
        car->SetLap(row.lapBefore);
        car->m_navPoint = row.from;
        car->SetNavPoint(row.to, row.count);
        EXPECT_EQ(car->m_lap, row.lapAfter) << row.line << ": " << row.from << " -> " << row.to;
        EXPECT_EQ(car->m_navPoint, row.to);
    }
}

TEST(LogicCar, DrivingBackAndForthOverTheLineCompletesTheLapOnce) {
    CarWorld world({}, CircleLoop());
    auto car = MakeCar(LogicCar::kModeAI, 1);
    PutOnSegment(*car, 0);
    ASSERT_EQ(car->m_navPoint, 0);
    DriveSegments(*car, 1); // over the start: lap 1, nothing completed yet
    EXPECT_EQ(car->m_lap, 1);
    EXPECT_EQ(car->completed, 0);
    DriveSegments(*car, 16); // a whole lap
    EXPECT_EQ(car->m_lap, 2);
    EXPECT_EQ(car->completed, 1);
    DriveSegments(*car, -1); // back over the line
    EXPECT_EQ(car->m_lap, 1);
    DriveSegments(*car, 1); // and forward again
    EXPECT_EQ(car->m_lap, 2);
    EXPECT_EQ(car->completed, 1);
    EXPECT_EQ(car->unchanged, 3);
    EXPECT_EQ(car->m_maxLap, 1);
    EXPECT_EQ(car->m_shownLap, 2);
    EXPECT_TRUE(world.stopped.empty());
}

TEST(LogicCar, FinishingAThreeLapRaceShowsLapThreeAndStopsTheCarSounds) {
    CarWorld world({}, CircleLoop());
    auto car = MakeCar(LogicCar::kModeAI, 1);
    PutOnSegment(*car, 0);
    DriveSegments(*car, 1 + 16 * 3);
    EXPECT_EQ(car->m_lap, 4);
    EXPECT_EQ(car->completed, 3);
    EXPECT_EQ(car->m_maxLap, 3);
    EXPECT_EQ(car->m_shownLap, 3);
    const std::vector<std::pair<int, int>> expected = {{56, 200}, {57, 200}, {58, 200}, {59, 200}, {50, 200}};
    EXPECT_EQ(world.stopped, expected);
    // a reset puts the car back on the grid
    car->ResetRace();
    EXPECT_EQ(car->m_lap, 0);
    EXPECT_EQ(car->m_maxLap, 0);
    EXPECT_EQ(car->m_shownLap, 1);
    EXPECT_TRUE(car->m_bSnapNode);
}

TEST(LogicCar, NetworkLapsChangeOnlyForTheCarsThisDeviceDecides) {
    CarWorld world;
    world.network = true;
    struct Row {
        int mode, index;
        int lapAfter;
        std::vector<std::pair<int, int>> sent;
    } rows[] = {
        {LogicCar::kModePlayer, 0, 1, {{0, 1}}},
        {LogicCar::kModeAI, 3, 1, {{3, 1}}},
        {LogicCar::kModeRemote, 2, 0, {}},
        {LogicCar::kModeHostAI, 4, 0, {}},
    };
    for (const Row& row : rows) {
        world.sentLaps.clear();
        auto car = MakeCar(row.mode, row.index);
        car->m_navPoint = 0;
        car->SetNavPoint(1, true);
        EXPECT_EQ(car->m_lap, row.lapAfter) << row.mode;
        EXPECT_EQ(world.sentLaps, row.sent) << row.mode;
    }
}

TEST(LogicCar, ThreeWheelsOnAnotherLineSwitchTheCarToIt) {
    CarWorld world({{"shortcut_customspline", {{2500, 0, 300}, {4300, 0, 1500}, {4300, 0, 2500}, {3500, 0, 3000}}},
                    {"traffic_a", {{0, 0, 200}, {2000, 0, 200}, {4000, 0, 200}}}});
    const int side = world.Nav().FindLineByName("shortcut_customspline");
    const int traffic = world.Nav().FindLineByName("traffic_a");
    struct Row {
        int8_t wheels[4];
        int lockMs;
        int expectedLine;
    } rows[] = {
        {{(int8_t)side, (int8_t)side, (int8_t)side, -1}, 0, side},
        {{(int8_t)side, (int8_t)side, (int8_t)side, (int8_t)side}, 0, side},
        {{(int8_t)traffic, (int8_t)side, (int8_t)traffic, (int8_t)traffic}, 0, traffic}, // one odd wheel is ignored
        {{(int8_t)side, (int8_t)side, (int8_t)traffic, (int8_t)traffic}, 0, 0},           // two and two
        {{-1, -1, -1, 0}, 0, 0},                                                          // no line under three
        {{(int8_t)side, (int8_t)side, (int8_t)side, 0}, 500, 0},                          // locked after a choice
    };
    for (const Row& row : rows) {
        auto car = MakeCar(LogicCar::kModeAI, 1);
        car->SetPosition(SegmentMiddle(3));
        car->SetNavLine(NavLineManager::kCentreRoute, true);
        std::copy(std::begin(row.wheels), std::end(row.wheels), car->m_wheelLines);
        car->m_lineLockMs = row.lockMs;
        car->UpdateProgress(33);
        EXPECT_EQ(car->m_navLine, row.expectedLine) << int(row.wheels[0]) << int(row.wheels[2]) << " lock " << row.lockMs;
    }
}

TEST(LogicCar, WrongWayAbove135DegreesAndAbove50KmhWithTheSoundEveryTenSeconds) {
    CarWorld world;
    struct Row {
        float offsetDegrees, kmh;
        int stateId, mode;
        bool wrongWay;
    } rows[] = {
        {136.f, 100.f, 42, LogicCar::kModePlayer, true},   {135.f, 100.f, 42, LogicCar::kModePlayer, false},
        {-136.f, 100.f, 42, LogicCar::kModeRemote, true},  {180.f, 50.f, 42, LogicCar::kModePlayer, false},
        {180.f, 50.5f, 42, LogicCar::kModeHostAI, true},   {180.f, 100.f, 38, LogicCar::kModePlayer, false},
        {180.f, 100.f, 42, LogicCar::kModeAI, false},      {0.f, 100.f, 42, LogicCar::kModePlayer, false},
    };
    for (const Row& row : rows) {
        world.stateId = row.stateId;
        world.played.clear();
        auto car = MakeCar(row.mode, row.mode == LogicCar::kModePlayer ? 0 : 2);
        // segment 2 runs along +x: heading 90 degrees
        car->Place(SegmentMiddle(2), (90.f + row.offsetDegrees) * kDeg);
        car->SetNavLine(NavLineManager::kCentreRoute, true);
        car->m_flagWord |= DrivingModel::kFlagWrongWay;
        car->SetSpeed(row.kmh);
        car->UpdateProgress(33);
        EXPECT_EQ((car->m_flagWord & DrivingModel::kFlagWrongWay) != 0, row.wrongWay)
            << row.offsetDegrees << " deg at " << row.kmh << " km/h, mode " << row.mode;
        EXPECT_EQ(world.played.size(), row.wrongWay ? 1u : 0u);
    }
    // 25 seconds the wrong way: the sound at 0, 10 and 20 seconds
    world.stateId = 42;
    world.played.clear();
    auto car = MakeCar(LogicCar::kModePlayer);
    car->Place(SegmentMiddle(2), 270.f * kDeg);
    car->SetNavLine(NavLineManager::kCentreRoute, true);
    for (int t = 0; t < 25000; t += 50) {
        car->SetSpeed(80.f);
        car->UpdateProgress(50);
    }
    EXPECT_EQ(world.played, (std::vector<int>{155, 155, 155}));
}

TEST(LogicCar, TrackDistancesFollowTheLoopAndItsHalves) {
    CarWorld world;
    const float L = world.Nav().GetLineLength(NavLineManager::kCentreRoute);
    ASSERT_FLOAT_EQ(L, 16000.f);
    struct Row {
        vector3df a, b;
        float expected;
    } rows[] = {
        {{1500, 0, 0}, {2500, 0, 0}, -1000.f},    // b further on: negative
        {{2500, 0, 0}, {1500, 0, 0}, 1000.f},     // b behind: positive
        {{0, 0, 1500}, {1500, 0, 0}, -3000.f},    // b further on across the start line
        {{1500, 0, 0}, {0, 0, 1500}, 3000.f},
        {{1500, 0, 0}, {4000, 0, 3500}, -6000.f}, // within one half of the loop
        {{1500, 0, 0}, {3400, 0, 4000}, -7100.f}, // into the other half, still less than half a loop on
        {{1500, 0, 0}, {1500, 0, 4000}, 7000.f},  // more than half a loop on: behind the other way round
        {{2400, 0, 4000}, {1500, 0, 0}, -7900.f}, // the shorter way crosses the start line
    };
    for (const Row& row : rows) {
        auto a = MakeCar(LogicCar::kModeAI, 1);
        auto b = MakeCar(LogicCar::kModeAI, 2);
        a->SetPosition(row.a);
        a->SetNavLine(NavLineManager::kCentreRoute, true);
        b->SetPosition(row.b);
        b->SetNavLine(NavLineManager::kCentreRoute, true);
        EXPECT_NEAR(a->GetTrackDistanceToCar(b.get(), false), row.expected, 0.5f) << row.a.X << "," << row.a.Z;
        EXPECT_EQ(a->GetTrackDistanceToCar(a.get(), false), 0.f);
    }
    // a car one lap ahead at the same spot is +L ahead
    auto a = MakeCar(LogicCar::kModeAI, 1);
    auto b = MakeCar(LogicCar::kModeAI, 2);
    for (TestCar* car : {a.get(), b.get()}) {
        car->SetPosition({4000, 0, 1500});
        car->SetNavLine(NavLineManager::kCentreRoute, true);
        car->UpdateProgressOnLine();
    }
    a->SetLap(3);
    b->SetLap(2);
    EXPECT_FLOAT_EQ(a->GetTrackDistanceToCar(b.get(), true), L);
    EXPECT_FLOAT_EQ(b->GetTrackDistanceToCar(a.get(), true), -L);
}

// A car keeps its last distance along the loop and nearest segment: a move within its segment
// and new lines in the manager (a reload, or a manager made again) give fresh answers, the same
// as a car that never asked.
TEST(LogicCar, KeptTrackAnswersFollowMovesAndNewLines) {
    auto a = MakeCar(LogicCar::kModeAI, 1);
    auto b = MakeCar(LogicCar::kModeAI, 2);
    // Asked by two new cars at the same place, line and point.
    auto fresh = [&](float* distance, int32_t* end) {
        auto c = MakeCar(LogicCar::kModeAI, 3);
        auto d = MakeCar(LogicCar::kModeAI, 4);
        c->SetPosition(a->m_position);
        c->m_navLine = a->m_navLine;
        c->m_navPoint = a->m_navPoint;
        d->SetPosition(b->m_position);
        d->m_navLine = b->m_navLine;
        d->m_navPoint = b->m_navPoint;
        *distance = c->GetTrackDistanceToCar(d.get(), false);
        *end = d->GetNearestSegmentEnd(NavLineManager::kCentreRoute);
    };
    // the square driven the other way round from the same start
    std::vector<vector3df> reversed = SquareLoop();
    std::reverse(reversed.begin() + 1, reversed.end());
    float before = 0.f;
    {
        CarWorld world;
        a->SetPosition({1500, 0, 0});
        a->SetNavLine(NavLineManager::kCentreRoute, true);
        b->SetPosition({2500, 0, 0});
        b->SetNavLine(NavLineManager::kCentreRoute, true);
        EXPECT_NEAR(a->GetTrackDistanceToCar(b.get(), false), -1000.f, 0.5f);
        EXPECT_EQ(b->GetNearestSegmentEnd(NavLineManager::kCentreRoute), 3);
        // moved within its segment: the point is the same, the position not
        b->SetPosition({2800, 0, 0});
        EXPECT_NEAR(a->GetTrackDistanceToCar(b.get(), false), -1300.f, 0.5f);
        EXPECT_NEAR(b->GetTrackDistanceToCar(a.get(), false), 1300.f, 0.5f);
        b->SetPosition({3200, 0, 0});
        EXPECT_EQ(b->GetNearestSegmentEnd(NavLineManager::kCentreRoute), 4);
        before = a->GetTrackDistanceToCar(b.get(), false);

        // the same manager loads the reversed loop
        worldscene::PlacedNode* root = worldscene::group("root");
        worldscene::addLine(root, "CENTER_ROUTE", reversed);
        ASSERT_TRUE(world.Nav().Load(root));
        world.Nav().BuildLines(nullptr);
        root->drop();
        float expected = 0.f;
        int32_t end = -1;
        fresh(&expected, &end);
        EXPECT_NE(expected, before);
        EXPECT_EQ(a->GetTrackDistanceToCar(b.get(), false), expected);
        EXPECT_EQ(end, 13);
        EXPECT_EQ(b->GetNearestSegmentEnd(NavLineManager::kCentreRoute), end);
        before = expected;
    }
    // a manager made again, with the first loop
    CarWorld again;
    float expected = 0.f;
    int32_t end = -1;
    fresh(&expected, &end);
    EXPECT_NE(expected, before);
    EXPECT_EQ(a->GetTrackDistanceToCar(b.get(), false), expected);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(b->GetNearestSegmentEnd(NavLineManager::kCentreRoute), end);
}

// The progress step's lap distance and the route distance are the same question while the car
// stays on its point: whichever is asked first after a move, both give a new car's answer at the
// same place, on the centre route and on a traffic line (measured on the centre route).
TEST(LogicCar, ProgressStepAndRouteDistanceGiveOneAnswer) {
    CarWorld world({{"traffic_01", {{1000, 0, 400}, {2000, 0, 400}, {3000, 0, 400}, {3800, 0, 1200}, {3800, 0, 3000}}}});
    const int32_t trafficLine = world.Nav().FindLineByName("traffic_01");
    ASSERT_GE(trafficLine, 0);
    struct Step {
        vector3df at;
        bool askFirst;
    };
    const Step centre[] = {{{1200, 0, 0}, false}, {{1400, 0, 0}, true},  {{1900, 0, 0}, true},
                           {{2600, 0, 0}, false}, {{3900, 0, 300}, true}, {{4000, 0, 1500}, false},
                           {{4000, 0, 1500}, true}, {{3000, 0, 4000}, true}};
    const Step traffic[] = {{{1100, 0, 400}, true},  {{1500, 0, 410}, false}, {{2100, 0, 400}, true},
                            {{2900, 0, 390}, false}, {{3700, 0, 1100}, true}, {{3800, 0, 2000}, false}};
    for (const bool onTraffic : {false, true}) {
        auto other = MakeCar(LogicCar::kModeAI, 2);
        other->SetPosition({2500, 0, 0});
        other->SetNavLine(NavLineManager::kCentreRoute, true);
        auto car = MakeCar(LogicCar::kModeAI, 1, onTraffic);
        car->SetPosition(onTraffic ? vector3df(1000, 0, 400) : vector3df(1000, 0, 0));
        car->SetNavLine(onTraffic ? trafficLine : NavLineManager::kCentreRoute, true);
        int k = 0;
        for (const Step& step : onTraffic ? std::vector<Step>(std::begin(traffic), std::end(traffic))
                                          : std::vector<Step>(std::begin(centre), std::end(centre))) {
            const std::string what = std::string(onTraffic ? "traffic" : "centre") + " step " + std::to_string(k++);
            car->SetPosition(step.at);
            if (step.askFirst) car->GetTrackDistanceToCar(other.get(), false);
            car->UpdateProgressOnLine();
            vector3df at = car->m_position;
            EXPECT_EQ(car->m_lapDistance, world.Nav().GetDistanceAlongLine(car->m_navLine, car->m_navPoint, at)) << what;
            auto fresh = MakeCar(LogicCar::kModeAI, 3, onTraffic);
            fresh->SetPosition(car->m_position);
            fresh->m_navLine = car->m_navLine;
            fresh->m_navPoint = car->m_navPoint;
            EXPECT_EQ(car->GetTrackDistanceToCar(other.get(), false), fresh->GetTrackDistanceToCar(other.get(), false))
                << what;
            EXPECT_EQ(other->GetTrackDistanceToCar(car.get(), false), other->GetTrackDistanceToCar(fresh.get(), false))
                << what;
        }
    }
}

TEST(LogicCar, LookAheadTargetGivesTheSignedAngleToThePointAhead) {
    CarWorld world({{"start1_customspline", {{0, 0, 0}, {0, 0, 1000}, {0, 0, 2000}}}});
    struct Row {
        float yawDegrees, kmh;
        float expectedDegrees;
    } rows[] = {
        {90.f, 50.f, 0.f},   // along the segment, the target 1000 ahead on the same straight
        {60.f, 50.f, -30.f}, // turned away to one side
        {120.f, 50.f, 30.f}, // and to the other
    };
    for (const Row& row : rows) {
        auto car = MakeCar(LogicCar::kModeAI, 1);
        car->Place({1500, 0, 0}, row.yawDegrees * kDeg);
        car->SetNavLine(NavLineManager::kCentreRoute, true);
        car->SetSpeed(row.kmh);
        EXPECT_NEAR(car->ComputeLookAheadTarget(true) / kDeg, row.expectedDegrees, 0.05f) << row.yawDegrees;
    }
    // on a start line the target is the line's last point: straight ahead along +z
    auto car = MakeCar(LogicCar::kModeAI, 1);
    car->Place({0, 0, 500}, 0.f);
    car->SetNavLine(world.Nav().FindLineByName("start1_customspline"), true);
    EXPECT_NEAR(car->ComputeLookAheadTarget(false), 0.f, 1e-4f);
    car->Place({0, 0, 500}, 45.f * kDeg);
    EXPECT_NEAR(std::fabs(car->ComputeLookAheadTarget(false)) / kDeg, 45.f, 0.05f);
}

TEST(LogicCar, PlacementTakesTheFirstFreeLaneInOrderAndCountsTheStartLine) {
    CarWorld world;
    NavLine* centre = world.Nav().GetLine(NavLineManager::kCentreRoute);
    struct Row {
        std::set<int> blocked;
        float expectedOffset;
    } rows[] = {
        {{}, 0.f},
        {{6}, -250.f},
        {{6, 5}, 250.f},
        {{6, 5, 7, 4, 8}, -750.f},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0.f}, // no lane free: on the line
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1500.f},
    };
    for (const Row& row : rows) {
        for (int lane = 0; lane < NavLine::kLaneCount; ++lane)
            for (NavLanePoint& p : centre->lanes[lane]) p.free = row.blocked.count(lane) ? 0 : 1;
        auto car = MakeCar(LogicCar::kModeAI, 1);
        car->Place({0, 0, 1500}, 0.f); // segment 15, driving towards the start
        car->SetNavLine(NavLineManager::kCentreRoute, true);
        ASSERT_EQ(car->m_navPoint, 15);
        car->SetHalted(true);
        car->PlaceAlongLine(2000.f, false);
        EXPECT_EQ(car->m_navPoint, 1);
        EXPECT_EQ(car->m_lap, 1); // point 0 to 1 was passed
        EXPECT_FALSE(car->m_stateWord & DrivingModel::kStateHalted);
        // 500 past the corner on the first straight, which runs along +x
        EXPECT_NEAR(car->m_position.X, 500.f, 0.5f);
        EXPECT_NEAR(car->m_position.Z, row.expectedOffset, 0.5f) << row.blocked.size();
        EXPECT_NEAR(car->m_angles.Y, 90.f * kDeg, 1e-4f);
    }
    // backwards over the line lowers the lap
    auto car = MakeCar(LogicCar::kModeAI, 1);
    car->Place({1500, 0, 0}, 90.f * kDeg);
    car->SetNavLine(NavLineManager::kCentreRoute, true);
    car->SetLap(2);
    car->m_bSnapNode = false;
    car->PlaceAlongLine(-2000.f, true);
    EXPECT_EQ(car->m_lap, 1);
    EXPECT_EQ(car->m_navPoint, 0);
    EXPECT_TRUE(car->m_bSnapNode);
}

TEST(LogicCar, RemoteCarsJumpBeyond2000UnitsAndEaseOver300MsBelow) {
    CarWorld world;
    struct Row {
        float distance;
        int expectedTimer;
    } rows[] = {{2001.f, 600}, {1999.f, 300}, {10.f, 300}};
    for (const Row& row : rows) {
        auto car = MakeCar(LogicCar::kModeRemote, 2);
        car->Place({1000, 0, 1000}, 0.5f);
        NetCarStruct s;
        s.m_car[NetCarStruct::kPosX].Set(1000.f + row.distance);
        s.m_car[NetCarStruct::kPosY].Set(0.f);
        s.m_car[NetCarStruct::kPosZ].Set(1000.f);
        s.m_car[NetCarStruct::kVelX].Set(5.f);
        s.m_car[NetCarStruct::kYaw].Set(-0.5f);
        s.m_car[NetCarStruct::kScalar].Set(4000.f);
        car->ApplyNetCarState(&s);
        EXPECT_EQ(car->m_netCorrectionMs, row.expectedTimer) << row.distance;
        EXPECT_FLOAT_EQ(car->m_replicatedScalar, 4000.f);
        EXPECT_FLOAT_EQ(car->m_replicatedVelocity.X, 5.f);
        if (row.expectedTimer == 600) {
            EXPECT_FLOAT_EQ(car->m_netCorrection[0], 1000.f + row.distance);
            EXPECT_FLOAT_EQ(car->m_netCorrection[3], -0.5f); // wrapped into [-pi, pi]
        } else {
            EXPECT_NEAR(car->m_netCorrection[0] * 300.f, row.distance, 1e-2f);
            EXPECT_NEAR(car->m_netCorrection[3] * 300.f, -1.f, 1e-5f);
        }
        // the same state again is no news, during the correction and after it
        car->FrameStep(100);
        const int left = car->m_netCorrectionMs;
        EXPECT_EQ(left, row.expectedTimer == 600 ? -1 : 200);
        car->ApplyNetCarState(&s);
        EXPECT_EQ(car->m_netCorrectionMs, left);
        // after the correction the car stands at the received place
        for (int t = 0; t < 200; t += 50) car->FrameStep(50);
        EXPECT_EQ(car->m_netCorrectionMs, -1);
        EXPECT_NEAR(car->m_position.Z, 1000.f, 0.5f);
        EXPECT_NEAR(car->m_position.X, 1000.f + row.distance, 0.5f);
        EXPECT_NEAR(car->m_angles.Y, 2.f * kPi - 0.5f, 1e-4f);
    }
}

TEST(LogicCar, ReceivedStatesWithoutDataOrWithNonFiniteValuesAreDropped) {
    CarWorld world;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        int mode;
        float x, z, yaw, scalar;
        bool applied;
    } rows[] = {
        {LogicCar::kModeRemote, 3000.f, 200.f, 0.f, 1.f, true}, {LogicCar::kModeHostAI, 3000.f, 200.f, 0.f, 1.f, true},
        {LogicCar::kModeAI, 3000.f, 200.f, 0.f, 1.f, false},    {LogicCar::kModeRemote, 0.f, 0.f, 0.f, 1.f, false},
        {LogicCar::kModeRemote, nan, 200.f, 0.f, 1.f, false},   {LogicCar::kModeRemote, 3000.f, 200.f, inf, 1.f, false},
        {LogicCar::kModeRemote, 3000.f, 200.f, 0.f, nan, false},
        {LogicCar::kModeRemote, 2e7f, 200.f, 0.f, 1.f, false}, // no track reaches this far
        {LogicCar::kModeRemote, 3000.f, 200.f, 0.f, -1.1e7f, false},
        {LogicCar::kModeRemote, 1e7f, 200.f, 0.f, 1.f, true},
    };
    for (const Row& row : rows) {
        auto car = MakeCar(row.mode, 2);
        NetCarStruct s;
        s.m_car[NetCarStruct::kPosX].Set(row.x);
        s.m_car[NetCarStruct::kPosZ].Set(row.z);
        s.m_car[NetCarStruct::kYaw].Set(row.yaw);
        s.m_car[NetCarStruct::kScalar].Set(row.scalar);
        car->ApplyNetCarState(&s);
        EXPECT_EQ(car->m_netCorrectionMs != -1, row.applied) << row.mode << " " << row.x;
    }
    auto car = MakeCar(LogicCar::kModeRemote, 2);
    car->SetNetState(1.f, 2.f, nan, 0.f, 0.f, 0.f, 0.f, 0.f);
    EXPECT_EQ(car->m_netCorrectionMs, -1);
    car->SetNetState(300.f, 0.f, 600.f, 1.f, 2.f, 3.f, 4.f, 5.f);
    EXPECT_EQ(car->m_netCorrectionMs, 300);
    EXPECT_FLOAT_EQ(car->m_netCorrection[0], 1.f);
    EXPECT_FLOAT_EQ(car->m_netCorrection[2], 2.f);
    EXPECT_FLOAT_EQ(car->m_netCorrection[3] * 300.f, 4.f - car->m_angles.Y); // not wrapped
}

TEST(LogicCar, PublishedMembersAreMarkedChangedOnlyWhenTheyChange) {
    CarWorld world;
    auto car = MakeCar(LogicCar::kModePlayer);
    car->Place({100, 20, 300}, 1.f);
    car->m_replicatedVelocity.set(1.f, 2.f, 3.f);
    car->m_replicatedScalar = 5000.f;
    NetCarStruct s;
    car->WriteNetCarStruct(&s);
    const float expected[8] = {100.f, 20.f, 300.f, 1.f, 2.f, 3.f, 1.f, 5000.f};
    uint64_t stamps[8];
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(s.m_car[i].Get(), expected[i]) << i;
        stamps[i] = s.m_car[i].GetStamp();
    }
    car->WriteNetCarStruct(&s);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.m_car[i].GetStamp(), stamps[i]) << i;
    car->m_replicatedScalar = 5100.f;
    car->SetPosition({101.f, 20.f, 300.f});
    car->WriteNetCarStruct(&s);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.m_car[i].GetStamp() != stamps[i], i == 0 || i == 7) << i;
}

TEST(LogicCar, ControlModesOwnAPlayerControlAsTheTableSays) {
    CarWorld world;
    const bool hasControl[8] = {true, true, true, true, false, true, false, false};
    for (int mode = 0; mode < 8; ++mode) {
        TestCar car(mode);
        EXPECT_EQ(car.GetPlayerControl() != nullptr, hasControl[mode]) << mode;
        EXPECT_EQ(car.m_pController, car.GetPlayerControl());
        EXPECT_EQ(car.m_bInternalGearbox, !hasControl[mode]);
    }
    TestCar car(LogicCar::kModePlayer);
    PlayerControl* control = car.GetPlayerControl();
    car.SetControlMode(LogicCar::kModeKeep);
    EXPECT_EQ(car.GetPlayerControl(), control);
    car.SetControlMode(LogicCar::kModeFrozen);
    EXPECT_EQ(car.GetPlayerControl(), nullptr);
    EXPECT_EQ(car.m_pController, nullptr);
    EXPECT_TRUE(car.m_bInternalGearbox);
    car.SetControlMode(LogicCar::kModeKeep);
    EXPECT_EQ(car.GetPlayerControl(), nullptr);
    // the local player: car index 0 and not traffic
    EXPECT_TRUE(TestCar(LogicCar::kModePlayer, 0).IsLocalPlayer());
    EXPECT_FALSE(TestCar(LogicCar::kModePlayer, 1).IsLocalPlayer());
    EXPECT_FALSE(TestCar(LogicCar::kModeAI, 0, true).IsLocal());
    // enabling and disabling reach the control
    car.SetControlMode(LogicCar::kModeRemote);
    car.DisablePlayerControl();
    EXPECT_FALSE(car.GetPlayerControl()->m_bEnabled);
    car.EnablePlayerControl();
    EXPECT_TRUE(car.GetPlayerControl()->m_bEnabled);
}

TEST(LogicCar, CarsInContactAreToldAboutEachOtherAndTouched) {
    CarWorld world;
    auto a = MakeCar(LogicCar::kModeAI, 1);
    auto b = MakeCar(LogicCar::kModeAI, 2);
    auto traffic = MakeCar(LogicCar::kModeAI, 0, true);
    world.world.contact = false;
    EXPECT_FALSE(a->Collide(b.get()));
    EXPECT_TRUE(a->hitBy.empty());
    world.world.contact = true;
    ASSERT_TRUE(a->Collide(b.get()));
    EXPECT_EQ(a->hitBy, std::vector<LogicCar*>{b.get()});
    EXPECT_EQ(b->hitBy, std::vector<LogicCar*>{a.get()});
    EXPECT_TRUE(a->IsTouched(b.get()));
    EXPECT_TRUE(b->IsTouched(a.get()));
    ASSERT_TRUE(traffic->Collide(a.get()));
    EXPECT_EQ(a->hitByTraffic, std::vector<LogicCar*>{traffic.get()});
    EXPECT_EQ(traffic->hitBy, std::vector<LogicCar*>{a.get()});
    // the flag pair: this car's back contact and the other's front contact
    a->m_stateWord = DrivingModel::kStateContactBack;
    b->m_stateWord = DrivingModel::kStateContactFront;
    EXPECT_TRUE(a->TestFlagPair(b.get()));
    EXPECT_FALSE(b->TestFlagPair(a.get()));
}

TEST(LogicCar, AiCarsTakeSideRoutesByChanceSideAndShortcut) {
    // A side route leaving the first straight after point 2 on the + side, back at point 5.
    CarWorld world({{"shortcut_customspline", {{2000, 0, 0}, {2600, 0, 600}, {3200, 0, 800}, {4000, 0, 1500}}}});
    const int route = world.Nav().FindLineByName("shortcut_customspline");
    NavLine* side = world.Nav().GetLine(route);
    ASSERT_NE(side, nullptr);
    const int joinPoint = world.Nav().GetNextPointIndex(NavLineManager::kCentreRoute, side->joinStart);
    const int routeSide =
        world.Nav().GetLateralOffset(NavLineManager::kCentreRoute, joinPoint, world.Nav().GetPoint(route, 2)) < 0.f ? -1 : 1;
    struct Row {
        int choice, sideSign;
        const char* shortcut;
        bool open, driven;
        int stateId;
        int expectedTakes; // of 200 tries
        int tolerance;
    } rows[] = {
        {100, routeSide, "", false, false, 42, 200, 0},
        {50, routeSide, "", false, true, 42, 100, 25},
        {50, routeSide, "", false, false, 42, 33, 15}, // a route the player has not driven: a third
        {100, -routeSide, "", false, false, 42, 0, 0},
        {100, routeSide, "gate", false, false, 42, 0, 0},
        {100, routeSide, "gate", true, false, 42, 200, 0},
        {100, routeSide, "", false, false, 38, 0, 0},
    };
    for (const Row& row : rows) {
        world.stateId = row.stateId;
        side->choicePercent = row.choice;
        side->shortcutName = row.shortcut;
        GetCarRaceHooks().shortcutOpen = [&](const char* name) { return row.open && std::string(name) == "gate"; };
        GetCarRaceHooks().localCarDroveLine = [&](int line) { return row.driven && line == route; };
        int takes = 0;
        for (int k = 0; k < 200; ++k) {
            auto car = MakeCar(LogicCar::kModeAI, 1);
            car->SetPosition(SegmentMiddle(joinPoint) + vector3df(100.f, 0.f, 0.f));
            car->SetNavLine(NavLineManager::kCentreRoute, true);
            car->m_sideSign = row.sideSign;
            car->ChooseSideRoute();
            if (car->m_navLine == route) {
                ++takes;
                EXPECT_EQ(car->m_lineLockMs, LogicCar::kSideRouteLockMs);
            }
        }
        EXPECT_NEAR(takes, row.expectedTakes, row.tolerance) << row.choice << " " << row.shortcut;
    }
}

TEST(LogicCar, LinesTheTrackDidNotLoadLeaveTheCarsLineUnchanged) {
    CarWorld world;
    auto car = MakeCar(LogicCar::kModeAI, 1);
    car->SetPosition(SegmentMiddle(3));
    car->SetNavLine(NavLineManager::kCentreRoute, true);
    for (int line : {NavLineManager::kCameraLine, 12, 40, -5}) {
        world.Log().clear();
        car->SetNavLine(line, true);
        EXPECT_EQ(car->m_navLine, NavLineManager::kCentreRoute);
        EXPECT_EQ(car->m_navPoint, 3);
        EXPECT_TRUE(world.Log().contains("is not loaded")) << line;
        world.Log().clear();
        car->SwitchNavLine(line);
        EXPECT_EQ(car->m_navLine, NavLineManager::kCentreRoute);
        EXPECT_TRUE(world.Log().contains("is not loaded")) << line;
    }
    car->SwitchNavLine(-1); // the centre route: nothing to do
    EXPECT_EQ(car->m_navPoint, 3);
}

TEST(RaceCarRandom, BothFormsAdvanceTheOneSeedWord) {
    RaceCarRandom::SetSeed(0u);
    EXPECT_EQ(RaceCarRandom::Draw(), 0x4750u);
    EXPECT_EQ(RaceCarRandom::GetSeed(), 0x47502932u);
    RaceCarRandom::SetSeed(0u);
    EXPECT_EQ(RaceCarRandom::DrawSecond(), 0x3C6Eu);
    // replaying from the same seed gives the same mixed sequence
    std::vector<uint32_t> first, second;
    for (std::vector<uint32_t>* run : {&first, &second}) {
        RaceCarRandom::SetSeed(99u);
        for (int k = 0; k < 8; ++k) run->push_back(k % 3 ? RaceCarRandom::Draw() : RaceCarRandom::DrawSecond());
    }
    EXPECT_EQ(first, second);
    const uint32_t s = 0x12345678u;
    RaceCarRandom::SetSeed(s);
    RaceCarRandom::DrawSecond();
    EXPECT_EQ(RaceCarRandom::GetSeed(), s * 0x19660Du + 0x3C6EF35Fu);
}

} // namespace logic_car_test
