// The race car's construction and destruction: the abort flag read between the steps, a car
// without a model, the paint colours, the network name, the reflection textures, the body root
// and the front node, and the rotation query.
#include "game/race/RaceCarTestSupport.h"

#include "net/PlayerInfo.h"
#include "race/RaceCarRandom.h"

#include "collada/CRootSceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/ITexture.h"

#include <atomic>
#include <cmath>
#include <random>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_construction_test {

using namespace racecartest;

class RaceCarConstruction : public RaceCarFixture {};

// The cancel flag raised after each step from 7 on stops the construction there; each partly
// built car goes cleanly (the sanitizers check the leaks), nothing after that step ran, and the
// process-wide texture-name switches are put back.
TEST_F(RaceCarConstruction, AbortFlagStopsAfterEachStep) {
    inMenu();
    HighDetail = true;
    const int steps[] = {7, 8, 9, 11, 12, 17, 21, 22, 23, 24, 25, 26};
    for (int stop : steps) {
        SCOPED_TRACE(stop);
        std::atomic<bool> cancel{false};
        std::vector<int> seen;
        GetRaceCarHooks().constructionStep = [&](const RaceCar&, int step) {
            seen.push_back(step);
            if (step == stop) cancel.store(true);
        };
        textureNameVariants = true;
        g_deviceDetailSettings.smallScreen = 1;
        auto car = showroomCar(1, &cancel);
        EXPECT_TRUE(car->WasAborted());
        EXPECT_EQ(seen.back(), stop);
        EXPECT_EQ(car->m_pRootNode != nullptr, stop >= 9);
        EXPECT_EQ(car->m_pReflectionTextures[0] != nullptr, stop >= 21);
        EXPECT_EQ(car->m_BodyRootNode != nullptr, stop >= 23);
        EXPECT_EQ(car->m_pFrontNode != nullptr, stop >= 24);
        // The resolver's switches, cleared at step 7, are back whenever the build stops.
        EXPECT_TRUE(textureNameVariants);
        EXPECT_TRUE(smallScreenTextures);
    }
    GetRaceCarHooks().constructionStep = nullptr;
    std::atomic<bool> never{false};
    auto whole = showroomCar(1, &never);
    EXPECT_FALSE(whole->WasAborted());
    EXPECT_NE(whole->m_pFrontNode, nullptr);
}

// A car whose model files are missing builds without a model, logs the missing file and goes
// cleanly.
TEST_F(RaceCarConstruction, CarWithoutModelFileBuildsAndGoes) {
    for (bool race : {false, true}) {
        SCOPED_TRACE(race);
        if (race) inRace();
        else inMenu();
        Log.clear();
        auto car = race ? raceCar(2, 1) : showroomCar(2);
        EXPECT_EQ(car->m_pRootNode, nullptr);
        for (auto* node : car->m_pNodes) EXPECT_EQ(node, nullptr);
        EXPECT_EQ(car->m_BodyRootNode, nullptr);
        EXPECT_EQ(car->m_pFrontNode, nullptr);
        EXPECT_TRUE(Log.contains("File not found"));
        EXPECT_STREQ(car->GetModelFileName(), "");
    }
}

