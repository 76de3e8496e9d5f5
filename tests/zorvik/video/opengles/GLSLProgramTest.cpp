// GLSL programs on a headless Mesa OpenGL ES 2.0 context: building from files with the preamble,
// reflection of attributes and uniforms into shader records, registration and stage sharing,
// compile, link and read-back failures, creation from another thread, the GLSL ES check and the
// pink fallback program.
#include "zorvik/video/opengles/GLSLTestSupport.h"

#include "IReadFile.h"
#include "video/CMaterialRenderer.h"
#include "video/EVertexAttributes.h"
#include "zorvikTask.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace glsl_program_test {

using namespace glsltest;

namespace {

using GLSLProgram = GLSLFixture;

// Looks only in parameter list 0 and compares whole names, so an array uniform has to be asked for
// by the name GL reports, as in "bones[0]"; plain "bones" would give null.
const SShaderParameter* findUniform(const IShader& shader, const char* name) {
    for (u16 i = 0; i < shader.getParameterCount(0); ++i)
        if (std::strcmp(shader.getParameter(0, i)->Name.c_str(), name) == 0) return shader.getParameter(0, i);
    return nullptr;
}

// Searches by attribute code and returns the first match. An attribute with an unknown name has
// the code 0xFFFF, so the code cannot tell two such attributes apart.
const SShaderVertexAttribute* findAttribute(const IShader& shader, u16 code) {
    for (u8 i = 0; i < shader.getVertexAttributeCount(); ++i)
        if (shader.getVertexAttributes()[i].Attribute == code) return &shader.getVertexAttributes()[i];
    return nullptr;
}

// Matches the fragment against both the text and the hint, since some messages put the program
// name in the text and the reason in the hint. The first match wins and the pointer refers to the
// recorder's own line, so it must not be used after Log.clear().
const qxtest::RecordingLogger::Line* findLine(const qxtest::RecordingLogger& log, const std::string& fragment) {
    for (const auto& line : log.lines())
        if (line.text.find(fragment) != std::string::npos || line.hint.find(fragment) != std::string::npos)
            return &line;
    return nullptr;
}

// The source GL holds for a stage.
std::string stageSource(const SGLDispatch& gl, const CGLSLShaderStage& stage) {
    GLint length = 0;
    gl.GetShaderiv(stage.getGLShader(), GL_SHADER_SOURCE_LENGTH, &length);
    // GL counts the terminating null in the source length. A length of 0 still gets a one-byte
    // buffer, so the strlen that trims the text below always finds a terminator.
    std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    gl.GetShaderSource(stage.getGLShader(), static_cast<GLsizei>(text.size()), nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Each attribute and uniform declared here is read in main, because GL lists only active ones and
// the test counts them exactly. The index into bones comes from an attribute, so the linker cannot
// shrink the array below the 30 elements the test expects.
const char* const ReflectedVertex =
    "attribute highp vec4 Vertex;\n"
    "attribute mediump vec3 Normal;\n"
    "attribute mediump vec2 TexCoord0;\n"
    "attribute lowp vec4 Color;\n"
    "attribute mediump float aWeird;\n"
    "uniform highp mat4 WorldViewProjectionMatrix;\n"
    "uniform highp mat4 u_wvp;\n"
    "uniform mediump vec4 bones[30];\n"
    "uniform mediump vec4 Light1Position;\n"
    "varying mediump vec4 vColor;\n"
    "void main() {\n"
    "    vColor = Color + vec4(Normal, aWeird) + bones[int(TexCoord0.x)] + Light1Position;\n"
    "    gl_Position = WorldViewProjectionMatrix * u_wvp * Vertex;\n"
    "}\n";

// Adds eight uniforms to the four of the vertex stage, which makes the twelve records the test
// expects. Between them they cover both sampler kinds, a bool, an integer vector and a 3x3 matrix,
// and all of them reach gl_FragColor so that they stay active.
const char* const ReflectedFragment =
    "precision mediump float;\n"
    "uniform vec4 DiffuseColor;\n"
    "uniform sampler2D myTexture2;\n"
    "uniform samplerCube envMap;\n"
    "uniform float uFactor;\n"
    "uniform float Time;\n"
    "uniform bool uFlag;\n"
    "uniform ivec3 uCounts;\n"
    "uniform mat3 uRotation;\n"
    "varying vec4 vColor;\n"
    "void main() {\n"
    "    vec4 c = vColor * DiffuseColor * texture2D(myTexture2, vec2(uFactor)) * textureCube(envMap, uRotation[0]);\n"
    "    if (uFlag) c += vec4(uCounts, Time);\n"
    "    gl_FragColor = c;\n"
    "}\n";

} // namespace

TEST_F(GLSLProgram, ReflectsAttributesAndUniformsIntoShaderRecords) {
    auto shader = build("Reflected", ReflectedVertex, ReflectedFragment);
    // On failure the last logged line becomes the message. The check for an empty log is needed
    // because back() on an empty container is undefined.
    ASSERT_TRUE(shader) << (Log.lines().empty() ? "" : Log.lines().back().text);
    auto& program = static_cast<CGLSLShader&>(*shader);
    EXPECT_TRUE(program.isValid());
    EXPECT_TRUE(program.isReflected());
    EXPECT_NE(program.getGLProgram(), 0u);
    EXPECT_EQ(glsl().getShaderID("Reflected"), program.getID());
    EXPECT_STREQ(program.getName().c_str(), "Reflected");

    // Attributes: known names carry their code and location; the unknown one holds no name.
    ASSERT_EQ(program.getVertexAttributeCount(), 5);
    const struct {
        u16 code;
        const char* name;
    } attributes[] = {{EVA_POSITION, "Vertex"}, {EVA_NORMAL, "Normal"}, {EVA_TEXCOORD0, "TexCoord0"}, {EVA_COLOR0, "Color"}};
    // Built from the four known codes only. aWeird is the fifth attribute but must add no bit,
    // since its code 0xFFFF is not a usable shift.
    u32 mask = 0;
    for (const auto& a : attributes) {
        SCOPED_TRACE(a.name);
        const SShaderVertexAttribute* record = findAttribute(program, a.code);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->Name.c_str(), a.name);
        EXPECT_EQ(record->Location, GL.GetAttribLocation(program.getGLProgram(), a.name));
        mask |= 1u << a.code;
    }
    EXPECT_EQ(program.getVertexAttributeMask(), mask);
    // Exactly one of the five records, the one for aWeird, may lack a name. An empty name with any
    // other code than 0xFFFF would let a stream be bound to it by mistake.
    int unnamed = 0;
    for (u8 i = 0; i < program.getVertexAttributeCount(); ++i)
        if (program.getVertexAttributes()[i].Name.c_str()[0] == 0) {
            ++unnamed;
            EXPECT_EQ(program.getVertexAttributes()[i].Attribute, 0xFFFF) << "must not read as an attribute";
        }
    EXPECT_EQ(unnamed, 1);

    // Uniforms: semantic from the name (texture or constant when unknown), value type from the GL
    // type, sub id from the name, GL array size and location.
    struct Expected {
        const char* name;
        u16 semantic;
        u8 valueType;
        u8 subId;
        u32 arraySize;
    };
    // The sub id is the number found in a light or texture name: Light1Position gives 1 and
    // myTexture2 gives 2. A texture without a number, such as envMap, gets 0, while the other
    // semantics here get 255. The bool uFlag is stored with the int value type.
    const Expected expected[] = {
        {"WorldViewProjectionMatrix", ESPT_MODEL_VIEW_PROJECTION_MATRIX, ESPVT_FLOAT4X4, 255, 1},
        {"Time", ESPT_TIME, ESPVT_FLOAT, 255, 1},
        {"u_wvp", ESPT_CONSTANT, ESPVT_FLOAT4X4, 255, 1},
        {"bones[0]", ESPT_CONSTANT, ESPVT_FLOAT4, 255, 30},
        {"Light1Position", ESPT_LIGHT_POSITION, ESPVT_FLOAT4, 1, 1},
        {"DiffuseColor", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4, 255, 1},
        {"myTexture2", ESPT_TEXTURE, ESPVT_SAMPLER2D, 2, 1},
        {"envMap", ESPT_TEXTURE, ESPVT_SAMPLERCUBE, 0, 1},
        {"uFactor", ESPT_CONSTANT, ESPVT_FLOAT, 255, 1},
        {"uFlag", ESPT_CONSTANT, ESPVT_INT, 255, 1},
        {"uCounts", ESPT_CONSTANT, ESPVT_INT3, 255, 1},
        {"uRotation", ESPT_CONSTANT, ESPVT_FLOAT3X3, 255, 1},
    };
    // Equal counts together with the lookup by name below prove that there are no extra records:
    // twelve active uniforms, twelve expected names.
    ASSERT_EQ(program.getParameterCount(0), std::size(expected));
    // Uniforms of both stages belong to one linked GL program, so they all sit in list 0 and list
    // 1 stays empty.
    EXPECT_EQ(program.getParameterCount(1), 0);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const SShaderParameter* p = findUniform(program, e.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Semantic, e.semantic);
        EXPECT_EQ(p->ValueType, e.valueType);
        EXPECT_EQ(p->SubID, e.subId);
        EXPECT_EQ(p->ArraySize, e.arraySize);
        EXPECT_EQ(static_cast<GLint>(p->Location), GL.GetUniformLocation(program.getGLProgram(), e.name));
    }
    // The automatic ones first.
    ASSERT_EQ(program.getAutomaticParameterCount(0), 2);
    // Checks the order for each index: the records at 0 and 1 must be automatic and those from 2
    // on must not. Here the automatic ones are WorldViewProjectionMatrix and Time; the light
    // position and the diffuse colour belong to the second group. The texture bias semantic is
    // excluded from the automatic ones explicitly.
    for (u16 i = 0; i < program.getParameterCount(0); ++i)
        EXPECT_EQ(isAutomaticParameterType(program.getParameter(0, i)->Semantic) &&
                      program.getParameter(0, i)->Semantic != ESPT_TEXTURE_BIAS,
                  i < 2)
            << program.getParameter(0, i)->Name.c_str();
    // Light1Position is the only light uniform, so its sub id 1 is also the lowest.
    EXPECT_EQ(program.getLowestLightIndex(), 1);
}

