// The render models of the Collada particle systems: the render properties and output buffers of
// the other family (ps::CParticleRenderBuffers), the per-frame box and order, and the two vertex
// generations: camera-facing quads turned by the spin angle, or mesh copies scaled, turned by the
// node, the spin and the alignment of their z axis to the velocity.
#pragma once

#include "aabbox3d.h"
#include "ps/CParticleRenderBuffers.h"
#include "ps/ColladaParticleSystemCore.h"
#include "ps/ParticleSort.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::collada::particle_system {

class CParticleRenderModel : public virtual IParticleSystemCore, public ps::CParticleRenderBuffers {
public:
    CParticleRenderModel();
    ~CParticleRenderModel() override;

    const boost::intrusive_ptr<video::CVertexStreams>& getRenderStreams() const override { return OutputStreams; }
    u32 getRenderBufferSizeNeeded() const override { return RBufferSizeNeeded; }
    void setRenderBuffer(void* data, u32 size) override { attachCallerMemory(data, size); }
    // The output streams and draw record for "MaxParticles"; nothing without both a render mesh
    // and a material.
    void resetRender() override;
    void initRender(SParticle*, SParticle*) override {}
    // BBox = the union of Position +- Size / 2 over the particles (empty: +max to -max); each
    // particle's SortKey = its squared distance to the eye of ViewMatrix; then the particles
    // farthest first (equal keys keep their order, a key that is not a number sorts last).
    void updateRender(SParticle* first, SParticle* last) override;

    // The camera's view matrix, written by the node.
    core::matrix4 ViewMatrix;
    // World box of the particles.
    core::aabbox3df BBox;

protected:
    // The particles to draw when only copies of them fit: the nearest (the last of the sorted
    // array).
    SParticle* firstDrawn(u32 copies) { return end() - copies; }

private:
    ps::TFarthestFirstSort<SParticle> m_sort;
};

// Camera-facing quads: the shared unit quad copied per particle, turned to the camera (or to the
// fixed axes) and by the particle's spin angle, sized, coloured.
class CBillboardRenderModel : public CParticleRenderModel {
public:
    const video::SPrimitiveStream& fillRenderBuffers() override;

private:
    void generateBillboardVertices(u8* vertices, u32 copies);
};

// Copies of a mesh, each scaled by the size, turned by the node, the spin and the alignment of its
// z axis to the velocity, and placed.
class CMeshRenderModel : public CParticleRenderModel {
public:
    const video::SPrimitiveStream& fillRenderBuffers() override;

private:
    void generateMeshVertices(u8* vertices, u32 copies);
};

} // namespace zorvik::collada::particle_system
