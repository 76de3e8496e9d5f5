// Stencil shadows on OpenGL ES 2.0 (Mesa, headless, 8 stencil bits): a cube hangs over a floor,
// lit by a point light and a directional light; the animated mesh node's shadow child draws its
// volumes with the "ShadowVolume" effect of the content folder and the scene manager fills the
// marked pixels with the shadow colour. Read-back pixels show the shadow where each light throws
// it, and only there, with depth-pass and with depth-fail volumes.
#include "../video/opengles/GLES2TestSupport.h"
#include "ContentEffectsTestSupport.h"
#include "SceneOnGLES2Support.h"
#include "ShadowVolumeTestSupport.h"

#include "scene/CAnimatedMeshSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CLightSceneNode.h"

// Everything below stays inside this file when unity builds join test files.
namespace shadow_volume_gl_test {

namespace {

using namespace gles2test;
using namespace zorvik::scene;
using rendertest::CTestMesh;
using rendertest::CTestMeshBuffer;

constexpr u8 FloorGrey = 200;
// The default shadow colour 0x96000000 blended over the floor by its alpha.
constexpr int ShadowedGrey = FloorGrey * (255 - 0x96) / 255;

class ShadowsOnGLES2 : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        ASSERT_TRUE(Driver->queryFeature(EDF_STENCIL_BUFFER));
        Effects = std::make_unique<scenetest::CContentEffects>(Folder, std::initializer_list<const char*>{"ShadowVolume"});

        Smgr = boost::intrusive_ptr<CSceneManager>(new CSceneManager(Driver, nullptr), false);
        // Looking straight down, screen up is +Z.
        Camera = new CCameraSceneNode(-1, core::vector3df(0.f, 6.f, 0.f), core::vector3df(0.f, 0.f, 0.f));
        Camera->setUpVector(core::vector3df(0.f, 0.f, 1.f));
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Smgr->setActiveCamera(Camera);

        SRenderState depth;
        depth.setCullEnable(false);
        depth.setDepthTestEnable(true);
        depth.setDepthWriteEnable(true);
        Solid = makeMaterial("solid", VertexColourVertex, VertexColourFragment, &depth);
        ASSERT_TRUE(Solid);

        auto* floor = new CAnimatedMeshSceneNode(makeFloor().get(), -1, core::vector3df(0.f, 0.f, 0.f),
                                                 core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(floor);
        floor->drop();

        addCaster();

        // From up-left: its shadow falls on +X, from x = 0.57 to x = 4.
        PointLight = new CLightSceneNode(-1, core::vector3df(-3.f, 5.f, 0.f), SColorf(1.f, 1.f, 1.f, 1.f), 100.f);
        Smgr->Root->addChild(PointLight);
        PointLight->drop();
        // Towards the light (1, 1, 0): the shadow falls on -X, from x = -3 to x = -1.
        Sun = new CLightSceneNode(-1, core::vector3df(0.f, 10.f, 0.f), SColorf(1.f, 1.f, 1.f, 1.f), 100.f);
        Sun->getLight().Type = ELT_DIRECTIONAL;
        core::quaternion towards;
        // The node's rotation turns the light's third axis the other way round.
        towards.rotationFromTo(core::vector3df(0.f, 0.f, 1.f), core::vector3df(-1.f, -1.f, 0.f).normalize());
        Sun->setRotation(towards);
        // The light node notices its new type only when asked for its box (then it stops culling).
        Sun->getBoundingBox();
        Smgr->Root->addChild(Sun);
        Sun->drop();
    }
    void TearDown() override {
        Smgr = nullptr;
        Solid = nullptr;
        releaseDriver();
        Effects.reset();
        GLES2Fixture::TearDown();
    }

