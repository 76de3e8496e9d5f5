// The GLSL passes of the authored effect files on OpenGL ES 2.0 (Mesa, headless): every pass
// compiles and links with the prefix the engine's GLSL loader puts before a stage, its active
// interface is what the file records, and the built-in effects draw a textured quad whose pixels
// read back as each effect's formula says.
#include "zorvik/collada/SceneTestSupport.h"

#include "collada/CResFile.h"
#include "platform/gl/GLContext.h"

#include <GLES2/gl2.h>
#if defined(QX_SANITIZE)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>

// Everything below stays inside this file when unity builds join test files.
namespace built_in_effects_gl_test {

using namespace scenetest;
using namespace zorvik::collada;

namespace {

// Width and height of the frame in pixels. The sample points of the quad test (8 and 24) are the
// quarter points of 32 and are written out there, so a new size needs new points.
constexpr int Size = 32;

// Mesa's draw path keeps a few blocks for the life of the process, in code that is unloaded before
// the leak check (so no suppression can name it); draws run with leak tracking off.
struct MesaDrawScope {
#if defined(QX_SANITIZE)
    // LeakSanitizer counts these calls per thread, so each disable needs its enable. Tying them to
    // a scope keeps the pair balanced when a failed ASSERT returns early.
    MesaDrawScope() { __lsan_disable(); }
    ~MesaDrawScope() { __lsan_enable(); }
#endif
};

using Rgba = std::array<float, 4>;

// What the engine's GLSL loader sends before a stage's own defines and text (no glsl.config, no
// optional driver defines).
std::string stageSource(const SEffectShaderStage& stage) {
    // The newline after the defines ends the last directive, so the first line of the shader text
    // cannot run on into it. With empty defines it just leaves a blank line.
    return "#define ZORVIK_OPENGLES_1_1\n#define ZORVIK_OPENGLES_2\n" + stage.Defines + "\n" + std::string(stage.Text);
}

// Returns the shader name, which the caller then owns, or 0 when compilation fails. The log is
// replaced in both cases, so after a failure it holds this stage's messages.
GLuint compile(GLenum kind, const std::string& source, std::string& log) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    // The null length array tells GL that the string ends at its terminator, so the source must
    // hold no embedded zero byte.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // Zeroed so that the log reads as an empty string when the driver writes nothing. GL cuts
    // longer messages to 2047 characters plus the terminator.
    char buffer[2048] = {};
    glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
    log = buffer;
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles both stages and joins them into a program that the caller must delete. Each step
// overwrites the log, so on a result of 0 it holds the output of the step that failed: vertex
// stage, fragment stage or link.
GLuint link(const SEffectPassGLSL& pass, std::string& log) {
    const GLuint vs = compile(GL_VERTEX_SHADER, stageSource(pass.Vertex), log);
    if (!vs) return 0;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, stageSource(pass.Fragment), log);
    if (!fs) return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader just marks it. It lives on until the program that holds it is
    // deleted, so callers have one name to clean up.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    char buffer[2048] = {};
    glGetProgramInfoLog(program, sizeof(buffer), nullptr, buffer);
    log = buffer;
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The value type the engine's GLSL reflection gives an OpenGL uniform type.
u8 valueTypeOf(GLenum type) {
    switch (type) {
    case GL_FLOAT: return 5;
    case GL_FLOAT_VEC2: return 6;
    case GL_FLOAT_VEC3: return 7;
    case GL_FLOAT_VEC4: return 8;
    case GL_INT:
    case GL_BOOL: return 1;
    case GL_FLOAT_MAT4: return 11;
    case GL_SAMPLER_2D: return 12;
    case GL_SAMPLER_CUBE: return 14;
    default: return 255;
    }
}

class GLES2Effects : public SceneFixture {
protected:
    // The base fixture is set up first. If no context can be made, the fatal assertion here makes
    // GoogleTest skip the test body, so the tests can use GL without checking Context again.
    void SetUp() override {
        SceneFixture::SetUp();
        platform::gl::ContextConfig config;
        config.api = platform::gl::Api::ES2;
        config.width = Size;
        config.height = Size;
        std::string error;
        Context = platform::gl::createContext(config, error);
        ASSERT_TRUE(Context) << error;
    }
    // Undoes SetUp in reverse order: the context goes before the base fixture. GoogleTest also
    // calls this after a failed SetUp, when Context is still null and the reset does nothing.
    void TearDown() override {
        Context.reset();
        SceneFixture::TearDown();
    }

