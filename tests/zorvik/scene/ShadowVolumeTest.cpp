// Shadow volumes: which lights cast, volume construction on small closed and open meshes per light
// type and method (side quads, silhouettes, caps), extrusion clipping, refused buffers, the
// registration for both shadow passes and the "STSV" dump.
#include "ShadowVolumeTestSupport.h"

#include "IWriteFile.h"
#include "os.h"

#include <set>

namespace shadowtest {
// Everything below stays inside this file when unity builds join test files.
namespace shadow_volume_test {
namespace {

using rendertest::adopt;
using rendertest::CTestMesh;

// The tests build small meshes and lights by hand, hang a shadow node under a parent, let it build
// its volumes and compare index and vertex counts with numbers worked out from the geometry.
// Lights live on the driver and pile up, so tests that loop over cases clear them before adding
// the next one. One volume record results per casting light and accepted mesh buffer, and within
// it near and extruded vertices alternate, near ones at even indices. The dump tests further down
// write those volumes to a temporary file and parse the bytes back.
class ShadowVolumeTest : public rendertest::SceneFixture {
protected:
    // The parent is made on first use and shared by later shadows of the same test. After drop()
    // the parent's reference is what keeps the node alive, so the returned pointer must not be
    // used after remove(). The infinity value is the distance over which vertices are extruded.
    CShadowVolumeSceneNode* addShadow(const boost::intrusive_ptr<IMesh>& mesh, u8 method, f32 infinity = 100.f) {
        if (!Parent) Parent = addNode("parent");
        auto* node = new CShadowVolumeSceneNode(Driver.get(), mesh.get(), -1, method, infinity);
        Parent->addChild(node);
        node->drop();
        return node;
    }
    boost::intrusive_ptr<CTestMesh> meshOf(std::initializer_list<boost::intrusive_ptr<IMeshBuffer>> buffers) {
        auto mesh = adopt(new CTestMesh());
        for (const auto& b : buffers) mesh->add(b, solidMaterial());
        return mesh;
    }
    // A directional light takes its direction from the third axis of its matrix, elements 8 to 10,
    // and the other types take their place from the translation. All three elements are written
    // even for a zero vector, which is how the case of a light without direction is made.
    boost::intrusive_ptr<CLight> addLight(u16 type, const core::vector3df& where, f32 radius = 1000.f,
                                          bool castShadows = true) {
        auto light = CLight::allocate();
        light->Type = type;
        light->Radius = radius;
        light->CastShadows = castShadows ? 1 : 0;
        core::matrix4& m = *light->Transformation;
        if (type == ELT_DIRECTIONAL) {
            m[8] = where.X;
            m[9] = where.Y;
            m[10] = where.Z;
        } else {
            m.setTranslation(where);
        }
        Driver->addDynamicLight(light);
        return light;
    }
    // A failed ASSERT here leaves just this helper, and the calling test goes on.
    static void expectWellFormed(const SShadowVolume& v) {
        ASSERT_TRUE(v.Streams);
        EXPECT_EQ(v.Streams->getVertexCount(), v.VertexCount);
        EXPECT_EQ(v.Primitives.ElementCount, v.IndexCount);
        EXPECT_EQ(v.Primitives.IndexType, EIT_16BIT);
        // The index storage may be longer than the part in use, so the loop below stops at
        // IndexCount rather than at the size of the array.
        EXPECT_LE(v.IndexCount, v.Indices.size());
        for (u32 i = 0; i < v.IndexCount; ++i) EXPECT_LT(v.Indices[i], v.VertexCount);
        if (v.IndexCount) EXPECT_LE(v.RangeEnd, v.VertexCount);
    }

