// The OpenGL ES 1.1 driver on a headless Mesa ES 1.1 context: creation and limits, the
// fixed-function state it sends (recorded), and what it draws (read back).
#include "GLES2TestSupport.h"

#include "video/CFixedGLShaderManager.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CLight.h"
#include "video/CMaterialRenderer.h"
#include "video/opengles/COpenGLES1Driver.h"

#include <algorithm>

// Everything below stays inside this file when unity builds join test files.
namespace gles1_driver_test {

using namespace gles2test;

namespace {

// Every test gets a fresh context of its own. SetUp makes only the context and the call tables;
// the test itself calls makeDriver, because the version and extension strings the driver is to see
// must be chosen before it is created. Drawing and recording work together: the calls are noted in
// Recorder and still reach Mesa, so one test can check both the calls and the pixels.
class GLES1Fixture : public ::testing::Test {
protected:
    static constexpr int Width = 32;
    static constexpr int Height = 32;

    // The order matters: the tables can be loaded only from an existing context, and both
    // recording tables wrap the loaded ones. The assertion ends SetUp when there is no context,
    // before anything uses it.
    void SetUp() override {
        std::string error;
        Context = makeGLES1Context(Width, Height, error);
        ASSERT_TRUE(Context) << error;
        COpenGLES1Driver::loadDispatch(Context.get(), Real, Real1);
        Recorder = std::make_unique<CGLCallRecorder>(Real);
        Recording1 = makeRecordingGLES1Dispatch(Real1);
    }

    // Released from the user down to what it uses: the material before the driver, the driver
    // before the recorder whose table it was given, and the context last. The string filter points
    // at an overrides object local to the test body, so it is taken out here rather than left for
    // the next test.
    void TearDown() override {
        Material.reset();
        if (Driver) Driver->drop();
        Driver = nullptr;
        setGLStringFilter(nullptr, nullptr);
        Recorder.reset();
        Context.reset();
    }

    // The filter goes in before create, so the version and extension checks made during creation
    // already see the overridden strings; without overrides any earlier filter is removed. The
    // result is null when the driver refuses the context. Driver is overwritten without a drop, so
    // a test that makes a second driver must drop the first one itself.
    COpenGLES1Driver* makeDriver(SStringOverrides* overrides = nullptr) {
        setGLStringFilter(overrides ? &SStringOverrides::filter : nullptr, overrides);
        // The driver is given the recording tables. What a test calls through Real directly, such
        // as its own glGetIntegerv queries, does not show up in Recorder.
        Driver = COpenGLES1Driver::create(nullptr, {Width, Height}, Context.get(), &Recorder->dispatch(), &Recording1);
        return Driver;
    }

    CFixedGLShaderManager& shaders() { return static_cast<CFixedGLShaderManager&>(*Driver->getShaderManager()); }

    // Returns a plain pointer that stays valid because Keep holds a reference for as long as the
    // fixture lives. Null when the created shader is not a FixedGLShader.
    FixedGLShader* shader(SFixedGLVertexAttributes v, SFixedGLFragmentAttributes f = {}) {
        boost::intrusive_ptr<IShader> s = shaders().createShader(nullptr, v, f);
        Keep.push_back(s);
        return dynamic_cast<FixedGLShader*>(s.get());
    }

    // A one-pass material over the state, parameters bound automatically; no culling or depth.
    // Clip planes, which automatic binding leaves alone, become material parameters
    // "Clip Plane<n>".
    boost::intrusive_ptr<CMaterial> material(const char* name, SFixedGLVertexAttributes v,
                                             SFixedGLFragmentAttributes f = {}) {
        boost::intrusive_ptr<IShader> s = shaders().createShader(nullptr, v, f);
        EXPECT_TRUE(s);
        // The manager builds one renderer at a time through a fixed sequence: begin renderer,
        // begin technique, add the pass, end technique, bind parameters, end renderer. Extra
        // bindings have to come after endTechnique, which returns the technique they refer to, and
        // before endMaterialRenderer closes the renderer.
        CMaterialRendererManager& renderers = *Driver->getMaterialRendererManager();
        // Without culling and depth test the winding and depth of the test quads cannot remove
        // pixels, so what is missing from the picture was removed by the state under test.
        SRenderState plain;
        plain.setCullEnable(false);
        plain.setDepthTestEnable(false);
        renderers.beginMaterialRenderer(name, true);
        renderers.beginTechnique(nullptr, false);
        renderers.addRenderPass(s, plain);
        SMaterialTechniqueBuild* technique = renderers.endTechnique(true, 0);
        // The check of s repeats the expectation above on purpose: EXPECT_TRUE only reports a
        // failure and goes on, so a null shader would otherwise be dereferenced here.
        for (u16 i = 0; s && i < s->getParameterCount(0); ++i) {
            const SShaderParameter* p = s->getParameter(0, i);
            if (p->Semantic != ESPT_CLIP_PLANE) continue;
            // SubID is the plane number, so two enabled planes give the separate parameters "Clip
            // Plane0" and "Clip Plane1".
            const std::string plane = "Clip Plane" + std::to_string(p->SubID);
            SMaterialParameterDecl* decl = renderers.addMaterialParameter(plane.c_str(), ESPT_CLIP_PLANE, ESPVT_FLOAT4, 1, true);
            EXPECT_TRUE(renderers.bindParameter(decl, ESPT_CLIP_PLANE, technique, 0, i, 0)) << plane;
        }
        const u16 id = renderers.endMaterialRenderer();
        boost::intrusive_ptr<CMaterialRenderer> renderer = renderers.getMaterialRenderer(id);
        EXPECT_TRUE(renderer);
        // Null when the renderer could not be built, so callers assert the result before using it.
        return renderer ? CMaterial::allocate(renderer, name) : nullptr;
    }

    // 0xFFFF is the id of a parameter that was not found. ASSERT_NE leaves only this helper, not
    // the calling test, which runs on with the colour unset and the failure recorded.
    void setColor(const boost::intrusive_ptr<CMaterial>& m, const char* parameter, SColor c) {
        const u16 id = m->getRenderer()->getParameterID(parameter);
        ASSERT_NE(id, 0xFFFF) << parameter;
        EXPECT_TRUE(m->setParameterCvt(id, 0, c)) << parameter;
    }

