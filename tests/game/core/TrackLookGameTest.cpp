// The track look of a race on the sample track in the headless game, on OpenGL ES 2.0 and 1.1
// (Mesa): the fade set-up of the last loading step, the colour fades' timing, the pause look, the
// sun materials, and the start line drawn from behind with the road's pixels read back before and
// after a fade towards the pause colours.
#include "game/core/RaceGameSupport.h"

#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "render/EffectsGroupNode.h"
#include "render/GameSceneManager.h"
#include "render/PostEffectManager.h"
#include "render/SceneUtilities.h"
#include "render/Trail.h"
#include "track/NavLineManager.h"
#include "track/TrackHeader.h"
#include "track/TrackList.h"
#include "track/TrackLook.h"
#include "track/TrackScene.h"

#include "IDevice.h"
#include "collada/CColladaDatabase.h"
#include "collada/CRootSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/EShaderParameterTypes.h"
#include "video/IVideoDriver.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace track_look_game_test {

using zorvik::core::vector3df;
using Pixel = std::array<int, 4>;

// The middle of the sample track's kerbs: the road's 11 m half width and half the kerb's 1.2 m.
constexpr float kKerbMiddle = 1100.f + 60.f;


// The fade's timing needs no materials.
TEST(SceneColorFadeTiming, StartStopAndHold) {
    const int32_t saved = sDriverType;
    sDriverType = 1;
    float m[12];
    {
        SCOPED_TRACE("the track fades: full after a step of 1 ms, back within 1 ms after Stop");
        SceneColorFade fade;
        fade.Start(1, 1, 0x804020u, 0x000000u, 0xFFFFFFu);
        fade.GetMultipliers(m);
        EXPECT_FLOAT_EQ(m[0], 1.f);
        fade.Step(1, false);
        fade.GetMultipliers(m);
        EXPECT_FLOAT_EQ(m[0], 128.f / 255.f);
        EXPECT_FLOAT_EQ(m[1], 64.f / 255.f);
        EXPECT_FLOAT_EQ(m[2], 32.f / 255.f);
        EXPECT_FLOAT_EQ(m[3], 1.f);
        EXPECT_FLOAT_EQ(m[4], 0.f);
        EXPECT_FLOAT_EQ(m[8], 1.f);
        fade.Stop();
        fade.Step(1, false);
        EXPECT_TRUE(fade.IsIdle());
        fade.GetMultipliers(m);
        EXPECT_FLOAT_EQ(m[0], 1.f);
    }
    {
        SCOPED_TRACE("stopped during the fade-in: back out from the current time");
        SceneColorFade fade;
        fade.Start(200, 1400, 0x000000u, 0x000000u, 0x000000u);
        fade.Step(100, false);
        EXPECT_EQ(fade.m_timeMs, 100);
        fade.Stop();
        fade.Step(50, false);
        fade.GetMultipliers(m);
        EXPECT_FLOAT_EQ(m[0], 0.75f);
        fade.Step(60, false);
        EXPECT_TRUE(fade.IsIdle());
    }
    {
        SCOPED_TRACE("held: the way back takes the fade-out time");
        SceneColorFade fade;
        fade.Start(200, 1400, 0x000000u, 0x000000u, 0x000000u);
        fade.Step(250, false);
        EXPECT_EQ(fade.m_timeMs, 1400);
        fade.Step(500, false);
        EXPECT_EQ(fade.m_timeMs, 1400);
        fade.Stop();
        fade.Step(700, false);
        fade.GetMultipliers(m);
        EXPECT_FLOAT_EQ(m[0], 0.5f);
        fade.Step(700, false);
        EXPECT_TRUE(fade.IsIdle());
        EXPECT_EQ(fade.m_endTimeMs, 200);
    }
    {
        SCOPED_TRACE("the fixed-function driver: every multiplier 0.2 brighter");
        sDriverType = 0;
        SceneColorFade fade;
        fade.Start(200, 1400, 0x000000u, 0x000000u, 0x000000u);
        fade.GetMultipliers(m);
        for (float v : m) EXPECT_FLOAT_EQ(v, 1.2f);
    }
    sDriverType = saved;
}

