// One frame of 1,000 small static meshes (24 vertices, 12 triangles, each with its own world
// matrix) through the driver base, with batching on and off: CPU time per frame and the draw
// calls that reach the concrete driver.
#include "zorvikCleanup.h"
#include "video/CMaterialRendererManager.h"
#include "video/CNullDriver.h"
#include "video/IShader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace zorvik;
using namespace zorvik::video;

namespace {

// The null driver, counting what it is asked to draw.
class CCountingDriver : public CNullDriver {
public:
    CCountingDriver() : CNullDriver(nullptr, core::dimension2di(64, 64)) { initImmediateBuffers(); }
    ~CCountingDriver() override { releaseResources(); }
    // The streams are ignored and nothing is rendered, so the measured time is the driver base's
    // own work. One call counts once however many meshes were merged into it, which is what makes
    // batching visible in DrawCalls.
    bool drawPrimitives(const boost::intrusive_ptr<CVertexStreams>&, const SPrimitiveStream& p) override {
        ++DrawCalls;
        Primitives += p.getPrimitiveCount();
        return true;
    }
    u64 DrawCalls = 0;
    u64 Primitives = 0;
};

class CBenchShader : public IShader {
public:
    CBenchShader(IVideoDriver* driver) : IShader(0, "BatchBench", driver) {
        // Comes before the writes below: the loop fills three attribute entries and
        // getParameter(0, 0) the single parameter.
        allocateBlock(3, 1, 0);
        const u16 inputs[3] = {EVA_POSITION, EVA_TEXCOORD0, EVA_COLOR0};
        for (u8 i = 0; i < 3; ++i) {
            m_vertexAttributes[i].Attribute = inputs[i];
            m_vertexAttributes[i].Location = i;
        }
        // The same three bits as the vertex stream mask in makeCube; change both together.
        setVertexAttributeMask((1u << EVA_POSITION) | (1u << EVA_TEXCOORD0) | (1u << EVA_COLOR0));
        SShaderParameter& tint = *getParameter(0, 0);
        tint.Name = core::SSharedString("Tint");
        tint.Semantic = ESPT_CONSTANT;
        tint.ValueType = ESPVT_FLOAT4;
    }
    void releaseResources() override {}
};

struct SMesh {
    boost::intrusive_ptr<CVertexStreams> Streams;
    SPrimitiveStream Primitives;
};

// A cube of 24 interleaved vertices (position, texture coordinate, colour) and 36 indices.
SMesh makeCube(IVideoDriver* driver) {
    // 12 + 8 + 4 = 24 bytes. setupInterleaved is given only the attribute mask, no offsets, so the
    // field order and the lack of padding matter.
    struct V {
        f32 P[3];
        f32 T[2];
        u32 C;
    };
    std::vector<V> vertices;
    std::vector<u16> indices;
    for (int face = 0; face < 6; ++face) {
        // Faces 0 and 1 lie on x, 2 and 3 on y, 4 and 5 on z, the even one at -1 and the odd one
        // at +1. Face 3 has axis 1 and side 1, so y stays 1 while bit 0 of k moves z and bit 1
        // moves x.
        const int axis = face / 2;
        const f32 side = face % 2 ? 1.f : -1.f;
        const u16 base = static_cast<u16>(vertices.size());
        for (int k = 0; k < 4; ++k) {
            f32 p[3];
            p[axis] = side;
            p[(axis + 1) % 3] = k & 1 ? 1.f : -1.f;
            p[(axis + 2) % 3] = k & 2 ? 1.f : -1.f;
            vertices.push_back({{p[0], p[1], p[2]}, {static_cast<f32>(k & 1), static_cast<f32>(k >> 1)}, 0xFFFFFFFF});
        }
        // Two triangles sharing the edge between corners 1 and 2. Face 2 starts at base 8 and
        // gives 8, 9, 10 and 10, 9, 11; the highest index is 23.
        for (u16 i : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<u16>(base + i));
    }
    SMesh mesh;
    // The vectors end with this function, so the buffers get copies in client memory: 576 bytes of
    // vertices here, 72 of indices below.
    void* vdata = IBuffer::allocateClientData(static_cast<u32>(vertices.size() * sizeof(V)));
    std::memcpy(vdata, vertices.data(), vertices.size() * sizeof(V));
    boost::intrusive_ptr<IBuffer> vb;
    driver->createBuffer(vb, EBT_VERTEX, EBU_CLIENT_ONLY, static_cast<u32>(vertices.size() * sizeof(V)), vdata, true);
    void* idata = IBuffer::allocateClientData(static_cast<u32>(indices.size() * 2));
    std::memcpy(idata, indices.data(), indices.size() * 2);
    boost::intrusive_ptr<IBuffer> ib;
    driver->createBuffer(ib, EBT_INDEX, EBU_CLIENT_ONLY, static_cast<u32>(indices.size() * 2), idata, true);
    const u32 mask = (1u << EVA_POSITION) | (1u << EVA_TEXCOORD0) | (1u << EVA_COLOR0);
    mesh.Streams = CVertexStreams::allocate(mask);
    mesh.Streams->setupInterleaved(vb.get(), mask);
    mesh.Streams->setVertexCount(static_cast<u32>(vertices.size()));
    mesh.Primitives = SPrimitiveStream(ib, 0, static_cast<u32>(indices.size()), 0, static_cast<u32>(vertices.size()),
                                       EIT_16BIT, EPT_TRIANGLES);
    return mesh;
}

void BM_SmallStaticMeshes(benchmark::State& state) {
    const bool batching = state.range(0) != 0;
    constexpr u32 MeshCount = 1000;
    initCleanupCallbacks();
    boost::intrusive_ptr<CCountingDriver> driver(new CCountingDriver(), false);
    boost::intrusive_ptr<IShader> shader(new CBenchShader(driver.get()), false);
    driver->getShaderManager()->addShader(shader);
    CMaterialRendererManager& renderers = *driver->getMaterialRendererManager();
    renderers.beginMaterialRenderer("BatchBench", true);
    renderers.beginTechnique(nullptr, false);
    renderers.addRenderPass(shader, SRenderState());
    renderers.endTechnique(true, 0);
    auto material = CMaterial::allocate(renderers.getMaterialRenderer(renderers.endMaterialRenderer()), "bench");

    // The meshes share their geometry; each has its own place.
    const SMesh cube = makeCube(driver.get());
    std::vector<core::matrix4> worlds(MeshCount);
    // Rows of 32, 3 units apart, so cubes 2 units wide never touch. Mesh 999 is in column 7 of row
    // 31, at (21, 0, 93).
    for (u32 i = 0; i < MeshCount; ++i)
        worlds[i].setTranslation(core::vector3df(static_cast<f32>(i % 32) * 3.f, 0.f, static_cast<f32>(i / 32) * 3.f));

    driver->setOption(EDO_BATCHING, batching);
    u64 drawCalls = 0;
    for (auto _ : state) {
        const u64 before = driver->DrawCalls;
        for (u32 i = 0; i < MeshCount; ++i) {
            driver->setTransform(ETS_WORLD, worlds[i]);
            driver->setMaterial(material, 0, nullptr);
            driver->drawMeshBuffer(cube.Streams, cube.Primitives);
        }
        // Draws still held in a batch must reach drawPrimitives before the count is read;
        // otherwise they would be missing from this frame and added to the next.
        driver->flushBatch();
        // Overwritten on each iteration, so the counter reports the last frame's calls and not a
        // sum over the run.
        drawCalls = driver->DrawCalls - before;
    }
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["meshes"] = MeshCount;
    state.SetItemsProcessed(state.iterations() * MeshCount);
    // The driver lets go of the material before the local reference is dropped. The driver pointer
    // was declared first, so it is destroyed after the other locals.
    driver->setOption(EDO_BATCHING, false);
    driver->setMaterial(nullptr, 255, nullptr);
    material = nullptr;
}

} // namespace

// The argument arrives as state.range(0): 0 runs with batching off, 1 with it on.
BENCHMARK(BM_SmallStaticMeshes)->Arg(0)->Arg(1)->ArgName("batching")->Unit(benchmark::kMicrosecond);