    // A full-screen quad (two triangles) of positions only.
    boost::intrusive_ptr<CVertexStreams> quad() {
        // The corners are given directly in clip coordinates and reach from -1 to 1, so under
        // identity transforms the quad covers every pixel. It has no normals and no texture
        // coordinates, which is what provokes the driver's "missing ... component" warnings in the
        // tests below.
        const f32 v[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
        void* data = IBuffer::allocateClientData(sizeof(v));
        std::memcpy(data, v, sizeof(v));
        boost::intrusive_ptr<IBuffer> buffer;
        Driver->createBuffer(buffer, EBT_VERTEX, EBU_STATIC, sizeof(v), data, true);
        const u32 mask = getVertexAttributeMask(EVA_POSITION);
        boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
        SVertexStreamDescription d[1];
        // Three floats per vertex, tightly packed: a stride of 3 * 4 = 12 bytes.
        d[0] = {buffer.get(), 0, EVAVT_FLOAT, 3, 12};
        streams->setStreams(d, mask, false);
        streams->setVertexCount(6);
        return streams;
    }

    // Clears to opaque black first, so a pixel that was not drawn reads {0, 0, 0, 255}. The
    // material is also stored in the fixture, which keeps it alive after the caller's pointer is
    // gone, until the next draw or TearDown replaces it.
    void drawWith(const boost::intrusive_ptr<CMaterial>& m) {
        Material = m;
        Driver->setClearColor(SColor(0, 0, 0, 255));
        Driver->clearBuffers(ECB_ALL);
        Driver->setMaterial(m, 0, nullptr);
        auto streams = quad();
        // No index buffer: the six vertices are taken in order as two triangles.
        Driver->drawMeshBuffer(streams, SPrimitiveStream(nullptr, 0, 6, 0, 6, EIT_NONE, EPT_TRIANGLES));
    }

    // With a 32 by 32 image the byte offset is (16 * 32 + 16) * 4 = 2112. When the read gave too
    // few bytes the result is -1 in every channel, a value no real 8-bit channel can have.
    Pixel centre() {
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(Context->readPixels(rgba));
        const std::size_t i = (static_cast<std::size_t>(Height / 2) * Width + Width / 2) * 4;
        if (rgba.size() < i + 4) return {-1, -1, -1, -1};
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    // Collects the first argument of each recorded call of that name in call order, for glEnable
    // and glDisable the capability. Comparing the whole vector therefore checks the order and the
    // absence of further calls as well.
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
    // The material drawn last. Replaced by each draw helper and released in TearDown before the
    // driver is dropped.
    boost::intrusive_ptr<CMaterial> Material;
    // References behind the raw pointers that shader() hands out.
    std::vector<boost::intrusive_ptr<IShader>> Keep;
};

// The shade model is the same for each count, so states made here differ in nothing but their
// lights, and a switch between them shows only light calls. A count of 0 means unlit.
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
    // The limits are asked of the real context instead of being written down as numbers, so the
    // test holds whatever this Mesa reports.
    Real.GetIntegerv(gles1::MAX_CLIP_PLANES, &planes);
    Real.GetIntegerv(gles1::MAX_LIGHTS, &lightCount);
    Real.GetIntegerv(gles1::MAX_TEXTURE_UNITS, &units);
    // The driver uses at most 6 planes: a context offering 8 gives 6, one offering 1 gives 1. The
    // texture units below are held to 4 in the same way, while the light count is passed on as it
    // is.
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

// Any ES 1.x version string is accepted, 1.0 included, while a 2.0 string makes create return
// null, although the context behind the strings is the same each time.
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
        // makeDriver overwrites the pointer, so each case drops its own driver. Setting it to null
        // afterwards keeps TearDown from dropping it a second time.
        if (Driver) Driver->drop();
        Driver = nullptr;
    }
}

TEST_F(GLES1Fixture, SeparateBlendFuncNeedsSeparateEquation) {
    SStringOverrides o;
    // The list replaces what the context reports. It offers a separate blend function and the
    // subtract equation but no separate blend equation, so the driver keeps blend equations, gives
    // up separate blending altogether and logs that.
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
    // This list has no blend subtract extension, so EBE_SUBTRACT has nothing to map to.
    o.setExtensions("GL_OES_framebuffer_object");
    ASSERT_TRUE(makeDriver(&o));
    // Emptied after creation, so the counts below cover only the state change and the direct
    // setter.
    Recorder->clear();
    SRenderState state;
    state.setBlendEnable(true);
    state.setBlendEquation(EBE_SUBTRACT);
    Driver->applyRenderState1(state);
    EXPECT_TRUE(Log.contains("Blend equation not supported"));
    EXPECT_EQ(Recorder->count("glBlendEquation"), 0u);
    // The direct setter has to hold the call back too, not only the path through a whole render
    // state.
    Driver->setBlendEquation(EBE_SUBTRACT);
    EXPECT_EQ(Recorder->count("glBlendEquation"), 0u);
}

TEST_F(GLES1Fixture, ChangingLightCountTogglesOnlyTheDifference) {
    ASSERT_TRUE(makeDriver());
    // Each switch is compared with the state bound before it: from 3 lights to 1 only lights 1 and
    // 2 change, light 0 stays on and lighting as a whole is not touched.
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
    // Going from 3 lights to none switches off lighting as a whole and leaves the three lights
    // enabled, since they have no effect while it is off.
    Driver->bindFixedGLShader(shader(lights(0)));
    EXPECT_EQ(argsOf("glDisable"), (std::vector<GLenum>{gles1::LIGHTING}));
}

TEST_F(GLES1Fixture, FogAndClipPlaneStatesSendOnlyChanges) {
    ASSERT_TRUE(makeDriver());
    // Both vertex states get the same fog hint, so the fog mode is the only difference between
    // them.
    SFixedGLVertexAttributes fogExp, noFog;
    fogExp.setFogMode(EFM_EXP);
    fogExp.setFogHint(EH_DONT_CARE);
    noFog.setFogHint(EH_DONT_CARE);
    SFixedGLFragmentAttributes twoPlanes, none;
    twoPlanes.setClipPlaneEnable(0, true);
    twoPlanes.setClipPlaneEnable(1, true);
    twoPlanes.setActiveUnitCount(0);

    Driver->bindFixedGLShader(shader(noFog, none));
    // The plain state is bound before this so that it is already in force; what is recorded from
    // here on is just the step to fog and two planes.
    Recorder->clear();
    Driver->bindFixedGLShader(shader(fogExp, twoPlanes));
    EXPECT_EQ(argsOf("glEnable"), (std::vector<GLenum>{gles1::FOG, gles1::CLIP_PLANE0, gles1::CLIP_PLANE0 + 1}));
    // The driver's own copy of the state must follow the calls, as later changes are worked out
    // against it.
    EXPECT_TRUE(Driver->getFixedState().FogEnable);
    EXPECT_EQ(Driver->getFixedState().FogMode, static_cast<u32>(EFM_EXP));
    Recorder->clear();
    Driver->bindFixedGLShader(shader(noFog, none));
    // The planes are switched off from the highest down, the reverse of the order in which they
    // were enabled. The comparison fixes that order, so a changed loop direction in the driver
    // shows up here.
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
        // No texture unit takes part, so the vertex or lit colour arrives in the frame unchanged.
        f.setActiveUnitCount(0);
        f.setAlphaTestEnable(c.alphaTest);
        f.setAlphaFunc(ECMP_GREATER);
        auto m = material(c.name, v, f);
        ASSERT_TRUE(m);
        setColor(m, "Diffuse Color", c.diffuse);
        const u16 ref = m->getRenderer()->getParameterID("Alpha Ref");
        // With a reference of 0 and the function Greater, alpha 0 fails (0 > 0 is false) and the
        // black clear colour remains, while alpha 200 passes (0.78 > 0). Blending is not set up
        // here, so the 200 itself is written to the frame.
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
        // Building the material may log as well; only messages from the draw are to count.
        Log.clear();
        drawWith(m);
        EXPECT_TRUE(pixelNear(centre(), c.expected, 3));
        // The quad has no normals in any of the cases, but only the lit one needs them, so the
        // warning must appear there and nowhere else.
        EXPECT_EQ(Log.contains("missing normal component"), c.expectNormalWarning);
    }
}

// A texture's level-of-detail bias reaches its unit however the unit was left: holding another
// texture, empty, or forgotten by a state restore (the unit then still has the old bias).
TEST_F(GLES1Fixture, TheUnitsLodBiasFollowsEveryTextureBoundOntoIt) {
    SStringOverrides o;
    o.setExtensions("GL_EXT_texture_lod_bias");
    ASSERT_TRUE(makeDriver(&o));
    // Without the extension there would be no bias calls to look for, so the test stops here if
    // the overridden list was not taken up.
    ASSERT_TRUE(Driver->queryExtension(EGLX_EXT_texture_lod_bias));
    STextureDesc desc;
    desc.Format = EPF_R8G8B8A8;
    desc.Width = desc.Height = 4;
    boost::intrusive_ptr<ITexture> a = Driver->addTexture("a", desc);
    boost::intrusive_ptr<ITexture> b = Driver->addTexture("b", desc);
    ASSERT_TRUE(a && b);
    // Both values can be held exactly in a float, so the comparisons below can ask for equality.
    // They differ from each other and from the starting value 0 of sent.
    a->setLODBias(0.5f);
    b->setLODBias(-1.f);
    struct Step {
        // Each step first runs before, which puts the unit into the situation named, and then
        // binds the texture. The steps build on one another, so their order is part of the test.
        const char* what;
        std::function<void()> before;
        ITexture* bound;
        float bias;
    };
    const Step steps[] = {
        {"onto the empty unit", [] {}, a.get(), 0.5f},
        {"onto a unit holding another", [] {}, b.get(), -1.f},
        {"onto a unit emptied first", [&] { Driver->setTexture(0, nullptr); }, a.get(), 0.5f},
        {"after a state restore", [&] { Driver->restoreState(); }, b.get(), -1.f},
        {"the same again after a restore", [&] { Driver->restoreState(); }, b.get(), -1.f},
    };
    // The bias last sent to the context (glTexEnvf on the filter control target), or none.
    float sent = 0.f;
    // The recorder is not cleared between steps, so the loop goes over the calls since creation
    // and the last match wins. A step that sends nothing shows the bias of the step before: the
    // second would read 0.5 instead of -1.
    auto lastSent = [&] {
        for (const SGLCall& c : Recorder->callsNamed("glTexEnvf"))
            if (c.args.size() == 3 && c.args[0] == 0x8500 /* GL_TEXTURE_FILTER_CONTROL_EXT */)
                sent = static_cast<float>(c.args[2]);
        return sent;
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        Driver->setTexture(0, step.bound);
        // Checked on both sides: the bias the driver believes the unit has, and the bias the
        // context was last sent.
        EXPECT_EQ(Driver->getFixedState().TextureLODBias[0], step.bias);
        EXPECT_EQ(lastSent(), step.bias);
    }
}

TEST_F(GLES1Fixture, TexCoordFallbackWarnsWithUnit) {
    ASSERT_TRUE(makeDriver());
    SFixedGLVertexAttributes v;
    SFixedGLFragmentAttributes f;
    // One active unit needs texture coordinates, which the quad from quad() lacks. The message
    // must name the unit, here 0.
    f.setActiveUnitCount(1);
    auto m = material("textured", v, f);
    ASSERT_TRUE(m);
    Log.clear();
    Recorder->clear();
    drawWith(m);
    EXPECT_TRUE(Log.contains("missing tex coord component for unit 0"));
}

// Read-back of the fixed-function fog, user clip planes and texture environment: what Mesa draws
// for the states the driver sends.
namespace {

// Adds quads with texture coordinates, textures, and pixel checks away from the centre. The
// helpers differ in clearing: drawSloped and the inherited drawWith clear the frame first,
// drawQuad draws over what is there.
class GLES1ReadBack : public GLES1Fixture {
protected:
    // Two triangles from clip x0 to x1 over the whole height, the left edge at depth zLeft and the
    // right at zRight; texture coordinates run from (0, 0) at the bottom left to (1, 1) at the top
    // right, the way OpenGL stores a copied frame.
    boost::intrusive_ptr<CVertexStreams> slopedQuad(f32 zLeft, f32 zRight, f32 x0 = -1.f, f32 x1 = 1.f) {
        // Five floats per vertex: x, y, z and then the two texture coordinates. The stride is
        // therefore 5 * 4 = 20 bytes, and the texture coordinates start 3 * 4 = 12 bytes in, as
        // the two descriptions below say.
        const f32 v[] = {x0, -1, zLeft, 0, 0, x1, -1, zRight, 1, 0, x1, 1, zRight, 1, 1,
                         x0, -1, zLeft, 0, 0, x1, 1,  zRight, 1, 1, x0, 1, zLeft,  0, 1};
        void* data = IBuffer::allocateClientData(sizeof(v));
        std::memcpy(data, v, sizeof(v));
        boost::intrusive_ptr<IBuffer> buffer;
        Driver->createBuffer(buffer, EBT_VERTEX, EBU_STATIC, sizeof(v), data, true);
        const u32 mask = getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_TEXCOORD0);
        boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
        SVertexStreamDescription d[2];
        d[0] = {buffer.get(), 0, EVAVT_FLOAT, 3, 20};
        d[1] = {buffer.get(), 12, EVAVT_FLOAT, 2, 20};
        streams->setStreams(d, mask, false);
        streams->setVertexCount(6);
        return streams;
    }

