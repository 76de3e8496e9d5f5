// A ball between two radii; equal radii make a shell (its surface only).
#pragma once

#include "ps/IDomain.h"

namespace zorvik::collada::particle_system {

class CSphereDomain : public IDomain {
public:
    // The larger radius becomes the outer one.
    CSphereDomain(const core::vector3df& center, f32 radiusA, f32 radiusB);

    // Inner <= distance from the centre <= outer (both inclusive).
    bool contains(const core::vector3df& p) const override;
    // A direction by rejection in the cube (three draws per try) and, unless a shell, a fourth
    // draw for the radius, uniform between the radii (not uniform in volume).
    core::vector3df generatePoint(s32& seed) const override;
    // Centre = the matrix's translation; rotation and scale are ignored.
    void place(const core::matrix4& m) override;
    // The volume between the radii, or the surface of a shell.
    f32 getMeasure() const override { return Measure; }
    s32 getDomainType() const override { return EDT_SPHERE; }
    IDomain* clone() const override;

    core::vector3df Center;
    f32 OuterRadius;
    f32 InnerRadius;
    f32 OuterRadiusSq;
    f32 InnerRadiusSq;
    f32 Thickness;
    f32 Measure;
    bool IsShell;
};

} // namespace zorvik::collada::particle_system
