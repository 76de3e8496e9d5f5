// Driven cars for the car tests: a test car derived from LogicCar that counts its lap hooks, drive
// data with round numbers, a flat world for the driving model, and a fixture that loads a square
// loop of navigation lines into the process-wide manager and sets the cars' outside hooks.
#pragma once

#include "game/race/FlatDrivingWorld.h"
#include "game/track/CollisionWorldSupport.h"
#include "support/TestSupport.h"

#include "race/CarRaceHooks.h"
#include "race/DriveData.h"
#include "race/DrivingModel.h"
#include "race/LogicCar.h"
#include "race/PlayerControl.h"
#include "race/RaceCarRandom.h"
#include "track/CollisionBox.h"
#include "track/NavLineManager.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cartest {

using zorvik::core::vector3df;

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.f;

class TestCar : public LogicCar {
public:
    explicit TestCar(int mode, int index = 0, bool traffic = false)
        : LogicCar(traffic, 0, nullptr, index, mode, nullptr, -1) {}
    void SetMorphWeight(int, float) override {}
    float GetMorphWeight(int) override { return 0.f; }
    void OnLapCompleted() override {
        ++completed;
        LogicCar::OnLapCompleted();
    }
    void OnLapUnchanged() override { ++unchanged; }
    void OnHitByCar(LogicCar* other) override { hitBy.push_back(other); }
    void OnHitByTraffic(LogicCar* other) override { hitByTraffic.push_back(other); }

    // Speed in km/h (the test data's speed factor is 1).
    void SetSpeed(float kmh) {
        float z = kmh / 3.6f;
        while (z * 3.6f > kmh) z = std::nextafter(z, 0.f);
        m_driveVelocity.Z = z;
    }
    void Place(const vector3df& position, float yawRadians) {
        SetPosition(position);
        vector3df angles(0.f, yawRadians, 0.f);
        WrapAngles(angles, true);
    }

    int completed = 0;
    int unchanged = 0;
    std::vector<LogicCar*> hitBy, hitByTraffic;
};

// The default car with round values: speed factors 1 and 1.5, full tilt factor, roll and pitch
// stiffness 0.25 and 0.5, steering 30 degrees at rest, 20 at 100 km/h, 10 at 200 km/h; while
// drifting 40, 35, 30; nitro level 2 multiplies the last by 1.5.
inline DriveData TestDriveData() {
    DriveData d = DefaultDriveData();
    float* v = d.values;
    v[carfiles::kDriveSpeedFactor] = 1.f;
    v[carfiles::kDriveBoostedSpeedFactor] = 1.5f;
    v[carfiles::kDriveTiltFactor] = 1.f;
    v[carfiles::kDriveRollStiffness] = 0.25f;
    v[carfiles::kDrivePitchStiffness] = 0.5f;
    v[carfiles::kDriveSteerStandstill] = 30.f;
    v[carfiles::kDriveSteerAtSpeed1] = 20.f;
    v[carfiles::kDriveSteerSpeed1] = 100.f;
    v[carfiles::kDriveSteerAtSpeed2] = 10.f;
    v[carfiles::kDriveSteerSpeed2] = 200.f;
    v[carfiles::kDriveDriftSteer] = 40.f;
    v[carfiles::kDriveDriftSteer + 1] = 35.f;
    v[carfiles::kDriveDriftSteer + 2] = 30.f;
    v[carfiles::kDriveNitroSteerFactor] = 1.5f;
    return d;
}

// A square loop of side 4000 with a point every 1000, driven +x, +z, -x, -z from the origin:
// points 0..4 along z = 0, 4..8 along x = 4000, 8..12 along z = 4000, 12..15 along x = 0.
inline std::vector<vector3df> SquareLoop() {
    std::vector<vector3df> out;
    for (int k = 0; k < 4; ++k) out.emplace_back(1000.f * k, 0.f, 0.f);
    for (int k = 0; k < 4; ++k) out.emplace_back(4000.f, 0.f, 1000.f * k);
    for (int k = 0; k < 4; ++k) out.emplace_back(4000.f - 1000.f * k, 0.f, 4000.f);
    for (int k = 0; k < 4; ++k) out.emplace_back(0.f, 0.f, 4000.f - 1000.f * k);
    return out;
}

