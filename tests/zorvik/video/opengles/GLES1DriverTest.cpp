// The OpenGL ES 1.1 driver on a headless Mesa ES 1.1 context: creation and limits, the
// fixed-function state it sends (recorded), and what it draws (read back).
#include "GLES2TestSupport.h"

#include "video/CFixedGLShaderManager.h"
#include "video/CLight.h"
#include "video/CMaterialRenderer.h"
#include "video/opengles/COpenGLES1Driver.h"

#include <algorithm>

using namespace gles2test;

namespace {

class GLES1Fixture : public ::testing::Test {
protected:
    static constexpr int Width = 32;
    static constexpr int Height = 32;

    void SetUp() override {
        initCleanupCallbacks();
        // What the 2.0 tests set for the process; a 1.1 context must stay 1.1 with it.
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        platform::gl::ContextConfig config;
        config.api = platform::gl::Api::ES1;
        config.width = Width;
        config.height = Height;
        std::string error;
        Context = platform::gl::createContext(config, error);
        ASSERT_TRUE(Context) << error;
        keepGLDriverLoaded();
        COpenGLES1Driver::loadDispatch(Context.get(), Real, Real1);
        Recorder = std::make_unique<CGLCallRecorder>(Real);
        Recording1 = makeRecordingGLES1Dispatch(Real1);
    }

    void TearDown() override {
        Material.reset();
        if (Driver) Driver->drop();
        Driver = nullptr;
        setGLStringFilter(nullptr, nullptr);
        Recorder.reset();
        Context.reset();
    }

    COpenGLES1Driver* makeDriver(SStringOverrides* overrides = nullptr) {
        setGLStringFilter(overrides ? &SStringOverrides::filter : nullptr, overrides);
        Driver = COpenGLES1Driver::create(nullptr, {Width, Height}, Context.get(), &Recorder->dispatch(), &Recording1);
        return Driver;
    }

    CFixedGLShaderManager& shaders() { return static_cast<CFixedGLShaderManager&>(*Driver->getShaderManager()); }

    FixedGLShader* shader(SFixedGLVertexAttributes v, SFixedGLFragmentAttributes f = {}) {
        boost::intrusive_ptr<IShader> s = shaders().createShader(nullptr, v, f);
        Keep.push_back(s);
        return dynamic_cast<FixedGLShader*>(s.get());
    }

    // A one-pass material over the state, parameters bound automatically; no culling or depth.
    boost::intrusive_ptr<CMaterial> material(const char* name, SFixedGLVertexAttributes v,
                                             SFixedGLFragmentAttributes f = {}) {
        boost::intrusive_ptr<IShader> s = shaders().createShader(nullptr, v, f);
        EXPECT_TRUE(s);
        CMaterialRendererManager& renderers = *Driver->getMaterialRendererManager();
        SRenderState plain;
        plain.setCullEnable(false);
        plain.setDepthTestEnable(false);
        renderers.beginMaterialRenderer(name, true);
        renderers.beginTechnique(nullptr, false);
        renderers.addRenderPass(s, plain);
        renderers.endTechnique(true, 0);
        const u16 id = renderers.endMaterialRenderer();
        boost::intrusive_ptr<CMaterialRenderer> renderer = renderers.getMaterialRenderer(id);
        EXPECT_TRUE(renderer);
        return renderer ? CMaterial::allocate(renderer, name) : nullptr;
    }

    void setColor(const boost::intrusive_ptr<CMaterial>& m, const char* parameter, SColor c) {
        const u16 id = m->getRenderer()->getParameterID(parameter);
        ASSERT_NE(id, 0xFFFF) << parameter;
        EXPECT_TRUE(m->setParameterCvt(id, 0, c)) << parameter;
    }

