// The batch bakers: triangle-list indices from every triangle primitive, the append buffer layout
// per shader, the vertex copy into world space with its defaults, the batch materials and the
// compatibility rules of the three bakers, and the shared cache.
#include "zorvik/video/BatchingTestSupport.h"

#include "scene/BatchBakers.h"
#include "scene/BatchVertexCopy.h"
#include "scene/CAppendMeshBuffer.h"
#include "scene/CBatchBakerCache.h"

#include <map>

// Everything below stays inside this file when unity builds join test files.
namespace batch_baker_test {

using namespace batchtest;
using zorvik::scene::CAppendMeshBuffer;

namespace {

// A destination primitive over a fresh index buffer of room triangles, filled with 0xEEEE.
struct SIndexTarget {
    // Each triangle takes three 16-bit indices, hence six bytes. The stream starts with an index
    // count and vertex range of zero, so a writer has to take its limit from the size of the
    // buffer, not from the stream. The 0xEE fill makes an untouched index read 0xEEEE, a value no
    // case expects as output.
    explicit SIndexTarget(IVideoDriver* driver, u32 room = 8) {
        void* data = IBuffer::allocateClientData(room * 6);
        std::memset(data, 0xEE, room * 6);
        driver->createBuffer(Buffer, EBT_INDEX, EBU_CLIENT_ONLY, room * 6, data, true);
        Primitives = SPrimitiveStream(Buffer, 0, 0, 0, 0, EIT_16BIT, EPT_TRIANGLES);
    }
    // Copies from the start of the buffer without a bounds check, so count must not exceed room *
    // 3. The test for zero keeps memcpy from being handed the data pointer of an empty vector,
    // which may be null.
    std::vector<u16> indices(u32 count) const {
        std::vector<u16> out(count);
        if (count) std::memcpy(out.data(), Buffer->getData(), count * 2);
        return out;
    }
    boost::intrusive_ptr<IBuffer> Buffer;
    SPrimitiveStream Primitives;
};

// The vertex range is a fixed 0 to 100 whatever the indices say. The index count comes from the
// vector, and it is what the case "indices beyond the buffer" runs into.
SPrimitiveStream indexed(IVideoDriver* driver, const std::vector<u16>& indices, u16 type) {
    boost::intrusive_ptr<IBuffer> buffer;
    void* data = IBuffer::allocateClientData(static_cast<u32>(indices.size()) * 2);
    std::memcpy(data, indices.data(), indices.size() * 2);
    driver->createBuffer(buffer, EBT_INDEX, EBU_CLIENT_ONLY, static_cast<u32>(indices.size()) * 2, data, true);
    return SPrimitiveStream(buffer, 0, static_cast<u32>(indices.size()), 0, 100, EIT_16BIT, type);
}

// Without an index buffer the vertices are used in order from first up to, but not including, end,
// so the count is end - first.
SPrimitiveStream plain(u32 first, u32 end, u16 type) {
    return SPrimitiveStream(nullptr, 0, end - first, first, end, EIT_NONE, type);
}

// Adds nothing to the fixture but a suite name; Driver comes from BatchFixture.
class Bakers : public BatchFixture {};

TEST_F(Bakers, TriangleListIndicesFromEveryTrianglePrimitive) {
    // First and End choose source triangles and matter for indexed sources; the unindexed cases
    // pass 0, 0 and still convert their whole vertex range. ReturnedBytes follows the same split:
    // indexed sources report 0 even when they write, unindexed ones report the bytes written, such
    // as 18 for three triangles.
    struct Case {
        const char* Name;
        SPrimitiveStream Source;
        u32 First, End;
        s32 Delta;
        std::vector<u16> Expected;
        u32 ReturnedBytes;
    };
    const std::vector<u16> s = {10, 11, 12, 13, 14};
    // Every second strip triangle is reversed to keep its winding. The indexed path swaps the
    // first two corners (12, 11, 13), the plain path the last two (1, 3, 2); both turn the same
    // way but start at another corner, so the expected lists are not interchangeable. A plain list
    // of 7 vertices gives 7 / 3 = 2 triangles and drops the last vertex. Two triangles asked of
    // three indices write nothing at all, not even the first.
    const Case cases[] = {
        {"indexed strip", indexed(Driver, s, EPT_TRIANGLE_STRIP), 0, 3, 100,
         {110, 111, 112, 112, 111, 113, 112, 113, 114}, 0},
        {"indexed fan", indexed(Driver, s, EPT_TRIANGLE_FAN), 0, 3, 0, {10, 11, 12, 10, 12, 13, 10, 13, 14}, 0},
        {"indexed list copied", indexed(Driver, {1, 2, 3, 4, 5, 6}, EPT_TRIANGLES), 0, 2, 0, {1, 2, 3, 4, 5, 6}, 0},
        {"indexed list offset", indexed(Driver, {1, 2, 3, 4, 5, 6}, EPT_TRIANGLES), 1, 2, 5, {9, 10, 11}, 0},
        {"plain list", plain(0, 7, EPT_TRIANGLES), 0, 0, 20, {20, 21, 22, 23, 24, 25}, 12},
        {"plain fan of 3", plain(0, 3, EPT_TRIANGLE_FAN), 0, 0, 0, {0, 1, 2}, 6},
        {"plain fan of 2", plain(0, 2, EPT_TRIANGLE_FAN), 0, 0, 0, {}, 0},
        {"plain strip", plain(0, 5, EPT_TRIANGLE_STRIP), 0, 0, 0, {0, 1, 2, 1, 3, 2, 2, 3, 4}, 18},
        // Vertices 4..6 copied to 10..12: the indices name the copies.
        {"plain list from vertex 4", plain(4, 7, EPT_TRIANGLES), 0, 0, 6, {10, 11, 12}, 6},
        {"lines", indexed(Driver, {0, 1}, EPT_LINES), 0, 1, 0, {}, 0},
        {"indices beyond the buffer", indexed(Driver, {0, 1, 2}, EPT_TRIANGLES), 0, 2, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SIndexTarget target(Driver);
        // The 0 before the delta is the destination triangle. Delta is added to each index:
        // triangle 1 of the offset list is 4, 5, 6 and with delta 5 becomes 9, 10, 11.
        const u32 bytes = appendTriangleListIndices(c.Source, c.First, c.End, target.Primitives, 0, c.Delta);
        EXPECT_EQ(bytes, c.ReturnedBytes);
        const u32 n = static_cast<u32>(c.Expected.size());
        EXPECT_EQ(target.indices(n), c.Expected);
        // Reads one index more than expected and wants the fill value there. The longest case has
        // 9 indices and the target holds 24, so the extra read stays inside the buffer.
        EXPECT_EQ(target.indices(n + 1).back(), 0xEEEE) << "nothing written past the triangles";
        // Holds for the rejected cases too: a return without output must not leave the buffer
        // mapped.
        EXPECT_EQ(target.Buffer->getMapCount(), 0u);
    }
}

TEST_F(Bakers, IndicesAreWrittenFromTheDestinationTriangleAndNeverPastTheBuffer) {
    // Room for two triangles is 12 bytes, or indices 0 to 5.
    SIndexTarget target(Driver, 2);
    // Destination triangle 1 starts at index 3, so the first three indices keep their fill.
    appendTriangleListIndices(plain(0, 3, EPT_TRIANGLES), 0, 0, target.Primitives, 1, 0);
    EXPECT_EQ(target.indices(6), (std::vector<u16>{0xEEEE, 0xEEEE, 0xEEEE, 0, 1, 2}));
    // Destination triangle 2 would start at byte 12, the very end of the buffer. Delta 7 would
    // give 7, 8, 9, so a write that landed inside the room would show up against the 0, 1, 2
    // already there.
    appendTriangleListIndices(plain(0, 3, EPT_TRIANGLES), 0, 0, target.Primitives, 2, 7);
    EXPECT_EQ(target.indices(6), (std::vector<u16>{0xEEEE, 0xEEEE, 0xEEEE, 0, 1, 2})) << "no room for a third";
}

TEST_F(Bakers, AppendBufferIsLaidOutForTheShadersInputs) {
    auto shader = makeBatchShader(Driver, "Layout",
                                  {EVA_POSITION, EVA_NORMAL, EVA_COLOR0, EVA_TEXCOORD0, EVA_SKIN_WEIGHTS, EVA_TANGENT0},
                                  {});
    CShaderBatchBaker baker(shader.get());
    // The false makes the pointer adopt the object without adding a reference. Its destructor
    // still releases one, so the object has to start life with a count of one.
    boost::intrusive_ptr<CAppendMeshBuffer> a(new CAppendMeshBuffer(4096, 600, Driver, EBU_CLIENT_ONLY, 0xFFFFFFFF), false);
    baker.beginAppendBuffer(a.get());
    EXPECT_EQ(a->getVertexSize(), 12u + 12u + 4u + 8u + 12u);
    EXPECT_EQ(a->getBoundAttributes(),
              (core::array<u8>{EVA_POSITION, EVA_NORMAL, EVA_COLOR0, EVA_TEXCOORD0, EVA_TANGENT0}));
    // The streams of an append buffer are indexed by the attribute itself, not by their place in
    // the shader's list.
    const SVertexStream* r = a->getStreams()->getStreams();
    EXPECT_EQ(r[EVA_NORMAL].Offset, 12u);
    EXPECT_EQ(r[EVA_COLOR0].Offset, 24u);
    EXPECT_EQ(r[EVA_COLOR0].ValueType, EVAVT_UBYTE);
    EXPECT_EQ(r[EVA_TEXCOORD0].Offset, 28u);
    EXPECT_EQ(r[EVA_TEXCOORD0].ComponentCount, 2u);
    // The tangent follows the texture coordinate directly, 28 + 8 = 36, although the shader lists
    // the skin weights between them. A skipped attribute leaves no gap.
    EXPECT_EQ(r[EVA_TANGENT0].Offset, 36u);
    EXPECT_EQ(r[EVA_TANGENT0].Stride, 48u);
    EXPECT_FALSE(r[EVA_SKIN_WEIGHTS].Buffer) << "skin weights are not laid out";
    const CVertexAttributeMap& map = *baker.getVertexAttributeMap();
    EXPECT_EQ(map.getStreamIndex(EVA_SKIN_WEIGHTS), EVA_SKIN_WEIGHTS) << "but map to themselves";
    EXPECT_EQ(map.getStreamIndex(EVA_NORMAL), EVA_NORMAL);
    // The shader does not declare this attribute, so it has no stream. That differs from the skin
    // weights, which are declared and therefore mapped, yet get no space.
    EXPECT_EQ(map.getStreamIndex(EVA_TEXCOORD1), CVertexAttributeMap::NoStream);
}

// Fixed-function shaders of the tests: a state word per shader.
std::map<const IShader*, u32> g_stateWords;
// Counts across tests, so a test that checks it has to reset it first.
int g_variantsMade = 0;

// An unknown shader counts as state word 0. Using find and not the subscript operator keeps a mere
// query from adding an entry to the map.
u32 stateWordOf(const IShader* shader) {
    auto it = g_stateWords.find(shader);
    return it == g_stateWords.end() ? 0 : it->second;
}

// Gives the baker a shader with the same attributes, attribute mask and parameter set 0,
// registered with the shader manager and recorded under the requested state word. The block must
// be allocated before the attributes and parameters are assigned, since those assignments write
// into it.
boost::intrusive_ptr<IShader> makeVariant(IShader* shader, u32 word, const c8* name) {
    ++g_variantsMade;
    std::vector<u16> attributes;
    for (u8 i = 0; i < shader->getVertexAttributeCount(); ++i) attributes.push_back(shader->getVertexAttributes()[i].Attribute);
    boost::intrusive_ptr<IShader> variant(new CBatchShader(name, shader->getDriver()), false);
    variant->allocateBlock(static_cast<u8>(attributes.size()), shader->getParameterCount(0), 0);
    for (u8 i = 0; i < attributes.size(); ++i) variant->getVertexAttributes()[i] = shader->getVertexAttributes()[i];
    variant->setVertexAttributeMask(shader->getVertexAttributeMask());
    for (u16 i = 0; i < shader->getParameterCount(0); ++i) *variant->getParameter(0, i) = *shader->getParameter(0, i);
    shader->getDriver()->getShaderManager()->addShader(variant);
    g_stateWords[variant.get()] = word;
    return variant;
}

// The two hooks through which the fixed-function bakers read a shader's state word and ask for a
// variant; here both work on g_stateWords.
const SFixedShaderAccess FixedAccess{&stateWordOf, &makeVariant};

TEST_F(Bakers, FixedFunctionBakersAddAColourStreamWhereNeeded) {
    g_stateWords.clear();
    auto bare = makeBatchShader(Driver, "Bare", {}, {});
    auto positioned = makeBatchShader(Driver, "Positioned", {EVA_POSITION}, {});
    boost::intrusive_ptr<CAppendMeshBuffer> a(new CAppendMeshBuffer(4096, 600, Driver, EBU_CLIENT_ONLY, 0xFFFFFFFF), false);

    // The baker is a temporary and is gone before the checks, so the layout being checked is held
    // by the append buffer alone.
    CFixedBatchBaker(bare.get()).beginAppendBuffer(a.get());
    EXPECT_EQ(a->getBoundAttributes(), (core::array<u8>{EVA_COLOR0}));
    EXPECT_EQ(a->getStreams()->getStreams()[EVA_COLOR0].Offset, 0u);
    EXPECT_EQ(a->getVertexSize(), 4u);

    // Beginning again on the same buffer replaces the former layout: 12 bytes of position and 4 of
    // colour make 16.
    CFixedBatchBaker(positioned.get()).beginAppendBuffer(a.get());
    EXPECT_EQ(a->getBoundAttributes(), (core::array<u8>{EVA_POSITION, EVA_COLOR0}));
    EXPECT_EQ(a->getVertexSize(), 16u);

    // Going back from 16 to 12 bytes also shows that the colour stream of the previous layout does
    // not linger.
    CShaderBatchBaker(positioned.get()).beginAppendBuffer(a.get());
    EXPECT_EQ(a->getVertexSize(), 12u) << "the shader baker adds nothing";

    // The words 0x10 and 0x11 differ only in bit 0, the colour material switch. Each is stored
    // before its baker is built, so the baker sees it whenever it reads the word.
    g_stateWords[positioned.get()] = 0x10;
    CFixedColorMaterialBatchBaker(positioned.get(), FixedAccess).beginAppendBuffer(a.get());
    EXPECT_EQ(a->getVertexSize(), 12u) << "colour material off";
    g_stateWords[positioned.get()] = 0x11;
    CFixedColorMaterialBatchBaker(positioned.get(), FixedAccess).beginAppendBuffer(a.get());
    EXPECT_EQ(a->getVertexSize(), 16u) << "colour material on";
}

TEST_F(Bakers, FixedFunctionManagerPicksTheBakerByTheLightBits) {
    auto shader = makeBatchShader(Driver, "Pick", {EVA_POSITION}, {});
    // Bit 0 alone, colour material without any light bit, still selects the plain baker.
    g_stateWords[shader.get()] = 0x1;
    EXPECT_NE(dynamic_cast<CFixedBatchBaker*>(createFixedBatchBaker(shader.get(), FixedAccess).get()), nullptr);
    g_stateWords[shader.get()] = 0x800;
    EXPECT_NE(dynamic_cast<CFixedColorMaterialBatchBaker*>(createFixedBatchBaker(shader.get(), FixedAccess).get()),
              nullptr);
}

// Bakes one draw of the geometry through the baker into a fresh append buffer and returns it.
boost::intrusive_ptr<CAppendMeshBuffer> bakeOnce(IVideoDriver* driver, const IBatchBaker& baker, const SGeometry& g,
                                                 const CMaterial* material) {
    boost::intrusive_ptr<CAppendMeshBuffer> a(new CAppendMeshBuffer(4096, 600, driver, EBU_CLIENT_ONLY, 0xFFFFFFFF), false);
    baker.beginAppendBuffer(a.get());
    // Maps each attribute to the index of its source stream. Entries left at 0xFF mark attributes
    // the geometry lacks, and for those the baker has to supply a default.
    u8 table[EVA_COUNT];
    std::memset(table, 0xFF, sizeof(table));
    for (u32 i = 0; i < g.Streams->getStreamCount(); ++i) table[g.Streams->getStreams()[i].Attribute] = static_cast<u8>(i);
    // The buffer must be mapped before the bake and unmapped before the results are read. The
    // check is EXPECT_TRUE because the fatal ASSERT macros of googletest cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(a->map());
    // No world matrix is passed; the bake gets it through the driver, so a test that needs a
    // certain transform sets it there first. The material is the source material whose colour and
    // texture matrix go into the vertices, not the batch material.
    baker.bake(g.Streams.get(), g.Primitives, material, 0, table, a->getStreams().get(), a->getPrimitiveStream(),
               nullptr, baker.getVertexAttributeMap()->getTable(), driver, g.Primitives.FirstVertex,
               g.Primitives.EndVertex, 0, g.Primitives.getPrimitiveCount(), 0, 0, 0xFFFFFFFF);
    a->unmap();
    return a;
}

// T must have exactly the size of the stored element, as nothing converts or checks it. With
// offset 12 and stride 48, vertex 2 is read from byte 12 + 2 * 48 = 108.
template <typename T>
T readElement(const CAppendMeshBuffer& a, u32 attribute, u32 vertex) {
    const SVertexStream& r = a.getStreams()->getStreams()[attribute];
    T out;
    std::memcpy(&out, static_cast<const u8*>(r.Buffer->getData()) + r.Offset + vertex * r.Stride, sizeof(T));
    return out;
}

TEST_F(Bakers, MissingColourTakesTheDiffuseColourOrWhite) {
    auto shader = makeBatchShader(Driver, "Lit", {EVA_POSITION, EVA_COLOR0, EVA_NORMAL},
                                  {{"Diffuse", ESPT_DIFFUSE_COLOR, ESPVT_COLOR}});
    auto renderer = makeRenderer(Driver, "Lit", shader);
    auto m = CMaterial::allocate(renderer, "m");
    EXPECT_TRUE(m->setParameter(renderer->getParameterID("Diffuse"), 0, SColor(10, 20, 30, 40)));

    // Position-only geometry.
    SGeometry g = makeStrip(Driver, 3, EPT_TRIANGLES);
    // Keeps only the position stream, so the table in bakeOnce stays 0xFF for colour and normal
    // and both defaults come into play.
    auto positionsOnly = CVertexStreams::allocate(getVertexAttributeMask(EVA_POSITION));
    positionsOnly->copyStreams(*g.Streams, getVertexAttributeMask(EVA_POSITION), 0, false);
    g.Streams = positionsOnly;

    CShaderBatchBaker baker(shader.get());
    auto a = bakeOnce(Driver, baker, g, m.get());
    EXPECT_EQ(readElement<SColor>(*a, EVA_COLOR0, 2), SColor(10, 20, 30, 40));
    // The missing normal does not depend on the material: it is the unit vector along y.
    const auto normal = readElement<std::array<f32, 3>>(*a, EVA_NORMAL, 1);
    EXPECT_EQ(normal, (std::array<f32, 3>{0.f, 1.f, 0.f}));

    // This shader has no diffuse parameter to take a colour from, so the missing colour falls back
    // to opaque white.
    auto plainShader = makeBatchShader(Driver, "Unlit", {EVA_POSITION, EVA_COLOR0}, {});
    auto unlit = CMaterial::allocate(makeRenderer(Driver, "Unlit", plainShader), "u");
    CShaderBatchBaker plainBaker(plainShader.get());
    a = bakeOnce(Driver, plainBaker, g, unlit.get());
    EXPECT_EQ(readElement<SColor>(*a, EVA_COLOR0, 0), SColor(255, 255, 255, 255));
}

TEST_F(Bakers, VerticesAreCopiedIntoWorldSpace) {
    auto shader = makeBatchShader(Driver, "World", {EVA_POSITION, EVA_NORMAL}, {});
    auto m = CMaterial::allocate(makeRenderer(Driver, "World", shader), "m");
    core::matrix4 world;
    // A quarter turn about z, then a move by (5, 0, 0).
    world[0] = 0.f;
    // Elements 0 and 1 are the image of the x axis, 4 and 5 that of the y axis, so (x, y) turns
    // into (-y, x). The elements not set here keep their identity values.
    world[1] = 1.f;
    world[4] = -1.f;
    world[5] = 0.f;
    world.setTranslation(core::vector3df(5, 0, 0));
    Driver->setTransform(ETS_WORLD, world);

    // Short positions with a de-quantisation block, byte normals.
    auto streams = CVertexStreams::allocate(getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_NORMAL));
    const s16 positions[3][3] = {{2, 0, 0}, {0, 4, 0}, {0, 0, 6}};
    // The fourth byte of each normal is padding, which is why the stream below has three
    // components but a stride of four.
    const s8 normals[3][4] = {{127, 0, 0, 0}, {0, 127, 0, 0}, {0, 0, -127, 0}};
    boost::intrusive_ptr<IBuffer> pb;
    boost::intrusive_ptr<IBuffer> nb;
    void* pdata = IBuffer::allocateClientData(sizeof(positions));
    std::memcpy(pdata, positions, sizeof(positions));
    void* ndata = IBuffer::allocateClientData(sizeof(normals));
    std::memcpy(ndata, normals, sizeof(normals));
    Driver->createBuffer(pb, EBT_VERTEX, EBU_CLIENT_ONLY, sizeof(positions), pdata, true);
    Driver->createBuffer(nb, EBT_VERTEX, EBU_CLIENT_ONLY, sizeof(normals), ndata, true);
    // Source streams are indexed by their place in the set, here 0 for positions and 1 for
    // normals. Their Attribute fields are not set here; bakeOnce relies on allocate having filled
    // them from the mask.
    SVertexStream* r = streams->getStreams();
    r[0].Buffer = pb;
    r[0].ValueType = EVAVT_SHORT;
    r[0].ComponentCount = 3;
    r[0].Stride = 6;
    r[1].Buffer = nb;
    r[1].ValueType = EVAVT_BYTE;
    r[1].ComponentCount = 3;
    r[1].Stride = 4;
    // The flag is or-ed in so that others stay set; without it the block below would not apply to
    // the positions.
    streams->setFlags(static_cast<u16>(streams->getFlags() | EVSF_QUANTIZED_POSITION));
    SVertexDequantization& block = streams->getDequantizationBlocks()[0];
    // The first triple is the scale, the second the offset, applied as value * scale + offset: x =
    // 2 gives 2 * 0.5 + 1 = 2.
    block = {{0.5f, 0.5f, 0.5f}, {1.f, 0.f, 0.f}};
    SGeometry g{streams, plain(0, 3, EPT_TRIANGLES)};

    CShaderBatchBaker baker(shader.get());
    auto a = bakeOnce(Driver, baker, g, m.get());
    // (2, 0, 0) -> (2, 0, 0) de-quantised -> turned (0, 2, 0) -> moved (5, 2, 0).
    using V = std::array<f32, 3>;
    EXPECT_EQ(readElement<V>(*a, EVA_POSITION, 0), (V{5.f, 2.f, 0.f}));
    // (0, 4, 0) is de-quantised to (1, 2, 0), turned to (-2, 1, 0) and moved to (3, 1, 0).
    EXPECT_EQ(readElement<V>(*a, EVA_POSITION, 1), (V{3.f, 1.f, 0.f}));
    // (0, 0, 6) becomes (1, 0, 3), then (0, 1, 3), then (5, 1, 3); the turn about z leaves z
    // alone.
    EXPECT_EQ(readElement<V>(*a, EVA_POSITION, 2), (V{5.f, 1.f, 3.f}));
    const V n0 = readElement<V>(*a, EVA_NORMAL, 0);
    // Byte normals are scaled by about 1 / 127, so 127 comes out near 1. The x axis has turned
    // into y; had the move been applied as well, x would be 5 and not 0.
    EXPECT_FLOAT_EQ(n0[1], 127.f * 0.007874016f) << "turned, not moved";
    EXPECT_FLOAT_EQ(n0[0], 0.f);
    EXPECT_FLOAT_EQ(readElement<V>(*a, EVA_NORMAL, 2)[2], -127.f * 0.007874016f);
}

// Fixture for the fixed-function rules: a shader with colour, texture matrix, and another value.
class FixedBakers : public BatchFixture {
protected:
    void SetUp() override {
        BatchFixture::SetUp();
        // The map is keyed by raw pointers that keep nothing alive. A word left by an earlier test
        // could otherwise be found again by a new shader at the same address.
        g_stateWords.clear();
        Fixed = makeBatchShader(Driver, "Fixed", {EVA_POSITION, EVA_TEXCOORD0, EVA_COLOR0},
                                {{"Diffuse", ESPT_DIFFUSE_COLOR, ESPVT_COLOR},
                                 {"TexMatrix", ESPT_TEXTURE_MATRIX, ESPVT_FLOAT4X4},
                                 {"Shininess", ESPT_SHININESS, ESPVT_FLOAT}});
        // Neither lit nor colour material; a test that needs another word stores it before
        // building its baker.
        g_stateWords[Fixed.get()] = 0;
        // Both materials share this renderer, so one parameter ID from p() is valid for A and B
        // alike.
        FixedRenderer = makeRenderer(Driver, "FixedRenderer", Fixed);
        A = CMaterial::allocate(FixedRenderer, "a");
        B = CMaterial::allocate(FixedRenderer, "b");
    }
    // Everything made through the driver is released before the base fixture is torn down, the
    // materials first, then the renderer, then the shader.
    void TearDown() override {
        A = B = nullptr;
        FixedRenderer = nullptr;
        Fixed = nullptr;
        BatchFixture::TearDown();
    }
    u16 p(const char* name) const { return FixedRenderer->getParameterID(name); }

