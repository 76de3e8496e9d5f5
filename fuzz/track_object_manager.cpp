// Track-object sections over arbitrary bytes through the manager: distribution, loading with
// nodes standing in for the models, frames with a race car on the first pickup, in the first
// trigger volume and on the first instance of the gate, slot, obstacle, sound, jump and weather
// types (race type 2, 3 or 8 by the input's length), the lap calls, the race end, the reset and
// the unload.
#include "IReadFile.h"
#include "collada/CResFileManager.h"
#include "os.h"
#include "race/RaceCar.h"
#include "scene/CEmptySceneNode.h"
#include "track/SceneObject.h"
#include "track/SceneObjectManager.h"
#include "track/SceneObjectRaceTypes.h"
#include "zorvikCleanup.h"

#include <cstddef>
#include <cstdint>

using namespace zorvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    os::Log::setLevel(4);
    initCleanupCallbacks();
    auto* files = new collada::CResFileManager(nullptr);
    RaceCar* car = new RaceCar(1000, nullptr, 0, true, 0, false, true, nullptr, -1, nullptr, nullptr);
    SceneObjectServices& s = GetSceneObjectServices();
    s.networkMode = [] { return 2; };
    s.multiplayerRace = [] { return false; };
    s.viewCount = [] { return 1; };
    static const int kRaceTypes[3] = {2, 3, 8};
    const int raceType = kRaceTypes[size % 3];
    s.raceType = [raceType] { return raceType; };
    s.lapCount = [] { return 3; };
    s.gameTime = [] { return 1000; };
    s.changeState = [](int, int, int) {};
    s.deviceModel = [] { return 12; };
    s.networkGameActive = [] { return false; };
    s.raceCar = [car](int i) -> RaceCar* { return i == 0 ? car : nullptr; };
    s.raceCarCount = [] { return 1; };
    s.activeCameraIndex = [] { return 0; };
    s.camera = [](int) -> scene::ICameraSceneNode* { return nullptr; };
    s.dropOnFloor = [](core::vector3df&) { return false; };
    s.buildScene = [](const char*, const core::vector3df& position, const core::quaternion& rotation,
                      const core::vector3df& scale, bool) -> scene::ISceneNode* {
        auto* node = new scene::CEmptySceneNode(-1);
        node->setPosition(position);
        node->setRotation(rotation);
        node->setScale(scale);
        return node;
    };
    s.buildCameraAnimation = [](const char*, bool) -> scene::ISceneNode* { return nullptr; };
    s.removeNode = [](scene::ISceneNode* node) {
        node->remove();
        node->drop();
    };
    s.debugSphere = [](const core::vector3df&, float, const float*) {};

    const void* bytes = size ? static_cast<const void*>(data) : "";
    io::IReadFile* file = io::createMemoryReadFile(bytes, static_cast<s32>(size), "objects", false);
    SceneObjectManager* manager = SceneObjectManager::ManageInstance();
    manager->LoadTrackObjects(file);
    file->drop();
    // The car on the first pickup, if any.
    if (SceneObject* pickups = manager->GetPrototype(1); pickups && pickups->GetInstanceCount() > 0)
        car->m_position = pickups->GetInstancePosition(0);
    manager->Update(16);
    manager->UpdateForViewport(16);
    manager->Update(16);
    // Then in the first trigger volume, where the shortcut triggers roll.
    if (SceneObject* volumes = manager->GetPrototype(14); volumes && volumes->GetInstanceCount() > 0) {
        car->m_position = volumes->GetInstancePosition(0);
        manager->Update(16);
        manager->Update(6000);
    }
    // On the first instance of each type the cars meet.
    car->m_lap = 1;
    for (int type : {8, 9, 10, 12, 18, 21, 22, 23}) {
        SceneObject* objects = manager->GetPrototype(type);
        if (!objects || objects->GetInstanceCount() == 0) continue;
        car->m_position = objects->GetInstancePosition(0);
        manager->Update(16);
        manager->Update(16);
        manager->Update(3000);
    }
    float distance = 0.f;
    manager->GetSlots()->FindNearestFreeSlot(car, distance, true);
    manager->GetSlots()->ReleaseCarSlots(car);
    manager->GetSlots()->AdvanceSlotLaps(1);
    manager->GetSlots()->ShowFreeSlots();
    manager->GetGates()->RearmGates();
    manager->GetGates()->DisableGates();
    manager->ResetObjects();
    SceneObjectManager::ManageInstance(true);

    GetSceneObjectServices() = SceneObjectServices();
    delete car;
    files->drop();
    runCleanupCallbacks();
    return 0;
}
