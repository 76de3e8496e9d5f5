// The output buffers of a particle render model: the template mesh (a quad or any mesh) copied
// once per particle into one interleaved vertex buffer, drawn with the template's indices repeated
// per copy from an index buffer that the particle node provides. Both particle families use it;
// each render model then overwrites the attributes it computes.
//
// What one draw holds is bounded: the indices are 16-bit, so at most 16,384 quads (65,536 / the
// template's vertex count copies in general), and never more copies than the vertex buffer and
// the index buffer hold. The vertex memory the model owns grows with the live count up to that
// bound; caller memory (the model's setRenderBuffer) is used only as far as it is long.
#pragma once

#include "video/CVertexStreams.h"
#include "video/SPrimitiveStream.h"
#include "zorvikTypes.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace zorvik::scene {
class IMeshBuffer;
}
namespace zorvik::video {
class CMaterial;
class IVideoDriver;
} // namespace zorvik::video

namespace zorvik::ps {

// Quads one draw can reach with 16-bit indices.
inline constexpr u32 kMaxParticleQuads = 16384;

// Most copies of a template of vertexCount vertices: within kMaxParticleQuads and with every index
// below 65,536 (0 for an empty template).
u32 getMaxParticleCopies(u32 vertexCount);

// The template's indices as 16-bit values, from its primitive record (a template drawn without
// indices gives its vertices in order). False, with out empty, when they cannot be read or one
// lies past the template's vertices.
bool readTemplateIndices(const scene::IMeshBuffer& mesh, std::vector<u16>& out);

// Makes the buffer hold copies [0, end) of the indices, copy j adding j x vertexCount, writing
// copies [first, end) (new owned storage when it is too small, the earlier copies written again
// then). Copies past getMaxParticleCopies(vertexCount) are not written. Returns the copies the
// buffer holds afterwards.
u32 writeIndexCopies(video::IBuffer& buffer, const u16* indices, u32 indexCount, u32 vertexCount, u32 first, u32 end);

class CParticleRenderBuffers {
public:
    CParticleRenderBuffers() = default;
    // Frees the vertex memory it owns (caller memory is left alone) and releases the buffers,
    // streams and material. RenderMesh belongs to the node.
    ~CParticleRenderBuffers();
    CParticleRenderBuffers(const CParticleRenderBuffers&) = delete;
    CParticleRenderBuffers& operator=(const CParticleRenderBuffers&) = delete;

    // The render model's reset: nothing without both RenderMesh and RenderMaterial (false).
    // Otherwise the output streams for the template's attribute mask (the existing set kept when
    // it has every attribute of the mask, its buffer kept in any case), laid out interleaved;
    // BytesPerCopy, RBufferSizeNeeded for maxParticles (owned memory grown to it), the draw record
    // (16-bit indices of OutIndexBuffer, no elements yet) and DiffuseColorParamId.
    bool setupOutput(s32 maxParticles);

    // Copies a draw of liveCount particles can hold: within the copy limit and what the index
    // buffer and the vertex memory hold (owned memory grown first).
    u32 prepareCopies(u32 liveCount);
    // Copies the template into the output for prepareCopies(liveCount) particles. Returns the
    // copies made;
    // vertices then points at the mapped output (stride getVertexStride()), which endFill ends.
    // 0 copies leave nothing mapped.
    u32 beginFill(u32 liveCount, u8*& vertices);
    // Ends the mapping of beginFill (when copies is not 0) and sets the output streams' and the
    // draw record's counts for that many copies.
    const video::SPrimitiveStream& endFill(u32 copies);

    // Caller memory (kept by the caller) behind the output vertex buffer; null is ignored.
    void attachCallerMemory(void* data, u32 size);

    // The output record of the attribute, or null.
    const video::SVertexStream* getOutputStream(u32 attribute) const;
    u32 getVertexStride() const { return m_vertexStride; }
    u32 getTemplateVertexCount() const { return m_templateVertexCount; }
    // Copies the vertex memory and the index buffer hold now.
    u32 getVertexCapacity() const;
    u32 getIndexCapacity() const;

    // The model owns RenderBuffer ("AllocateBuffer").
    s32 AllocateBuffer = 1;
    // The particle template; the node owns it ("RenderMesh").
    scene::IMeshBuffer* RenderMesh = nullptr;
    // The template's indices repeated per copy ("OutIndexBuffer").
    boost::intrusive_ptr<video::IBuffer> OutIndexBuffer;
    boost::intrusive_ptr<video::CMaterial> RenderMaterial;
    // The material renderer's first diffuse-colour parameter (0xffff when none).
    u16 DiffuseColorParamId = 0xFFFF;
    // Index buffer, element count, vertex range, 16-bit indices and the template's primitive type.
    video::SPrimitiveStream DrawRecord;
    boost::intrusive_ptr<video::CVertexStreams> OutputStreams;
    // Bytes of one copy of the template's vertices.
    u32 BytesPerCopy = 0;
    // Client memory behind the output vertex buffer ("RenderBuffer") and its size.
    void* RenderBuffer = nullptr;
    u32 RenderBufferSize = 0;
    // Bytes the output vertex buffer needs for the largest count asked so far ("RBufferSizeNeeded").
    u32 RBufferSizeNeeded = 0;
    // Makes the output vertex buffer; the node sets it.
    video::IVideoDriver* Driver = nullptr;

private:
    video::IBuffer* outputBuffer() const;
    // Grows owned vertex memory to copies (rounded up, within the limit).
    void growVertexMemory(u32 copies);
    // One copy of the template in the output layout.
    bool buildTemplateBlock();

    std::vector<u8> m_templateBlock;
    u32 m_templateVertexCount = 0;
    u32 m_templateIndexCount = 0;
    u32 m_vertexStride = 0;
    u32 m_copyLimit = 0;
    bool m_mapped = false;
};

} // namespace zorvik::ps
