// The post effects on Mesa OpenGL ES 2.0, read back: the effect selection rules, the low-detail
// alternation, the render scale over an injected clock, the pause flash and the blur decay, and
// what reaches the screen: the plain copy pixel for pixel, the bloom's glow, the rain drops over
// the plain copy for one frame, and a material reading the colour target through the global
// "FrameBuffer-sampler".
#include "zorvik/collada/SceneTestSupport.h"
#include "zorvik/scene/ContentEffectsTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "TextureGenerator.h"
#include "render/EffectClocks.h"
#include "render/GameSceneManager.h"
#include "render/PostEffectManager.h"
#include "collada/CColladaDatabase.h"
#include "scene/CCameraSceneNode.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CMaterialRenderer.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace post_effects_gl_test {

namespace {

using namespace gles2test;
using zorvik::core::vector3df;

// An effect that counts its activations; enabled unless told otherwise.
class CountingEffect : public NullEffect {
public:
    CountingEffect(int* count, bool enabled = true) : m_count(count) { m_enabled = enabled; }
    void OnActivate() override { ++*m_count; }

private:
    int* m_count;
};

class PostEffectsGL : public GLES2Fixture {
protected:
    // A screen whose sides are not powers of two: the target is 64 x 64.
    static constexpr int kW = 48;
    static constexpr int kH = 40;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeContext(kW, kH));
        ASSERT_TRUE(makeDriver({kW, kH}));
        Effects = std::make_unique<scenetest::CContentEffects>(
            Folder, std::initializer_list<const char*>{"DefaultEffects", "PostEffect", "CustomEffects"});
        Smgr = boost::intrusive_ptr<GameSceneManager>(new GameSceneManager(Driver, nullptr, nullptr, nullptr), false);
        Smgr->setRenderValues(&Values);
        auto* camera = new zorvik::scene::CCameraSceneNode(-1, vector3df(0.f, 0.f, 0.f), vector3df(0.f, 0.f, 1.f));
        Smgr->Root->addChild(camera);
        camera->drop();
        Smgr->setActiveCamera(camera);
        // The game's frames reach the target through the projection, which the driver turns over
        // while a target is bound: the test's pictures go the same way.
        Colour = makeMaterial(
            "projected",
            "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\nuniform highp mat4 WorldViewProjectionMatrix;\n"
            "varying lowp vec4 vColor;\nvoid main() { gl_Position = WorldViewProjectionMatrix * Vertex; vColor = Color; }\n",
            "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n");
        SetFrameClockSource([this] { return Micros; });
        SetGameClockSource([this] { return Millis; });
        GetPostEffectSettings() = PostEffectSettings();
        PostEffectManager::FrameCounter() = 1;
    }
    void TearDown() override {
        Manager.reset();
        Colour = nullptr;
        Smgr = nullptr;
        releaseDriver();
        Effects.reset();
        SetFrameClockSource(nullptr);
        SetGameClockSource(nullptr);
        GetPostEffectSettings() = PostEffectSettings();
        PostEffectManager::FrameCounter() = 1;
        GLES2Fixture::TearDown();
    }

    // A new context, driver and scene manager of another screen size.
    void remake(int w, int h) {
        Manager.reset();
        Colour = nullptr;
        Smgr = nullptr;
        releaseDriver();
        Recorder.reset();
        Context.reset();
        ASSERT_NO_FATAL_FAILURE(makeContext(w, h));
        ASSERT_TRUE(makeDriver({w, h}));
        Smgr = boost::intrusive_ptr<GameSceneManager>(new GameSceneManager(Driver, nullptr, nullptr, nullptr), false);
        Smgr->setRenderValues(&Values);
    }
    PostEffectManager& make(int32_t model, bool highDetail = true) {
        Values.detailModel = model;
        Values.detail.highDetailEffects = highDetail;
        Values.SetStateName("GS_Race");
        Manager = std::make_unique<PostEffectManager>(Smgr.get());
        return *Manager;
    }

    // A rectangle in pixels (from the top left) of the current target of the screen's size.
    boost::intrusive_ptr<CVertexStreams> rect(float x0, float y0, float x1, float y1, SColor c) {
        auto cx = [](float x) { return x / kW * 2.f - 1.f; };
        auto cy = [](float y) { return 1.f - y / kH * 2.f; };
        return makeStreams({{cx(x0), cy(y0), 0.f, c}, {cx(x0), cy(y1), 0.f, c}, {cx(x1), cy(y0), 0.f, c},
                            {cx(x1), cy(y1), 0.f, c}});
    }
    // A projection that keeps clip space, with the depth moved into the view volume.
    void project() {
        zorvik::core::matrix4 identity;
        zorvik::core::matrix4 projection;
        projection.pointer()[14] = 0.5f;
        Driver->setTransform(ETS_WORLD, identity);
        Driver->setTransform(ETS_VIEW, identity);
        Driver->setTransform(ETS_PROJECTION, projection);
    }
    // The test's scene: black, four coloured blocks and a grey ramp of single-pixel columns.
    void drawPattern() {
        clear();
        project();
        use(Colour);
        draw(rect(0, 0, 24, 20, SColor(255, 0, 0, 255)), EPT_TRIANGLE_STRIP, 4);
        draw(rect(24, 0, 48, 20, SColor(0, 255, 0, 255)), EPT_TRIANGLE_STRIP, 4);
        draw(rect(0, 20, 24, 40, SColor(0, 0, 255, 255)), EPT_TRIANGLE_STRIP, 4);
        for (int x = 24; x < 48; ++x) {
            const u8 g = static_cast<u8>((x - 24) * 10);
            draw(rect(static_cast<float>(x), 20, static_cast<float>(x + 1), 40, SColor(g, g, 255 - g, 255)),
                 EPT_TRIANGLE_STRIP, 4);
        }
    }
    // One lone white pixel at (x, y) on black.
    void drawLonePixel(int x, int y) {
        clear();
        project();
        use(Colour);
        draw(rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + 1), static_cast<float>(y + 1),
                  SColor(255, 255, 255, 255)),
             EPT_TRIANGLE_STRIP, 4);
    }
    // One frame in the game's order: Update, the scene, Render. The frame's pixels.
    template <class Scene>
    std::vector<unsigned char> frame(Scene&& scene) {
        Micros += 16000;
        Driver->beginScene();
        clear();
        Manager->Update();
        scene();
        Manager->Render();
        Driver->endScene();
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(Context->readPixels(rgba));
        return rgba;
    }
    Pixel at(const std::vector<unsigned char>& rgba, int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(kH - 1 - y) * kW + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    void countActivations(int32_t slots, int* count, int32_t disabledSlot = -1) {
        for (int32_t i = 0; i < PostEffectManager::kSlotCount; ++i)
            if (Manager->GetEffect(i) && (slots < 0 || i == slots || slots == 99))
                Manager->ReplaceEffect(i, std::make_unique<CountingEffect>(count, i != disabledSlot));
    }

    std::unique_ptr<scenetest::CContentEffects> Effects;
    GameRenderValues Values;
    boost::intrusive_ptr<GameSceneManager> Smgr;
    boost::intrusive_ptr<CMaterial> Colour;
    std::unique_ptr<PostEffectManager> Manager;
    uint64_t Micros = 1000000;
    int32_t Millis = 0;
};

