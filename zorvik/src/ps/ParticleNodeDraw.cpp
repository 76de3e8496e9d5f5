#include "ParticleNodeDraw.h"

#include "scene/CMeshBuffer.h"

#include <cstring>

namespace zorvik::ps {

namespace {
// Index copies grow in steps of this many copies.
constexpr u32 kIndexGrowthStep = 64;
const f32 kQuadTexCoords[4][2] = {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}};
} // namespace

boost::intrusive_ptr<scene::IMeshBuffer> makeParticleQuad(video::IVideoDriver* driver, u32 mask) {
    boost::intrusive_ptr<video::IBuffer> indices, vertices;
    driver->createBuffer(indices, video::EBT_INDEX, video::EBU_CLIENT_ONLY, sizeof(kQuadIndices),
                         const_cast<u16*>(kQuadIndices), false);
    driver->createBuffer(vertices, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, 0, nullptr, true);
    boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(mask);
    if (!indices || !vertices || !streams) return nullptr;
    const u32 size = streams->setupInterleaved(vertices.get(), mask);
    u8* data = static_cast<u8*>(video::IBuffer::allocateClientData(4 * size));
    std::memset(data, 0, 4 * size);
    const video::SVertexStream* texCoord = streams->getStream(video::EVA_TEXCOORD0);
    if (texCoord != streams->getStreamsEnd())
        for (u32 i = 0; i < 4; ++i) std::memcpy(data + i * size + texCoord->Offset, kQuadTexCoords[i], 8);
    vertices->reset(4 * size, data, true);
    streams->setVertexCount(4);
    boost::intrusive_ptr<scene::CMeshBuffer> quad(new scene::CMeshBuffer(), false);
    quad->setVertexStreams(streams);
    quad->getPrimitiveStream() = video::SPrimitiveStream(indices, 0, 6, 0, 4, video::EIT_16BIT, video::EPT_TRIANGLES);
    return quad;
}

u32 growIndexCopies(CParticleRenderBuffers& render, u32 liveCount, const u16* indices, u32 indexCount) {
    if (!render.DrawRecord.IndexBuffer || !render.RenderMesh || !render.RenderMesh->getVertexStreams() ||
        indexCount == 0)
        return 0;
    const u32 vertices = render.RenderMesh->getVertexStreams()->getVertexCount();
    video::IBuffer& buffer = *render.DrawRecord.IndexBuffer;
    const u32 limit = getMaxParticleCopies(vertices);
    const u32 wanted = std::min(liveCount, limit);
    const u32 held = buffer.getData() ? buffer.getSize() / (indexCount * 2) : 0;
    if (held >= wanted) return held;
    const u32 grown = std::min(limit, (wanted + kIndexGrowthStep - 1) / kIndexGrowthStep * kIndexGrowthStep);
    return writeIndexCopies(buffer, indices, indexCount, vertices, held, grown);
}

} // namespace zorvik::ps
