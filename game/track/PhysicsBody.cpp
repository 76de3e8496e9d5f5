/*
 * Moves a body by its velocities and keeps its position, collision box and heading matrix in step.
 * Position changes go through SetPosition and angle changes through WrapAngles, so a direct write
 * to either field leaves the box behind. Both integrations first call MoveAndTurn, then damp what
 * is left and clear the step velocity. SetTimeStep must run before them, since with the initial
 * time step of 0 nothing moves.
 */
#include "track/PhysicsBody.h"

#include <cmath>
#include <cstring>

using zorvik::core::vector3df;

namespace {

IFloorProbe* g_floorProbe = nullptr;

// Into [0, 2pi); a remainder rather than repeated steps, so huge angles end too.
float wrapAngle(float a) {
    // fmod of an infinity is NaN, which would spread into the box and the matrix.
    if (!std::isfinite(a)) return 0.f;
    a = std::fmod(a, PhysicsBody::kTwoPi);
    if (a < 0.f) a += PhysicsBody::kTwoPi;
    // A tiny negative angle such as -1e-9 plus kTwoPi rounds to kTwoPi itself; this turns it into
    // 0 and keeps the range half open.
    if (a >= PhysicsBody::kTwoPi) a -= PhysicsBody::kTwoPi;
    return a;
}

// Shortens v by step along itself, or zeroes it when it is no longer than step.
void decay(vector3df& v, float step) {
    const float lengthSQ = v.getLengthSQ();
    if (lengthSQ != 0.f && lengthSQ > step * step) {
        const float length = std::sqrt(lengthSQ);
        // Keeps the direction: length 5 with step 2 is scaled by 3/5. The test above means the
        // factor is never negative, so v cannot reverse.
        v *= (length - step) / length;
    } else {
        v.set(0.f, 0.f, 0.f);
    }
}

} // namespace

PhysicsBody::PhysicsBody() {
    m_box.SetPosition(m_position);
    vector3df angles;
    WrapAngles(angles, true);
}

void PhysicsBody::SetFloorProbe(IFloorProbe* probe) { g_floorProbe = probe; }
IFloorProbe* PhysicsBody::GetFloorProbe() { return g_floorProbe; }

void PhysicsBody::Reset() {
    m_velocity.set(0.f, 0.f, 0.f);
    m_impactVelocity.set(0.f, 0.f, 0.f);
    m_angularVelocity.set(0.f, 0.f, 0.f);
    m_stepVelocity.set(0.f, 0.f, 0.f);
    m_stepAngularVelocity.set(0.f, 0.f, 0.f);
    m_box.SetPosition(m_position);
    // A copy, because WrapAngles zeroes its argument's pitch and roll after storing them; passing
    // m_angles itself would lose both.
    vector3df angles = m_angles;
    WrapAngles(angles, true);
    m_fading = 0.f;
}

void PhysicsBody::SetTimeStep(int milliseconds) {
    m_timeStep = static_cast<float>(milliseconds) / 1000.f;
    // 33 ms gives 0.033 s and a scale of about 1, so m_angularVelocity is applied once per 33 ms.
    m_stepScale = m_timeStep * kStepsPerSecond;
}

bool PhysicsBody::ProbeFloor(bool deep, bool pickLowest) {
    return g_floorProbe && g_floorProbe->ProbeFloorPoints(m_box, deep, pickLowest, true);
}

void PhysicsBody::SetPosition(const vector3df& position) {
    m_position = position;
    m_box.SetPosition(position);
}

bool PhysicsBody::SetPlacement(const vector3df& position, const vector3df& angles, bool pickLowest, bool resetFirst) {
    if (resetFirst) Reset();
    SetPosition(position);
    vector3df copy = angles;
    WrapAngles(copy, true);
    // The probe works on m_box, so position and angles must be set first.
    return ProbeFloor(true, pickLowest);
}

void PhysicsBody::WrapAngles(vector3df& angles, bool yawOnlyMatrix) {
    angles.set(wrapAngle(angles.X), wrapAngle(angles.Y), wrapAngle(angles.Z));
    // The box and m_angles get all three angles even when the heading is to be a pure yaw.
    m_box.SetAngles(angles, vector3df(0.f, 0.f, 0.f));
    m_angles = angles;
    if (yawOnlyMatrix) {
        angles.X = 0.f;
        angles.Z = 0.f;
    }
    // Bitwise comparison: 0 and -0 count as different, which costs only a rebuild of the same
    // rotation.
    const vector3df r = yawOnlyMatrix ? vector3df(0.f, angles.Y, 0.f) : angles;
    // The heading of the angles it was last made from stands.
    if (m_headingKept && std::memcmp(&r, &m_headingAngles, sizeof(r)) == 0) return;
    m_headingAngles = r;
    m_headingKept = true;
    const double cx = std::cos(r.X), sx = std::sin(r.X), cy = std::cos(r.Y), sy = std::sin(r.Y), cz = std::cos(r.Z),
                 sz = std::sin(r.Z);
    zorvik::core::matrix4& m = m_heading;
    m[0] = static_cast<float>(cy * cz);
    m[1] = static_cast<float>(cy * sz);
    m[2] = static_cast<float>(-sy);
    m[4] = static_cast<float>(sx * sy * cz - cx * sz);
    m[5] = static_cast<float>(sx * sy * sz + cx * cz);
    m[6] = static_cast<float>(sx * cy);
    m[8] = static_cast<float>(cx * sy * cz + sx * sz);
    m[9] = static_cast<float>(cx * sy * sz - sx * cz);
    m[10] = static_cast<float>(cx * cy);
    m.setDefinitelyIdentityMatrix(false);
}

