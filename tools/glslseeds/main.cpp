// Writes seed files for the shader preamble fuzz target: preamble files, shader sources and
// shading language version strings.
// glslseeds <corpus dir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kSeeds[] = {
    "",
    "precision mediump float;^",
    "#ifdef ZORVIK_USE_HIGHP^precision highp float;^#else^precision mediump float;^#endif^",
    "^^^",
    "#define A 1\n#define B 2^",
    "attribute highp vec4 Vertex;\nuniform mediump mat4 M;\nvoid main(void)\n{\n    gl_Position = M * Vertex;\n}\n",
    "OpenGL ES GLSL ES 1.00",
    "OpenGL ES GLSL ES 1.0.16",
    "1.00 build 7",
    "OpenGL ES GLSL ES 3.20 Mesa",
    ".5",
    "no version here",
    "99999999999999999999.9",
    "-1.5",
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: glslseeds <corpus dir>\n");
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int n = 0;
    for (const char* seed : kSeeds) {
        std::ofstream out(folder / ("seed" + std::to_string(n++)), std::ios::binary);
        out << seed;
        if (!out) return 1;
    }
    // A long preamble with a separator every few characters.
    std::string longText;
    for (int i = 0; i < 2000; ++i) longText += (i % 7 == 0) ? '^' : static_cast<char>('a' + i % 26);
    std::ofstream(folder / "long", std::ios::binary) << longText;
    return 0;
}
