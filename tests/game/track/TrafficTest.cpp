// Road traffic on a long rectangular loop with a closed traffic line beside the route and an open
// one: the catalogue's part queries, the cars chosen per track, spawning and retiring around race
// car 0, the per-line limits, and the traffic car's gaps, lane changes, despawn, pass-by sounds
// and debug line.
#include "game/race/CarTestSupport.h"

#include "race/CarDataManager.h"
#include "race/RaceCarRaceHooks.h"
#include "track/NavLineManager.h"
#include "track/TrackScene.h"
#include "track/TrafficCar.h"
#include "track/TrafficManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace traffic_test {

using cartest::vector3df;

constexpr float kLength = 400000.f;
constexpr float kWidth = 4000.f;
constexpr float kRoadHalfWidth = 700.f;

// A rectangle loop driven +x along z = 0 first, a point every 1000 units, inset by inset.
std::vector<vector3df> Rectangle(float inset) {
    std::vector<vector3df> out;
    for (float x = inset; x < kLength - inset; x += 1000.f) out.emplace_back(x, 0.f, inset);
    for (float z = inset; z < kWidth - inset; z += 1000.f) out.emplace_back(kLength - inset, 0.f, z);
    for (float x = kLength - inset; x > inset; x -= 1000.f) out.emplace_back(x, 0.f, kWidth - inset);
    for (float z = kWidth - inset; z > inset; z -= 1000.f) out.emplace_back(inset, 0.f, z);
    return out;
}

// An open line along the first side, 350 outside the route, from x = 1000 to 200000.
std::vector<vector3df> OpenLine() {
    std::vector<vector3df> out;
    for (float x = 1000.f; x <= 200000.f; x += 1000.f) out.emplace_back(x, 0.f, -350.f);
    return out;
}

class Traffic : public ::testing::Test {
protected:
    Traffic() : world({{"traffic_1", Rectangle(350.f)}, {"traffic_2", OpenLine()}}, Rectangle(0.f)) {
        GetTrafficHooks() = TrafficHooks();
        TrafficHooks& hooks = GetTrafficHooks();
        hooks.raceCar0 = [this]() -> LogicCar* { return player.get(); };
        hooks.cameraPosition = [this](vector3df& p) {
            p = player->m_position;
            return true;
        };
        hooks.cameraSees = [this](const TrafficCar& car) {
            for (const TrafficCar* seen : visible)
                if (seen == &car) return true;
            return false;
        };
        hooks.playSound3D = [this](int id, const vector3df&, bool loop, float) {
            sounds.push_back(id);
            return loop ? 100 + id : -1;
        };
        manager = TrafficManager::ManageInstance();
        manager->SetFileOpener([](const char*) { return nullptr; });
        manager->LoadTrafficData();
        manager->SetSeed(7u);
        TrafficCar::SetSeed(11u);
        manager->trackId = [this] { return trackId; };
        manager->trafficIntervalMs = [this] { return interval; };
        manager->networkGame = [] { return false; };
        manager->raceCar0 = [this]() -> LogicCar* { return player.get(); };
        player = cartest::MakeCar(LogicCar::kModePlayer, 0);
        PlacePlayer(20000.f, 0.f);
    }
    ~Traffic() override {
        manager->ReleaseCars();
        TrafficManager::ManageInstance(true);
        GetTrafficHooks() = TrafficHooks();
    }

    NavLineManager& Nav() { return world.Nav(); }
    int Slot(const char* name) { return Nav().FindLineByName(name); }

    void PlacePlayer(float x, float kmh) {
        player->Place(vector3df(x, 0.f, 0.f), 3.14159265f / 2.f);
        player->SetNavLine(0, false);
        player->m_navPoint = -1;
        player->SetNavPoint(static_cast<int>(x / 1000.f), false);
        player->UpdateProgressOnLine();
        player->SetSpeed(kmh);
        player->m_velocity = player->ToWorld(vector3df(0.f, 0.f, kmh / 3.6f * 100.f));
    }