void PhysicsBody::MoveAndTurn() {
    SetPosition(m_position + (m_velocity + m_impactVelocity + m_stepVelocity) * m_timeStep);
    // The two turn rates have different units, hence the different factors: 0.1 in
    // m_angularVelocity over 16 ms turns the body by about 0.048.
    vector3df angles = m_angles + m_angularVelocity * m_stepScale + m_stepAngularVelocity * m_timeStep;
    WrapAngles(angles, true);
    m_stepAngularVelocity.set(0.f, 0.f, 0.f);
}

void PhysicsBody::Integrate() {
    MoveAndTurn();
    if (m_fading > 0.f) {
        const float f = m_fading;
        // Loses 85% of its value per second: 10 over 0.02 s drops by 0.17. Values below 1 snap to
        // 0, which a proportional loss would never reach.
        const float d = std::fmin(f, 0.85f * f * m_timeStep);
        m_fading = (f <= d || f < 1.f) ? 0.f : f - d;
    }
    decay(m_angularVelocity, 100.f * m_timeStep);
    // Already applied by MoveAndTurn; kept, it would push the body again next step.
    m_stepVelocity.set(0.f, 0.f, 0.f);
    decay(m_impactVelocity, 1000.f * m_timeStep);
}

void PhysicsBody::IntegrateWithFriction(bool strong, bool medium, bool stop) {
    MoveAndTurn();
    const float k = 0.003f * m_timeStep;
    const float factors[3] = {strong ? 50.f : 1.f, strong ? 50.f : (medium ? 5.f : 1.f),
                              (strong || medium) ? 25.f : 5.f};
    float* w[3] = {&m_angularVelocity.X, &m_angularVelocity.Y, &m_angularVelocity.Z};
    for (int i = 0; i < 3; ++i) {
        float& c = *w[i];
        if (c == 0.f) continue;
        // The sign is taken before the subtraction so that a crossing of zero is caught: 0.002
        // less 0.003 is -0.001, which becomes 0.
        const bool positive = c >= 0.f;
        c += positive ? -k * factors[i] : k * factors[i];
        if ((positive && c <= 0.001f) || (!positive && c >= -0.001f)) c = 0.f;
    }
    if (stop) m_angularVelocity.set(0.f, 0.f, 0.f);
    m_stepVelocity.set(0.f, 0.f, 0.f);

    // Taken off per call, whatever the time step. With strong, X goes 60, 35, 10, 0, while Y stays
    // at 60, because the vertical part is only zeroed once within the limit.
    const float limit = strong ? 25.f : (medium ? 5.f : 1.f);
    float* v[3] = {&m_impactVelocity.X, &m_impactVelocity.Y, &m_impactVelocity.Z};
    for (int i = 0; i < 3; ++i) {
        float& c = *v[i];
        if (std::fabs(c) <= limit) {
            c = 0.f;
        } else if (i != 1) {
            c += c > 0.f ? -limit : limit;
            if (std::fabs(c) == limit) c = 0.f;
        }
    }
    if (stop) m_impactVelocity.set(0.f, 0.f, 0.f);
}

// The same numbers turn the body differently by target: m_angularVelocity counts per 33 ms and
// lasts, the step one counts per second and is gone after the next move.
void PhysicsBody::AddAngularImpulse(float x, float y, float z, bool toVelocity) {
    (toVelocity ? m_angularVelocity : m_stepAngularVelocity) += vector3df(x, y, z);
}

void PhysicsBody::AddLinearImpulse(const vector3df& impulse, bool persistent, bool keepLargest) {
    vector3df& target = persistent ? m_impactVelocity : m_stepVelocity;
    if (keepLargest) {
        if (impulse.getLengthSQ() > target.getLengthSQ()) target = impulse;
    } else {
        target += impulse;
    }
}

vector3df PhysicsBody::ToWorld(const vector3df& v) const {
    vector3df out = v;
    m_heading.rotateVect(out);
    return out;
}

// The matrix is a pure rotation, so its transpose is its inverse. At a yaw of 90 degrees, world
// (1, 0, 0) becomes local (0, 0, 1).
vector3df PhysicsBody::ToLocal(const vector3df& v) const {
    const float* m = m_heading.pointer();
    return {m[0] * v.X + m[1] * v.Y + m[2] * v.Z, m[4] * v.X + m[5] * v.Y + m[6] * v.Z,
            m[8] * v.X + m[9] * v.Y + m[10] * v.Z};
}