TEST_F(GLSLProgram, MapsEveryGLUniformTypeToItsValueType) {
    // Bool types share the value types of the int types of the same width. Types without a
    // counterpart, here GL_UNSIGNED_INT and 0, must give ESPVT_NONE and not some default that
    // looks valid.
    const struct {
        GLenum type;
        u8 valueType;
    } cases[] = {{GL_FLOAT, ESPVT_FLOAT},           {GL_FLOAT_VEC2, ESPVT_FLOAT2},     {GL_FLOAT_VEC3, ESPVT_FLOAT3},
                 {GL_FLOAT_VEC4, ESPVT_FLOAT4},     {GL_INT, ESPVT_INT},               {GL_BOOL, ESPVT_INT},
                 {GL_INT_VEC2, ESPVT_INT2},         {GL_BOOL_VEC2, ESPVT_INT2},        {GL_INT_VEC3, ESPVT_INT3},
                 {GL_BOOL_VEC3, ESPVT_INT3},        {GL_INT_VEC4, ESPVT_INT4},         {GL_BOOL_VEC4, ESPVT_INT4},
                 {GL_FLOAT_MAT2, ESPVT_FLOAT2X2},   {GL_FLOAT_MAT3, ESPVT_FLOAT3X3},   {GL_FLOAT_MAT4, ESPVT_FLOAT4X4},
                 {GL_SAMPLER_2D, ESPVT_SAMPLER2D},  {0x8B5F, ESPVT_SAMPLER3D},         {GL_SAMPLER_CUBE, ESPVT_SAMPLERCUBE},
                 {0x8B63, ESPVT_SAMPLERRECT},       {GL_UNSIGNED_INT, ESPVT_NONE},     {0, ESPVT_NONE}};
    for (const auto& c : cases) EXPECT_EQ(CGLSLShader::getValueTypeOfGLType(c.type), c.valueType) << std::hex << c.type;
}