    // A full-screen quad (two triangles) of positions only.
    boost::intrusive_ptr<CVertexStreams> quad() {
        const f32 v[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
        void* data = IBuffer::allocateClientData(sizeof(v));
        std::memcpy(data, v, sizeof(v));
        boost::intrusive_ptr<IBuffer> buffer;
        Driver->createBuffer(buffer, EBT_VERTEX, EBU_STATIC, sizeof(v), data, true);
        const u32 mask = getVertexAttributeMask(EVA_POSITION);
        boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
        SVertexStreamDescription d[1];
        d[0] = {buffer.get(), 0, EVAVT_FLOAT, 3, 12};
        streams->setStreams(d, mask, false);
        streams->setVertexCount(6);
        return streams;
    }

    void drawWith(const boost::intrusive_ptr<CMaterial>& m) {
        Material = m;
        Driver->setClearColor(SColor(0, 0, 0, 255));
        Driver->clearBuffers(ECB_ALL);
        Driver->setMaterial(m, 0, nullptr);
        auto streams = quad();
        Driver->drawMeshBuffer(streams, SPrimitiveStream(nullptr, 0, 6, 0, 6, EIT_NONE, EPT_TRIANGLES));
    }

    Pixel centre() {
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(Context->readPixels(rgba));
        const std::size_t i = (static_cast<std::size_t>(Height / 2) * Width + Width / 2) * 4;
        if (rgba.size() < i + 4) return {-1, -1, -1, -1};
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    std::vector<GLenum> argsOf(const char* name) const {
        std::vector<GLenum> out;
        for (const SGLCall& c : Recorder->callsNamed(name))
            if (!c.args.empty()) out.push_back(static_cast<GLenum>(c.args[0]));
        return out;
    }

    qxtest::RecordingLogger Log;
    std::unique_ptr<platform::gl::IGLContext> Context;
    SGLDispatch Real;
    SGLES1Dispatch Real1, Recording1;
    std::unique_ptr<CGLCallRecorder> Recorder;
    COpenGLES1Driver* Driver = nullptr;
    boost::intrusive_ptr<CMaterial> Material;
    std::vector<boost::intrusive_ptr<IShader>> Keep;
};

SFixedGLVertexAttributes lights(u32 n) {
    SFixedGLVertexAttributes v;
    v.setShadeModel(ESM_SMOOTH);
    v.setLightCount(n);
    return v;
}

} // namespace

TEST_F(GLES1Fixture, CreatesOnES11ContextWithItsLimits) {
    ASSERT_TRUE(makeDriver()) << Log.lines().size();
    EXPECT_EQ(Driver->getDriverType(), EDT_OGLES1);
    // Mesa's 1.1 context reports "OpenGL ES-CM 1.1" whatever the 2.0 override says.
    EXPECT_EQ(Driver->getGLVersion(), 101u);
    EXPECT_TRUE(Log.contains("OpenGL|ES driver version is 1.1 or better."));
    GLint planes = 0, lightCount = 0, units = 0;
    Real.GetIntegerv(gles1::MAX_CLIP_PLANES, &planes);
    Real.GetIntegerv(gles1::MAX_LIGHTS, &lightCount);
    Real.GetIntegerv(gles1::MAX_TEXTURE_UNITS, &units);
    EXPECT_EQ(Driver->getMaxUserClipPlanes(), static_cast<u32>(std::min(planes, 6)));
    EXPECT_EQ(Driver->getHardwareLightCount(), lightCount);
    EXPECT_EQ(Driver->getTextureUnitCount(), static_cast<u32>(std::min(units, 4)));
    EXPECT_TRUE(Driver->queryFeature(EDF_TEXTURE));
    EXPECT_FALSE(Driver->queryFeature(EDF_POINT_SPRITES));
    // restoreState at init: lights beyond the enabled count (0) are disabled.
    EXPECT_EQ(Recorder->count("glDisable") >= static_cast<std::size_t>(lightCount), true);
    // setBlendColor changes nothing.
    Recorder->clear();
    Driver->setBlendColor(SColor(1, 2, 3, 4));
    EXPECT_TRUE(Recorder->calls().empty());
}

TEST_F(GLES1Fixture, VersionDecidesWhetherDriverRuns) {
    struct Case {
        const char* version;
        bool created;
    } cases[] = {{"OpenGL ES-CM 1.1", true}, {"OpenGL ES-CM 1.0", true}, {"OpenGL ES 2.0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SStringOverrides o;
        o.setVersion(c.version);
        EXPECT_EQ(makeDriver(&o) != nullptr, c.created);
        if (Driver) Driver->drop();
        Driver = nullptr;
    }
}

TEST_F(GLES1Fixture, SeparateBlendFuncNeedsSeparateEquation) {
    SStringOverrides o;
    o.setExtensions("GL_OES_blend_func_separate GL_OES_blend_subtract");
    ASSERT_TRUE(makeDriver(&o));
    const auto& lines = Log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const qxtest::RecordingLogger::Line& l) {
        return l.text == "OpenGL|ES driver init" &&
               l.hint == "separate blend func without separate blend equation not supported" && l.level == 3;
    }));
    EXPECT_TRUE(Driver->queryFeature(EDF_BLEND_EQUATION));
    EXPECT_FALSE(Driver->queryFeature(EDF_BLEND_SEPARATE));
}

TEST_F(GLES1Fixture, UnsupportedBlendEquationIsLoggedAndNotSent) {
    SStringOverrides o;
    o.setExtensions("GL_OES_framebuffer_object");
    ASSERT_TRUE(makeDriver(&o));
    Recorder->clear();
    SRenderState state;
    state.setBlendEnable(true);
    state.setBlendEquation(EBE_SUBTRACT);
    Driver->applyRenderState1(state);
    EXPECT_TRUE(Log.contains("Blend equation not supported"));
    EXPECT_EQ(Recorder->count("glBlendEquation"), 0u);
    Driver->setBlendEquation(EBE_SUBTRACT);
    EXPECT_EQ(Recorder->count("glBlendEquation"), 0u);
}