    // Leaves the frame as it is, so that a part of it can be covered, as when only the left half
    // is painted over a cleared background. Callers needing a known background clear first.
    void drawQuad(const boost::intrusive_ptr<CMaterial>& m, f32 x0, f32 x1) {
        Material = m;
        Driver->setMaterial(m, 0, nullptr);
        Driver->drawMeshBuffer(slopedQuad(0.f, 0.f, x0, x1), SPrimitiveStream(nullptr, 0, 6, 0, 6, EIT_NONE, EPT_TRIANGLES));
    }

    // Unit 0 replaces the colour by the texture's.
    boost::intrusive_ptr<CMaterial> showTexture(const boost::intrusive_ptr<ITexture>& texture) {
        SFixedGLFragmentAttributes f;
        // The defaults must be in place before single fields are changed, and refreshDerivedFlags
        // must follow the change of Mode, because what the unit reads is derived from it. The
        // shader is created from the finished state.
        initFragmentAttributes(f);
        f.setActiveUnitCount(1);
        f.Units[0].Mode = ETEM_REPLACE;
        refreshDerivedFlags(f.Units[0]);
        auto m = material("show", SFixedGLVertexAttributes(), f);
        if (m) setBySemantic(m, ESPT_TEXTURE, texture);
        return m;
    }