// A loop of 16 points on a circle of radius 3000 around the origin, driven anticlockwise seen
// from above (+x towards +z) from point 0 at (3000, 0, 0).
inline std::vector<vector3df> CircleLoop() {
    std::vector<vector3df> out;
    for (int k = 0; k < 16; ++k) {
        const float a = 2.f * kPi * static_cast<float>(k) / 16.f;
        out.emplace_back(3000.f * std::cos(a), 0.f, 3000.f * std::sin(a));
    }
    return out;
}

// The cars' world: the loop (and extra lines) in the process-wide navigation lines, the hooks
// answering a running race of three laps outside a network game, sounds recorded.
class CarWorld {
public:
    using Lines = std::vector<std::pair<std::string, std::vector<vector3df>>>;

    explicit CarWorld(const Lines& extra = {}, const std::vector<vector3df>& centre = SquareLoop()) {
        m_logger.install();
        GetCarRaceHooks() = CarRaceHooks();
        CarRaceHooks& hooks = GetCarRaceHooks();
        hooks.stateId = [this] { return stateId; };
        hooks.lapCount = [this] { return lapCount; };
        hooks.networkGame = [this] { return network; };
        hooks.networkHost = [this] { return host; };
        hooks.heldKeys = [this] { return keys; };
        hooks.orientation = [this] { return orientation; };
        hooks.playRandomVariant = [this](int id) { played.push_back(id); };
        hooks.stopSound = [this](int id, int fade) { stopped.emplace_back(id, fade); };
        hooks.sendSetLap = [this](int racer, int lap) { sentLaps.emplace_back(racer, lap); };
        DrivingModel::SetCatalogues(nullptr, nullptr);
        DrivingModel::SetNetworkGameQuery([this] { return network; });
        DrivingModel::SetRaceKind(2);
        DrivingModel::SetWorld(&world);
        RaceCarRandom::SetSeed(12345u);
        worldscene::PlacedNode* root = worldscene::group("root");
        worldscene::addLine(root, "CENTER_ROUTE", centre);
        for (const auto& [name, points] : extra) worldscene::addLine(root, name, points);
        NavLineManager* lines = NavLineManager::ManageInstance();
        EXPECT_TRUE(lines->Load(root));
        lines->BuildLines(nullptr);
        root->drop();
    }
    ~CarWorld() {
        NavLineManager::ManageInstance(true);
        GetCarRaceHooks() = CarRaceHooks();
        DrivingModel::SetWorld(nullptr);
        DrivingModel::SetNetworkGameQuery(nullptr);
        m_logger.uninstall();
    }
    CarWorld(const CarWorld&) = delete;
    CarWorld& operator=(const CarWorld&) = delete;

    NavLineManager& Nav() { return *NavLineManager::ManageInstance(); }
    qxtest::RecordingLogger& Log() { return m_logger; }

    int stateId = 42;
    int lapCount = 3;
    bool network = false;
    bool host = false;
    uint32_t keys = 0;
    int orientation = 3;
    std::vector<int> played;
    std::vector<std::pair<int, int>> stopped;
    std::vector<std::pair<int, int>> sentLaps;
    FlatWorld world;

private:
    qxtest::RecordingLogger m_logger;
};

// A car of the test data in the given mode, at rest.
inline std::unique_ptr<TestCar> MakeCar(int mode, int index = 0, bool traffic = false) {
    auto car = std::make_unique<TestCar>(mode, index, traffic);
    car->SetDriveData(TestDriveData());
    if (PlayerControl* control = car->GetPlayerControl()) control->ComputeShiftPoints();
    return car;
}

} // namespace cartest