    boost::intrusive_ptr<CTestMesh> meshOf(const std::vector<SVertex>& vertices, const std::vector<u16>& indices) {
        const SPrimitiveStream primitives(makeIndices(indices), 0, static_cast<u32>(indices.size()), 0,
                                          static_cast<u32>(vertices.size()), EIT_16BIT, EPT_TRIANGLES);
        boost::intrusive_ptr<CTestMesh> mesh(new CTestMesh(), false);
        mesh->add(boost::intrusive_ptr<IMeshBuffer>(new CTestMeshBuffer(makeStreams(vertices), primitives), false),
                  Solid);
        return mesh;
    }
    boost::intrusive_ptr<CTestMesh> makeFloor() {
        const SColor grey(FloorGrey, FloorGrey, FloorGrey, 255);
        auto mesh = meshOf({{-8.f, 0.f, -8.f, grey}, {8.f, 0.f, -8.f, grey}, {-8.f, 0.f, 8.f, grey}, {8.f, 0.f, 8.f, grey}},
                           {0, 2, 1, 1, 2, 3});
        mesh->Box = core::aabbox3df(-8.f, 0.f, -8.f, 8.f, 0.f, 8.f);
        return mesh;
    }
    boost::intrusive_ptr<CTestMesh> makeCube() {
        std::vector<batchtest::Vec3> positions;
        std::vector<u16> indices;
        shadowtest::makeCube(true, positions, indices, 0.5f);
        std::vector<SVertex> vertices;
        for (const auto& p : positions) vertices.push_back({p[0], p[1], p[2], SColor(255, 0, 0, 255)});
        auto mesh = meshOf(vertices, indices);
        mesh->Box = core::aabbox3df(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
        return mesh;
    }

    // A cube of side 1 whose centre is two units over the floor, replacing the one before.
    void addCaster() {
        if (Caster) Caster->remove();
        Caster = new CAnimatedMeshSceneNode(makeCube().get(), -1, core::vector3df(0.f, 2.f, 0.f),
                                            core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(Caster);
        Caster->drop();
    }

    void frame() {
        Smgr->animate(0.f);
        Driver->beginScene();
        clear(SColor(0, 0, 64, 255));
        Smgr->drawAll();
        Driver->endScene();
    }

    // The pixel over the floor point (x, 0, z) from the camera six units up (vertical view 72
    // degrees over 32 pixels); looking down with +Z up the screen, +X runs to the left.
    Pixel floorPixel(f32 x, f32 z) {
        const f32 unitsPerHalfHeight = 6.f * std::tan(core::PI / 5.f);
        const f32 px = 32.f - x / unitsPerHalfHeight * 16.f, py = 16.f - z / unitsPerHalfHeight * 16.f;
        return pixel(static_cast<int>(px), static_cast<int>(py));
    }

    static ::testing::AssertionResult lit(const Pixel& p) { return pixelNear(p, {FloorGrey, FloorGrey, FloorGrey, 255}, 3); }
    // The fill blends into the target's alpha too; the colour is what is seen.
    static ::testing::AssertionResult shadowed(const Pixel& p) {
        return pixelNear({p[0], p[1], p[2], 255}, {ShadowedGrey, ShadowedGrey, ShadowedGrey, 255}, 3);
    }

    std::unique_ptr<scenetest::CContentEffects> Effects;
    boost::intrusive_ptr<CSceneManager> Smgr;
    boost::intrusive_ptr<CMaterial> Solid;
    CCameraSceneNode* Camera = nullptr;
    CAnimatedMeshSceneNode* Caster = nullptr;
    CLightSceneNode* PointLight = nullptr;
    CLightSceneNode* Sun = nullptr;
};

TEST_F(ShadowsOnGLES2, WithoutAShadowNodeTheFloorIsLitEverywhere) {
    frame();
    for (const f32 x : {-2.f, -1.5f, 2.f, 3.f}) EXPECT_TRUE(lit(floorPixel(x, 0.f))) << x;
    // The cube itself, seen from above.
    EXPECT_TRUE(pixelNear(floorPixel(0.f, 0.f), {255, 0, 0, 255}));
}

TEST_F(ShadowsOnGLES2, EachLightThrowsTheCubesShadowWhereItFalls) {
    struct Case {
        const char* Name;
        bool DepthFail;
        bool Point, Directional;
    };
    const Case cases[] = {
        {"depth pass, point light", false, true, false},
        {"depth pass, directional light", false, false, true},
        {"depth pass, both lights", false, true, true},
        {"depth fail, point light", true, true, false},
        {"depth fail, directional light", true, false, true},
        {"depth fail, both lights", true, true, true},
    };
    Smgr->animate(0.f);
    const core::matrix4& sun = Sun->getLight().getTransformation();
    EXPECT_NEAR(sun[8], 0.7071f, 1e-4f);
    EXPECT_NEAR(sun[9], 0.7071f, 1e-4f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        addCaster();
        IShadowVolumeSceneNode* shadow = Caster->addShadowVolumeSceneNode(nullptr, -1, c.DepthFail, 1000.f);
        ASSERT_NE(shadow, nullptr);
        PointLight->setVisible(c.Point);
        Sun->setVisible(c.Directional);
        frame();
        EXPECT_EQ(static_cast<CShadowVolumeSceneNode*>(shadow)->getVolumeCount(), (c.Point ? 1u : 0u) + (c.Directional ? 1u : 0u));

        // Point light: the shadow on +X around the middle row, the floor lit beyond it and beside it.
        EXPECT_EQ(shadowed(floorPixel(2.f, 0.f)), c.Point) << "x 2";
        EXPECT_EQ(shadowed(floorPixel(3.2f, 0.3f)), c.Point) << "x 3.2";
        EXPECT_TRUE(lit(floorPixel(5.f, 0.f)));
        EXPECT_TRUE(lit(floorPixel(2.5f, 2.f)));
        // Directional light: the shadow on -X.
        EXPECT_EQ(shadowed(floorPixel(-2.f, 0.f)), c.Directional) << "x -2";
        EXPECT_EQ(shadowed(floorPixel(-2.4f, -0.2f)), c.Directional) << "x -2.4";
        EXPECT_TRUE(lit(floorPixel(-4.f, 0.f)));
        EXPECT_TRUE(lit(floorPixel(-2.f, -2.f)));
        // Away from both shadows nothing is darkened.
        EXPECT_TRUE(lit(floorPixel(0.f, 3.f)));
        EXPECT_TRUE(lit(floorPixel(0.f, -3.f)));
    }
}

TEST_F(ShadowsOnGLES2, ShadowFollowsTheCasterAndLeavesNoStencilBehind) {
    Caster->addShadowVolumeSceneNode(nullptr, -1, false, 1000.f);
    Sun->setVisible(false);
    frame();
    EXPECT_TRUE(shadowed(floorPixel(2.f, 0.f)));
    // The cube two units along +Z: its shadow moves with it, away from the light (to z 2.1 .. 5).
    Caster->setPosition(core::vector3df(0.f, 2.f, 2.f));
    frame();
    EXPECT_TRUE(lit(floorPixel(2.f, 0.f)));
    EXPECT_TRUE(shadowed(floorPixel(2.5f, 3.5f)));
    // Without lights the volumes go and the next frame is clean.
    PointLight->setVisible(false);
    frame();
    EXPECT_TRUE(lit(floorPixel(2.5f, 3.5f)));
    EXPECT_TRUE(lit(floorPixel(2.f, 0.f)));
}

TEST_F(ShadowsOnGLES2, DepthFailStillShadowsWithTheCameraInsideTheVolume) {
    // The camera drops into the point light's shadow volume, under the cube and over the shadow.
    Sun->setVisible(false);
    Camera->setNearValue(0.05f);
    Camera->setPosition(core::vector3df(2.5f, 1.f, 0.f));
    Camera->setTarget(core::vector3df(2.5f, 0.f, 0.f));
    Caster->addShadowVolumeSceneNode(nullptr, -1, true, 1000.f);
    frame();
    // Straight down at x = 2.5: in the shadow.
    EXPECT_TRUE(shadowed(pixel(32, 16)));
}

} // namespace

}  // namespace shadow_volume_gl_test
