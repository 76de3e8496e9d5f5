// The shape builders: counts, layout, boxes, normals, texture coordinates and colours of every
// shape, the segment limits of spheres, the hill plane's heights and normals, and refusals.
#include "MeshTestSupport.h"

#include <cmath>
#include <functional>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace geometry_creator_test {

namespace {

using namespace meshtest;

constexpr u32 Mask = CShapeMeshBuilder::DefaultAttributeMask;
constexpr f32 Pi = 3.14159265f;

// The driver is a fixture member and the meshes are locals of the test bodies, so each mesh is
// released while its driver still exists. The builders get the raw pointer from Driver.get().
class GeometryCreator : public ::testing::Test {
protected:
    boost::intrusive_ptr<CNullDriver> Driver = makeNullDriver();
};

// Every index names a vertex of the buffer, and every buffer is client-only geometry.
void expectSoundBuffer(const IMeshBuffer& buffer, const std::string& shape) {
    const SPrimitiveStream& p = buffer.getPrimitiveStream();
    const std::vector<u32> indices = readIndices(buffer);
    // A fatal assertion in this helper returns from the helper alone, so the calling test goes on
    // with its own checks. The size is compared first, so that the range check below runs over the
    // full index list.
    ASSERT_EQ(indices.size(), p.ElementCount) << shape;
    // EndVertex is exclusive. The cube has EndVertex 24, so its highest allowed index is 23.
    for (u32 i : indices) ASSERT_LT(i, p.EndVertex) << shape;
    EXPECT_EQ(p.FirstVertex, 0u) << shape;
    EXPECT_EQ(p.EndVertex, buffer.getVertexStreams()->getVertexCount()) << shape;
    EXPECT_EQ(p.IndexType, EIT_16BIT) << shape;
    EXPECT_EQ(p.PrimitiveType, EPT_TRIANGLES) << shape;
    EXPECT_EQ(p.IndexBuffer->getUsage(), EBU_CLIENT_ONLY) << shape;
    // A 16-bit index takes two bytes, so the cube's 36 indices need exactly 72 bytes, with no
    // padding or spare room.
    EXPECT_EQ(p.IndexBuffer->getSize(), p.ElementCount * 2) << shape;
    const SVertexStream* position = buffer.getVertexStreams()->getStream(EVA_POSITION);
    EXPECT_EQ(position->Buffer->getUsage(), EBU_CLIENT_ONLY) << shape;
    // The stride spans a whole interleaved vertex, not just the position. A cube with the default
    // mask has 24 vertices of 36 bytes, which gives 864 bytes.
    EXPECT_EQ(position->Buffer->getSize(), position->Stride * p.EndVertex) << shape;
}

TEST_F(GeometryCreator, EveryShapeHasItsCountsAndBox) {
    // Vertices and Indices are totals over the mesh's buffers, while Box is the bounding box of
    // the whole mesh. The builders take different arguments, so each row wraps its call in a
    // function that needs only the driver.
    struct Case {
        std::string Name;
        std::function<boost::intrusive_ptr<CMesh>(IVideoDriver*)> Build;
        u32 Buffers, Vertices, Indices;
        core::aabbox3df Box;
    };
    // The counts follow from the segments. A cylinder with n = 4 has 4n + 1 = 17 vertices and 18n
    // = 72 indices; closing its top adds one centre vertex and 6n = 24 indices. A cone has 2n + 2
    // vertices and 12n indices. The arrow adds an open 4-segment shaft to an 8-segment cone. The
    // closed cylinder's top is shifted by 2, which moves only the box's maximum X, from 1 to 3.
    const std::vector<Case> cases = {
        {"cube", [](IVideoDriver* d) { return CShapeMeshBuilder::buildCube(Mask, d, 2.f); }, 1, 24, 36,
         {-1, -1, -1, 1, 1, 1}},
        {"sphere", [](IVideoDriver* d) { return CShapeMeshBuilder::buildSphere(Mask, d, 3.f, 8, 4); }, 1, 9 * 4 + 2,
         8 * 4 * 6, {-3, -3, -3, 3, 3, 3}},
        {"cylinder", [](IVideoDriver* d) { return CShapeMeshBuilder::buildCylinder(Mask, d, 1.f, 5.f, 4, 0xFF00FF00, false, 0.f); },
         1, 17, 72, {-1, 0, -1, 1, 5, 1}},
        {"closed cylinder", [](IVideoDriver* d) { return CShapeMeshBuilder::buildCylinder(Mask, d, 1.f, 5.f, 4, 0xFF00FF00, true, 2.f); },
         1, 18, 96, {-1, 0, -1, 3, 5, 1}},
        {"cone", [](IVideoDriver* d) { return CShapeMeshBuilder::buildCone(Mask, d, 1.f, 2.f, 4, 1, 2, 0.f); }, 1, 10,
         48, {-1, 0, -1, 1, 2, 1}},
        {"arrow", [](IVideoDriver* d) { return CShapeMeshBuilder::buildArrow(Mask, d, 4, 8, 3.f, 2.f, 0.5f, 1.f, 1, 2); },
         2, 17 + 18, 72 + 96, {-1, 0, -1, 1, 3, 1}},
        {"hill plane", [](IVideoDriver* d) {
             // Tiles of 2 by 1 laid out 3 by 4 span 6 by 4 units around the origin, so the box
             // runs from -3 to 3 in X and from -2 to 2 in Z. The grid has one more vertex than
             // tiles along each axis: 4 * 5 = 20.
             return CShapeMeshBuilder::buildHillPlane(Mask, d, {2.f, 1.f}, {3, 4}, nullptr, nullptr, 0.f, {1.f, 1.f}, {1.f, 1.f});
         }, 1, 20, 72, {-3, 0, -2, 3, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        boost::intrusive_ptr<CMesh> mesh = c.Build(Driver.get());
        ASSERT_TRUE(mesh);
        // This has to be fatal, because the loop below uses the expected count to fetch buffers
        // and dereferences each one.
        ASSERT_EQ(mesh->getMeshBufferCount(), c.Buffers);
        u32 vertices = 0, indices = 0;
        for (u32 b = 0; b < c.Buffers; ++b) {
            boost::intrusive_ptr<IMeshBuffer> buffer = mesh->getMeshBuffer(b);
            expectSoundBuffer(*buffer, c.Name);
            vertices += buffer->getVertexStreams()->getVertexCount();
            indices += buffer->getPrimitiveStream().ElementCount;
            EXPECT_EQ(mesh->getMaterial(b), nullptr);
            EXPECT_EQ(buffer->getReferenceCount(), 2) << "the mesh and this test hold it";
        }
        EXPECT_EQ(vertices, c.Vertices);
        EXPECT_EQ(indices, c.Indices);
        // The corners are compared with a tolerance since round shapes get their extents from
        // computed sines and cosines.
        EXPECT_TRUE(nearVector(mesh->getBoundingBox().MinEdge, c.Box.MinEdge, 1e-4f));
        EXPECT_TRUE(nearVector(mesh->getBoundingBox().MaxEdge, c.Box.MaxEdge, 1e-4f));
    }
}

TEST_F(GeometryCreator, DefaultMaskLaysOutThirtySixByteVertices) {
    boost::intrusive_ptr<CMesh> cube = CShapeMeshBuilder::buildCube(Mask, Driver.get(), 1.f);
    const CVertexStreams& streams = *cube->getMeshBuffer(0)->getVertexStreams();
    EXPECT_EQ(streams.getAttributeMask(), Mask);
    struct Expected {
        u32 Attribute, Offset, Type, Components;
    };
    // Each offset is the sum of the sizes before it: 12 bytes of position, 8 of texture
    // coordinates, 12 of normal and 4 of colour, so 0, 12, 20, 32 and a stride of 36.
    for (const Expected& e : {Expected{EVA_POSITION, 0, EVAVT_FLOAT, 3}, Expected{EVA_TEXCOORD0, 12, EVAVT_FLOAT, 2},
                              Expected{EVA_NORMAL, 20, EVAVT_FLOAT, 3}, Expected{EVA_COLOR0, 32, EVAVT_UBYTE, 4}}) {
        const SVertexStream* s = streams.getStream(e.Attribute);
        // The end pointer stands for an attribute without a stream, so it must be ruled out before
        // s is dereferenced.
        ASSERT_NE(s, streams.getStreamsEnd());
        EXPECT_EQ(s->Offset, e.Offset) << e.Attribute;
        EXPECT_EQ(s->ValueType, e.Type) << e.Attribute;
        EXPECT_EQ(s->ComponentCount, e.Components) << e.Attribute;
        EXPECT_EQ(s->Stride, 36u) << e.Attribute;
    }

    // Position only: 12-byte vertices, and the builders skip what the mask lacks.
    boost::intrusive_ptr<CMesh> bare = CShapeMeshBuilder::buildSphere(1, Driver.get(), 1.f, 4, 4);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getMeshBuffer(0)->getVertexStreams()->getStream(EVA_POSITION)->Stride, 12u);
    // The bounding box is still filled in when normals, texture coordinates and colours are left
    // out.
    EXPECT_FLOAT_EQ(bare->getBoundingBox().MaxEdge.Y, 1.f);
}

TEST_F(GeometryCreator, CubeFacesCarryTheirNormalsAndTextureCorners) {
    boost::intrusive_ptr<CMesh> cube = CShapeMeshBuilder::buildCube(Mask, Driver.get(), 4.f);
    const std::vector<SShapeVertex> v = readVertices(*cube->getMeshBuffer(0));
    const std::vector<u32> idx = readIndices(*cube->getMeshBuffer(0));
    // The faces are listed in the order in which the builder writes them, four vertices each.
    // Faces share no vertices, since a shared corner could hold only one normal and one texture
    // coordinate; hence 24 vertices and not 8.
    const core::vector3df normals[6] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const f32 corners[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    for (u32 f = 0; f < 6; ++f) {
        for (u32 k = 0; k < 4; ++k) {
            const SShapeVertex& x = v[4 * f + k];
            EXPECT_TRUE(nearVector(x.Normal, normals[f])) << "face " << f;
            // Every corner lies on the face's side of the cube, two units out.
            EXPECT_FLOAT_EQ(x.Position.dotProduct(normals[f]), 2.f) << "face " << f;
            EXPECT_EQ(x.U, corners[k][0]);
            EXPECT_EQ(x.V, corners[k][1]);
            EXPECT_EQ(std::vector<u8>(x.Color, x.Color + 4), (std::vector<u8>{255, 255, 255, 255}));
        }
        // Each face is two triangles that share the diagonal from its corner 0 to its corner 2.
        // Face 1 gives 4, 5, 6 and 4, 6, 7.
        EXPECT_EQ(std::vector<u32>(idx.begin() + 6 * f, idx.begin() + 6 * f + 6),
                  (std::vector<u32>{4 * f, 4 * f + 1, 4 * f + 2, 4 * f, 4 * f + 2, 4 * f + 3}));
    }
    // Vertices 0 and 2 are the opposite ends of that diagonal on the face at Z = -2, which pins
    // down where the corner order starts.
    EXPECT_TRUE(nearVector(v[0].Position, {-2, -2, -2}));
    EXPECT_TRUE(nearVector(v[2].Position, {2, 2, -2}));
}

TEST_F(GeometryCreator, SphereSegmentCountsAreKeptInRange) {
    struct Case {
        u32 Around, PoleToPole, X, Y;
    };
    // Counts below 2 are raised to 2, and large ones are cut until (X + 1) * Y + 2 is at most
    // 32768. The larger count gives way first: 300 x 200 becomes 162 x 200, as 163 * 200 + 2 =
    // 32602 fits and 164 * 200 + 2 = 32802 does not. When the counts are equal, the pole-to-pole
    // one gives way. If the reduced count reaches 2, the other is cut as well. The rows with
    // 0xFFFFFFFF matter because adding 1 to it wraps to 0 in 32 bits, which would slip past a
    // limit computed on the plain product.
    for (const Case& c : {Case{1, 1, 2, 2}, Case{0, 5, 2, 5}, Case{300, 200, 162, 200}, Case{200, 300, 200, 163},
                          Case{182, 181, 180, 181}, Case{100, 100, 100, 100}, Case{0xFFFFFFFF, 0xFFFFFFFE, 2, 10922},
                          Case{0xFFFFFFFF, 0xFFFFFFFF, 16382, 2}, Case{40000, 3, 10921, 3}}) {
        boost::intrusive_ptr<CMesh> sphere = CShapeMeshBuilder::buildSphere(Mask, Driver.get(), 1.f, c.Around, c.PoleToPole);
        ASSERT_TRUE(sphere);
        const IMeshBuffer& b = *sphere->getMeshBuffer(0);
        EXPECT_EQ(b.getVertexStreams()->getVertexCount(), (c.X + 1) * c.Y + 2) << c.Around << " x " << c.PoleToPole;
        // The Y - 1 bands between rings take 6X indices each and the two caps 3X each, which adds
        // up to 6XY.
        EXPECT_EQ(b.getPrimitiveStream().ElementCount, c.X * c.Y * 6) << c.Around << " x " << c.PoleToPole;
    }
    boost::intrusive_ptr<CMesh> smallest = CShapeMeshBuilder::buildSphere(Mask, Driver.get(), 1.f, 1, 1);
    expectSoundBuffer(*smallest->getMeshBuffer(0), "2 x 2 sphere");
}

TEST_F(GeometryCreator, SphereRingsSitOnTheSurfaceWithASeamVertex) {
    // Each ring stores x + 1 vertices, so ring r starts at r * pitch and its last vertex repeats
    // the first one's place.
    const u32 x = 12, y = 6, pitch = x + 1;
    boost::intrusive_ptr<CMesh> sphere = CShapeMeshBuilder::buildSphere(Mask, Driver.get(), 2.f, x, y);
    const IMeshBuffer& b = *sphere->getMeshBuffer(0);
    expectSoundBuffer(b, "sphere");
    const std::vector<SShapeVertex> v = readVertices(b);
    for (u32 r = 0; r < y; ++r) {
        const SShapeVertex& first = v[r * pitch];
        const SShapeVertex& seam = v[r * pitch + x];
        EXPECT_TRUE(nearVector(seam.Position, first.Position)) << "ring " << r;
        EXPECT_TRUE(nearVector(seam.Normal, first.Normal)) << "ring " << r;
        // The seam vertex differs from the first only in U. Without it the last segment would run
        // from 11/12 back to 0 and squeeze the whole texture, mirrored, into one segment.
        EXPECT_EQ(seam.U, 1.f) << "ring " << r;
        EXPECT_NEAR(first.U, 0.f, 1e-4f) << "ring " << r;
        EXPECT_NEAR(first.V, (r + 1) / static_cast<f32>(y), 1e-5f) << "ring " << r;
        for (u32 c = 0; c < x; ++c) {
            const SShapeVertex& p = v[r * pitch + c];
            EXPECT_NEAR(p.Position.getLength(), 2.f, 1e-4f);
            // The radius is 2, so half the position is the unit normal.
            EXPECT_TRUE(nearVector(p.Normal, p.Position * 0.5f, 1e-4f)) << "normals point outwards";
            EXPECT_NEAR(p.U, c / static_cast<f32>(x), 1e-4f) << "u goes once around, ring " << r << " segment " << c;
            EXPECT_EQ(std::vector<u8>(p.Color, p.Color + 4), (std::vector<u8>{0xFF, 0xFF, 0xFF, 0x64}));
        }
    }
    // The first ring lies one step below the top pole.
    EXPECT_NEAR(v[0].Position.Y, 2.f * std::cos(Pi / y), 1e-4f);
    // The poles come after all the rings: with 13 vertices in each of 6 rings, the top is vertex
    // 78 and the bottom 79.
    const SShapeVertex& top = v[pitch * y];
    const SShapeVertex& bottom = v[pitch * y + 1];
    EXPECT_TRUE(nearVector(top.Position, {0, 2, 0}));
    EXPECT_TRUE(nearVector(top.Normal, {0, 1, 0}));
    EXPECT_EQ(top.U, 0.5f);
    EXPECT_EQ(top.V, 0.f);
    EXPECT_TRUE(nearVector(bottom.Position, {0, -2, 0}));
    EXPECT_TRUE(nearVector(bottom.Normal, {0, -1, 0}));
    EXPECT_EQ(bottom.V, 1.f);
    // The top cap fans from the top pole.
    const std::vector<u32> idx = readIndices(b);
    // The cap indices follow the bands, 6 * 12 * 5 = 360 indices in. Each segment then writes one
    // top and one bottom triangle in turn, here 78, 1, 0 and 65, 66, 79. The two go round in
    // opposite directions because the caps face opposite ways.
    const u32 caps = 6 * x * (y - 1);
    EXPECT_EQ((std::vector<u32>(idx.begin() + caps, idx.begin() + caps + 6)),
              (std::vector<u32>{pitch * y, 1, 0, (y - 1) * pitch, (y - 1) * pitch + 1, pitch * y + 1}));
}

TEST_F(GeometryCreator, CylinderHullCapsAndColours) {
    const u32 n = 6;
    for (bool closeTop : {false, true}) {
        SCOPED_TRACE(closeTop ? "closed" : "open");
        boost::intrusive_ptr<CMesh> mesh =
            CShapeMeshBuilder::buildCylinder(Mask, Driver.get(), 2.f, 3.f, n, 0x80402010, closeTop, 0.f);
        const IMeshBuffer& b = *mesh->getMeshBuffer(0);
        expectSoundBuffer(b, "cylinder");
        // The hull has 2n steps around, each with a bottom and a top vertex, hence 4n. The fans
        // reuse these ring vertices and add just a centre each. The 2n hull quads take 12n indices
        // and each fan 6n.
        EXPECT_EQ(b.getVertexStreams()->getVertexCount(), closeTop ? 4 * n + 2 : 4 * n + 1);
        EXPECT_EQ(b.getPrimitiveStream().ElementCount, closeTop ? 24 * n : 18 * n);
        const std::vector<SShapeVertex> v = readVertices(b);
        const std::vector<u32> idx = readIndices(b);
        for (u32 i = 0; i < 4 * n; ++i) {
            // Bottom and top vertices alternate, so even numbers lie at height 0 and odd ones at
            // the full height.
            EXPECT_EQ(v[i].Position.Y, i % 2 ? 3.f : 0.f) << i;
            EXPECT_NEAR(std::hypot(v[i].Position.X, v[i].Position.Z), 2.f, 1e-5f) << i;
            EXPECT_EQ(v[i].V, i % 2 ? 1.f : 0.f) << i;
            // The integer division gives both vertices of a pair the same U. There is no seam
            // vertex here, so U ends at 11/12 for n = 6 and does not reach 1.
            EXPECT_NEAR(v[i].U, (i / 2) / (2.f * n), 1e-5f) << i;
            EXPECT_EQ(std::vector<u8>(v[i].Color, v[i].Color + 4), (std::vector<u8>{0x10, 0x20, 0x40, 0x80}))
                << "least significant byte first";
        }
        // The bottom fan uses vertex 4n, the bottom centre.
        for (u32 t = 12 * n; t < 18 * n; t += 3) EXPECT_EQ(idx[t], 4 * n);
        EXPECT_TRUE(nearVector(v[4 * n].Position, {0, 0, 0}));
        EXPECT_TRUE(nearVector(v[4 * n].Normal, {0, -1, 0}));
        if (closeTop) {
            // The top fan has its centre in second place where the bottom fan has it first.
            for (u32 t = 18 * n; t < 24 * n; t += 3) EXPECT_EQ(idx[t + 1], 4 * n + 1);
            EXPECT_TRUE(nearVector(v[4 * n + 1].Position, {0, 3, 0}));
        }
    }
    boost::intrusive_ptr<CMesh> oblique = CShapeMeshBuilder::buildCylinder(Mask, Driver.get(), 1.f, 1.f, 4, 0, true, 5.f);
    const std::vector<SShapeVertex> v = readVertices(*oblique->getMeshBuffer(0));
    // Vertex 1 is the top partner of vertex 0: it starts at X = 1 and moves by 5 to 6. Vertex 17 =
    // 4n + 1 is the top centre, which moves from 0 to 5.
    EXPECT_TRUE(nearVector(v[1].Position, {6, 1, 0})) << "the top ring shifts along X";
    EXPECT_TRUE(nearVector(v[17].Position, {5, 1, 0}));
}

TEST_F(GeometryCreator, ConeAndArrowHeads) {
    const u32 n = 5;
    boost::intrusive_ptr<CMesh> cone =
        CShapeMeshBuilder::buildCone(Mask, Driver.get(), 1.f, 2.f, n, 0xFF0000FF, 0xFFFF0000, 0.5f);
    const std::vector<SShapeVertex> v = readVertices(*cone->getMeshBuffer(0));
    const std::vector<u32> idx = readIndices(*cone->getMeshBuffer(0));
    // The 2n base ring vertices come first, then the apex at 2n and the base centre at 2n + 1.
    ASSERT_EQ(v.size(), 2 * n + 2);
    EXPECT_TRUE(nearVector(v[2 * n].Position, {0.5f, 2, 0})) << "apex";
    EXPECT_EQ(std::vector<u8>(v[2 * n].Color, v[2 * n].Color + 4), (std::vector<u8>{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(std::vector<u8>(v[2 * n + 1].Color, v[2 * n + 1].Color + 4), (std::vector<u8>{0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(v[0].U, 0.f) << "no texture coordinates written: cleared";
    for (u32 i = 0; i < 2 * n; ++i) EXPECT_NEAR(v[i].Position.getLength(), 1.f, 1e-5f);
    // The first 2n triangles are the sides and the next 2n the base, so with n = 5 the base starts
    // at index 30.
    for (u32 t = 0; t < 2 * n; ++t) EXPECT_EQ(idx[3 * t + 1], 2 * n) << "side triangles meet at the apex";
    for (u32 t = 2 * n; t < 4 * n; ++t) EXPECT_EQ(idx[3 * t], 2 * n + 1) << "base triangles meet at the centre";

    boost::intrusive_ptr<CMesh> arrow = CShapeMeshBuilder::buildArrow(Mask, Driver.get(), 4, n, 3.f, 2.f, 0.2f, 0.5f,
                                                                      0xFF0000FF, 0xFF00FF00);
    ASSERT_EQ(arrow->getMeshBufferCount(), 2u);
    // Buffer 0 is the shaft and buffer 1 the head, a cone raised by the shaft's height of 2. It
    // keeps the cone's vertex order, so 2n is again the apex.
    const std::vector<SShapeVertex> head = readVertices(*arrow->getMeshBuffer(1));
    EXPECT_TRUE(nearVector(head[2 * n].Position, {0, 3, 0})) << "the head's apex at the full height";
    EXPECT_TRUE(nearVector(head[2 * n + 1].Position, {0, 2, 0})) << "the head's base on top of the shaft";
    EXPECT_EQ(std::vector<u8>(head[2 * n + 1].Color, head[2 * n + 1].Color + 4),
              (std::vector<u8>{0xFF, 0, 0, 0xFF})) << "the base takes the shaft colour";
    EXPECT_FLOAT_EQ(arrow->getBoundingBox().MaxEdge.Y, 3.f);
}

TEST_F(GeometryCreator, HillPlaneHeightsTexturesAndNormals) {
    // Flat: y = 0 everywhere, normals (0, -1, 0).
    boost::intrusive_ptr<CMesh> flat = CShapeMeshBuilder::buildHillPlane(Mask, Driver.get(), {1.f, 2.f}, {4, 2}, nullptr,
                                                                          nullptr, 0.f, {1.f, 1.f}, {2.f, 4.f});
    const std::vector<SShapeVertex> v = readVertices(*flat->getMeshBuffer(0));
    // A grid of 4 by 2 tiles has 5 * 3 vertices.
    ASSERT_EQ(v.size(), 15u);
    for (const SShapeVertex& x : v) {
        EXPECT_EQ(x.Position.Y, 0.f);
        EXPECT_TRUE(nearVector(x.Normal, {0, -1, 0}));
        EXPECT_EQ(std::vector<u8>(x.Color, x.Color + 4), (std::vector<u8>{255, 255, 255, 255}));
    }
    // Vertex x * (H + 1) + z sits at (x - 2, 0, 2z - 2) with texture (x / 2, 1 - 2z).
    EXPECT_TRUE(nearVector(v[0].Position, {-2, 0, -2}));
    // This is x = 3, z = 1. The texture repeats 2 and 4 times over 4 and 2 tiles, so one tile
    // covers 0.5 in U and 2 in V, giving 1.5 and 1 - 2 = -1.
    EXPECT_TRUE(nearVector(v[3 * 3 + 1].Position, {1, 0, 0}));
    EXPECT_FLOAT_EQ(v[3 * 3 + 1].U, 1.5f);
    EXPECT_FLOAT_EQ(v[3 * 3 + 1].V, -1.f);
    const std::vector<u32> idx = readIndices(*flat->getMeshBuffer(0));
    // Vertices run along Z first, so the first tile has corners 0 and 1 in one column and 3 and 4
    // in the next. Its triangles share the diagonal from 1 to 3.
    EXPECT_EQ((std::vector<u32>(idx.begin(), idx.begin() + 6)), (std::vector<u32>{0, 1, 3, 1, 4, 3}));

    // Hills: y = sin(hx (sx - cx) pi / cx) cos(hz (sz - cz) pi / cz) height; a count below 0.01 is 1.
    for (f32 count : {0.005f, 1.f}) {
        boost::intrusive_ptr<CMesh> hills = CShapeMeshBuilder::buildHillPlane(
            Mask, Driver.get(), {1.f, 1.f}, {8, 8}, nullptr, nullptr, 2.f, {count, count}, {1.f, 1.f});
        const std::vector<SShapeVertex> h = readVertices(*hills->getMeshBuffer(0));
        const SShapeVertex& p = h[6 * 9 + 4]; // sx = 6, sz = 4
        // With 8 tiles the centre is 4, so sx = 6 gives sin(pi / 2) * cos(0) * 2 = 2. Both counts
        // must give the same height, as 0.005 is treated as 1.
        EXPECT_NEAR(p.Position.Y, std::sin(2.f * Pi / 4.f) * std::cos(0.f) * 2.f, 1e-5f) << count;
        // Here sx = 2 and sz = 0: sine and cosine are both -1, so the height is again 2. This
        // catches a lost sign in either factor.
        EXPECT_NEAR(h[2 * 9 + 0].Position.Y, std::sin(-2.f * Pi / 4.f) * std::cos(-Pi) * 2.f, 1e-5f) << count;
        EXPECT_NEAR(p.Normal.getLength(), 1.f, 1e-5f);
        EXPECT_LT(p.Normal.Y, 0.f) << "the plane's normals face down";
    }
}

TEST_F(GeometryCreator, RefusesShapesItCannotIndex) {
    EXPECT_FALSE(CShapeMeshBuilder::buildCylinder(Mask, Driver.get(), 1.f, 1.f, 0, 0, true, 0.f));
    EXPECT_FALSE(CShapeMeshBuilder::buildCone(Mask, Driver.get(), 1.f, 1.f, 0, 0, 0, 0.f));
    // A closed cylinder needs 4 * 20000 + 2 = 80002 vertices, above the 65536 that 16-bit indices
    // can name.
    EXPECT_FALSE(CShapeMeshBuilder::buildCylinder(Mask, Driver.get(), 1.f, 1.f, 20000, 0, true, 0.f))
        << "more vertices than 16-bit indices reach";
    EXPECT_FALSE(CShapeMeshBuilder::buildHillPlane(Mask, Driver.get(), {1.f, 1.f}, {0, 4}, nullptr, nullptr, 0.f,
                                                   {1.f, 1.f}, {1.f, 1.f}));
    // 301 * 301 = 90601 vertices is too many; the 255 by 255 grid below reaches exactly 65536,
    // with 65535 as its last index.
    EXPECT_FALSE(CShapeMeshBuilder::buildHillPlane(Mask, Driver.get(), {1.f, 1.f}, {300, 300}, nullptr, nullptr, 0.f,
                                                   {1.f, 1.f}, {1.f, 1.f}));
    EXPECT_TRUE(CShapeMeshBuilder::buildHillPlane(Mask, Driver.get(), {1.f, 1.f}, {255, 255}, nullptr, nullptr, 0.f,
                                                  {1.f, 1.f}, {1.f, 1.f}))
        << "256 x 256 vertices are the most 16-bit indices reach";
    EXPECT_FALSE(CShapeMeshBuilder::buildCube(Mask, nullptr, 1.f)) << "no driver, no buffers";
    EXPECT_FALSE(CShapeMeshBuilder::buildTerrain(Mask, Driver.get(), nullptr, nullptr, {1.f, 1.f}, 1.f, {1, 1}));
}

} // namespace

}  // namespace geometry_creator_test
