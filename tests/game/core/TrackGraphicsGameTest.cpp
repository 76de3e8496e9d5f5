// The sample track loaded by the race state through every step in the headless game (OpenGL ES
// 2.0 on Mesa): the scenery grouped and baked into grid nodes, the sky dome, the sun, the lens
// flare, the light, the fog and the trails; then one frame drawn from the start line.
#include "game/core/RaceGameSupport.h"

#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "render/GameSceneManager.h"
#include "render/LensFlareSceneNode.h"
#include "render/TrackGridNode.h"
#include "render/TrackSkyNode.h"
#include "render/Trail.h"
#include "track/TrackLook.h"
#include "track/TrackScene.h"

#include "IDevice.h"
#include "scene/CLightSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CLight.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace track_graphics_game_test {

using zorvik::core::vector3df;

class TrackGraphicsGame : public RaceGameTest {
protected:
    void SetUp() override {
        RaceGameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadRace(0));
    }
    zorvik::scene::ISceneNode* root() { return game->GetSceneManager()->getRootSceneNode(); }
};

TEST_F(TrackGraphicsGame, TheGraphicsStepGroupsBakesAndLightsTheTrack) {
    // The track model's children went into their groups; the second root is gone.
    EXPECT_EQ(scene->m_pSecondRoot, nullptr);
    ASSERT_NE(dynamic_cast<RoadGridNode*>(scene->m_pRenderNodeA), nullptr);
    ASSERT_NE(dynamic_cast<LowDetailTrackGridNode*>(scene->m_pRenderNodeB), nullptr);
    ASSERT_NE(dynamic_cast<TrackGridNode*>(scene->m_pExtraRoot), nullptr);
    for (zorvik::scene::ISceneNode* grid : {scene->m_pRenderNodeA, scene->m_pRenderNodeB, scene->m_pExtraRoot}) {
        EXPECT_EQ(grid->getParent(), root());
        EXPECT_GT(static_cast<TrackGridNode*>(grid)->getBatchMesh()->getSegmentCount(), 0u);
    }
    // The road chunks, the mountains and the scenery are not left as live nodes.
    for (const char* name : {"track_road_00", "LOD_low", "terrain", "track_sun"})
        EXPECT_EQ(game->GetSceneManager()->getSceneNodeFromName(name), nullptr) << name;
    // The lamps stay live nodes on device row 12 (the headless game's row), else they are baked.
    ASSERT_NE(scene->m_pWeatherMeshGroup, nullptr);
    ASSERT_EQ(g_deviceDetailSettings.deviceRow, 12);
    int lamps = 0;
    for (zorvik::scene::ISceneNode* child : scene->m_pWeatherMeshGroup->getChildren())
        if (std::string(child->getName()).find("dynamiclight") != std::string::npos) ++lamps;
    EXPECT_EQ(lamps, 4);

    // The sky dome from the extra scene.
    ASSERT_NE(scene->m_pOptionalTrackNode, nullptr);
    EXPECT_EQ(scene->m_pOptionalTrackNode->getType(), TrackSkyNode::kType);
    EXPECT_EQ(scene->m_pOptionalTrackNode->getParent(), root());
    EXPECT_NE(scene->m_pMainRoot, nullptr);
    // Never culled, its materials do not test depth, and it sits on the camera when drawn.
    auto* sky = static_cast<TrackSkyNode*>(scene->m_pOptionalTrackNode);
    EXPECT_EQ(sky->getAutomaticCulling(), 0);
    ASSERT_GT(sky->getMaterialCount(), 0u);
    for (zorvik::u32 m = 0; m < sky->getMaterialCount(); ++m) {
        const auto material = sky->getMaterial(m);
        EXPECT_FALSE(material->getRenderer()->getPass(material->getTechnique(), 0)->RenderState.getDepthTestEnable()) << m;
    }
    Frame();
    game->Render();
    zorvik::scene::ICameraSceneNode* camera = sky->getSceneManager()->getActiveCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(sky->getAbsoluteTransformation().getTranslation(), camera->getAbsolutePosition());

    // The sun from the track's "_sun" node, the flare on it.
    const vector3df sun = scene->GetSunPosition();
    EXPECT_FALSE(sun == vector3df(80000.f, 5000.f, 80000.f));
    EXPECT_TRUE(m_logger.contains("Sun position: ("));
    auto* flare = dynamic_cast<LensFlareSceneNode*>(scene->m_pLensFlareNode);
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->GetSunPosition(), sun);
    ASSERT_TRUE(scene->m_lensFlareTexture);
    EXPECT_STREQ(scene->m_lensFlareTexture->getName().c_str(), "LensFlareTexture");

    // One directional light of the track's colours with the fixed specular colour.
    auto* light = dynamic_cast<zorvik::scene::CLightSceneNode*>(scene->m_pLightNode);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->getLightData()->Type, zorvik::video::ELT_DIRECTIONAL);
    EXPECT_EQ(light->getLightData()->Attenuation, vector3df(1.f, 0.f, 0.f));
    EXPECT_FLOAT_EQ(light->getLightData()->SpecularColor.r, 164.f / 255.f);
    EXPECT_EQ(scene->m_specularColour[1], 117);
    EXPECT_EQ(scene->m_ambientColour[3], 255);

    // Fog slot 0.
    zorvik::video::CGlobalMaterialParameterManager* globals =
        game->GetDevice()->getVideoDriver()->getGlobalMaterialParameterManager();
    float density = 0.f;
    ASSERT_TRUE(globals->getParameter(globals->getParameterID("FogDensity0"), 0, density));
    EXPECT_FLOAT_EQ(density, 0.4f);
    zorvik::core::vector2df startEnd;
    ASSERT_TRUE(globals->getParameter(globals->getParameterID("FogStartEnd0"), 0, startEnd));
    EXPECT_EQ(startEnd, zorvik::core::vector2df(5000.f, 100000.f));

    // The trails: skid marks in list 0, the nitro streak additive in list 1, both fading.
    ASSERT_NE(scene->m_pTrackExtraNode, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(scene->m_trailTextures[i]) << i;
    EXPECT_STREQ(scene->m_trailTextures[2]->getName().c_str(), "CarSkidMarkNitroTexture");
    auto* trails = dynamic_cast<TrailLists*>(static_cast<GameSceneManager*>(game->GetSceneManager())->getTrailLists());
    ASSERT_NE(trails, nullptr);
    ASSERT_NE(scene->m_trailNodes[0], nullptr);
    ASSERT_NE(scene->m_trailNodes[1], nullptr);
    EXPECT_EQ(trails->GetList(0).back(), scene->m_trailNodes[0]);
    EXPECT_EQ(trails->GetList(1).back(), scene->m_trailNodes[1]);
    EXPECT_TRUE(scene->m_trailNodes[0]->GetFadeTail());
    EXPECT_TRUE(scene->m_trailNodes[1]->GetFadeTail());
}

