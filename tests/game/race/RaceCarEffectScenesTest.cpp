// The race car's effects on a generated car with the sample effect scenes (content/scenes/cars,
// compiled by the content tool's scene compiler) over the null driver: the twelve wheel emitters,
// the nitro fires and flames and the damage and impact scenes under their anchors, their birth
// rates switched off at construction and driven by the levels, the debris colour by surface, a
// negative debris rate that births nothing, the left emitters mirrored, the reflection swap by
// the ground with the pause case, and the rank badge.
#include "game/race/RaceCarTestSupport.h"
#include "game/race/RaceStateSupport.h"

#include "race/RaceCarRaceHooks.h"
#include "race/RaceGlobals.h"
#include "render/SceneUtilities.h"
#include "render/Trail.h"
#include "scene/SceneCompiler.h"
#include "track/TrackScene.h"

#include "collada/CRootSceneNode.h"
#include "ps/ColladaParticleModels.h"
#include "ps/ColladaParticleSystemSceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"

#include <filesystem>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_effect_scenes_test {

using namespace racecartest;
using zorvik::core::vector3df;
using DaepNode = zorvik::collada::particle_system::CParticleSystemSceneNode;

// The sample car effect scenes compiled into the car folder, once per process.
void writeEffectScenes() {
    static const bool written = [] {
        const std::filesystem::path source = qxtest::sourceDir() + "/content/scenes/cars";
        for (const auto& entry : std::filesystem::directory_iterator(source)) {
            if (entry.path().extension() != ".json") continue;
            qxtools::scene::SceneFileWriter writer;
            std::string error;
            EXPECT_TRUE(qxtools::scene::compileSceneFile(entry.path().string(), writer, &error)) << error;
            const std::string out = carFolder() + "/" + entry.path().stem().string() + ".bdae";
            EXPECT_TRUE(writer.writeFile(out, &error)) << error;
        }
        // The built-in renderers (the badge's plain material on OpenGL ES 1.1).
        qxtest::writeFileBytes(carFolder() + "/DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects"));
        return true;
    }();
    (void)written;
}

float birthRate(zorvik::scene::ISceneNode* node) {
    auto* daep = static_cast<DaepNode*>(node);
    return *static_cast<float*>(daep->getProperty("BirthRate"));
}
vector3df direction(zorvik::scene::ISceneNode* node) {
    return *static_cast<vector3df*>(static_cast<DaepNode*>(node)->getProperty("Direction"));
}

