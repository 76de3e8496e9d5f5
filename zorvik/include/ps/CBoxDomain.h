// An axis-aligned box; placing it with a matrix moves its corners and turns its edges.
#pragma once

#include "ps/IDomain.h"

namespace zorvik::collada::particle_system {

class CBoxDomain : public IDomain {
public:
    // Centred on the origin: (-w/2, -h/2, -l/2) to (w/2, h/2, l/2).
    CBoxDomain(f32 width, f32 height, f32 length);
    // The per-axis minimum and maximum of two corners.
    CBoxDomain(const core::vector3df& a, const core::vector3df& b);

    // MinCorner <= p <= MaxCorner per component, as the corners are stored (a rotation that swaps
    // a component of the corners leaves no point inside).
    bool contains(const core::vector3df& p) const override;
    // Three draws: MinCorner + EdgeX u1 + EdgeY u2 + EdgeZ u3.
    core::vector3df generatePoint(s32& seed) const override;
    // The centred box of Width, Height and Length transformed by m.
    void place(const core::matrix4& m) override;
    // Width + height + length (the edge sum, not the volume).
    f32 getMeasure() const override { return Measure; }
    s32 getDomainType() const override { return EDT_BOX; }
    IDomain* clone() const override;

    core::vector3df MinCorner;
    core::vector3df MaxCorner;
    core::vector3df Diagonal;
    f32 Measure;
    f32 Width;
    f32 Height;
    f32 Length;
    // The three edges from the min corner.
    core::vector3df EdgeX;
    core::vector3df EdgeY;
    core::vector3df EdgeZ;

private:
    void setLocal(const core::vector3df& minCorner, const core::vector3df& maxCorner);
};

} // namespace zorvik::collada::particle_system
