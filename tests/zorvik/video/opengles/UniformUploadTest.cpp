// Uniform upload of the OpenGL ES 2.0 driver on a headless Mesa context: every value kind of
// material and global parameters, lights and automatic values is uploaded into a real program
// whose quad is drawn and read back; what pixels cannot show (the calls made, texture units,
// derived matrices and their dirty bits) is checked through the recording dispatch table and by
// reading uniforms back from GL.
#include "zorvik/video/opengles/GLSLTestSupport.h"

#include "os.h"
#include "vector2d.h"
#include "vector3d.h"
#include "vector4d.h"
#include "video/CLight.h"
#include "video/CMaterialRenderer.h"
#include "video/CVertexStreams.h"
#include "video/EVertexAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

// Everything below stays inside this file when unity builds join test files.
namespace uniform_upload_test {

using namespace glsltest;

namespace {

// Checks how material, global, light and automatic values travel through the driver's uniform
// uploader into a linked GL program. A typical test builds a small program, wraps it in a material
// with materialFor(), sets values by parameter id and lets drawMaterial() upload them and draw a
// quad whose pixel encodes the result. Where a pixel is not enough, a recorder is made the current
// GL dispatch table for a while, or the uniform is read back through the fixture's own table. The
// program must be in use before an upload, and the normal table must be current again before the
// recorder is destroyed.
core::matrix4 translation(f32 x, f32 y, f32 z) {
    core::matrix4 m;
    m.setTranslation(core::vector3df(x, y, z));
    return m;
}

// Starts from the identity and sets the diagonal, so a product of such matrices is simply the
// product of their scales, which makes expected colours easy to work out.
core::matrix4 scaling(f32 x, f32 y, f32 z) {
    core::matrix4 m;
    m.setScale(core::vector3df(x, y, z));
    return m;
}

// A matrix without structure, for products and inverses that must come out exactly.
core::matrix4 sample(f32 seed) {
    core::matrix4 m;
    // Indices 0, 5, 10 and 15 are the diagonal and get 2 plus a small term; the others get the
    // small term alone. With seed 1, m[1] is 0.07 and m[5] is 2.02. The large diagonal keeps the
    // matrix invertible for the seeds used here, 1 to 5.
    for (u32 i = 0; i < 16; ++i) m[i] = (i % 5 == 0 ? 2.0f : 0.0f) + seed * 0.01f * static_cast<f32>((i * 7) % 11);
    // The fourth row becomes 0, 0, 0, 1, so the matrix is affine and a point transformed by it or
    // by its inverse keeps w at 1.
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    return m;
}

// Fixture that stands in for the draw path: it builds one-pass materials, calls the uploader in
// the order a draw would, and reads results back as a pixel or as raw uniform values.
class UniformUpload : public GLSLFixture {
protected:
    void TearDown() override {
        // The timer is global state, and one test sets and pauses its virtual time; without the
        // reset that would leak into later tests.
        os::Timer::resetForTesting();
        GLSLFixture::TearDown();
    }

    // A renderer of one pass over the program with every parameter bound by name (declare runs
    // first, inside the build, to give parameters their own value types), and a material of it.
    boost::intrusive_ptr<CMaterial> materialFor(const boost::intrusive_ptr<IShader>& program,
                                                const std::function<void(CMaterialRendererManager&)>& declare = {},
                                                u16 materialLights = 0) {
        // The renderer takes the program's name, which is why tests that loop over cases put a
        // running number into the names they build.
        CMaterialRendererManager& m = Driver->renderers();
        EXPECT_TRUE(m.beginMaterialRenderer(program->getName().c_str(), true));
        if (declare) declare(m);
        m.beginTechnique(nullptr, false);
        m.addRenderPass(program, SRenderState());
        // The first argument asks for the binding by name. The second is the number of material
        // lights; with 1 the material gets a parameter called "light", as the material light test
        // uses it.
        EXPECT_NE(m.endTechnique(true, materialLights), nullptr);
        const u16 id = m.endMaterialRenderer();
        auto renderer = m.getMaterialRenderer(id);
        EXPECT_TRUE(renderer);
        return renderer ? CMaterial::allocate(renderer, "material") : nullptr;
    }

    // An unknown name gives 0xFFFF. That is recorded as a failure but still returned, so the
    // caller has to decide whether to go on; the value kind test skips the case.
    static u16 parameter(const CMaterial& material, const char* name) {
        const u16 id = material.getRenderer()->getParameterID(name);
        EXPECT_NE(id, 0xFFFF) << name;
        return id;
    }

    // What the draw path does for a draw: the program, the pass's first group, the per-draw
    // groups and the automatic values; then the quad.
    Pixel drawMaterial(const CMaterial& material, const CVertexStreams* streams = nullptr, const u8* table = nullptr) {
        // Takes the first pass of the first technique; the materials drawn here have just that
        // one.
        const SRenderPass& pass = *material.getRenderer()->getPass(0, 0);
        upload(material, streams, table);
        return drawQuad(*pass.Shader);
    }
    void upload(const CMaterial& material, const CVertexStreams* streams = nullptr, const u8* table = nullptr) {
        const SRenderPass& pass = *material.getRenderer()->getPass(0, 0);
        // glUniform calls act on the program in use, so this has to come before the uploads. It
        // goes through the current dispatch table, which means a recorder installed by the test
        // sees it too.
        getCurrentGLDispatch()->UseProgram(static_cast<const CGLSLShader&>(*pass.Shader).getGLProgram());
        u32 unit = 0;
        Driver->Uploader.uploadPassParameters(pass, &material, unit);
        // The uploader takes the unit counter by reference and advances it for samplers. It starts
        // again at 0 for the per-draw groups, which is why the sampler tests expect units 0, 1, 2
        // at each draw.
        unit = 0;
        Driver->Uploader.uploadDrawParameters(pass, &material, unit);
        Driver->Uploader.uploadAutomatic(pass.Shader.get(), streams, table);
    }

    // The uniform's values as GL holds them.
    std::vector<f32> uniformValues(const IShader& shader, const char* name, std::size_t count) {
        const GLuint program = static_cast<const CGLSLShader&>(shader).getGLProgram();
        // The odd start value shows up in a comparison if GL writes fewer components than
        // expected. In the other direction count must not be too small, since glGetUniformfv
        // writes the whole uniform: 16 floats for a mat4.
        std::vector<f32> values(count, -999.0f);
        // Reads through the fixture's own table instead of the current one, so a recorder does not
        // list it. GL returns a single array element per query, so later elements are asked for by
        // name, as in "uMatrices[1]".
        GL.GetUniformfv(program, GL.GetUniformLocation(program, name), values.data());
        return values;
    }
    // Copies the 16 floats in memory order, which is also GL's column order: the translation sits
    // at 12, 13 and 14.
    static std::vector<f32> matrixValues(const core::matrix4& m) { return std::vector<f32>(m.pointer(), m.pointer() + 16); }

    boost::intrusive_ptr<CGLTestTexture> texture(const char* name, SColor color, E_TEXTURE_TYPE type = ETT_2D) {
        // The false tells intrusive_ptr not to add a reference: it takes over the one the new
        // object starts with. Adding another would leak the texture.
        return boost::intrusive_ptr<CGLTestTexture>(new CGLTestTexture(GL, name, type, color), false);
    }

