// The weather on Mesa OpenGL ES 2.0: its settings and caps, the screen drops by speed, the
// particles' respawn against the generator stepped on its own, the wind drift, the night lights'
// fade and limits, the ambient sounds through a recording hook, the drops handed to the post
// effects, and read-back of the rain triangles and of a night-light quad drawn by the frame
// render's weather slot.
#include "zorvik/scene/ContentEffectsTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"
#include "game/render/EffectsGLTestSupport.h"

#include "TextureGenerator.h"
#include "render/GameSceneManager.h"
#include "render/PostEffectManager.h"
#include "render/WeatherManager.h"
#include "scene/CCameraSceneNode.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace weather_gl_test {

namespace {

using namespace gles2test;
using zorvik::core::vector3df;

class WeatherGL : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Effects = std::make_unique<scenetest::CContentEffects>(
            Folder, std::initializer_list<const char*>{"DefaultEffects", "CustomEffects", "PostEffect"});
        std::string error;
        for (const char* image : {"RainDropEffect", "SnowEffect", "light_night", "night_dirt"})
            ASSERT_TRUE(qxtools::writeTextureFile(
                qxtest::sourceDir() + "/content/textures/sceneTextures/" + image + ".json",
                Folder.file(std::string(image) + ".tga"), &error))
                << error;
        Values.detailModel = 12;
        const effectstest::SEffectsScene scene =
            effectstest::makeEffectsScene(Driver, Values, static_cast<f32>(Width) / Height, 50000.f);
        Smgr = scene.Smgr;
        Camera = scene.Camera;
        Weather = std::make_unique<CWeatherManager>();
        Weather->Init(Smgr.get());
        WeatherSoundHooks& sound = GetWeatherSoundHooks();
        sound.findSoundId = [](const char* name) {
            return std::string(name) == "AMB_RAIN" ? 7 : std::string(name) == "AMB_SNOW" ? 9 : -1;
        };
        sound.playSound = [this](int32_t id, bool loop, int32_t fade, bool keep) {
            Sounds.push_back("play " + std::to_string(id) + (loop ? " loop " : " once ") + std::to_string(fade) +
                             (keep ? " keep" : ""));
            return 0;
        };
        sound.stopSound = [this](int32_t id, int32_t fade, int32_t slot) {
            Sounds.push_back("stop " + std::to_string(id) + " " + std::to_string(fade) + " " + std::to_string(slot));
        };
    }
    void TearDown() override {
        GetWeatherSoundHooks() = WeatherSoundHooks();
        Weather.reset();
        Effects.reset();
        Smgr = nullptr;
        releaseDriver();
        GLES2Fixture::TearDown();
    }
    // The frame render with the weather in its slot.
    std::vector<unsigned char> drawFrame(SColor background = SColor(0, 0, 0, 255)) {
        GameRenderHooks& hooks = Smgr->hooks();
        hooks.renderWeatherParticles = [this] { Weather->RenderParticles(); };
        hooks.submitRainDrops = [this] { Weather->SubmitRainDrops(); };
        hooks.renderNightLights = [this] { Weather->RenderNightLights(); };
        ++Values.frameCounter;
        Smgr->animate(0.f);
        Driver->beginScene();
        clear(background);
        Smgr->drawAll(nullptr, false, false, true);
        Driver->endScene();
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(Context->readPixels(rgba));
        return rgba;
    }

    std::unique_ptr<scenetest::CContentEffects> Effects;
    GameRenderValues Values;
    boost::intrusive_ptr<GameSceneManager> Smgr;
    zorvik::scene::CCameraSceneNode* Camera = nullptr;
    std::unique_ptr<CWeatherManager> Weather;
    std::vector<std::string> Sounds;
};

TEST_F(WeatherGL, InitLoadsTheTexturesAndMaterialsOfTheDetailModel) {
    EXPECT_TRUE(Weather->GetRainDropTexture());
    ASSERT_TRUE(Weather->GetParticleMaterial());
    // Blended by the sprite's alpha (the particles have no vertex colours to take it from).
    EXPECT_STREQ(Weather->GetParticleMaterial()->getRenderer()->getName(),
                 "Unlit Textured Blend Texture Alpha No Culling");
    ASSERT_TRUE(Weather->GetNightLightMaterial());
    const SRenderPass* pass =
        Weather->GetNightLightMaterial()->getRenderer()->getPass(Weather->GetNightLightMaterial()->getTechnique(), 0);
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->RenderState.getBlendSrc(), EBLF_ONE);
    EXPECT_EQ(pass->RenderState.getBlendDst(), EBLF_ONE);
    // Up to model 10 there is no night light.
    Values.detailModel = 10;
    CWeatherManager low;
    low.Init(Smgr.get());
    EXPECT_FALSE(low.GetNightLightMaterial());
    EXPECT_TRUE(low.GetParticleMaterial());
    low.AddNightLight(vector3df(0.f, 0.f, 500.f), 100.f, 0xffffffffu);
    low.RenderNightLights();
    EXPECT_EQ(low.m_nNightLights, 0) << "queued lights are dropped undrawn";
}

