// A world for driving models without a collision world: a floor at height 0 everywhere under a
// chosen surface per wheel, no walls, and car contacts as the test says.
#pragma once

#include "race/DrivingModel.h"
#include "race/DrivingWorld.h"
#include "track/CollisionBox.h"

namespace cartest {

class FlatWorld : public IDrivingWorld {
public:
    bool ProbeWheels(CollisionBox& box, bool, bool, bool hits[4]) override {
        box.Update();
        for (int i = 0; i < 4; ++i) {
            hits[i] = true;
            box.m_referencePoints[i].Y = 0.f;
            box.m_surface[i] = surfaces[i];
            box.m_route[i] = 0;
        }
        return true;
    }
    bool CollideBody(PhysicsBody&, DriveWallContact&, bool* onGround) override {
        if (onGround) *onGround = true;
        return false;
    }
    bool CollideBoxWithWalls(CollisionBox&, DriveWallContact&) override { return false; }
    bool CollideCars(DrivingModel&, DrivingModel&) override { return contact; }

    int surfaces[4] = {0, 0, 0, 0};
    bool contact = false;
};

} // namespace cartest
