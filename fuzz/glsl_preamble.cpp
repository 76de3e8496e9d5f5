// Arbitrary bytes as the shader preamble file, as a shader source file and as the shading
// language version string of the platform. No OpenGL context: stages are keyed and their
// sources assembled, and the compile reports its failure.
#include "IReadFile.h"
#include "os.h"
#include "video/CGLSLShaderManager.h"
#include "zorvikCleanup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        initCleanupCallbacks();
        // Compile failures are expected here; keep the output quiet.
        os::Log::setLevel(4);
        return true;
    }();
    (void)started;
    if (size > (1u << 16)) return 0;
    const c8* bytes = size ? reinterpret_cast<const c8*>(data) : "";

    auto* manager = new video::CGLSLShaderManager();
    io::IReadFile* preamble = io::createMemoryReadFile(bytes, static_cast<s32>(size), "glsl.config", false);
    manager->loadPreamble(preamble);
    preamble->drop();
    const s32 length = manager->getPreambleLength();
    if (length < 0 || static_cast<std::size_t>(length) > size || !manager->getPreamble() ||
        std::strlen(manager->getPreamble()) > static_cast<std::size_t>(length) ||
        std::memchr(manager->getPreamble(), '^', static_cast<std::size_t>(length)))
        std::abort();

    // The first line as the caller's defines, the whole input as the source.
    const std::string text(bytes, size);
    const std::string defines = text.substr(0, text.find('\n'));
    io::IReadFile* source = io::createMemoryReadFile(bytes, static_cast<s32>(size), "fuzz.vsh", false);
    if (manager->loadShaderStage("fuzz.vsh", video::EGSK_VERTEX, defines.c_str(), source)) std::abort();
    source->drop();
    delete manager;

    (void)video::CGLSLShaderManager::parseGLSLVersion(text.c_str());
    return 0;
}