TEST_F(WeatherGL, SetWeatherCapsItsCountsAndPlaysTheAmbientSound) {
    struct Case {
        int32_t type, drops, particles;
        bool active;
        int32_t maxDrops, count, halfWidth;
        float fall;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {1, 80, 2000, true, 50, 1000, 3, 2120.f, {"stop 9 50 -1", "play 7 loop 0"}},
        {2, 20, 300, true, 20, 300, 25, 500.f, {"stop 7 50 -1", "play 9 loop 0"}},
        {3, 5, 5, true, 20, 300, 25, 500.f, {}},
        {0, 50, 1000, false, 20, 300, 25, 500.f, {"stop 7 50 -1", "stop 9 50 -1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Sounds.clear();
        Weather->SetWeather(c.type, c.drops, c.particles, 90, 3);
        EXPECT_EQ(Weather->m_nType, c.type);
        EXPECT_EQ(Weather->m_bActive, c.active);
        EXPECT_EQ(Weather->m_nMaxDrops, c.maxDrops);
        EXPECT_EQ(Weather->m_nParticles, c.count);
        EXPECT_EQ(Weather->m_nParticleHalfWidth, c.halfWidth);
        EXPECT_FLOAT_EQ(Weather->m_fFallSpeed, c.fall);
        EXPECT_EQ(Weather->m_nDropBaseSize, Height / 10);
        EXPECT_EQ(Sounds, c.sounds);
    }
    EXPECT_NEAR(Weather->m_fWindAngle, zorvik::core::PI / 2.f, 1e-6f);
    EXPECT_EQ(Weather->m_nWindStrength, 3);
}

TEST_F(WeatherGL, ScreenDropsFollowTheSpeed) {
    Weather->SetWeather(1, 50, 1000, 0, 0);
    for (const auto& [speed, drops] : {std::pair{-30.f, 0}, std::pair{-20.f, 0}, std::pair{0.f, 3},
                                       std::pair{150.f, 26}, std::pair{300.f, 50}, std::pair{400.f, 50}}) {
        Weather->Update(16, speed);
        EXPECT_EQ(Weather->m_nActiveDrops, drops) << speed;
    }
}

TEST_F(WeatherGL, ParticlesRespawnInFrontOfTheCameraFromTheGenerator) {
    Camera->setPosition(vector3df(100.f, 50.f, -200.f));
    Camera->setTarget(vector3df(100.f, 50.f, 800.f));
    Camera->updateAbsolutePosition();
    Weather->SetWeather(1, 50, 1000, 0, 0);
    Weather->Update(16, 0.f);

    // The same generator, stepped here: three step-B values for the place, one step-A value for
    // the life, particle after particle.
    uint32_t state = 0;
    auto stepA = [&] { return (state = state * 0x17385CA9u + 0x47502932u) >> 16; };
    auto stepB = [&] { return (state = state * 1664525u + 1013904223u) >> 16; };
    // Camera frame: B backwards, R = B x up, U = R x B.
    const vector3df B(0.f, 0.f, -1.f), R = B.crossProduct(vector3df(0.f, 1.f, 0.f)), U = R.crossProduct(B);
    for (int32_t i = 0; i < 1000; ++i) {
        const float a = static_cast<float>(stepB()), b = static_cast<float>(stepB()), c = static_cast<float>(stepB());
        const vector3df expected = R * (4000.f * a / 65535.f - 2000.f) + U * (600.f * b / 65535.f + 200.f) +
                                   B * (2900.f * c / 65535.f - 3000.f) + vector3df(100.f, 50.f, -200.f);
        const uint32_t life = stepA() % 801 + 1200;
        if (i == 0 || i == 1 || i == 999) {
            const CWeatherManager::WeatherParticle& p = Weather->Particles()[i];
            EXPECT_NEAR(p.X, expected.X, 1e-2f) << i;
            EXPECT_NEAR(p.Y, expected.Y, 1e-2f) << i;
            EXPECT_NEAR(p.Z, expected.Z, 1e-2f) << i;
            EXPECT_EQ(p.Life, life) << i;
            // In front of the camera.
            EXPECT_GT(p.Z, -200.f + 99.f) << i;
        }
    }
}

TEST_F(WeatherGL, WindDriftsEachStepAndALifeEqualToTheStepRespawns) {
    Weather->SetWeather(1, 50, 1000, 90, 3);
    Weather->Update(16, 0.f);
    CWeatherManager::WeatherParticle& p = Weather->Particles()[5];
    EXPECT_EQ(p.DriftX, 0);
    EXPECT_EQ(p.DriftZ, 3);
    const float x = p.X, y = p.Y, z = p.Z;
    Weather->Update(10, 0.f);
    EXPECT_FLOAT_EQ(p.X, x);
    EXPECT_FLOAT_EQ(p.Z, z + 3.f);
    EXPECT_NEAR(p.Y, y - 21.2f, 1e-3f);
    // The triangle: apex 40 above the old place, base across the view at the new one.
    const CWeatherManager::SParticleVertex* v = Weather->ParticleVertices() + 15;
    EXPECT_FLOAT_EQ(v[2].Y, y + 40.f);
    EXPECT_FLOAT_EQ(v[0].X, x + 3.f);
    EXPECT_FLOAT_EQ(v[1].X, x - 3.f);

    // A life equal to the step respawns; one more millisecond keeps it.
    CWeatherManager::WeatherParticle& q = Weather->Particles()[6];
    p.Life = 16;
    q.Life = 17;
    Weather->Update(16, 0.f);
    EXPECT_GE(p.Life, 1200);
    EXPECT_EQ(q.Life, 1);
}

TEST_F(WeatherGL, NightLightsFadeWithDistanceAndStopAtThirty) {
    // 10000 units: half the colour (0xRRGGBBAA).
    Weather->AddNightLight(vector3df(0.f, 0.f, 500.f), 10000.f, 0xC8643210u);
    ASSERT_EQ(Weather->m_nNightLights, 1);
    const CWeatherManager::SLightVertex& v = Weather->LightVertices()[0];
    EXPECT_EQ(v.R, 100);
    EXPECT_EQ(v.G, 50);
    EXPECT_EQ(v.B, 25);
    EXPECT_EQ(v.A, 8);
    // The quad's half size is 0.15 of the distance to the camera.
    EXPECT_NEAR(std::fabs(v.X), 75.f, 1e-3f);
    EXPECT_NEAR(std::fabs(v.Y), 75.f, 1e-3f);
    // Behind the camera: ignored.
    Weather->AddNightLight(vector3df(0.f, 0.f, -500.f), 100.f, 0xffffffffu);
    EXPECT_EQ(Weather->m_nNightLights, 1);
    for (int i = 0; i < 40; ++i) Weather->AddNightLight(vector3df(0.f, 0.f, 500.f), 100.f, 0xffffffffu);
    EXPECT_EQ(Weather->m_nNightLights, 30);
    Weather->ClearNightLights();
    EXPECT_EQ(Weather->m_nNightLights, 0);
    EXPECT_FLOAT_EQ(Weather->LightVertices()[0].X, 0.f);
}

TEST_F(WeatherGL, WithoutACameraUpdateAndNightLightsDoNothing) {
    Weather->SetWeather(1, 50, 1000, 0, 0);
    Smgr->setActiveCamera(nullptr);
    Weather->Update(16, 100.f);
    EXPECT_EQ(Weather->Particles()[0].Life, 0);
    Weather->AddNightLight(vector3df(0.f, 0.f, 500.f), 100.f, 0xffffffffu);
    EXPECT_EQ(Weather->m_nNightLights, 0);
}

TEST_F(WeatherGL, RainDropsReachThePostEffectsOnModelTwelveAndAbove) {
    PostEffectManager effects(Smgr.get());
    for (const auto& [model, expected] : {std::pair{11, 0}, std::pair{12, 26}}) {
        Values.detailModel = model;
        Weather->SetWeather(1, 50, 1000, 0, 0);
        Weather->Update(16, 150.f);
        Weather->SubmitRainDrops();
        EXPECT_EQ(effects.GetRainDropCount(), expected) << model;
    }
}

TEST_F(WeatherGL, RainTrianglesAreDrawnInFrontOfTheCamera) {
    const std::vector<unsigned char> dry = drawFrame();
    EXPECT_EQ(differingPixels(dry, std::vector<unsigned char>(dry.size(), 0), 255), 0);
    Weather->SetWeather(2, 50, 1000, 0, 0);
    Weather->Update(16, 0.f);
    Weather->Update(16, 0.f);
    const std::vector<unsigned char> snowing = drawFrame();
    int lit = 0;
    for (std::size_t i = 0; i < snowing.size(); i += 4) lit += snowing[i] + snowing[i + 1] + snowing[i + 2] > 60;
    EXPECT_GT(lit, 20) << "snow flakes on the screen";
}

// One snow particle 30 units before the camera (looking down +z, a vertical view of 90 degrees
// on the 64 x 32 screen): its triangle runs from 40 units up to its base 50 units wide. Drawn over
// grey, the flake is a soft disc inside the triangle: the triangle's apex and base corners keep the
// grey, and the rows it changes widen and narrow again. Drawn whole (a sprite without its alpha, or the
// rain drop's streak, which fills the sprite), the particle is a white cone.
TEST_F(WeatherGL, ASnowFlakeIsASoftDiscInsideItsTriangleNotACone) {
    const SColor grey(100, 100, 100, 255);
    const std::vector<unsigned char> dry = drawFrame(grey);
    Weather->SetWeather(2, 50, 1, 0, 0);
    EXPECT_EQ(Weather->ParticleTexture(), Weather->GetSnowTexture());
    CWeatherManager::WeatherParticle& p = Weather->Particles()[0];
    p = {0.f, -20.f, 30.f, 60000, 0, 0};
    Weather->Update(1, 0.f);
    const std::vector<unsigned char> snow = drawFrame(grey);
    auto changed = [&](float x, float y) {
        // The view's projection of (x, y) at z = 30: half the screen's height is 30 units there.
        const int px = static_cast<int>((x / 60.f + 1.f) * 0.5f * Width);
        const int py = static_cast<int>((1.f - y / 30.f) * 0.5f * Height);
        const std::size_t i = (static_cast<std::size_t>(Height - 1 - py) * Width + px) * 4;
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(snow[i + c]) - int(dry[i + c])));
        return most;
    };
    EXPECT_GT(changed(0.f, -5.f), 60) << "the flake's bright middle";
    for (const auto& [x, y] : {std::pair{0.f, 15.f}, std::pair{-19.f, -18.f}, std::pair{19.f, -18.f}})
        EXPECT_LE(changed(x, y), 8) << "no solid triangle at (" << x << ", " << y << ")";
    // The triangle covers about 20 x 27 pixels / 2.
    // Its shape: the rows it changes widen and narrow again; a cone's widest row is its base.
    std::vector<int> widths;
    for (int y = 0; y < Height; ++y) {
        int width = 0;
        for (int x = 0; x < Width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(Height - 1 - y) * Width + x) * 4;
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(snow[i + c]) - int(dry[i + c])));
            width += most > 25;
        }
        if (width > 0 || !widths.empty()) widths.push_back(width);
    }
    while (!widths.empty() && widths.back() == 0) widths.pop_back();
    ASSERT_GE(widths.size(), 8u);
    const auto widest = std::max_element(widths.begin(), widths.end());
    const size_t at = static_cast<size_t>(widest - widths.begin());
    EXPECT_GT(at, widths.size() / 4) << "not a point at the top";
    EXPECT_LT(at, widths.size() * 3 / 4) << "not a base at the bottom";
    EXPECT_LT(widths.back() * 10, *widest * 7) << "its lowest row is narrow again";

    // Rain keeps the rain drop's streak.
    Weather->SetWeather(1, 50, 1, 0, 0);
    EXPECT_EQ(Weather->ParticleTexture(), Weather->GetRainDropTexture());
}

TEST_F(WeatherGL, ANightLightGlowsWhereItIs) {
    Weather->AddNightLight(vector3df(0.f, 0.f, 1000.f), 1000.f, 0xffe0a0ffu);
    const std::vector<unsigned char> frame = drawFrame();
    EXPECT_EQ(Weather->m_nNightLights, 0) << "lights live for one frame";
    const Pixel centre = readPixel(*Context, Width / 2, Height / 2);
    EXPECT_GT(centre[0], 120);
    EXPECT_GT(centre[0], centre[2]) << "the light's warm colour";
    EXPECT_TRUE(pixelNear(readPixel(*Context, 1, 1), {0, 0, 0, 255})) << "outside the glow";
    (void)frame;
}

} // namespace

} // namespace weather_gl_test
