// The content tool's reading of a GLSL program's interface, which the effect files carry for
// drivers that cannot link the program themselves.
#include "scene/GlslReflect.h"

#include <gtest/gtest.h>

#include <sstream>

// Everything below stays inside this file when unity builds join test files.
namespace glsl_reflect_test {

using namespace qxtools::scene;

// The defines block changes from case to case, while ZORVIK_OPENGLES_2 and GL_ES count as defined
// in all four without appearing in it, so "a" is kept and "e" dropped throughout. In the second
// case BAR alone makes both halves of the || false, and the #elif 1 branch gives "d"; adding FOO,
// or undefining BAR again, brings back "c".
TEST(GlslReflect, PreprocessesConditionalsWithTheLoaderMacrosAndStageDefines) {
    const std::string source = "#ifdef ZORVIK_OPENGLES_2\n"
                               "a\n"
                               "#else\n"
                               "b\n"
                               "#endif\n"
                               "#if defined(FOO) || !defined(BAR)\n"
                               "c\n"
                               "#elif 1\n"
                               "d\n"
                               "#endif\n"
                               "#ifndef GL_ES\n"
                               "e\n"
                               "#endif\n"
                               "/* x\n y */ f // g\n";
    struct Case {
        const char* defines;
        const char* expected;
    } cases[] = {
        {"", "a\nc\nf\n"},
        {"#define BAR\n", "a\nd\nf\n"},
        {"#define BAR\n#define FOO 1\n", "a\nc\nf\n"},
        {"#define BAR\n#undef BAR\n", "a\nc\nf\n"},
    };
    for (const Case& c : cases) {
        std::string out, error;
        ASSERT_TRUE(preprocessGlsl(c.defines, source, out, &error)) << error;
        // Lines kept, trimmed, without the blank ones.
        std::string kept;
        // Only the surviving text is compared, so blank lines and spaces left where directives and
        // comments stood do not matter. The last source line comes down to "f" once the comments
        // on both sides of it are gone.
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
            if (a != std::string::npos) kept += line.substr(a, b - a + 1) + "\n";
        }
        EXPECT_EQ(kept, c.expected) << "defines: " << c.defines;
    }
}

TEST(GlslReflect, RefusesUnbalancedConditionals) {
    // The first three break the nesting: an #ifdef left open, then an #endif and an #else with
    // nothing open. The fourth is balanced and is refused for its expression.
    for (const char* source : {"#ifdef A\n", "#endif\n", "#else\n", "#if A + B\n#endif\n"}) {
        std::string out, error;
        EXPECT_FALSE(preprocessGlsl("", source, out, &error)) << source;
        EXPECT_FALSE(error.empty());
    }
}

TEST(GlslReflect, ListsActiveUniformsAndAttributesAsALinkedProgramWould) {
    const std::string vs = "attribute highp vec4 Vertex;\n"
                           "attribute vec3 Normal, Unused;\n"
                           "uniform highp mat4 WorldViewProjectionMatrix;\n"
                           "uniform vec4 bones[30];\n"
                           "uniform float Shared;\n"
                           "uniform float Dead;\n"
                           "varying vec4 v;\n"
                           "void main() { v = bones[2] * Shared + vec4(Normal, 0.0); gl_Position = "
                           "WorldViewProjectionMatrix * Vertex; }\n";
    const std::string fs = "precision mediump float;\n"
                           "uniform float Shared;\n"
                           "uniform sampler2D texture0;\n"
                           "uniform samplerCube sky;\n"
                           "#ifdef USE_IVEC\n"
                           "uniform ivec2 counts;\n"
                           "#endif\n"
                           "varying vec4 v;\n"
                           "void main() { gl_FragColor = v * Shared + texture2D(texture0, v.xy) + textureCube(sky, v.xyz)"
                           "\n#ifdef USE_IVEC\n + float(counts.x)\n#endif\n; }\n";
    GlslInterface program;
    std::string error;
    ASSERT_TRUE(reflectGlslProgram("", vs, "#define USE_IVEC\n", fs, program, &error)) << error;
    struct Expected {
        const char* name;
        uint8_t type;
        uint32_t size;
    } expected[] = {{"WorldViewProjectionMatrix", 11, 1}, {"bones[0]", 8, 30}, {"Shared", 5, 1},
                    {"texture0", 12, 1}, {"sky", 14, 1}, {"counts", 2, 1}};
    // The expected order is that of declaration, vertex stage first, and a uniform declared in
    // both stages appears once, at its vertex place. Dead and Unused are read by no statement and
    // stay out. An array is listed as its first element with its full length, so the use of
    // bones[2] gives bones[0] with size 30. counts is there because the fragment stage's defines
    // contain USE_IVEC. The sizes must agree before the loop may index the list.
    ASSERT_EQ(program.uniforms.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(program.uniforms[i].name, expected[i].name);
        EXPECT_EQ(program.uniforms[i].valueType, expected[i].type) << expected[i].name;
        EXPECT_EQ(program.uniforms[i].arraySize, expected[i].size) << expected[i].name;
    }
    EXPECT_EQ(program.attributes, (std::vector<std::string>{"Vertex", "Normal"}));
}

}  // namespace glsl_reflect_test