    // Compiles the authored effects of that name and loads the resulting bytes as a resource file.
    // ASSERT cannot be used in a function that returns a value, so a failed load is recorded here
    // and handed back as null, and each caller asserts the pointer before using it.
    boost::intrusive_ptr<CResFile> load(const char* name) {
        const std::string bytes = compileContentEffects(name);
        boost::intrusive_ptr<CResFile> file = CResFile::loadFromMemory(bytes.data(), bytes.size(), name, 0);
        EXPECT_TRUE(file);
        return file;
    }

    std::unique_ptr<platform::gl::IGLContext> Context;
};

} // namespace

TEST_F(GLES2Effects, EveryPassCompilesAndLinksWithTheInterfaceTheFileRecords) {
    int programs = 0;
    for (const char* name : {"DefaultEffects", "ShadowVolume"}) {
        boost::intrusive_ptr<CResFile> file = load(name);
        ASSERT_TRUE(file);
        for (const SEffect& effect : file->getDocument().Effects)
            for (const SEffectTechnique& technique : effect.Techniques)
                for (const SEffectPass& pass : technique.Passes) {
                    SCOPED_TRACE(effect.Name + " / " + technique.Name);
                    std::string log;
                    const GLuint program = link(pass.GLSL, log);
                    ASSERT_NE(program, 0u) << log;
                    ++programs;

                    // Sets are used because GL may list active uniforms in a different order from
                    // the file. Name, value type and array size must all agree, and a uniform
                    // missing on either side makes the sets differ.
                    std::set<std::tuple<std::string, u8, u32>> active, recorded;
                    GLint count = 0;
                    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
                    for (GLint i = 0; i < count; ++i) {
                        char uniform[256];
                        GLint size = 0;
                        GLenum type = 0;
                        // The size is the number of array elements and is 1 for a uniform that is
                        // not an array, which is what the recorded ArraySize is compared with.
                        glGetActiveUniform(program, i, sizeof(uniform), nullptr, &size, &type, uniform);
                        active.insert({uniform, valueTypeOf(type), static_cast<u32>(size)});
                    }
                    for (const SEffectUniform& u : pass.GLSL.Uniforms) recorded.insert({u.Name, u.ValueType, u.ArraySize});
                    EXPECT_EQ(active, recorded);

                    std::set<std::string> attributes;
                    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
                    for (GLint i = 0; i < count; ++i) {
                        char attribute[256];
                        GLint size = 0;
                        GLenum type = 0;
                        glGetActiveAttrib(program, i, sizeof(attribute), nullptr, &size, &type, attribute);
                        attributes.insert(attribute);
                    }
                    // Attributes are compared by name alone. The recorded list becomes a set
                    // first, so its order does not matter.
                    EXPECT_EQ(attributes, std::set<std::string>(pass.GLSL.Attributes.begin(), pass.GLSL.Attributes.end()));
                    glDeleteProgram(program);
                }
    }
    // DefaultEffects holds 16 effects, and Force Commit Texture adds 3 techniques beyond its
    // first, which makes 19 passes. ShadowVolume adds 5, for 24 programs. A new effect, technique
    // or pass in either file changes this sum.
    EXPECT_EQ(programs, 16 + 3 + 5);
}

namespace {

// Texels of texture0 (bottom-left, bottom-right, top-left, top-right as the quad shows them) and
// of texture1, the vertex colour, the material colour and what the frame holds before the draw.
const std::array<std::array<u8, 4>, 4> kTexture0 = {{{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}, {255, 255, 255, 64}}};
// The index is the quadrant, as in kTexture0, so one loop counter picks matching texels from both
// textures.
const std::array<std::array<u8, 4>, 4> kTexture1 = {{{128, 128, 128, 255}, {255, 255, 0, 255}, {0, 255, 255, 0}, {64, 0, 128, 255}}};
const std::array<u8, 4> kCubeFace = {40, 200, 120, 255}; // +Z
// The alpha of 128 is about 0.502, which lets both the source and the frame contribute to a
// blended pixel. Red, green and blue differ, so swapped channels would show.
const std::array<u8, 4> kVertexColor = {255, 204, 153, 128};
const Rgba kDiffuse = {1.0f, 0.5f, 0.25f, 1.0f};
const Rgba kFrame = {0.25f, 0.25f, 0.25f, 1.0f};

// Turns bytes into the 0 to 1 range as GL does for normalized data: 128 becomes 128 / 255, about
// 0.502, not exactly 0.5.
Rgba unit(const std::array<u8, 4>& c) { return {c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, c[3] / 255.f}; }
Rgba mul(const Rgba& a, const Rgba& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}; }

// The fragment colour of each built-in effect for one quadrant.
using Formula = std::function<Rgba(const Rgba& t0, const Rgba& t1, const Rgba& c)>;

// The texel's own alpha is left out. In quadrant 1 texel and vertex alpha are both 128, so the
// result is 0.502 here, where a full product would give 0.252.
Rgba textureColorVertexAlpha(const Rgba& t, const Rgba& c) { return {t[0] * c[0], t[1] * c[1], t[2] * c[2], c[3]}; }

// The keys are passed to findEffect, so they must match the effect names in the file. The table
// covers every built-in effect but Force Commit Texture, which has a test of its own, and the
// number of entries is checked at the end of the quad test.
const std::map<std::string, Formula>& formulas() {
    static const std::map<std::string, Formula> f = {
        {"Unlit Non Textured", [](auto&, auto&, auto& c) { return c; }},
        {"Unlit Non Textured Blend", [](auto&, auto&, auto& c) { return c; }},
        {"Unlit Non Textured Blend Material Color", [](auto&, auto&, auto& c) { return mul(c, kDiffuse); }},
        {"Unlit Non Textured No Depth", [](auto&, auto&, auto& c) { return c; }},
        {"Unlit Non Textured Blend No Depth", [](auto&, auto&, auto& c) { return c; }},
        {"Unlit Textured Blend", [](auto& t, auto&, auto& c) { return textureColorVertexAlpha(t, c); }},
        {"Unlit Textured Blend No Depth", [](auto& t, auto&, auto& c) { return textureColorVertexAlpha(t, c); }},
        {"Unlit Textured Additive Blend No Depth No Culling", [](auto& t, auto&, auto& c) { return mul(t, c); }},
        {"Unlit Textured Blend Texture Alpha No Culling", [](auto& t, auto&, auto& c) { return mul(t, c); }},
        {"Unlit Textured Blend Texture Alpha No Culling No Depth", [](auto& t, auto&, auto& c) { return mul(t, c); }},
        {"Unlit Textured No Depth",
         [](auto& t, auto&, auto& c) { return mul(textureColorVertexAlpha(t, c), kDiffuse); }},
        {"Unlit Cube Map No Depth", [](auto&, auto&, auto& c) { return mul(unit(kCubeFace), c); }},
        {"Unlit Textured Blend Color Filter", [](auto& t, auto&, auto& c) { return mul(mul(t, c), kDiffuse); }},
        {"Unlit Multi Textured Blend", [](auto& t0, auto& t1, auto& c) { return mul(mul(t0, t1), c); }},
        {"Unlit Two Texture Lerp No Matrices",
         [](auto& t0, auto& t1, auto& c) {
             Rgba r;
             // The vertex alpha is the weight of texture1, and alpha is mixed like the colours.
             // Red in quadrant 0 gives 1 * 0.498 + 0.502 * 0.502, about 0.75.
             for (int i = 0; i < 4; ++i) r[i] = t0[i] * (1 - c[3]) + t1[i] * c[3];
             return r;
         }},
    };
    return f;
}

// The numeric twin of glFactor: this one predicts what the blend set up there does to a pixel. A
// factor added to one must be added to the other, or prediction and draw drift apart.
float factor(video::E_BLEND_FACTOR f, const Rgba& src) {
    switch (f) {
    case video::EBLF_ZERO: return 0;
    case video::EBLF_ONE: return 1;
    case video::EBLF_SRC_ALPHA: return src[3];
    case video::EBLF_ONE_MINUS_SRC_ALPHA: return 1 - src[3];
    // Records a failure and carries on with 0, so a blend mode the model does not know fails the
    // quad test even if the pixels happen to match.
    default: ADD_FAILURE() << "blend factor " << f << " not modelled"; return 0;
    }
}

GLenum glFactor(video::E_BLEND_FACTOR f) {
    switch (f) {
    case video::EBLF_ZERO: return GL_ZERO;
    case video::EBLF_ONE: return GL_ONE;
    case video::EBLF_SRC_ALPHA: return GL_SRC_ALPHA;
    case video::EBLF_ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    // A fallback that keeps the draw going. The quad test still fails for such a factor, because
    // factor reports it when the expected colour is worked out.
    default: return GL_ONE;
    }
}

// The parts of a pass's render state the built-ins use, sent as a driver would.
void applyRenderState(const video::SRenderState& s) {
    // Each switch is set in both directions, because the context keeps its state from one effect
    // to the next and a skipped disable would leak into the following draw.
    if (s.getBlendEnable()) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(glFactor(s.getBlendSrc()), glFactor(s.getBlendDst()));
    } else {
        glDisable(GL_BLEND);
    }
    if (s.getDepthTestEnable()) {
        glEnable(GL_DEPTH_TEST);
        // Two comparisons are told apart: less, and everything else as less-or-equal.
        glDepthFunc(s.getDepthFunc() == video::ECMP_LESS ? GL_LESS : GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(s.getDepthWriteEnable() ? GL_TRUE : GL_FALSE);
    if (s.getCullEnable()) {
        glEnable(GL_CULL_FACE);
        glCullFace(s.getCullFace() == video::ECULL_FRONT ? GL_FRONT : GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glFrontFace(s.getFrontFace() == video::EFF_CLOCKWISE ? GL_CW : GL_CCW);
}

// Leaves the new texture bound to the active unit; the caller owns it. GL takes the first row of
// the data as the bottom one, so the texels run bottom-left, bottom-right, top-left, top-right.
GLuint makeTexture2D(const std::array<std::array<u8, 4>, 4>& texels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    u8 data[16];
    for (int i = 0; i < 4; ++i) std::copy(texels[i].begin(), texels[i].end(), data + 4 * i);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    // The default minifying filter needs mipmaps, and with a single level the texture would be
    // incomplete and sample as black. Nearest sampling also keeps neighbours from mixing, so each
    // quadrant shows exactly one texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

GLuint makeCubeTexture() {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_CUBE_MAP, t);
    // The six face constants are consecutive, from positive X to negative Z, so counting through
    // them fills the whole cube. A cube texture with a missing face is incomplete.
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        // The other five faces are magenta, so a lookup in the wrong direction gives a clearly
        // different pixel.
        const std::array<u8, 4> c = face == GL_TEXTURE_CUBE_MAP_POSITIVE_Z ? kCubeFace : std::array<u8, 4>{255, 0, 255, 255};
        glTexImage2D(face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, c.data());
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

} // namespace

TEST_F(GLES2Effects, BuiltInEffectsDrawATexturedQuadAsTheirFormulaSays) {
    boost::intrusive_ptr<CResFile> file = load("DefaultEffects");
    ASSERT_TRUE(file);
    glViewport(0, 0, Size, Size);
    const GLuint texture0 = makeTexture2D(kTexture0);
    const GLuint texture1 = makeTexture2D(kTexture1);
    const GLuint cube = makeCubeTexture();

    // A quad over the whole viewport, counter-clockwise, near the far plane so that the cube map's
    // direction is +Z in every quadrant's middle.
    const float positions[] = {-1, -1, 0.9f, 1, 1, -1, 0.9f, 1, -1, 1, 0.9f, 1, 1, 1, 0.9f, 1};
    // Same vertex order as the positions: bottom-left, bottom-right, top-left, top-right. That is
    // also the order of the quadrants and texels.
    const float texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    u8 colors[16];
    for (int v = 0; v < 4; ++v) std::copy(kVertexColor.begin(), kVertexColor.end(), colors + 4 * v);
    // With an identity matrix the positions are clip coordinates already. A z of 0.9 becomes a
    // depth of 0.95, which is in front of the cleared 1.0 and passes a less test.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    int drawn = 0;
    for (const auto& [name, formula] : formulas()) {
        SCOPED_TRACE(name);
        const SEffect* effect = file->getDocument().findEffect(name.c_str());
        ASSERT_NE(effect, nullptr);
        const SEffectPass& pass = effect->Techniques[0].Passes[0];
        std::string log;
        const GLuint program = link(pass.GLSL, log);
        ASSERT_NE(program, 0u) << log;
        glUseProgram(program);

        glDisable(GL_BLEND);
        // glClear respects the depth mask. An effect drawn earlier may have turned depth writes
        // off, and the depth buffer would then keep its old values.
        glDepthMask(GL_TRUE);
        glClearColor(kFrame[0], kFrame[1], kFrame[2], kFrame[3]);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Comes after the clear, because it may switch off the depth writes that the clear needs.
        applyRenderState(pass.RenderState);

        const GLint vertex = glGetAttribLocation(program, "Vertex");
        ASSERT_GE(vertex, 0);
        // No buffer object is bound, so GL takes this as a plain memory address and reads it at
        // the draw call. The arrays must therefore stay alive until then.
        glVertexAttribPointer(vertex, 4, GL_FLOAT, GL_FALSE, 0, positions);
        glEnableVertexAttribArray(vertex);
        const GLint color = glGetAttribLocation(program, "Color");
        ASSERT_GE(color, 0) << "every built-in reads the vertex colour";
        // GL_TRUE scales the bytes to 0 to 1, matching what unit does for the expected colour.
        glVertexAttribPointer(color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
        glEnableVertexAttribArray(color);
        std::vector<GLint> arrays = {vertex, color};
        for (const char* coords : {"TexCoord0", "TexCoord1"}) {
            const GLint a = glGetAttribLocation(program, coords);
            // A location of -1 means that the program does not use this coordinate set, which is
            // normal for the untextured effects.
            if (a < 0) continue;
            glVertexAttribPointer(a, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
            glEnableVertexAttribArray(a);
            arrays.push_back(a);
        }
        glUniformMatrix4fv(glGetUniformLocation(program, "WorldViewProjectionMatrix"), 1, GL_FALSE, identity);
        for (const char* m : {"TextureMatrix0", "TextureMatrix1"})
            if (glGetUniformLocation(program, m) >= 0) glUniformMatrix4fv(glGetUniformLocation(program, m), 1, GL_FALSE, identity);
        if (glGetUniformLocation(program, "DiffuseColor") >= 0)
            glUniform4fv(glGetUniformLocation(program, "DiffuseColor"), 1, kDiffuse.data());
        glActiveTexture(GL_TEXTURE0);
        // The sampler type is told from the effect's name: one with "Cube" in it gets the cube map
        // on unit 0, the rest get texture0.
        const bool isCube = name.find("Cube") != std::string::npos;
        if (isCube)
            glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
        else
            glBindTexture(GL_TEXTURE_2D, texture0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, texture1);
        // A sampler uniform takes the texture unit's number, not the texture's name. Effects
        // without texture0 give location -1, which GL silently ignores.
        glUniform1i(glGetUniformLocation(program, "texture0"), 0);
        if (glGetUniformLocation(program, "texture1") >= 0) glUniform1i(glGetUniformLocation(program, "texture1"), 1);

        {
            MesaDrawScope scope;
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // Makes the driver finish the draw while leak tracking is still off.
            glFinish();
        }
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<unsigned char> pixels;
        ASSERT_TRUE(Context->readPixels(pixels));
        ++drawn;

        const int centres[4][2] = {{8, 8}, {24, 8}, {8, 24}, {24, 24}};
        for (int q = 0; q < 4; ++q) {
            // Every input is constant over a quadrant, so one evaluation gives its colour before
            // blending.
            const Rgba src = formula(unit(kTexture0[q]), unit(kTexture1[q]), unit(kVertexColor));
            // Without blending the source is the result. For "Unlit Textured Blend" in quadrant 0,
            // red is 1.0 with alpha 0.502 over a frame of 0.25: 0.502 + 0.25 * 0.498 is about
            // 0.626, or 160 as a byte.
            Rgba expected = src;
            if (pass.RenderState.getBlendEnable())
                for (int ch = 0; ch < 3; ++ch)
                    expected[ch] = src[ch] * factor(pass.RenderState.getBlendSrc(), src) +
                                   kFrame[ch] * factor(pass.RenderState.getBlendDst(), src);
            // Four bytes per pixel, with row 0 at the bottom of the frame. Quadrant 1 at (24, 8)
            // starts at byte (8 * 32 + 24) * 4 = 1120.
            const unsigned char* px = &pixels[(centres[q][1] * Size + centres[q][0]) * 4];
            for (int ch = 0; ch < 3; ++ch) {
                // Clamped as an 8-bit frame clamps what it stores. The tolerance of 3 steps leaves
                // room for shader precision and rounding, and alpha is not compared.
                const float want = std::min(1.0f, std::max(0.0f, expected[ch])) * 255.0f;
                EXPECT_NEAR(px[ch], want, 3.0) << "quadrant " << q << " channel " << ch;
            }
        }
        // The next program may place its attributes elsewhere, and an array left enabled would
        // still be switched on for its draw.
        for (GLint a : arrays) glDisableVertexAttribArray(a);
        glUseProgram(0);
        glDeleteProgram(program);
    }
    // One draw per entry of formulas, so this grows with that table.
    EXPECT_EQ(drawn, 15);
    glDeleteTextures(1, &texture0);
    glDeleteTextures(1, &texture1);
    glDeleteTextures(1, &cube);
}

TEST_F(GLES2Effects, ForceCommitTextureSamplesWithoutChangingTheFrame) {
    boost::intrusive_ptr<CResFile> file = load("DefaultEffects");
    ASSERT_TRUE(file);
    const SEffect* effect = file->getDocument().findEffect("Force Commit Texture");
    ASSERT_NE(effect, nullptr);
    const GLuint texture = makeTexture2D(kTexture0);
    const GLuint cube = makeCubeTexture();
    // In the order of the effect's techniques, since one index picks both. The 3D and rectangle
    // variants are sampled as ordinary 2D textures, so technique 2 alone needs the cube map.
    const char* maps[] = {"Map2D", "Map3D", "MapCube", "MapRect"};
    for (u32 t = 0; t < 4; ++t) {
        SCOPED_TRACE(effect->Techniques[t].Name);
        const SEffectPass& pass = effect->Techniques[t].Passes[0];
        std::string log;
        const GLuint program = link(pass.GLSL, log);
        ASSERT_NE(program, 0u) << log;
        glUseProgram(program);
        glDisable(GL_BLEND);
        glClearColor(0.5f, 0.25f, 0.75f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        applyRenderState(pass.RenderState);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(t == 2 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, t == 2 ? cube : texture);
        const GLint location = glGetUniformLocation(program, maps[t]);
        ASSERT_GE(location, 0) << maps[t];
        glUniform1i(location, 0);
        {
            MesaDrawScope scope;
            // A single point with no vertex arrays enabled is enough to run the fragment stage and
            // its texture lookup.
            glDrawArrays(GL_POINTS, 0, 1);
            glFinish();
        }
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<unsigned char> pixels;
        ASSERT_TRUE(Context->readPixels(pixels));
        // Looks at the four pixels around the middle, columns and rows 15 and 16. They must still
        // hold the clear colour: 0.5, 0.25 and 0.75 are 128, 64 and 191 as bytes, give or take one
        // for rounding.
        for (int y = Size / 2 - 1; y <= Size / 2; ++y)
            for (int x = Size / 2 - 1; x <= Size / 2; ++x) {
                const unsigned char* px = &pixels[(y * Size + x) * 4];
                EXPECT_NEAR(px[0], 128, 1);
                EXPECT_NEAR(px[1], 64, 1);
                EXPECT_NEAR(px[2], 191, 1);
            }
        // The program is still current here, so GL keeps it until the next glUseProgram replaces
        // it or the context goes away.
        glDeleteProgram(program);
    }
    glDeleteTextures(1, &texture);
    glDeleteTextures(1, &cube);
}

}  // namespace built_in_effects_gl_test
