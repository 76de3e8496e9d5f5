// Orientation routines of the vertex generation: the four corner offsets of a billboard (turned
// by the particle's angle) and, for mesh particles, the spin and alignment matrices of a particle
// and the transformation of each template vertex; one set for each particle family. Each routine
// returns its results, so systems can be filled in any order.
#pragma once

#include "ps/ColladaParticleSystemCore.h"
#include "ps/IParticleSystemCore.h"

namespace zorvik::ps {

struct SBillboardCorners {
    // In the order of the quad's texture corners (0,0), (0,1), (1,1), (1,0).
    core::vector3df Corners[4];
    // Added to every corner: the pivot turned with the quad.
    core::vector3df PivotOffset;
};

struct SMeshOrientation {
    core::matrix4 Spin;
    core::matrix4 Alignment;
};

// halfRight and halfUp: the frame's billboard half axes; reference: the vector a billboard that
// stands along its velocity turns its right axis from ((0, 1, 0) unless the caller sets one).
// Vertex i lies at Position + PivotOffset + Corners[i].
SBillboardCorners computeBillboardCorners(const IParticleSystemCore& core, const SParticle& particle,
                                          const core::vector3df& halfRight, const core::vector3df& halfUp,
                                          const core::vector3df& reference = core::vector3df(0.f, 1.f, 0.f));

// The alignment of the mesh's up vector to the velocity (or the start direction) when the system
// asks for it, and the spin about the particle's axis; identities otherwise.
SMeshOrientation computeMeshOrientation(const IParticleSystemCore& core, const SParticle& particle);

// A template vertex: scaled by Size, moved by -Pivot, turned by the node's rotation (node may be
// null), the spin and the alignment, then placed at Position.
core::vector3df transformMeshVertex(const SParticle& particle, const core::vector3df& vertex,
                                    const core::matrix4* node, const SMeshOrientation& orientation);

} // namespace zorvik::ps

namespace zorvik::collada::particle_system {

// As the other family's corners, turned by SpinAngle (the sign taken from SpinAxis.x), both axes
// scaled by the scalar Size, without a pivot (PivotOffset stays zero).
ps::SBillboardCorners computeBillboardCorners(const IParticleSystemCore& core, const SParticle& particle,
                                              const core::vector3df& halfRight, const core::vector3df& halfUp,
                                              const core::vector3df& reference = core::vector3df(0.f, 1.f, 0.f));

// The alignment that turns the mesh's z axis to the velocity (always; identity without a velocity,
// a half turn about y for a velocity along -z) and the spin about SpinAxis (negated when its x is
// positive) by SpinAngle (identity for 0).
ps::SMeshOrientation computeMeshOrientation(const SParticle& particle);

// A template vertex: scaled by Size, turned by the node's rotation (node may be null), the spin and
// the alignment, then placed at Position.
core::vector3df transformMeshVertex(const SParticle& particle, const core::vector3df& vertex,
                                    const core::matrix4* node, const ps::SMeshOrientation& orientation);

} // namespace zorvik::collada::particle_system