    // Car i placed on a line at the point nearest x (on the first side).
    TrafficCar* PlaceCar(int i, const char* line, float x) {
        TrafficCar* car = manager->GetCar(i);
        const int slot = Slot(line);
        const vector3df at(x, 0.f, slot == Slot("traffic_2") ? -350.f : 350.f);
        const NavSegment segment = Nav().FindNearestSegment(slot, at);
        car->Place(false, Nav().GetLine(slot)->openLine != 0, slot, segment.end, at);
        return car;
    }

    int ActiveOn(int slot) {
        int n = 0;
        for (int i = 0; i < manager->GetTrafficCarCount(); ++i)
            if (manager->GetCar(i)->IsActive() && manager->GetCar(i)->m_navLine == slot) ++n;
        return n;
    }
    int Active() {
        int n = 0;
        for (int i = 0; i < manager->GetTrafficCarCount(); ++i) n += manager->GetCar(i)->IsActive() ? 1 : 0;
        return n;
    }

    cartest::CarWorld world;
    TrafficManager* manager = nullptr;
    std::unique_ptr<cartest::TestCar> player;
    std::vector<const TrafficCar*> visible;
    std::vector<int> sounds;
    int32_t trackId = 5;
    int32_t interval = 4000;
};

TEST_F(Traffic, PartQueriesOfTheTrafficPackLayout) {
    EXPECT_EQ(manager->GetPartCount(), 3);
    EXPECT_EQ(manager->GetParamPart(), -1);
    EXPECT_EQ(manager->GetTextPart(), -1);
    EXPECT_EQ(manager->GetPaintPart(), -1);
    EXPECT_EQ(manager->GetModelPart(), 2);
    EXPECT_EQ(manager->GetTorquePart(), 1);
    EXPECT_EQ(manager->GetDrivePart(), 0);
    EXPECT_EQ(manager->CarDataManager::GetCarCount(), 9);
}

TEST(TrafficManagerLifetime, DestroyingTheManagerLeavesListedCarsAlive) {
    cartest::CarWorld world;
    auto* manager = new TrafficManager();
    auto* car = new TrafficCar(3, nullptr, 0);
    manager->m_cars.push_back(car);
    delete manager;
    // ASan reports a use after free here if the manager had deleted it.
    EXPECT_EQ(car->GetModel(), 3);
    EXPECT_FALSE(car->IsActive());
    delete car;
}