TEST_F(GLSLProgram, SameNameReturnsTheRegisteredProgramWithoutCompiling) {
    auto first = build("Once", passThroughVertex(), fragmentWriting("", "vec4(1.0)"));
    ASSERT_TRUE(first);
    // The recorder forwards to the real table, so it can stand in for it while the calls are
    // counted. The current dispatch has to go back to GL before the recorder leaves scope, or
    // later GL calls would go through a dead table.
    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    // Neither Other.vsh nor Other.fsh was written. Getting the first program back shows that the
    // name is looked up before any file is opened, and that the file arguments do not matter for a
    // registered name.
    auto second = glsl().createShaderProgram("Once", "Other.vsh", nullptr, "Other.fsh", nullptr);
    setCurrentGLDispatch(&GL);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.describe();
    EXPECT_EQ(glsl().getShaderCount(), 1);
}

TEST_F(GLSLProgram, ProgramsShareStagesOfTheSameFileDefinesAndPreamble) {
    writeFile("Shared.vsh", passThroughVertex());
    writeFile("Red.fsh", fragmentWriting("", "vec4(1.0, 0.0, 0.0, 1.0)"));
    writeFile("Green.fsh", fragmentWriting("", "vec4(0.0, 1.0, 0.0, 1.0)"));
    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    auto red = glsl().createShaderProgram("RedProgram", "Shared.vsh", nullptr, "Red.fsh", nullptr);
    auto green = glsl().createShaderProgram("GreenProgram", "Shared.vsh", nullptr, "Green.fsh", nullptr);
    // Other defines make another stage.
    auto defined = glsl().createShaderProgram("Defined", "Shared.vsh", "#define X\n", "Red.fsh", nullptr);
    setCurrentGLDispatch(&GL);
    ASSERT_TRUE(red && green && defined);
    auto& r = static_cast<CGLSLShader&>(*red);
    auto& g = static_cast<CGLSLShader&>(*green);
    auto& d = static_cast<CGLSLShader&>(*defined);
    EXPECT_EQ(r.getVertexStage(), g.getVertexStage());
    EXPECT_NE(r.getVertexStage(), d.getVertexStage());
    EXPECT_EQ(r.getFragmentStage(), d.getFragmentStage());
    // Three programs need six stages but only four compiles: Shared.vsh, Red.fsh, Green.fsh, and
    // Shared.vsh again with "#define X". The third program takes Red.fsh from the table.
    EXPECT_EQ(recorder.count("glCompileShader"), 4u) << recorder.describe();
    EXPECT_EQ(glsl().getStageTable().size(), 4);
    // The key is the path followed by the defines and the preamble. No glsl.config exists here, so
    // a stage without defines has just its path as key.
    EXPECT_STREQ(r.getVertexStage()->getKey().c_str(), "Shared.vsh");
    EXPECT_STREQ(d.getVertexStage()->getKey().c_str(), "Shared.vsh#define X\n");

    // Both draw their own colour.
    EXPECT_TRUE(pixelNear(drawQuad(r), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(drawQuad(g), {0, 255, 0, 255}));

    // Removing unused programs takes the green one (held by the table only) and the stage only it
    // used; the stages the held programs use stay.
    green = nullptr;
    // With green and defined dropped, only the table holds these two programs, so the removal
    // counts 2. The references g and d end with them and must not be used past this point; r stays
    // good because red still holds its program.
    defined = nullptr;
    EXPECT_EQ(glsl().removeUnusedShaders(), 2u);
    EXPECT_EQ(glsl().getShaderID("GreenProgram"), 0xFFFF);
    EXPECT_EQ(glsl().getShaderID("RedProgram"), r.getID());
    // The two stages left are those of RedProgram. Green.fsh and the Shared.vsh built with
    // "#define X" had no other user.
    EXPECT_EQ(glsl().getStageTable().size(), 2);
    EXPECT_NE(glsl().getStageTable().getId("Shared.vsh"), 0xFFFF);
    EXPECT_NE(glsl().getStageTable().getId("Red.fsh"), 0xFFFF);
}

TEST_F(GLSLProgram, PreambleAndOptionDefinesComeBeforeTheCallersDefines) {
    // The file uses "^" as its line end, which the manager turns into a newline. That is why the
    // expected source below has line breaks where this text has carets.
    writeFile("glsl.config", "precision mediump float;^#define FROM_CONFIG 1^");
    const struct {
        u32 options;
        const char* prefix;
    } cases[] = {
        {0, ""},
        {EDO_SHADER_HIGHP, "#define ZORVIK_USE_HIGHP\n"},
        {EDO_SHADER_BIAS | EDO_SHADER_FORCE_BIAS, "#define ZORVIK_USE_BIAS\n#define ZORVIK_FORCE_USE_BIAS\n"},
        {EDO_SHADER_HIGHP | EDO_SHADER_BIAS | EDO_SHADER_FORCE_BIAS,
         "#define ZORVIK_USE_HIGHP\n#define ZORVIK_USE_BIAS\n#define ZORVIK_FORCE_USE_BIAS\n"},
    };
    // No precision statement of its own: the preamble's makes it compile.
    const std::string fragment = "uniform float uFactor;\nvoid main() { gl_FragColor = vec4(uFactor); }\n";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        Driver->setOptionWord(c.options);
        // Each case needs a new name, since a name already registered would return the program
        // built with the earlier option word.
        const std::string name = "Preamble" + std::to_string(n++);
        auto shader = build(name, passThroughVertex(), fragment, nullptr, "#define CALLER 2");
        ASSERT_TRUE(shader);
        const auto& stage = *static_cast<CGLSLShader&>(*shader).getFragmentStage();
        // The order is option defines, the two fixed ZORVIK_OPENGLES lines, the preamble, the
        // caller's defines and then the file text. The caller's "#define CALLER 2" has no line
        // end, so a newline must be put after it or the first line of the file would join the
        // define.
        EXPECT_EQ(stageSource(GL, stage), std::string(c.prefix) +
                                              "#define ZORVIK_OPENGLES_1_1\n#define ZORVIK_OPENGLES_2\n"
                                              "precision mediump float;\n#define FROM_CONFIG 1\n"
                                              "#define CALLER 2\n" + fragment);
        // The key puts the caller's defines before the preamble, the reverse of the source order,
        // and adds no newline between them. The option defines are not part of it, so the option
        // word alone does not make two keys differ.
        EXPECT_EQ(std::string(stage.getKey().c_str()), name + ".fsh#define CALLER 2precision mediump float;\n#define FROM_CONFIG 1\n");
    }
    // Each caret is replaced by one newline, so the length in memory equals the length of the file
    // text.
    EXPECT_EQ(glsl().getPreambleLength(), static_cast<s32>(std::strlen("precision mediump float;^#define FROM_CONFIG 1^")));
}