    boost::intrusive_ptr<IShader> Fixed;
    boost::intrusive_ptr<CMaterialRenderer> FixedRenderer;
    boost::intrusive_ptr<CMaterial> A;
    boost::intrusive_ptr<CMaterial> B;
};

TEST_F(FixedBakers, PlainBakerBatchesMaterialsThatDifferInDiffuseColourAndTextureMatrix) {
    CFixedBatchBaker baker(Fixed.get());
    EXPECT_FALSE(baker.isCompatible(A.get(), 0)) << "no batch material yet";
    core::matrix4 shift;
    shift.setTranslation(core::vector3df(0.5f, 0.25f, 0.f));
    EXPECT_TRUE(A->setParameter(p("Diffuse"), 0, SColor(255, 0, 0, 255)));
    EXPECT_TRUE(A->setParameter(p("TexMatrix"), 0, shift));
    auto batch = baker.createBatchMaterial(A, 0);
    ASSERT_TRUE(batch);
    // The batch material has its own renderer, so its parameter IDs are looked up there and not
    // through p().
    const CMaterialRenderer* r = batch->getRenderer();
    SColor diffuse;
    EXPECT_TRUE(batch->getParameter(r->getParameterID("Diffuse"), 0, diffuse));
    EXPECT_EQ(diffuse, SColor(255, 255, 255, 255)) << "carried by the vertices";
    core::matrix4 tm;
    EXPECT_TRUE(batch->getParameter(r->getParameterID("TexMatrix"), 0, tm));
    // The copy already runs the texture coordinates through the source matrix; keeping it in the
    // batch material would apply the shift twice.
    EXPECT_TRUE(tm.getDefinitelyIdentityMatrix());

    EXPECT_TRUE(B->setParameter(p("Diffuse"), 0, SColor(0, 255, 0, 255)));
    EXPECT_TRUE(baker.isCompatible(A.get(), 0));
    EXPECT_TRUE(baker.isCompatible(B.get(), 0));
    // Shininess has no place in the vertices, so a single value that differs from the batch
    // material keeps B out.
    EXPECT_TRUE(B->setParameter(p("Shininess"), 0, 8.f));
    EXPECT_FALSE(baker.isCompatible(B.get(), 0));

    // Colourless geometry gets the diffuse colour, texture coordinates go through the matrix.
    auto streams = CVertexStreams::allocate(getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_TEXCOORD0));
    boost::intrusive_ptr<IBuffer> vb;
    // Each row is x, y, z, u, v, 20 bytes per vertex, matching the position and texture coordinate
    // mask given to setupInterleaved.
    const f32 data[3][5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}};
    void* copy = IBuffer::allocateClientData(sizeof(data));
    std::memcpy(copy, data, sizeof(data));
    Driver->createBuffer(vb, EBT_VERTEX, EBU_CLIENT_ONLY, sizeof(data), copy, true);
    streams->setupInterleaved(vb.get(), streams->getAttributeMask());
    SGeometry g{streams, plain(0, 3, EPT_TRIANGLES)};
    auto a = bakeOnce(Driver, baker, g, A.get());
    // The colour comes from A, the material handed to the bake. The batch material would have
    // given white, since its diffuse colour was reset.
    EXPECT_EQ(readElement<SColor>(*a, EVA_COLOR0, 1), SColor(255, 0, 0, 255));
    using UV = std::array<f32, 2>;
    // The matrix only shifts: (1, 0) + (0.5, 0.25) = (1.5, 0.25).
    EXPECT_EQ(readElement<UV>(*a, EVA_TEXCOORD0, 1), (UV{1.5f, 0.25f}));
    EXPECT_EQ(readElement<UV>(*a, EVA_TEXCOORD0, 2), (UV{0.5f, 1.25f}));
}