    const SShaderParameter& uniform(const IShader& shader, const char* name) {
        // Looks the parameter up in the program's own list, which gives the tests its semantic,
        // value type, array size and GL location.
        for (u16 i = 0; i < shader.getParameterCount(0); ++i)
            if (std::strcmp(shader.getParameter(0, i)->Name.c_str(), name) == 0) return *shader.getParameter(0, i);
        ADD_FAILURE() << "no uniform " << name;
        // The function returns a reference and must return something after the failure, so it
        // falls back to the first parameter. That needs a program with at least one.
        return *shader.getParameter(0, 0);
    }
};

::testing::AssertionResult valuesNear(const std::vector<f32>& actual, const std::vector<f32>& expected, f32 tolerance = 1e-4f) {
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
    // The tolerance grows with the expected value: with 1e-4 an expected 0 may be off by 0.0001
    // and an expected 30 by 0.0031. The first element outside it is named in the failure message.
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (std::fabs(actual[i] - expected[i]) > tolerance * (1.0f + std::fabs(expected[i])))
            return ::testing::AssertionFailure() << "element " << i << " is " << actual[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}

// One row of the value kind table: GLSL declarations, a GLSL colour expression that makes the
// value visible, the code that sets the parameter, and the resulting pixel.
struct SValueCase {
    const char* what;
    std::string declarations;
    std::string colour;
    // Declares the parameter with its own value type before the automatic binding (or nothing).
    std::function<void(CMaterialRendererManager&)> declare;
    // Receives the id that was looked up after the material was built, so a row does not depend on
    // the order in which parameters are numbered.
    std::function<void(CMaterial&, u16)> set;
    Pixel expected;
};

} // namespace

// Each row sends one kind of value through a real program and checks the colour it produces,
// including rows where the value type of the parameter differs from the type of the uniform.
TEST_F(UniformUpload, EveryMaterialValueKindReachesTheShader) {
    // Elements 12 to 14 are the last column, so multiplying by (0, 0, 0, 1) yields (0.25, 0.5,
    // 0.75, 1), that is the pixel 64, 128, 191, 255. A transposed upload would give (0, 0, 0, 1)
    // instead.
    core::matrix4 columns;
    columns[12] = 0.25f;
    columns[13] = 0.5f;
    columns[14] = 0.75f;
    auto declareAs = [](u8 valueType, s32 arraySize = 1) {
        // Captures by value because the returned function is called later, from materialFor(),
        // when declareAs has already returned. The ASSERT inside leaves just this inner function,
        // not the test.
        return [=](CMaterialRendererManager& m) {
            // An array uniform is named as GL reports it, with "[0]".
            const char* name = arraySize > 1 ? "uValue[0]" : "uValue";
            ASSERT_NE(m.addMaterialParameter(name, ESPT_CONSTANT, valueType, arraySize, true), nullptr);
        };
    };
    // An empty declare leaves the value type to the automatic binding. Expected bytes are the
    // shader's result times 255, rounded: 0.1 gives 25.5 and so 26. In the row that puts a float
    // into an int, 51.9 arrives as 51, so the fraction is cut off and not rounded up to 52.
    const SValueCase cases[] = {
        {"float", "uniform float uValue;", "vec4(uValue, 0.0, 0.0, 1.0)", {},
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, 0.5f); }, {128, 0, 0, 255}},
        {"float2", "uniform vec2 uValue;", "vec4(uValue, 0.0, 1.0)", {},
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, core::vector2df(0.25f, 0.75f)); }, {64, 191, 0, 255}},
        {"float3", "uniform vec3 uValue;", "vec4(uValue, 1.0)", {},
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, core::vector3df(0.2f, 0.4f, 0.6f)); }, {51, 102, 153, 255}},
        {"float4", "uniform vec4 uValue;", "uValue", {},
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, core::vector4df(0.1f, 0.2f, 0.3f, 0.4f)); }, {26, 51, 77, 102}},
        {"int", "uniform int uValue;", "vec4(float(uValue) / 255.0, 0.0, 0.0, 1.0)", {},
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, 51); }, {51, 0, 0, 255}},
        {"int2", "uniform ivec2 uValue;", "vec4(vec2(uValue) / 255.0, 0.0, 1.0)", {},
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, core::vector2di(51, 102)); }, {51, 102, 0, 255}},
        {"int3", "uniform ivec3 uValue;", "vec4(vec3(uValue) / 255.0, 1.0)", {},
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, core::vector3di(51, 102, 153)); }, {51, 102, 153, 255}},
        {"int4", "uniform ivec4 uValue;", "vec4(uValue) / 255.0", {},
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, core::vector4di(51, 102, 153, 204)); }, {51, 102, 153, 204}},
        {"bool", "uniform bool uValue;", "uValue ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0)", {},
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, 1); }, {0, 255, 0, 255}},
        {"float4x4", "uniform mat4 uValue;", "uValue * vec4(0.0, 0.0, 0.0, 1.0)", {},
         [&](CMaterial& m, u16 p) { m.setParameter(p, 0, columns); }, {64, 128, 191, 255}},
        {"color into a vec4", "uniform vec4 uValue;", "uValue", declareAs(ESPVT_COLOR),
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, SColor(51, 102, 153, 204)); }, {51, 102, 153, 204}},
        {"colorf into a vec4", "uniform vec4 uValue;", "uValue", declareAs(ESPVT_COLORF),
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, SColorf(0.2f, 0.4f, 0.6f, 0.8f)); }, {51, 102, 153, 204}},
        {"int into a float", "uniform float uValue;", "vec4(uValue / 255.0, 0.0, 0.0, 1.0)", declareAs(ESPVT_INT),
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, 51); }, {51, 0, 0, 255}},
        {"float into an int", "uniform int uValue;", "vec4(float(uValue) / 255.0, 0.0, 0.0, 1.0)", declareAs(ESPVT_FLOAT),
         [](CMaterial& m, u16 p) { m.setParameter(p, 0, 51.9f); }, {51, 0, 0, 255}},
        {"float array", "uniform float uValue[3];", "vec4(uValue[0], uValue[1], uValue[2], 1.0)", {},
         [](CMaterial& m, u16 p) {
             // The second argument is the array element. Three different values, one per colour
             // channel, would reveal a swapped or skipped element.
             m.setParameter(p, 0, 0.2f);
             m.setParameter(p, 1, 0.4f);
             m.setParameter(p, 2, 0.6f);
         },
         {51, 102, 153, 255}},
        {"color array", "uniform vec4 uValue[2];", "uValue[0] * 0.5 + uValue[1] * 0.25", declareAs(ESPVT_COLOR, 2),
         [](CMaterial& m, u16 p) {
             // Red times 0.5 plus blue times 0.25 gives (0.5, 0, 0.25) with alpha 0.5 + 0.25 =
             // 0.75, hence 128, 0, 64, 191. The unequal weights tell the two elements apart.
             m.setParameter(p, 0, SColor(255, 0, 0, 255));
             m.setParameter(p, 1, SColor(0, 0, 255, 255));
         },
         {128, 0, 64, 191}},
        {"float4x4 array with a null element", "uniform mat4 uValue[3];", "uValue[0] * uValue[1] * uValue[2] * vec4(1.0)", {},
         [](CMaterial& m, u16 p) {
             // Element 1 is left unset on purpose and must act as the identity: x is 0.5 * 0.5, y
             // is 0.25 * 1, z is 1 * 0.75, so the pixel is 64, 64, 191. A zero matrix in its place
             // would turn the whole product to zero.
             m.setParameter(p, 0, scaling(0.5f, 0.25f, 1.0f));
             m.setParameter(p, 2, scaling(0.5f, 1.0f, 0.75f));
         },
         {64, 64, 191, 255}},
    };
    int n = 0;
    for (const SValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto program = build("Kind" + std::to_string(n++), passThroughVertex(), fragmentWriting(c.declarations, c.colour));
        ASSERT_TRUE(program);
        auto material = materialFor(program, c.declare);
        ASSERT_TRUE(material);
        // GL reports an array under the name of its first element, so the lookup has to use the
        // same form as the declaration did.
        const u16 p = parameter(*material, c.declarations.find('[') != std::string::npos ? "uValue[0]" : "uValue");
        // The failure is already recorded by parameter(); setting a value with an invalid id is
        // avoided and the remaining rows still run.
        if (p == 0xFFFF) continue;
        c.set(*material, p);
        EXPECT_TRUE(pixelNear(drawMaterial(*material), c.expected));
    }
}

