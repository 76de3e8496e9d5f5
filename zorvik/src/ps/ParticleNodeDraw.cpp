#include "ParticleNodeDraw.h"

#include "os.h"
#include "scene/CMeshBuffer.h"
#include "scene/ENodePass.h"

#include <cstring>

namespace zorvik::ps {

namespace {
// Index copies grow in steps of this many copies.
constexpr u32 kIndexGrowthStep = 64;
const f32 kQuadTexCoords[4][2] = {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}};

const core::aabbox3df& defaultBox() {
    static const core::aabbox3df box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    return box;
}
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

void growNodeIndexCopies(CParticleRenderBuffers* render, u32 liveCount, bool billboard,
                         const std::vector<u16>& meshIndices, const boost::intrusive_ptr<video::IBuffer>& sharedIndexBuffer,
                         u32& sharedCapacity) {
    if (!render) return;
    const u16* indices = billboard ? kQuadIndices : meshIndices.data();
    const u32 count = billboard ? 6u : static_cast<u32>(meshIndices.size());
    const u32 now = growIndexCopies(*render, liveCount, indices, count);
    if (sharedIndexBuffer && render->DrawRecord.IndexBuffer == sharedIndexBuffer)
        sharedCapacity = std::max(sharedCapacity, now);
}

void setupSharedQuadBuffers(video::IVideoDriver* driver, u32 mask, u32 maxParticles,
                            boost::intrusive_ptr<scene::IMeshBuffer>& quad,
                            boost::intrusive_ptr<video::IBuffer>& indexBuffer, u32& capacity) {
    if (!quad && driver) quad = makeParticleQuad(driver, mask);
    if (!indexBuffer && driver)
        driver->createBuffer(indexBuffer, video::EBT_INDEX, video::EBU_CLIENT_ONLY, 0, nullptr, true);
    if (!indexBuffer) return;
    maxParticles = std::min(maxParticles, kMaxParticleQuads);
    if (capacity >= maxParticles) return;
    capacity = writeIndexCopies(*indexBuffer, kQuadIndices, 6, 4, 0, maxParticles);
}

void replicateMeshIndices(video::IVideoDriver* driver, const boost::intrusive_ptr<scene::IMeshBuffer>& mesh,
                          u32 copies, const c8* uid, boost::intrusive_ptr<video::IBuffer>& indexBuffer,
                          std::vector<u16>& indices) {
    indexBuffer = nullptr;
    indices.clear();
    const boost::intrusive_ptr<video::CVertexStreams> streams = mesh ? mesh->getVertexStreams() : nullptr;
    if (mesh && driver && streams && readTemplateIndices(*mesh, indices) && !indices.empty()) {
        driver->createBuffer(indexBuffer, video::EBT_INDEX, video::EBU_CLIENT_ONLY, 0, nullptr, true);
        if (indexBuffer)
            writeIndexCopies(*indexBuffer, indices.data(), static_cast<u32>(indices.size()), streams->getVertexCount(),
                             0, copies);
    } else if (mesh) {
        os::Log::write("Particle mesh cannot be drawn per particle (not a list of triangles, lines or points)", uid,
                       3);
    }
}

void registerParticleNode(collada::IParticleSceneNode& node, u32 liveCount) {
    scene::CSceneManager* manager = node.getSceneManager();
    if (manager && liveCount > 0)
        manager->registerNodeForRendering(&node, node.getMaterial(0), nullptr, scene::ENP_TRANSPARENT, nullptr,
                                          scene::NodeRenderingLayer);
}

const core::aabbox3df& localParticleBox(const core::aabbox3df* worldBox, const core::matrix4& transform,
                                        core::aabbox3df& box) {
    if (!worldBox) return defaultBox();
    const core::vector3df t = transform.getTranslation();
    box = *worldBox;
    box.MinEdge -= t;
    box.MaxEdge -= t;
    return box;
}

const core::aabbox3df& worldParticleBox(const core::aabbox3df* worldBox) {
    return worldBox ? *worldBox : defaultBox();
}

} // namespace zorvik::ps