TEST_F(FixedBakers, ShaderBakerBuildsItsRendererOnceAndFollowsTheRenderState) {
    CShaderBatchBaker baker(Fixed.get());
    auto batch = baker.createBatchMaterial(A, 0);
    ASSERT_TRUE(batch);
    const CMaterialRenderer* r = batch->getRenderer();
    EXPECT_EQ(std::strlen(r->getName()), 20u);
    EXPECT_STREQ(r->getTechniques()[0].Name.c_str(), "ZeTechnique");
    // The generated renderer uses the source shader itself, not a copy or a variant.
    EXPECT_EQ(r->getPass(0, 0)->Shader.get(), Fixed.get());
    const u16 id = baker.getBatchRendererID();
    EXPECT_EQ(id, r->getID());
    EXPECT_TRUE(baker.isCompatible(A.get(), 0));

    SRenderState blended;
    blended.setBlendEnable(true);
    // The source renderer changes after the batch material was made. The batch renderer still has
    // the old state, so even A, the material it was made from, no longer fits.
    FixedRenderer->setRenderState(0, 0, blended);
    EXPECT_FALSE(baker.isCompatible(A.get(), 0)) << "another render state";
    // A second call brings the existing batch renderer up to date in place. Its ID and the
    // material pointer stay the same, so r is still valid for the check of the new state below.
    EXPECT_EQ(baker.createBatchMaterial(A, 0), batch) << "same renderer and material";
    EXPECT_EQ(baker.getBatchRendererID(), id);
    EXPECT_EQ(r->getPass(0, 0)->RenderState, blended);
    EXPECT_TRUE(baker.isCompatible(A.get(), 0));
}

