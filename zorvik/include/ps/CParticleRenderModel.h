// The render model of a particle system: its properties (template mesh, index buffer, material,
// client vertex memory, view matrix, world box) and its per-frame step, which bounds the particles
// and sorts them farthest first from the view point. The vertex generation of the billboard and
// mesh variants builds on these.
#pragma once

#include "aabbox3d.h"
#include "ps/IParticleSystemCore.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::ps {

class CParticleRenderModel : public virtual IParticleSystemCore {
public:
    CParticleRenderModel();
    ~CParticleRenderModel() override;

    u32 getRenderBufferSizeNeeded() const override { return RBufferSizeNeeded; }
    void resetRender() override {}
    void initRender(SParticle*, SParticle*) override {}
    // BBox = the union of Position +- Size over the particles (empty: +max to -max); each
    // particle's SortKey = its squared distance to the translation of ViewMatrix; then the
    // particles sorted by descending SortKey (equal keys keep their order). A SortKey that is not
    // a number sorts last.
    void updateRender(SParticle* first, SParticle* last) override;

    // The render model owns RenderBuffer.
    s32 AllocateBuffer = 1;
    // The particle template (a quad or a mesh); the node owns it.
    scene::IMeshBuffer* RenderMesh = nullptr;
    // The template's indices repeated for every particle copy.
    boost::intrusive_ptr<video::IBuffer> OutIndexBuffer;
    boost::intrusive_ptr<video::CMaterial> RenderMaterial;
    // Client vertex memory behind the output vertex buffer.
    void* RenderBuffer = nullptr;
    // Bytes the output vertex buffer needs.
    u32 RBufferSizeNeeded = 0;
    // The camera's view matrix, written by the node each frame.
    core::matrix4 ViewMatrix;
    // World box of the particles.
    core::aabbox3df BBox;

private:
    struct SSortEntry {
        u32 Key;
        u32 Index;
    };
    // Sort scratch kept between frames, so a steady system sorts without allocating.
    core::array<SSortEntry> m_order;
    core::array<SSortEntry> m_orderScratch;
    ParticleArray m_sorted;
};

// The two render models; their vertex generation comes with the particle scene node.
class CBillboardRenderModel : public CParticleRenderModel {};
class CMeshRenderModel : public CParticleRenderModel {};

} // namespace zorvik::ps