class RaceCarEffectScenes : public RaceCarFixture {
protected:
    void SetUp() override {
        writeEffectScenes();
        RaceCarFixture::SetUp();
        m_driverType = sDriverType;
        inRace();
        Trails = std::make_unique<TrailLists>(Driver);
        Track = std::make_unique<TrackScene>(-1);
        Track->m_trailNodes[0] = Trails->CreateTrail(8, nullptr, 48, 24, 0, false);
        Track->m_trailNodes[1] = Trails->CreateTrail(4, nullptr, 60, 32, 1, true);
        RaceCarRaceHooks& race = GetRaceCarRaceHooks();
        race.pauseLook = [this] { return PauseLook; };
        race.activeCameraIndex = [] { return 0; };
        race.rankImage = [this](int position) -> zorvik::video::ITexture* {
            return position >= 1 && position <= 6 ? RankImages[position - 1].get() : nullptr;
        };
        race.raceCar = [this](int i) -> RaceCar* { return i == 0 ? First : nullptr; };
        for (int i = 0; i < 6; ++i)
            RankImages[i] = Driver->getTextureManager()->getTexture(
                ("Car_Body_Reflection" + std::string(i % 2 ? "_Zorireruvi" : "") + "_ForShader.png").c_str());
    }
    void TearDown() override {
        Cars.clear();
        Track.reset();
        Trails.reset();
        for (auto& image : RankImages) image = nullptr;
        GetRaceCarRaceHooks() = RaceCarRaceHooks();
        sDriverType = m_driverType;
        RaceCarFixture::TearDown();
    }
    // A car of the race scene (slot 0 the player's).
    RaceCar& Car(int carId, int slot) {
        const int mode = slot == 0 ? 0 : 1;
        Cars.push_back(std::make_unique<RaceCar>(carId, Track.get(), slot, slot == 0, mode, slot != 0, mode != 1,
                                                 nullptr, -1, nullptr, nullptr));
        if (slot == 0) First = Cars.back().get();
        return *Cars.back();
    }
    // The second texture of the model's first material named like text.
    static zorvik::video::ITexture* reflectionOf(RaceCar& car, const char* text, float* minReflection) {
        auto* model = dynamic_cast<zorvik::collada::CRootSceneNode*>(car.m_pRootNode);
        for (u32 i = 0; model && i < model->getMaterialListSize(); ++i) {
            zorvik::video::CMaterial* m = model->getMaterialAt(i);
            if (!m || !std::strstr(m->getName().c_str(), text)) continue;
            zorvik::video::CMaterialRenderer* r = m->getRenderer();
            const u16 first = r->getParameterIDBySemantic(zorvik::video::ESPT_TEXTURE);
            const u16 second = r->getParameterIDBySemantic(zorvik::video::ESPT_TEXTURE, static_cast<u16>(first + 1));
            boost::intrusive_ptr<zorvik::video::ITexture> t;
            m->getParameter(second, 0, t);
            const u16 min = r->getParameterID("minReflection");
            if (minReflection && min != 0xFFFF) m->getParameter(min, 0, *minReflection);
            return t.get();
        }
        return nullptr;
    }

    std::unique_ptr<TrailLists> Trails;
    std::unique_ptr<TrackScene> Track;
    std::vector<std::unique_ptr<RaceCar>> Cars;
    RaceCar* First = nullptr;
    bool PauseLook = false;
    boost::intrusive_ptr<zorvik::video::ITexture> RankImages[6];

private:
    int32_t m_driverType = 0;
};

