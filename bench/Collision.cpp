// Box and segment queries on a large random mesh: octree selector against the flat one.
#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"
#include "scene/COctTreeTriangleSelector.h"
#include "video/CNullBuffer.h"
#include "video/CVertexStreams.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace zorvik;

// Builds one buffer of unindexed, position-only triangles scattered through a cube from -500 to
// 500. The fixed seed gives the flat and octree cases the same mesh.
boost::intrusive_ptr<scene::IMesh> makeSoup(u32 triangles) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<f32> pos(-500.f, 500.f), off(-2.f, 2.f);
    std::vector<f32> v;
    for (u32 i = 0; i < triangles; ++i) {
        const f32 c[3] = {pos(rng), pos(rng), pos(rng)};
        // Each corner lies within 2 of the centre on each axis, so a triangle spans at most 4 per
        // axis and stays small beside the cube.
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) v.push_back(c[a] + off(rng));
    }
    const u32 size = static_cast<u32>(v.size() * sizeof(f32));
    void* data = ::operator new[](size, memory::EMH_NONE);
    std::memcpy(data, v.data(), size);
    auto streams = video::CVertexStreams::allocate(1);
    video::SVertexStream& p = streams->getStreams()[0];
    p.Buffer = boost::intrusive_ptr<video::IBuffer>(
        new video::CNullBuffer(video::EBT_VERTEX, video::EBU_CLIENT_ONLY, size, data, true), false);
    p.ValueType = video::EVAVT_FLOAT;
    p.ComponentCount = 3;
    // Three 4-byte floats, packed without gaps in the order they were pushed into v.
    p.Stride = 12;
    auto buffer = boost::intrusive_ptr<scene::CMeshBuffer>(new scene::CMeshBuffer(), false);
    buffer->setVertexStreams(streams);
    buffer->getPrimitiveStream().IndexType = video::EIT_NONE;
    // Without indices the elements are the vertices themselves: 100000 triangles give 300000.
    buffer->getPrimitiveStream().ElementCount = triangles * 3;
    auto mesh = boost::intrusive_ptr<scene::CMesh>(new scene::CMesh(), false);
    mesh->addMeshBuffer(buffer);
    return mesh;
}

template <bool Octree, bool Segment>
void BM_Query(benchmark::State& state) {
    const auto mesh = makeSoup(static_cast<u32>(state.range(0)));
    // Both arms fit one pointer type because the octree selector derives from the flat one.
    // Building happens before the loop and is not timed.
    boost::intrusive_ptr<scene::CTriangleSelector> selector(
        Octree ? new scene::COctTreeTriangleSelector(mesh, nullptr, 64, false)
               : new scene::CTriangleSelector(mesh, nullptr, false),
        false);
    // Room for the whole mesh, so the size limit passed to getTriangles cannot cut a result short.
    std::vector<core::triangle3df> out(static_cast<size_t>(selector->getTriangleCount()));
    std::mt19937 rng(99);
    std::uniform_real_distribution<f32> pos(-500.f, 500.f);
    for (auto _ : state) {
        // Drawing the point is timed too, but costs the same in all four cases, and the fixed seed
        // gives them the same sequence of points.
        const core::vector3df a(pos(rng), pos(rng), pos(rng));
        s32 count = 0;
        if (Segment)
            selector->getTriangles(out.data(), static_cast<s32>(out.size()), count,
                                   core::line3df(a, a + core::vector3df(20.f, -30.f, 10.f)));
        else
            selector->getTriangles(out.data(), static_cast<s32>(out.size()), count,
                                   core::aabbox3df(a, a + core::vector3df(10.f, 10.f, 10.f)));
        benchmark::DoNotOptimize(count);
    }
}

BENCHMARK(BM_Query<false, false>)->Name("FlatBoxQuery")->Arg(100000);
BENCHMARK(BM_Query<true, false>)->Name("OctreeBoxQuery")->Arg(100000);
BENCHMARK(BM_Query<false, true>)->Name("FlatSegmentQuery")->Arg(100000);
BENCHMARK(BM_Query<true, true>)->Name("OctreeSegmentQuery")->Arg(100000);

} // namespace
