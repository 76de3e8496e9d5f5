// The engine mesh buffer: blank buffers, the companion object, the append flag, and buffers built
// from scene-file geometry (index widths, primitive kinds, interleaved and separate sources,
// de-quantisation, the buffers cached in the records and their usage and upload).
#include "MeshTestSupport.h"

#include "os.h"
#include "scene/CAppendMeshBuffer.h"
#include "support/TestSupport.h"

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace mesh_buffer_test {

namespace {

using namespace meshtest;

// Builds mesh buffers over small hand-made geometry records and reads back their index stream,
// vertex streams and warnings. A build takes one primitive of a geometry by its position in the
// list, looks up the sources that primitive names, and stores the buffers it makes in the records
// themselves, where the next build finds them. The engine buffers point into the caller's arrays,
// so geometry and arrays have to outlive the mesh buffers; tests declare them first for that
// reason. The null driver stands in for a graphics device, so usage and upload state are checked
// by flags.
class MeshBuffer : public ::testing::Test {
protected:
    boost::intrusive_ptr<CNullDriver> Driver = makeNullDriver();
};

// Three interleaved vertices of position (3 floats) and colour (4 bytes), 16 bytes each, and
// 16-bit indices 0 1 2.
struct STriangleGeometry {
    std::vector<u8> Vertices = std::vector<u8>(48);
    std::vector<u16> Indices = {0, 1, 2};
    // Holds raw pointers into the two vectors above. A copy of this struct would still point at
    // the vectors of the one it was copied from, so a test makes its own and changes it in place.
    SSceneFileGeometry Geometry;

    STriangleGeometry() {
        // The 2 in y makes the extents differ, so a mix-up of axes shows in the bounding box: (0,
        // 0, 0) to (1, 2, 0).
        const f32 positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
        for (u32 i = 0; i < 3; ++i) {
            std::memcpy(Vertices.data() + 16 * i, positions[i], 12);
            const u8 colour[4] = {255, 0, 0, 255};
            std::memcpy(Vertices.data() + 16 * i + 12, colour, 4);
        }
        Geometry.Interleaved = true;
        Geometry.VertexCount = 3;
        Geometry.VertexStride = 16;
        // Offsets of the sources count from here: the position takes bytes 0 to 11 of a vertex and
        // the colour bytes 12 to 15.
        Geometry.VertexData = Vertices.data();
        SSceneFileSource position;
        position.Semantic = EVA_POSITION;
        position.ValueType = EVAVT_FLOAT;
        position.ComponentCount = 3;
        position.Offset = 0;
        SSceneFileSource colour;
        colour.Semantic = EVA_COLOR0;
        colour.ValueType = EVAVT_UBYTE;
        colour.ComponentCount = 4;
        colour.Offset = 12;
        Geometry.Sources = {position, colour};
        SSceneFilePrimitive primitive;
        // The primitive names its sources by their place in Geometry.Sources, so these numbers
        // must follow the order of the list above.
        primitive.Sources[ESFS_POSITION] = 0;
        primitive.Sources[ESFS_COLOR0] = 1;
        primitive.MinIndex = 0;
        // Inclusive, so the buffer's end vertex is one more: 2 becomes 3. The primitive kind is
        // left at its default, which reads back as triangles.
        primitive.MaxIndex = 2;
        primitive.IndexCount = 3;
        primitive.IndexType = EIT_16BIT;
        primitive.Indices = reinterpret_cast<const u8*>(Indices.data());
        Geometry.Primitives = {primitive};
    }
};

// Writes down the calls it receives, so that their order can be compared. The log belongs to the
// test and has to outlive the companion, whose destructor still writes to it.
class CCountingCompanion : public IMeshBufferCompanion {
public:
    explicit CCountingCompanion(std::vector<std::string>* log) : Log(log) {}
    ~CCountingCompanion() override { Log->push_back("destroyed"); }
    void onLastReference() override { Log->push_back("last reference"); }
    std::vector<std::string>* Log;
};

TEST_F(MeshBuffer, BlankBufferHoldsNothingAndDestroysItsCompanion) {
    std::vector<std::string> log;
    {
        boost::intrusive_ptr<CMeshBuffer> b = adopt(new CMeshBuffer());
        EXPECT_EQ(b->getReferenceCount(), 1);
        EXPECT_FALSE(b->getVertexStreams());
        const SPrimitiveStream& p = b->getPrimitiveStream();
        EXPECT_FALSE(p.IndexBuffer);
        EXPECT_EQ(p.ElementCount, 0u);
        EXPECT_EQ(p.EndVertex, 0u);
        EXPECT_EQ(p.IndexType, EIT_16BIT);
        EXPECT_EQ(p.PrimitiveType, EPT_TRIANGLES);
        EXPECT_FALSE(b->isAppendBuffer());
        EXPECT_EQ(b->getCompanion(), nullptr);
        b->setCompanion(new CCountingCompanion(&log));
        // The buffer owns its companion, so setting another destroys the first. The last-reference
        // call is not made for it, because the buffer itself lives on.
        b->setCompanion(new CCountingCompanion(&log));
        EXPECT_EQ(log, (std::vector<std::string>{"destroyed"})) << "a replaced companion goes at once";
        log.clear();
    }
    // When the buffer's own last reference goes, the companion is told first and destroyed after.
    EXPECT_EQ(log, (std::vector<std::string>{"last reference", "destroyed"}));

    boost::intrusive_ptr<CAppendMeshBuffer> append =
        adopt(new CAppendMeshBuffer(256, 64, Driver.get(), EBU_CLIENT_ONLY, 0xFFFFFFFF));
    EXPECT_TRUE(append->isAppendBuffer());
    // Reading through the base class shows that the append buffer fills the members it inherits
    // and keeps no separate set that base code would miss.
    const CMeshBuffer& base = *append;
    EXPECT_EQ(base.getPrimitiveStream().IndexBuffer, append->getIndexBuffer()) << "the append buffer is a mesh buffer";
    EXPECT_EQ(base.getVertexStreams()->getAttributeMask(), EVA_ALL_MASK);
}

TEST_F(MeshBuffer, InterleavedPrimitiveSharesTheCachedBuffers) {
    STriangleGeometry t;
    const SBufferRequest request{EBU_STATIC, 0, 0};
    // The geometry is changed by this: index and vertex buffer are stored in its records, which
    // the second build below relies on.
    boost::intrusive_ptr<CMeshBuffer> a = adopt(new CMeshBuffer(Driver.get(), t.Geometry, 0, request, request));
    const SPrimitiveStream& p = a->getPrimitiveStream();
    EXPECT_EQ(p.ElementCount, 3u);
    EXPECT_EQ(p.FirstVertex, 0u);
    EXPECT_EQ(p.EndVertex, 3u);
    EXPECT_EQ(p.IndexType, EIT_16BIT);
    EXPECT_EQ(p.PrimitiveType, EPT_TRIANGLES);
    EXPECT_EQ(p.IndexOffset, 0u);
    ASSERT_TRUE(p.IndexBuffer);
    EXPECT_EQ(p.IndexBuffer, t.Geometry.Primitives[0].IndexBuffer) << "cached in the primitive record";
    EXPECT_EQ(p.IndexBuffer->getData(), t.Indices.data()) << "over the file's data, not copied";
    // Three indices of 2 bytes each.
    EXPECT_EQ(p.IndexBuffer->getSize(), 6u);
    EXPECT_FALSE(p.IndexBuffer->hasFlags(EBF_OWNS_DATA));

    const CVertexStreams& s = *a->getVertexStreams();
    EXPECT_EQ(s.getAttributeMask(), getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_COLOR0));
    EXPECT_EQ(s.getVertexCount(), 3u);
    const SVertexStream* colour = s.getStream(EVA_COLOR0);
    EXPECT_EQ(colour->Offset, 12u);
    EXPECT_EQ(colour->Stride, 16u);
    EXPECT_EQ(colour->ValueType, EVAVT_UBYTE);
    EXPECT_EQ(colour->Buffer, t.Geometry.VertexBuffer);
    EXPECT_EQ(t.Geometry.VertexBuffer->getSize(), 48u);
    core::aabbox3df box;
    s.computeBoundingBox(p.FirstVertex, p.EndVertex, box);
    EXPECT_EQ(box, core::aabbox3df(0, 0, 0, 1, 2, 0));

    boost::intrusive_ptr<CMeshBuffer> b = adopt(new CMeshBuffer(Driver.get(), t.Geometry, 0, request, request));
    EXPECT_EQ(b->getPrimitiveStream().IndexBuffer, p.IndexBuffer) << "the second buffer reuses the cache";
    // The vertex buffer is cached with the geometry and the index buffer with the primitive, so
    // both have to match.
    EXPECT_EQ(b->getVertexStreams()->getStream(EVA_POSITION)->Buffer, t.Geometry.VertexBuffer);
}

TEST_F(MeshBuffer, IndexWidthFollowsTheLargestIndexAndTheData) {
    // Expected is the wider of what the largest index needs and what the record holds: 65535 still
    // fits 16 bits, 65536 does not, and 32-bit data stays 32-bit even for a largest index of 2.
    // Bytes at 0 marks the case that must be refused.
    struct Case {
        u32 MaxIndex;
        u16 RecordType;
        u16 Expected;
        u32 Bytes;
        u32 Elements;
    };
    // The indices themselves stay at 0 to 2; the largest index is just a claim in the record, so
    // the limit can be tested without 65537 vertices.
    std::vector<u32> wide = {0, 1, 2, 0, 0, 0};
    for (const Case& c : {Case{65535, EIT_16BIT, EIT_16BIT, 6, 3}, Case{65536, EIT_32BIT, EIT_32BIT, 12, 3},
                          Case{65536, EIT_16BIT, EIT_32BIT, 0, 0}, Case{2, EIT_32BIT, EIT_32BIT, 12, 3}}) {
        SCOPED_TRACE(c.MaxIndex);
        // A new logger for each case, made before the build, so the lines counted below come from
        // this case alone.
        qxtest::RecordingLogger logger;
        STriangleGeometry t;
        t.Geometry.Primitives[0].MaxIndex = c.MaxIndex;
        t.Geometry.Primitives[0].IndexType = c.RecordType;
        if (c.RecordType == EIT_32BIT) t.Geometry.Primitives[0].Indices = reinterpret_cast<const u8*>(wide.data());
        boost::intrusive_ptr<CMeshBuffer> b = adopt(new CMeshBuffer(Driver.get(), t.Geometry, 0, {}, {}));
        const SPrimitiveStream& p = b->getPrimitiveStream();
        EXPECT_EQ(p.IndexType, c.Expected);
        // The vertex range follows the record even when the index data is refused; it is the
        // element count of 0 that keeps such a buffer from drawing.
        EXPECT_EQ(p.EndVertex, c.MaxIndex + 1);
        EXPECT_EQ(p.ElementCount, c.Elements);
        if (c.Bytes) {
            ASSERT_TRUE(p.IndexBuffer);
            EXPECT_EQ(p.IndexBuffer->getSize(), c.Bytes) << "index count x 2 or x 4 bytes";
            EXPECT_TRUE(logger.lines().empty());
        } else {
            EXPECT_FALSE(p.IndexBuffer) << "16-bit data cannot hold the largest index: refused";
            EXPECT_EQ(logger.count("index width does not match"), 1);
        }
    }
}

TEST_F(MeshBuffer, PrimitiveCodesBecomeEnginePrimitiveTypes) {
    struct Case {
        // Elements counts indices, not triangles or lines, so the same three indices give 3 for
        // each known kind. Code 9 stands for an unknown one: it falls back to points with nothing
        // to draw.
        u8 Code;
        u16 Type;
        u32 Elements;
    };
    for (const Case& c : {Case{ESFP_TRIANGLES, EPT_TRIANGLES, 3}, Case{ESFP_TRIANGLE_STRIP, EPT_TRIANGLE_STRIP, 3},
                          Case{ESFP_LINES, EPT_LINES, 3}, Case{ESFP_LINE_STRIP, EPT_LINE_STRIP, 3},
                          Case{ESFP_LINE_LOOP, EPT_LINE_LOOP, 3}, Case{9, EPT_POINTS, 0}}) {
        STriangleGeometry t;
        t.Geometry.Primitives[0].Type = c.Code;
        boost::intrusive_ptr<CMeshBuffer> b = adopt(new CMeshBuffer(Driver.get(), t.Geometry, 0, {}, {}));
        EXPECT_EQ(b->getPrimitiveStream().PrimitiveType, c.Type) << int(c.Code);
        EXPECT_EQ(b->getPrimitiveStream().ElementCount, c.Elements) << "an unknown kind draws nothing";
    }
    STriangleGeometry t;
    qxtest::RecordingLogger logger;
    // The geometry has one primitive at place 0, so 1 is the first place past the end.
    boost::intrusive_ptr<CMeshBuffer> none = adopt(new CMeshBuffer(Driver.get(), t.Geometry, 1, {}, {}));
    EXPECT_FALSE(none->getVertexStreams());
    EXPECT_EQ(none->getPrimitiveStream().ElementCount, 0u) << "a primitive past the list gives an empty buffer";
    EXPECT_EQ(logger.count("no such primitive"), 1);
}

TEST_F(MeshBuffer, QuantisedInterleavedSourcesCarryTheirBlocks) {
    STriangleGeometry t;
    // Texture coordinates 0 and 1 (two shorts each) share the colour's place; the second is scaled.
    SSceneFileSource uv0;
    // No semantic is set on this source; the primitive's slot decides which attribute it becomes.
    // Two shorts fill the same 4 bytes at offset 12 as the colour, so the data stays inside the
    // vertex.
    uv0.ValueType = EVAVT_SHORT;
    uv0.ComponentCount = 2;
    uv0.Offset = 12;
    SSceneFileSource uv1 = uv0;
    uv1.HasDequantization = true;
    // Three scales followed by three offsets. The copied source reads the same bytes as uv0 and
    // differs by this block alone.
    const f32 block[6] = {0.5f, 0.25f, 1.f, 0.1f, 0.2f, 0.f};
    std::memcpy(uv1.Dequantization, block, sizeof block);
    t.Geometry.Sources[0].HasDequantization = true;
    const f32 positionBlock[6] = {2.f, 3.f, 4.f, 5.f, 6.f, 7.f};
    std::memcpy(t.Geometry.Sources[0].Dequantization, positionBlock, sizeof positionBlock);
    t.Geometry.Sources.push_back(uv0);
    t.Geometry.Sources.push_back(uv1);
    SSceneFilePrimitive& p = t.Geometry.Primitives[0];
    p.Sources[ESFS_TEXCOORD0] = 2;
    p.Sources[ESFS_TEXCOORD0 + 1] = 3;
    // Slot 2 is left unset, and texture coordinates are taken in turn until the first one missing,
    // so this one is not reached although its source exists.
    p.Sources[ESFS_TEXCOORD0 + 3] = 3; // after a gap: not taken
    p.Sources[ESFS_NORMAL] = 9;        // no such source: absent

    boost::intrusive_ptr<CMeshBuffer> b = adopt(new CMeshBuffer(Driver.get(), t.Geometry, 0, {}, {}));
    const CVertexStreams& s = *b->getVertexStreams();
    EXPECT_EQ(s.getAttributeMask(), getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_TEXCOORD0) |
                                        getVertexAttributeMask(EVA_TEXCOORD1) | getVertexAttributeMask(EVA_COLOR0));
    // Both texture coordinates are in the mask, but just the second has a block, so the flag of
    // the first must stay clear.
    EXPECT_EQ(s.getFlags() & (EVSF_QUANTIZED_POSITION | getQuantizedTexCoordFlag(0) | getQuantizedTexCoordFlag(1)),
              EVSF_QUANTIZED_POSITION | getQuantizedTexCoordFlag(1));
    const SVertexDequantization* blocks = s.getDequantizationBlocks();
    // Block 0 belongs to the position and block 2 to the second texture coordinate; the values of
    // the file's block are split into scale and offset.
    EXPECT_EQ(blocks[0].Scale[1], 3.f);
    EXPECT_EQ(blocks[0].Offset[2], 7.f);
    EXPECT_EQ(blocks[2].Scale[0], 0.5f);
    EXPECT_EQ(blocks[2].Offset[1], 0.2f);
    core::aabbox3df box;
    s.computeBoundingBox(0, 3, box);
    // Value times scale plus offset: the corner (1, 2, 0) becomes (1 * 2 + 5, 2 * 3 + 6, 0 * 4 +
    // 7) = (7, 12, 7), and the origin becomes the offset (5, 6, 7).
    EXPECT_EQ(box, core::aabbox3df(5, 6, 7, 7, 12, 7)) << "positions de-quantised";
}