// The sample road's effect carries the techniques the loader switches to: on this device (row 12,
// road specular on, OpenGL ES 2.0) the road is baked with its road-specular technique (one
// texture coordinate set), and with the road texture and its second texture the baked road
// material is listed for the sun.
TEST_F(TrackGraphicsGame, TheSampleRoadIsBakedWithItsRoadSpecularTechniqueAndListedForTheSun) {
    ASSERT_TRUE(g_deviceDetailSettings.roadSpecular);
    ASSERT_TRUE(g_deviceDetailSettings.sunFlag);
    zorvik::video::CMaterialRendererManager* renderers =
        game->GetDevice()->getVideoDriver()->getMaterialRendererManager();
    const boost::intrusive_ptr<zorvik::video::CMaterialRenderer> road =
        renderers->getMaterialRenderer(renderers->getMaterialRendererID("Track Road"));
    ASSERT_TRUE(road);
    for (const char* name : {"Default", "col-tex-comb", "roadspecular_opaque", "roadspecular_trans",
                             "roadspecularmap_opaque", "roadspecularmap_trans", "road_lm"})
        EXPECT_NE(road->getTechniqueID(name), 255) << name;
    const zorvik::video::IShader* specular = road->getPass(road->getTechniqueID("roadspecular_opaque"), 0)->Shader.get();
    const zorvik::video::IShader* plain = road->getPass(road->getTechniqueID("Default"), 0)->Shader.get();
    ASSERT_NE(specular, plain);

    const SunMaterialLists& sun = GetSunMaterialLists();
    int baked = 0;
    for (zorvik::u32 i = 0; i < scene->m_pRenderNodeA->getMaterialCount(); ++i) {
        const auto material = scene->m_pRenderNodeA->getMaterial(i);
        if (!material) continue;
        const zorvik::video::IShader* shader = material->getRenderer()->getPass(material->getTechnique(), 0)->Shader.get();
        if (shader == plain) ADD_FAILURE() << "a road batch drawn without its road-specular technique";
        if (shader != specular) continue;
        ++baked;
        EXPECT_TRUE(sun.Contains(material.get()));
    }
    EXPECT_GT(baked, 0);
}

