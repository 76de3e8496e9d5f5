/*
 * Runs softColorGen and softTexGen on small hand-made vertex arrays and compares the floats they
 * write with values worked out by hand. A StreamFixture supplies the streams and the attribute
 * map, an SPrimitiveStream picks the vertex range, and SSoftGenInput carries these together with
 * the view and world matrices. The result arrives through an out pointer that a Block releases.
 * Directions are stored as colours, x * 0.5 + 0.5 for each axis, so 0.5 stands for zero, 1 for +1
 * and 0 for -1. The later tests cover refused input and modes that succeed without reading the
 * streams.
 */
#include "video/opengles/COpenGLES1SoftGen.h"

#include "support/TestSupport.h"
#include "video/CLight.h"
#include "video/CNullBuffer.h"
#include "zorvikMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace gles1_soft_gen_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// Vertex streams over caller-made buffers, with the attribute map the draw path would build.
struct StreamFixture {
    boost::intrusive_ptr<CVertexStreams> streams;
    // Stream index for each attribute; 255 marks an attribute that the mask left out.
    u8 map[EVA_COUNT];
    std::vector<boost::intrusive_ptr<IBuffer>> buffers;

    // Only attributes named in the mask get a stream, so set() may be called for those alone.
    explicit StreamFixture(u32 mask) : streams(CVertexStreams::allocate(mask)) {
        std::memset(map, 255, sizeof(map));
        for (u32 i = 0; i < streams->getStreamCount(); ++i) map[streams->getStreams()[i].Attribute] = static_cast<u8>(i);
    }
    // Float data for attribute at offset with stride; null data makes a buffer without client copy.
    void set(u32 attribute, std::vector<f32>* data, u16 stride, u32 offset = 0, u16 type = EVAVT_FLOAT) {
        // The size given to a buffer without data is well above what the tests address, so such a
        // case fails for the missing copy and not for its vertex range.
        const u32 bytes = data ? static_cast<u32>(data->size() * sizeof(f32)) : 1024;
        // Each test declares its vector before the fixture, so the pointer passed here stays valid
        // until the buffers are gone. The trailing false lets the smart pointer take over the new
        // object without adding a reference.
        boost::intrusive_ptr<IBuffer> b(new CNullBuffer(EBT_VERTEX, EBU_STATIC, bytes, data ? data->data() : nullptr, false),
                                        false);
        buffers.push_back(b);
        // An attribute outside the mask would look up index 255 here, past the end of the streams.
        SVertexStream& s = streams->getStreams()[map[attribute]];
        s.Buffer = b;
        s.Offset = offset;
        s.ValueType = type;
        s.ComponentCount = 3;
        s.Stride = stride;
    }
};

u32 bit(u32 a) { return 1u << a; }

// Puts the light at p through elements 12 to 14 of the matrix, its translation.
boost::intrusive_ptr<CLight> lightAt(const core::vector3df& p) {
    boost::intrusive_ptr<CLight> light = CLight::allocate();
    // Static because the light is handed the address, which must outlast this call. The matrix is
    // shared by all calls, so a second lightAt rewrites the placement of an earlier light; use one
    // light at a time.
    static core::matrix4 placement;
    placement.makeIdentity();
    placement[12] = p.X;
    placement[13] = p.Y;
    placement[14] = p.Z;
    light->setExternalTransformation(&placement);
    return light;
}

// Releases the generated block when the test ends, also when an ASSERT returns early. Do not copy
// a Block that holds a pointer, since both copies would release it.
struct Block {
    void* p = nullptr;
    ~Block() {
        if (p) memory::releaseProcessBuffer(p);
    }
};

} // namespace

// Vertex 100 at the origin sees the light at (0, 0, 10) in direction (0, 0, 1), stored as (0.5,
// 0.5, 1). Vertex 101 at z = 20 sees it in direction (0, 0, -1), so its blue value is 0.
TEST(GLES1SoftGen, ObjectSpacePointLightHonoursStrideAndRange) {
    // Interleaved position + 3 padding floats (stride 24); vertices 100..149 at the origin except 101.
    std::vector<f32> data(150 * 6, 0.f);
    data[101 * 6 + 0] = 0.f;
    data[101 * 6 + 2] = 20.f; // above the light: points down
    data[101 * 6 + 3] = 99.f; // padding must not be read as a position
    StreamFixture f(bit(EVA_POSITION));
    f.set(EVA_POSITION, &data, 24);
    SPrimitiveStream prims;
    prims.FirstVertex = 100;
    // EndVertex is one past the last vertex: 100 to 150 gives 50 vertices, 100 to 149.
    prims.EndVertex = 150;
    core::matrix4 view, world;
    SSoftGenInput in{&view, &world, f.map, f.streams.get(), &prims};
    auto light = lightAt({0, 0, 10});
    Block out;
    ASSERT_TRUE(softColorGen(in, ESCG_OBJECT_SPACE_POINT_LIGHT, light.get(), &out.p));
    const f32* c = static_cast<const f32*>(out.p);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    // The output is packed from FirstVertex on, four floats to a vertex, so vertex 101 starts at
    // float 4 and the last one, 149, at float 4 * 49.
    EXPECT_FLOAT_EQ(c[4 + 2], 0.0f); // vertex 101
    EXPECT_FLOAT_EQ(c[4 * 49 + 2], 1.0f);
    // The array base lets vertex 100 read element 0.
    const auto base = reinterpret_cast<std::uintptr_t>(softGenArrayBase(out.p, 100, 16));
    // The base lies 1600 bytes before the block and is compared as an integer only; it must not be
    // read below index 100.
    EXPECT_EQ(base + 100 * 16, reinterpret_cast<std::uintptr_t>(out.p));
}

