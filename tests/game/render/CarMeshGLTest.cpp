// The car mesh node on Mesa OpenGL ES 2.0: tinted black, its mesh behind a nearer red quad shows
// black over it while the node lives (depth testing off in its material), and once the node is
// gone the same material tests depth again and draws white for a plain mesh node.
#include "zorvik/video/opengles/GLES2TestSupport.h"
#include "game/render/EffectsGLTestSupport.h"

#include "render/GameSceneManager.h"
#include "render/TintedMeshSceneNode.h"
#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"

// Everything below stays inside this file when unity builds join test files.
namespace car_mesh_gl_test {

using namespace gles2test;
using zorvik::core::vector3df;

class CarMeshGL : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Smgr = effectstest::makeEffectsScene(Driver, Values, static_cast<f32>(Width) / Height, 1000.f).Smgr;
        SRenderState depth;
        depth.setCullEnable(false);
        depth.setDepthTestEnable(true);
        depth.setDepthWriteEnable(true);
        depth.setDepthFunc(ECMP_LESS);
        Near = colourMaterial(&depth);
        // Positions are clip space; the vertex colour is multiplied by the diffuse colour.
        Tinted = makeMaterial("tinted",
                              "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\nuniform lowp vec4 "
                              "DiffuseColor;\nvarying lowp vec4 vColor;\n"
                              "void main() { gl_Position = Vertex; vColor = Color * DiffuseColor; }\n",
                              "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n", &depth);
        ASSERT_TRUE(Near && Tinted);
        // The near quad covers the left half at depth 0.25, the car mesh the whole view at 0.75.
        NearStreams = quad(-1.f, 0.f, -0.5f, SColor(255, 0, 0, 255));
        Mesh = boost::intrusive_ptr<zorvik::scene::CMesh>(new zorvik::scene::CMesh(), false);
        boost::intrusive_ptr<zorvik::scene::CMeshBuffer> buffer(new zorvik::scene::CMeshBuffer(), false);
        buffer->setVertexStreams(quad(-1.f, 1.f, 0.5f, SColor(255, 255, 255, 255)));
        buffer->getPrimitiveStream() = SPrimitiveStream(nullptr, 0, 6, 0, 6, EIT_NONE, EPT_TRIANGLES);
        Mesh->addMeshBuffer(buffer, Tinted);
    }
    void TearDown() override {
        Mesh = nullptr;
        Near = nullptr;
        Tinted = nullptr;
        NearStreams = nullptr;
        Smgr = nullptr;
        releaseDriver();
        GLES2Fixture::TearDown();
    }

    boost::intrusive_ptr<CVertexStreams> quad(f32 x0, f32 x1, f32 z, SColor colour) {
        return makeStreams({{x0, -1.f, z, colour},
                            {x1, -1.f, z, colour},
                            {x1, 1.f, z, colour},
                            {x0, -1.f, z, colour},
                            {x1, 1.f, z, colour},
                            {x0, 1.f, z, colour}});
    }

    // Grey, the red near quad, then the node in the car pass.
    void drawFrame(zorvik::scene::ISceneNode* node) {
        Driver->beginScene();
        clear(SColor(128, 128, 128, 255));
        use(Near);
        draw(NearStreams, EPT_TRIANGLES, 6);
        Smgr->CurrentRenderPass = CarMeshSceneNode::kSolidPass;
        node->updateAbsolutePosition();
        node->render(nullptr);
        Driver->endScene();
    }

    GameRenderValues Values;
    boost::intrusive_ptr<GameSceneManager> Smgr;
    boost::intrusive_ptr<CMaterial> Near, Tinted;
    boost::intrusive_ptr<CVertexStreams> NearStreams;
    boost::intrusive_ptr<zorvik::scene::CMesh> Mesh;
};

TEST_F(CarMeshGL, BlackCarMeshShowsOverNearerGeometryWhileItLives) {
    const u32 before = Tinted->getRenderer()->getPass(Tinted->getTechnique(), 0)->RenderState.Flags;
    {
        auto* car = new CarMeshSceneNode(Mesh, -1, vector3df(0.f, 0.f, 0.f), zorvik::core::quaternion(),
                                         vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(car);
        car->drop();
        car->setColor(0, 0, 0, 255);
        drawFrame(car);
        EXPECT_TRUE(pixelNear(pixel(Width / 4, Height / 2), {0, 0, 0, 255})) << "over the nearer quad";
        EXPECT_TRUE(pixelNear(pixel(3 * Width / 4, Height / 2), {0, 0, 0, 255}));
        car->remove();
    }
    EXPECT_EQ(Tinted->getRenderer()->getPass(Tinted->getTechnique(), 0)->RenderState.Flags, before);

    // The material tests depth again and carries white for the next node.
    auto* plain = new zorvik::scene::CMeshSceneNode(Mesh, -1, vector3df(0.f, 0.f, 0.f), zorvik::core::quaternion(),
                                                    vector3df(1.f, 1.f, 1.f));
    Smgr->Root->addChild(plain);
    plain->drop();
    drawFrame(plain);
    EXPECT_TRUE(pixelNear(pixel(Width / 4, Height / 2), {255, 0, 0, 255})) << "hidden behind the nearer quad";
    EXPECT_TRUE(pixelNear(pixel(3 * Width / 4, Height / 2), {255, 255, 255, 255}));
}

} // namespace car_mesh_gl_test
