// The driving model's view of the track's collision world: the wheel probes, the wall contacts and
// the car-versus-car contacts.
#pragma once

#include "race/DrivingWorld.h"

class CollisionWorld;

class CollisionDrivingWorld : public IDrivingWorld {
public:
    // world null: the process-wide collision world at each call.
    explicit CollisionDrivingWorld(CollisionWorld* world = nullptr) : m_world(world) {}

    // The floor probe of the body (probe lengths, carried floor data, heights), telling which
    // points hit a floor triangle; a point without one keeps its height.
    bool ProbeWheels(CollisionBox& box, bool deep, bool pickLowest, bool hits[4]) override;
    bool CollideBody(PhysicsBody& body, DriveWallContact& contact, bool* onGround) override;
    bool CollideBoxWithWalls(CollisionBox& box, DriveWallContact& contact) override;
    // The collision world's car response; without a world the same response without walls.
    bool CollideCars(DrivingModel& a, DrivingModel& b) override;

private:
    CollisionWorld* World() const;

    CollisionWorld* m_world;
};
