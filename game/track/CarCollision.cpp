// Car-versus-car contacts: the footprint test of two oriented rectangles in the horizontal plane
// and the arcade response of two cars. The car bodies live in the mirrored car-body frame (x and z
// negated), so pushes turn back into world displacements with x and z negated.
#include "track/CollisionWorld.h"

#include "race/DrivingModel.h"

#include <algorithm>
#include <cmath>

using zorvik::core::vector3df;

namespace {

// The separation margin along the chosen axis, world units.
constexpr float kSeparationMargin = 8.f;

namespace car_collision {
float dotXZ(const vector3df& a, const vector3df& b) { return a.X * b.X + a.Z * b.Z; }
} // namespace car_collision

// Drops the height. A zero length gives the zero vector instead of a division by zero, so later
// dot products come out as 0.
vector3df normalisedXZ(const vector3df& v) {
    const float length = std::sqrt(v.X * v.X + v.Z * v.Z);
    return length > 0.f ? vector3df(v.X / length, 0.f, v.Z / length) : vector3df();
}

// The step velocity of a car in the car-body frame.
vector3df bodyStepVelocity(const DrivingModel& car) {
    // A world step of +3 in x becomes -3 here, while y keeps its sign. The result is the
    // displacement of one step, not a speed per second.
    return vector3df(car.m_previousPosition.X - car.m_position.X, car.m_position.Y - car.m_previousPosition.Y,
                     car.m_previousPosition.Z - car.m_position.Z);
}

bool isLocked(const DrivingModel& car) { return car.m_notCollidable != 0 || (car.m_contactFlags & 0x4000u) != 0; }

// The arcade speed rule of one car: pushed along from behind, slowed from the front, slowed by its
// own side-impact value from the side.
void applySpeedRule(DrivingModel& car, float angle, float dv) {
    // The sign is dropped because left and right hits are treated alike; 0 degrees means the
    // contact lies straight behind the car, 180 straight ahead.
    const float deg = std::fabs(angle * 180.f / 3.14159265f);
    const float own = car.GetSpeed(false);
    // Keeps the division below away from zero and leaves cars that are reversing or almost still
    // unchanged. The negated form also catches a speed that is not a number.
    if (!(own > 1.f)) return;
    float k = dv / own * 0.55f;
    // A hard hit counts once per countdown: the first one starts it at 500 and keeps k, and
    // further ones get k = 0 until it has run down. The side rule does not use k and still
    // applies.
    if (dv > 25.f) {
        if (car.m_impactCountdown < 1)
            car.m_impactCountdown = 500;
        else
            k = 0.f;
    }
    // With own speed 100 and a difference of 20, k is 0.11: a hit from behind multiplies the drive
    // velocity by 1.11, a frontal one by 0.89.
    float factor;
    if (deg < 25.f)
        factor = 1.f + k;
    else if (deg <= 155.f)
        factor = 1.f - 0.05f * car.m_sideImpact;
    else
        factor = 1.f - k;
    car.m_driveVelocity *= factor;
}

// The angle from the car's heading to the direction from the contact to the car.
float contactAngle(const DrivingModel& car, const vector3df& heading, const vector3df& contactPoint) {
    // The contact point has x and z negated, so adding the world position subtracts the contact. A
    // car at x = 10 with a contact at world x = 8 (stored as -8) gives 2, pointing from the
    // contact to the car.
    const vector3df t = normalisedXZ(contactPoint + car.m_position);
    return std::atan2(heading.X * t.Z - heading.Z * t.X, car_collision::dotXZ(heading, t));
}

} // namespace

// Cheap rejection before the box test. The single-axis and horizontal checks come first, so
// distant cars leave early; exact touching counts as contact.
bool CollisionWorld::SpheresTouch(const CCollisionBody& a, const CCollisionBody& b) {
    const vector3df d = b.m_centre - a.m_centre;
    const float s = a.m_radius + b.m_radius;
    if (std::fabs(d.X) > s) return false;
    if (std::fabs(d.Z) > s) return false;
    if (d.X * d.X + d.Z * d.Z > s * s) return false;
    if (std::fabs(d.Y) > s) return false;
    if (d.X * d.X + d.Y * d.Y + d.Z * d.Z > s * s) return false;
    return true;
}