TEST_F(GLSLProgram, MissingPreambleWarnsOnceAndIsReadOnceItExists) {
    // Whether the warning was given is remembered for the whole process, not per manager. Without
    // this reset an earlier test could have used it up, and the count of 1 below would fail.
    CGLSLShaderManager::resetMissingPreambleReport();
    const std::string warning = "glsl.config not found; if you do not need one, create an empty one";
    ASSERT_TRUE(build("NoConfig1", passThroughVertex(), fragmentWriting("", "vec4(1.0)")));
    ASSERT_TRUE(build("NoConfig2", passThroughVertex(), fragmentWriting("", "vec4(0.5)")));
    EXPECT_EQ(Log.count(warning), 1);
    // A length of -1 means that no preamble was read yet. It stays so after a failed attempt,
    // which lets a later build pick up the file once it exists.
    EXPECT_EQ(glsl().getPreambleLength(), -1);
    EXPECT_EQ(glsl().getPreamble(), nullptr);

    // A second manager in the same process does not warn again.
    {
        // This manager has its own unread preamble and looks for the file afresh. An unchanged
        // count therefore shows that the two managers share the report.
        CGLSLTestDriver other;
        other.glsl().readPreamble();
    }
    EXPECT_EQ(Log.count(warning), 1);

    writeFile("glsl.config", "#define LATE 1^");
    ASSERT_TRUE(build("WithConfig", passThroughVertex(), fragmentWriting("", "vec4(LATE)")));
    EXPECT_STREQ(glsl().getPreamble(), "#define LATE 1\n");
    EXPECT_EQ(Log.count(warning), 1);

    // Read once: a later change has no effect.
    writeFile("glsl.config", "#define LATE 0^");
    // LATE tells which text was used: white means the first one with 1 is still in memory, while
    // the rewritten file with 0 would give black.
    auto again = build("Again", passThroughVertex(), fragmentWriting("", "vec4(LATE)"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(pixelNear(drawQuad(*again), {255, 255, 255, 255}));
}

TEST_F(GLSLProgram, VertexCompileFailureNamesTheStageAndStopsBeforeTheFragmentFile) {
    writeFile("Broken.vsh", "attribute vec4 Vertex;\nvoid main() { gl_Position = Vertex + ; }\n");
    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    // The fragment file does not even exist: it must not be needed.
    auto shader = glsl().createShaderProgram("Broken", "Broken.vsh", nullptr, "Missing.fsh", nullptr);
    setCurrentGLDispatch(&GL);
    EXPECT_FALSE(shader);
    const auto* line = findLine(Log, "GLSL vertex shader failed to compile\n");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->level, 3);
    EXPECT_GT(line->text.size(), std::strlen("GLSL vertex shader failed to compile\n")) << "the compiler's log follows";
    // A single glCreateShader, and that for the vertex type, shows that creation stopped at the
    // first stage. Had the fragment stage been started, a second call would be recorded.
    ASSERT_EQ(recorder.count("glCreateShader"), 1u);
    EXPECT_EQ(recorder.callsNamed("glCreateShader")[0].args[0], GL_VERTEX_SHADER);
    EXPECT_EQ(glsl().getShaderID("Broken"), 0xFFFF);
    EXPECT_EQ(glsl().getStageTable().size(), 0) << "a failed stage is not kept";
}

TEST_F(GLSLProgram, FragmentCompileFailureNamesTheFragmentStage) {
    // The vertex stage compiles, so the failure can come only from the undeclared name in the
    // fragment stage.
    auto shader = build("BadFragment", passThroughVertex(), "precision mediump float;\nvoid main() { gl_FragColor = undefinedThing; }\n");
    EXPECT_FALSE(shader);
    const auto* line = findLine(Log, "GLSL fargment shader failed to compile\n");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->level, 3);
    EXPECT_EQ(glsl().getShaderID("BadFragment"), 0xFFFF);
}