// No paint sets: the default colours, and the generator is not drawn from. With sets, the
// menus take set 0 and the player's car its chosen set.
TEST_F(RaceCarConstruction, ChoosesThePaintColours) {
    inMenu();
    // The seed around step 11 (the player control draws earlier, at the car's construction).
    uint32_t before = 0, after = 0;
    GetRaceCarHooks().constructionStep = [&](const RaceCar&, int step) {
        if (step == 9) before = RaceCarRandom::GetSeed();
        if (step == 11) after = RaceCarRandom::GetSeed();
    };
    Cars->SetCarParam(1, carfiles::kParamPaintPresetCount, 0);
    RaceCarRandom::SetSeed(1234);
    auto plain = showroomCar(1);
    EXPECT_EQ(before, after);
    const uint8_t defaults[9] = {155, 22, 22, 245, 245, 245, 128, 128, 128};
    EXPECT_EQ(std::memcmp(plain->m_paintColors, defaults, 9), 0);

    Cars->SetCarParam(1, carfiles::kParamPaintPresetCount, 3);
    Cars->SetCarParam(1, carfiles::kParamPaintPreset, 1);
    for (int k = 0; k < 6; ++k) Cars->SetCarParam(1, carfiles::kParamPaintPresets + k, 0x102030 * (k + 1));
    auto painted = showroomCar(1);
    EXPECT_NE(before, after);
    // Race index 0: the player's chosen set 1 (parameters 62 to 64).
    EXPECT_EQ(painted->m_paintIndex, 1);
    EXPECT_EQ(painted->m_paintColors[0], 0x40);
    EXPECT_EQ(painted->m_paintColors[1], 0x80);
    EXPECT_EQ(painted->m_paintColors[2], 0xC0);
    EXPECT_EQ(painted->m_paintColors[8], 0x20);

    // A chosen set outside the ten the catalogue keeps takes set 0 (parameters 59 to 61).
    Cars->SetCarParam(1, carfiles::kParamPaintPreset, -1);
    EXPECT_EQ(showroomCar(1)->m_paintColors[2], 0x30);
    Cars->SetCarParam(1, carfiles::kParamPaintPreset, 12);
    EXPECT_EQ(showroomCar(1)->m_paintIndex, 0);

    // A network record's colours replace them.
    PlayerInfo net;
    net.m_carValues[0] = 0xAABBCC;
    inRace();
    auto remote = raceCar(1, 2, 2, &net);
    EXPECT_EQ(remote->m_paintColors[0], 0xAA);
    EXPECT_EQ(remote->m_paintColors[2], 0xCC);
}

TEST_F(RaceCarConstruction, KeepsFifteenCharactersOfTheNetworkName) {
    inRace();
    struct Case {
        const char* name;
        const char* kept;
    };
    const Case cases[] = {{"TwentyCharacterName!", "TwentyCharacter"}, {"Ann", "Ann"}, {"", ""}};
    for (const Case& c : cases) {
        PlayerInfo net;
        std::strncpy(net.m_name, c.name, sizeof(net.m_name)); // 16 bytes, no terminator for the long one
        auto car = raceCar(1, 1, 2, &net);
        EXPECT_STREQ(car->m_netPlayerName, c.kept);
    }
    EXPECT_STREQ(raceCar(1, 1)->m_netPlayerName, "");
}

// Outside the race every slot holds the garage image; inside, each entry probes four names.
TEST_F(RaceCarConstruction, LoadsTheFifteenReflectionTextures) {
    inMenu();
    {
        auto car = showroomCar(1);
        ASSERT_NE(car->m_pReflectionTextures[0], nullptr);
        for (auto* texture : car->m_pReflectionTextures) EXPECT_EQ(texture, car->m_pReflectionTextures[0]);
        EXPECT_STREQ(car->m_pReflectionTextures[0]->getName().c_str(), RaceCar::kGarageReflectionShader);
        // The second texture parameter of every model material that has one shows entry 0.
        auto* root = dynamic_cast<collada::CRootSceneNode*>(car->m_pRootNode);
        ASSERT_NE(root, nullptr);
        for (const char* name : {"Body_Refl", "Window_Refl"}) {
            boost::intrusive_ptr<video::CMaterial> material = root->findMaterial(name);
            ASSERT_TRUE(material) << name;
            video::CMaterialRenderer* renderer = material->getRenderer();
            const u16 first = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE);
            const u16 second = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE, static_cast<u16>(first + 1));
            boost::intrusive_ptr<video::ITexture> diffuse, reflection;
            material->getParameter(first, 0, diffuse);
            material->getParameter(second, 0, reflection);
            EXPECT_EQ(reflection.get(), car->m_pReflectionTextures[0]) << name;
            EXPECT_NE(diffuse.get(), car->m_pReflectionTextures[0]) << name;
        }
    }
    {
        sDriverType = 0;
        auto car = showroomCar(1);
        ASSERT_NE(car->m_pReflectionTextures[0], nullptr);
        for (auto* texture : car->m_pReflectionTextures) EXPECT_EQ(texture, car->m_pReflectionTextures[0]);
        EXPECT_STREQ(car->m_pReflectionTextures[0]->getName().c_str(), RaceCar::kGarageReflectionFixed);
        sDriverType = 1;
    }
    inRace();
    std::vector<std::string> probes;
    RaceCarHooks& hooks = GetRaceCarHooks();
    hooks.trackBaseName = []() { return core::stringc("Alps"); };
    hooks.findTexture = [&](const char* name) -> boost::intrusive_ptr<video::ITexture> {
        probes.push_back(name);
        return nullptr;
    };
    auto car = raceCar(1, 0);
    const std::string model = car->m_modelName.c_str();
    ASSERT_EQ(probes.size(), 60u);
    for (int i : {0, 13}) {
        const std::string entry = RaceCar::ReflectionTextureName(true, i);
        EXPECT_EQ(probes[4 * i], model + "_Alps_" + entry);
        EXPECT_EQ(probes[4 * i + 1], model + "_" + entry);
        EXPECT_EQ(probes[4 * i + 2], "Alps_" + entry);
        EXPECT_EQ(probes[4 * i + 3], entry);
    }
    EXPECT_EQ(probes[4 * 13 + 3], "Car_Body_Reflection_Zorireruvi_ForShader.png");
    // The fixed-function table names one image for every ground type.
    for (int i = 0; i < RaceCar::kReflectionCount; ++i)
        EXPECT_STREQ(RaceCar::ReflectionTextureName(false, i), "Car_Body_Reflection_Fixed.PVRTC4.tga");
}