// Separating-axis test over the two horizontal axes of each box, covering both the present offset
// and the one before the step. The axis with the lowest cost gives the pushes, the face and corner
// flags and the contact point. Outputs are written only when it returns true.
bool CollisionWorld::BoxBoxContact(const CCollisionBody& a, const vector3df& velocityA, float weightA,
                                   const CCollisionBody& b, const vector3df& velocityB, float weightB,
                                   vector3df& pushA, vector3df& pushB, vector3df& contactPoint, uint32_t& flagsA,
                                   uint32_t& flagsB, vector3df& axis) {
    const vector3df d(b.m_centre.X - a.m_centre.X, 0.f, b.m_centre.Z - a.m_centre.Z);
    // The centre offset one step earlier: B's step is taken back and A's is added.
    const vector3df e(d.X - velocityB.X + velocityA.X, 0.f, d.Z - velocityB.Z + velocityA.Z);
    const bool useVelocities = velocityA.getLength() > 0.f && velocityB.getLength() > 0.f;
    const vector3df rel = useVelocities ? velocityB - velocityA : vector3df();

    struct Candidate {
        const vector3df* n;
        float h;
        const CCollisionBody* other;
    };
    const Candidate candidates[4] = {
        {&a.m_lengthAxis, a.m_halfLength, &b},
        {&a.m_widthAxis, a.m_halfWidth, &b},
        {&b.m_lengthAxis, b.m_halfLength, &a},
        {&b.m_widthAxis, b.m_halfWidth, &a},
    };
    int best = -1;
    float bestCost = 0.f, bestP = 0.f;
    for (int i = 0; i < 4; ++i) {
        const vector3df& n = *candidates[i].n;
        const CCollisionBody& o = *candidates[i].other;
        const float h = candidates[i].h;
        // Half the extent of the other box projected onto n; with h it gives the distance at which
        // the boxes just touch along this axis.
        const float r = std::fabs(o.m_halfLength * car_collision::dotXZ(n, o.m_lengthAxis)) +
                        std::fabs(o.m_halfWidth * car_collision::dotXZ(n, o.m_widthAxis));
        const float s0 = car_collision::dotXZ(n, d), s1 = car_collision::dotXZ(n, e);
        // Using both offsets catches cars that passed through each other. With r + h = 20, offsets
        // of -30 and 30 give hi = 50 and lo = -50, so the axis does not separate them.
        const float hi = std::max(s0, s1) + r + h;
        if (hi < 0.f) return false;
        const float lo = std::min(s0, s1) - r - h;
        if (lo > 0.f) return false;
        const float depthPlus = s1 + r + h;
        const float depthMinus = r + h - s1;
        float p, depth;
        // The earlier offset decides the side, so a car that has crossed the other's centre is
        // pushed back where it came from. With r + h = 20, s0 = 15 and s1 = 18, lo is -5 and p is
        // -13; the centres end 28 apart, which is touching distance plus the margin.
        if (depthMinus <= depthPlus) {
            p = lo - kSeparationMargin;
            depth = depthMinus;
        } else {
            p = hi + kSeparationMargin;
            depth = depthPlus;
        }
        if (p == 0.f) return false;
        float cost = depth;
        // Favours a shallow axis whose push lies along B's step relative to A, which is the
        // direction of approach. Without two moving bodies the depth alone decides.
        if (useVelocities) cost = (n * p - rel).getLengthSQ() * depth;
        // The strict comparison keeps the earlier candidate on a tie, so A's length axis has
        // precedence.
        if (best < 0 || cost < bestCost) {
            best = i;
            bestCost = cost;
            bestP = p;
        }
    }

    const vector3df& n = *candidates[best].n;
    const float p = bestP;
    // The corner of the other body: + length end and + width side by the faces touched.
    auto cornerFlags = [p, &n](const CCollisionBody& body, float sign) {
        // A negative p means B lies on the + side of n. The sign argument turns the test round for
        // A, so either body reports the corner that faces the other.
        const uint32_t side = p * car_collision::dotXZ(n, body.m_widthAxis) * sign > 0.f ? 0x80u : 0x40u;
        const uint32_t end = p * car_collision::dotXZ(n, body.m_lengthAxis) * sign > 0.f ? 0x10u : 0x20u;
        return side | end;
    };
    // The owner of the chosen axis gets one face bit, the other body a corner of two bits: 0x10
    // and 0x20 are the + and - length ends, 0x80 and 0x40 the + and - width sides.
    switch (best) {
    case 0:
        flagsA = p < 0.f ? 0x10u : 0x20u;
        flagsB = cornerFlags(b, 1.f);
        break;
    case 1:
        flagsA = p < 0.f ? 0x80u : 0x40u;
        flagsB = cornerFlags(b, 1.f);
        break;
    case 2:
        flagsB = p > 0.f ? 0x10u : 0x20u;
        flagsA = cornerFlags(a, -1.f);
        break;
    default:
        flagsB = p > 0.f ? 0x80u : 0x40u;
        flagsA = cornerFlags(a, -1.f);
        break;
    }
    pushA = n * (p * weightA);
    pushB = -n * (p * weightB);
    // Whichever body owns n, this points from B's side toward A.
    axis = p < 0.f ? -n : n;

    auto corner = [](const CCollisionBody& body, uint32_t flags) {
        const float l = (flags & 0x10u) ? body.m_halfLength : -body.m_halfLength;
        const float w = (flags & 0x80u) ? body.m_halfWidth : -body.m_halfWidth;
        return body.m_centre + body.m_lengthAxis * l + body.m_widthAxis * w;
    };
    // An unset bit reads as the minus side in corner(), so only the body that received two corner
    // bits may be passed.
    contactPoint = best >= 2 ? corner(a, flagsA) : corner(b, flagsB);
    return true;
}