TEST_F(MeshBuffer, SeparateSourcesGetTheirOwnBuffers) {
    const std::vector<f32> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<f32> normals = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    const std::vector<f32> shortUV = {0, 0, 1, 1}; // two of four vertices
    const std::vector<u16> indices = {0, 1, 2, 3};
    SSceneFileGeometry g;
    g.Interleaved = false;
    g.VertexCount = 4;
    // ValueCount counts single floats, not vertices, and DataSize counts bytes: four positions
    // give 12 values and 48 bytes. The source keeps a pointer into the vector passed in, so that
    // vector must outlive it; a temporary would not do.
    auto source = [](const std::vector<f32>& data, u16 semantic, u8 components) {
        SSceneFileSource s;
        s.Semantic = semantic;
        s.ValueType = EVAVT_FLOAT;
        s.ComponentCount = components;
        s.ValueCount = static_cast<u32>(data.size());
        s.Data = reinterpret_cast<const u8*>(data.data());
        s.DataSize = static_cast<u32>(data.size() * 4);
        return s;
    };
    // The order fixes the places 0, 1 and 2 used by the primitive below.
    g.Sources = {source(positions, EVA_POSITION, 3), source(normals, EVA_NORMAL, 3), source(shortUV, EVA_TEXCOORD0, 2)};
    SSceneFilePrimitive p;
    p.Type = ESFP_TRIANGLE_STRIP;
    p.Sources[ESFS_POSITION] = 0;
    p.Sources[ESFS_NORMAL] = 1;
    p.Sources[ESFS_TEXCOORD0] = 2;
    p.MinIndex = 0;
    p.MaxIndex = 3;
    p.IndexCount = 4;
    p.Indices = reinterpret_cast<const u8*>(indices.data());
    g.Primitives = {p};

    qxtest::RecordingLogger logger;
    const SBufferRequest request{EBU_CLIENT_ONLY, 1, 0};
    boost::intrusive_ptr<CMeshBuffer> b = adopt(new CMeshBuffer(Driver.get(), g, 0, request, request));
    const CVertexStreams& s = *b->getVertexStreams();
    EXPECT_EQ(s.getAttributeMask(), getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_NORMAL))
        << "a source shorter than the geometry is left out";
    EXPECT_EQ(logger.count("shorter than its geometry"), 1);
    EXPECT_EQ(s.getVertexCount(), 0u) << "separate arrays leave the stream set's count at 0";
    const SVertexStream* normal = s.getStream(EVA_NORMAL);
    // Without interleaving the buffer is cached in the source's own record instead of the
    // geometry's.
    EXPECT_EQ(normal->Buffer, g.Sources[1].Buffer);
    EXPECT_NE(normal->Buffer, s.getStream(EVA_POSITION)->Buffer);
    // The sources set no stride; tightly packed, three floats of 4 bytes make 12.
    EXPECT_EQ(normal->Stride, 12u);
    // Here 4 * 3 * (12 / 3) = 48 bytes: the vertex count comes from the position values.
    EXPECT_EQ(normal->Buffer->getSize(), 48u) << "type size x components x (position values / 3)";
    EXPECT_EQ(normal->Buffer->getUsage(), EBU_CLIENT_ONLY);
    EXPECT_EQ(b->getPrimitiveStream().PrimitiveType, EPT_TRIANGLE_STRIP);
    core::aabbox3df box;
    // The range is given in full, because the stream set's own vertex count is 0 here and could
    // not supply it.
    s.computeBoundingBox(0, 4, box);
    EXPECT_EQ(box, core::aabbox3df(0, 0, 0, 1, 1, 1));
}