TEST_F(RaceCarEffectScenes, TheCarBuildsItsEmittersFiresFlamesAndRibbonsSwitchedOff) {
    g_deviceDetailSettings = rowSettings(12);
    RaceCar& car = Car(1, 0);
    for (int i = 0; i < RaceCar::kEmitterCount; ++i) {
        ASSERT_NE(car.m_pParticleRoots[i], nullptr) << i;
        ASSERT_NE(car.m_pEmitters[i], nullptr) << i;
        EXPECT_EQ(car.m_pEmitters[i]->getType(), DaepNode::Type);
        // Under the anchor of its wheel, authored rate kept, switched off.
        EXPECT_EQ(car.m_pParticleRoots[i]->getParent(), car.m_pNodes[RaceCar::kParticleWheelFL + i % 4]) << i;
        EXPECT_FLOAT_EQ(car.m_emitterBaseRate[i], i < 4 ? 40.f : i < 8 ? 30.f : 60.f) << i;
        EXPECT_FLOAT_EQ(birthRate(car.m_pEmitters[i]), 0.f) << i;
        EXPECT_FLOAT_EQ(car.m_emitterLevel[i], 0.f);
        // Debris and sparks fall: each system holds the gravity of its scene; smoke has none.
        auto& forces = dynamic_cast<zorvik::collada::particle_system::CForceModel&>(
            *static_cast<DaepNode*>(car.m_pEmitters[i])->getSystem());
        EXPECT_EQ(forces.getForceCount(), i < 4 ? 0 : 1) << i;
    }
    // Right wheels keep the authored direction; left ones are mirrored and normalised; on rows 11
    // and above the debris direction's z is negated first.
    const vector3df smoke(0.35f, 0.6f, -0.7f), debris(0.4f, 0.8f, 0.45f);
    auto near = [](const vector3df& a, const vector3df& b) { return (a - b).getLength() < 1e-5f; };
    EXPECT_TRUE(near(direction(car.m_pEmitters[1]), smoke));
    EXPECT_TRUE(near(direction(car.m_pEmitters[0]), vector3df(-0.35f, 0.6f, -0.7f).normalize()));
    EXPECT_TRUE(near(direction(car.m_pEmitters[5]), debris));
    EXPECT_TRUE(near(direction(car.m_pEmitters[4]), vector3df(-0.4f, 0.8f, 0.45f).normalize()));
    // Fires and flames under the exhaust anchors and brake lights, hidden until a boost.
    for (int s = 0; s < 2; ++s) {
        ASSERT_NE(car.m_pNitroGlowNodes[s], nullptr);
        EXPECT_FLOAT_EQ(car.m_nitroGlowBaseRate[s], 50.f);
        EXPECT_FLOAT_EQ(birthRate(car.m_pNitroGlowNodes[s]), 0.f);
        EXPECT_EQ(car.m_pNitroFlameNodes[s]->getParent(), car.m_pNodes[RaceCar::kBrakeL + s]);
    }
    for (int i = 0; i < RaceCar::kNitroFlameCount; ++i) {
        ASSERT_NE(car.m_pNitroFlameNodes[i], nullptr) << i;
        ASSERT_NE(car.m_pNitroFlameAnimators[i], nullptr) << i;
        EXPECT_FALSE(car.m_pNitroFlameNodes[i]->isVisible()) << i;
    }
    EXPECT_EQ(car.m_pNitroFlameNodes[2]->getParent(), car.m_pNodes[RaceCar::kParticleFireL]);
    EXPECT_EQ(car.m_pNitroFlameNodes[7]->getParent(), car.m_pNodes[RaceCar::kParticleFireR]);
    // The damage scene under its anchor, the impact scene under the scene manager's root.
    ASSERT_NE(car.m_pEffectNodes[0], nullptr);
    ASSERT_NE(car.m_pEffectNodes[1], nullptr);
    EXPECT_EQ(car.m_pEffectNodes[0]->getParent(), car.m_pNodes[RaceCar::kDamageEffect]);
    EXPECT_EQ(car.m_pEffectNodes[1]->getParent(), Smgr->getRootSceneNode());
    EXPECT_NE(car.m_pEffectAnimators[0], nullptr);
    // Four ribbons in the skid list, two in the streak list with both fades on.
    for (int i = 0; i < RaceCar::kTrailCount; ++i) ASSERT_NE(car.m_pTrails[i], nullptr);
    EXPECT_EQ(Track->m_trailNodes[0]->GetNodes().size(), 4u);
    EXPECT_EQ(Track->m_trailNodes[1]->GetNodes().size(), 2u);
    EXPECT_TRUE(Track->m_trailNodes[1]->GetFadeHead());
    EXPECT_EQ(car.m_pTrails[4]->getParent(), car.m_pNodes[RaceCar::kBrakeL]);
    // The neon patch under the car on rows 11 and above with the shader driver; none for a car
    // with feature bit 0.
    ASSERT_NE(car.m_pNeonShadowNode, nullptr);
    EXPECT_EQ(car.m_pNeonShadowNode->getParent(), car.m_pRootNode);
    RaceCar& twoWheeler = Car(15, 1);
    ASSERT_TRUE(twoWheeler.m_featureWord & RaceCar::kFeatureDriver);
    EXPECT_EQ(twoWheeler.m_pNeonShadowNode, nullptr);
    // The car's destruction takes its ribbons out of the lists.
    Cars.clear();
    EXPECT_TRUE(Track->m_trailNodes[0]->GetNodes().empty());
    EXPECT_TRUE(Track->m_trailNodes[1]->GetNodes().empty());
}