TEST_F(TrackGraphicsGame, TheCarLightRecoloursTheSceneLightAndTheOverrideOffRestoresIt) {
    auto* node = dynamic_cast<zorvik::scene::CLightSceneNode*>(scene->m_pLightNode);
    ASSERT_NE(node, nullptr);
    zorvik::video::CLight& light = *node->getLightData();
    // Known colours: ambient 100, light 200, specular (164, 117, 77).
    for (int i = 0; i < 3; ++i) {
        scene->m_ambientColour[i] = 100;
        scene->m_lightColour[i] = 200;
    }
    using zorvik::video::SColorf;
    auto same = [](const SColorf& a, const SColorf& b) {
        return std::abs(a.r - b.r) < 1e-6f && std::abs(a.g - b.g) < 1e-6f && std::abs(a.b - b.b) < 1e-6f &&
               std::abs(a.a - b.a) < 1e-6f;
    };
    // Scales past 255 give 1.0; the diffuse is tinted; the specular is the tint.
    scene->SetCarLight(0xff0080ffu, 2.f);
    EXPECT_TRUE(same(light.AmbientColor, SColorf(200 / 255.f, 200 / 255.f, 200 / 255.f, 1.f)));
    EXPECT_TRUE(same(light.DiffuseColor, SColorf(1.f, 128.f / 255.f, 0.f, 1.f)));
    EXPECT_TRUE(same(light.SpecularColor, SColorf(1.f, 128 / 255.f, 0.f, 1.f)));

    const int row = g_deviceDetailSettings.deviceRow;
    struct Row {
        int deviceRow;
        bool on;
        SColorf ambient, diffuse, specular;
    };
    const SColorf own(100 / 255.f, 100 / 255.f, 100 / 255.f, 1.f), ownLight(200 / 255.f, 200 / 255.f, 200 / 255.f, 1.f),
        ownSpecular(164 / 255.f, 117 / 255.f, 77 / 255.f, 1.f);
    const Row rows[] = {
        // Dimmed: bytes scaled by k = 0.75 (truncated), specular by s = 0.5.
        {0, true, SColorf(75 / 255.f, 75 / 255.f, 75 / 255.f, 191 / 255.f),
         SColorf(150 / 255.f, 150 / 255.f, 150 / 255.f, 191 / 255.f), SColorf(82 / 255.f, 58 / 255.f, 38 / 255.f, 127 / 255.f)},
        // Rows 11 to 13: own colours, the specular's alpha trunc(s) / 255.
        {12, true, own, ownLight, SColorf(164 / 255.f, 117 / 255.f, 77 / 255.f, 0.f)},
        {0, false, own, ownLight, ownSpecular},
        {12, false, own, ownLight, ownSpecular},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << r.deviceRow << (r.on ? " on" : " off"));
        g_deviceDetailSettings.deviceRow = r.deviceRow;
        scene->SetCarLight(0x00000000u, 0.f);
        scene->SetCarLightOverride(r.on, 0.75f, 0.5f);
        EXPECT_TRUE(same(light.AmbientColor, r.ambient));
        EXPECT_TRUE(same(light.DiffuseColor, r.diffuse));
        EXPECT_TRUE(same(light.SpecularColor, r.specular));
    }
    g_deviceDetailSettings.deviceRow = row;
}

} // namespace track_graphics_game_test