// The sample track raced on the driver of the parameter (1: OpenGL ES 2.0, 0: OpenGL ES 1.1).
class TrackLookGame : public RaceGameTest, public ::testing::WithParamInterface<int> {
protected:
    TrackLookGame() {
        driverType = GetParam();
        realES1 = true;
    }
    void SetUp() override {
        RaceGameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadRace(0));
        GetTrackLookHooks() = TrackLookHooks();
    }
    void TearDown() override {
        unbaked = nullptr;
        GetTrackLookHooks() = TrackLookHooks();
        RaceGameTest::TearDown();
    }

    // How far sideways from the first car the camera stands and looks.
    float cameraSide = 0.f;

    uint32_t headerWord(int word) { return static_cast<uint32_t>(TrackList::FindInstance()->GetHeaderWord(0, word)); }

    // The engine camera behind racer 0 at the start line, looking along the road.
    zorvik::scene::ICameraSceneNode* placeCamera() {
        auto* smgr = dynamic_cast<zorvik::scene::CSceneManager*>(game->GetSceneManager());
        zorvik::scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
        RaceCar* car = scene->GetRaceCar(0);
        if (!camera || !car) return camera;
        // Yaw 0 looks along +z; the side is the car's left, the way lateral offsets grow.
        const vector3df forward(std::sin(car->m_angles.Y), 0.f, std::cos(car->m_angles.Y));
        const vector3df from = car->m_position + vector3df(-forward.Z, 0.f, forward.X) * cameraSide;
        camera->setPosition(from - forward * 800.f + vector3df(0.f, 300.f, 0.f));
        camera->setTarget(from + forward * 2000.f);
        camera->updateAbsolutePosition();
        return camera;
    }

    // One frame of the track drawn without post effects, and the pixel at (x, y) from the top.
    std::vector<unsigned char> draw() {
        game->m_nDeviceModel = 0;
        if (PostEffectManager* effects = game->GetPostEffectManager()) effects->SelectEffect(-1);
        placeCamera();
        game->Render();
        std::vector<unsigned char> rgba(static_cast<size_t>(sScreenWidth * sScreenHeight * 4));
        glReadPixels(0, 0, sScreenWidth, sScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    static Pixel at(const std::vector<unsigned char>& rgba, int x, int y) {
        const size_t i = (static_cast<size_t>(sScreenHeight - 1 - y) * sScreenWidth + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    // The track model's own children whose names pass the filter, put under the scene root as
    // they are before the bake: the road ones with the technique the loader gives them.
    std::vector<zorvik::scene::ISceneNode*> addUnbaked(bool (*wanted)(const std::string& name)) {
        std::vector<zorvik::scene::ISceneNode*> nodes;
        unbaked = zorvik::collada::CColladaDatabase::constructScene("Alps.bdae", game->GetDevice()->getVideoDriver(), nullptr, nullptr);
        if (!unbaked) return nodes;
        const zorvik::u32 meshType = zorvik::scene::makeSceneNodeType('d', 'a', 'e', 'm');
        for (zorvik::scene::ISceneNode* child : unbaked->getChildren())
            if (wanted(child->getName())) nodes.push_back(child);
        zorvik::scene::ISceneNode* sceneRoot = game->GetSceneManager()->getRootSceneNode();
        for (zorvik::scene::ISceneNode* node : nodes) {
            if (GetParam() == 1 && g_deviceDetailSettings.roadSpecular && contains(node->getName(), "_road"))
                ApplyRoadSpecular(node->getSceneNodeFromType(meshType), 0, g_deviceDetailSettings.deviceRow);
            sceneRoot->addChild(node);
        }
        return nodes;
    }
    static bool contains(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

    // Pixels of two frames more than 4 of 255 apart in a colour channel (rounding, seen on the
    // fixed-function driver), and the largest difference.
    static size_t differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int& worst) {
        size_t differing = 0;
        worst = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a[i + c] - b[i + c]));
            worst = std::max(worst, d);
            if (d > 4) ++differing;
        }
        return differing;
    }

    boost::intrusive_ptr<zorvik::collada::CRootSceneNode> unbaked;
};