TEST_F(Traffic, CreateCarsDrawsFromTheTracksPool) {
    struct Case {
        int32_t trackId;
        std::vector<int32_t> pool;
    };
    const Case cases[] = {
        {1, {0, 4, 5, 6}}, {2, {0, 8, 2, 7}}, {9, {3, 2, 5}}, {13, {0}}, {0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {14, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        trackId = c.trackId;
        manager->CreateCars(nullptr);
        ASSERT_EQ(manager->GetTrafficCarCount(), TrafficManager::kCarCount) << c.trackId;
        for (int i = 0; i < manager->GetTrafficCarCount(); ++i) {
            TrafficCar* car = manager->GetCar(i);
            EXPECT_EQ(car->GetCarIndex(), i);
            EXPECT_NE(std::find(c.pool.begin(), c.pool.end(), car->GetModel()), c.pool.end())
                << "track " << c.trackId << " car " << i << " model " << car->GetModel();
            EXPECT_EQ(car->IsSpecial(), car->GetModel() == 0);
            EXPECT_FALSE(car->IsActive());
        }
    }
    EXPECT_EQ(manager->GetCar(7), nullptr);
    EXPECT_EQ(manager->GetCar(-1), nullptr);
}

TEST_F(Traffic, ACatalogueWithoutPoolEntriesAddsNoRandomVehicles) {
    manager->ReleaseCars();
    TrafficManager::ManageInstance(true);
    manager = TrafficManager::ManageInstance(); // no records loaded
    manager->trackId = [] { return 0; };
    manager->CreateCars(nullptr);
    EXPECT_EQ(manager->GetTrafficCarCount(), 0);
    manager->Update(16);
}

TEST_F(Traffic, LinesAskingForModelZeroGetSevenModelZeroCarsSpawnedOnlyThere) {
    NavLine* fixed = Nav().GetLine(Slot("traffic_1"));
    fixed->trafficModel = 0;
    fixed->trafficCount = 7;
    manager->CreateCars(nullptr);
    ASSERT_EQ(manager->GetTrafficCarCount(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(manager->GetCar(i)->GetModel(), 0);
    manager->StartRace();
    interval = 100;
    for (int frame = 0; frame < 400; ++frame) {
        manager->Update(50);
        for (int i = 0; i < 7; ++i)
            if (manager->GetCar(i)->IsActive()) ASSERT_EQ(manager->GetCar(i)->m_navLine, fixed->index);
    }
    EXPECT_GT(ActiveOn(fixed->index), 0);
}

TEST_F(Traffic, TheSpawnIntervalShortensWithThePlayersSpeed) {
    manager->CreateCars(nullptr);
    manager->StartRace();
    PlacePlayer(20000.f, 200.f);
    manager->m_spawnTimerMs = 0;
    manager->Update(1);
    EXPECT_EQ(manager->m_spawnTimerMs, 4000 - 1500);
    // A negative interval makes the next update spawn again.
    interval = 1000;
    manager->m_spawnTimerMs = 0;
    manager->Update(1);
    EXPECT_EQ(manager->m_spawnTimerMs, -500);
    const int before = Active();
    manager->Update(1);
    EXPECT_EQ(manager->m_spawnTimerMs, -500);
    EXPECT_GE(Active(), before);
}

TEST_F(Traffic, NoProjectionsGiveNoSpawnButTheTimerRestarts) {
    manager->CreateCars(nullptr);
    manager->StartRace();
    for (auto& list : Nav().GetLine(0)->trafficProjections) list.clear();
    manager->m_spawnTimerMs = 0;
    manager->Update(10);
    EXPECT_EQ(manager->m_spawnTimerMs, 4000);
    EXPECT_EQ(Active(), 0);
}

TEST_F(Traffic, RetireOutsideTheWindowUnlessTheCameraSeesTheCar) {
    manager->CreateCars(nullptr);
    manager->StartRace();
    manager->m_spawnTimerMs = 1 << 30;
    struct Case {
        float carX;
        bool seen;
        bool stays;
    };
    // Player at x = 20000: distance = car - player along the route.
    const Case cases[] = {
        {20000.f + 150000.f - 1000.f, false, true}, {20000.f + 152000.f, false, false},
        {20000.f + 152000.f, true, true},           {20000.f - 9000.f, false, true},
        {20000.f - 12000.f, false, false},          {20000.f - 12000.f, true, true},
    };
    for (const Case& c : cases) {
        TrafficCar* car = PlaceCar(0, "traffic_1", c.carX);
        visible.clear();
        if (c.seen) visible.push_back(car);
        manager->Update(1);
        EXPECT_EQ(car->IsActive(), c.stays) << c.carX << " seen " << c.seen << " d "
                                             << car->GetTrackDistanceToCar(player.get(), false);
        car->SetEnabled(false);
    }
    // Traffic switched off retires even the cars in the window.
    TrafficCar* car = PlaceCar(0, "traffic_1", 25000.f);
    manager->m_bTrafficOn = false;
    manager->Update(1);
    EXPECT_FALSE(car->IsActive());
}

TEST_F(Traffic, ALineLimitedToTwoCarsNeverHoldsThreeAndRefillsAfterARetire) {
    NavLine* open = Nav().GetLine(Slot("traffic_2"));
    open->trafficCount = 2;
    NavLine* closed = Nav().GetLine(Slot("traffic_1"));
    closed->trafficCount = 1;
    manager->CreateCars(nullptr);
    manager->StartRace();
    interval = 50;
    int most = 0;
    for (int frame = 0; frame < 300; ++frame) {
        manager->Update(100);
        ASSERT_LE(ActiveOn(open->index), 2);
        ASSERT_LE(ActiveOn(closed->index), 1);
        ASSERT_EQ(manager->m_lineCarCount[open->index], ActiveOn(open->index));
        most = std::max(most, ActiveOn(open->index));
    }
    ASSERT_EQ(most, 2);
    // Retire one car of the full line: the counter falls and the line fills again.
    for (int i = 0; i < manager->GetTrafficCarCount(); ++i) {
        TrafficCar* car = manager->GetCar(i);
        if (car->IsActive() && car->m_navLine == open->index) {
            car->m_bRemove = true;
            break;
        }
    }
    manager->m_spawnTimerMs = 1 << 30;
    manager->Update(1);
    EXPECT_EQ(manager->m_lineCarCount[open->index], 1);
    manager->m_spawnTimerMs = 0;
    for (int frame = 0; frame < 300 && ActiveOn(open->index) < 2; ++frame) manager->Update(100);
    EXPECT_EQ(ActiveOn(open->index), 2);
}

// A traffic-settings object that asks for at most 0 cars leaves the line to the seven-car limit:
// with one car on the closed line, the open one fills with the other six.
TEST_F(Traffic, ALineLimitBelowOneLeavesTheLineToAllSevenCars) {
    NavLine* open = Nav().GetLine(Slot("traffic_2"));
    open->trafficCount = 0;
    NavLine* closed = Nav().GetLine(Slot("traffic_1"));
    closed->trafficCount = 1;
    manager->CreateCars(nullptr);
    manager->StartRace();
    interval = 50;
    int most = 0;
    int mostActive = 0;
    for (int frame = 0; frame < 600; ++frame) {
        manager->Update(100);
        ASSERT_LE(ActiveOn(closed->index), 1);
        most = std::max(most, ActiveOn(open->index));
        mostActive = std::max(mostActive, Active());
    }
    EXPECT_EQ(mostActive, TrafficManager::kCarCount);
    EXPECT_GE(most, TrafficManager::kCarCount - 1);
}

TEST_F(Traffic, ASpawnForAnyModelNeverTakesTheSpecialVehicle) {
    trackId = 1; // pool 0, 4, 5, 6
    manager->CreateCars(nullptr);
    int special = 0;
    for (int i = 0; i < 7; ++i) special += manager->GetCar(i)->IsSpecial() ? 1 : 0;
    ASSERT_GT(special, 0);
    for (int k = 0; k < 200; ++k) {
        const int i = manager->PickFreeCar(false, -1);
        ASSERT_GE(i, 0);
        EXPECT_FALSE(manager->GetCar(i)->IsSpecial());
    }
    // Only special cars free: nothing for any model, the car for model 0.
    for (int i = 0; i < 7; ++i)
        if (!manager->GetCar(i)->IsSpecial()) PlaceCar(i, "traffic_1", 30000.f + 5000.f * i);
    EXPECT_EQ(manager->PickFreeCar(false, -1), -1);
    const int i = manager->PickFreeCar(true, 0);
    ASSERT_GE(i, 0);
    EXPECT_EQ(manager->GetCar(i)->GetModel(), 0);
}

TEST_F(Traffic, ResetAndReleaseClearTheCarsAndCounters) {
    manager->CreateCars(nullptr);
    manager->StartRace();
    interval = 50;
    for (int frame = 0; frame < 50; ++frame) manager->Update(100);
    ASSERT_GT(Active(), 0);
    manager->Reset();
    EXPECT_EQ(Active(), 0);
    for (int32_t count : manager->m_lineCarCount) EXPECT_EQ(count, 0);
    EXPECT_TRUE(manager->m_bTrafficOn);
    manager->ReleaseCars();
    EXPECT_EQ(manager->GetTrafficCarCount(), 0);
    EXPECT_FALSE(manager->m_bTrafficOn);
    manager->Update(16); // no cars: nothing happens
}

TEST_F(Traffic, NoRaceCarZeroRetiresAndSpawnsNothing) {
    manager->CreateCars(nullptr);
    manager->StartRace();
    TrafficCar* car = PlaceCar(0, "traffic_1", 390000.f);
    manager->raceCar0 = [] { return nullptr; };
    manager->m_spawnTimerMs = 0;
    manager->Update(100);
    EXPECT_TRUE(car->IsActive());
    EXPECT_EQ(Active(), 1);
}

TEST_F(Traffic, NearbyCarsKeepALoopedEngineSoundWhileTheSoundIsOn) {
    TrafficHooks& hooks = GetTrafficHooks();
    std::vector<int> stopped;
    hooks.soundOn = [] { return true; };
    hooks.stopSound = [&](int handle, int fade) { stopped.push_back(handle * 1000 + fade); };
    manager->CreateCars(nullptr);
    manager->StartRace();
    manager->m_spawnTimerMs = 1 << 30;
    TrafficCar* car = PlaceCar(0, "traffic_1", 25000.f);
    manager->Update(1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), TrafficManager::kCarSound), 1);
    manager->Update(1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), TrafficManager::kCarSound), 1);
    car->SetEnabled(false);
    manager->Update(1);
    EXPECT_EQ(stopped, std::vector<int>{(100 + TrafficManager::kCarSound) * 1000 + 100});
}