TEST_F(GLSLProgram, MissingFileGivesNullWithoutMessage) {
    // An empty file counts as a preamble that was found. Without it the warning about the missing
    // glsl.config would be in the log that the loop below checks.
    writeFile("glsl.config", "");
    writeFile("Only.vsh", passThroughVertex());
    // Only.vsh exists, so this call gets past the vertex stage and fails on the fragment file. The
    // next call already fails on the vertex file, so both places are covered.
    EXPECT_FALSE(glsl().createShaderProgram("NoFragment", "Only.vsh", nullptr, "Nowhere.fsh", nullptr));
    EXPECT_FALSE(glsl().createShaderProgram("NoVertex", "Nowhere.vsh", nullptr, "Nowhere.fsh", nullptr));
    for (const auto& line : Log.lines()) EXPECT_LT(line.level, 2) << line.text;
}

namespace {

// A reader that promises ten bytes more than its text.
class CShortFile : public io::IReadFile {
public:
    CShortFile(std::string text, const char* name) : m_text(std::move(text)), m_name(name) {}
    // Copies at most the text that is there and returns that count, so a caller asking for
    // getSize() bytes gets ten fewer. The position never moves: each call starts again from the
    // beginning of the text.
    s32 read(void* buffer, u32 size) override {
        const u32 n = size < m_text.size() ? size : static_cast<u32>(m_text.size());
        std::memcpy(buffer, m_text.data(), n);
        return static_cast<s32>(n);
    }
    using io::IReadFile::readAsync;
    // No asynchronous read is ever started and clone gives null, so the text can be had only
    // through read.
    bool readAsync(void*, u32, s32, io::ReadAsyncCallback, void*) override { return false; }
    bool seek(s32, bool) override { return true; }
    io::IReadFile* clone(bool) override { return nullptr; }
    s32 getSize() const override { return static_cast<s32>(m_text.size()) + 10; }
    s32 getPos() const override { return 0; }
    const char* getPathName() const override { return m_name; }
    const char* getFileName() const override { return m_name; }

private:
    std::string m_text;
    // Not copied, so the name passed in must outlive the reader. The tests pass string literals.
    const char* m_name;
};

} // namespace

TEST_F(GLSLProgram, ShortReadIsAnErrorNamingTheFile) {
    CShortFile shortFile(passThroughVertex(), "Short.vsh");
    EXPECT_FALSE(glsl().loadShaderStage("Short.vsh", EGSK_VERTEX, nullptr, &shortFile));
    const auto* line = findLine(Log, "error reading Short.vsh");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->level, 3);
    // The reader lives on the stack with its own first reference. If the manager dropped that one,
    // the count would reach zero and a stack object would be deleted.
    EXPECT_EQ(shortFile.getReferenceCount(), 1) << "a given reader stays the caller's";
    EXPECT_EQ(glsl().getStageTable().size(), 0);
}