TEST_P(TrackLookGame, TheLastLoadingStepSetsUpEveryFadeOnTheTrackMaterials) {
    for (const SceneColorFade& fade : scene->m_colorFades) {
        EXPECT_EQ(fade.m_nodes[0], nullptr);  // the second root is gone by then
        EXPECT_EQ(fade.m_nodes[1], scene->m_pMainRoot);
        EXPECT_EQ(fade.m_nodes[2], scene->m_pRenderNodeA);
        EXPECT_EQ(fade.m_nodes[3], scene->m_pRenderNodeB);
        EXPECT_EQ(fade.m_nodes[4], scene->m_pExtraRoot);
        EXPECT_TRUE(fade.IsIdle());
    }
    // The road's baked materials carry the fade colour and are collected.
    const MaterialInfoMap& infos = GetMaterialInfoMap();
    int road = 0;
    for (zorvik::u32 i = 0; i < scene->m_pRenderNodeA->getMaterialCount(); ++i) {
        const auto it = infos.find(scene->m_pRenderNodeA->getMaterial(i));
        if (it == infos.end()) continue;
        ++road;
        EXPECT_EQ(it->second.baseColour, 0xFFFFFFFFu);
        EXPECT_EQ(it->second.word, -1);
    }
    EXPECT_GT(road, 0);
    // The fixed-function driver collects every material and gives it the alpha reference.
    EXPECT_EQ(GetFixedFadeMaterials().empty(), GetParam() != 0);
    // The track effects' holder node of the trails.
    EXPECT_NE(dynamic_cast<EffectsGroupNode*>(scene->m_pTrackExtraNode), nullptr);
}

// The track model's own (unbaked) materials: the textured ones take their effect's "col-tex-comb"
// as the pause technique with their blend state; the vertex-coloured ones have none.
TEST_P(TrackLookGame, RegistrationRecordsThePauseTechniqueOfEachMeshMaterial) {
    unbaked = zorvik::collada::CColladaDatabase::constructScene("Alps.bdae", game->GetDevice()->getVideoDriver(), nullptr, nullptr);
    ASSERT_TRUE(unbaked);
    MaterialInfoMap infos;
    RegisterTrackMaterials(unbaked.get(), infos);
    int faded = 0, plain = 0;
    std::vector<zorvik::scene::ISceneNode*> stack{unbaked.get()};
    while (!stack.empty()) {
        zorvik::scene::ISceneNode* node = stack.back();
        stack.pop_back();
        for (zorvik::scene::ISceneNode* child : node->getChildren()) stack.push_back(child);
        if (node->getType() != zorvik::scene::makeSceneNodeType('d', 'a', 'e', 'm')) continue;
        for (zorvik::u32 i = 0; i < node->getMaterialCount(); ++i) {
            const auto material = node->getMaterial(i);
            if (!material) continue;
            const zorvik::video::CMaterialRenderer* renderer = material->getRenderer();
            const int32_t combine = GetTechniqueIndexByName(renderer, "col-tex-comb");
            const auto it = infos.find(material);
            if (combine < 0) {
                EXPECT_EQ(it, infos.end()) << renderer->getName();
                ++plain;
                continue;
            }
            ASSERT_NE(it, infos.end()) << renderer->getName();
            ++faded;
            EXPECT_EQ(it->second.pauseTechnique, combine);
            EXPECT_EQ(it->second.normalTechnique, material->getSelectedTechnique());
            EXPECT_NE(it->second.pauseTechnique, it->second.normalTechnique);
            const auto& own = renderer->getPass(it->second.normalTechnique, 0)->RenderState;
            const auto& pause = renderer->getPass(it->second.pauseTechnique, 0)->RenderState;
            EXPECT_EQ(own.Flags & 0x001007FFu, pause.Flags & 0x001007FFu);
            EXPECT_EQ(own.BlendColor, pause.BlendColor);
        }
    }
    EXPECT_GT(faded, 0);
    EXPECT_GT(plain, 0);
}

