// A terrain drawn on OpenGL ES 2.0 (Mesa, headless): a 17 x 17 heightmap, high on one half, seen
// from above; the read-back pixels show the high half red and the low half green where the
// camera sees the grid, and follow the terrain when it turns.
#include "TerrainTestSupport.h"

#include "../video/opengles/GLES2TestSupport.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"

// Everything below stays inside this file when unity builds join test files.
namespace terrain_gl_test {

namespace {

using namespace gles2test;
using namespace terraintest;
using namespace zorvik::scene;

// Colour by world height: green at 0, red from 2.55 up.
const char* const HeightVertex =
    "attribute highp vec4 Vertex;\n"
    "uniform highp mat4 WorldViewProjectionMatrix;\n"
    "varying lowp vec4 vColor;\n"
    "void main() {\n"
    "    gl_Position = WorldViewProjectionMatrix * Vertex;\n"
    "    lowp float t = clamp(Vertex.y / 2.55, 0.0, 1.0);\n"
    "    vColor = vec4(t, 1.0 - t, 0.0, 1.0);\n"
    "}\n";

const char* const HeightFragment = "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n";

class TerrainOnGLES2 : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Smgr = boost::intrusive_ptr<CSceneManager>(new CSceneManager(Driver, nullptr), false);

        // Looking straight down with +z at the top of the screen.
        Camera = new CCameraSceneNode(-1, core::vector3df(0.f, 20.f, 0.f), core::vector3df(0.f, 0.f, 0.f));
        Camera->setUpVector(core::vector3df(0.f, 0.f, 1.f));
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Smgr->setActiveCamera(Camera);

        // Grid x and z from -8 to 8; heights 0 where z < 0 and 2.55 from z = 0 on (vertex (r, c)
        // reads pixel (16 - r, c)).
        Terrain = new CTerrainSceneNode(nullptr, -1, 4, 17, 9, core::vector3df(-8.f, 0.f, -8.f),
                                        core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 0.01f, 1.f));
        Smgr->Root->addChild(Terrain);
        Terrain->drop();
        const std::string png = makePng(17, 17, [](u32, u32 y) { return grey(y >= 8 ? 255 : 0); });
        ASSERT_TRUE(Terrain->loadHeightmap(memoryFile(png, "halves.png").get(), SColor(255, 255, 255, 255), 0));

        HeightMaterial = makeMaterial("height", HeightVertex, HeightFragment);
        ASSERT_TRUE(HeightMaterial);
        Terrain->getSourceMesh()->setMaterial(0, HeightMaterial, nullptr);
    }
    void TearDown() override {
        HeightMaterial = nullptr;
        Smgr = nullptr;
        GLES2Fixture::TearDown();
    }

    void frame() {
        Smgr->animate(0.f);
        Driver->beginScene();
        clear(SColor(0, 0, 255, 255));
        Smgr->drawAll();
        Driver->endScene();
    }

    boost::intrusive_ptr<CSceneManager> Smgr;
    CCameraSceneNode* Camera = nullptr;
    CTerrainSceneNode* Terrain = nullptr;
    boost::intrusive_ptr<CMaterial> HeightMaterial;
};

const Pixel Red = {255, 0, 0, 255};
const Pixel Green = {0, 255, 0, 255};
const Pixel Blue = {0, 0, 255, 255};

// Screen 64 x 32: the grid covers about columns 23 to 41 and rows 7 to 25.
TEST_F(TerrainOnGLES2, HeightsShowWhereTheCameraSeesTheGrid) {
    frame();
    EXPECT_GT(Terrain->getIndicesWritten(), 0u);
    EXPECT_EQ(Terrain->getPatchesPerSide(), 2);
    EXPECT_TRUE(pixelNear(pixel(32, 10), Red, 4));
    EXPECT_TRUE(pixelNear(pixel(28, 9), Red, 4));
    EXPECT_TRUE(pixelNear(pixel(32, 22), Green, 4));
    EXPECT_TRUE(pixelNear(pixel(36, 23), Green, 4));
    // Outside the grid: the clear colour.
    EXPECT_TRUE(pixelNear(pixel(32, 1), Blue));
    EXPECT_TRUE(pixelNear(pixel(32, 30), Blue));
    EXPECT_TRUE(pixelNear(pixel(5, 16), Blue));
    EXPECT_TRUE(pixelNear(pixel(58, 16), Blue));
}

TEST_F(TerrainOnGLES2, TurningTheTerrainMovesItsHeights) {
    // Half a turn about y around the terrain's middle swaps the halves.
    Terrain->setRotation(core::quaternion(0.f, 1.f, 0.f, 0.f));
    frame();
    EXPECT_TRUE(pixelNear(pixel(32, 10), Green, 4));
    EXPECT_TRUE(pixelNear(pixel(32, 22), Red, 4));
    EXPECT_TRUE(pixelNear(pixel(32, 1), Blue));
}

TEST_F(TerrainOnGLES2, CoarseLevelsCoverTheSameGround) {
    // Far thresholds: every patch at the coarsest level, still one quad per patch covering it.
    core::array<f64> zero;
    for (int i = 0; i < 3; ++i) zero.push_back(0.0);
    Terrain->setLodThresholds(zero, true);
    frame();
    for (u32 i = 0; i < Terrain->getPatchCount(); ++i) EXPECT_EQ(Terrain->getPatches()[i].Lod, 2);
    EXPECT_EQ(Terrain->getIndicesWritten(), 4u * 2u * 2u * 6u);
    EXPECT_TRUE(pixelNear(pixel(32, 9), Red, 4));
    EXPECT_TRUE(pixelNear(pixel(32, 23), Green, 4));
    EXPECT_TRUE(pixelNear(pixel(32, 1), Blue));
}

} // namespace

}  // namespace terrain_gl_test