TEST_F(PostEffectsGL, BuildsTheTargetAndTheEffectsOfTheDetailModel) {
    struct Case {
        int32_t model;
        int referenceSide;
        bool dirtyBloom;
        E_TEXTURE_FILTER minFilter;
    };
    for (const Case c : {Case{10, 64, false, ETF_NEAREST}, Case{11, 1024, true, ETF_LINEAR},
                         Case{12, 2048, true, ETF_LINEAR}, Case{4, 64, false, ETF_NEAREST}}) {
        SCOPED_TRACE(c.model);
        Manager.reset();
        PostEffectManager& m = make(c.model);
        ASSERT_TRUE(m.GetColorTarget());
        EXPECT_STREQ(m.GetColorTarget()->getName().c_str(), "MRTColorTarget");
        // The screen's size whatever the model; the model's own size is the effects' frame.
        EXPECT_EQ(static_cast<int>(m.GetColorTarget()->getWidth()), kW);
        EXPECT_EQ(static_cast<int>(m.GetColorTarget()->getHeight()), kH);
        EXPECT_EQ(PostEffectManager::GetReferenceWidth(), c.referenceSide);
        EXPECT_EQ(PostEffectManager::GetReferenceHeight(), c.referenceSide);
        EXPECT_EQ(m.GetColorTarget()->getPixelFormat(), EPF_R8G8B8A8);
        EXPECT_EQ(m.GetColorTarget()->getLevelCount(), 1u);
        EXPECT_EQ(m.GetColorTarget()->getMinFilter(), c.minFilter);
        EXPECT_EQ(m.GetColorTarget()->getWrapU(), ETC_CLAMP_TO_EDGE);
        EXPECT_EQ(m.GetColorTarget()->getWrapV(), ETC_CLAMP_TO_EDGE);
        EXPECT_EQ(m.GetCurrentEffect(), 0);
        for (int32_t i = 0; i < PostEffectManager::kSlotCount; ++i) {
            const bool created = i == 0 || i == 2 || i == 8 || i == 12 || (i == 19 && c.dirtyBloom);
            EXPECT_EQ(m.GetEffect(i) != nullptr, created) << "slot " << i;
            if (created) {
                ASSERT_TRUE(m.GetEffect(i)->GetMaterial()) << "slot " << i;
                boost::intrusive_ptr<ITexture> bound;
                const CMaterial& material = *m.GetEffect(i)->GetMaterial();
                EXPECT_TRUE(material.getParameter(material.getRenderer()->getParameterID("texture0"), 0, bound));
                EXPECT_EQ(bound, m.GetColorTarget()) << "slot " << i;
            }
        }
        EXPECT_TRUE(Driver->getOption(EDO_TEXTURE_MIPMAPS)) << "the mipmap option comes back";
    }
    // The old devices start with no effect.
    Manager.reset();
    Values.detail.oldDevice = true;
    EXPECT_EQ(make(10).GetCurrentEffect(), -1);
}