TEST_P(TrackLookGame, ThePauseLookCountsOnceAndItsWayOutOnlyWhenOn) {
    std::vector<std::string> sounds;
    GetTrackLookHooks().playSound = [&](int id, const vector3df&, float volume) {
        sounds.push_back("play " + std::to_string(id) + " " + std::to_string(volume));
    };
    GetTrackLookHooks().stopSound = [&](int id, int fadeMs) {
        sounds.push_back("stop " + std::to_string(id) + " " + std::to_string(fadeMs));
    };
    g_deviceDetailSettings.gameUpdateFlag = 1;
    g_deviceDetailSettings.highDetailEffects = 0;
    auto* trails = dynamic_cast<TrailLists*>(static_cast<GameSceneManager*>(game->GetSceneManager())->getTrailLists());
    ASSERT_NE(trails, nullptr);
    auto trailTexture = [&] {
        const auto& material = scene->m_trailNodes[0]->GetMaterial();
        boost::intrusive_ptr<zorvik::video::ITexture> texture;
        material->getParameter(material->getRenderer()->getParameterIDBySemantic(zorvik::video::ESPT_TEXTURE), 0, texture);
        return texture;
    };
    // An unbaked road material registered with its pause technique.
    unbaked = zorvik::collada::CColladaDatabase::constructScene("Alps.bdae", game->GetDevice()->getVideoDriver(), nullptr, nullptr);
    ASSERT_TRUE(unbaked);
    RegisterTrackMaterials(unbaked.get(), GetMaterialInfoMap());
    boost::intrusive_ptr<zorvik::video::CMaterial> road;
    for (const auto& [material, info] : GetMaterialInfoMap())
        if (info.pauseTechnique != 255) road = material;
    ASSERT_TRUE(road);
    const MaterialInfo info = GetMaterialInfoMap().at(road);

    scene->SetPauseEffect(true, true);
    scene->SetPauseEffect(true, true);
    EXPECT_EQ(scene->m_pauseCount, 1);
    EXPECT_TRUE(scene->m_bPauseLook);
    EXPECT_TRUE(scene->m_colorFades[0].m_bActive);
    EXPECT_EQ(scene->m_colorFades[0].m_fadeInMs, 200);
    EXPECT_EQ(scene->m_colorFades[0].m_fadeOutMs, 1400);
    EXPECT_EQ(trailTexture(), scene->m_trailTextures[2]);
    EXPECT_TRUE(scene->m_pOverlayRoot == nullptr || scene->m_pOverlayRoot->isVisible());
    // Only the fixed-function driver switches the technique.
    EXPECT_EQ(road->getSelectedTechnique(), GetParam() == 0 ? info.pauseTechnique : info.normalTechnique);

    scene->SetPauseEffect(false, true);
    scene->SetPauseEffect(false, true);
    EXPECT_FALSE(scene->m_colorFades[0].m_bActive);
    EXPECT_EQ(road->getSelectedTechnique(), info.normalTechnique);
    EXPECT_EQ(trailTexture(), scene->m_trailTextures[0]);
    EXPECT_TRUE(scene->m_pOverlayRoot == nullptr || !scene->m_pOverlayRoot->isVisible());
    EXPECT_EQ(sounds, (std::vector<std::string>{"play 59 1.000000", "stop 59 1400"}));
    EXPECT_EQ(scene->m_pauseCount, 1);

    // The restart switches it off without counting.
    scene->SetPauseEffect(true, false);
    EXPECT_EQ(scene->m_pauseCount, 1);
    scene->RestartRace();
    EXPECT_FALSE(scene->m_bPauseLook);
    EXPECT_EQ(scene->m_pauseCount, 0);
}