TEST_F(RaceCarEffectScenes, LevelsDriveTheRatesAndTheDebrisColourAndANegativeRateBirthsNothing) {
    g_deviceDetailSettings = rowSettings(12);
    RaceCar& car = Car(1, 0);
    car.m_lod = 2;
    car.m_bEmitParticles = true;
    car.m_flagWord = DrivingModel::kFlagGrass;
    racestate::SetCarSpeed(car, 55.f);
    car.UpdateParticles(33);
    for (int i = 4; i < 8; ++i) {
        EXPECT_NEAR(birthRate(car.m_pEmitters[i]), 30.f * 0.5f, 1e-3f) << i;
        boost::intrusive_ptr<zorvik::video::CMaterial> m = car.m_pEmitters[i]->getMaterial(0);
        ASSERT_TRUE(m);
        const u16 id = m->getRenderer()->getParameterIDBySemantic(zorvik::video::ESPT_DIFFUSE_COLOR);
        zorvik::video::SColorf colour;
        m->getParameter(id, 0, colour);
        EXPECT_NEAR(colour.r, 0.27f, 1.f / 255.f);
        EXPECT_NEAR(colour.g, 0.47f, 1.f / 255.f);
        EXPECT_NEAR(colour.b, 0.12f, 1.f / 255.f);
        EXPECT_NEAR(colour.a, 1.f, 1.f / 255.f);
    }
    // Row 12 turns the direction's z with the car's way: backwards flips it.
    racestate::SetCarSpeed(car, -20.f);
    car.UpdateParticles(33);
    EXPECT_LT(direction(car.m_pEmitters[5]).Z, 0.f);
    // At 5.5 km/h the debris rate is negative: the system births nothing however long it runs.
    racestate::SetCarSpeed(car, 5.5f);
    car.UpdateParticles(33);
    auto* debris = static_cast<DaepNode*>(car.m_pEmitters[5]);
    EXPECT_LT(birthRate(debris), 0.f);
    for (float t = 0.1f; t < 3.f; t += 0.1f) debris->getSystem()->update(t);
    EXPECT_EQ(debris->getParticleCount(), 0u);
    // Back to 55 km/h it births again.
    racestate::SetCarSpeed(car, 55.f);
    car.UpdateParticles(33);
    for (float t = 3.1f; t < 4.f; t += 0.1f) debris->getSystem()->update(t);
    EXPECT_GT(debris->getParticleCount(), 0u);
    // The player's respawn drops every live particle.
    car.StopParticles();
    EXPECT_EQ(debris->getParticleCount(), 0u);
}

TEST_F(RaceCarEffectScenes, TheReflectionFollowsTheGroundUnderTheFrontLeftWheel) {
    RaceCar& player = Car(1, 0);
    RaceCar& ai = Car(0, 1);
    for (RaceCar* car : {&player, &ai}) car->m_lod = 2;
    ASSERT_NE(player.m_pReflectionTextures[13], player.m_pReflectionTextures[0]);
    // (The generated cars' reflective effect has no "minReflection"; the textures show the swap.)
    struct Case {
        int ground;
        int index;
    } cases[] = {{13, 13}, {2, 2}, {14, 14}, {0, 0}, {15, 0}, {-1, 0}};
    for (const Case& c : cases) {
        player.m_wheels[0].groundType = c.ground;
        player.m_wheels[1].groundType = 5; // only wheel 0 counts
        player.UpdateEffects(33, 0);
        EXPECT_EQ(player.m_reflectionIndex, c.index) << c.ground;
        EXPECT_EQ(reflectionOf(player, "Body_Refl", nullptr), player.m_pReflectionTextures[c.index]) << c.ground;
    }
    // Under the scene's pause look an opponent takes texture 13; the player's car keeps its own.
    PauseLook = true;
    ai.m_wheels[0].groundType = 3;
    ai.UpdateEffects(33, 0);
    EXPECT_EQ(ai.m_reflectionIndex, 13);
    EXPECT_EQ(reflectionOf(ai, "Window_Refl", nullptr), ai.m_pReflectionTextures[13]);
    player.m_wheels[0].groundType = 3;
    player.UpdateEffects(33, 0);
    EXPECT_EQ(player.m_reflectionIndex, 0);
    // An opponent in a special state keeps its own too.
    ai.m_reflectionIndex = 2;
    ai.m_specialValue = 1.f;
    ai.UpdateEffects(33, 0);
    EXPECT_EQ(ai.m_reflectionIndex, 2);
    ai.m_specialValue = 0.f;
    ai.m_reflectionIndex = 13;
    // Back from the pause look the ground decides again.
    PauseLook = false;
    ai.UpdateEffects(33, 0);
    EXPECT_EQ(ai.m_reflectionIndex, 3);
    EXPECT_EQ(reflectionOf(ai, "Body_Refl", nullptr), ai.m_pReflectionTextures[3]);
    // The per-car switch keeps the normal case under the scene's pause look.
    PauseLook = true;
    g_bPerCarPauseLook = true;
    ai.m_wheels[0].groundType = 6;
    ai.UpdateEffects(33, 0);
    EXPECT_EQ(ai.m_reflectionIndex, 6);
    g_bPerCarPauseLook = false;
}