// A detail the player chooses moves the manager to another detail model: DirtyBloom comes and
// goes with the models above 10, the filter and the effects' frame follow, the target stays.
TEST_F(PostEffectsGL, ANewDetailModelBringsItsEffectsAndFrame) {
    make(10);
    const ITexture* target = Manager->GetColorTarget().get();
    EXPECT_FALSE(Manager->GetEffect(19));
    Manager->ApplyDetail(12);
    ASSERT_TRUE(Manager->GetEffect(19));
    ASSERT_TRUE(Manager->GetEffect(19)->GetMaterial());
    boost::intrusive_ptr<ITexture> bound;
    const CMaterial& material = *Manager->GetEffect(19)->GetMaterial();
    EXPECT_TRUE(material.getParameter(material.getRenderer()->getParameterID("texture0"), 0, bound));
    EXPECT_EQ(bound, Manager->GetColorTarget());
    EXPECT_EQ(Manager->GetColorTarget().get(), target);
    EXPECT_EQ(Manager->GetColorTarget()->getMinFilter(), ETF_LINEAR);
    EXPECT_EQ(PostEffectManager::GetReferenceWidth(), 2048);
    Manager->SelectEffect(19);
    // Back to a model without it: the current effect leaves the emptied slot for the plain copy.
    Manager->ApplyDetail(6);
    EXPECT_FALSE(Manager->GetEffect(19));
    EXPECT_EQ(Manager->GetCurrentEffect(), 0);
    EXPECT_EQ(Manager->GetColorTarget()->getMinFilter(), ETF_NEAREST);
    EXPECT_EQ(PostEffectManager::GetReferenceWidth(), 64);
}

TEST_F(PostEffectsGL, SetEffectAndSelectEffectFollowTheirIndexRules) {
    struct Case {
        const char* call;
        int32_t index;
        int32_t model;
        int32_t current;
        int activations;
    };
    const Case cases[] = {
        {"set", -2, 12, 0, 0},     {"set", -1, 12, 0, 0},    {"set", 0, 12, 0, 1},      {"set", 2, 12, 2, 0},
        {"set", 5, 12, 2, 0},      {"set", 19, 10, 2, 0},    {"set", 19, 12, 19, 1},    {"set", 20, 12, 2, 0},
        {"set", 21, 12, 0, 0},     {"set", 1000, 12, 0, 0},  {"set", 8, 12, 2, 0},      {"select", -2, 12, 0, 0},
        {"select", -1, 12, -1, 0}, {"select", 0, 12, 0, 1},  {"select", 2, 12, 2, 0},   {"select", 5, 12, 2, 0},
        {"select", 19, 10, 2, 0},  {"select", 19, 12, 19, 1}, {"select", 20, 12, 2, 0}, {"select", 21, 12, 0, 0},
        {"select", 1000, 12, 0, 0}, {"select", 8, 12, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.index) + " on model " + std::to_string(c.model));
        Manager.reset();
        make(c.model);
        int count = 0;
        // Slot 8 is disabled: SetEffect refuses it, SelectEffect does not ask.
        countActivations(99, &count, 8);
        Manager->SelectEffect(2);
        ASSERT_EQ(Manager->GetCurrentEffect(), 2);
        count = 0;
        if (std::strcmp(c.call, "set") == 0)
            Manager->SetEffect(static_cast<uint32_t>(c.index));
        else
            Manager->SelectEffect(c.index);
        EXPECT_EQ(Manager->GetCurrentEffect(), c.current);
        EXPECT_EQ(count, c.activations);
    }
}