TEST_P(TrackLookGame, AFadeTowardsThePauseColoursScalesTheRoadPixels) {
    g_deviceDetailSettings.trackColourFades = 0;
    g_deviceDetailSettings.highDetailEffects = 0;
    // Right after the set-up (device row 12) the track shows the colours at time 0: 1 on ES 2.0,
    // 1.2 on ES 1.1, where the texture environment's byte colour holds it to 1: both look as at
    // rest, which the first reset brings.
    ASSERT_EQ(g_deviceDetailSettings.deviceRow, 12);
    const float lift = GetParam() == 0 ? 0.2f : 0.f;
    const std::vector<unsigned char> setUp = draw();
    ResetFadeMaterialColours();
    const std::vector<unsigned char> before = draw();
    // Road under the view's lower middle, sky at the top.
    const int roadX = sScreenWidth / 2, roadY = sScreenHeight - 6;
    const Pixel road = at(before, roadX, roadY);
    const Pixel sky = at(before, sScreenWidth / 2, 2);
    EXPECT_NE(road, sky);
    ASSERT_GT(road[0] + road[1] + road[2], 60);
    const Pixel rest = at(setUp, roadX, roadY);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rest[c], road[c], 3.f) << "channel " << c;

    scene->SetPauseEffect(true, false);
    for (int t = 0; t < 300; t += 50) scene->m_colorFades[0].Step(50, true);
    const std::vector<unsigned char> paused = draw();
    // The road group is fade node 3: colour B of the pause colours; 0.2 more on ES 1.1.
    const uint32_t b = headerWord(track::WORD_PAUSE_COLOR_A + 1);
    auto multiplier = [&](int shift) { return std::fmin(1.f, ((b >> shift) & 0xff) / 255.f + lift); };
    const float ratio[3] = {multiplier(16), multiplier(8), multiplier(0)};
    const Pixel dark = at(paused, roadX, roadY);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(dark[c], road[c] * ratio[c], 3.f) << "channel " << c;
    // The sky is not a track material: it stays.
    EXPECT_EQ(at(paused, sScreenWidth / 2, 2), sky);

    // Off: back to the track's own colours after the fade-out time.
    scene->SetPauseEffect(false, false);
    for (int t = 0; t < 1500; t += 100) scene->m_colorFades[0].Step(100, true);
    const Pixel back = at(draw(), roadX, roadY);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], road[c], 2) << "channel " << c;
}