TEST(GLES1SoftGen, WorldTransformMovesLightIntoObjectSpace) {
    std::vector<f32> data(3, 0.f);
    StreamFixture f(bit(EVA_POSITION));
    f.set(EVA_POSITION, &data, 12);
    SPrimitiveStream prims;
    prims.EndVertex = 1;
    core::matrix4 view, world;
    // Taking the light back through the world matrix gives (0, 0, 0) - (10, 0, 0) = (-10, 0, 0),
    // direction (-1, 0, 0), so x is stored as 0 and y stays at 0.5.
    world[12] = 10.f; // object moved to x = 10: a light at (0, 0, 0) lies at -x in object space
    SSoftGenInput in{&view, &world, f.map, f.streams.get(), &prims};
    auto light = lightAt({0, 0, 0});
    Block out;
    ASSERT_TRUE(softColorGen(in, ESCG_OBJECT_SPACE_POINT_LIGHT, light.get(), &out.p));
    const f32* c = static_cast<const f32*>(out.p);
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
}

// With tangent, binormal and normal on the x, y and z axes, the light direction (0, 0, 1) has dot
// products 0, 0 and 1 with them, stored as 0.5, 0.5 and 1.
TEST(GLES1SoftGen, TangentSpacePointLightAlongNormal) {
    std::vector<f32> pos{0, 0, 0}, tan{1, 0, 0}, bin{0, 1, 0}, nor{0, 0, 1};
    StreamFixture f(bit(EVA_POSITION) | bit(EVA_NORMAL) | bit(EVA_TANGENT0) | bit(EVA_BINORMAL0));
    f.set(EVA_POSITION, &pos, 12);
    f.set(EVA_TANGENT0, &tan, 12);
    f.set(EVA_BINORMAL0, &bin, 12);
    f.set(EVA_NORMAL, &nor, 12);
    SPrimitiveStream prims;
    prims.EndVertex = 1;
    core::matrix4 view, world;
    SSoftGenInput in{&view, &world, f.map, f.streams.get(), &prims};
    auto light = lightAt({0, 0, 5});
    Block out;
    ASSERT_TRUE(softColorGen(in, ESCG_TANGENT_SPACE_POINT_LIGHT, light.get(), &out.p));
    const f32* c = static_cast<const f32*>(out.p);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
}