TEST_F(GLSLProgram, ShortPreambleKeepsOnlyWhatArrived) {
    CShortFile preamble("#define A 1^", "glsl.config");
    glsl().loadPreamble(&preamble);
    EXPECT_STREQ(glsl().getPreamble(), "#define A 1\n");
    // The reader promises 22 bytes but delivers the 12 of "#define A 1^". The length must follow
    // the bytes that arrived, or the preamble would end in ten bytes that were never written.
    EXPECT_EQ(glsl().getPreambleLength(), 12);
    EXPECT_EQ(preamble.getReferenceCount(), 1);
    // Read already: the file system is not asked.
    writeFile("glsl.config", "#define A 2^");
    glsl().readPreamble();
    EXPECT_STREQ(glsl().getPreamble(), "#define A 1\n");
}

TEST_F(GLSLProgram, LinkFailureGivesNullAndRegistersNothing) {
    // The fragment stage reads a varying the vertex stage does not write.
    auto shader = build("Unlinked", passThroughVertex(),
                        "precision mediump float;\nvarying vec4 vMissing;\nvoid main() { gl_FragColor = vMissing; }\n");
    // Both stages compile by themselves; only linking finds that vMissing has no writer. The
    // failed program must take neither a name nor a place in the table, so the same name can be
    // tried again.
    EXPECT_FALSE(shader);
    const auto* line = findLine(Log, "Unlinked : GLSL shader program failed to link\n");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->level, 3);
    EXPECT_EQ(glsl().getShaderID("Unlinked"), 0xFFFF);
    EXPECT_EQ(glsl().getShaderCount(), 0);
}

namespace {

// Passes GetProgramiv on to the real table but reports 0 for one query.
const SGLDispatch* g_realTable = nullptr;
GLenum g_zeroedQuery = 0;
// The dispatch table holds plain function pointers, which cannot carry state, so the real table
// and the query to change come from the two globals. Both must be set before this function is
// installed. The real call runs first, and then only the chosen result is overwritten.
void GL_APIENTRY zeroingGetProgramiv(GLuint program, GLenum pname, GLint* params) {
    g_realTable->GetProgramiv(program, pname, params);
    if (pname == g_zeroedQuery) *params = 0;
}

} // namespace

TEST_F(GLSLProgram, ReadBackFailureKeepsTheProgramRegisteredWithoutGLProgram) {
    const struct {
        GLenum query;
        const char* message;
    } cases[] = {{GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, "failed to find attribute information"},
                 {GL_ACTIVE_UNIFORM_MAX_LENGTH, "failed to find uniform information"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Works on a copy, so GL itself keeps the real GetProgramiv. The copy is local to the loop
        // body, which is why GL is made current again right after the build.
        SGLDispatch table = GL;
        table.GetProgramiv = &zeroingGetProgramiv;
        g_realTable = &GL;
        g_zeroedQuery = c.query;
        setCurrentGLDispatch(&table);
        const std::string name = "NoReadBack" + std::to_string(n++);
        // The program has both an attribute and a uniform, so a maximum name length of 0
        // contradicts what GL reports as active. This makes each of the two queries fail in its
        // own round.
        auto shader = build(name, passThroughVertex(), fragmentWriting("uniform vec4 uColour;", "uColour"));
        setCurrentGLDispatch(&GL);
        ASSERT_TRUE(shader);
        auto& program = static_cast<CGLSLShader&>(*shader);
        EXPECT_EQ(program.getGLProgram(), 0u);
        // Valid and reflected are separate states: the program stays registered and counts as
        // valid, yet it has no GL program and no records. Code that draws must look at
        // getGLProgram() and not at isValid() alone.
        EXPECT_TRUE(program.isValid());
        EXPECT_FALSE(program.isReflected());
        EXPECT_EQ(glsl().getShaderID(name.c_str()), program.getID());
        const auto* line = findLine(Log, c.message);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text, name);
        EXPECT_EQ(line->hint, c.message);
        EXPECT_EQ(line->level, 3);
        Log.clear();
    }
}