bool CollisionWorld::TestBodyPair(const CCollisionBody& a, const CCollisionBody& b, const vector3df& velocityA,
                                  const vector3df& velocityB, float weightA, float weightB) {
    // Yes-or-no form of the contact test: the pushes, flags and point are discarded and neither
    // body changes.
    if (!SpheresTouch(a, b)) return false;
    vector3df pushA, pushB, point, axis;
    uint32_t flagsA = 0, flagsB = 0;
    return BoxBoxContact(a, velocityA, weightA, b, velocityB, weightB, pushA, pushB, point, flagsA, flagsB, axis);
}

bool CollisionWorld::CollideCars(DrivingModel& a, DrivingModel& b) {
    return CollideCarPair(a, b, [this](CollisionBox& box) {
        WallContact contact;
        return CollideBoxWithWalls(box, contact, 0);
    });
}

// Works in a fixed order: find the contact, separate the cars, set flags, change speeds, then hand
// out the reactions. The bodies are rebuilt first because both tests read them.
bool CollisionWorld::CollideCarPair(DrivingModel& a, DrivingModel& b, const CarWallTest& walls) {
    a.RebuildCollisionBody();
    b.RebuildCollisionBody();
    if (!SpheresTouch(a.m_collisionBody, b.m_collisionBody)) return false;

    const vector3df velocityA = bodyStepVelocity(a), velocityB = bodyStepVelocity(b);
    // A zero mass sum shares the separation evenly.
    const float massSum = a.m_mass + b.m_mass;
    const float weightA = massSum != 0.f && std::isfinite(massSum) ? a.m_mass / massSum : 0.5f;
    const float weightB = 1.f - weightA;
    vector3df pushA, pushB, contactPoint, axis;
    uint32_t flagsA = 0, flagsB = 0;
    if (!BoxBoxContact(a.m_collisionBody, velocityA, weightA, b.m_collisionBody, velocityB, weightB, pushA, pushB,
                       contactPoint, flagsA, flagsB, axis))
        return false;

    // Separation in world space, kept out of the walls.
    vector3df moveA(-pushA.X, 0.f, -pushA.Z), moveB(-pushB.X, 0.f, -pushB.Z);
    if (walls) {
        // The boxes are moved only as a trial, to learn how far the walls push them back.
        const vector3df savedA = a.m_box.m_position, savedB = b.m_box.m_position;
        const vector3df movedA = savedA + moveA, movedB = savedB + moveB;
        a.m_box.SetPosition(movedA);
        b.m_box.SetPosition(movedB);
        const bool wallA = walls(a.m_box);
        const bool wallB = !wallA && walls(b.m_box);
        if (wallA || wallB) {
            // The wall test corrects the box in place, so the difference from the trial position
            // is the wall's push.
            vector3df w = a.m_box.m_position - movedA;
            if (wallB) w += b.m_box.m_position - movedB;
            // Both cars get the same correction, which preserves their separation: moves of -4 and
            // 4 with a push of 3 become -1 and 7, still 8 apart.
            moveA = vector3df(w.X - pushA.X, 0.f, w.Z - pushA.Z);
            moveB = vector3df(w.X - pushB.X, 0.f, w.Z - pushB.Z);
        }
        // Undoes the trial; the real move goes through the cars' SetPosition below.
        a.m_box.SetPosition(savedA);
        b.m_box.SetPosition(savedB);
        a.m_box.Update();
        b.m_box.Update();
    }

    // Own bits stay in 0x10 to 0x80 and the partner's move up to 0x100 to 0x800: own 0x10 with
    // partner 0x60 adds 0x610. OR keeps the bits of earlier contacts.
    a.m_contactFlags |= flagsA | (flagsB << 4);
    b.m_contactFlags |= flagsB | (flagsA << 4);
    a.SetPosition(a.m_position + moveA);
    b.SetPosition(b.m_position + moveB);

    const vector3df headingA = normalisedXZ(vector3df(a.m_heading[0], 0.f, a.m_heading[1]));
    const vector3df headingB = normalisedXZ(vector3df(b.m_heading[0], 0.f, b.m_heading[1]));
    const float angleA = contactAngle(a, headingA, contactPoint);
    const float angleB = contactAngle(b, headingB, contactPoint);
    // Rounding can take the dot product just past 1, where acos would return NaN.
    const float angleAB = std::acos(std::clamp(car_collision::dotXZ(headingA, headingB), -1.f, 1.f));

    // Taken once before either speed rule runs, so the change to A does not alter the difference
    // used for B.
    const float dv = std::fabs(a.GetSpeed(false) - b.GetSpeed(false));
    // Exclusions and locks affect only the speed changes and reactions; the separation and flags
    // above have already been applied.
    const bool excludedA = a.IsCollisionExcluded(b), excludedB = b.IsCollisionExcluded(a);
    const bool lockedA = isLocked(a), lockedB = isLocked(b);
    // A lock on either car stops both speed rules, while traffic and exclusion stop only the car's
    // own. The reactions further down differ: traffic takes part, and only the partner's lock
    // blocks a car.
    if (!excludedA && !lockedA && !a.IsTraffic() && !lockedB) applySpeedRule(a, angleA, dv);
    if (!excludedB && !lockedB && !b.IsTraffic() && !lockedA) applySpeedRule(b, angleB, dv);

    const vector3df va = a.GetVelocity(1.f), vb = b.GetVelocity(1.f);
    const vector3df rel(vb.X - va.X, 0.f, vb.Z - va.Z);
    const vector3df n = normalisedXZ(rel);
    const float pa = std::fabs(car_collision::dotXZ(va, n)), pb = std::fabs(car_collision::dotXZ(vb, n));
    // A's part of the motion along the relative velocity: 30 against 10 gives 0.75, and 40 against
    // 0 is held at 0.8 so B keeps 0.2. Almost no motion splits evenly.
    const float share = pa + pb > 0.1f ? std::clamp(pa / (pa + pb), 0.2f, 0.8f) : 0.5f;
    if (!excludedA && !lockedB) a.CollisionReaction(share, rel, angleA, angleAB, &b);
    // B sees the mirrored case: the reversed relative velocity and the rest of the share, so the
    // two shares add up to 1.
    if (!excludedB && !lockedA) b.CollisionReaction(1.f - share, -rel, angleB, angleAB, &a);
    return true;
}