TEST_P(TrackLookGame, SunMaterialsFollowTheSunOnScreen) {
    // The sample road's own (unbaked) material, with the road texture and its second texture, is
    // listed for the sun with its effect's "road_lm" on the shader driver; the fixed-function
    // driver lists nothing, and a material listed by hand never switches there.
    g_deviceDetailSettings.sunFlag = 1;
    unbaked = zorvik::collada::CColladaDatabase::constructScene("Alps.bdae", game->GetDevice()->getVideoDriver(), nullptr, nullptr);
    ASSERT_TRUE(unbaked);
    SunMaterialLists& lists = GetSunMaterialLists();
    lists.Clear();
    MaterialInfoMap infos;
    RegisterTrackMaterials(unbaked.get(), infos);
    boost::intrusive_ptr<zorvik::video::CMaterial> material;
    uint8_t own = 255, sun = 255;
    if (GetParam() == 1) {
        for (size_t i = 0; i < lists.materials.size(); ++i)
            if (lists.sunTechniques[i] != 255) {
                material = lists.materials[i];
                own = lists.ownTechniques[i];
                sun = lists.sunTechniques[i];
            }
        ASSERT_TRUE(material);
        EXPECT_EQ(sun, material->getRenderer()->getTechniqueID("road_lm"));
        lists.Clear();
    } else {
        EXPECT_TRUE(lists.materials.empty());
        for (const auto& [m, info] : infos)
            if (info.pauseTechnique != 255) material = m;
        ASSERT_TRUE(material);
        own = material->getSelectedTechnique();
        sun = infos.at(material).pauseTechnique;
    }
    lists.materials.push_back(material);
    lists.ownTechniques.push_back(own);
    lists.sunTechniques.push_back(sun);
    zorvik::scene::ICameraSceneNode* camera = placeCamera();
    ASSERT_NE(camera, nullptr);
    camera->recalculateViewMatrix();
    const vector3df eye = camera->getAbsolutePosition();
    const vector3df ahead = (camera->getTarget() - eye).normalize();
    struct Case {
        const char* what;
        vector3df sun;
        bool hidden;
        bool lit;
    };
    const Case cases[] = {
        {"straight ahead", eye + ahead * 50000.f + vector3df(0.f, 2000.f, 0.f), false, true},
        {"behind the camera", eye - ahead * 50000.f + vector3df(0.f, 2000.f, 0.f), false, false},
        {"ahead but hidden by the track", eye + ahead * 50000.f + vector3df(0.f, 2000.f, 0.f), true, false},
        {"far to the side", eye + ahead.crossProduct(vector3df(0.f, 1.f, 0.f)) * 50000.f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->m_sunPosition = c.sun;
        scene->m_bSunHidden = c.hidden;
        material->setTechnique(own);
        scene->UpdateSunMaterials();
        EXPECT_EQ(material->getSelectedTechnique(), GetParam() == 1 && c.lit ? sun : own);
    }
    scene->m_bSunHidden = false;
    material->setTechnique(own);
    lists.Clear();
}

// The start line drawn once from the road's grid node and once from the track model's own road
// nodes (with the technique the loader gives them), the other scenery groups hidden in both: the
// bake changes nothing on screen.
TEST_P(TrackLookGame, TheStartLineRoadReadsBackTheSameUnbakedAsFromItsGridNode) {
    g_deviceDetailSettings.trackColourFades = 0;
    g_deviceDetailSettings.highDetailEffects = 0;
    ResetFadeMaterialColours();
    for (zorvik::scene::ISceneNode* grid : {scene->m_pRenderNodeB, scene->m_pExtraRoot}) grid->setVisible(false);
    const std::vector<unsigned char> baked = draw();

    const std::vector<zorvik::scene::ISceneNode*> roads = addUnbaked([](const std::string& name) { return contains(name, "_road"); });
    ASSERT_GT(roads.size(), 1u);
    scene->m_pRenderNodeA->setVisible(false);
    const std::vector<unsigned char> live = draw();
    for (zorvik::scene::ISceneNode* road : roads) road->remove();
    for (zorvik::scene::ISceneNode* grid : {scene->m_pRenderNodeA, scene->m_pRenderNodeB, scene->m_pExtraRoot})
        grid->setVisible(true);

    ASSERT_EQ(baked.size(), live.size());
    int worst = 0;
    EXPECT_EQ(differingPixels(baked, live, worst), 0u) << "worst difference " << worst;
    // The road is there in both: under the view's lower middle, unlike the frame without it. No
    // ground is drawn under the road's middle, so that frame starts from a colour nothing draws.
    scene->m_pRenderNodeA->setVisible(false);
    GLfloat clearColour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(1.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    const Pixel nothing = at(draw(), sScreenWidth / 2, sScreenHeight - 6);
    scene->m_pRenderNodeA->setVisible(true);
    EXPECT_NE(at(baked, sScreenWidth / 2, sScreenHeight - 6), nothing);
}

// The whole start-line view drawn once from the three grid nodes and once from the track model's
// own nodes grouped as the loader groups them (road, general and low-detail children; the sky
// dome, the sun and the lamps of the weather group are drawn alike in both): the bake changes
// nothing on screen, the red and white kerbs over the ground below them included. The race's
// cars are loaded, so their shadow nodes' depth switch is live while both frames draw.
TEST_P(TrackLookGame, TheStartLineReadsBackTheSameUnbakedAsFromTheGridNodes) {
    g_deviceDetailSettings.trackColourFades = 0;
    g_deviceDetailSettings.highDetailEffects = 0;
    ResetFadeMaterialColours();
    // On this row the lamps ("dynamiclight") stay out of the bake in the weather group.
    ASSERT_EQ(g_deviceDetailSettings.deviceRow, 12);
    // The camera stands over the kerb on the first car's side of the road, looking along it.
    RaceCar* car = scene->GetRaceCar(0);
    ASSERT_NE(car, nullptr);
    NavLineManager& nav = *NavLineManager::ManageInstance();
    const float lateral = nav.GetLateralOffset(0, nav.FindNearestSegment(0, car->m_position).end, car->m_position);
    cameraSide = std::copysign(kKerbMiddle, lateral) - lateral;
    const std::vector<unsigned char> baked = draw();

    const std::vector<zorvik::scene::ISceneNode*> nodes = addUnbaked([](const std::string& name) {
        for (const char* left : {"_skybox", "_sun", "_node", "dynamiclight"})
            if (contains(name, left)) return false;
        return true;
    });
    ASSERT_GT(nodes.size(), 10u);
    const std::vector<zorvik::scene::ISceneNode*> grids = {scene->m_pRenderNodeA, scene->m_pRenderNodeB, scene->m_pExtraRoot};
    for (zorvik::scene::ISceneNode* grid : grids) grid->setVisible(false);
    const std::vector<unsigned char> live = draw();
    for (zorvik::scene::ISceneNode* node : nodes) node->remove();
    for (zorvik::scene::ISceneNode* grid : grids) grid->setVisible(true);

    ASSERT_EQ(baked.size(), live.size());
    int worst = 0;
    EXPECT_EQ(differingPixels(baked, live, worst), 0u) << "worst difference " << worst;
    // The kerbs' red stripes are on screen (they are what the ground covered when the scenery's
    // paint drew without depth testing).
    int red = 0;
    for (int y = 0; y < sScreenHeight; ++y)
        for (int x = 0; x < sScreenWidth; ++x) {
            const Pixel p = at(baked, x, y);
            if (p[0] > 120 && p[1] < 70 && p[2] < 70) ++red;
        }
    EXPECT_GT(red, 10);
}

// The sky dome alone: it sits on the camera wherever the camera goes, so moving the camera (its
// target moved with it) leaves the frame as it was, also far outside the track where its own box
// at the origin is out of view.
TEST_P(TrackLookGame, TheSkyStaysPutWhenTheCameraMovesAndIsNeverCulled) {
    zorvik::scene::ISceneNode* sky = scene->m_pOptionalTrackNode;
    ASSERT_NE(sky, nullptr);
    zorvik::scene::ISceneNode* sceneRoot = game->GetSceneManager()->getRootSceneNode();
    std::vector<zorvik::scene::ISceneNode*> hidden;
    for (zorvik::scene::ISceneNode* child : sceneRoot->getChildren())
        if (child != sky && child->isVisible() && !dynamic_cast<zorvik::scene::ICameraSceneNode*>(child)) {
            child->setVisible(false);
            hidden.push_back(child);
        }
    // Everything else hidden, the frame is cleared black: the dome covers the view above the
    // horizon.
    const std::vector<unsigned char> atStart = draw();
    const Pixel top = at(atStart, sScreenWidth / 2, 2);
    EXPECT_GT(top[0] + top[1] + top[2], 200);

    zorvik::scene::ICameraSceneNode* camera = placeCamera();
    ASSERT_NE(camera, nullptr);
    const vector3df eye = camera->getPosition(), target = camera->getTarget();
    const vector3df moves[] = {{3000.f, 1500.f, -4000.f}, {0.f, 0.f, 400000.f}, {-900000.f, 50000.f, 900000.f}};
    for (const vector3df& move : moves) {
        SCOPED_TRACE(testing::Message() << "camera moved by " << move.X << ", " << move.Y << ", " << move.Z);
        game->m_nDeviceModel = 0;
        if (PostEffectManager* effects = game->GetPostEffectManager()) effects->SelectEffect(-1);
        camera->setPosition(eye + move);
        camera->setTarget(target + move);
        camera->updateAbsolutePosition();
        game->Render();
        std::vector<unsigned char> moved(static_cast<size_t>(sScreenWidth * sScreenHeight * 4));
        glReadPixels(0, 0, sScreenWidth, sScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, moved.data());
        size_t differing = 0;
        for (size_t i = 0; i < moved.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(moved[i + c] - atStart[i + c]) > 1) {
                    ++differing;
                    break;
                }
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(sky->getAbsoluteTransformation().getTranslation(), camera->getAbsolutePosition());
    }
    for (zorvik::scene::ISceneNode* child : hidden) child->setVisible(true);
}

INSTANTIATE_TEST_SUITE_P(Drivers, TrackLookGame, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "ES2" : "ES1"; });

} // namespace track_look_game_test