// The nodes move under "m_BodyRootNode" in the fixed order; the front node sits 100 above and 50
// ahead of the middle of the front wheels.
TEST_F(RaceCarConstruction, MovesTheBodyUnderTheBodyRootAndPlacesTheFrontNode) {
    inMenu();
    HighDetail = true;
    auto car = showroomCar(1);
    scene::ISceneNode* body = car->m_BodyRootNode;
    ASSERT_NE(body, nullptr);
    EXPECT_STREQ(body->getName(), "m_BodyRootNode");
    EXPECT_EQ(body->getParent(), car->m_pRootNode);
    const char* const order[] = {
        "BoxRes",   "LowRes",   "FullRes",  "HiRes",       "Interior",    "InteriorBack", "Seats",       "SeatsBack",
        "Driver",   "GlowHead", "GlowReverse", "GlowStop", "LightsHeadOn", "GlassLights", "LightsStopOn", "Rim_FL",
        "Rim_FR",   "Rim_BL",   "Rim_BR",   "Wheel_FL",    "Wheel_FR",    "Wheel_BL",    "Wheel_BR",    "RimHiRes_FL",
        "RimHiRes_FR", "RimHiRes_BL", "RimHiRes_BR", "WheelHiRes_FL", "WheelHiRes_FR", "WheelHiRes_BL", "WheelHiRes_BR",
        "BrakeL",   "BrakeR",   "ParticleFireL", "ParticleFireR", "Damage_Effect"};
    std::vector<std::string> children;
    for (scene::ISceneNode* child : body->getChildren()) children.push_back(child->getName() ? child->getName() : "");
    ASSERT_EQ(children.size(), std::size(order) + 1);
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(children[i], order[i]) << i;
    // What stays on the model root: the shadow plane, the wheel particles, the rank badge.
    EXPECT_EQ(car->m_pNodes[RaceCar::kShadowPlane]->getParent(), car->m_pRootNode);
    EXPECT_EQ(car->m_pNodes[RaceCar::kRank]->getParent(), car->m_pRootNode);

    ASSERT_EQ(car->m_pFrontNode->getParent(), body);
    const core::vector3df left = car->m_pNodes[RaceCar::kWheelFL]->getPosition();
    const core::vector3df right = car->m_pNodes[RaceCar::kWheelFR]->getPosition();
    const core::vector3df front = car->m_pFrontNode->getPosition();
    EXPECT_FLOAT_EQ(front.X, (left.X + right.X) * 0.5f);
    EXPECT_FLOAT_EQ(front.Y, (left.Y + right.Y) * 0.5f + 100.f);
    EXPECT_FLOAT_EQ(front.Z, (left.Z + right.Z) * 0.5f + 50.f);
    EXPECT_FLOAT_EQ(car->m_bodyHeight, body->getPosition().Y);
}

