/*
 * Models a solid cylinder standing on the local Y axis and centred on the origin, which can be
 * tested for containment and sampled for random points. The shape is held as a base point, a
 * full-length axis and two radial directions, and both queries work from that frame. Placing it
 * rebuilds the local frame and then applies the matrix.
 */
#include "ps/CCylinderDomain.h"

#include "ps/ParticleRandom.h"

#include <cmath>

namespace zorvik::collada::particle_system {

namespace {
constexpr f64 kPi = 3.141592653589793;
} // namespace

CCylinderDomain::CCylinderDomain(f32 height, f32 radius)
    : OuterRadius(radius), InnerRadius(0.f), OuterRadiusSq(radius * radius), InnerRadiusSq(0.f),
      RadiusRange(radius), InvAxisLengthSq(0.f),
      Measure(static_cast<f32>(kPi * static_cast<f64>(radius) * radius * std::fabs(static_cast<f64>(height)))),
      Height(height) {
    buildLocal();
    const f32 lengthSq = Axis.getLengthSQ();
    InvAxisLengthSq = lengthSq != 0.f ? 1.f / lengthSq : 0.f;
}

void CCylinderDomain::buildLocal() {
    Base.set(0.f, -Height / 2.f, 0.f);
    Axis.set(0.f, Height, 0.f);
    U.set(1.f, 0.f, 0.f);
    core::vector3df n = Axis;
    n.normalize();
    V = U.crossProduct(n);
}

// The projection gives t, the fraction of the way along the axis. With Height 4, Base lies at y =
// -2, so a point at y = 1 gives 3 * 4 / 16 = 0.75. Both caps and both radii count as inside.
bool CCylinderDomain::contains(const core::vector3df& p) const {
    const core::vector3df d = p - Base;
    const f32 t = Axis.dotProduct(d) * InvAxisLengthSq;
    if (t < 0.f || t > 1.f) return false;
    const f32 r2 = (d - Axis * t).getLengthSQ();
    return InnerRadiusSq <= r2 && r2 <= OuterRadiusSq;
}

core::vector3df CCylinderDomain::generatePoint(s32& seed) const {
    const f32 t = ps::drawRandom(seed);
    const f32 angle = static_cast<f32>(ps::drawRandom(seed) * 2.0 * kPi);
    const f32 rho = InnerRadius + ps::drawRandom(seed) * RadiusRange;
    return Base + Axis * t + U * (std::cos(angle) * rho) + V * (std::sin(angle) * rho);
}

void CCylinderDomain::place(const core::matrix4& m) {
    // Starting again from the local frame keeps repeated placements from accumulating.
    buildLocal();
    m.transformVect(Base);
    m.rotateVect(Axis);
    m.rotateVect(U);
    m.rotateVect(V);
}

IDomain* CCylinderDomain::clone() const { return new (memory::EMH_NONE) CCylinderDomain(*this); }

} // namespace zorvik::collada::particle_system