TEST_F(PostEffectsGL, LowDetailDevicesCopyEveryOtherRaceFrame) {
    struct Case {
        const char* state;
        int32_t start;
        std::vector<int32_t> sequence;
    };
    const Case cases[] = {{"GS_Race", -1, {0, -1, 0, -1, 0}},
                          {"GS_Race", 0, {-1, -1, 0, -1, 0}},
                          {"GS_MenuMain", 2, {-1, -1, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " from " + std::to_string(c.start));
        Manager.reset();
        make(10, false);
        PostEffectManager::FrameCounter() = 1;
        Values.SetStateName(c.state);
        Manager->SelectEffect(c.start);
        std::vector<int32_t> seen;
        for (std::size_t i = 0; i < c.sequence.size(); ++i) {
            frame([&] { drawPattern(); });
            seen.push_back(Manager->GetCurrentEffect());
        }
        EXPECT_EQ(seen, c.sequence);
    }
    // High-detail devices keep their effect.
    Manager.reset();
    make(12, true);
    Manager->SelectEffect(2);
    frame([&] { drawPattern(); });
    EXPECT_EQ(Manager->GetCurrentEffect(), 2);
}

TEST_F(PostEffectsGL, WithoutAnEffectUpdatePushesNothingAndRenderDrawsNothing) {
    make(12);
    Manager->SelectEffect(-1);
    const u32 targets = Driver->getRenderTargetCount();
    const zorvik::core::recti viewport = Driver->getCurrentRenderTarget()->getViewport();
    Driver->beginScene();
    Manager->Update();
    EXPECT_EQ(Driver->getRenderTargetCount(), targets);
    EXPECT_EQ(Driver->getCurrentRenderTarget()->getViewport(), viewport);
    const u32 draws = Driver->getDrawCallCount() + Driver->getDrawCall2DCount();
    Manager->Render();
    EXPECT_EQ(Driver->getDrawCallCount() + Driver->getDrawCall2DCount(), draws);
    Driver->endScene();
    // An effect selected between Update and Render (the race's forced DirtyBloom) does not pop
    // the screen: the frame went straight to it.
    Driver->beginScene();
    Manager->Update();
    Manager->SelectEffect(19);
    Manager->Render();
    EXPECT_EQ(Driver->getRenderTargetCount(), targets);
    Driver->endScene();
}

TEST_F(PostEffectsGL, RenderScaleFollowsTheFrameDeltaWithItsFloor) {
    Values.detail.dynamicResolution = true;
    make(10);
    struct Case {
        uint64_t delta;
        int32_t effect;
        float scale;
    };
    for (const Case c : {Case{16665, 0, 1.f}, Case{16666, 0, 1.f}, Case{30000, 0, 0.75f}, Case{20000, 2, 0.8333f},
                         Case{30000, 8, 1.f}, Case{30000, -1, 1.f}}) {
        SCOPED_TRACE(c.delta);
        Manager->SelectEffect(c.effect);
        Micros += c.delta;
        Manager->Update();
        EXPECT_NEAR(Manager->GetRenderScale(), c.scale, 1e-3f);
        EXPECT_EQ(Manager->GetSourceRect().LowerRightCorner.X, static_cast<int32_t>(kW * Manager->GetRenderScale()));
        EXPECT_EQ(Manager->GetViewportRect(), Manager->GetSourceRect());
        Manager->Render();
    }
}

TEST_F(PostEffectsGL, QuadCoordinatesCoverTheDrawnPartOfTheTarget) {
    remake(480, 320);
    make(10);
    EXPECT_EQ(PostEffectManager::GetTargetWidth(), 480);
    EXPECT_EQ(PostEffectManager::GetTargetHeight(), 320);
    EXPECT_EQ(PostEffectManager::GetReferenceWidth(), 512);
    EXPECT_EQ(PostEffectManager::GetReferenceHeight(), 512);
    const PostEffectManager::SScreenVertex* q = Manager->GetScreenQuad();
    // (right, bottom), (right, top), (left, bottom), (left, top).
    EXPECT_FLOAT_EQ(q[0].X, 480.f);
    EXPECT_FLOAT_EQ(q[0].Y, 320.f);
    EXPECT_FLOAT_EQ(q[0].U, 480.5f / 480.f);
    EXPECT_FLOAT_EQ(q[0].V, 320.5f / 320.f);
    EXPECT_FLOAT_EQ(q[1].V, 0.5f / 320.f);
    EXPECT_FLOAT_EQ(q[3].U, 0.5f / 480.f);
    EXPECT_FLOAT_EQ(q[3].X, 0.f);
    Manager->SetRenderScale(0.75f);
    EXPECT_FLOAT_EQ(Manager->GetScreenQuad()[0].U, 360.5f / 480.f);
    EXPECT_FLOAT_EQ(Manager->GetScreenQuad()[0].X, 480.f);
}

TEST_F(PostEffectsGL, TheFiftyFirstDropReplacesTheFiftieth) {
    make(12);
    for (int i = 0; i < 50; ++i) Manager->AddRainDrop(static_cast<float>(i), 2.f, 4.f, 6.f, 255.f);
    EXPECT_EQ(Manager->GetRainDropCount(), 50);
    Manager->AddRainDrop(100.f, 200.f, 8.f, 10.f, 51.f);
    EXPECT_EQ(Manager->GetRainDropCount(), 50);
    const PostEffectManager::SRainVertex* v = Manager->GetRainVertices() + 49 * 6;
    // (right, bottom), (right, top), (left, top), (right, bottom), (left, top), (left, bottom).
    EXPECT_FLOAT_EQ(v[0].X, 108.f);
    EXPECT_FLOAT_EQ(v[0].Y, 210.f);
    EXPECT_FLOAT_EQ(v[0].DropU, 1.f);
    EXPECT_FLOAT_EQ(v[0].DropV, 1.f);
    EXPECT_FLOAT_EQ(v[2].X, 100.f);
    EXPECT_FLOAT_EQ(v[2].Y, 200.f);
    EXPECT_FLOAT_EQ(v[5].DropU, 0.f);
    EXPECT_FLOAT_EQ(v[5].DropV, 1.f);
    // The target is the screen's size.
    EXPECT_FLOAT_EQ(v[0].ScreenU, 108.f / kW);
    EXPECT_FLOAT_EQ(v[0].Fade, 51.f / 255.f);
    EXPECT_FLOAT_EQ(v[0].One, 1.f);
    // Drop 48 was left alone.
    EXPECT_FLOAT_EQ(Manager->GetRainVertices()[48 * 6 + 2].X, 48.f);
}

TEST_F(PostEffectsGL, PauseFlashFadesOverTheGameClockAndEndsWithReset) {
    make(12);
    Manager->SelectEffect(8);
    PostEffectSettings& s = GetPostEffectSettings();
    s.pauseFlash = true;
    s.pauseFlashMode = 1;
    s.pauseFlashStartMs = Millis = 5000;
    struct Step {
        int32_t now;
        float blur;
        int32_t mode;
        bool flash;
        int32_t effect;
    };
    for (const Step step : {Step{5000, 0.025f, 3, true, 8}, Step{5500, 0.0125f, 3, true, 8},
                            Step{6000, 0.f, 3, true, 8}, Step{6001, 0.f, 0, false, 0}, Step{7000, 0.f, 0, false, 0}}) {
        SCOPED_TRACE(step.now);
        Millis = step.now;
        frame([&] { drawPattern(); });
        EXPECT_NEAR(s.defaultBlurScale, step.blur, 1e-6f);
        EXPECT_EQ(s.pauseFlashMode, step.mode);
        EXPECT_EQ(s.pauseFlash, step.flash);
        EXPECT_EQ(Manager->GetCurrentEffect(), step.effect);
    }
}

TEST_F(PostEffectsGL, CustomBlurDecaysThroughItsPhases) {
    make(12);
    Manager->SelectEffect(8);
    PostEffectSettings& s = GetPostEffectSettings();
    s.customRadialBlur = true;
    s.customBlurScale = 0.02f;
    std::vector<int32_t> phases;
    float previous = s.customBlurScale;
    for (int i = 0; i < 30; ++i) {
        frame([&] { drawPattern(); });
        phases.push_back(s.customBlurPhase);
        if (previous > 0.f) EXPECT_NEAR(s.customBlurScale, previous - 0.0008f, 1e-6f) << "step " << i;
        else EXPECT_EQ(s.customBlurScale, previous) << "no step below 0";
        previous = s.customBlurScale;
    }
    EXPECT_GE(s.customBlurScale, -0.0008f);
    // Strength 0.0128 after nine steps (phase 1), 0.0064 after seventeen (phase 2).
    EXPECT_EQ(phases[7], 0);
    EXPECT_EQ(phases[8], 1);
    EXPECT_EQ(phases[15], 1);
    EXPECT_EQ(phases[16], 2);
    // The pause flash holds the decay.
    s.pauseFlash = true;
    s.customBlurScale = 0.1f;
    frame([&] { drawPattern(); });
    EXPECT_FLOAT_EQ(s.customBlurScale, 0.1f);
}

TEST_F(PostEffectsGL, NullReproducesTheFramePixelForPixel) {
    make(10);
    Manager->SelectEffect(-1);
    const std::vector<unsigned char> direct = frame([&] { drawPattern(); });
    EXPECT_TRUE(pixelNear(at(direct, 2, 2), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(at(direct, 2, 38), {0, 0, 255, 255}));
    // Through the target (a frame the drops read), the copy draws the same pixels.
    PostEffectManager::SetRainDropSource([] { return true; });
    Manager->SelectEffect(0);
    const std::vector<unsigned char> copied = frame([&] { drawPattern(); });
    PostEffectManager::SetRainDropSource(nullptr);
    EXPECT_EQ(differingPixels(direct, copied, 0), 0);
    EXPECT_TRUE(pixelNear(at(copied, 30, 2), {0, 255, 0, 255}));
}

// At the full render scale the target is all the screen reads: its clears are whole ones, the
// scissor untouched. Below it the scene takes a part of the target, and the clears (the
// manager's and the scene's) cover that part only; the screen gets its scissor back.
TEST_F(PostEffectsGL, TheTargetsClearsCoverThePartTheScreenReads) {
    make(12);
    Manager->SelectEffect(2);
    Manager->SetClearEachFrame(true);
    ASSERT_EQ(Manager->GetColorTarget()->getWidth(), static_cast<u32>(kW));
    boost::intrusive_ptr<IRenderTarget> view(Driver->createTextureRenderTarget(Manager->GetColorTarget(), 0), false);
    ASSERT_TRUE(view);
    auto texel = [&](int x, int y) {
        Driver->pushRenderTarget(view);
        unsigned char px[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        Driver->popRenderTarget();
        return Pixel{px[0], px[1], px[2], px[3]};
    };
    auto yellow = [&] {
        Driver->pushRenderTarget(view);
        Driver->setClearColor(SColor(255, 255, 0, 255));
        Driver->clearBuffers(ECB_COLOR);
        Driver->popRenderTarget();
    };
    bool scissorSeen = true;
    yellow();
    frame([&] {
        scissorSeen = Driver->getScissorTestEnable();
        clear(SColor(0, 0, 0, 0));
    });
    EXPECT_FALSE(scissorSeen) << "a whole target needs no scissor";
    for (auto [x, y] : {std::pair{0, 0}, std::pair{47, 39}, std::pair{24, 20}})
        EXPECT_FALSE(pixelNear(texel(x, y), {255, 255, 0, 255})) << x << ", " << y << ": cleared";

    // Half the render scale: the scene's part is the 24 x 20 corner.
    Values.detail.renderScale = 0.5f;
    yellow();
    frame([&] {
        scissorSeen = Driver->getScissorTestEnable();
        clear(SColor(0, 0, 0, 0));
    });
    EXPECT_TRUE(scissorSeen);
    EXPECT_FALSE(Driver->getScissorTestEnable()) << "the screen's scissor is back";
    for (auto [x, y] : {std::pair{30, 5}, std::pair{30, 35}, std::pair{47, 39}})
        EXPECT_TRUE(pixelNear(texel(x, y), {255, 255, 0, 255})) << x << ", " << y << ": outside, kept";
    // The part is 20 of the 40 rows (at the top or the bottom of the texture, as the driver lays
    // a target's rows): one of two columns' texels was cleared, the other kept.
    for (int x : {5, 20}) {
        const bool low = pixelNear(texel(x, 5), {255, 255, 0, 255});
        const bool high = pixelNear(texel(x, 35), {255, 255, 0, 255});
        EXPECT_NE(low, high) << "column " << x;
    }
}

// A new screen size makes the target again at that size: every effect samples the new one, the
// quad covers the new screen. The same size keeps it.
TEST_F(PostEffectsGL, AResizedScreenGetsATargetOfItsSize) {
    make(12);
    const boost::intrusive_ptr<ITexture> before = Manager->GetColorTarget();
    Driver->onResize({100, 40});
    Driver->resizeScreenRenderTarget({100, 40});
    EXPECT_TRUE(Manager->ResizeScreen());
    EXPECT_EQ(PostEffectManager::GetScreenWidth(), 100);
    EXPECT_EQ(PostEffectManager::GetScreenHeight(), 40);
    ASSERT_TRUE(Manager->GetColorTarget());
    EXPECT_NE(Manager->GetColorTarget(), before);
    EXPECT_EQ(Manager->GetColorTarget()->getWidth(), 100u);
    EXPECT_EQ(Manager->GetColorTarget()->getHeight(), 40u);
    EXPECT_EQ(Manager->GetRenderTarget()->getSize(), zorvik::core::dimension2di(100, 40));
    EXPECT_STREQ(Manager->GetColorTarget()->getName().c_str(), "MRTColorTarget");
    EXPECT_EQ(Driver->getTextureManager()->getTexture("MRTColorTarget"), Manager->GetColorTarget());
    for (int32_t i : {0, 2, 8, 12, 19}) {
        boost::intrusive_ptr<ITexture> bound;
        const CMaterial& material = *Manager->GetEffect(i)->GetMaterial();
        EXPECT_TRUE(material.getParameter(material.getRenderer()->getParameterID("texture0"), 0, bound));
        EXPECT_EQ(bound, Manager->GetColorTarget()) << "slot " << i;
    }
    EXPECT_EQ(Manager->GetViewportRect(), zorvik::core::recti(0, 0, 100, 40));
    EXPECT_FLOAT_EQ(Manager->GetScreenQuad()[0].X, 100.f);
    EXPECT_FALSE(Manager->ResizeScreen()) << "the same size keeps the target";
}

// The plain copy of a frame is the frame itself: it goes straight to the screen, unless the
// frame's drops or a clear asked for read or need the target.
TEST_F(PostEffectsGL, ThePlainCopyGoesThroughTheTargetOnlyWhenSomethingReadsIt) {
    make(11);
    Manager->SelectEffect(0);
    const u32 targets = Driver->getRenderTargetCount();
    struct Case {
        const char* what;
        bool drops;
        bool clearPending;
        bool direct;
    };
    for (const Case c : {Case{"nothing reads it", false, false, true}, Case{"rain drops over it", true, false, false},
                         Case{"a clear asked for", false, true, false}}) {
        SCOPED_TRACE(c.what);
        PostEffectManager::SetRainDropSource([&c] { return c.drops; });
        if (c.clearPending) Manager->SetClearPending();
        Driver->beginScene();
        Manager->Update();
        EXPECT_EQ(Manager->DrawsStraightToScreen(), c.direct);
        EXPECT_EQ(Driver->getRenderTargetCount(), c.direct ? targets : targets + 1);
        drawPattern();
        Manager->Render();
        EXPECT_EQ(Driver->getRenderTargetCount(), targets);
        EXPECT_FALSE(Manager->IsClearPending());
        Driver->endScene();
    }
    PostEffectManager::SetRainDropSource(nullptr);
    // Any other effect draws through the target.
    Manager->SelectEffect(2);
    Driver->beginScene();
    Manager->Update();
    EXPECT_FALSE(Manager->DrawsStraightToScreen());
    EXPECT_EQ(Driver->getRenderTargetCount(), targets + 1);
    Manager->Render();
    Driver->endScene();
}

TEST_F(PostEffectsGL, TheRaceEffectOfTheTabletModelsKeepsTheFrameTheRightWayUp) {
    make(12);
    Manager->SelectEffect(-1);
    const std::vector<unsigned char> direct = frame([&] { drawPattern(); });
    Manager->SelectEffect(19);
    const std::vector<unsigned char> dirty = frame([&] { drawPattern(); });
    // The glow and the dirt change the colours, not the picture: red stays at the top left, blue
    // at the bottom left.
    for (const auto& rgba : {direct, dirty}) {
        const Pixel topLeft = at(rgba, 2, 2), bottomLeft = at(rgba, 2, 37);
        EXPECT_GT(topLeft[0], topLeft[2] + 100);
        EXPECT_GT(bottomLeft[2], bottomLeft[0] + 100);
    }
}

TEST_F(PostEffectsGL, BloomSpreadsALoneBrightPixelIntoItsNeighbours) {
    // A target of the screen's power of two: the offsets reach the next pixels.
    make(10);
    Manager->SelectEffect(0);
    const std::vector<unsigned char> plain = frame([&] { drawLonePixel(24, 20); });
    EXPECT_TRUE(pixelNear(at(plain, 24, 20), {255, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(at(plain, 25, 20), {0, 0, 0, 255}));
    Manager->SelectEffect(2);
    const std::vector<unsigned char> bloom = frame([&] { drawLonePixel(24, 20); });
    EXPECT_TRUE(pixelNear(at(bloom, 24, 20), {255, 255, 255, 255}));
    for (const auto& [x, y] : {std::pair{23, 20}, std::pair{25, 20}, std::pair{24, 19}, std::pair{24, 21}}) {
        const Pixel p = at(bloom, x, y);
        EXPECT_GT(p[0], 20) << x << "," << y;
        // The glow is reddish: bloomFactor (0.2, 0.05, 0.05).
        EXPECT_GT(p[0], p[1]) << x << "," << y;
    }
    EXPECT_TRUE(pixelNear(at(bloom, 4, 4), {0, 0, 0, 255})) << "far pixels stay dark";
}

// The camera-dirt bloom takes its glow from a target of a quarter of the sides: a lone bright
// pixel glows into the pixels a few away on its own side of the picture (the small target is the
// right way up too), the far pixels stay dark, and the glow has all of the pixel's colours.
TEST_F(PostEffectsGL, TheCameraDirtBloomGlowsFromAQuarterSizeTarget) {
    make(12);
    ASSERT_TRUE(Manager->GetGlowTarget());
    EXPECT_STREQ(Manager->GetGlowTarget()->getName().c_str(), "MRTGlowTarget");
    EXPECT_EQ(static_cast<int>(Manager->GetGlowTarget()->getWidth()), kW / 4);
    EXPECT_EQ(static_cast<int>(Manager->GetGlowTarget()->getHeight()), kH / 4);
    auto* dirty = dynamic_cast<DirtyBloomEffect*>(Manager->GetEffect(19));
    ASSERT_TRUE(dirty);
    ASSERT_TRUE(dirty->GetGlowMaterial());
    boost::intrusive_ptr<ITexture> bound;
    const CMaterial& material = *dirty->GetMaterial();
    EXPECT_TRUE(material.getParameter(material.getRenderer()->getParameterID("texture3"), 0, bound));
    EXPECT_EQ(bound, Manager->GetGlowTarget());

    Manager->SelectEffect(19);
    const std::vector<unsigned char> rgba = frame([&] { drawLonePixel(9, 6); });
    EXPECT_TRUE(pixelNear(at(rgba, 9, 6), {255, 255, 255, 255}, 0));
    struct Case {
        int x, y;
        bool glows;
    };
    for (const Case c : {Case{8, 6, true}, Case{10, 6, true}, Case{9, 5, true}, Case{9, 7, true}, Case{11, 7, true},
                         Case{9, 33, false}, Case{38, 6, false}, Case{38, 33, false}, Case{24, 20, false},
                         Case{9, 16, false}, Case{20, 6, false}}) {
        const Pixel p = at(rgba, c.x, c.y);
        if (c.glows) {
            // White glows in every channel (the lens dirt tints it).
            for (int channel = 0; channel < 3; ++channel) EXPECT_GT(p[channel], 20) << c.x << "," << c.y;
        } else {
            EXPECT_TRUE(pixelNear(p, {0, 0, 0, 255}, 3)) << c.x << "," << c.y;
        }
    }

    // A new screen size makes the glow target again, at a quarter of the new sides (rounded up).
    remake(50, 30);
    make(12);
    ASSERT_TRUE(Manager->GetGlowTarget());
    EXPECT_EQ(static_cast<int>(Manager->GetGlowTarget()->getWidth()), 13);
    EXPECT_EQ(static_cast<int>(Manager->GetGlowTarget()->getHeight()), 8);
}

TEST_F(PostEffectsGL, QueuedDropsShowOverThePlainCopyForOneFrame) {
    qxtest::TempDir images;
    std::string error;
    // The drop normal map of the sample content, where the texture manager reads files.
    ASSERT_TRUE(qxtools::writeTextureFile(qxtest::sourceDir() + "/content/textures/sceneTextures/rain_normal.json",
                                          Folder.file("rain_normal.tga"), &error))
        << error;
    make(10);
    Manager->SelectEffect(2);
    const std::vector<unsigned char> bloom = frame([&] { drawLonePixel(4, 4); });
    ASSERT_GT(at(bloom, 5, 4)[0], 20);

    // A drop over the middle of the frame, queued before Render.
    const std::vector<unsigned char> drops = frame([&] {
        drawPattern();
        drawLonePixel(4, 4);
        Manager->AddRainDrop(12.f, 10.f, 24.f, 20.f, 255.f);
    });
    EXPECT_EQ(Manager->GetRainDropCount(), 0);
    EXPECT_TRUE(pixelNear(at(drops, 4, 4), {255, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(at(drops, 5, 4), {0, 0, 0, 255})) << "the plain copy, not the bloom";
    // Inside the drop the frame is seen through it: brighter than the black around.
    const Pixel inside = at(drops, 24, 20);
    EXPECT_GT(inside[0] + inside[1] + inside[2], 20);

    const std::vector<unsigned char> next = frame([&] { drawLonePixel(4, 4); });
    EXPECT_GT(at(next, 5, 4)[0], 20) << "the bloom again";
    EXPECT_TRUE(pixelNear(at(next, 24, 20), {0, 0, 0, 255}));
}

TEST_F(PostEffectsGL, AMaterialSamplingTheFrameBufferSamplerReadsTheColourTarget) {
    // A target of the screen's size.
    make(10);
    // Declared by the manager before any material binds it.
    ASSERT_NE(Driver->getGlobalMaterialParameterManager()->getParameterID("FrameBuffer-sampler"), 0xffff);
    qxtest::writeFileBytes(Folder.file("FrameReader.bdae"), scenetest::compileEffects(R"({"effects": [{
      "name": "FrameReader", "params": [],
      "techniques": [{"name": "Default", "passes": [{"renderState": {"depthTest": false, "cull": false},
        "glsl": {"vertex": {"name": "F.vsh", "source": "attribute highp vec4 Vertex;\nvarying mediump vec2 v;\nvoid main() { v = Vertex.xy * 0.5 + 0.5; gl_Position = Vertex; }\n"},
                 "fragment": {"name": "F.fsh", "source": "precision mediump float;\nuniform sampler2D uFrame;\nuniform float uFu;\nvarying mediump vec2 v;\nvoid main() { gl_FragColor = vec4(texture2D(uFrame, v).rgb * uFu, 1.0); }\n"},
                 "bindings": {"uFrame": {"global": "FrameBuffer-sampler"}, "uFu": {"global": "varFu"}}}}]}]}]})"));
    zorvik::collada::CColladaDatabase database("FrameReader.bdae");
    boost::intrusive_ptr<CMaterialRenderer> renderer = database.constructEffect(Driver, "FrameReader");
    ASSERT_TRUE(renderer);
    boost::intrusive_ptr<CMaterial> reader = CMaterial::allocate(renderer, "FrameReader");

    // Frame 1 puts the pattern into the target; frame 2's Update publishes it, and the reader
    // draws it over the whole screen after Render. (The plain copy would go straight to the
    // screen: the bloom draws through the target.)
    Manager->SelectEffect(2);
    const std::vector<unsigned char> pattern = frame([&] { drawPattern(); });
    Micros += 16000;
    Driver->beginScene();
    Manager->Update();
    boost::intrusive_ptr<ITexture> published;
    Driver->getGlobalMaterialParameterManager()->getParameter(
        Driver->getGlobalMaterialParameterManager()->getParameterID("FrameBuffer-sampler"), 0, published);
    EXPECT_EQ(published, Manager->GetColorTarget());
    drawPattern();
    Manager->Render();
    clear(SColor(255, 255, 0, 255));
    use(reader);
    draw(makeStreams({{-1, 1, 0, SColor(0, 0, 0, 255)}, {-1, -1, 0, SColor(0, 0, 0, 255)},
                      {1, 1, 0, SColor(0, 0, 0, 255)}, {1, -1, 0, SColor(0, 0, 0, 255)}},
                     EBU_STATIC, false),
         EPT_TRIANGLE_STRIP, 4);
    Driver->endScene();
    std::vector<unsigned char> read;
    ASSERT_TRUE(Context->readPixels(read));
    // The target holds the frame with its first row at the bottom: the reader, sampling it as it
    // lies, shows the frame (upside down) with its colours.
    int red = 0, blue = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Pixel p = at(read, x, y);
            red += p[0] > 200 && p[1] < 50 && p[2] < 50;
            blue += p[2] > 200 && p[0] < 50 && p[1] < 50;
        }
    EXPECT_GT(red, 24 * 20 / 2);
    EXPECT_GT(blue, 24 * 20 / 2);
    (void)pattern;
}

} // namespace

} // namespace post_effects_gl_test
