#include "ps/CBoxDomain.h"

#include "ps/ParticleRandom.h"

#include <algorithm>

namespace zorvik::collada::particle_system {

CBoxDomain::CBoxDomain(f32 width, f32 height, f32 length) {
    setLocal({-width / 2.f, -height / 2.f, -length / 2.f}, {width / 2.f, height / 2.f, length / 2.f});
}

CBoxDomain::CBoxDomain(const core::vector3df& a, const core::vector3df& b) {
    setLocal({std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)},
             {std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)});
}

void CBoxDomain::setLocal(const core::vector3df& minCorner, const core::vector3df& maxCorner) {
    MinCorner = minCorner;
    MaxCorner = maxCorner;
    Diagonal = MaxCorner - MinCorner;
    Width = Diagonal.X;
    Height = Diagonal.Y;
    Length = Diagonal.Z;
    Measure = Width + Height + Length;
    EdgeX.set(Width, 0.f, 0.f);
    EdgeY.set(0.f, Height, 0.f);
    EdgeZ.set(0.f, 0.f, Length);
}

bool CBoxDomain::contains(const core::vector3df& p) const {
    return MinCorner.X <= p.X && p.X <= MaxCorner.X && MinCorner.Y <= p.Y && p.Y <= MaxCorner.Y &&
           MinCorner.Z <= p.Z && p.Z <= MaxCorner.Z;
}

core::vector3df CBoxDomain::generatePoint(s32& seed) const {
    const f32 u1 = ps::drawRandom(seed);
    const f32 u2 = ps::drawRandom(seed);
    const f32 u3 = ps::drawRandom(seed);
    return MinCorner + EdgeX * u1 + EdgeY * u2 + EdgeZ * u3;
}

void CBoxDomain::place(const core::matrix4& m) {
    MinCorner.set(-Width / 2.f, -Height / 2.f, -Length / 2.f);
    MaxCorner.set(Width / 2.f, Height / 2.f, Length / 2.f);
    m.transformVect(MinCorner);
    m.transformVect(MaxCorner);
    EdgeX.set(Width, 0.f, 0.f);
    EdgeY.set(0.f, Height, 0.f);
    EdgeZ.set(0.f, 0.f, Length);
    m.rotateVect(EdgeX);
    m.rotateVect(EdgeY);
    m.rotateVect(EdgeZ);
    Diagonal = MaxCorner - MinCorner;
}

IDomain* CBoxDomain::clone() const { return new (memory::EMH_NONE) CBoxDomain(*this); }

} // namespace zorvik::collada::particle_system
