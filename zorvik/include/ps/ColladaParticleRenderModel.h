// The render models of the Collada particle systems: the render properties and output buffers of
// the other family (ps::TParticleRenderModel), the per-frame box and order, and the two vertex
// generations: camera-facing quads turned by the spin angle, or mesh copies scaled, turned by the
// node, the spin and the alignment of their z axis to the velocity.
#pragma once

#include "ps/ColladaParticleSystemCore.h"
#include "ps/ParticleRenderModelBase.h"

namespace zorvik::ps {
extern template class TParticleRenderModel<collada::particle_system::IParticleSystemCore>;
}

namespace zorvik::collada::particle_system {

class CParticleRenderModel : public ps::TParticleRenderModel<IParticleSystemCore> {
public:
    // BBox = the union of Position +- Size / 2 over the particles (empty: +max to -max); each
    // particle's SortKey = its squared distance to the eye of ViewMatrix; then the particles
    // farthest first (equal keys keep their order, a key that is not a number sorts last).
    void updateRender(SParticle* first, SParticle* last) override;
};

// Camera-facing quads: the shared unit quad copied per particle, turned to the camera (or to the
// fixed axes) and by the particle's spin angle, sized, coloured.
class CBillboardRenderModel : public CParticleRenderModel {
private:
    void generateVertices(u8* vertices, u32 copies) override;
};

// Copies of a mesh, each scaled by the size, turned by the node, the spin and the alignment of its
// z axis to the velocity, and placed.
class CMeshRenderModel : public CParticleRenderModel {
private:
    void generateVertices(u8* vertices, u32 copies) override;
};

} // namespace zorvik::collada::particle_system