TEST_F(RaceCarEffectScenes, TheRankBadgeShowsThePositionImageInTheRunningRaceOnly) {
    RaceCar& player = Car(1, 0);
    RaceCar& ai = Car(1, 1);
    zorvik::scene::ISceneNode* badge = FindMeshSceneNode(ai.m_pNodes[RaceCar::kRank]);
    ASSERT_NE(badge, nullptr);
    auto textureOf = [&]() -> zorvik::video::ITexture* {
        boost::intrusive_ptr<zorvik::video::CMaterial> m = badge->getMaterial(0);
        const u16 id = m->getRenderer()->getParameterIDBySemantic(zorvik::video::ESPT_TEXTURE);
        boost::intrusive_ptr<zorvik::video::ITexture> t;
        m->getParameter(id, 0, t);
        return t.get();
    };
    ai.m_racePosition = 2;
    ai.UpdateRankBadge();
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(textureOf(), RankImages[1].get());
    EXPECT_EQ(ai.m_shownRank, 2);
    ai.SetRacePosition(5);
    ai.UpdateRankBadge();
    EXPECT_EQ(textureOf(), RankImages[4].get());
    // Outside the running race, or while the player's car is halted, the badge hides.
    for (int state : {38, 47}) {
        inRace(state);
        ai.UpdateRankBadge();
        EXPECT_FALSE(badge->isVisible()) << state;
    }
    inRace(42);
    ai.UpdateRankBadge();
    EXPECT_TRUE(badge->isVisible());
    player.m_stateWord |= DrivingModel::kStateHalted;
    ai.UpdateRankBadge();
    EXPECT_FALSE(badge->isVisible());
    player.m_stateWord = 0;
    // On OpenGL ES 1.1 the badge takes the plain white material, made once.
    sDriverType = 0;
    ai.UpdateRankBadge();
    ASSERT_TRUE(ai.m_pSpecialMaterial);
    EXPECT_EQ(badge->getMaterial(0), ai.m_pSpecialMaterial);
    const zorvik::video::CMaterial* special = ai.m_pSpecialMaterial.get();
    ai.UpdateRankBadge();
    EXPECT_EQ(ai.m_pSpecialMaterial.get(), special);
    sDriverType = 1;
    // The reset shows the position again from scratch.
    ai.ResetRace();
    EXPECT_EQ(ai.m_racePosition, 1);
    EXPECT_EQ(textureOf(), RankImages[0].get());
    EXPECT_EQ(ai.m_shownRank, -1); // so the next frame puts the image on again
}

} // namespace race_car_effect_scenes_test
