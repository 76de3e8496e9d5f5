#include "race/CollisionDrivingWorld.h"

#include "track/CollisionWorld.h"

#include <cstdint>

CollisionWorld* CollisionDrivingWorld::World() const { return m_world ? m_world : CollisionWorld::GetInstance(); }

bool CollisionDrivingWorld::ProbeWheels(CollisionBox& box, bool deep, bool pickLowest, bool hits[4]) {
    for (int i = 0; i < 4; ++i) hits[i] = false;
    CollisionWorld* world = World();
    if (!world) return false;
    box.Update();
    const float above = deep ? CollisionWorld::kDeepProbe : CollisionWorld::kProbeAbove;
    const float below = deep ? CollisionWorld::kDeepProbe : CollisionWorld::kProbeBelow;
    // A record the cast leaves alone marks a point without a floor triangle.
    constexpr uint32_t kNoTriangle = 0xFFFFFFFFu;
    TriangleSection carried;
    carried.colour[0] = carried.colour[1] = carried.colour[2] = 0.f;
    bool any = false;
    // The floors of the track first. A car none of whose wheels finds one meets the ground around
    // the track (no navigation line); a car with a wheel still over the track is the track's
    // alone and drives as it did before there was a ground.
    for (int pass = 0; pass < 2 && !any; ++pass) {
        if (pass == 1 && !world->HasGround()) break;
        for (int i = 0; i < 4; ++i) {
            TriangleSection record;
            record.surfaceType = kNoTriangle;
            zorvik::core::vector3df point = box.m_referencePoints[i];
            if (pass == 0)
                world->FindFloorNear(point, above, below, true, &record, !pickLowest);
            else if (!world->FindGroundNear(point, above, below, &record, !pickLowest))
                record.surfaceType = kNoTriangle;
            if (record.surfaceType != kNoTriangle) {
                hits[i] = true;
                any = true;
                carried = record;
                box.m_referencePoints[i].Y = point.Y;
            }
            box.m_surface[i] = static_cast<int>(carried.surfaceType);
            for (int c = 0; c < 3; ++c) box.m_colour[i][c] = carried.colour[c];
            box.m_route[i] = static_cast<uint8_t>(carried.navLineIndex);
        }
    }
    return any;
}

bool CollisionDrivingWorld::CollideBody(PhysicsBody& body, DriveWallContact& contact, bool* onGround) {
    CollisionWorld* world = World();
    if (onGround) *onGround = false;
    if (!world) return false;
    WallContact found;
    bool hitWall = false;
    if (onGround)
        world->CollideBody(body, found, *onGround, hitWall);
    else
        hitWall = world->CollideBodyWithWalls(body, found);
    if (hitWall) {
        contact.point = found.point;
        contact.normal = found.normal;
    }
    return hitWall;
}

bool CollisionDrivingWorld::CollideBoxWithWalls(CollisionBox& box, DriveWallContact& contact) {
    CollisionWorld* world = World();
    if (!world) return false;
    WallContact found;
    if (!world->CollideBoxWithWalls(box, found, 0)) return false;
    contact.point = found.point;
    contact.normal = found.normal;
    return true;
}

bool CollisionDrivingWorld::CollideCars(DrivingModel& a, DrivingModel& b) {
    if (CollisionWorld* world = World()) return world->CollideCars(a, b);
    return CollisionWorld::CollideCarPair(a, b, nullptr);
}
