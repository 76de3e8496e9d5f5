// The footprints of track objects that cars hit, and their test against a car's body.
#include "race/DrivingModel.h"
#include "render/SceneUtilities.h"
#include "track/CollisionWorld.h"
#include "track/PhysicsBody.h"
#include "track/SceneObject.h"

#include <cmath>

using zorvik::core::vector3df;

namespace {

constexpr int kDefaultSize = 10;
constexpr float kDebugCubeHalfHeight = 100.f;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.f;
const float kDebugCubeColour[4] = {255.f, 128.f, 0.f, 255.f};

} // namespace

void AddObjectCollisionBody(std::vector<CCollisionBody>& list, int sizeX, int sizeZ, const vector3df& position,
                            const vector3df& rotationDegrees, bool debugCube) {
    if (sizeX < 0) sizeX = kDefaultSize;
    if (sizeZ < 0) sizeZ = kDefaultSize;
    const float halfX = static_cast<float>(sizeX) / 2.f;
    const float halfZ = static_cast<float>(sizeZ) / 2.f;
    if (debugCube) {
        const zorvik::core::aabbox3df box(-halfX, -kDebugCubeHalfHeight, -halfZ, halfX, kDebugCubeHalfHeight, halfZ);
        const SceneObjectServices& s = GetSceneObjectServices();
        if (s.debugCube)
            s.debugCube(position, rotationDegrees, box);
        else
            AddCubeSceneNode(position, rotationDegrees * kDegreesToRadians, box, nullptr, kDebugCubeColour);
    }
    // The axes turn as the object's node is turned; the bodies' frame has x and z negated.
    PhysicsBody placement;
    vector3df angles = rotationDegrees * -kDegreesToRadians;
    placement.WrapAngles(angles, true);
    CCollisionBody body;
    body.Set(vector3df(-position.X, position.Y, -position.Z), placement.ToWorld(vector3df(0.f, 0.f, -1.f)),
             placement.ToWorld(vector3df(1.f, 0.f, 0.f)), halfZ, halfX);
    list.push_back(body);
}

bool CollisionWorld::TestBodies(const std::vector<CCollisionBody>& list, unsigned int index, const DrivingModel& car) {
    if (index >= list.size()) return false;
    // The car's body where it stands now: the stored one follows only the car contacts.
    return TestBodyPair(list[index], car.CurrentCollisionBody(), vector3df(0.f, 0.f, 0.f), vector3df(0.f, 0.f, 0.f),
                        0.f, 0.f);
}
