// A whole scene frame on OpenGL ES 2.0 (Mesa, headless): a camera, a light node and a mesh node
// whose material lights it per vertex from the driver's first dynamic light and the scene
// ambient light; the read-back pixels show where the camera sees the mesh and how it is lit, and
// the frame statistics count what was walked and culled.
#include "RenderListTestSupport.h"

#include "../video/opengles/GLES2TestSupport.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CLightSceneNode.h"
#include "scene/CMeshSceneNode.h"

// Everything below stays inside this file when unity builds join test files.
namespace render_list_gl_test {

namespace {

using namespace gles2test;
using rendertest::CTestMesh;
using rendertest::CTestMeshBuffer;
using namespace zorvik::scene;

const char* const LitVertex =
    "attribute highp vec4 Vertex;\n"
    "attribute mediump vec3 Normal;\n"
    "uniform highp mat4 WorldViewProjectionMatrix;\n"
    "uniform highp vec4 Light0PositionOS;\n"
    "uniform mediump vec4 Light0Color;\n"
    "uniform mediump vec4 SceneAmbientLight;\n"
    "varying lowp vec4 vColor;\n"
    "void main() {\n"
    "    gl_Position = WorldViewProjectionMatrix * Vertex;\n"
    "    highp vec3 toLight = normalize(Light0PositionOS.xyz - Vertex.xyz);\n"
    "    vColor = SceneAmbientLight + Light0Color * max(dot(normalize(Normal), toLight), 0.0);\n"
    "    vColor.a = 1.0;\n"
    "}\n";

const char* const LitFragment = "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n";

class SceneOnGLES2 : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Smgr = boost::intrusive_ptr<CSceneManager>(new CSceneManager(Driver, nullptr), false);
        Smgr->AmbientLight = SColorf(0.f, 0.f, 0.25f, 1.f);

        Camera = new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f));
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Smgr->setActiveCamera(Camera);

        Light = new CLightSceneNode(-1, core::vector3df(0.f, 0.f, -10.f), SColorf(1.f, 0.f, 0.f, 1.f), 3.4028235e38f);
        Smgr->Root->addChild(Light);
        Light->drop();

        LitMaterial = makeMaterial("lit", LitVertex, LitFragment);
        ASSERT_TRUE(LitMaterial);
        MeshNode = new CMeshSceneNode(makeQuad(), -1, core::vector3df(0.f, 0.f, 0.f),
                                      core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(MeshNode);
        MeshNode->drop();
    }
    void TearDown() override {
        LitMaterial = nullptr;
        Smgr = nullptr;
        GLES2Fixture::TearDown();
    }

    // A quad of side 2 in the plane z = 0 facing -Z (towards the camera).
    boost::intrusive_ptr<IMesh> makeQuad() {
        struct V {
            f32 P[3];
            f32 N[3];
        };
        const V vertices[4] = {{{-1.f, -1.f, 0.f}, {0.f, 0.f, -1.f}},
                               {{1.f, -1.f, 0.f}, {0.f, 0.f, -1.f}},
                               {{-1.f, 1.f, 0.f}, {0.f, 0.f, -1.f}},
                               {{1.f, 1.f, 0.f}, {0.f, 0.f, -1.f}}};
        void* data = IBuffer::allocateClientData(sizeof(vertices));
        std::memcpy(data, vertices, sizeof(vertices));
        boost::intrusive_ptr<IBuffer> buffer;
        Driver->createBuffer(buffer, EBT_VERTEX, EBU_STATIC, sizeof(vertices), data, true);
        const u32 mask = getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_NORMAL);
        boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
        EXPECT_EQ(streams->setupInterleaved(buffer.get(), mask), sizeof(V));
        streams->setVertexCount(4);
        const SPrimitiveStream primitives(makeIndices({0, 1, 2, 2, 1, 3}), 0, 6, 0, 4, EIT_16BIT, EPT_TRIANGLES);
        boost::intrusive_ptr<CTestMesh> mesh(new CTestMesh(), false);
        mesh->add(boost::intrusive_ptr<IMeshBuffer>(new CTestMeshBuffer(streams, primitives), false), LitMaterial);
        mesh->Box = core::aabbox3df(-1.f, -1.f, 0.f, 1.f, 1.f, 0.f);
        return mesh;
    }

    void frame() {
        Smgr->animate(0.f);
        Driver->beginScene();
        clear(SColor(0, 40, 0, 255));
        Smgr->drawAll();
        Driver->endScene();
    }

    boost::intrusive_ptr<CSceneManager> Smgr;
    CCameraSceneNode* Camera = nullptr;
    CLightSceneNode* Light = nullptr;
    CMeshSceneNode* MeshNode = nullptr;
    boost::intrusive_ptr<CMaterial> LitMaterial;
};

