// A solid cylinder; in local space it stands on the Y axis centred on the origin.
#pragma once

#include "ps/IDomain.h"

namespace zorvik::collada::particle_system {

class CCylinderDomain : public IDomain {
public:
    CCylinderDomain(f32 height, f32 radius);

    // Between the end discs and within the radius range (all inclusive). A height of 0 leaves
    // only the radial test at the base.
    bool contains(const core::vector3df& p) const override;
    // Three draws: height, angle, radius.
    core::vector3df generatePoint(s32& seed) const override;
    // Base transformed as a point, Axis, U and V by the 3x3 part; radii and InvAxisLengthSq stay.
    void place(const core::matrix4& m) override;
    // pi r^2 |h|.
    f32 getMeasure() const override { return Measure; }
    s32 getDomainType() const override { return EDT_CYLINDER; }
    IDomain* clone() const override;

    // Centre of the bottom disc.
    core::vector3df Base;
    // Bottom to top centre; its length is the height.
    core::vector3df Axis;
    // Unit vectors across the axis.
    core::vector3df U;
    core::vector3df V;
    f32 OuterRadius;
    f32 InnerRadius;
    f32 OuterRadiusSq;
    f32 InnerRadiusSq;
    f32 RadiusRange;
    // 1 / |Axis|^2, 0 for a height of 0.
    f32 InvAxisLengthSq;
    f32 Measure;
    f32 Height;
    bool IsShell = false;

private:
    void buildLocal();
};

} // namespace zorvik::collada::particle_system