    rendertest::RenderNode* Parent = nullptr;
};

// The counts follow from a light that sees three cube faces, which are 6 triangles. Every lit edge
// gives 6 * 3 quads of 6 indices, 108. The silhouette has 6 edges, 36 indices. Depth fail adds 36
// cap indices, making 144 and 72. With separate corners per face and no welding, faces share no
// edges, so each lit face keeps its own 4 border edges: 12 * 6 = 72.
TEST_F(ShadowVolumeTest, BuildsSideQuadsSilhouettesAndCapsOfACube) {
    struct Case {
        const char* Name;
        bool SharedCorners;
        u8 Method;
        u16 LightType;
        core::vector3df Light;
        u32 Indices;
    };
    const core::vector3df corner(3.f, 4.f, 5.f), direction(1.f, 2.f, 3.f);
    const Case cases[] = {
        {"every lit edge", true, 0x10, ELT_POINT, corner, 108},
        {"silhouette", true, 0x40, ELT_POINT, corner, 36},
        {"every lit edge, depth fail", true, 0x20, ELT_POINT, corner, 144},
        {"silhouette, depth fail", true, 0x80, ELT_POINT, corner, 72},
        {"welded face corners", false, 0x04, ELT_POINT, corner, 36},
        {"unwelded face corners", false, 0x40, ELT_POINT, corner, 72},
        {"welded face corners, depth fail", false, 0x08, ELT_POINT, corner, 72},
        {"spot light", true, 0x40, ELT_SPOT, corner, 36},
        {"directional, every lit edge", true, 0x10, ELT_DIRECTIONAL, direction, 108},
        {"directional, silhouette", true, 0x40, ELT_DIRECTIONAL, direction, 36},
        {"directional, silhouette, depth fail", true, 0x80, ELT_DIRECTIONAL, direction, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without this the light of the previous case would still cast and the volume count would
        // not be 1.
        Driver->deleteAllDynamicLights();
        addLight(c.LightType, c.Light);
        CShadowVolumeSceneNode* node = addShadow(meshOf({makeCubeBuffer(Driver.get(), c.SharedCorners)}), c.Method);
        node->updateShadowVolumes();
        ASSERT_EQ(node->getVolumeCount(), 1u);
        // Refers to a record inside the node, so it may be used only until remove() at the end of
        // the loop body.
        const SShadowVolume& v = node->getVolume(0);
        EXPECT_EQ(v.IndexCount, c.Indices);
        // Each mesh vertex is stored twice, near and extruded: 8 shared corners give 16, 24 face
        // corners give 48.
        EXPECT_EQ(v.VertexCount, c.SharedCorners ? 16u : 48u);
        expectWellFormed(v);
        // Only some methods build an edge table; where there is one it covers all 12 triangles of
        // the cube, lit or not.
        if (node->usesEdgeTable()) {
            ASSERT_TRUE(v.EdgeMesh);
            EXPECT_EQ(v.EdgeMesh->TriangleCount, 12u);
        }
        // Side quads join a near vertex to its own extrusion.
        const u32 caps = node->isDepthFail() ? 36u : 0u;
        // Caps come first in the index list, so the quads start behind them. In each group of six,
        // entries 0 and 1 are the near and far copy of one edge end, and entries 2 and 5 those of
        // the other, for example 4, 5, 6, ..., 7.
        for (u32 i = caps; i + 5 < v.IndexCount; i += 6) {
            EXPECT_EQ(v.Indices[i] % 2, 0);
            EXPECT_EQ(v.Indices[i + 1], v.Indices[i] + 1);
            EXPECT_EQ(v.Indices[i + 5], v.Indices[i + 2] + 1);
        }
        node->remove();
    }
}

// The light sits on the Z axis above the cube, so every extruded vertex ends far down on -Z. From
// the corner (1, 1, 1) the ray runs along (1, 1, -9), and 100 units along it reach about z =
// -97.8, well under the limit of -50.
TEST_F(ShadowVolumeTest, ExtrudesAwayFromTheLight) {
    addLight(ELT_POINT, core::vector3df(0.f, 0.f, 10.f));
    CShadowVolumeSceneNode* pass = addShadow(meshOf({makeCubeBuffer(Driver.get(), true)}), 0x40, 100.f);
    CShadowVolumeSceneNode* fail = addShadow(meshOf({makeCubeBuffer(Driver.get(), true)}), 0x80, 100.f);
    pass->updateShadowVolumes();
    fail->updateShadowVolumes();
    const core::vector3df light(0.f, 0.f, 10.f);
    for (CShadowVolumeSceneNode* node : {pass, fail}) {
        SCOPED_TRACE(node->isDepthFail() ? "depth fail" : "depth pass");
        const SShadowVolume& v = node->getVolume(0);
        // Keeps the loop below from passing merely because there is nothing to check.
        ASSERT_GT(v.IndexCount, 0u);
        for (u32 i = 0; i < v.IndexCount; ++i) {
            const u16 k = v.Indices[i];
            // Even indices are near vertices; an odd k has its near partner at k - 1.
            if (k % 2 == 0) continue;
            const core::vector3df nearV = v.Vertices[k - 1], farV = v.Vertices[k];
            // Further from the light along the ray from it.
            EXPECT_GT(farV.getDistanceFromSQ(light), nearV.getDistanceFromSQ(light));
            EXPECT_LT(farV.Z, -50.f);
        }
    }
    // Depth fail: cap vertices moved away from the light.
    const SShadowVolume& v = fail->getVolume(0);
    // Both nodes were given identically built cubes, so one index names the same cube vertex in
    // either, and the depth-pass node supplies the position to compare with.
    const core::vector3df cap = v.Vertices[v.Indices[0]];
    EXPECT_GT(cap.getDistanceFromSQ(light), pass->getVolume(0).Vertices[v.Indices[0]].getDistanceFromSQ(light));
}

// Calls extrudeVertex directly, so neither a mesh nor a light on the driver is needed. From the
// origin, with the light at z = 10, the segment runs down -Z for 100 units. A clip plane is a
// normal and a distance d, holding the points p with normal * p + d = 0.
TEST_F(ShadowVolumeTest, ClipPlanesShortenTheExtrusion) {
    CShadowVolumeSceneNode* node = addShadow(nullptr, 0x20, 100.f);
    const core::vector3df x(0.f, 0.f, 0.f), light(0.f, 0.f, 10.f);
    EXPECT_NEAR(node->extrudeVertex(x, light, ELT_POINT, true).Z, -100.f, 1e-4f);
    node->getClipPlanes().push_back({core::vector3df(1.f, 0.f, 0.f), 3.f}); // parallel: no effect
    EXPECT_NEAR(node->extrudeVertex(x, light, ELT_POINT, true).Z, -100.f, 1e-4f);
    // The parallel plane stays in the list, so this also checks that it does not disturb a plane
    // that does cut the segment.
    node->getClipPlanes().push_back({core::vector3df(0.f, 0.f, 1.f), 5.f}); // z = -5
    const core::vector3df e = node->extrudeVertex(x, light, ELT_POINT, true);
    EXPECT_NEAR(e.Z, -5.f, 1e-4f);
    EXPECT_NEAR(e.X, 0.f, 1e-6f);
    // A plane beyond the end of the segment does not lengthen it.
    node->getClipPlanes().clear();
    // This plane lies at z = -500, past the end of the segment at z = -100.
    node->getClipPlanes().push_back({core::vector3df(0.f, 0.f, 1.f), 500.f});
    EXPECT_NEAR(node->extrudeVertex(x, light, ELT_POINT, true).Z, -100.f, 1e-4f);
}

// An edge with a single triangle has no neighbour to cancel it and counts as silhouette when that
// triangle is lit: 3 edges * 6 indices = 18. The winding 0, 1, 2 makes the triangle face +Z, so a
// light at z = 5 is in front of it and one at z = -5 behind.
TEST_F(ShadowVolumeTest, OpenMeshesUseTheirBoundaryEdges) {
    const std::vector<Vec3> triangle = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
    struct Case {
        const char* Name;
        core::vector3df Light;
        u32 Indices;
    };
    const Case cases[] = {
        {"facing", core::vector3df(0.2f, 0.2f, 5.f), 18},
        {"facing away", core::vector3df(0.2f, 0.2f, -5.f), 0},
        // In the triangle's plane: the facing test is >= 0.
        {"edge on", core::vector3df(5.f, 5.f, 0.f), 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Driver->deleteAllDynamicLights();
        addLight(ELT_POINT, c.Light);
        CShadowVolumeSceneNode* node = addShadow(meshOf({makeIndexedBuffer(Driver.get(), triangle, {0, 1, 2})}), 0x40);
        node->updateShadowVolumes();
        // A triangle facing away still gets a volume record, one with no indices, so the count
        // alone does not tell whether anything will be drawn.
        ASSERT_EQ(node->getVolumeCount(), 1u);
        EXPECT_EQ(node->getVolume(0).IndexCount, c.Indices);
        node->remove();
    }
}

// The two buffers differ in vertex count, 8 * 2 = 16 and 24 * 2 = 48, which makes the order
// visible: lights outside and buffers inside give 16, 48, 16, 48, while the other nesting would
// give 16, 16, 48, 48.
TEST_F(ShadowVolumeTest, OrdersVolumesByLightThenBuffer) {
    addLight(ELT_POINT, core::vector3df(3.f, 4.f, 5.f));
    addLight(ELT_POINT, core::vector3df(-3.f, 4.f, 5.f));
    CShadowVolumeSceneNode* node =
        addShadow(meshOf({makeCubeBuffer(Driver.get(), true), makeCubeBuffer(Driver.get(), false)}), 0x10);
    node->updateShadowVolumes();
    ASSERT_EQ(node->getVolumeCount(), 4u);
    const u32 expected[4] = {16, 48, 16, 48};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(node->getVolume(i).VertexCount, expected[i]);
    // Records are reused: a rebuild with one light leaves two in use.
    Driver->deleteAllDynamicLights();
    addLight(ELT_POINT, core::vector3df(3.f, 4.f, 5.f));
    node->updateShadowVolumes();
    EXPECT_EQ(node->getVolumeCount(), 2u);
}

// The distance limit is twice the radius, with equality allowed: at distance 4 a radius of 2
// reaches exactly 4 and casts, while 1.99 reaches 3.98 and does not. A directional light casts
// whatever its radius and its CastShadows flag say, as long as it has a direction.
TEST_F(ShadowVolumeTest, ChoosesTheLightsThatCast) {
    struct Case {
        const char* Name;
        u16 Type;
        core::vector3df Where;
        f32 Radius;
        bool Cast;
        u32 Volumes;
    };
    const Case cases[] = {
        {"point at twice its radius", ELT_POINT, core::vector3df(0.f, 0.f, 4.f), 2.f, true, 1},
        {"point beyond twice its radius", ELT_POINT, core::vector3df(0.f, 0.f, 4.f), 1.99f, true, 0},
        {"point not casting", ELT_POINT, core::vector3df(0.f, 0.f, 4.f), 100.f, false, 0},
        {"spot", ELT_SPOT, core::vector3df(0.f, 0.f, 4.f), 100.f, true, 1},
        {"point at the parent's origin", ELT_POINT, core::vector3df(0.f, 0.f, 0.f), 100.f, true, 0},
        {"directional not casting", ELT_DIRECTIONAL, core::vector3df(0.f, 0.f, 1.f), 0.f, false, 1},
        {"directional of no direction", ELT_DIRECTIONAL, core::vector3df(0.f, 0.f, 0.f), 0.f, true, 0},
        {"ambient", ELT_AMBIENT, core::vector3df(0.f, 0.f, 4.f), 100.f, true, 0},
    };
    // One node serves all cases, so each update must also discard what the case before left; the
    // second case expects 0 right after a case with 1.
    CShadowVolumeSceneNode* node = addShadow(meshOf({makeCubeBuffer(Driver.get(), true)}), 0x10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Driver->deleteAllDynamicLights();
        addLight(c.Type, c.Where, c.Radius, c.Cast);
        node->updateShadowVolumes();
        EXPECT_EQ(node->getVolumeCount(), c.Volumes);
    }
    // The node's own lights replace the driver's.
    auto own = CLight::allocate();
    own->Transformation->setTranslation(core::vector3df(5.f, 0.f, 0.f));
    node->getLights().push_back(own);
    node->updateShadowVolumes();
    EXPECT_EQ(node->getVolumeCount(), 1u);
}

// Depth fail moves cap vertices away from the light. If a second build started from vertices
// already moved, they would drift a little further each time, so two builds in a row have to agree
// exactly.
TEST_F(ShadowVolumeTest, StaticDepthFailRebuildLeavesVerticesInPlace) {
    addLight(ELT_POINT, core::vector3df(3.f, 4.f, 5.f));
    for (u8 method : {0x02, 0x08}) {
        SCOPED_TRACE(static_cast<int>(method));
        CShadowVolumeSceneNode* node = addShadow(meshOf({makeCubeBuffer(Driver.get(), true)}), method);
        node->updateShadowVolumes();
        // Taken as a copy, because the rebuild writes into the same record.
        const auto first = node->getVolume(0).Vertices;
        const u32 count = node->getVolume(0).IndexCount;
        node->updateShadowVolumes();
        EXPECT_EQ(node->getVolume(0).IndexCount, count);
        for (u32 i = 0; i < first.size(); ++i) EXPECT_EQ(node->getVolume(0).Vertices[i], first[i]) << i;
        node->remove();
    }
}

// Near and extruded copies double the vertex count, so 32768 vertices would need 65536, one more
// than a 16-bit number can hold, while 32767 need 65534 and pass. A refused buffer yields no
// volume and one of the messages in the table.
TEST_F(ShadowVolumeTest, RefusesBuffersItCannotIndex) {
    addLight(ELT_POINT, core::vector3df(0.f, 0.f, 5.f));
    std::vector<Vec3> many(32768, Vec3{0.f, 0.f, 0.f});
    // Moves two of the otherwise identical points away, so that the triangle 0, 1, 2 has an area
    // and faces the light on +Z.
    many[1] = {1.f, 0.f, 0.f};
    many[2] = {0.f, 1.f, 0.f};
    struct Case {
        const char* Name;
        boost::intrusive_ptr<IMeshBuffer> Buffer;
        const char* Log;
    };
    const Case cases[] = {
        {"32768 vertices", makeIndexedBuffer(Driver.get(), many, {0, 1, 2}),
         "Shadow volume: a mesh buffer of 32768 vertices cannot be shadowed (16-bit indices)."},
        {"index past the vertices",
         makeIndexedBuffer(Driver.get(), {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}}, {0, 1, 3}),
         "Shadow volume: a mesh buffer index lies past its vertices."},
        {"no indices", makeTriangleBuffer(Driver.get()),
         "Shadow volume: the mesh buffer has no readable 16-bit triangle list."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The refusal has to work both for the method that takes every lit edge and for the
        // silhouette method.
        for (u8 method : {0x10, 0x40}) {
            CShadowVolumeSceneNode* node = addShadow(meshOf({c.Buffer}), method);
            // Both methods log the same text, so the log must be seen to grow; otherwise the line
            // of the previous round would satisfy the comparison.
            const size_t before = Logger.lines().size();
            node->updateShadowVolumes();
            EXPECT_EQ(node->getVolumeCount(), 0u);
            ASSERT_GT(Logger.lines().size(), before);
            EXPECT_EQ(Logger.lines().back().text, c.Log);
            node->remove();
        }
    }
    // 32767 vertices still work.
    many.pop_back();
    CShadowVolumeSceneNode* node = addShadow(meshOf({makeIndexedBuffer(Driver.get(), many, {0, 1, 2})}), 0x10);
    node->updateShadowVolumes();
    EXPECT_EQ(node->getVolumeCount(), 1u);
    // One lit triangle gives 3 quads of 6 indices; the unused vertices add none.
    EXPECT_EQ(node->getVolume(0).IndexCount, 18u);
}

TEST_F(ShadowVolumeTest, WarnsAboutEdgesOfMoreThanTwoTriangles) {
    // Three triangles on the edge 0-1.
    const std::vector<Vec3> p = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, -1.f, 0.f}, {0.f, 0.f, 1.f}};
    // An edge has room for two triangles. The third one on 0-1 is still counted in the table's
    // TriangleCount, but the edge keeps triangles 0 and 1 and the warning is logged.
    SShadowEdgeMesh table(makeIndexedBuffer(Driver.get(), p, {0, 1, 2, 1, 0, 3, 0, 1, 4}));
    ASSERT_TRUE(table.build(false));
    EXPECT_EQ(table.TriangleCount, 3u);
    EXPECT_EQ(Logger.lines().back().text,
              "Edge Warning : An edge have more than 2 faces, it might gives unexpected results.");
    EXPECT_EQ(Logger.lines().back().level, 3);
    // Asked for as 1, 0 although stored as Lower 0 and Higher 1: the lookup does not depend on the
    // order of the ends.
    const SShadowEdge* edge = table.findEdge(1, 0);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->TriangleCount, 2);
    EXPECT_EQ(edge->Triangles[1], 1u);
    EXPECT_EQ(table.findEdge(2, 3), nullptr);
    // Edges keep the order of first use.
    ASSERT_GE(table.Edges.size(), 3u);
    EXPECT_EQ(table.Edges[0].Lower, 0);
    EXPECT_EQ(table.Edges[0].Higher, 1);
    // The first triangle 0, 1, 2 is walked as 0-1, 1-2, 2-0, so 1-2 is the second edge met.
    EXPECT_EQ(table.Edges[1].Lower, 1);
    EXPECT_EQ(table.Edges[1].Higher, 2);
}

TEST_F(ShadowVolumeTest, RegistersForBothShadowPasses) {
    CShadowVolumeSceneNode* node = addShadow(nullptr, 0x10);
    EXPECT_EQ(node->getAutomaticCulling(), EAC_OFF);
    EXPECT_TRUE(node->onRegisterSceneNode());
    ASSERT_EQ(Smgr->ShadowEntries.size(), 2u);
    // The render data is a small number cast to a pointer that tells the two passes apart; it must
    // not be dereferenced.
    EXPECT_EQ(Smgr->ShadowEntries[0].RenderData, reinterpret_cast<void*>(1));
    EXPECT_EQ(Smgr->ShadowEntries[1].RenderData, reinterpret_cast<void*>(2));
    // Without clearing, the next registration would be added to the two entries already there and
    // the count would be 3.
    Smgr->clearRenderLists();
    node->setFirstPassOnly(true);
    node->onRegisterSceneNode();
    EXPECT_EQ(Smgr->ShadowEntries.size(), 1u);
    EXPECT_EQ(node->getBoundingBox(), core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
}

// The user count is static and outlives a single test, so the first check also requires that no
// shadow node of an earlier test is still alive. remove() gives up the last reference and destroys
// the node; when the last user goes, the shared pointer is reset to null.
TEST_F(ShadowVolumeTest, SharesOneMaterialBetweenLiveNodes) {
    EXPECT_EQ(CShadowVolumeSceneNode::getSharedMaterialUsers(), 0u);
    CShadowVolumeSceneNode* a = addShadow(nullptr, 0x10);
    CShadowVolumeSceneNode* b = addShadow(nullptr, 0x20);
    EXPECT_EQ(CShadowVolumeSceneNode::getSharedMaterialUsers(), 2u);
    a->remove();
    EXPECT_EQ(CShadowVolumeSceneNode::getSharedMaterialUsers(), 1u);
    b->remove();
    EXPECT_EQ(CShadowVolumeSceneNode::getSharedMaterialUsers(), 0u);
    EXPECT_EQ(CShadowVolumeSceneNode::SharedMaterial, nullptr);
}

// ---- dump ----

class ShadowDumpTest : public ShadowVolumeTest {
protected:
    // Returns the bytes found in the file and, through written, the number the writer reported, so
    // that tests can compare the two. The same path is used for each call, so a later dump
    // replaces the earlier one.
    std::string dump(CShadowVolumeSceneNode* node, bool write = true, const core::matrix4* fallback = nullptr,
                     s32* written = nullptr) {
        const std::string path = Temp.file("volumes.stsv");
        const s32 n = node->writeStsvFile(path.c_str(), write, fallback);
        if (written) *written = n;
        return qxtest::readFileBytes(path);
    }
    qxtest::TempDir Temp;
};

TEST_F(ShadowDumpTest, WritesAnEmptyBlockWithoutVolumes) {
    CShadowVolumeSceneNode* node = addShadow(nullptr, 0x20);
    s32 written = 0;
    const std::string bytes = dump(node, true, nullptr, &written);
    // 43 bytes is the fixed size of a block; vertices and indices add to it in the tests below.
    EXPECT_EQ(written, 43);
    ASSERT_EQ(bytes.size(), 43u);
    EXPECT_EQ(bytes.substr(0, 7), std::string("STSV\x34\x12\x01", 7));
    const SStsv block = readStsv(bytes);
    ASSERT_TRUE(block.Valid);
    EXPECT_EQ(block.Box[0], -1.f);
    EXPECT_EQ(block.Box[5], 1.f);
    EXPECT_TRUE(block.Vertices.empty());
    EXPECT_TRUE(block.Indices.empty());

    // Not asked to write: nothing, and the file is still created empty.
    EXPECT_EQ(dump(node, false, nullptr, &written), "");
    EXPECT_EQ(written, 0);
}

// In the parent's space the light is at (3, 4, 5), so the silhouette is the six-edge one of the
// cube tests. No update is requested here: the writer builds the volumes itself.
TEST_F(ShadowDumpTest, WritesTheUsedVerticesInWorldSpace) {
    addLight(ELT_POINT, core::vector3df(13.f, 4.f, 5.f));
    CShadowVolumeSceneNode* node = addShadow(meshOf({makeCubeBuffer(Driver.get(), true)}), 0x40);
    Parent->setPosition(10.f, 0.f, 0.f);
    // No scene is animated in this test, so the new position reaches the absolute matrix only
    // through this call.
    Parent->updateAbsolutePosition();
    s32 written = 0;
    const std::string bytes = dump(node, true, nullptr, &written);
    const SStsv block = readStsv(bytes);
    ASSERT_TRUE(block.Valid);
    EXPECT_EQ(block.DepthFail, 0);
    // Six silhouette edges through six corners, each near and extruded.
    EXPECT_EQ(block.Vertices.size(), 12u);
    EXPECT_EQ(block.Indices.size(), 36u);
    // 12 bytes per vertex and 2 per index: 43 + 144 + 72 = 259.
    EXPECT_EQ(written, static_cast<s32>(43 + 12 * 12 + 2 * 36));
    EXPECT_EQ(block.RangeFirst, 0);
    EXPECT_EQ(block.RangeEnd, 12);
    // The volume holds 16 vertices but its indices touch 12, so the writer must leave out the rest
    // and renumber: the indices used are exactly 0 to 11.
    std::set<u16> used(block.Indices.begin(), block.Indices.end());
    EXPECT_EQ(used.size(), 12u);
    EXPECT_EQ(*used.rbegin(), 11);
    // Vertices in order of first use; near ones on the cube moved to x = 10.
    EXPECT_EQ(block.Indices[0], 0);
    EXPECT_EQ(block.Indices[1], 1);
    u32 nearCount = 0;
    for (const core::vector3df& v : block.Vertices)
        if (std::fabs(v.X - 10.f) <= 1.f && std::fabs(v.Y) <= 1.f && std::fabs(v.Z) <= 1.f) ++nearCount;
    EXPECT_EQ(nearCount, 6u);
}

// Both lights see the same three faces, so each volume has 12 vertices and 36 indices. The near
// corners coincide between the volumes but are written for each of them, hence 24 rather than 18.
TEST_F(ShadowDumpTest, WritesSharedVerticesOncePerVolume) {
    addLight(ELT_POINT, core::vector3df(3.f, 4.f, 5.f));
    addLight(ELT_POINT, core::vector3df(3.f, 4.f, 6.f));
    CShadowVolumeSceneNode* node = addShadow(meshOf({makeCubeBuffer(Driver.get(), true)}), 0x40);
    const SStsv block = readStsv(dump(node));
    ASSERT_TRUE(block.Valid);
    EXPECT_EQ(block.Vertices.size(), 24u);
    EXPECT_EQ(block.Indices.size(), 72u);
}

TEST_F(ShadowDumpTest, WritesTheSwappedVariant) {
    addLight(ELT_POINT, core::vector3df(3.f, 4.f, 5.f));
    CShadowVolumeSceneNode* node = addShadow(meshOf({makeCubeBuffer(Driver.get(), true)}), 0x80);
    const std::string path = Temp.file("swapped.stsv");
    io::IWriteFile* file = io::createWriteFile(path.c_str(), false);
    ASSERT_NE(file, nullptr);
    const s32 written = node->writeStsvBlock(file, true, nullptr, 1);
    // Releases the file before it is read back below, so that everything written has reached it.
    file->drop();
    const std::string swapped = qxtest::readFileBytes(path);
    EXPECT_EQ(written, static_cast<s32>(swapped.size()));
    // The length is given because the expected bytes contain zeros, at which a plain C string
    // would end. After the seven leading bytes comes the first box value, -1, with its highest
    // byte first.
    EXPECT_EQ(swapped.substr(0, 11), std::string("STSV\x12\x34\x01\xBF\x80\x00\x00", 11));
    const SStsv a = readStsv(swapped), b = readStsv(dump(node));
    ASSERT_TRUE(a.Valid);
    ASSERT_TRUE(b.Valid);
    EXPECT_TRUE(a.Swapped);
    // The reader undoes the swapping, so both variants must yield equal numbers, not merely equal
    // sizes.
    EXPECT_EQ(a.Indices, b.Indices);
    ASSERT_EQ(a.Vertices.size(), b.Vertices.size());
    for (size_t i = 0; i < a.Vertices.size(); ++i) EXPECT_EQ(a.Vertices[i], b.Vertices[i]);
    EXPECT_EQ(a.RangeEnd, b.Vertices.size());
}

// The node has no parent to keep it alive, so the test holds its one reference and ends with
// drop(). With no parent matrix to use, the writer is handed m; without a mesh the block is empty
// and has the fixed 43 bytes.
TEST_F(ShadowDumpTest, UsesTheFallbackMatrixWithoutParent) {
    auto* orphan = new CShadowVolumeSceneNode(Driver.get(), nullptr, -1, 0x10, 100.f);
    core::matrix4 m;
    m.setTranslation(core::vector3df(1.f, 2.f, 3.f));
    s32 written = 0;
    const std::string path = Temp.file("orphan.stsv");
    written = orphan->writeStsvFile(path.c_str(), true, &m);
    EXPECT_EQ(written, 43);
    // A file that cannot be created is reported as 0 bytes written.
    EXPECT_EQ(orphan->writeStsvFile("/nonexistent-dir/x.stsv", true, &m), 0);
    orphan->drop();
}

} // namespace
}  // namespace shadow_volume_test
} // namespace shadowtest
