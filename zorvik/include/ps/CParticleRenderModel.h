// The render model of a particle system: its properties (template mesh, index buffer, material,
// client vertex memory, view matrix, world box) and output buffers (TParticleRenderModel) and its
// per-frame step, which bounds the particles and sorts them farthest first from the eye. The
// billboard and mesh variants add their vertex generation.
#pragma once

#include "ps/IParticleSystemCore.h"
#include "ps/ParticleRenderModelBase.h"

namespace zorvik::ps {

class CParticleRenderModel : public TParticleRenderModel<IParticleSystemCore> {
public:
    // BBox = the union of Position +- Size over the particles (empty: +max to -max); each
    // particle's SortKey = its squared distance to the eye of ViewMatrix (the point the view
    // matrix takes to its origin); then the particles sorted by descending SortKey (equal keys
    // keep their order). A SortKey that is not a number sorts last.
    void updateRender(SParticle* first, SParticle* last) override;
};

extern template class TParticleRenderModel<IParticleSystemCore>;

// The camera position of a view matrix: the point it takes to its origin (a view matrix's own
// translation is not the eye).
core::vector3df getViewPosition(const core::matrix4& view);

// The half axes of this frame's billboards and the normal towards the camera.
struct SBillboardAxes {
    core::vector3df Right;
    core::vector3df Up;
    core::vector3df Normal;
    // Camera forward, towards the camera: the reference of billboards along their velocity.
    core::vector3df Reference;
};

// The axes from the core's fixed-axis settings and the view matrix V (camera up (V1, V5, V9),
// forward towards the camera -(V2, V6, V10)): the fixed axes as they are when both are fixed (turned
// by the node's rotation when AxesInNodeSpace and node is given); otherwise the camera's axes, one
// fixed axis replacing its own (at half length) and the other rebuilt perpendicular to it. For the
// cores of both particle families.
template <class TParticle>
SBillboardAxes computeBillboardAxes(const TParticleSystemCore<TParticle>& core, const core::matrix4& view,
                                    const core::matrix4* node);

// The output streams a billboard fill writes, as the set-up lays them out: float positions,
// normals and first texture coordinates (3, 3 and 2 values) and four-byte colours; each null where
// the output has none of that layout. For the render models of both particle families.
struct SBillboardStreams {
    const video::SVertexStream* Position = nullptr;
    const video::SVertexStream* Normal = nullptr;
    const video::SVertexStream* TexCoord = nullptr;
    const video::SVertexStream* Color = nullptr;
};
SBillboardStreams getBillboardStreams(const CParticleRenderBuffers& render);
// The output's position stream when it holds three floats, else null.
const video::SVertexStream* getPositionStream(const CParticleRenderBuffers& render);

// Camera-facing quads: the shared quad copied per particle, each turned to the camera (or to the
// fixed axes), sized, spun, coloured and given its flip-book frame.
class CBillboardRenderModel : public CParticleRenderModel {
private:
    void generateVertices(u8* vertices, u32 copies) override;
};

// Copies of a mesh, each scaled, turned by the node, the particle's spin and alignment, and placed.
class CMeshRenderModel : public CParticleRenderModel {
private:
    void generateVertices(u8* vertices, u32 copies) override;
};

} // namespace zorvik::ps