TEST(GLES1SoftGen, SphereMapHonoursStrides) {
    // position (0, 0, -1) with normal (0, 0, 1) reflects straight back: (0.5, 0.5).
    std::vector<f32> data{0, 0, -1, 0, 0, 1, 7, 7, 7, 7, 7, 7, 0, 0, -1, 0, 0, 1};
    StreamFixture f(bit(EVA_POSITION) | bit(EVA_NORMAL));
    // One vertex spans 36 bytes, nine floats: the position at byte 0, the normal at byte 12 and
    // three filler floats. Both attributes read the same array and differ only in offset.
    f.set(EVA_POSITION, &data, 36);
    f.set(EVA_NORMAL, &data, 36, 12);
    SPrimitiveStream prims;
    prims.EndVertex = 1;
    core::matrix4 view, world;
    SSoftGenInput in{&view, &world, f.map, f.streams.get(), &prims};
    Block out;
    ASSERT_TRUE(softTexGen(in, ESOFT_TEXGEN_SPHERE_MAP, &out.p));
    const f32* uv = static_cast<const f32*>(out.p);
    // The reflected vector is (0, 0, 1). The usual sphere map divisor is 2 * sqrt(0 + 0 + (1 +
    // 1)^2) = 4, so both coordinates are 0 / 4 + 0.5.
    EXPECT_FLOAT_EQ(uv[0], 0.5f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
}

TEST(GLES1SoftGen, FailuresAreLoggedAndReported) {
    struct Case {
        const char* name;
        bool colour;
        u32 mode;
        u32 mask;
        u16 positionType;
        bool clientData;
        const char* generator;
        const char* message;
    };
    const u32 pn = bit(EVA_POSITION) | bit(EVA_NORMAL);
    // Has the other three attributes of the tangent mode, so the absent tangent is what gets
    // reported.
    const u32 tangentSet = bit(EVA_POSITION) | bit(EVA_NORMAL) | bit(EVA_BINORMAL0);
    const Case cases[] = {
        {"no normals", false, ESOFT_TEXGEN_SPHERE_MAP, bit(EVA_POSITION), EVAVT_FLOAT, true, "softTexGen",
         "sphere map tex gen with no normal stream!"},
        {"short positions", false, ESOFT_TEXGEN_SPHERE_MAP, pn, EVAVT_SHORT, true, "softTexGen",
         "software texgen from non float position not supported"},
        {"no client copy, texgen", false, ESOFT_TEXGEN_SPHERE_MAP, pn, EVAVT_FLOAT, false, "softTexGen",
         "software texgen from buffers with no client copy not supported"},
        {"no client copy, colour", true, ESCG_OBJECT_SPACE_POINT_LIGHT, pn, EVAVT_FLOAT, false, "softColorGen",
         "software texgen from buffers with no client copy not supported"},
        {"no tangents", true, ESCG_TANGENT_SPACE_POINT_LIGHT, tangentSet, EVAVT_FLOAT, true, "softColorGen",
         "Tangent space colorgen need the tangent stream!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the line count below belongs to that case alone.
        qxtest::RecordingLogger log;
        std::vector<f32> data(64, 0.f);
        StreamFixture f(c.mask);
        // Sets only attributes in the mask, as set() requires. The short case changes the declared
        // type alone; the data behind it remains floats.
        for (u32 a : {EVA_POSITION, EVA_NORMAL, EVA_BINORMAL0})
            if (c.mask & bit(a))
                f.set(a, c.clientData ? &data : nullptr, 12, 0, a == EVA_POSITION ? c.positionType : EVAVT_FLOAT);
        SPrimitiveStream prims;
        prims.EndVertex = 2;
        core::matrix4 view, world;
        SSoftGenInput in{&view, &world, f.map, f.streams.get(), &prims};
        auto light = lightAt({0, 0, 1});
        Block out;
        const bool ok = c.colour ? softColorGen(in, c.mode, light.get(), &out.p) : softTexGen(in, c.mode, &out.p);
        EXPECT_FALSE(ok);
        // The out pointer is set on failure too, so a caller has to release the block whatever the
        // return value.
        EXPECT_NE(out.p, nullptr); // allocated but unfilled
        // Must stop the test when no line was logged, because the checks below index the first
        // one.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, c.generator);
        EXPECT_EQ(log.lines()[0].hint, c.message);
        EXPECT_EQ(log.lines()[0].level, 3);
    }
}

// Six floats at stride 12 are 24 bytes, vertices 0 and 1. An EndVertex of 3 also asks for vertex
// 2, bytes 24 to 35, which must be refused before it is read.
TEST(GLES1SoftGen, RejectsVertexRangeBeyondBuffer) {
    std::vector<f32> data(6, 0.f); // two vertices
    StreamFixture f(bit(EVA_POSITION));
    f.set(EVA_POSITION, &data, 12);
    SPrimitiveStream prims;
    prims.EndVertex = 3;
    core::matrix4 view, world;
    SSoftGenInput in{&view, &world, f.map, f.streams.get(), &prims};
    auto light = lightAt({0, 0, 1});
    qxtest::RecordingLogger log;
    Block out;
    EXPECT_FALSE(softColorGen(in, ESCG_OBJECT_SPACE_POINT_LIGHT, light.get(), &out.p));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "softColorGen");
    EXPECT_NE(log.lines()[0].hint.find("vertex range outside"), std::string::npos);
    EXPECT_EQ(log.lines()[0].level, 3);
}

TEST(GLES1SoftGen, OtherModesAllocateAndWriteNothing) {
    // No set() follows, so the position stream has no buffer from this test; success below shows
    // that these modes do not need one.
    StreamFixture f(bit(EVA_POSITION));
    SPrimitiveStream prims;
    prims.FirstVertex = 4;
    prims.EndVertex = 8;
    core::matrix4 view, world;
    SSoftGenInput in{&view, &world, f.map, f.streams.get(), &prims};
    qxtest::RecordingLogger log;
    Block tex, col;
    EXPECT_TRUE(softTexGen(in, 5, &tex.p));
    // The light may be null here because this mode does not use it.
    EXPECT_TRUE(softColorGen(in, ESCG_TANGENT_SPACE_DIRECTIONAL_LIGHT, nullptr, &col.p));
    EXPECT_NE(tex.p, nullptr);
    EXPECT_NE(col.p, nullptr);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace gles1_soft_gen_test
