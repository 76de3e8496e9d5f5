// Fuzz target: a peer's replicated car state and input applied to a remote car. The input is a
// control byte (bit 0: a host-driven AI car instead of a remote player's, bits 1-3: frames
// stepped after each state) and two sections of the car's replicated structure. Each section is
// read, applied (state and input) and followed by the car's frames on a loop of navigation
// lines: controls, simulation, progress, body attitude and node placement. A position, angle or
// pedal that stops being finite traps.
#include "game/race/FlatDrivingWorld.h"
#include "game/race/NavLoopSupport.h"

#include "race/DrivingModel.h"
#include "race/LogicCar.h"
#include "race/NetCarStruct.h"
#include "race/PlayerControl.h"
#include "race/RaceCarRandom.h"
#include "track/NavLineManager.h"

#include "net/NetBitBuffer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

class FuzzCar : public LogicCar {
public:
    explicit FuzzCar(int mode) : LogicCar(false, 0, nullptr, 1, mode, nullptr, -1) {}
    void SetMorphWeight(int, float) override {}
    float GetMorphWeight(int) override { return 0.f; }
};

void check(float v) {
    if (!std::isfinite(v)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    // every wheel on another surface: road, brick, grass and sand
    static cartest::FlatWorld world;
    world.surfaces[1] = 1;
    world.surfaces[2] = 2;
    world.surfaces[3] = 3;
    DrivingModel::SetWorld(&world);
    DrivingModel::SetCatalogues(nullptr, nullptr);
    DrivingModel::SetNetworkGameQuery([] { return true; });
    static const bool loaded = navloop::LoadCentreRoute(navloop::Circle(32, 3000.f));
    if (!loaded) __builtin_trap();
    RaceCarRandom::SetSeed(7u);
    const int mode = (data[0] & 1) ? LogicCar::kModeHostAI : LogicCar::kModeRemote;
    const int frames = 1 + ((data[0] >> 1) & 7);
    NetBitBuffer buffer(4096);
    buffer.SetData(data + 1, static_cast<int>(size - 1));
    {
        FuzzCar car(mode);
        navloop::GroupNode* node = new navloop::GroupNode();
        car.SetRootNode(node);
        node->drop();
        car.SetPosition({3000.f, 0.f, 0.f});
        car.SetNavLine(NavLineManager::kCentreRoute, true);
        for (int section = 0; section < 2; ++section) {
            NetCarStruct s;
            s.ReadFull(buffer);
            car.ApplyNetCarState(&s);
            int small = 0, flags2 = 0;
            car.GetPlayerControl()->ReadNetInput(&s, &small, &flags2);
            for (int f = 0; f < frames; ++f) {
                car.Update(33);
                car.GroundStep(33, true);
                car.UpdateProgress(33);
                car.UpdateWheelSpin();
                float roll = 0.f, pitch = 0.f, skid = 0.f;
                car.ComputeBodyTilt(33, &roll, &pitch, &skid);
                car.UpdateFrame(33, 0);
                check(car.m_position.X);
                check(car.m_position.Y);
                check(car.m_position.Z);
                check(car.m_angles.Y);
                check(car.m_steering);
                check(car.m_throttle);
                check(car.m_brake);
                check(roll);
                check(pitch);
                check(car.GetTrackDistanceToCar(&car, true));
                check(car.ComputeLookAheadTarget(true));
            }
        }
    }
    DrivingModel::SetNetworkGameQuery(nullptr);
    DrivingModel::SetWorld(nullptr);
    return 0;
}