    void drawSloped(const boost::intrusive_ptr<CMaterial>& m, f32 zLeft, f32 zRight) {
        Material = m;
        Driver->setClearColor(SColor(0, 0, 0, 255));
        Driver->clearBuffers(ECB_ALL);
        Driver->setMaterial(m, 0, nullptr);
        Driver->drawMeshBuffer(slopedQuad(zLeft, zRight), SPrimitiveStream(nullptr, 0, 6, 0, 6, EIT_NONE, EPT_TRIANGLES));
    }

    // One-colour RGBA texture sampled without mipmaps.
    boost::intrusive_ptr<ITexture> plainTexture(const char* name, SColor c) {
        STextureDesc desc;
        desc.Format = EPF_R8G8B8A8;
        desc.Width = desc.Height = 4;
        boost::intrusive_ptr<ITexture> t = Driver->addTexture(name, desc);
        EXPECT_TRUE(t);
        if (!t) return nullptr;
        // One byte each of red, green, blue and alpha for the 4 * 4 = 16 texels. A failed map is
        // reported, and the loop condition then keeps the null pointer from being written through.
        u8* data = static_cast<u8*>(t->map(EBMA_WRITE_CLIENT, 0, 0));
        EXPECT_NE(data, nullptr);
        for (u32 i = 0; data && i < 16; ++i) {
            const u8 rgba[4] = {static_cast<u8>(c.getRed()), static_cast<u8>(c.getGreen()), static_cast<u8>(c.getBlue()),
                               static_cast<u8>(c.getAlpha())};
            std::memcpy(data + 4 * i, rgba, 4);
        }
        t->unmap();
        // A minifying filter that uses mipmaps would need further levels to make the texture
        // complete. As all texels are equal, the sampled colour does not depend on the texture
        // coordinates, so quads without any can use it too.
        t->setMinFilter(ETF_NEAREST);
        t->setMagFilter(ETF_NEAREST);
        return t;
    }

    // Finds the first parameter with the semantic, whatever its name. Like setColor, it stops only
    // itself when there is none.
    void setBySemantic(const boost::intrusive_ptr<CMaterial>& m, u16 semantic, const auto& value) {
        const u16 id = m->getRenderer()->getParameterIDBySemantic(semantic, 0);
        ASSERT_NE(id, 0xFFFF) << "semantic " << semantic;
        EXPECT_TRUE(m->setParameterCvt(id, 0, value));
    }

    // Rows count from the top of the picture: y = 2 lies near the upper edge, at about 0.84 in
    // clip space.
    Pixel pixelAt(int x, int y) { return readPixel(*Context, x, y); }

    // Clip plane 0 against the yellow quad: which parts stay drawn.
    struct Plane {
        // The plane (a, b, c, d) keeps the points where a * x + b * y + c * z + d is at least 0.
        // The flags say which of the three pixels read by expectDrawn survive.
        core::vector4df Value;
        bool LeftDrawn, RightDrawn, TopDrawn; // top: right of the middle
    };
    // Keeps x >= 0. The top pixel is at column 20, x = 0.28, so it survives together with the
    // right one, while KeepLeft cuts both.
    static constexpr Plane KeepRight{{1.f, 0.f, 0.f, 0.f}, false, true, true};
    static constexpr Plane KeepLeft{{-1.f, 0.f, 0.f, 0.f}, true, false, false};
    // -y + 0.5 >= 0 keeps y up to 0.5: the top pixel at y = 0.84 goes, the two in row 20 at y =
    // -0.28 stay.
    static constexpr Plane KeepBottom{{0.f, -1.f, 0.f, 0.5f}, true, true, false};
    // x + 2 is at least 1 over the whole quad, so an enabled plane need not cut anything.
    static constexpr Plane KeepAll{{1.f, 0.f, 0.f, 2.f}, true, true, true};
    const Pixel Yellow{250, 250, 0, 255};
    const Pixel Black{0, 0, 0, 255};

    // A flat yellow material with plane 0 on (or off); PlaneId is its plane parameter. Null when a
    // clipped one has no plane parameter.
    boost::intrusive_ptr<CMaterial> yellowMaterial(const char* name, bool clipped) {
        SFixedGLFragmentAttributes f;
        f.setActiveUnitCount(0);
        f.setClipPlaneEnable(0, clipped);
        auto m = material(name, SFixedGLVertexAttributes(), f);
        EXPECT_TRUE(m);
        if (!m) return nullptr;
        setColor(m, "Diffuse Color", SColor(250, 250, 0, 255));
        // PlaneId belongs to the material made last; each call overwrites it. drawClipped uses it,
        // so it must be given that material. An unclipped material has no such parameter and
        // leaves 0xFFFF here.
        PlaneId = m->getRenderer()->getParameterIDBySemantic(ESPT_CLIP_PLANE, 0);
        EXPECT_TRUE(!clipped || PlaneId != 0xFFFF) << "no clip plane parameter";
        return (!clipped || PlaneId != 0xFFFF) ? m : nullptr;
    }