TEST_F(MeshBuffer, CachedBuffersMoveToTheRequestedUsage) {
    STriangleGeometry t;
    boost::intrusive_ptr<CMeshBuffer> first =
        adopt(new CMeshBuffer(Driver.get(), t.Geometry, 0, {EBU_CLIENT_ONLY, 0, 0}, {EBU_CLIENT_ONLY, 0, 0}));
    IBuffer* indices = first->getPrimitiveStream().IndexBuffer.get();
    EXPECT_EQ(indices->getUsage(), EBU_CLIENT_ONLY);
    // Client-only data is read in place, so there is nothing waiting to be uploaded.
    EXPECT_FALSE(indices->hasFlags(EBF_DIRTY));

    boost::intrusive_ptr<CMeshBuffer> second =
        adopt(new CMeshBuffer(Driver.get(), t.Geometry, 0, {EBU_DYNAMIC, 0, 0}, {EBU_STATIC, 0, 0}));
    // The same object is changed in place, so the first mesh buffer, which shares it, now has the
    // new usage as well.
    EXPECT_EQ(second->getPrimitiveStream().IndexBuffer.get(), indices);
    EXPECT_EQ(indices->getUsage(), EBU_STATIC);
    EXPECT_TRUE(indices->hasFlags(EBF_DIRTY)) << "client data moved off client-only use must be uploaded";
    // The vertex request comes before the index request; two different usages show that each
    // reaches its own buffer.
    EXPECT_EQ(t.Geometry.VertexBuffer->getUsage(), EBU_DYNAMIC);
}

} // namespace

}  // namespace mesh_buffer_test
