// What a linked GLSL ES program would report of its interface, read from the sources: the active
// uniforms (name as the GL reports it, "name[0]" for arrays; value type code; array size) and the
// active vertex attributes. A small preprocessor runs first (#define, #undef, #ifdef, #ifndef,
// #if [!]defined(X) and 0/1, #elif, #else, #endif; comments removed) with the macros the engine's
// GLSL loader defines; a declared name counts as active when the program mentions it outside its
// declaration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::scene {

struct GlslUniform {
    std::string name;
    uint8_t valueType = 255;
    uint32_t arraySize = 1;
};

struct GlslInterface {
    std::vector<GlslUniform> uniforms;
    std::vector<std::string> attributes;
};

// The macros the engine's GLSL loader puts before every stage: GL_ES, ZORVIK_OPENGLES_1_1 and
// ZORVIK_OPENGLES_2.
std::vector<std::string> defaultGlslMacros();

// Preprocessed text of one stage with the given #define lines prepended; false (and the reason)
// for an unbalanced conditional or an unsupported #if expression.
bool preprocessGlsl(const std::string& defines, const std::string& source, std::string& out, std::string* error);

// Reflects the two stages (each preprocessed with its defines); uniforms in declaration order,
// vertex stage first, each name once.
bool reflectGlslProgram(const std::string& vertexDefines, const std::string& vertexSource,
                        const std::string& fragmentDefines, const std::string& fragmentSource, GlslInterface& out,
                        std::string* error);

} // namespace qxtools::scene