TEST_F(FixedBakers, ColourMaterialBakerSelectsTheTechniqueByTheSourceShader) {
    g_variantsMade = 0;
    g_stateWords[Fixed.get()] = 0x11; // lit, colour material on
    CFixedColorMaterialBatchBaker baker(Fixed.get(), FixedAccess);
    auto batch = baker.createBatchMaterial(A, 0);
    ASSERT_TRUE(batch);
    EXPECT_EQ(g_variantsMade, 1);
    ASSERT_NE(baker.getSecondShader(), nullptr);
    // The variant's word is the source word with bit 0 cleared: 0x11 becomes 0x10, still lit but
    // with colour material off.
    EXPECT_EQ(stateWordOf(baker.getSecondShader()), 0x10u);
    const CMaterialRenderer* r = batch->getRenderer();
    ASSERT_EQ(r->getTechniqueCount(), 2);
    EXPECT_STREQ(r->getTechniques()[0].Name.c_str(), "NoColorMaterial");
    EXPECT_STREQ(r->getTechniques()[1].Name.c_str(), "ColorMaterial");
    // The technique index equals the colour material bit: 0 uses the variant, 1 the source shader.
    // The source word 0x11 has the bit set, so technique 1 is selected.
    EXPECT_EQ(r->getPass(0, 0)->Shader.get(), baker.getSecondShader());
    EXPECT_EQ(r->getPass(1, 0)->Shader.get(), Fixed.get());
    EXPECT_EQ(baker.getBatchTechnique(), 1);
    EXPECT_EQ(batch->getSelectedTechnique(), 1);

    // With colour material on the first parameter is carried by the vertices.
    EXPECT_TRUE(B->setParameter(p("Diffuse"), 0, SColor(1, 2, 3, 4)));
    EXPECT_TRUE(baker.isCompatible(B.get(), 0));
    EXPECT_TRUE(B->setParameter(p("Shininess"), 0, 3.f));
    EXPECT_FALSE(baker.isCompatible(B.get(), 0));

    // Another material of the same renderer goes through the same baker, which must reuse its
    // second shader and not ask for a new one.
    baker.createBatchMaterial(B, 0);
    EXPECT_EQ(g_variantsMade, 1) << "the variant is made once";
}

TEST_F(Bakers, SharedCacheIsEmptiedByTheRendererManager) {
    auto shader = makeBatchShader(Driver, "Cached", {EVA_POSITION}, {});
    scene::setSharedBatchBaker(42, createShaderBatchBaker(shader.get()));
    // The count is exact, so the shared cache has to be empty when this test starts.
    EXPECT_EQ(scene::getSharedBatchBakerCount(), 1u);
    ASSERT_TRUE(scene::findSharedBatchBaker(42));
    // An ID that was never stored yields an empty pointer.
    EXPECT_FALSE(scene::findSharedBatchBaker(7));
    Driver->getMaterialRendererManager()->releaseBatchBakers();
    EXPECT_EQ(scene::getSharedBatchBakerCount(), 0u);
    EXPECT_FALSE(scene::findSharedBatchBaker(42));
}

} // namespace

}  // namespace batch_baker_test
