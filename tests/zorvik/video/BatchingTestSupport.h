// A recording driver over the null driver (it keeps every drawPrimitives call with the positions,
// colours and indices it would have drawn, the material committed and the world matrix), shaders
// with vertex inputs, renderers of one pass, and small geometry made by code.
#pragma once

#include "support/TestSupport.h"
#include "video/CMaterialRendererManager.h"
#include "video/CNullDriver.h"
#include "video/IShader.h"
#include "zorvikCleanup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

namespace batchtest {

using namespace zorvik;
using namespace zorvik::video;

using Vec3 = std::array<f32, 3>;

// What one draw call looked like when it was made. Vertices, positions and colours are copies, but
// Material and Streams are plain pointers without a reference: compare them, and follow them only
// while the objects are known to live.
struct SDrawRecord {
    u32 PrimitiveType = 0;
    u32 ElementCount = 0;
    u32 FirstVertex = 0;
    // One past the last vertex, so a draw of n vertices starting at 0 has n here.
    u32 EndVertex = 0;
    bool Indexed = false;
    // One entry per element: the vertex it names (through the indices when indexed).
    std::vector<u32> Vertices;
    // Positions and colours of those vertices, in element order.
    std::vector<Vec3> Positions;
    std::vector<u32> Colors;
    CMaterial* Material = nullptr;
    u8 Technique = 255;
    bool WorldIsIdentity = true;
    const CVertexStreams* Streams = nullptr;
};

// Replaces the drawing and state calls of the null driver with recording and counting, while
// batching and flushing still run the base code under test.
class CRecordingDriver : public CNullDriver {
public:
    explicit CRecordingDriver(bool immediateBuffers = true) : CNullDriver(nullptr, core::dimension2di(64, 64)) {
        if (immediateBuffers) initImmediateBuffers();
    }
    // Releases here, not just in the base destructor, because virtual calls made during the
    // release still reach this class and its records still exist.
    ~CRecordingDriver() override { releaseResources(); }

    void setFeature(E_DRIVER_FEATURE feature, bool on) { m_features.set(feature, on); }

    // Copies the vertex data during the call. The append buffers are emptied and refilled after a
    // flush, so reading them later would show other contents.
    bool drawPrimitives(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& p) override {
        SDrawRecord r;
        r.PrimitiveType = p.PrimitiveType;
        r.ElementCount = p.ElementCount;
        r.FirstVertex = p.FirstVertex;
        r.EndVertex = p.EndVertex;
        r.Indexed = p.IndexBuffer != nullptr;
        // Read at draw time, so it names the material in use for this draw, even if the caller
        // restores another one right afterwards.
        r.Material = getCurrentMaterial();
        r.Technique = getCurrentTechnique();
        r.WorldIsIdentity = getTransform(ETS_WORLD).getDefinitelyIdentityMatrix();
        r.Streams = streams.get();
        r.Vertices = elementVertices(p);
        for (u32 v : r.Vertices) {
            r.Positions.push_back(readPosition(*streams, v));
            r.Colors.push_back(readColor(*streams, v));
        }
        Draws.push_back(r);
        // The record is stored before the callback runs. The callback gets a reference into Draws,
        // so a draw made from inside it may reallocate the vector and leave that reference
        // dangling.
        if (OnDraw) OnDraw(Draws.back());
        // The base method is not called, so its counters are kept up here.
        ++m_drawCalls;
        m_primitivesDrawn += p.getPrimitiveCount();
        return true;
    }
    bool flushBatch() override {
        // Counts requests, including those that find the batch empty and draw nothing.
        ++Flushes;
        return CNullDriver::flushBatch();
    }
    // Counts without applying anything, which lets a test tell a whole pass from a change of
    // render state alone.
    void applyMaterialPass() override { ++PassApplications; }
    void applyMaterialRenderState(CMaterialRenderer*) override { ++RenderStateApplications; }

