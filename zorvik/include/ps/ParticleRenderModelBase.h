// What the render models of both particle families share over their own core: the render
// properties ("AllocateBuffer", "RenderMesh", "OutIndexBuffer", "RenderMaterial", "RenderBuffer",
// "RBufferSizeNeeded", "ViewMatrix", "BBox"), the output buffers (CParticleRenderBuffers), their
// reset for "MaxParticles", the fill of the output and the farthest-first sort. Each family adds its
// own per-frame box and its vertex generations.
#pragma once

#include "aabbox3d.h"
#include "ps/CParticleRenderBuffers.h"
#include "ps/ParticleSort.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::ps {

template <class TCore>
class TParticleRenderModel : public virtual TCore, public CParticleRenderBuffers {
public:
    using ParticleType = typename TCore::ParticleType;

    // Unit half axes (0.5, 0, 0) and (0, 0.5, 0); the properties registered.
    TParticleRenderModel();
    ~TParticleRenderModel() override;

    const boost::intrusive_ptr<video::CVertexStreams>& getRenderStreams() const override { return OutputStreams; }
    u32 getRenderBufferSizeNeeded() const override { return RBufferSizeNeeded; }
    void setRenderBuffer(void* data, u32 size) override { attachCallerMemory(data, size); }
    // The output streams and draw record for "MaxParticles" (CParticleRenderBuffers::setupOutput);
    // nothing without both a render mesh and a material.
    void resetRender() override;
    void initRender(ParticleType*, ParticleType*) override {}
    // The template copied for the drawn particles (beginFill), their vertices generated, the
    // record ended for that many copies.
    const video::SPrimitiveStream& fillRenderBuffers() override;

    // The camera's view matrix, written by the node each frame.
    core::matrix4 ViewMatrix;
    // World box of the particles.
    core::aabbox3df BBox;

protected:
    // The particles to draw when only copies of them fit: the nearest (the last of the sorted
    // array).
    ParticleType* firstDrawn(u32 copies) { return this->end() - copies; }
    // Writes the vertices of copies particles from firstDrawn(copies) into the mapped output
    // (stride getVertexStride()), over the template copies already there.
    virtual void generateVertices(u8* vertices, u32 copies) = 0;

    TFarthestFirstSort<ParticleType> m_sort;
};

} // namespace zorvik::ps