// ---- the traffic car ----

TEST_F(Traffic, TheGapToTheCarAheadStepsTheTargetSpeed) {
    trackId = 2;
    manager->CreateCars(nullptr);
    // Two cars that are not model 0 on the closed line, the player driving the same way.
    std::vector<int> plain;
    for (int i = 0; i < 7; ++i)
        if (!manager->GetCar(i)->IsSpecial()) plain.push_back(i);
    ASSERT_GE(plain.size(), 2u);
    struct Case {
        float gapMetres;
        float factor;
    };
    const Case cases[] = {{6.f, 0.f}, {7.9f, 0.f}, {8.5f, 0.12f}, {11.5f, 0.12f}, {12.5f, 0.25f},
                          {19.5f, 0.25f}, {20.5f, 0.5f}, {29.5f, 0.5f}, {30.5f, 1.f}, {-10.f, 1.f}};
    for (const Case& c : cases) {
        TrafficCar* rear = PlaceCar(plain[0], "traffic_1", 50000.f);
        TrafficCar* ahead = PlaceCar(plain[1], "traffic_1", 50000.f + c.gapMetres * 100.f);
        const float remaining = Nav().GetDistanceToLineEnd(rear->m_navLine, rear->m_navPoint, rear->m_position, true);
        const float base = rear->ComputeTargetSpeed(true, remaining);
        ahead->SetEnabled(false);
        const float alone = rear->ComputeTargetSpeed(true, remaining);
        EXPECT_NEAR(alone, 120.f, 0.5f);
        EXPECT_NEAR(base, alone * c.factor, 0.01f) << "gap " << c.gapMetres;
        rear->SetEnabled(false);
    }
    // Facing the player: 17 km/h.
    PlacePlayer(20000.f, 0.f);
    player->Place(player->m_position, 3.f * 3.14159265f / 2.f);
    TrafficCar* car = PlaceCar(plain[0], "traffic_1", 50000.f);
    EXPECT_NEAR(car->ComputeTargetSpeed(true, 0.f), 17.f, 0.5f);
}