// Screen 64 x 32, aspect 2, vertical view 72 degrees: the quad five units ahead covers about nine
// pixels around the centre.
TEST_F(SceneOnGLES2, LitMeshIsSeenThroughTheCamera) {
    frame();
    EXPECT_FLOAT_EQ(Camera->getAspectRatio(), 2.f);
    // Lit head-on by the red light over the blue ambient light.
    const Pixel centre = pixel(32, 16);
    EXPECT_GE(centre[0], 245);
    EXPECT_TRUE(pixelNear(centre, {centre[0], 0, 64, 255}));
    EXPECT_GE(pixel(30, 14)[0], 240);
    // Outside the quad: the clear colour.
    EXPECT_TRUE(pixelNear(pixel(2, 2), {0, 40, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(32, 26), {0, 40, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(20, 16), {0, 40, 0, 255}));
    EXPECT_EQ(Driver->getDynamicLightCount(), 1u);
}

TEST_F(SceneOnGLES2, LightBehindTheMeshLeavesOnlyTheAmbientLight) {
    Light->setPosition(core::vector3df(0.f, 0.f, 10.f));
    frame();
    EXPECT_TRUE(pixelNear(pixel(32, 16), {0, 0, 64, 255}));
    // Without any light node the first dynamic light is the driver's default one.
    Light->setVisible(false);
    frame();
    EXPECT_EQ(Driver->getDynamicLightCount(), 0u);
    EXPECT_EQ(pixel(32, 16)[1], 0);
}

TEST_F(SceneOnGLES2, CameraAndNodeMovesShowInThePicture) {
    // Two units up: the quad moves to the upper part of the screen (world +Y is screen up).
    MeshNode->setPosition(core::vector3df(0.f, 2.f, 0.f));
    frame();
    EXPECT_TRUE(pixelNear(pixel(32, 16), {0, 40, 0, 255}));
    EXPECT_GE(pixel(32, 7)[0], 200);
    EXPECT_TRUE(pixelNear(pixel(32, 24), {0, 40, 0, 255}));

    // Looking the other way: the mesh node is culled and nothing is drawn.
    MeshNode->setPosition(core::vector3df(0.f, 0.f, 0.f));
    Camera->setTarget(core::vector3df(0.f, 0.f, -10.f));
    frame();
    EXPECT_TRUE(pixelNear(pixel(32, 16), {0, 40, 0, 255}));
    EXPECT_EQ(Smgr->Parameters.getInt("culled"), 1);
}

TEST_F(SceneOnGLES2, StatisticsDescribeEachFrame) {
    frame();
    // Root, camera, light and mesh reached; only the mesh node is tested (the light is unbounded).
    EXPECT_EQ(Smgr->Parameters.getInt("traversed_nodes"), 4);
    EXPECT_EQ(Smgr->Parameters.getInt("calls"), 1);
    EXPECT_EQ(Smgr->Parameters.getInt("culled"), 0);
    EXPECT_EQ(Driver->getDrawCallCount(), 1u);
    EXPECT_EQ(Driver->getPrimitivesDrawn(), 2u);

    MeshNode->setVisible(false);
    frame();
    EXPECT_EQ(Smgr->Parameters.getInt("traversed_nodes"), 4);
    EXPECT_EQ(Smgr->Parameters.getInt("calls"), 0);
    EXPECT_EQ(Driver->getDrawCallCount(), 0u);
}

} // namespace

}  // namespace render_list_gl_test