// The counterpart of the read-back failures: with no active uniform or attribute the maximum name
// length is rightly 0, and that must not be taken for an error.
TEST_F(GLSLProgram, ProgramsWithoutUniformsOrAttributesReadBack) {
    auto shader = build("NoUniforms", passThroughVertex(), fragmentWriting("", "vec4(0.0, 0.0, 1.0, 1.0)"));
    ASSERT_TRUE(shader);
    auto& program = static_cast<CGLSLShader&>(*shader);
    EXPECT_TRUE(program.isReflected());
    EXPECT_NE(program.getGLProgram(), 0u);
    EXPECT_EQ(program.getParameterCount(0), 0);
    // Only the position is read, and its code is 0, so the mask is 1u << 0 = 1.
    EXPECT_EQ(program.getVertexAttributeMask(), 1u);
    EXPECT_TRUE(pixelNear(drawQuad(program), {0, 0, 255, 255}));

    // The point of the texture-commit draw reads no attribute.
    auto point = build("NoAttributes", "void main() { gl_PointSize = 1.0; gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n",
                       fragmentWriting("uniform sampler2D Map2D;", "texture2D(Map2D, vec2(0.5))"));
    ASSERT_TRUE(point);
    auto& pointProgram = static_cast<CGLSLShader&>(*point);
    EXPECT_TRUE(pointProgram.isReflected());
    EXPECT_NE(pointProgram.getGLProgram(), 0u);
    EXPECT_EQ(pointProgram.getVertexAttributeCount(), 0);
    EXPECT_EQ(pointProgram.getParameterCount(0), 1);
}

