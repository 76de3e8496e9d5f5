// Fuzz target: a driving model built from a fuzzed pack file. The input is every car and traffic
// file of the catalogues; a car and a traffic vehicle are built from record 0's drive and torque
// parts and driven for two seconds on a flat floor with a wall ahead: full throttle, steering,
// nitro and brakes. Any value that stops being finite traps.
#include "race/CarDataManager.h"
#include "race/DrivingModel.h"

#include "IReadFile.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// A floor at height 0 everywhere (sand on the + side), a wall across z = 4000.
class FlatWorld : public IDrivingWorld {
public:
    bool ProbeWheels(CollisionBox& box, bool, bool, bool hits[4]) override {
        box.Update();
        for (int i = 0; i < 4; ++i) {
            hits[i] = true;
            box.m_referencePoints[i].Y = 0.f;
            box.m_surface[i] = box.m_referencePoints[i].X > 0.f ? 3 : 0;
            box.m_route[i] = 0;
        }
        return true;
    }
    bool CollideBody(PhysicsBody& body, DriveWallContact& contact, bool* onGround) override {
        if (onGround) *onGround = true;
        CollisionBox copy = body.m_box;
        return Push(copy, contact);
    }
    bool CollideBoxWithWalls(CollisionBox& box, DriveWallContact& contact) override { return Push(box, contact); }
    bool CollideCars(DrivingModel&, DrivingModel&) override { return false; }

private:
    static bool Push(CollisionBox& box, DriveWallContact& contact) {
        box.Update();
        float deepest = 0.f;
        for (int i = 0; i < 4; ++i) deepest = std::fmax(deepest, box.m_corners[i].Z - 4000.f);
        if (!(deepest > 0.f)) return false;
        contact.point = box.m_position;
        contact.normal.set(0.f, 0.f, -1.f);
        box.SetPosition(box.m_position - zorvik::core::vector3df(0.f, 0.f, deepest));
        box.Update();
        return true;
    }
};

void check(float v) {
    if (!std::isfinite(v)) __builtin_trap();
}

void drive(DrivingModel& car) {
    car.SetPosition(zorvik::core::vector3df(0.f, 0.f, 0.f));
    for (int f = 0; f < 60; ++f) {
        car.m_throttle = f < 40 ? 100.f : 0.f;
        car.m_brake = f < 40 ? 0.f : 100.f;
        car.m_steering = (f % 20 < 10) ? 0.3f : -0.3f;
        if (f == 10) {
            car.m_nitroReserve = DrivingModel::kNitroReserveMax;
            car.SetNitroLevel(2);
        }
        car.InputStep(33, true, nullptr, nullptr, nullptr);
        car.Update(33 + f % 3, f % 2 == 0);
        check(car.m_position.X);
        check(car.m_position.Y);
        check(car.m_position.Z);
        check(car.m_driveVelocity.X);
        check(car.m_driveVelocity.Z);
        check(car.m_rpm);
        check(car.GetSpeed(false));
        if (car.m_stateWord & DrivingModel::kStateRespawn) {
            car.Respawn();
            car.SetHalted(false);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX)) return 0;
    auto opener = [data, size](const char* name) {
        return zorvik::io::createMemoryReadFile(data, static_cast<zorvik::s32>(size), name, false);
    };
    LayoutCarDataManager cars(carfiles::kCarPartLayout);
    LayoutCarDataManager traffic(carfiles::kTrafficPartLayout);
    cars.SetFileOpener(opener);
    traffic.SetFileOpener(opener);
    cars.Load(".car");
    traffic.Load(".traffic");
    static FlatWorld world;
    DrivingModel::SetWorld(&world);
    DrivingModel::SetCatalogues(&cars, &traffic);
    DrivingModel::SetNetworkGameQuery([] { return false; });
    {
        DrivingModel car(cars.GetCarParam(0, carfiles::kParamId), 0, false, nullptr, -1);
        drive(car);
        DrivingModel vehicle(0, 1, true, nullptr, -1);
        drive(vehicle);
    }
    DrivingModel::SetCatalogues(nullptr, nullptr);
    DrivingModel::SetWorld(nullptr);
    return 0;
}