TEST_F(Traffic, TheSpecialVehicleDrivesAtItsBaseSpeedWithoutSoundsOrExplosion) {
    NavLine* fixed = Nav().GetLine(Slot("traffic_1"));
    fixed->trafficModel = 0;
    fixed->trafficCount = 7;
    manager->CreateCars(nullptr);
    TrafficCar* car = PlaceCar(0, "traffic_1", 50000.f);
    TrafficCar* ahead = PlaceCar(1, "traffic_1", 50600.f);
    ASSERT_TRUE(car->IsSpecial());
    EXPECT_FLOAT_EQ(car->ComputeTargetSpeed(true, 0.f), car->m_baseSpeed);
    EXPECT_FLOAT_EQ(car->m_baseSpeed, car->m_trafficBaseSpeed);
    EXPECT_EQ(car->m_explosionNode, nullptr);
    PlacePlayer(50000.f, 200.f);
    car->m_passByTimerMs = 10000;
    car->UpdatePassBySound(player.get());
    EXPECT_TRUE(sounds.empty());
    (void)ahead;
}

TEST_F(Traffic, PassBySoundsNeedASpeedDifferenceAndFiveSecondsBetween) {
    trackId = 2;
    manager->CreateCars(nullptr);
    int plain = 0;
    while (manager->GetCar(plain)->IsSpecial()) ++plain;
    TrafficCar* car = PlaceCar(plain, "traffic_1", 20000.f);
    struct Case {
        float playerKmh;
        int timerMs;
        float playerX;
        bool plays;
    };
    const Case cases[] = {
        {40.f, 5000, 20000.f, false},  // difference 40
        {60.f, 5000, 20000.f, true},   // difference 60
        {60.f, 4999, 20000.f, false},  // too soon after the last
        {200.f, 5000, 21000.f, false}, // 800 or more away
    };
    for (const Case& c : cases) {
        sounds.clear();
        PlacePlayer(c.playerX, c.playerKmh);
        car->m_passByTimerMs = c.timerMs;
        car->m_passBySound = -1;
        // A sound's variant never draws from the generator the race world drives with.
        const uint32_t worldState = TrafficCar::Random().state;
        car->UpdatePassBySound(player.get());
        EXPECT_EQ(TrafficCar::Random().state, worldState);
        EXPECT_EQ(!sounds.empty(), c.plays) << c.playerKmh << " " << c.timerMs << " " << c.playerX;
        if (c.plays) {
            // Same direction: one of the right-lane sounds.
            EXPECT_GE(sounds[0], TrafficCar::kFirstRightPassBy);
            EXPECT_LE(sounds[0], TrafficCar::kFirstRightPassBy + 4);
            EXPECT_EQ(car->m_passByTimerMs, 0);
        }
    }
    // While the despawn countdown runs: none, and the last sound is forgotten.
    car->m_passByTimerMs = 6000;
    car->StartDespawn();
    sounds.clear();
    PlacePlayer(20000.f, 100.f);
    car->UpdatePassBySound(player.get());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(car->m_passBySound, -1);
}

