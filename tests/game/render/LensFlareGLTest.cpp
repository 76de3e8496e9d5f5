// The sun's lens flare on Mesa OpenGL ES 2.0: seven quads inside the view cone and the glow alone
// outside it, finite quads with the sun on the view axis, the halved alphas, the DirtyBloom
// steering from the sun's screen place (kept when the sun lies on the camera plane), and
// read-back of the atlas quads around the projected sun drawn by the frame render.
#include "zorvik/scene/ContentEffectsTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"
#include "game/render/EffectsGLTestSupport.h"

#include "TextureGenerator.h"
#include "render/GameSceneManager.h"
#include "render/LensFlareSceneNode.h"
#include "render/PostEffectManager.h"
#include "scene/CCameraSceneNode.h"
#include "scene/IBillboardSceneNode.h"
#include "video/CTextureManager.h"

#include <cmath>
#include <memory>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace lens_flare_gl_test {

namespace {

using namespace gles2test;
using zorvik::core::vector3df;

class LensFlareGL : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Effects = std::make_unique<scenetest::CContentEffects>(
            Folder, std::initializer_list<const char*>{"DefaultEffects", "CustomEffects", "PostEffect"});
        std::string error;
        ASSERT_TRUE(qxtools::writeTextureFile(qxtest::sourceDir() + "/content/textures/sceneTextures/lens_flare.json",
                                              Folder.file("lens_flare.tga"), &error))
            << error;
        Texture = Driver->getTextureManager()->getTexture("lens_flare.tga");
        ASSERT_TRUE(Texture);
        Values.detailModel = 12;
        const effectstest::SEffectsScene scene =
            effectstest::makeEffectsScene(Driver, Values, static_cast<f32>(Width) / Height, 1000.f);
        Smgr = scene.Smgr;
        Camera = scene.Camera;
    }
    void TearDown() override {
        Flare = nullptr;
        Effects.reset();
        Texture = nullptr;
        Smgr = nullptr;
        releaseDriver();
        GLES2Fixture::TearDown();
    }
    // The flare of a sun at the given angle (radians) right of the view axis, 80000 units away.
    LensFlareSceneNode* flare(float angle, float distance = 80000.f) {
        return flareAt(vector3df(std::sin(angle), 0.f, std::cos(angle)) * distance);
    }
    LensFlareSceneNode* flareAt(const vector3df& sun) {
        if (Flare) Flare->remove();
        Flare = new LensFlareSceneNode(Driver, Texture, sun);
        Smgr->Root->addChild(Flare);
        Flare->drop();
        return Flare;
    }
    void renderFlare() {
        Camera->updateAbsolutePosition();
        Camera->onRegisterSceneNode();
        Camera->render(nullptr);
        Flare->render(nullptr);
    }

    std::unique_ptr<scenetest::CContentEffects> Effects;
    boost::intrusive_ptr<ITexture> Texture;
    GameRenderValues Values;
    boost::intrusive_ptr<GameSceneManager> Smgr;
    zorvik::scene::CCameraSceneNode* Camera = nullptr;
    LensFlareSceneNode* Flare = nullptr;
};

TEST_F(LensFlareGL, IsABillboardWithAFixedBoxAndNoCulling) {
    LensFlareSceneNode* node = flare(0.f);
    EXPECT_EQ(node->getType(), zorvik::scene::ESNT_BILLBOARD);
    EXPECT_EQ(node->getBoundingBox().MinEdge, vector3df(-1.f, -1.f, -1.f));
    EXPECT_EQ(node->getBoundingBox().MaxEdge, vector3df(1.f, 1.f, 1.f));
    EXPECT_EQ(node->getAutomaticCulling(), zorvik::scene::EAC_OFF);
    ASSERT_TRUE(node->GetMaterial());
    EXPECT_STREQ(node->GetMaterial()->getRenderer()->getName(), "Lens Flare Effect");
}

TEST_F(LensFlareGL, TheViewConeDecidesBetweenOneAndSevenQuads) {
    const float limit = zorvik::core::PI / 4.f + 0.1f;
    for (const auto& [angle, indices] : {std::pair{limit - 0.001f, 42u}, std::pair{limit + 0.001f, 6u},
                                         std::pair{0.2f, 42u}, std::pair{2.5f, 6u}}) {
        flare(angle);
        renderFlare();
        EXPECT_EQ(Flare->GetLastIndexCount(), indices) << angle;
    }
}

TEST_F(LensFlareGL, TheSunOnTheViewAxisGivesFiniteQuadsOnTheSun) {
    flare(0.f);
    renderFlare();
    ASSERT_EQ(Flare->GetLastIndexCount(), 42u);
    const LensFlareSceneNode::SFlareVertex* v = Flare->GetVertices();
    for (zorvik::u32 i = 0; i < LensFlareSceneNode::kVertices; ++i)
        for (float f : {v[i].X, v[i].Y, v[i].Z, v[i].NX, v[i].NY, v[i].NZ}) ASSERT_TRUE(std::isfinite(f)) << i;
    for (int q = 3; q < 7; ++q) {
        vector3df centre(0.f, 0.f, 0.f);
        for (int k = 0; k < 4; ++k) centre += vector3df(v[q * 4 + k].X, v[q * 4 + k].Y, v[q * 4 + k].Z);
        centre /= 4.f;
        EXPECT_NEAR(centre.X, 0.f, 1e-2f) << q;
        EXPECT_NEAR(centre.Z, 80000.f, 1.f) << q;
    }
}

