// What the driving model asks of the track's collision world: the wall contacts of its box and
// the car-versus-car response, and the floor under its wheels. The collision
// world's adapter (CollisionDrivingWorld) is the default.
#pragma once

#include "vector3d.h"

class CollisionBox;
class PhysicsBody;
class DrivingModel;

struct DriveWallContact {
    zorvik::core::vector3df point;
    // Sum of the touched wall triangles' normals, not normalised.
    zorvik::core::vector3df normal;
};

class IDrivingWorld {
public:
    // The route value of a wheel on the ground around the track (no navigation line).
    static constexpr unsigned char kNoRoute = 0xFF;
    virtual ~IDrivingWorld() = default;
    // The floor probe of the box's four reference points (heights, surfaces, colours and route
    // values written into the box as the body's floor probe does); hits[i]: point i found a
    // floor triangle. A box none of whose points finds a floor of the track may stand on the
    // ground around it: its route values are then kNoRoute. False when no point found either.
    virtual bool ProbeWheels(CollisionBox& box, bool deep, bool pickLowest, bool hits[4]) = 0;
    // The contact pass of a body: the walls its box touches (nothing moved); onGround, when
    // given: floor candidates around the box.
    virtual bool CollideBody(PhysicsBody& body, DriveWallContact& contact, bool* onGround) = 0;
    // Pushes the box out of every wall it touches.
    virtual bool CollideBoxWithWalls(CollisionBox& box, DriveWallContact& contact) = 0;
    // The full response for two cars; true when they touched.
    virtual bool CollideCars(DrivingModel& a, DrivingModel& b) = 0;
};