TEST_F(GLSLProgram, CreationOnAnotherThreadRunsOnTheMainThread) {
    writeFile("Worker.vsh", passThroughVertex());
    writeFile("Worker.fsh", fragmentWriting("", "vec4(0.0, 1.0, 1.0, 1.0)"));
    task::CMainThreadTaskConsumer mainConsumer;
    std::atomic<bool> done{false};
    boost::intrusive_ptr<IShader> fromWorker;
    std::thread worker([&] {
        fromWorker = glsl().createShaderProgram("Worker", "Worker.vsh", nullptr, "Worker.fsh", nullptr);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The worker's call finishes only when this thread processes the main-thread tasks, so joining
    // at once would leave both threads waiting. The worker writes fromWorker before it sets done,
    // and it is read here only after the join.
    while (!done && std::chrono::steady_clock::now() < deadline) {
        mainConsumer.process(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    ASSERT_TRUE(done);
    ASSERT_TRUE(fromWorker);
    EXPECT_TRUE(pixelNear(drawQuad(*fromWorker), {0, 255, 255, 255}));

    // A registered name is found on the calling thread: no main-thread work is needed.
    boost::intrusive_ptr<IShader> again;
    // Nothing processes main-thread tasks while this thread waits in join, so the call would hang
    // if it handed work over. The files "x" and "y" do not exist either; only the name lookup can
    // answer.
    std::thread second([&] { again = glsl().createShaderProgram("Worker", "x", nullptr, "y", nullptr); });
    second.join();
    EXPECT_EQ(again, fromWorker);
}

TEST_F(GLSLProgram, ReleasedResourcesLeaveProgramsRegisteredButEmpty) {
    auto shader = build("Released", passThroughVertex(), fragmentWriting("", "vec4(1.0)"));
    ASSERT_TRUE(shader);
    auto& program = static_cast<CGLSLShader&>(*shader);
    // Read before the release, since the getter gives 0 afterwards and IsProgram needs the old
    // name to show that GL deleted the object.
    const u32 glProgram = program.getGLProgram();
    glsl().releaseShaderResources();
    EXPECT_EQ(program.getGLProgram(), 0u);
    EXPECT_FALSE(program.getVertexStage());
    EXPECT_FALSE(program.getFragmentStage());
    EXPECT_FALSE(GL.IsProgram(glProgram));
    EXPECT_EQ(glsl().getShaderID("Released"), program.getID());
    EXPECT_EQ(glsl().getStageTable().size(), 0);

    // Built again under a new name, the same files compile fresh stages.
    CGLCallRecorder recorder(GL);
    setCurrentGLDispatch(&recorder.dispatch());
    // The old name is still registered and would return the emptied program, so building again
    // takes a new one. The stage table is empty, hence two compiles from the same two files.
    auto rebuilt = glsl().createShaderProgram("Released2", "Released.vsh", nullptr, "Released.fsh", nullptr);
    setCurrentGLDispatch(&GL);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(recorder.count("glCompileShader"), 2u);
    EXPECT_TRUE(pixelNear(drawQuad(*rebuilt), {255, 255, 255, 255}));
}

TEST_F(GLSLProgram, DestroyedProgramDeletesItsGLObjects) {
    auto shader = build("Gone", passThroughVertex(), fragmentWriting("", "vec4(1.0)"));
    ASSERT_TRUE(shader);
    const u32 glProgram = static_cast<CGLSLShader&>(*shader).getGLProgram();
    const u32 glVertex = static_cast<CGLSLShader&>(*shader).getVertexStage()->getGLShader();
    // The table still holds the program after this, so nothing is deleted yet. The GL objects go
    // when removeUnusedShaders drops that last holder, and the vertex stage goes too because no
    // other program uses it.
    shader = nullptr;
    EXPECT_EQ(glsl().removeUnusedShaders(), 1u);
    EXPECT_FALSE(GL.IsProgram(glProgram));
    EXPECT_FALSE(GL.IsShader(glVertex));
}

TEST_F(GLSLProgram, CreateShaderGivesAnEmptyUnregisteredProgram) {
    auto shader = glsl().createShader("ignored");
    ASSERT_TRUE(shader);
    // The id 0 does not mean the program is registered; the shader count of 0 below shows that it
    // is not. A failed lookup by name gives 0xFFFF instead.
    EXPECT_EQ(shader->getID(), 0);
    EXPECT_STREQ(shader->getName().c_str(), "");
    EXPECT_EQ(static_cast<CGLSLShader&>(*shader).getGLProgram(), 0u);
    EXPECT_EQ(shader->getParameterCount(0), 0);
    EXPECT_EQ(glsl().getShaderCount(), 0);
}

namespace {

const char* g_versionOverride = nullptr;
// Replaces the answer for the shading language version only and passes other strings through. A
// null override makes it look as if GL had no version string.
const char* overrideVersion(GLenum name, const char* value, void*) {
    return name == GL_SHADING_LANGUAGE_VERSION ? g_versionOverride : value;
}

} // namespace

TEST_F(GLSLProgram, ChecksGLSLESSupportFromTheVersionString) {
    u32 version = 0;
    // A requested version of 110 is refused before anything is logged, which is why the log must
    // still be empty.
    EXPECT_FALSE(glsl().checkGLSLSupport(110, version));
    EXPECT_TRUE(Log.lines().empty());

    // Mesa's own string.
    EXPECT_TRUE(glsl().checkGLSLSupport(200, version));
    EXPECT_EQ(version, 100u);
    const auto* line = findLine(Log, "    GLSL|ES version");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->level, 1);
    EXPECT_NE(findLine(Log, "    GLSL|ES number of binary shader format supported"), nullptr);

    g_versionOverride = "OpenGL ES GLSL ES 1.00";
    setGLStringFilter(&overrideVersion, nullptr);
    Log.clear();
    EXPECT_TRUE(glsl().checkGLSLSupport(200, version));
    EXPECT_EQ(version, 100u);
    ASSERT_NE(findLine(Log, "    GLSL|ES version"), nullptr);
    EXPECT_EQ(findLine(Log, "    GLSL|ES version")->hint, "OpenGL ES GLSL ES 1.00");

    g_versionOverride = "OpenGL ES GLSL ES 0.9";
    EXPECT_FALSE(glsl().checkGLSLSupport(200, version));
    g_versionOverride = nullptr;
    EXPECT_FALSE(glsl().checkGLSLSupport(200, version));
    // The filter would otherwise stay installed with a null override, and later version queries
    // would keep getting null.
    setGLStringFilter(nullptr, nullptr);

    // The results fit the major number times 100 plus the first digit after the point: "1.00"
    // gives 100, "1.0.16" also 100, "1.10" gives 101 and ".5" gives 5. Text without a number gives
    // 0. This is also why "0.9" fails the support check above.
    const struct {
        const char* text;
        u32 version;
    } parses[] = {{"OpenGL ES GLSL ES 1.00", 100}, {"OpenGL ES GLSL ES 1.0.16", 100}, {"1.00 build 7", 100},
                  {"OpenGL ES GLSL ES 3.00", 300},  {"OpenGL ES GLSL ES 1.10", 101},  {"no version", 0},
                  {"", 0},                          {".5", 5}};
    for (const auto& p : parses) EXPECT_EQ(CGLSLShaderManager::parseGLSLVersion(p.text), p.version) << p.text;
    EXPECT_EQ(CGLSLShaderManager::parseGLSLVersion(nullptr), 0u);
}

TEST_F(GLSLProgram, PinkPassDrawsWithTheBuiltInPinkProgram) {
    writeFile("glsl.config", "");
    ASSERT_TRUE(Driver->renderers().beginMaterialRenderer("Broken effect", true));
    ASSERT_TRUE(Driver->renderers().beginTechnique(nullptr, false));
    // A null shader makes the call return false, but the pass is not lost: the technique still
    // ends with a pass, and its shader is the pink program.
    EXPECT_FALSE(Driver->renderers().addRenderPass(nullptr, SRenderState()));
    ASSERT_NE(Driver->renderers().endTechnique(true, 0), nullptr);
    const u16 id = Driver->renderers().endMaterialRenderer();
    auto renderer = Driver->renderers().getMaterialRenderer(id);
    ASSERT_TRUE(renderer);
    const SRenderPass* pass = renderer->getPass(0, 0);
    ASSERT_NE(pass, nullptr);
    ASSERT_TRUE(pass->Shader);
    EXPECT_STREQ(pass->Shader->getName().c_str(), "Pink Bad Shader");
    EXPECT_EQ(glsl().getShaderID("Pink Bad Shader"), pass->Shader->getID());
    EXPECT_NE(glsl().getStageTable().getId("PinkBadShaderVS.glsl"), 0xFFFF);

    auto material = CMaterial::allocate(renderer, "pink");
    // uniform uploads go to the program that is current in GL, so it has to be made current before
    // uploadAutomatic. Without the upload the automatic uniforms would keep their initial zeros
    // when the quad is drawn.
    GL.UseProgram(static_cast<CGLSLShader&>(*pass->Shader).getGLProgram());
    Driver->Uploader.uploadAutomatic(pass->Shader.get(), nullptr, nullptr);
    EXPECT_TRUE(pixelNear(drawQuad(*pass->Shader), {204, 77, 128, 255}));
}

}  // namespace glsl_program_test