TEST_F(GLES1Fixture, ChangingLightCountTogglesOnlyTheDifference) {
    ASSERT_TRUE(makeDriver());
    FixedGLShader* three = shader(lights(3));
    FixedGLShader* one = shader(lights(1));
    Driver->bindFixedGLShader(three);
    Recorder->clear();
    Driver->bindFixedGLShader(one);
    EXPECT_EQ(argsOf("glDisable"), (std::vector<GLenum>{gles1::LIGHT0 + 1, gles1::LIGHT0 + 2}));
    EXPECT_TRUE(argsOf("glEnable").empty());
    Recorder->clear();
    Driver->bindFixedGLShader(three);
    EXPECT_EQ(argsOf("glEnable"), (std::vector<GLenum>{gles1::LIGHT0 + 1, gles1::LIGHT0 + 2}));
    Recorder->clear();
    Driver->bindFixedGLShader(shader(lights(0)));
    EXPECT_EQ(argsOf("glDisable"), (std::vector<GLenum>{gles1::LIGHTING}));
}

TEST_F(GLES1Fixture, FogAndClipPlaneStatesSendOnlyChanges) {
    ASSERT_TRUE(makeDriver());
    SFixedGLVertexAttributes fogExp, noFog;
    fogExp.setFogMode(EFM_EXP);
    fogExp.setFogHint(EH_DONT_CARE);
    noFog.setFogHint(EH_DONT_CARE);
    SFixedGLFragmentAttributes twoPlanes, none;
    twoPlanes.setClipPlaneEnable(0, true);
    twoPlanes.setClipPlaneEnable(1, true);
    twoPlanes.setActiveUnitCount(0);

    Driver->bindFixedGLShader(shader(noFog, none));
    Recorder->clear();
    Driver->bindFixedGLShader(shader(fogExp, twoPlanes));
    EXPECT_EQ(argsOf("glEnable"), (std::vector<GLenum>{gles1::FOG, gles1::CLIP_PLANE0, gles1::CLIP_PLANE0 + 1}));
    EXPECT_TRUE(Driver->getFixedState().FogEnable);
    EXPECT_EQ(Driver->getFixedState().FogMode, static_cast<u32>(EFM_EXP));
    Recorder->clear();
    Driver->bindFixedGLShader(shader(noFog, none));
    EXPECT_EQ(argsOf("glDisable"), (std::vector<GLenum>{gles1::FOG, gles1::CLIP_PLANE0 + 1, gles1::CLIP_PLANE0}));
}

TEST_F(GLES1Fixture, ReadBackOfFixedFunctionStates) {
    ASSERT_TRUE(makeDriver());
    struct Case {
        const char* name;
        u32 lightCount;
        bool alphaTest;
        SColor diffuse;
        Pixel expected;
        bool expectNormalWarning;
    } cases[] = {
        // Unlit: the diffuse colour is the constant vertex colour.
        {"unlit", 0, false, SColor(200, 100, 50, 255), {200, 100, 50, 255}, false},
        // Lit by a white directional light along +z with the fallback normal (0, 0, 1): the
        // material diffuse colour comes out unchanged.
        {"lit", 1, false, SColor(40, 160, 80, 255), {40, 160, 80, 255}, true},
        // Alpha test Greater against 0: alpha 0 is dropped, the clear colour stays.
        {"alpha test drops", 0, true, SColor(255, 255, 255, 0), {0, 0, 0, 255}, false},
        {"alpha test keeps", 0, true, SColor(255, 255, 255, 200), {255, 255, 255, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SFixedGLVertexAttributes v = lights(c.lightCount);
        SFixedGLFragmentAttributes f;
        f.setActiveUnitCount(0);
        f.setAlphaTestEnable(c.alphaTest);
        f.setAlphaFunc(ECMP_GREATER);
        auto m = material(c.name, v, f);
        ASSERT_TRUE(m);
        setColor(m, "Diffuse Color", c.diffuse);
        const u16 ref = m->getRenderer()->getParameterID("Alpha Ref");
        if (c.alphaTest && ref != 0xFFFF) m->setParameterCvt(ref, 0, 0.0f);
        // Lights come from the driver's dynamic lights; the default one is a point light at the
        // origin, in the plane of the quad. A white directional light along +z (identity
        // placement: the third axis) instead.
        Driver->deleteAllDynamicLights();
        if (c.lightCount) {
            boost::intrusive_ptr<CLight> light = CLight::allocate();
            light->Type = ELT_DIRECTIONAL;
            EXPECT_EQ(Driver->addDynamicLight(light), 1u);
        }
        Log.clear();
        drawWith(m);
        EXPECT_TRUE(pixelNear(centre(), c.expected, 3));
        EXPECT_EQ(Log.contains("missing normal component"), c.expectNormalWarning);
    }
}

TEST_F(GLES1Fixture, TexCoordFallbackWarnsWithUnit) {
    ASSERT_TRUE(makeDriver());
    SFixedGLVertexAttributes v;
    SFixedGLFragmentAttributes f;
    f.setActiveUnitCount(1);
    auto m = material("textured", v, f);
    ASSERT_TRUE(m);
    Log.clear();
    Recorder->clear();
    drawWith(m);
    EXPECT_TRUE(Log.contains("missing tex coord component for unit 0"));
}
