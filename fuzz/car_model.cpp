// Fuzz target: a race car's model from a fuzzed scene file. The race car builds the scene over the
// null driver, fills its node table, replaces nothing, finds its level-of-detail and driver
// morphers, moves its body under the body root, binds its wheels and measures the extents of every
// named mesh; then weights are set on the morphers and the car goes.
#include "race/DeviceDetailSettings.h"
#include "race/RaceCar.h"
#include "render/GameSceneManager.h"

#include "ILogger.h"
#include "collada/CResFile.h"
#include "os.h"
#include "video/CNullDriver.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Engine {
    Engine() {
        driver = new zorvik::video::CNullDriver(nullptr, zorvik::core::dimension2di(64, 64));
        scene = new GameSceneManager(driver, nullptr, nullptr, nullptr);
        g_deviceDetailSettings.carMorphing = 1;
        // No catalogue: the car's own file is not found.
        GetRaceCarHooks().stateName = []() { return "GS_MenuMain"; };
    }
    zorvik::video::CNullDriver* driver;
    GameSceneManager* scene;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine engine;
    boost::intrusive_ptr<zorvik::collada::CResFile> file =
        zorvik::collada::CResFile::loadFromMemory(data, size, "Fuzzed.bdae", 0);
    if (!file) return 0;
    RaceCar car(0, nullptr, 0, true, 5, false, true, nullptr, -1, nullptr, nullptr);
    car.m_featureWord |= RaceCar::kFeatureMorphing | RaceCar::kFeatureDriverPoses;
    car.BuildModel(file, nullptr);
    for (zorvik::scene::ISceneNode* node : car.m_pNodes) {
        float x = 0.f, z = 0.f;
        RaceCar::GetMeshExtentXZ(node, x, z);
        if (x < 0.f || z < 0.f) __builtin_trap();
    }
    car.SetMorphWeight(0, 0.5f);
    car.SetMorphWeight(1, 1.f);
    (void)car.GetMorphWeight(1);
    for (int32_t target : car.m_driverPoseTargets)
        if (target < 0 || (target > 0 && !car.m_pDriverMorpher)) __builtin_trap();
    return 0;
}