// Checks that an array goes to GL as one call with an element count instead of one call per
// element, even where elements need converting from packed colours or are missing.
TEST_F(UniformUpload, MatrixAndColourArraysGoOutInOneCall) {
    // The expression uses each element, because a GLSL compiler may drop unused uniforms or
    // shorten an array, and the counts below would then no longer be 3 and 2.
    auto program = build("Arrays", passThroughVertex(),
                         fragmentWriting("uniform mat4 uMatrices[3];\nuniform vec4 uColours[2];",
                                         "uMatrices[0] * uMatrices[1] * uMatrices[2] * uColours[0] + uColours[1]"));
    ASSERT_TRUE(program);
    // Declares the colours as packed SColor values before the automatic binding, so the uploader
    // has to turn bytes into floats: 255 becomes 1.0.
    auto material = materialFor(program, [](CMaterialRendererManager& m) {
        m.addMaterialParameter("uColours[0]", ESPT_CONSTANT, ESPVT_COLOR, 2, true);
    });
    ASSERT_TRUE(material);
    const core::matrix4 first = sample(1.0f);
    const core::matrix4 third = sample(3.0f);
    // Elements 0 and 2 are set and element 1 stays empty, to see what is sent for a gap in the
    // middle of the array.
    material->setParameter(parameter(*material, "uMatrices[0]"), 0, first);
    material->setParameter(parameter(*material, "uMatrices[0]"), 2, third);
    material->setParameter(parameter(*material, "uColours[0]"), 0, SColor(255, 0, 0, 255));
    material->setParameter(parameter(*material, "uColours[0]"), 1, SColor(0, 0, 255, 255));

    // The recorder notes the calls and still passes them on to GL, which is why the values can be
    // read back afterwards. The normal table is put back straight after the upload.
    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    upload(*material);
    setCurrentGLDispatch(&GL);
    ASSERT_EQ(recorder.count("glUniformMatrix4fv"), 1u) << recorder.describe();
    // Argument 0 of these calls is the location and argument 1 the number of array elements.
    EXPECT_EQ(recorder.callsNamed("glUniformMatrix4fv")[0].args[1], 3.0);
    ASSERT_EQ(recorder.count("glUniform4fv"), 1u);
    EXPECT_EQ(recorder.callsNamed("glUniform4fv")[0].args[1], 2.0);

    EXPECT_TRUE(valuesNear(uniformValues(*program, "uMatrices[0]", 16), matrixValues(first)));
    EXPECT_TRUE(valuesNear(uniformValues(*program, "uMatrices[1]", 16), matrixValues(core::kIdentityMatrix)))
        << "a null element is the identity";
    EXPECT_TRUE(valuesNear(uniformValues(*program, "uMatrices[2]", 16), matrixValues(third)));
    EXPECT_TRUE(valuesNear(uniformValues(*program, "uColours[0]", 4), {1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(valuesNear(uniformValues(*program, "uColours[1]", 4), {0.0f, 0.0f, 1.0f, 1.0f}));
}

// Covers what a sampler ends up with when its texture is ready, null, failed to upload or still
// loading. For each case the pixel, the texture bound, the unit and the request for a fallback
// must agree.
TEST_F(UniformUpload, SamplersBindTheirTexturesOrTheFallback) {
    auto fallback2D = texture("fallback2D", SColor(0, 255, 0, 255));
    auto fallbackCube = texture("fallbackCube", SColor(255, 0, 255, 255), ETT_CUBE_MAP);
    // The list is ordered by texture type as these tests fill it: 2D first, volume second, cube
    // map third.
    Driver->Fallbacks = {fallback2D, nullptr, fallbackCube, nullptr};

    auto red = texture("red", SColor(255, 0, 0, 255));
    // The failed and the loading texture are both blue, and no row expects blue, so drawing either
    // of them by mistake shows at once.
    auto failed = texture("failed", SColor(0, 0, 255, 255));
    failed->markCommitFailed();
    auto loading = texture("loading", SColor(0, 0, 255, 255));
    loading->clearDataLoaded();
    auto substitute = texture("substitute", SColor(51, 102, 153, 255));
    loading->setSubstitute(substitute);
    // Textures start with linear filtering: the substitute must end with the loading texture's.
    ASSERT_EQ(substitute->getMinFilter(), ETF_LINEAR);
    loading->setMinFilter(ETF_NEAREST);
    auto cube = texture("cube", SColor(255, 255, 0, 255), ETT_CUBE_MAP);

    // Besides the pixel, a row states which texture object must be bound, how many fallbacks are
    // requested and, for a request, its type and whether a failed bind caused it.
    struct Case {
        const char* what;
        const char* declarations;
        const char* colour;
        ITexture* texture;
        Pixel expected;
        ITexture* bound;
        int fallbackRequests;
        bool bindFailed;
        E_TEXTURE_TYPE fallbackType;
    };
    const Case cases[] = {
        {"its texture", "uniform sampler2D uMap;", "texture2D(uMap, vec2(0.5))", red.get(), {255, 0, 0, 255}, red.get(), 0, false, ETT_2D},
        {"a null texture", "uniform sampler2D uMap;", "texture2D(uMap, vec2(0.5))", nullptr, {0, 255, 0, 255}, fallback2D.get(), 1, false, ETT_2D},
        {"a failed upload", "uniform sampler2D uMap;", "texture2D(uMap, vec2(0.5))", failed.get(), {0, 255, 0, 255}, fallback2D.get(), 1, true, ETT_2D},
        {"data still loading", "uniform sampler2D uMap;", "texture2D(uMap, vec2(0.5))", loading.get(), {51, 102, 153, 255}, substitute.get(), 0, false, ETT_2D},
        {"a cube map", "uniform samplerCube uMap;", "textureCube(uMap, vec3(1.0, 0.0, 0.0))", cube.get(), {255, 255, 0, 255}, cube.get(), 0, false, ETT_CUBE_MAP},
        {"a null cube map", "uniform samplerCube uMap;", "textureCube(uMap, vec3(1.0, 0.0, 0.0))", nullptr, {255, 0, 255, 255}, fallbackCube.get(), 1, false, ETT_CUBE_MAP},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto program = build("Sampler" + std::to_string(n++), passThroughVertex(), fragmentWriting(c.declarations, c.colour));
        ASSERT_TRUE(program);
        auto material = materialFor(program);
        ASSERT_TRUE(material);
        // The pointer in the row is plain; wrapping it adds a reference of its own, so the texture
        // stays owned by the test as well. A null row stores an empty pointer.
        material->setParameter(parameter(*material, "uMap"), 0, boost::intrusive_ptr<ITexture>(c.texture));
        // Both logs are emptied after the setup, so that they describe this one draw.
        Driver->Bound.clear();
        Driver->FallbackRequests.clear();
        EXPECT_TRUE(pixelNear(drawMaterial(*material), c.expected));
        ASSERT_EQ(Driver->Bound.size(), 1u) << "a sampler takes a unit whatever it gets";
        EXPECT_EQ(Driver->Bound[0].Unit, 0u);
        EXPECT_EQ(Driver->Bound[0].Texture, c.bound);
        ASSERT_EQ(Driver->FallbackRequests.size(), static_cast<std::size_t>(c.fallbackRequests));
        // The list is empty when no fallback was requested, so its first entry may be looked at
        // only under this condition.
        if (c.fallbackRequests) {
            EXPECT_EQ(Driver->FallbackRequests[0].Type, c.fallbackType);
            EXPECT_EQ(Driver->FallbackRequests[0].BindFailed, c.bindFailed);
        }
    }
    // The loading row ran inside the loop above, and its draw copied the nearest filter from the
    // loading texture to the substitute, which began as linear.
    EXPECT_EQ(substitute->getMinFilter(), ETF_NEAREST) << "the substitute takes the sampler state";
}

// Builds the technique by hand to get two material samplers and one global sampler into the same
// pass, then draws twice to see that unit numbers neither collide nor keep growing from draw to
// draw.
TEST_F(UniformUpload, SamplersOfAPassTakeConsecutiveUnitsAtEveryDraw) {
    auto program = build("Units", passThroughVertex(),
                         fragmentWriting("uniform sampler2D texture0;\nuniform sampler2D texture1;\nuniform sampler2D EnvironmentMap;",
                                         "texture2D(texture0, vec2(0.5)) + texture2D(texture1, vec2(0.5)) + "
                                         "texture2D(EnvironmentMap, vec2(0.5))"));
    ASSERT_TRUE(program);
    // The global has to exist before the pass can be bound to it, and its id is what
    // bindGlobalParameter() takes further down.
    const u16 global = Driver->globals().addParameter("EnvironmentMap", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 255);
    ASSERT_NE(global, 0xFFFF);
    auto environment = texture("environment", SColor(0, 0, 255, 255));
    ASSERT_TRUE(Driver->globals().setParameter(global, 0, boost::intrusive_ptr<ITexture>(environment)));

    CMaterialRendererManager& m = Driver->renderers();
    ASSERT_TRUE(m.beginMaterialRenderer("Units", true));
    m.beginTechnique(nullptr, false);
    m.addRenderPass(program, SRenderState());
    // With false there is no binding by name; the technique build that is returned is needed for
    // the explicit bindings that follow.
    SMaterialTechniqueBuild* technique = m.endTechnique(false, 0);
    ASSERT_NE(technique, nullptr);
    for (const char* name : {"texture0", "texture1"}) {
        SMaterialParameterDecl* decl = m.addMaterialParameter(name, ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, true);
        // Ties the declared material parameter to the uniform the program reports under the same
        // name, for pass 0 of this technique.
        ASSERT_TRUE(m.bindParameter(decl, ESPT_TEXTURE, technique, 0, program->getParameterID(name, 0), 0));
    }
    ASSERT_TRUE(m.bindGlobalParameter(global, technique, 0, program->getParameterID("EnvironmentMap", 0), 0));
    auto renderer = m.getMaterialRenderer(m.endMaterialRenderer());
    ASSERT_TRUE(renderer);
    auto material = CMaterial::allocate(renderer, "units");
    auto red = texture("red", SColor(255, 0, 0, 255));
    auto green = texture("green", SColor(0, 255, 0, 255));
    material->setParameter(parameter(*material, "texture0"), 0, boost::intrusive_ptr<ITexture>(red));
    material->setParameter(parameter(*material, "texture1"), 0, boost::intrusive_ptr<ITexture>(green));
    const SRenderPass& pass = *renderer->getPass(0, 0);
    // The two material samplers belong to the second group, which is uploaded at each draw, and
    // the environment map to the global group.
    EXPECT_EQ(pass.SecondGroupSize, 2);
    EXPECT_EQ(pass.GlobalGroupSize, 1);

    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    // The second round would see units 3 to 5 if the counter were not restarted for a draw.
    for (int draw = 0; draw < 2; ++draw) {
        SCOPED_TRACE(draw);
        Driver->Bound.clear();
        recorder.clear();
        // Red, green and blue add up to white; the alpha sum of 3 is clamped to 1.
        EXPECT_TRUE(pixelNear(drawMaterial(*material), {255, 255, 255, 255}));
        // The material samplers (second group) take units 0 and 1, the global one unit 2; each
        // uniform gets the unit its texture is bound on.
        ASSERT_EQ(Driver->Bound.size(), 3u);
        const auto units = recorder.callsNamed("glUniform1i");
        ASSERT_EQ(units.size(), 3u);
        const struct {
            const char* name;
            const ITexture* texture;
        } expected[] = {{"texture0", red.get()}, {"texture1", green.get()}, {"EnvironmentMap", environment.get()}};
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_EQ(Driver->Bound[i].Unit, i);
            EXPECT_EQ(units[i].args[1], static_cast<double>(i));
            // Finds the sampler by the location the call was made for, because the order of
            // texture0 and texture1 among themselves is not fixed here. The global sampler,
            // however, has to come last.
            const auto* match = std::find_if(std::begin(expected), std::end(expected), [&](const auto& e) {
                return static_cast<double>(uniform(*program, e.name).Location) == units[i].args[0];
            });
            ASSERT_NE(match, std::end(expected));
            EXPECT_EQ(Driver->Bound[i].Texture, match->texture) << match->name;
            if (i == 2) EXPECT_STREQ(match->name, "EnvironmentMap");
        }
    }
    setCurrentGLDispatch(&GL);
    // Releases the environment map that was set on the global, so the value does not stay behind
    // in the manager after the test.
    Driver->globals().releaseValues(global);
}

// A texture_bias uniform gets its value from the texture of the sampler with the same number, not
// from a material parameter of its own.
TEST_F(UniformUpload, TextureBiasSendsTheTexturesLODBias) {
    auto fallback = texture("fallback", SColor(0, 255, 0, 255));
    fallback->setLODBias(0.25f);
    Driver->Fallbacks = {fallback};
    // The bias is shown as red. Reading the blue channel keeps texture0 in use without disturbing
    // the result, since both the yellow texture and the green fallback have blue 0.
    auto program = build("Bias", passThroughVertex(),
                         fragmentWriting("uniform sampler2D texture0;\nuniform float texture_bias0;",
                                         "vec4(texture_bias0, 0.0, texture2D(texture0, vec2(0.5)).b, 1.0)"));
    ASSERT_TRUE(program);
    EXPECT_EQ(uniform(*program, "texture_bias0").Semantic, ESPT_TEXTURE_BIAS);
    auto material = materialFor(program);
    ASSERT_TRUE(material);
    auto biased = texture("biased", SColor(255, 255, 0, 255));
    biased->setLODBias(0.5f);
    material->setParameter(parameter(*material, "texture0"), 0, boost::intrusive_ptr<ITexture>(biased));
    Driver->Bound.clear();
    // A bias of 0.5 shows as 128; after the texture is removed, the fallback's 0.25 shows as 64.
    EXPECT_TRUE(pixelNear(drawMaterial(*material), {128, 0, 0, 255}));
    EXPECT_EQ(Driver->Bound.size(), 1u) << "the bias takes no unit";

    material->setParameter(parameter(*material, "texture0"), 0, boost::intrusive_ptr<ITexture>());
    EXPECT_TRUE(pixelNear(drawMaterial(*material), {64, 0, 0, 255})) << "the fallback's bias";
}

// Sets built-in globals on the manager and expects them in the program without setting anything on
// the material itself.
TEST_F(UniformUpload, GlobalParametersReachTheShader) {
    auto program = build("Globals", passThroughVertex(),
                         fragmentWriting("uniform vec4 SceneAmbientLight;\nuniform vec4 FogColor1;\nuniform float FogDensity1;",
                                         "SceneAmbientLight + FogColor1 + vec4(0.0, 0.0, FogDensity1, 0.0)"));
    ASSERT_TRUE(program);
    auto material = materialFor(program);
    ASSERT_TRUE(material);
    CGlobalMaterialParameterManager& g = Driver->globals();
    ASSERT_TRUE(g.setParameter(g.getParameterID("SceneAmbientLight"), 0, SColorf(0.2f, 0.0f, 0.0f, 0.5f)));
    ASSERT_TRUE(g.setParameter(g.getParameterID("FogColor1"), 0, SColor(0, 102, 0, 77)));
    ASSERT_TRUE(g.setParameter(g.getParameterID("FogDensity1"), 0, 0.6f));
    // The sums per channel are 0.2 red, 102 / 255 = 0.4 green and 0.6 blue. Alpha is 0.5 + 77 /
    // 255, about 0.8, so two globals contribute to it.
    EXPECT_TRUE(pixelNear(drawMaterial(*material), {51, 102, 153, 204}));

    // A global binding whose parameter the manager does not have sends nothing.
    const u32 binding = 0x7FFFu << 16;
    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    u32 unit = 0;
    Driver->Uploader.uploadGlobalParameters(program.get(), &binding, 1, unit);
    setCurrentGLDispatch(&GL);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.describe();
    // Nothing was bound, so the unit counter must not move either.
    EXPECT_EQ(unit, 0u);
}

// Lights added to the driver are numbered in the order they were added: the directional one feeds
// the Light0 uniforms and the point light the Light1 uniforms.
TEST_F(UniformUpload, LightsFeedTheirSubParameters) {
    // Dynamic lights (globals) and a material light.
    auto directional = CLight::allocate();
    directional->Type = ELT_DIRECTIONAL;
    directional->DiffuseColor = SColorf(0.2f, 0.4f, 0.6f, 0.8f);
    auto point = CLight::allocate();
    point->Type = ELT_POINT;
    core::matrix4 placed = translation(0.25f, 0.5f, 0.75f);
    point->setExternalTransformation(&placed);
    point->SpecularColor = SColorf(0.6f, 0.4f, 0.2f, 1.0f);
    Driver->addDynamicLight(directional);
    Driver->addDynamicLight(point);

    // One program shows four different values, and uWhich picks one of them per draw. Comparing
    // with 0.5, 1.5 and 2.5 keeps the choice clear of float equality.
    auto program = build("Lights", passThroughVertex(),
                         fragmentWriting("uniform vec4 Light0Position;\nuniform vec4 Light0DiffuseColor;\n"
                                         "uniform vec4 Light1Position;\nuniform vec4 Light1SpecularColor;\n"
                                         "uniform float uWhich;",
                                         "uWhich < 0.5 ? vec4(abs(Light0Position.xyz), 1.0 - Light0Position.w) * Light0DiffuseColor.a\n"
                                         "             : uWhich < 1.5 ? Light0DiffuseColor\n"
                                         "             : uWhich < 2.5 ? Light1Position : Light1SpecularColor"));
    ASSERT_TRUE(program);
    auto material = materialFor(program);
    ASSERT_TRUE(material);
    const u16 which = parameter(*material, "uWhich");
    const struct {
        f32 which;
        Pixel expected;
    } cases[] = {
        // The directional light's position is its direction (the third axis) with w 0.
        {0.0f, {0, 0, 204, 204}},
        {1.0f, {51, 102, 153, 204}},
        // The point light's position has w 1.
        {2.0f, {64, 128, 191, 255}},
        {3.0f, {153, 102, 51, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        material->setParameter(which, 0, c.which);
        EXPECT_TRUE(pixelNear(drawMaterial(*material), c.expected));
    }
    // Takes the lights out of the driver while the matrix handed to the point light by address is
    // still in scope.
    Driver->deleteAllDynamicLights();
}

// Uniforms named Light without a number take their values from the light set on the material, here
// the one light requested through materialFor().
TEST_F(UniformUpload, MaterialLightFeedsItsMembers) {
    auto program = build("MaterialLight", passThroughVertex(),
                         fragmentWriting("uniform vec4 LightAmbientColor;\nuniform vec3 LightAttenuation;",
                                         "LightAmbientColor + vec4(LightAttenuation, 0.0)"));
    ASSERT_TRUE(program);
    auto material = materialFor(program, {}, 1);
    ASSERT_TRUE(material);
    auto light = CLight::allocate();
    light->AmbientColor = SColorf(0.2f, 0.0f, 0.0f, 1.0f);
    light->Attenuation = core::vector3df(0.0f, 0.4f, 0.6f);
    // The light is set as a single parameter named "light"; its members then feed the separate
    // uniforms. Ambient supplies red and alpha, attenuation supplies 0.4 green and 0.6 blue.
    ASSERT_TRUE(material->setParameter(parameter(*material, "light"), 0, light));
    EXPECT_TRUE(pixelNear(drawMaterial(*material), {51, 102, 153, 255}));
}

// Calls uploadLight() directly and compares raw uniform values with a calculation done in the
// test, since object space positions and directions do not fit into a colour.
TEST_F(UniformUpload, LightSubParametersInObjectSpace) {
    auto program = build("LightSpace", passThroughVertex(),
                         fragmentWriting("uniform vec4 LightPosOS;\nuniform vec3 LightDirOS;\nuniform vec4 LightDirection;\n"
                                         "uniform float LightSpotExponent;\nuniform float LightSpotCutoff;",
                                         "LightPosOS + vec4(LightDirOS, 0.0) + LightDirection + vec4(LightSpotExponent + LightSpotCutoff)"));
    ASSERT_TRUE(program);
    // No material draw happens here to select the program, so the test has to do it before the
    // uploads.
    GL.UseProgram(static_cast<CGLSLShader&>(*program).getGLProgram());
    const core::matrix4 world = sample(2.0f);
    Driver->setTransform(ETS_WORLD, world);
    core::matrix4 inverse;
    // Object space is reached through the inverse of the world matrix; the test computes its own
    // copy to build the expected values.
    ASSERT_TRUE(world.getInverse(inverse));

    core::matrix4 placement = sample(5.0f);
    auto light = CLight::allocate();
    light->setExternalTransformation(&placement);
    light->Falloff = 3.0f;
    light->OuterCone = 30.0f;
    // The position is the translation column of the placement matrix and the direction its third
    // axis. Their w of 1 and 0 decides whether the translation of the inverse has an effect.
    const f32 position[4] = {placement[12], placement[13], placement[14], 1.0f};
    const f32 direction[4] = {placement[8], placement[9], placement[10], 0.0f};
    auto transform = [&](const f32 v[4]) {
        std::vector<f32> out(4);
        // Multiplies the inverse by a column vector: element i of the result takes the matrix
        // entries i, i + 4, i + 8 and i + 12.
        for (u32 i = 0; i < 4; ++i) out[i] = inverse[i] * v[0] + inverse[i + 4] * v[1] + inverse[i + 8] * v[2] + inverse[i + 12] * v[3];
        return out;
    };
    // Divides the first n components by their common length and leaves the rest alone. The length
    // is summed up completely before any component is changed.
    auto normalized = [](std::vector<f32> v, std::size_t n) {
        f32 sum = 0.0f;
        for (std::size_t i = 0; i < n; ++i) sum += v[i] * v[i];
        for (std::size_t i = 0; i < n; ++i) v[i] /= std::sqrt(sum);
        return v;
    };

    for (u16 type : {ELT_POINT, ELT_DIRECTIONAL}) {
        SCOPED_TRACE(type);
        light->Type = type;
        for (const char* name : {"LightPosOS", "LightDirOS", "LightDirection", "LightSpotExponent", "LightSpotCutoff"})
            Driver->Uploader.uploadLight(light.get(), uniform(*program, name));
        // A directional light sends its transformed direction as LightPosOS, scaled to length 1
        // over three components and with w 0. A point light sends its transformed position
        // unscaled with w 1.
        std::vector<f32> expectedPosition = transform(type == ELT_DIRECTIONAL ? direction : position);
        if (type == ELT_DIRECTIONAL) {
            expectedPosition[3] = 0.0f;
            expectedPosition = normalized(expectedPosition, 3);
        }
        EXPECT_TRUE(valuesNear(uniformValues(*program, "LightPosOS", 4), expectedPosition));
        // For a directional light the transformed direction is expected as it is. For a point
        // light it is the transformed position divided by its length over four components, so the
        // w of 1 counts towards that length, and the first three are kept.
        std::vector<f32> expectedDirection =
            type == ELT_DIRECTIONAL ? transform(direction) : normalized(transform(position), 4);
        expectedDirection.resize(3);
        EXPECT_TRUE(valuesNear(uniformValues(*program, "LightDirOS", 3), expectedDirection));
        // LightDirection stays in world space for both types, and the falloff and outer cone
        // further down arrive unchanged as 3 and 30.
        EXPECT_TRUE(valuesNear(uniformValues(*program, "LightDirection", 4),
                               {direction[0], direction[1], direction[2], 0.0f}));
        EXPECT_TRUE(valuesNear(uniformValues(*program, "LightSpotExponent", 1), {3.0f}));
        EXPECT_TRUE(valuesNear(uniformValues(*program, "LightSpotCutoff", 1), {30.0f}));
    }

    // A null light sends nothing.
    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    Driver->Uploader.uploadLight(nullptr, uniform(*program, "LightPosOS"));
    setCurrentGLDispatch(&GL);
    EXPECT_TRUE(recorder.calls().empty());
}

// Runs through values the uploader works out by itself from transforms, the render target, the
// clock and the driver; the materials set no parameters.
TEST_F(UniformUpload, AutomaticValuesReachTheShader) {
    // The clock is set to 500 ms and then paused, so it cannot advance between here and the draw:
    // Time is 0.5 seconds and SystemTime 500, both shown as 128.
    os::Timer::setVirtualTime(500);
    os::Timer::pauseVirtual();
    Driver->setPointSize(0.5f);

    struct Case {
        const char* what;
        const char* declarations;
        const char* colour;
        std::function<void()> prepare;
        Pixel expected;
    };
    // Near is -m14 / m10 = 0.5 / 2 = 0.25 and far is -m14 / (m10 - 1) = 0.5 / 1 = 0.5, which gives
    // the pixel 64, 128.
    core::matrix4 nearFar;
    nearFar[10] = 2.0f;
    nearFar[14] = -0.5f;
    const Case cases[] = {
        // P x V x W: the projection's x scale applies to the world's x offset.
        {"model view projection", "uniform mat4 WorldViewProjectionMatrix;", "WorldViewProjectionMatrix * vec4(0.0, 0.0, 0.0, 1.0)",
         [&] {
             // The world's x offset 0.25 is doubled by the projection to 0.5, and the view's y
             // offset 0.5 stays, so both channels are 128. With the projection applied first, red
             // would be 64.
             Driver->setTransform(ETS_WORLD, translation(0.25f, 0.0f, 0.0f));
             Driver->setTransform(ETS_VIEW, translation(0.0f, 0.5f, 0.0f));
             Driver->setTransform(ETS_PROJECTION, scaling(2.0f, 1.0f, 1.0f));
         },
         {128, 128, 0, 255}},
        {"eye position", "uniform vec3 EyePosition;", "vec4(EyePosition, 1.0)",
         [&] { Driver->setTransform(ETS_VIEW, translation(-0.25f, -0.5f, -0.75f)); }, {64, 128, 191, 255}},
        {"eye position as float4", "uniform vec4 CameraPosition;", "CameraPosition",
         [&] { Driver->setTransform(ETS_VIEW, translation(-0.25f, -0.5f, -0.75f)); }, {64, 128, 191, 255}},
        {"eye position in object space", "uniform vec3 EyePosOS;", "vec4(EyePosOS, 1.0)",
         [&] {
             // The view moves by minus the eye position, so the eye is at (0.25, 0.5, 0.75).
             // Taking off the world offset (0, 0.25, 0.5) leaves 0.25 on each axis, which is 64.
             Driver->setTransform(ETS_VIEW, translation(-0.25f, -0.5f, -0.75f));
             Driver->setTransform(ETS_WORLD, translation(0.0f, 0.25f, 0.5f));
         },
         {64, 64, 64, 255}},
        {"viewport", "uniform ivec4 Viewport;", "vec4(Viewport) / 16.0", {}, {0, 0, 255, 255}},
        {"viewport with an offset", "uniform ivec4 Viewport;", "vec4(Viewport) / 16.0",
         [&] { Driver->getCurrentRenderTarget()->setViewport(core::recti(2, 4, 10, 12)); }, {32, 64, 128, 128}},
        {"viewport as float4", "uniform vec4 Viewport;", "Viewport / 16.0",
         [&] { Driver->getCurrentRenderTarget()->setViewport(core::recti(2, 4, 10, 12)); }, {32, 64, 128, 128}},
        {"viewport dimensions", "uniform vec2 ViewportSize;", "vec4(ViewportSize / 32.0, 0.0, 1.0)", {}, {128, 128, 0, 255}},
        {"viewport dimensions as int2", "uniform ivec2 ViewportDimension;", "vec4(vec2(ViewportDimension) / 32.0, 0.0, 1.0)", {},
         {128, 128, 0, 255}},
        {"viewport dimensions inverse", "uniform vec2 ViewportDimensionInv;", "vec4(ViewportDimensionInv * 8.0, 0.0, 1.0)", {},
         {128, 128, 0, 255}},
        {"time in seconds and milliseconds", "uniform float Time;\nuniform int SystemTime;",
         "vec4(Time, float(SystemTime) / 1000.0, 0.0, 1.0)", {}, {128, 128, 0, 255}},
        {"camera near and far", "uniform vec2 CamNearAndFar;", "vec4(CamNearAndFar, 0.0, 1.0)",
         [&] { Driver->setTransform(ETS_PROJECTION, nearFar); }, {64, 128, 0, 255}},
        {"point size", "uniform float PointSize;", "vec4(PointSize, 0.0, 0.0, 1.0)", {}, {128, 0, 0, 255}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the previous row's prepare changed, viewport included. This must come before
        // prepare, or it would wipe out the row's own setup.
        for (E_TRANSFORMATION_STATE s : {ETS_VIEW, ETS_WORLD, ETS_PROJECTION}) Driver->setTransform(s, core::kIdentityMatrix);
        Driver->getCurrentRenderTarget()->setViewport(core::recti(0, 0, ScreenWidth, ScreenHeight));
        if (c.prepare) c.prepare();
        auto program = build("Automatic" + std::to_string(n++), passThroughVertex(), fragmentWriting(c.declarations, c.colour));
        ASSERT_TRUE(program);
        EXPECT_GT(program->getAutomaticParameterCount(0), 0);
        auto material = materialFor(program);
        ASSERT_TRUE(material);
        EXPECT_TRUE(pixelNear(drawMaterial(*material), c.expected));
    }
}

// The two values are chosen so that the ways of rounding differ: 2.7 becomes 2 and not 3, which
// rules out rounding to nearest, and -3.2 becomes -3 and not -4, which rules out rounding down.
TEST_F(UniformUpload, NearAndFarAsIntegersAreTruncatedTowardZero) {
    auto program = build("NearFarInt", passThroughVertex(),
                         fragmentWriting("uniform ivec2 CamNearAndFar;", "vec4(vec2(CamNearAndFar), 0.0, 1.0)"));
    ASSERT_TRUE(program);
    // near = -m14 / m10 = 2.7, far = -m14 / (m10 - 1) = -3.2 for m10 = 32 / 59, m14 = -2.7 m10.
    core::matrix4 projection;
    projection[10] = 32.0f / 59.0f;
    projection[14] = -2.7f * projection[10];
    Driver->setTransform(ETS_PROJECTION, projection);
    GL.UseProgram(static_cast<CGLSLShader&>(*program).getGLProgram());
    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    // Both the streams and the attribute table may be null for values that do not depend on vertex
    // data.
    Driver->Uploader.uploadAutomatic(program.get(), nullptr, nullptr);
    setCurrentGLDispatch(&GL);
    const auto calls = recorder.callsNamed("glUniform2i");
    ASSERT_EQ(calls.size(), 1u) << recorder.describe();
    // Argument 0 is the location, so near and far are arguments 1 and 2.
    EXPECT_EQ(calls[0].args[1], 2.0);
    EXPECT_EQ(calls[0].args[2], -3.0);
}

// Requests 22 matrices in one program and compares each with its definition computed from the
// world, view and projection, so a wrong product order, a missing transpose or a mixed-up semantic
// is found.
TEST_F(UniformUpload, DerivedMatricesFollowTheirDefinitions) {
    static const struct {
        const char* name;
        u16 semantic;
    } matrices[] = {
        {"World", ESPT_MODEL_MATRIX},
        {"View", ESPT_VIEW_MATRIX},
        {"Projection", ESPT_PROJECTION_MATRIX},
        {"WorldView", ESPT_MODEL_VIEW_MATRIX},
        {"WorldViewProjection", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
        {"WorldI", ESPT_MODEL_MATRIX_INVERSE},
        {"ViewI", ESPT_VIEW_MATRIX_INVERSE},
        {"ViewProjectionI", ESPT_VIEW_PROJECTION_MATRIX_INVERSE},
        {"WorldViewI", ESPT_MODEL_VIEW_INVERSE},
        {"WorldViewProjectionI", ESPT_MODEL_VIEW_PROJECTION_INVERSE},
        {"WorldIT", ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE},
        {"ViewIT", ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE},
        {"ViewProjectionIT", ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
        {"WorldViewIT", ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE},
        {"WorldViewProjectionIT", ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE},
        {"WorldT", ESPT_MODEL_MATRIX_TRANSPOSE},
        {"ViewT", ESPT_VIEW_MATRIX_TRANSPOSE},
        {"WorldViewT", ESPT_MODEL_VIEW_MATRIX_TRANSPOSE},
        {"WorldViewProjectionT", ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE},
        {"ProjectionI", ESPT_PROJECTION_MATRIX_INVERSE},
        {"ProjectionT", ESPT_PROJECTION_MATRIX_TRANSPOSE},
        {"ProjectionIT", ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE},
    };
    // Adds one declaration and one use per table row. Each matrix must take part in the sum, since
    // a uniform without a use could be dropped by the compiler and then have no location.
    std::string declarations;
    std::string sum = "vec4(0.0)";
    for (const auto& m : matrices) {
        declarations += std::string("uniform highp mat4 ") + m.name + ";\n";
        sum += std::string(" + ") + m.name + " * Vertex";
    }
    // The matrices go into the vertex shader because 22 of them need 88 uniform vectors. ES 2.0
    // guarantees 128 there but just 16 in a fragment shader.
    auto program = build("Derived", declarations + "attribute highp vec4 Vertex;\nvoid main() { gl_Position = " + sum + "; }\n",
                         fragmentWriting("", "vec4(1.0)"));
    ASSERT_TRUE(program);
    ASSERT_EQ(program->getAutomaticParameterCount(0), std::size(matrices));

    const core::matrix4 world = sample(1.0f);
    const core::matrix4 view = sample(2.0f);
    const core::matrix4 projection = sample(3.0f);
    Driver->setTransform(ETS_WORLD, world);
    Driver->setTransform(ETS_VIEW, view);
    Driver->setTransform(ETS_PROJECTION, projection);
    GL.UseProgram(static_cast<CGLSLShader&>(*program).getGLProgram());
    Driver->Uploader.uploadAutomatic(program.get(), nullptr, nullptr);
    // Asking for a derived matrix computes it and clears its dirty bit, so an empty mask shows
    // that the table above leaves none out.
    EXPECT_EQ(Driver->Uploader.getDirtyMask(), 0u) << "every derived matrix was asked for";

    auto inverse = [](const core::matrix4& m) {
        core::matrix4 out;
        EXPECT_TRUE(m.getInverse(out));
        return out;
    };
    // Vectors are columns, so the matrix applied first stands on the right: world, then view, then
    // projection.
    const core::matrix4 worldView = view * world;
    const core::matrix4 viewProjection = projection * view;
    const core::matrix4 all = projection * view * world;
    // The order has to match the rows of the name table, because the loop below uses the same
    // index for both. A new matrix needs an entry in both places.
    const core::matrix4 expected[] = {
        world,
        view,
        projection,
        worldView,
        all,
        inverse(world),
        inverse(view),
        inverse(viewProjection),
        inverse(worldView),
        inverse(all),
        inverse(world).getTransposed(),
        inverse(view).getTransposed(),
        inverse(viewProjection).getTransposed(),
        inverse(worldView).getTransposed(),
        inverse(all).getTransposed(),
        world.getTransposed(),
        view.getTransposed(),
        worldView.getTransposed(),
        all.getTransposed(),
        inverse(projection),
        projection.getTransposed(),
        inverse(projection).getTransposed(),
    };
    for (std::size_t i = 0; i < std::size(matrices); ++i) {
        SCOPED_TRACE(matrices[i].name);
        EXPECT_EQ(uniform(*program, matrices[i].name).Semantic, matrices[i].semantic);
        // The tolerance is ten times the usual one, since products and inverses computed along
        // different routes differ by small float errors.
        EXPECT_TRUE(valuesNear(uniformValues(*program, matrices[i].name, 16), matrixValues(expected[i]), 1e-3f));
    }
}

// Follows the dirty mask through changes of each transform. Before each change the matrices are
// computed again, so the mask starts at 0 and shows the effect of that one change.
TEST_F(UniformUpload, DerivedMatricesAreRecomputedOnlyWhenTheirInputsChange) {
    CGLSLUniformUploader& u = Driver->Uploader;
    EXPECT_EQ(u.getDirtyMask(), CGLSLUniformUploader::AllDerivedDirty);
    // Walks the semantics from the first derived matrix to the last, which relies on their values
    // being consecutive. A fresh uploader has each of them marked dirty.
    for (u32 s = ESPT_MODEL_VIEW_MATRIX; s <= ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE; ++s) u.getDerivedMatrix(s);
    EXPECT_EQ(u.getDirtyMask(), 0u);

    // The world: no batch flush, the view inverse stays valid, the model view is recomputed.
    const int flushes = Driver->FlushCount;
    Driver->setTransform(ETS_WORLD, translation(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Driver->FlushCount, flushes);
    EXPECT_EQ(u.getDirtyMask(), CGLSLUniformUploader::WorldDirtyMask);
    // The bit of a derived matrix is its semantic minus 39. The inverse of the view does not
    // depend on the world, so its bit stays clear, while the model view has to be computed again.
    EXPECT_FALSE(u.getDirtyMask() & (1u << (ESPT_VIEW_MATRIX_INVERSE - 39)));
    EXPECT_TRUE(u.getDirtyMask() & (1u << (ESPT_MODEL_VIEW_MATRIX - 39)));
    const core::matrix4 modelView = u.getDerivedMatrix(ESPT_MODEL_VIEW_MATRIX);
    // The view is still the identity, so the product equals the world matrix and element 12 is its
    // x offset 1. Asking for this matrix clears its own bit.
    EXPECT_FLOAT_EQ(modelView[12], 1.0f);
    EXPECT_FALSE(u.getDirtyMask() & (1u << (ESPT_MODEL_VIEW_MATRIX - 39)));

    // The view and the projection flush the pending batch first; the projection is converted.
    for (u32 s = ESPT_MODEL_VIEW_MATRIX; s <= ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE; ++s) u.getDerivedMatrix(s);
    Driver->setTransform(ETS_VIEW, translation(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(Driver->FlushCount, flushes + 1);
    EXPECT_EQ(u.getDirtyMask(), CGLSLUniformUploader::ViewDirtyMask);
    for (u32 s = ESPT_MODEL_VIEW_MATRIX; s <= ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE; ++s) u.getDerivedMatrix(s);
    // Conversions are counted from here, so the check is that this one projection change converts
    // exactly once, whatever happened before.
    const int conversions = Driver->Conversions;
    Driver->setTransform(ETS_PROJECTION, scaling(2.0f, 2.0f, 1.0f));
    EXPECT_EQ(Driver->FlushCount, flushes + 2);
    EXPECT_EQ(Driver->Conversions, conversions + 1);
    EXPECT_EQ(u.getDirtyMask(), CGLSLUniformUploader::ProjectionDirtyMask);

    // Other states change nothing here.
    for (u32 s = ESPT_MODEL_VIEW_MATRIX; s <= ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE; ++s) u.getDerivedMatrix(s);
    // State 3 stands for one that is not the world, view or projection: it must neither mark a
    // matrix dirty nor flush the batch.
    Driver->setTransform(static_cast<E_TRANSFORMATION_STATE>(3), translation(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(u.getDirtyMask(), 0u);
    EXPECT_EQ(Driver->FlushCount, flushes + 2);
}

// When positions are stored quantised, their scale and offset are folded into the world matrix
// during the upload. This takes both the flag on the streams and an entry for the position in the
// attribute table.
TEST_F(UniformUpload, QuantisedPositionsWidenTheWorldMatrixForOneDraw) {
    auto program = build("Quantised", passThroughVertex(),
                         fragmentWriting("uniform mat4 WorldMatrix;", "WorldMatrix * vec4(1.0, 1.0, 1.0, 1.0)"));
    ASSERT_TRUE(program);
    auto material = materialFor(program);
    ASSERT_TRUE(material);
    const core::matrix4 world = scaling(0.5f, 0.5f, 0.5f);
    Driver->setTransform(ETS_WORLD, world);

    auto streams = CVertexStreams::allocate(1u << EVA_POSITION);
    streams->setFlags(EVSF_QUANTIZED_POSITION);
    SVertexDequantization& block = streams->getDequantizationBlocks()[0];
    // The first triple is the scale and the second the offset, different per axis so that swapped
    // components show up.
    block = {{0.25f, 0.5f, 0.75f}, {0.125f, 0.25f, 0.0f}};
    u8 table[EVA_COUNT];
    // Fills the table with 0xFF, which marks an attribute as having no stream.
    std::memset(table, 0xFF, sizeof(table));

    // Without a position stream in the attribute table the world matrix is used as it is.
    EXPECT_TRUE(pixelNear(drawMaterial(*material, streams.get(), table), {128, 128, 128, 255}));

    // world x (scale, offset): 0.5 x (1 x scale + offset).
    table[EVA_POSITION] = 0;
    // For x this is 0.5 * (0.25 + 0.125) = 0.1875, or 48; for y 0.5 * (0.5 + 0.25) = 0.375, or 96;
    // for z 0.5 * (0.75 + 0) = 0.375, also 96.
    EXPECT_TRUE(pixelNear(drawMaterial(*material, streams.get(), table), {48, 96, 96, 255}));
    EXPECT_EQ(Driver->Uploader.getWorldMatrix(), world) << "restored after the draw";
    // Matrices derived from the widened world must not be reused by the next draw, so the world's
    // dirty bits are set again along with the restored matrix.
    EXPECT_EQ(Driver->Uploader.getDirtyMask() & CGLSLUniformUploader::WorldDirtyMask, CGLSLUniformUploader::WorldDirtyMask);

    // The table still has its position entry here; clearing the flag alone is enough to get the
    // plain 0.5 scale back.
    streams->setFlags(0);
    EXPECT_TRUE(pixelNear(drawMaterial(*material, streams.get(), table), {128, 128, 128, 255}));
}

// mat2 and mat3 uniforms can be part of a material's program, but the uploader makes no matrix
// call for them.
TEST_F(UniformUpload, ValueTypesWithoutAnUploadSendNothing) {
    auto program = build("NoUpload", passThroughVertex(),
                         fragmentWriting("uniform mat2 uPair;\nuniform mat3 uTriple;", "vec4(uPair[0], uTriple[0].xy)"));
    ASSERT_TRUE(program);
    auto material = materialFor(program);
    ASSERT_TRUE(material);
    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    upload(*material);
    setCurrentGLDispatch(&GL);
    EXPECT_EQ(recorder.count("glUniformMatrix2fv") + recorder.count("glUniformMatrix3fv"), 0u) << recorder.describe();
}

// A sampler array is one parameter with several elements: its units go out together in a single
// call, while the textures are bound one by one.
TEST_F(UniformUpload, SamplerArrayElementsTakeTheirOwnTexturesAndUnits) {
    auto program = build("SamplerArray", passThroughVertex(),
                         fragmentWriting("uniform sampler2D uMaps[2];",
                                         "texture2D(uMaps[0], vec2(0.5)) + texture2D(uMaps[1], vec2(0.5))"));
    ASSERT_TRUE(program);
    EXPECT_EQ(uniform(*program, "uMaps[0]").ArraySize, 2u);
    auto material = materialFor(program);
    ASSERT_TRUE(material);
    auto red = texture("red", SColor(255, 0, 0, 255));
    auto blue = texture("blue", SColor(0, 0, 255, 255));
    const u16 maps = parameter(*material, "uMaps[0]");
    ASSERT_TRUE(material->setParameter(maps, 0, boost::intrusive_ptr<ITexture>(red)));
    ASSERT_TRUE(material->setParameter(maps, 1, boost::intrusive_ptr<ITexture>(blue)));

    Driver->Bound.clear();
    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    // The pixel is kept in a variable, so the normal table can be restored before the first check
    // on it.
    const Pixel drawn = drawMaterial(*material);
    setCurrentGLDispatch(&GL);
    // Red plus blue is magenta, so both elements must have sampled their own texture; a unit used
    // twice would leave red or blue missing.
    EXPECT_TRUE(pixelNear(drawn, {255, 0, 255, 255}));
    ASSERT_EQ(Driver->Bound.size(), 2u);
    EXPECT_EQ(Driver->Bound[0].Unit, 0u);
    EXPECT_EQ(Driver->Bound[0].Texture, red.get());
    EXPECT_EQ(Driver->Bound[1].Unit, 1u);
    EXPECT_EQ(Driver->Bound[1].Texture, blue.get());
    // The call carries two elements, and the separate glUniform1i used for a single sampler must
    // not appear.
    const auto units = recorder.callsNamed("glUniform1iv");
    ASSERT_EQ(units.size(), 1u) << recorder.describe();
    EXPECT_EQ(units[0].args[1], 2.0);
    EXPECT_EQ(recorder.count("glUniform1i"), 0u);
}

// Volume textures are an extension in ES 2.0, so this test first makes sure the context has both
// the entry point and the extension string, and then checks a set and a null texture.
TEST_F(UniformUpload, Sampler3DBindsAVolumeTextureOrTheVolumeFallback) {
    const char* extensions = getGLString(GL, GL_EXTENSIONS);
    // Mesa's ES 2.0 offers volume textures.
    ASSERT_TRUE(GL.TexImage3DOES && extensions && std::strstr(extensions, "GL_OES_texture_3D"));
    auto fallback = texture("fallback3D", SColor(0, 255, 0, 255), ETT_3D);
    // The volume fallback goes into the second place; the other places stay empty, so a request
    // for the wrong type could not give the green pixel.
    Driver->Fallbacks = {nullptr, fallback, nullptr, nullptr};
    auto volume = texture("volume", SColor(255, 0, 255, 255), ETT_3D);
    // Written out in full because GLSL wants an #extension line before any other statement of the
    // shader.
    const std::string fragment = "#extension GL_OES_texture_3D : require\n"
                                 "precision mediump float;\n"
                                 "uniform lowp sampler3D uVolume;\n"
                                 "void main() { gl_FragColor = texture3D(uVolume, vec3(0.5)); }\n";
    auto program = build("Volume", passThroughVertex(), fragment);
    // If the build fails, the last log line is added to the message, guarded against an empty log.
    ASSERT_TRUE(program) << (Log.lines().empty() ? "" : Log.lines().back().text);
    EXPECT_EQ(uniform(*program, "uVolume").ValueType, ESPVT_SAMPLER3D);
    auto material = materialFor(program);
    ASSERT_TRUE(material);
    const u16 p = parameter(*material, "uVolume");

    const struct {
        const char* what;
        ITexture* texture;
        Pixel expected;
        ITexture* bound;
        std::size_t fallbackRequests;
    } cases[] = {{"its texture", volume.get(), {255, 0, 255, 255}, volume.get(), 0},
                 {"a null texture", nullptr, {0, 255, 0, 255}, fallback.get(), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        material->setParameter(p, 0, boost::intrusive_ptr<ITexture>(c.texture));
        Driver->Bound.clear();
        Driver->FallbackRequests.clear();
        EXPECT_TRUE(pixelNear(drawMaterial(*material), c.expected));
        ASSERT_EQ(Driver->Bound.size(), 1u);
        EXPECT_EQ(Driver->Bound[0].Texture, c.bound);
        ASSERT_EQ(Driver->FallbackRequests.size(), c.fallbackRequests);
        if (c.fallbackRequests) {
            EXPECT_EQ(Driver->FallbackRequests[0].Type, ETT_3D);
            EXPECT_FALSE(Driver->FallbackRequests[0].BindFailed);
        }
    }
}

// The width of the uniform decides what is sent, not just the light member: the same light feeds
// two vec3 uniforms, a vec4 and an ivec4, and two of the four get nothing.
TEST_F(UniformUpload, LightValuesFollowTheWidthOfTheUniform) {
    auto program = build("LightWidths", passThroughVertex(),
                         fragmentWriting("uniform vec3 LightPosition;\nuniform vec3 LightDiffuseColor;\n"
                                         "uniform vec4 LightAttenuation;\nuniform ivec4 LightDirection;",
                                         "vec4(LightPosition + LightDiffuseColor, 1.0) + LightAttenuation + vec4(LightDirection)"));
    ASSERT_TRUE(program);
    // Selects the program through the fixture's table before the recorder exists, so the total
    // number of recorded calls below counts uploads alone.
    GL.UseProgram(static_cast<CGLSLShader&>(*program).getGLProgram());
    core::matrix4 placement = translation(1.0f, 2.0f, 3.0f);
    auto light = CLight::allocate();
    light->Type = ELT_POINT;
    light->setExternalTransformation(&placement);
    light->DiffuseColor = SColorf(0.25f, 0.5f, 0.75f, 1.0f);
    light->Attenuation = core::vector3df(1.0f, 2.0f, 3.0f);

    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    for (const char* name : {"LightPosition", "LightDiffuseColor", "LightAttenuation", "LightDirection"})
        Driver->Uploader.uploadLight(light.get(), uniform(*program, name));
    setCurrentGLDispatch(&GL);
    // Four-component values reach a vec3 as their first three; the three attenuation factors and
    // any value into an integer vector send nothing.
    EXPECT_EQ(recorder.count("glUniform3fv"), 2u) << recorder.describe();
    // Two calls in total means that neither the vec4 attenuation nor the ivec4 direction caused a
    // call of any kind, not merely none of the 3fv form.
    EXPECT_EQ(recorder.calls().size(), 2u) << recorder.describe();
    EXPECT_TRUE(valuesNear(uniformValues(*program, "LightPosition", 3), {1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(valuesNear(uniformValues(*program, "LightDiffuseColor", 3), {0.25f, 0.5f, 0.75f}));
}

}  // namespace uniform_upload_test