// The one-line queries of the tables and the input flags of the model.
TEST_F(RaceCarConstruction, SmallQueriesOfTheTables) {
    inRace();
    auto car = raceCar(1, 0);
    EXPECT_TRUE(car->IsLocalPlayer());
    EXPECT_FALSE(raceCar(1, 1)->IsLocalPlayer());
    EXPECT_FALSE(car->IsInactive());
    car->m_bDone = true;
    EXPECT_TRUE(car->IsInactive());
    car->m_bDone = false;
    car->SetEnabled(false);
    EXPECT_TRUE(car->IsInactive());
    car->m_groundType = 3;
    EXPECT_TRUE(car->IsOnFlaggedGround());
    car->m_groundType = 2;
    EXPECT_FALSE(car->IsOnFlaggedGround());
    car->m_nitroBoostMs = 1234;
    EXPECT_EQ(car->GetNitroBoostMs(), 1234);
    EXPECT_TRUE(car->CanBeHit());
    EXPECT_EQ(car->m_aiDriver.GetCar(), car.get());
    EXPECT_EQ(car->m_idleTimeMs, 4001);
    EXPECT_FLOAT_EQ(car->m_nitroFlickerMs, -1.f);
    car->SetControlInput(0, 0.5f);
    EXPECT_TRUE(car->m_flags & CarModel::kFlagInput0Held);
    car->SetControlInput(0, 0.f);
    EXPECT_FALSE(car->m_flags & CarModel::kFlagInput0Held);
}

// conj(Y) x R of the yaw offset and the root's rotation, kept while the respawn marker is set,
// the identity before the first computation; the yaw offset is left as it was.
TEST_F(RaceCarConstruction, WorldRotationIsTheConjugateProduct) {
    inMenu();
    auto car = raceCar(1, 0, 0);
    ASSERT_NE(car->m_pRootNode, nullptr);
    car->m_respawnMarker = 3;
    const core::quaternion first = car->GetWorldRotation();
    EXPECT_EQ(first, core::quaternion(0.f, 0.f, 0.f, 1.f));
    car->m_respawnMarker = -1;
    const uint32_t seed = 20261218;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    auto randomRotation = [&]() {
        core::quaternion q(unit(random), unit(random), unit(random), unit(random));
        q.normalize();
        return q;
    };
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " draw " << n);
        const core::quaternion Y = randomRotation(), R = randomRotation();
        car->m_yawOffset = Y;
        car->m_pRootNode->setRotation(R);
        const core::quaternion w = car->GetWorldRotation();
        // conj(Y) x R through the engine's own product, in the Hamilton (x, y, z, w) form.
        const core::quaternion c(-Y.X, -Y.Y, -Y.Z, Y.W);
        const float ex = c.W * R.X + c.X * R.W + c.Y * R.Z - c.Z * R.Y;
        const float ey = c.W * R.Y - c.X * R.Z + c.Y * R.W + c.Z * R.X;
        const float ez = c.W * R.Z + c.X * R.Y - c.Y * R.X + c.Z * R.W;
        const float ew = c.W * R.W - c.X * R.X - c.Y * R.Y - c.Z * R.Z;
        EXPECT_NEAR(w.X, ex, 1e-5f);
        EXPECT_NEAR(w.Y, ey, 1e-5f);
        EXPECT_NEAR(w.Z, ez, 1e-5f);
        EXPECT_NEAR(w.W, ew, 1e-5f);
        EXPECT_EQ(car->m_yawOffset, Y);
        EXPECT_EQ(car->GetWorldRotation(), w) << "a second call gives the same";
        // While respawning the last value stays.
        car->m_respawnMarker = 0;
        car->m_pRootNode->setRotation(randomRotation());
        EXPECT_EQ(car->GetWorldRotation(), w);
        car->m_respawnMarker = -1;
    }
}

} // namespace race_car_construction_test