TEST_F(LensFlareGL, StoredAlphasAreDrawnHalved) {
    flare(0.1f);
    renderFlare();
    const LensFlareSceneNode::SFlareVertex* v = Flare->GetVertices();
    EXPECT_EQ(v[0].Colour.a, 127);   // 255
    EXPECT_EQ(v[3 * 4].Colour.a, 13); // 26
    EXPECT_EQ(v[4 * 4].Colour.a, 104); // 209
    EXPECT_EQ(v[0].Colour.r, 153);
    // The quad faces the camera: its normal is -F.
    EXPECT_NEAR(v[0].NZ, -1.f, 1e-5f);
    // Quad 4 lies beyond the view centre: 1.5 L from the sun along the line through it.
    vector3df c4(0.f, 0.f, 0.f);
    for (int k = 0; k < 4; ++k) c4 += vector3df(v[16 + k].X, v[16 + k].Y, v[16 + k].Z);
    c4 /= 4.f;
    EXPECT_LT(c4.X, 0.f) << "on the other side of the axis";
}

TEST_F(LensFlareGL, SteersDirtyBloomFromTheSunsScreenPlace) {
    PostEffectManager effects(Smgr.get());
    auto* dirty = dynamic_cast<DirtyBloomEffect*>(effects.GetEffect(PostEffectManager::kDirtyBloom));
    ASSERT_TRUE(dirty);
    // At the screen centre: the identity and full rays.
    flare(0.f);
    renderFlare();
    EXPECT_NEAR(dirty->m_raysScale, 2.f, 1e-4f);
    EXPECT_NEAR(dirty->m_dirtMatrix[0], 1.f, 1e-5f);
    EXPECT_NEAR(dirty->m_dirtMatrix[1], 0.f, 1e-5f);
    EXPECT_NEAR(dirty->m_dirtMatrix[2], 0.f, 1e-5f);
    EXPECT_NEAR(dirty->m_dirtMatrix[3], 1.f, 1e-5f);
    // Up and to the right: a turned matrix, rays by the cosine.
    flare(0.3f);
    renderFlare();
    EXPECT_NEAR(dirty->m_raysScale, 2.f * std::cos(0.3f), 1e-3f);
    EXPECT_NEAR(dirty->m_dirtMatrix[0] * dirty->m_dirtMatrix[0] + dirty->m_dirtMatrix[1] * dirty->m_dirtMatrix[1], 1.f,
                1e-4f);
    EXPECT_NEAR(dirty->m_dirtMatrix[2], -dirty->m_dirtMatrix[1], 1e-6f);
    // 90 degrees and more from the view direction: no rays.
    flare(zorvik::core::PI / 2.f + 0.01f);
    renderFlare();
    EXPECT_NEAR(dirty->m_raysScale, 0.f, 1e-6f);
    for (float m : dirty->m_dirtMatrix) EXPECT_TRUE(std::isfinite(m));
    // A sun on the camera plane has no screen place: the values stay as they were.
    dirty->m_raysScale = 0.7f;
    dirty->m_dirtMatrix[0] = 0.5f;
    flareAt(vector3df(1000.f, 0.f, 0.f));
    renderFlare();
    vector3df screen;
    EXPECT_FALSE(Flare->ProjectSunToScreen(1.f, 1.f, screen));
    EXPECT_FLOAT_EQ(dirty->m_raysScale, 0.7f);
    EXPECT_FLOAT_EQ(dirty->m_dirtMatrix[0], 0.5f);
    // Below model 11 the steering is skipped.
    Values.detailModel = 10;
    dirty->m_raysScale = 0.3f;
    flare(0.f);
    renderFlare();
    EXPECT_FLOAT_EQ(dirty->m_raysScale, 0.3f);
}

TEST_F(LensFlareGL, TheAtlasQuadsAreDrawnAroundTheProjectedSun) {
    // The sun a little right of the centre, in front.
    flare(0.3f);
    ++Values.frameCounter;
    Smgr->animate(0.f);
    Driver->beginScene();
    clear();
    Smgr->drawAll(nullptr, false, false, true);
    Driver->endScene();
    vector3df screen;
    ASSERT_TRUE(Flare->ProjectSunToScreen(static_cast<float>(Width), static_cast<float>(Height), screen));
    const Pixel sun = readPixel(*Context, static_cast<int>(screen.X), static_cast<int>(screen.Y));
    EXPECT_GT(sun[0] + sun[1] + sun[2], 150) << "the glow on the sun";
    EXPECT_GT(sun[2], 40);
    // The far corner on the sun's side of the screen stays dark.
    const Pixel corner = readPixel(*Context, Width - 1, 0);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 60);
}

} // namespace

} // namespace lens_flare_gl_test