    // Lists the vertex each element names. Without an index buffer, FirstVertex 4 and three
    // elements give 4, 5, 6. With one, the stored indices are returned as they are and FirstVertex
    // is not added.
    static std::vector<u32> elementVertices(const SPrimitiveStream& p) {
        std::vector<u32> out;
        if (!p.IndexBuffer) {
            for (u32 i = 0; i < p.ElementCount; ++i) out.push_back(p.FirstVertex + i);
            return out;
        }
        const u8* data = static_cast<const u8*>(p.IndexBuffer->getData());
        // An index buffer without readable data gives an empty list, so the record then has no
        // positions or colours either.
        if (!data) return out;
        for (u32 i = 0; i < p.ElementCount; ++i) {
            u16 v;
            // The offset is in bytes and indices are taken as 16-bit: with IndexOffset 6, element
            // 2 is read from byte 10. The copy avoids a cast that would need aligned data.
            std::memcpy(&v, data + p.IndexOffset + 2 * i, 2);
            out.push_back(v);
        }
        return out;
    }
    static Vec3 readPosition(const CVertexStreams& s, u32 vertex) {
        const SVertexStream* r = s.getStream(EVA_POSITION);
        Vec3 out{0.f, 0.f, 0.f};
        // The test against the end comes first, because a missing attribute returns the end
        // pointer, which must not be dereferenced. A missing stream, missing data or a type other
        // than float yields the origin.
        if (r == s.getStreamsEnd() || !r->Buffer || !r->Buffer->getData() || r->ValueType != EVAVT_FLOAT) return out;
        // With the 16-byte stride of makeGeometry, vertex 2 starts at byte 32. At most three
        // floats are copied, and a two-component position keeps z at 0.
        std::memcpy(out.data(), static_cast<const u8*>(r->Buffer->getData()) + r->Offset + vertex * r->Stride,
                    4 * std::min<u32>(3, r->ComponentCount));
        return out;
    }
    static u32 readColor(const CVertexStreams& s, u32 vertex) {
        const SVertexStream* r = s.getStream(EVA_COLOR0);
        u32 out = 0;
        if (r == s.getStreamsEnd() || !r->Buffer || !r->Buffer->getData()) return out;
        // The four bytes are copied as they lie, without converting the format, so they compare
        // directly with the colour given to makeGeometry. A missing stream gives 0.
        std::memcpy(&out, static_cast<const u8*>(r->Buffer->getData()) + r->Offset + vertex * r->Stride, 4);
        return out;
    }

    std::vector<SDrawRecord> Draws;
    // Called with each record as it is drawn.
    std::function<void(const SDrawRecord&)> OnDraw;
    int Flushes = 0;
    int PassApplications = 0;
    int RenderStateApplications = 0;
};

// One shader parameter for makeBatchShader. ArraySize comes last with a default, so a list of
// three values declares a single element.
struct SParamDecl {
    const c8* Name;
    u16 Semantic;
    u8 ValueType;
    u32 ArraySize = 1;
};

// The smallest shader that can be created: it owns nothing of its own, so releasing has nothing to
// do.
class CBatchShader : public IShader {
public:
    CBatchShader(const c8* name, IVideoDriver* driver) : IShader(0, name, driver) {}
    void releaseResources() override {}
};

// A shader reading the attributes, with stage-0 parameters of the given semantics, registered in
// the driver's shader manager (so it has a batch baker).
inline boost::intrusive_ptr<IShader> makeBatchShader(IVideoDriver* driver, const c8* name,
                                                     std::initializer_list<u16> attributes,
                                                     std::initializer_list<SParamDecl> parameters) {
    boost::intrusive_ptr<IShader> shader(new CBatchShader(name, driver), false);
    // Has to come before the loops below, which write into the attribute and parameter records
    // sized here.
    shader->allocateBlock(static_cast<u8>(attributes.size()), static_cast<u16>(parameters.size()), 0);
    u32 mask = 0;
    u8 i = 0;
    for (u16 a : attributes) {
        shader->getVertexAttributes()[i].Attribute = a;
        // Locations follow the order of the list, while the mask bit follows the attribute's
        // number, so the same attributes in another order give the same mask.
        shader->getVertexAttributes()[i].Location = i;
        ++i;
        mask |= 1u << a;
    }
    shader->setVertexAttributeMask(mask);
    u16 k = 0;
    for (const SParamDecl& p : parameters) {
        SShaderParameter& record = *shader->getParameter(0, k++);
        record.Name = core::SSharedString(p.Name);
        record.Semantic = p.Semantic;
        record.ValueType = p.ValueType;
        record.SubID = 0;
        record.ArraySize = p.ArraySize;
    }
    // Registered last, once the mask and parameters are complete, because the batch baker depends
    // on the shader's vertex inputs.
    driver->getShaderManager()->addShader(shader);
    return shader;
}

// A renderer of one technique per entry of states, each one pass of the shader.
inline boost::intrusive_ptr<CMaterialRenderer> makeRenderer(IVideoDriver* driver, const c8* name,
                                                             const boost::intrusive_ptr<IShader>& shader,
                                                             std::initializer_list<SRenderState> states = {SRenderState()},
                                                             u32 passes = 1) {
    CMaterialRendererManager& m = *driver->getMaterialRendererManager();
    m.beginMaterialRenderer(name, true);
    // Techniques get their index from the order of the states, so two states give techniques 0 and
    // 1. Each one is closed before the next begins.
    for (const SRenderState& state : states) {
        m.beginTechnique(nullptr, false);
        for (u32 p = 0; p < passes; ++p) m.addRenderPass(shader, state);
        m.endTechnique(true, 0);
    }
    // Ending the definition returns the id by which the finished renderer is then fetched.
    return m.getMaterialRenderer(m.endMaterialRenderer());
}

// Interleaved position (float3) + colour geometry of n vertices at the given positions, with a
// 16-bit index buffer when indices are given.
struct SGeometry {
    boost::intrusive_ptr<CVertexStreams> Streams;
    SPrimitiveStream Primitives;
};

// Builds client-side buffers that the tests can read back. The data blocks are handed to
// createBuffer and not freed here.
inline SGeometry makeGeometry(IVideoDriver* driver, const std::vector<Vec3>& positions, u32 color,
                              const std::vector<u16>& indices, u16 primitiveType) {
    SGeometry g;
    const u32 n = static_cast<u32>(positions.size());
    const u32 stride = 16;
    u8* data = static_cast<u8*>(IBuffer::allocateClientData(n * stride));
    for (u32 v = 0; v < n; ++v) {
        // 12 bytes of position followed by 4 of colour fill the stride of 16. The interleaved
        // setup below must describe this same order.
        std::memcpy(data + v * stride, positions[v].data(), 12);
        std::memcpy(data + v * stride + 12, &color, 4);
    }
    boost::intrusive_ptr<IBuffer> vb;
    driver->createBuffer(vb, EBT_VERTEX, EBU_CLIENT_ONLY, n * stride, data, true);
    g.Streams = CVertexStreams::allocate(getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_COLOR0));
    g.Streams->setupInterleaved(vb.get(), g.Streams->getAttributeMask());
    g.Streams->setVertexCount(n);
    boost::intrusive_ptr<IBuffer> ib;
    // Without indices the buffer pointer stays null, which elementVertices takes as a non-indexed
    // draw.
    if (!indices.empty()) {
        u8* idx = static_cast<u8*>(IBuffer::allocateClientData(static_cast<u32>(indices.size()) * 2));
        std::memcpy(idx, indices.data(), indices.size() * 2);
        driver->createBuffer(ib, EBT_INDEX, EBU_CLIENT_ONLY, static_cast<u32>(indices.size()) * 2, idx, true);
    }
    // The element count is the number of indices, or n without them, while the vertex range is 0
    // to n in both cases.
    g.Primitives = SPrimitiveStream(ib, 0, indices.empty() ? n : static_cast<u32>(indices.size()), 0, n,
                                    indices.empty() ? EIT_NONE : EIT_16BIT, primitiveType);
    return g;
}

