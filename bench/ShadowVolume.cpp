// Shadow volume construction of a closed ~10k-triangle mesh (a latitude-longitude sphere) for one
// point light, per method: every lit edge or silhouette edges, depth pass or depth fail, moving
// or static geometry.
#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"
#include "scene/CShadowVolumeSceneNode.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

namespace {

// Rings x segments quads around a unit sphere with shared vertices: 2 x rings x segments triangles.
boost::intrusive_ptr<CMesh> makeSphere(IVideoDriver* driver, u32 rings, u32 segments) {
    std::vector<f32> positions;
    // One more row than rings, so both poles get a row: 50 rings of 100 segments make 5,100
    // vertices. The 100 vertices of a pole row practically coincide.
    for (u32 r = 0; r <= rings; ++r)
        for (u32 s = 0; s < segments; ++s) {
            // theta includes both ends, while phi stops one step short of the full turn because
            // the indices wrap around to close the seam.
            const f32 theta = 3.14159265f * r / rings, phi = 6.2831853f * s / segments;
            positions.insert(positions.end(),
                             {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
        }
    std::vector<u16> indices;
    for (u32 r = 0; r < rings; ++r)
        for (u32 s = 0; s < segments; ++s) {
            // The modulo joins the last column to the first: with 100 segments, r = 0 and s = 99
            // give a = 99, b = 0, c = 199, d = 100. Indices are 16-bit, so (rings + 1) * segments
            // must not exceed 65,536.
            const u16 a = static_cast<u16>(r * segments + s), b = static_cast<u16>(r * segments + (s + 1) % segments);
            const u16 c = static_cast<u16>(a + segments), d = static_cast<u16>(b + segments);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }

    const u32 vertexBytes = static_cast<u32>(positions.size() * sizeof(f32));
    void* vertexData = IBuffer::allocateClientData(vertexBytes);
    // The local vector dies on return while the mesh lives on, so the buffer gets its own copy;
    // the indices below are handled the same way.
    std::memcpy(vertexData, positions.data(), vertexBytes);
    boost::intrusive_ptr<IBuffer> vertices;
    driver->createBuffer(vertices, EBT_VERTEX, EBU_CLIENT_ONLY, vertexBytes, vertexData, true);
    const u32 indexBytes = static_cast<u32>(indices.size() * sizeof(u16));
    void* indexData = IBuffer::allocateClientData(indexBytes);
    std::memcpy(indexData, indices.data(), indexBytes);
    boost::intrusive_ptr<IBuffer> indexBuffer;
    driver->createBuffer(indexBuffer, EBT_INDEX, EBU_CLIENT_ONLY, indexBytes, indexData, true);

    const u32 mask = getVertexAttributeMask(EVA_POSITION);
    boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
    streams->setupInterleaved(vertices.get(), mask);
    streams->setVertexCount(static_cast<u32>(positions.size() / 3));
    boost::intrusive_ptr<CMeshBuffer> buffer(new CMeshBuffer(), false);
    buffer->setVertexStreams(streams);
    // One range over the whole sphere, 30,000 indices for 50 x 100. EIT_16BIT has to match the u16
    // elements copied above.
    buffer->getPrimitiveStream() = SPrimitiveStream(indexBuffer, 0, static_cast<u32>(indices.size()), 0,
                                                    streams->getVertexCount(), EIT_16BIT, EPT_TRIANGLES);
    boost::intrusive_ptr<CMesh> mesh(new CMesh(), false);
    mesh->addMeshBuffer(buffer);
    return mesh;
}

void BM_ShadowVolumeBuild(benchmark::State& state) {
    initCleanupCallbacks();
    {
        boost::intrusive_ptr<CNullDriver> driver(new CNullDriver(nullptr, core::dimension2di(64, 64)), false);
        boost::intrusive_ptr<CMesh> mesh = makeSphere(driver.get(), 50, 100);
        boost::intrusive_ptr<CShadowVolumeSceneNode> node(
            new CShadowVolumeSceneNode(driver.get(), mesh.get(), -1, static_cast<u8>(state.range(0)), 1000.f), false);
        boost::intrusive_ptr<CLight> light = CLight::allocate();
        // About 7.07 units from the centre of the unit sphere, so the light is well outside the
        // mesh.
        light->Transformation->setTranslation(core::vector3df(3.f, 4.f, 5.f));
        node->getLights().push_back(light);
        for (auto _ : state) {
            // Only the rebuild is timed; mesh, node and light are set up once before the loop.
            node->updateShadowVolumes();
            benchmark::DoNotOptimize(node->getVolume(0).IndexCount);
        }
        // Repeats the 50 and 100 passed to makeSphere, so change them together.
        state.counters["triangles"] = 2.0 * 50 * 100;
        state.counters["indices"] = node->getVolume(0).IndexCount;
    }
    // Comes after the inner scope has closed, when the local references to node, light, mesh and
    // driver are already released.
    runCleanupCallbacks();
}

} // namespace

// 0x10 every lit edge; 0x40 silhouette; 0x20 / 0x80 the same with caps; 0x04 static silhouette.
BENCHMARK(BM_ShadowVolumeBuild)->Arg(0x10)->Arg(0x20)->Arg(0x40)->Arg(0x80)->Arg(0x04)->Unit(benchmark::kMicrosecond);
