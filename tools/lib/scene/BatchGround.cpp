/*
 * Builds a flat ground mesh at y 0 from square tiles, divided into split by split batches that
 * share one material. Each batch collects its own positions and indices, copies them into client
 * buffers and is then attached to the mesh. Without a driver, or with a split of 0, the mesh comes
 * back with no batches.
 */
#include "scene/BatchGround.h"

#include "video/EVertexAttributes.h"
#include "video/IVideoDriver.h"

#include <cstring>
#include <vector>

namespace qxtools {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// Copies the bytes into memory from allocateClientData, because the caller's vectors end with each
// batch while the buffer lives on.
boost::intrusive_ptr<IBuffer> clientBuffer(IVideoDriver* driver, E_BUFFER_TYPE type, const void* bytes, u32 size) {
    void* data = IBuffer::allocateClientData(size);
    std::memcpy(data, bytes, size);
    boost::intrusive_ptr<IBuffer> buffer;
    driver->createBuffer(buffer, type, EBU_CLIENT_ONLY, size, data, true);
    return buffer;
}

} // namespace

boost::intrusive_ptr<zorvik::scene::CBatchMesh> makeGroundBatchMesh(IVideoDriver* driver, u32 tiles, f32 tileSize,
                                                                    u32 split,
                                                                    const boost::intrusive_ptr<CMaterial>& material) {
    // The false makes the pointer take over the reference the new object starts with instead of
    // adding a second one.
    boost::intrusive_ptr<zorvik::scene::CBatchMesh> mesh(new zorvik::scene::CBatchMesh(), false);
    if (!driver || split == 0) return mesh;
    // Whole-number division: 10 tiles with a split of 4 give blocks of 2, so 8 by 8 tiles are
    // built. Pass a multiple of split to cover the full area.
    const u32 block = tiles / split;
    for (u32 bi = 0; bi < split; ++bi)
        for (u32 bj = 0; bj < split; ++bj) {
            const u32 batch = mesh->addBatch();
            std::vector<f32> positions;
            std::vector<u16> indices;
            for (u32 i = bi * block; i < (bi + 1) * block; ++i)
                for (u32 j = bj * block; j < (bj + 1) * block; ++j) {
                    const f32 x = i * tileSize;
                    const f32 z = j * tileSize;
                    // Indices count from 0 in each batch. With 4 vertices per tile, 16 bits reach
                    // 16384 tiles, so block must not exceed 128.
                    const u16 base = static_cast<u16>(positions.size() / 3);
                    positions.insert(positions.end(), {x, 0.f, z, x + tileSize, 0.f, z, x, 0.f, z + tileSize,
                                                       x + tileSize, 0.f, z + tileSize});
                    // Two triangles share the diagonal between corners 1 and 2 and have the same
                    // winding. The second tile has base 4 and yields 4, 5, 6, 6, 5, 7.
                    for (u16 k : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<u16>(base + k));
                    mesh->addSegment(4, 6, 0);
                }
            const u32 vertexCount = static_cast<u32>(positions.size() / 3);
            boost::intrusive_ptr<IBuffer> vb =
                clientBuffer(driver, EBT_VERTEX, positions.data(), static_cast<u32>(positions.size() * 4));
            boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(getVertexAttributeMask(EVA_POSITION));
            streams->setupInterleaved(vb.get(), streams->getAttributeMask());
            streams->setVertexCount(vertexCount);
            boost::intrusive_ptr<IBuffer> ib =
                clientBuffer(driver, EBT_INDEX, indices.data(), static_cast<u32>(indices.size() * 2));
            boost::intrusive_ptr<zorvik::scene::CMeshBuffer> buffer(new zorvik::scene::CMeshBuffer(), false);
            buffer->setVertexStreams(streams);
            buffer->getPrimitiveStream() = SPrimitiveStream(ib, 0, static_cast<u32>(indices.size()), 0, vertexCount,
                                                            EIT_16BIT, EPT_TRIANGLES);
            mesh->setBatch(batch, buffer, material);
        }
    return mesh;
}

} // namespace qxtools