    // Sets plane 0 of m to p, draws the quad and checks what stayed of it.
    void drawClipped(const boost::intrusive_ptr<CMaterial>& m, const Plane& p, const char* when) {
        SCOPED_TRACE(when);
        // Only the parameter changes; the plane reaches the context when drawWith draws the
        // material.
        ASSERT_TRUE(m->setParameter(PlaneId, 0, p.Value));
        drawWith(m);
        expectDrawn(p);
    }

    void expectDrawn(const Plane& p) {
        // The pixels are (4, 20), (28, 20) and (20, 2). They keep clear of the quad's edges and of
        // the cuts at x = 0 and y = 0.5, so rounding at a border cannot change the result.
        EXPECT_TRUE(pixelNear(pixelAt(4, Height / 2 + 4), p.LeftDrawn ? Yellow : Black));
        EXPECT_TRUE(pixelNear(pixelAt(Width - 4, Height / 2 + 4), p.RightDrawn ? Yellow : Black));
        EXPECT_TRUE(pixelNear(pixelAt(Width / 2 + 4, 2), p.TopDrawn ? Yellow : Black));
    }

    u16 PlaneId = 0xFFFF;
};

TEST_F(GLES1ReadBack, LinearFogTurnsFarPixelsIntoTheFogColour) {
    ASSERT_TRUE(makeDriver());
    SFixedGLVertexAttributes v;
    v.setFogMode(EFM_LINEAR);
    v.setFogHint(EH_NICEST);
    SFixedGLFragmentAttributes f;
    f.setActiveUnitCount(0);
    auto m = material("fog", v, f);
    ASSERT_TRUE(m);
    setColor(m, "Diffuse Color", SColor(200, 40, 40, 255));
    // Fog colour and range are the driver's global parameters of fog set 0.
    CGlobalMaterialParameterManager& globals = *Driver->getGlobalMaterialParameterManager();
    const u16 fogColour = Driver->getFogColorId(0);
    // The range is found at a fixed distance from this id, so an invalid id would make the next
    // two calls write to some other parameter or to none.
    ASSERT_NE(fogColour, IVideoDriver::InvalidId);
    globals.setParameter(fogColour, 0, SColor(20, 60, 230, 255));
    // Start 0.2 and end 0.6. The share of the surface colour is (0.6 - depth) / (0.6 - 0.2), held
    // between 0 and 1.
    globals.setParameter(static_cast<u16>(fogColour + 2), 0, core::vector2df(0.2f, 0.6f));

    // Depth 0 on the left (nearer than the fog start), 0.9 on the right (past its end).
    drawSloped(m, 0.f, 0.9f);
    // The pixel centre in column 1 has depth 0.9 * 1.5 / 32 = 0.04, before the start, so there is
    // no fog at all. Column 30 has depth 0.86, past the end, so nothing but fog is left.
    EXPECT_TRUE(pixelNear(pixelAt(1, Height / 2), {200, 40, 40, 255}, 3));
    EXPECT_TRUE(pixelNear(pixelAt(Width - 2, Height / 2), {20, 60, 230, 255}, 3));
    // Half way through the range (depth 0.4 at x = 0.444 of the width) half and half.
    const Pixel middle = pixelAt(static_cast<int>(Width * 0.444f), Height / 2);
    // Column 14 has depth 0.41 and so a share of 0.48: red comes to about 106 where 110 is
    // expected. One column changes red by about 13, so the tolerance of 16 allows for the pixel
    // not lying exactly half way. Green goes only from 40 to 60 and would tell little.
    EXPECT_NEAR(middle[0], (200 + 20) / 2, 16);
    EXPECT_NEAR(middle[2], (40 + 230) / 2, 16);

    // The same quad without fog keeps its colour throughout.
    SFixedGLVertexAttributes none;
    auto plain = material("nofog", none, f);
    // The global fog colour and range are still set, so it is the state without a fog mode that
    // must keep them from having an effect.
    ASSERT_TRUE(plain);
    setColor(plain, "Diffuse Color", SColor(200, 40, 40, 255));
    drawSloped(plain, 0.f, 0.9f);
    EXPECT_TRUE(pixelNear(pixelAt(Width - 2, Height / 2), {200, 40, 40, 255}, 3));
}

TEST_F(GLES1ReadBack, UserClipPlaneCutsAwayHalfTheQuad) {
    ASSERT_TRUE(makeDriver());
    // The number of planes depends on the context, and the test needs plane 0.
    ASSERT_GE(Driver->getMaxUserClipPlanes(), 1u);
    struct Case {
        const char* Name;
        Plane Cut;
    };
    const Case cases[] = {
        {"keeps x >= 0", KeepRight},
        {"keeps x <= 0", KeepLeft},
        {"keeps y <= 0.5", KeepBottom},
        {"keeps everything", KeepAll},
    };
    for (const Case& c : cases) {
        auto m = yellowMaterial(c.Name, true);
        ASSERT_TRUE(m);
        // A fatal assertion in a helper returns only from the helper. The wrapper turns it into
        // the end of this test.
        ASSERT_NO_FATAL_FAILURE(drawClipped(m, c.Cut, c.Name));
    }
    // A state without planes draws the whole quad again.
    auto whole = yellowMaterial("unclipped", false);
    ASSERT_TRUE(whole);
    // Drawn with drawWith and checked by hand, because PlaneId is now 0xFFFF and there is no plane
    // to set.
    drawWith(whole);
    EXPECT_TRUE(pixelNear(pixelAt(4, Height / 2 + 4), Yellow));
    EXPECT_TRUE(pixelNear(pixelAt(Width - 4, 2), Yellow));
}

TEST_F(GLES1ReadBack, ClipPlaneChangedOnTheSameMaterialTakesEffectAtTheNextDraw) {
    ASSERT_TRUE(makeDriver());
    ASSERT_GE(Driver->getMaxUserClipPlanes(), 1u);
    struct Case {
        const char* Name;
        Plane First, Second;
    };
    // The two planes of each pair differ in at least one sampled pixel, so a stale first plane is
    // noticed: right then left changes all three, bottom then everything only the top one.
    const Case cases[] = {
        {"right then left", KeepRight, KeepLeft},
        {"left then right", KeepLeft, KeepRight},
        {"right then bottom", KeepRight, KeepBottom},
        {"everything then left", KeepAll, KeepLeft},
        {"bottom then everything", KeepBottom, KeepAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto m = yellowMaterial(c.Name, true);
        ASSERT_TRUE(m);
        ASSERT_NO_FATAL_FAILURE(drawClipped(m, c.First, "first plane"));
        // Counted before the second draw, since the material and the rest of the state are the
        // same and a driver comparing only those would send nothing. The check below asks for more
        // calls, not for a certain number per draw.
        const std::size_t sentBefore = Recorder->callsNamed("glClipPlanef").size();
        // Same material, same driver state: only the value differs.
        ASSERT_NO_FATAL_FAILURE(drawClipped(m, c.Second, "second plane"));
        EXPECT_GT(Recorder->callsNamed("glClipPlanef").size(), sentBefore);

        // Drawing again without a change keeps the second plane.
        drawWith(m);
        SCOPED_TRACE("second plane again");
        // No plane was set since the last draw, so the value must last from one draw to the next.
        expectDrawn(c.Second);
    }
}

TEST_F(GLES1ReadBack, TextureEnvironmentCombinesTextureColourAndConstant) {
    ASSERT_TRUE(makeDriver());
    // The constant's alpha, 64, differs from the others so that the interpolation has a weight of
    // its own and any leak of it into the result's alpha would show.
    const SColor texel(200, 100, 40, 255), vertex(128, 64, 255, 255), constant(10, 250, 90, 64);
    auto texture = plainTexture("texel", texel);
    ASSERT_TRUE(texture);
    // The interpolation of the texture environment, t being the share of a, rounded to the nearest
    // integer. With k = 0.251, mix(200, 128, k) is 50.2 + 95.9, so 146.
    const auto mix = [](int a, int b, f32 t) { return static_cast<int>(a * t + b * (1.f - t) + 0.5f); };
    const f32 k = 64.f / 255.f;
    struct Case {
        const char* Name;
        u32 Mode;
        u32 Combine;                     // combine function when Mode is Combine
        std::array<u32, 3> Sources, Operands;
        Pixel Expected;
    };
    // Colours are worked out per channel in steps of 1/255. Modulate: 200 * 128 / 255 = 100, 100 *
    // 64 / 255 = 25, and blue stays 40 because the vertex has 255 there. Add: 200 + 128 = 328 is
    // held to 255, 100 + 64 = 164, 40 + 255 is held to 255.
    const Case cases[] = {
        {"modulate", ETEM_MODULATE, 0, {}, {}, {200 * 128 / 255, 100 * 64 / 255, 40, 255}},
        {"add", ETEM_ADD, 0, {}, {}, {255, 164, 255, 255}},
        {"replace", ETEM_REPLACE, 0, {}, {}, {200, 100, 40, 255}},
        {"combine modulate texture by constant", ETEM_COMBINE, ETCM_MODULATE,
         {ETCS_TEXTURE, ETCS_CONSTANT, ETCS_PREVIOUS}, {ETCO_SRC_COLOR, ETCO_SRC_COLOR, ETCO_SRC_COLOR},
         {200 * 10 / 255, 100 * 250 / 255, 40 * 90 / 255, 255}},
        {"combine add texture and primary", ETEM_COMBINE, ETCM_ADD,
         {ETCS_TEXTURE, ETCS_PRIMARY_COLOR, ETCS_PREVIOUS}, {ETCO_SRC_COLOR, ETCO_SRC_COLOR, ETCO_SRC_COLOR},
         {255, 164, 255, 255}},
        {"combine replace by constant", ETEM_COMBINE, ETCM_REPLACE,
         {ETCS_CONSTANT, ETCS_TEXTURE, ETCS_PREVIOUS}, {ETCO_SRC_COLOR, ETCO_SRC_COLOR, ETCO_SRC_COLOR},
         {10, 250, 90, 255}},
        {"combine interpolate by constant alpha", ETEM_COMBINE, ETCM_INTERPOLATE,
         {ETCS_TEXTURE, ETCS_PRIMARY_COLOR, ETCS_CONSTANT}, {ETCO_SRC_COLOR, ETCO_SRC_COLOR, ETCO_SRC_ALPHA},
         {mix(200, 128, k), mix(100, 64, k), mix(40, 255, k), 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SFixedGLVertexAttributes v;
        SFixedGLFragmentAttributes f;
        initFragmentAttributes(f);
        f.setActiveUnitCount(1);
        SFixedGLTexEnv& unit = f.Units[0];
        unit.Mode = c.Mode;
        if (c.Mode == ETEM_COMBINE) {
            unit.setRGBCombineMode(c.Combine);
            // In the combine cases alpha is just the vertex alpha, 255, so each case tests the
            // colour function alone and the constant's 64 does not get into the result.
            unit.setAlphaCombineMode(ETCM_REPLACE);
            unit.setAlphaSource(0, ETCS_PRIMARY_COLOR);
            unit.setAlphaOperand(0, ETCO_SRC_ALPHA);
            // All three arguments are filled in although replace uses only the first and modulate
            // and add the first two; only interpolate takes its weight from the third.
            for (u32 a = 0; a < 3; ++a) {
                unit.setRGBSource(a, c.Sources[a]);
                unit.setRGBOperand(a, c.Operands[a]);
            }
        }
        // Has to come after the last change to the unit and before the state is used: readsTexture
        // and readsConstant are asked below to decide which parameters to set.
        refreshDerivedFlags(unit);
        auto m = material(c.Name, v, f);
        ASSERT_TRUE(m);
        setColor(m, "Diffuse Color", vertex);
        // Only a unit that reads the texture or the constant is expected to have a parameter for
        // it, and setBySemantic would report a failure for a missing one.
        if (unit.readsTexture()) setBySemantic(m, ESPT_TEXTURE, texture);
        if (unit.readsConstant()) setBySemantic(m, ESPT_TEXTURE_ENV_COLOR, constant);
        drawWith(m);
        EXPECT_TRUE(pixelNear(centre(), c.Expected, 3));
    }
}

// One fixed-function state, two renderers: the first binds the second unit's environment colour
// to a diffuse-colour parameter (re-typing the shader parameter), the second to an environment
// colour parameter, as a fade effect does. Each gets its own binding; the second's colour reaches
// the texture environment, a multiplier above 1 held to 255.
TEST_F(GLES1ReadBack, RenderersOfOneStateBindTheEnvironmentColourEachTheirOwnWay) {
    ASSERT_TRUE(makeDriver());
    SFixedGLVertexAttributes v;
    v.setShadeModel(ESM_SMOOTH);
    SFixedGLFragmentAttributes f;
    initFragmentAttributes(f);
    f.setActiveUnitCount(2);
    SFixedGLTexEnv& combine = f.Units[1];
    // The combine function stays as initFragmentAttributes left it; the expected products below
    // rely on that being modulate, that is, the previous unit's colour times the constant.
    combine.Mode = ETEM_COMBINE;
    combine.setRGBSource(0, ETCS_PREVIOUS);
    combine.setAlphaSource(0, ETCS_PREVIOUS);
    combine.setRGBSource(1, ETCS_CONSTANT);
    combine.setAlphaSource(1, ETCS_CONSTANT);
    refreshDerivedFlags(combine);
    refreshDerivedFlags(f.Units[0]);
    // The shader the manager keeps for this pair of attribute keys. Later requests with the same
    // attributes must return this very object, which build checks.
    FixedGLShader* keyed = shader(v, f);
    ASSERT_TRUE(keyed);
    // The index of a shader parameter within the pass, here for unit 1. It is what bindParameter
    // takes, and it is not the same as the material parameter id env looked up further down.
    const u16 envIndex = keyed->getParameterID("Texture Env Color1", 0);
    ASSERT_NE(envIndex, 0xFFFF);
    ASSERT_EQ(keyed->getParameter(0, envIndex)->Semantic, ESPT_TEXTURE_ENV_COLOR);

    CMaterialRendererManager& renderers = *Driver->getMaterialRendererManager();
    SRenderState plain;
    plain.setCullEnable(false);
    plain.setDepthTestEnable(false);
    // Builds a renderer over the state with the environment colour bound to a parameter of the
    // semantic; the binding's result in *bound.
    auto build = [&](const char* name, const char* parameter, u16 semantic, u8 valueType, bool* bound) {
        boost::intrusive_ptr<IShader> s = shaders().createShader(nullptr, v, f);
        EXPECT_EQ(s.get(), keyed) << "one keyed record per state";
        renderers.beginMaterialRenderer(name, true);
        renderers.beginTechnique(nullptr, false);
        renderers.addRenderPass(s, plain);
        SMaterialTechniqueBuild* technique = renderers.endTechnique(true, 0);
        SMaterialParameterDecl* decl = renderers.addMaterialParameter(parameter, semantic, valueType, 1, true);
        *bound = renderers.bindParameter(decl, semantic, technique, 0, envIndex, 0);
        return renderers.getMaterialRenderer(renderers.endMaterialRenderer());
    };
    bool filterBound = false, fadedBound = false;
    Log.clear();
    // The renderer that re-types the parameter is built first on purpose: had it changed the
    // shared shader, the second binding below would meet a diffuse colour where it expects an
    // environment colour.
    boost::intrusive_ptr<CMaterialRenderer> filter =
        build("Filter", "DiffuseColor", ESPT_DIFFUSE_COLOR, ESPVT_COLORF, &filterBound);
    boost::intrusive_ptr<CMaterialRenderer> faded = build("Faded", "env-color", ESPT_TEXTURE_ENV_COLOR, ESPVT_COLOR, &fadedBound);
    ASSERT_TRUE(filter && faded);
    EXPECT_TRUE(filterBound);
    EXPECT_TRUE(fadedBound);
    EXPECT_FALSE(Log.contains("subtype mismatch with shader parameter type"));
    EXPECT_FALSE(Log.contains("unused parameter: env-color"));

    // The re-typing renderer's pass has a record of its own over the same interned keys; the
    // keyed record keeps the semantic the state gives.
    const IShader* own = filter->getPass(0, 0)->Shader.get();
    // Re-typing must have given the pass a separate shader object; if it were the shared one, the
    // comparisons of the two that follow would mean nothing.
    ASSERT_NE(own, keyed);
    const auto* ownFixed = dynamic_cast<const FixedGLShader*>(own);
    ASSERT_NE(ownFixed, nullptr);
    EXPECT_EQ(ownFixed->getVertexAttributeKey(), keyed->getVertexAttributeKey());
    EXPECT_EQ(ownFixed->getFragmentAttributeKey(), keyed->getFragmentAttributeKey());
    EXPECT_EQ(Driver->getShaderManager()->getShader(own->getID()), own) << "registered, for its batch baker";
    EXPECT_EQ(own->getParameter(0, envIndex)->Semantic, ESPT_DIFFUSE_COLOR);
    EXPECT_EQ(keyed->getParameter(0, envIndex)->Semantic, ESPT_TEXTURE_ENV_COLOR);
    // The second renderer asks for the semantic the shader already has, so it needs no copy and
    // uses the shared one.
    EXPECT_EQ(faded->getPass(0, 0)->Shader.get(), keyed);
    const u16 env = faded->getParameterIDBySemantic(ESPT_TEXTURE_ENV_COLOR, 0);
    ASSERT_NE(env, 0xFFFF);
    EXPECT_STREQ(faded->getParameterDesc(env)->Name.c_str(), "env-color");

    // Drawn: white texture times the vertex colour, times the environment colour.
    auto white = plainTexture("white", SColor(255, 255, 255, 255));
    // White makes the first unit's result equal to the vertex colour, so the pixel is simply
    // vertex colour times environment colour.
    ASSERT_TRUE(white);
    struct Case {
        const char* Name;
        SColor Vertex;
        SColorf Env;
        Pixel Expected;
    };
    // First case: 0.8 * 255 = 204, 0.4 * 255 = 102, 0.2 * 255 = 51. Second: the factors 1.2 count
    // as 1, so red stays 100 and blue 200, while green is 150 * 0.5 = 75. Factors not held to 1
    // would give 120 and 240.
    const Case cases[] = {
        {"a fade colour", SColor(255, 255, 255, 255), SColorf(0.8f, 0.4f, 0.2f, 1.f), {204, 102, 51, 255}},
        {"multipliers above 1", SColor(100, 150, 200, 255), SColorf(1.2f, 0.5f, 1.2f, 1.2f), {100, 75, 200, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(faded, c.Name);
        ASSERT_TRUE(m);
        setColor(m, "Diffuse Color", c.Vertex);
        setBySemantic(m, ESPT_TEXTURE, white);
        // A float colour goes into a parameter declared as ESPVT_COLOR, so the converting setter
        // is needed.
        EXPECT_TRUE(m->setParameterCvt(env, 0, c.Env));
        Recorder->clear();
        drawWith(m);
        EXPECT_TRUE(pixelNear(centre(), c.Expected, 3)) << centre()[0] << " " << centre()[1] << " " << centre()[2];
    }
}

// Without framebuffer objects the driver cannot generate mipmaps: a mipmapped filter over level 0
// alone would leave the texture incomplete (drawn as if untextured), so it samples level 0 with
// the nearest filter and says so.
TEST_F(GLES1ReadBack, LevelZeroOnlyMipmapsFallBackToNearestWithoutMipmapGeneration) {
    struct Case {
        const char* Extensions;
        bool Generation;
    };
    // The same texture and draw twice, with and without the framebuffer object extension, which
    // alone decides whether mipmaps can be generated.
    for (const Case& c : {Case{"", false}, Case{"GL_OES_framebuffer_object", true}}) {
        SCOPED_TRACE(c.Extensions);
        // The extension list is read when a driver is created, so each case needs a new driver,
        // and the one before must be dropped first.
        if (Driver) Driver->drop();
        Driver = nullptr;
        SStringOverrides o;
        o.setExtensions(c.Extensions);
        ASSERT_TRUE(makeDriver(&o));
        EXPECT_EQ(Driver->queryFeature(EDF_MIPMAP_GENERATION), c.Generation);
        STextureDesc desc;
        desc.Format = EPF_R8G8B8A8;
        desc.Width = desc.Height = 4;
        desc.HasMipMaps = true;
        boost::intrusive_ptr<ITexture> texture = Driver->addTexture("chain", desc);
        ASSERT_TRUE(texture);
        // A chain for 4 by 4 has the sizes 4, 2 and 1.
        ASSERT_EQ(texture->getLevelCount(), 3u);
        u8* level0 = ITexture::allocateClientData(4 * 4 * 4);
        for (u32 i = 0; i < 16; ++i) {
            const u8 rgba[4] = {30, 220, 90, 255};
            std::memcpy(level0 + 4 * i, rgba, 4);
        }
        texture->setClientData(level0, true, true);
        // Makes sure that the case really is the one in question: three levels declared, data for
        // the first only.
        ASSERT_TRUE(texture->hasFlags(ETXF_LEVEL0_ONLY));
        texture->setMinFilter(ETF_LINEAR_MIPMAP_LINEAR);
        auto m = showTexture(texture);
        ASSERT_TRUE(m);
        // The message is expected from the draw, so what adding the texture and building the
        // material may have logged is removed.
        Log.clear();
        Driver->setClearColor(SColor(0, 0, 0, 255));
        Driver->clearBuffers(ECB_ALL);
        drawQuad(m, -1.f, 1.f);
        // The same colour in both cases: an incomplete texture would leave the untextured colour
        // instead.
        EXPECT_TRUE(pixelNear(centre(), {30, 220, 90, 255}));
        EXPECT_EQ(Log.contains("texture chain: mipmap filtering with level 0 only data and no mipmap generation not "
                               "supported; using Nearest instead"),
                  !c.Generation);
        // The fallback changes the texture's own filter, not just what is sent for this draw.
        EXPECT_EQ(texture->getMinFilter(), c.Generation ? ETF_LINEAR_MIPMAP_LINEAR : ETF_NEAREST);
        // Both references to the material go before the next round drops the driver, the same
        // order as in TearDown.
        m = nullptr;
        Material = nullptr;
    }
}

// Without framebuffer objects a texture target is drawn on the screen and copied into its texture
// when it is left; OpenGL ES 1.1 copies with glCopyTexImage2D.
TEST_F(GLES1ReadBack, TextureTargetIsCopiedFromTheFrameWithoutFramebufferObjects) {
    SStringOverrides o;
    o.setExtensions("");
    ASSERT_TRUE(makeDriver(&o));
    // With framebuffer objects the drawing would go straight into the texture and there would be
    // no copy to check.
    ASSERT_FALSE(Driver->queryFeature(EDF_RENDER_TARGETS));
    STextureDesc desc;
    desc.Format = EPF_R8G8B8A8;
    // As large as the screen, so the whole frame fits the texture and each pixel of the copy can
    // be compared at its own place.
    desc.Width = Width;
    desc.Height = Height;
    desc.IsRenderTarget = true;
    boost::intrusive_ptr<ITexture> texture = Driver->addTexture("target", desc);
    ASSERT_TRUE(texture);
    texture->setMinFilter(ETF_NEAREST);
    texture->setMagFilter(ETF_NEAREST);
    // The false takes over the reference that createTextureRenderTarget returned without adding
    // another; with the default the target would never be freed.
    boost::intrusive_ptr<IRenderTarget> target(Driver->createTextureRenderTarget(texture, 0), false);
    ASSERT_TRUE(target);

    // Green with a yellow left half, drawn into the target.
    SFixedGLFragmentAttributes untextured;
    untextured.setActiveUnitCount(0);
    auto yellow = material("yellow", SFixedGLVertexAttributes(), untextured);
    ASSERT_TRUE(yellow);
    setColor(yellow, "Diffuse Color", SColor(250, 250, 0, 255));
    Driver->pushRenderTarget(target);
    Driver->setClearColor(SColor(0, 200, 0, 255));
    Driver->clearBuffers(ECB_ALL);
    // Covers clip x from -1 to 0 and leaves the green of the clear in the right half, so the copy
    // has two colours that also show left and right in their places.
    drawQuad(yellow, -1.f, 0.f);
    // Emptied just before the target is left, so the copy counted below must come from
    // popRenderTarget.
    Recorder->clear();
    Driver->popRenderTarget();
    EXPECT_EQ(Recorder->count("glCopyTexImage2D"), 1u);
    EXPECT_EQ(Recorder->count("glCopyTexSubImage2D"), 0u);

    // The screen is cleared; the texture shows what was drawn.
    Driver->setClearColor(SColor(0, 0, 255, 255));
    // Blue is neither of the two colours drawn, so yellow and green seen afterwards can only come
    // from the texture.
    Driver->clearBuffers(ECB_ALL);
    auto show = showTexture(texture);
    ASSERT_TRUE(show);
    drawQuad(show, -1.f, 1.f);
    // Left yellow and right green again: the copy is neither mirrored nor shifted sideways.
    EXPECT_TRUE(pixelNear(pixelAt(4, Height / 2), {250, 250, 0, 255}));
    EXPECT_TRUE(pixelNear(pixelAt(Width - 4, Height / 2), {0, 200, 0, 255}));
}

} // namespace

}  // namespace gles1_driver_test