TEST_F(Traffic, ASecondHitLateInTheLaneChangeStartsTheDespawn) {
    trackId = 2;
    manager->CreateCars(nullptr);
    int plain = 0;
    while (manager->GetCar(plain)->IsSpecial()) ++plain;
    struct Case {
        int secondHitMs;
        bool despawns;
    };
    const Case cases[] = {{100, false}, {399, false}, {401, true}, {600, true}, {674, true}, {700, false}};
    for (const Case& c : cases) {
        TrafficCar* car = PlaceCar(plain, "traffic_1", 50000.f);
        car->OnHitByCar(player.get());
        EXPECT_FLOAT_EQ(car->m_laneChangeMs, 675.f);
        EXPECT_GE(std::fabs(car->m_laneChangeSteer), 0.35f);
        EXPECT_LE(std::fabs(car->m_laneChangeSteer), 0.55f);
        for (int t = 0; t < c.secondHitMs; t += 1) car->Drive(1);
        car->OnHitByCar(player.get());
        EXPECT_EQ(car->GetDespawnCountdown() > 0, c.despawns) << c.secondHitMs;
        if (c.despawns) {
            EXPECT_EQ(car->GetDespawnCountdown(), TrafficCar::kDespawnMs);
            EXPECT_EQ(car->m_crashState, DrivingModel::kCrashDespawn);
            for (int t = 0; t < 2400; t += 100) car->Drive(100);
            EXPECT_FALSE(car->IsMarkedForRemoval());
            car->Drive(100);
            EXPECT_TRUE(car->IsMarkedForRemoval());
            EXPECT_EQ(car->GetDespawnCountdown(), 0);
        }
        car->SetEnabled(false);
        car->m_crashState = 0;
        car->m_stateWord = 0;
    }
}

TEST_F(Traffic, CanBeHitOutsideTheHitWindowOnly) {
    manager->CreateCars(nullptr);
    TrafficCar* car = manager->GetCar(0);
    EXPECT_TRUE(car->CanBeHit());
    car->m_hitKind = DrivingModel::kHitRammed;
    const std::pair<int, bool> cases[] = {{199, true}, {200, false}, {600, false}, {1000, false}, {1001, true}};
    for (const auto& [ms, canBeHit] : cases) {
        car->m_hitTimeMs = ms;
        EXPECT_EQ(car->CanBeHit(), canBeHit) << ms;
    }
}

