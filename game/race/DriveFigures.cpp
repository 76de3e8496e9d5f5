#include "race/DriveFigures.h"

#include "race/DeviceDetailSettings.h"
#include "race/DrivingModel.h"
#include "race/DrivingWorld.h"
#include "track/CollisionBox.h"

#include <algorithm>
#include <cmath>

using namespace carfiles;

// Unity builds join this file with the model's own: its names stay apart.
namespace drive_figures {
namespace {

// One sub-step a frame: the crossing times are read to 11 ms and interpolated between.
constexpr int kStepMs = DrivingModel::kBaseSubStepMs;
// A run ends once the speed has gained less than this over the settle window, or at the cap.
constexpr float kSettleGainKmh = 0.01f;
constexpr int kSettleWindowMs = 3000;
constexpr int kLongestRunMs = 240000;
constexpr float kMphInKmh = 1.609344f;
constexpr float kWattsPerHp = 745.69987f;
constexpr float kPi = 3.14159265f;

// Road everywhere at height 0, no walls, no other cars.
class LevelRoad : public IDrivingWorld {
public:
    bool ProbeWheels(CollisionBox& box, bool, bool, bool hits[4]) override {
        box.Update();
        for (int i = 0; i < 4; ++i) {
            hits[i] = true;
            box.m_referencePoints[i].Y = 0.f;
            box.m_surface[i] = 0;
            for (float& c : box.m_colour[i]) c = 1.f;
            box.m_route[i] = 0;
        }
        return true;
    }
    bool CollideBody(PhysicsBody&, DriveWallContact&, bool* onGround) override {
        if (onGround) *onGround = true;
        return false;
    }
    bool CollideBoxWithWalls(CollisionBox&, DriveWallContact&) override { return false; }
    bool CollideCars(DrivingModel&, DrivingModel&) override { return false; }
};

// The model's world and step size belong to the race: kept and given back around a measurement.
class MeasuringScope {
public:
    MeasuringScope() : m_world(DrivingModel::GetWorld()), m_scale(g_deviceDetailSettings.physicsScale) {
        DrivingModel::SetWorld(&m_road);
        g_deviceDetailSettings.physicsScale = 1.f;
    }
    ~MeasuringScope() {
        DrivingModel::SetWorld(m_world);
        g_deviceDetailSettings.physicsScale = m_scale;
    }
    MeasuringScope(const MeasuringScope&) = delete;
    MeasuringScope& operator=(const MeasuringScope&) = delete;

private:
    LevelRoad m_road;
    IDrivingWorld* m_world;
    float m_scale;
};

// Full throttle until the speedometer stops gaining; with nitro the reserve is kept full at level 2.
// Records the time each threshold is first passed, interpolated within the step.
struct Thresholds {
    float kmh[2];
    float seconds[2] = {0.f, 0.f};
};

float driveToSteadySpeed(DrivingModel& car, bool nitro, Thresholds* thresholds) {
    float best = car.GetSpeed(false);
    float bestAtWindowStart = best;
    int windowMs = 0;
    float previous = best;
    for (int t = 0; t < kLongestRunMs; t += kStepMs) {
        car.m_throttle = 100.f;
        if (nitro) {
            car.m_nitroReserve = DrivingModel::kNitroReserveMax;
            car.SetNitroLevel(2);
        }
        car.Update(kStepMs, false);
        const float speed = car.GetSpeed(false);
        if (thresholds)
            for (int k = 0; k < 2; ++k)
                if (thresholds->seconds[k] == 0.f && speed >= thresholds->kmh[k] && speed > previous) {
                    const float part = (thresholds->kmh[k] - previous) / (speed - previous);
                    thresholds->seconds[k] = (static_cast<float>(t) + part * kStepMs) / 1000.f;
                }
        previous = speed;
        best = std::max(best, speed);
        windowMs += kStepMs;
        if (windowMs >= kSettleWindowMs) {
            if (best - bestAtWindowStart < kSettleGainKmh) break;
            bestAtWindowStart = best;
            windowMs = 0;
        }
    }
    return best;
}

float peakPowerHp(const DriveData& data) {
    const float low = std::max(data.Value(kDriveMinRpm), static_cast<float>(kTorqueFirstRpm));
    const float high = std::max(low, data.Value(kDriveRpmCeiling));
    float best = 0.f;
    for (float rpm = low; rpm <= high; rpm += 10.f)
        best = std::max(best, data.TorqueAt(rpm) * rpm * 2.f * kPi / 60.f);
    return best / kWattsPerHp;
}

} // namespace
} // namespace drive_figures

DriveFigures MeasureDriveFigures(const DriveData& data) {
    using namespace drive_figures;
    MeasuringScope scope;
    DriveFigures out;
    // Id -1 is no catalogue's car: the model starts on the default data and takes this data.
    DrivingModel car(-1, 0, false, nullptr, -1);
    car.ApplyBonuses(DriveBonuses{});
    car.SetDriveData(data);
    zorvik::core::vector3df angles(0.f, 0.f, 0.f);
    car.SetPosition(zorvik::core::vector3df(0.f, 0.f, 0.f));
    car.WrapAngles(angles, true);
    car.GroundStep(0, true);

    Thresholds marks{{100.f, 60.f * kMphInKmh}};
    out.topSpeedKmh = driveToSteadySpeed(car, false, &marks);
    out.zeroTo100Kmh = marks.seconds[0];
    out.zeroTo60Mph = marks.seconds[1];
    out.nitroSpeedKmh = std::max(out.topSpeedKmh, driveToSteadySpeed(car, true, nullptr));
    out.gripG = std::min(data.Value(kDriveGripFront), data.Value(kDriveGripRear));
    out.powerHp = peakPowerHp(data);
    return out;
}
