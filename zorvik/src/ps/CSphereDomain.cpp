#include "ps/CSphereDomain.h"

#include "ps/ParticleRandom.h"

#include <algorithm>

namespace zorvik::collada::particle_system {

namespace {
constexpr f64 kFourThirdsPi = 4.1887903296220665;
constexpr f64 kFourPi = 12.566370614359172;
} // namespace

CSphereDomain::CSphereDomain(const core::vector3df& center, f32 radiusA, f32 radiusB)
    : Center(center), OuterRadius(std::max(radiusA, radiusB)), InnerRadius(std::min(radiusA, radiusB)),
      OuterRadiusSq(OuterRadius * OuterRadius), InnerRadiusSq(InnerRadius * InnerRadius),
      Thickness(OuterRadius - InnerRadius), IsShell(OuterRadius == InnerRadius) {
    const f64 outer = OuterRadius, inner = InnerRadius;
    Measure = IsShell ? static_cast<f32>(kFourPi * outer * outer)
                      : static_cast<f32>(kFourThirdsPi * outer * outer * outer - kFourThirdsPi * inner * inner * inner);
}

bool CSphereDomain::contains(const core::vector3df& p) const {
    const f32 d2 = (p - Center).getLengthSQ();
    return InnerRadiusSq <= d2 && d2 <= OuterRadiusSq;
}

core::vector3df CSphereDomain::generatePoint(s32& seed) const {
    core::vector3df dir;
    do {
        dir.X = ps::drawRandom(seed) - 0.5f;
        dir.Y = ps::drawRandom(seed) - 0.5f;
        dir.Z = ps::drawRandom(seed) - 0.5f;
    } while (dir.getLengthSQ() > 0.25f);
    dir.normalize();
    if (IsShell) return Center + dir * OuterRadius;
    return Center + dir * (InnerRadius + ps::drawRandom(seed) * Thickness);
}

void CSphereDomain::place(const core::matrix4& m) { Center = m.getTranslation(); }

IDomain* CSphereDomain::clone() const { return new (memory::EMH_NONE) CSphereDomain(*this); }

} // namespace zorvik::collada::particle_system
