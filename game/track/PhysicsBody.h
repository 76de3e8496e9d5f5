// Base of every moving body (the car's driving model, traffic car bodies, movable track objects):
// position, previous position, Euler angles with their yaw heading matrix, velocities and impulses,
// integrated with fixed damping rules. Derived classes compute the forces and decide which
// integration runs; the floor under the body comes from the collision world through the floor
// probe it installs.
#pragma once

#include "CMatrix4.h"
#include "track/CCollisionBody.h"
#include "track/CollisionBox.h"
#include "vector3d.h"

// What the collision world offers the bodies: the floor under a box's reference points.
class IFloorProbe {
public:
    virtual ~IFloorProbe() = default;
    // Fills the box's per-point floor data (and the heights with writeHeights); false when no
    // floor was found.
    virtual bool ProbeFloorPoints(CollisionBox& box, bool deep, bool pickLowest, bool writeHeights) = 0;
};

class PhysicsBody {
public:
    PhysicsBody();
    virtual ~PhysicsBody() = default;
    PhysicsBody(const PhysicsBody&) = default;
    PhysicsBody& operator=(const PhysicsBody&) = default;

    // Stops every motion and the fading value, and brings the box and the heading up to date.
    virtual void Reset();
    virtual void SetTimeStep(int milliseconds);
    // One step with decaying angular and impact velocities and fading value.
    virtual void Integrate();
    // One step with per-axis friction on the angular and impact velocities.
    virtual void IntegrateWithFriction(bool strong, bool medium, bool stop);
    // The floor under the box's reference points through the installed probe (heights written);
    // false without a probe or without floor.
    virtual bool ProbeFloor(bool deep, bool pickLowest);

    void SetPosition(const zorvik::core::vector3df& position);
    // Places the body (after a reset when asked) and drops it onto the floor.
    bool SetPlacement(const zorvik::core::vector3df& position, const zorvik::core::vector3df& angles, bool pickLowest,
                      bool resetFirst);
    // Wraps each angle into [0, 2pi) in place and makes them the box's and the body's angles;
    // with yawOnlyMatrix the argument's pitch and roll become 0 and the heading is a pure yaw.
    // Non-finite angles become 0.
    void WrapAngles(zorvik::core::vector3df& angles, bool yawOnlyMatrix);

    void AddAngularImpulse(float x, float y, float z, bool toVelocity);
    void AddAngular(const zorvik::core::vector3df& impulse, bool toVelocity) {
        AddAngularImpulse(impulse.X, impulse.Y, impulse.Z, toVelocity);
    }
    // To the impact velocity when persistent, else to the step velocity; with keepLargest the
    // target is replaced only by a strictly longer vector.
    void AddLinearImpulse(const zorvik::core::vector3df& impulse, bool persistent, bool keepLargest);

    zorvik::core::vector3df GetVelocity(float scale) const {
        return m_velocity * scale + m_impactVelocity + m_stepVelocity;
    }
    zorvik::core::vector3df GetStepDisplacement(float scale) const { return GetVelocity(scale) * m_timeStep; }
    // Local to world by the heading, and back by its transpose.
    zorvik::core::vector3df ToWorld(const zorvik::core::vector3df& v) const;
    zorvik::core::vector3df ToLocal(const zorvik::core::vector3df& v) const;

    // The probe every body asks for its floor (the collision world installs itself; null clears).
    static void SetFloorProbe(IFloorProbe* probe);
    static IFloorProbe* GetFloorProbe();

    static constexpr float kTwoPi = 6.2831855f;
    static constexpr float kStepsPerSecond = 30.30303f;

    CollisionBox m_box;
    CCollisionBody m_collisionBody;
    zorvik::core::vector3df m_position;
    zorvik::core::vector3df m_previousPosition;
    zorvik::core::matrix4 m_heading;
    zorvik::core::vector3df m_velocity;          // units per second
    zorvik::core::vector3df m_angles;            // pitch, yaw, roll in [0, 2pi)
    zorvik::core::vector3df m_impactVelocity;    // decays
    zorvik::core::vector3df m_angularVelocity;   // radians per 1/30.30303 s step
    zorvik::core::vector3df m_stepVelocity;      // this step only
    zorvik::core::vector3df m_stepAngularVelocity; // radians per second, this step only
    float m_timeStep = 0.f;                      // seconds
    float m_stepScale = 0.f;                     // time step x 30.30303
    float m_fading = 0.f;

private:
    void MoveAndTurn();

    // The angles the heading was last made from.
    zorvik::core::vector3df m_headingAngles;
    bool m_headingKept = false;
};