// n non-indexed vertices zig-zagging along x (x = i, y = i mod 2) drawn as the primitive type.
inline SGeometry makeStrip(IVideoDriver* driver, u32 n, u16 type, u32 color = 0xFF0000FF) {
    std::vector<Vec3> positions;
    // Four vertices lie at (0, 0), (1, 1), (2, 0) and (3, 1); x alone tells which vertex a
    // recorded position came from.
    for (u32 i = 0; i < n; ++i) positions.push_back({static_cast<f32>(i), static_cast<f32>(i % 2), 0.f});
    return makeGeometry(driver, positions, color, {}, type);
}

class BatchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        Driver = new CRecordingDriver();
        Shader = makeBatchShader(Driver, "Batch", {EVA_POSITION, EVA_COLOR0},
                                 {{"Tint", ESPT_CONSTANT, ESPVT_FLOAT4}, {"Map", ESPT_TEXTURE, ESPVT_SAMPLER2D}});
        Renderer = makeRenderer(Driver, "BatchRenderer", Shader);
        // A failure here ends SetUp and skips the test body, but TearDown still runs and drops the
        // driver.
        ASSERT_TRUE(Renderer);
        Material = CMaterial::allocate(Renderer, "m");
    }
    void TearDown() override {
        // The references go before the driver, since the shader was created with a pointer to it
        // and must not outlive it.
        Material = nullptr;
        Renderer = nullptr;
        Shader = nullptr;
        Driver->drop();
    }

    // Left to each test instead of SetUp, so that the commit step can also be tested without
    // batching.
    void batchingOn() { Driver->setOption(EDO_BATCHING, true); }

    qxtest::RecordingLogger Log;
    // A plain pointer holding the reference from new, given back by drop in TearDown.
    CRecordingDriver* Driver = nullptr;
    boost::intrusive_ptr<IShader> Shader;
    boost::intrusive_ptr<CMaterialRenderer> Renderer;
    boost::intrusive_ptr<CMaterial> Material;
};

} // namespace batchtest