TEST_F(Traffic, TheDebugLineOfACarOnAnOpenLineEndsWithDespawn) {
    trackId = 2;
    manager->CreateCars(nullptr);
    std::vector<std::string> lines;
    GetTrafficHooks().printDebug = [&](const std::string& text, int, int y, int colour) {
        lines.push_back(text + "@" + std::to_string(y) + "/" + std::to_string(colour));
    };
    GetTrafficHooks().screenHeight = [] { return 320; };
    TrafficCar* open = PlaceCar(0, "traffic_2", 30000.f);
    TrafficCar* closed = PlaceCar(1, "traffic_1", 30000.f);
    const std::string openLine = open->DebugLine();
    EXPECT_EQ(openLine.substr(openLine.size() - 7), "despawn");
    EXPECT_EQ(openLine.rfind("0.#", 0), 0u) << openLine;
    EXPECT_NE(openLine.find(" 100m "), std::string::npos) << openLine;
    EXPECT_EQ(closed->DebugLine().back(), ' ');
    manager->GetCar(2)->PrintDebug(4);
    manager->GetCar(2)->PrintDebug(3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "2.#" + std::to_string(manager->GetCar(2)->GetModel()) + " inactive@" +
                            std::to_string(320 - 14 * 5) + "/0");
}

TEST_F(Traffic, AnOpenLineEndsTheCarUnlessTheCameraSeesIt) {
    trackId = 2;
    manager->CreateCars(nullptr);
    int plain = 0;
    while (manager->GetCar(plain)->IsSpecial()) ++plain;
    TrafficCar* car = PlaceCar(plain, "traffic_2", 199950.f);
    visible.push_back(car);
    car->Drive(16);
    EXPECT_FALSE(car->IsMarkedForRemoval());
    EXPECT_FLOAT_EQ(car->m_trafficTargetSpeed, 0.f);
    visible.clear();
    car->Drive(16);
    EXPECT_TRUE(car->IsMarkedForRemoval());
}

// The player driving the loop with traffic on for two simulated minutes: never more than seven
// traffic cars, the per-line counts within their limits, every car within 700 units of its line
// (inside the sample tracks' road half width of 1100).
TEST_F(Traffic, TwoMinutesOfTrafficStayWithinTheirLimitsAndLines) {
    Nav().GetLine(Slot("traffic_2"))->trafficCount = 2;
    manager->CreateCars(nullptr);
    manager->StartRace();
    interval = 1500;
    float x = 5000.f;
    float worst = 0.f;
    int spawned = 0;
    for (int frame = 0; frame < 120 * 30; ++frame) {
        x += 150.f * 100.f / 3.6f / 30.f; // 150 km/h
        if (x > kLength - 5000.f) x = 5000.f;
        PlacePlayer(x, 150.f);
        for (int i = 0; i < manager->GetTrafficCarCount(); ++i) {
            TrafficCar* car = manager->GetCar(i);
            if (!car->IsActive()) continue;
            car->m_previousPosition = car->m_position;
            car->Update(33);
            car->UpdateProgress(33);
            car->RaceEventStep(33);
        }
        const int before = Active();
        manager->Update(33);
        spawned += std::max(0, Active() - before);
        ASSERT_LE(Active(), 7);
        for (NavLine* line : Nav().GetLinesOfType(NAV_TRAFFIC)) {
            const int limit = line->trafficCount < 1 ? 7 : line->trafficCount;
            ASSERT_LE(ActiveOn(line->index), limit);
        }
        for (int i = 0; i < manager->GetTrafficCarCount(); ++i) {
            TrafficCar* car = manager->GetCar(i);
            if (!car->IsActive()) continue;
            const int segment = Nav().FindNearestSegment(car->m_navLine, car->m_position).end;
            const float offset = std::fabs(Nav().GetLateralOffset(car->m_navLine, segment, car->m_position));
            ASSERT_LT(offset, kRoadHalfWidth) << "frame " << frame << " car " << i << " line " << car->m_navLine << " point " << car->m_navPoint << " at " << car->m_position.X << "," << car->m_position.Z << " yaw " << car->m_angles.Y << " steer " << car->m_lastSteer << " v " << car->GetSpeed(false);
            worst = std::max(worst, offset);
        }
    }
    EXPECT_GE(spawned, 10);
    std::printf("worst lateral offset %.0f, %d spawns\n", static_cast<double>(worst), spawned);
}

} // namespace traffic_test
