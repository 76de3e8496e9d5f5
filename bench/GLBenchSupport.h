// An off-screen OpenGL ES 2.0 context for the benchmarks that draw on Mesa.
#pragma once

#include "platform/gl/GLContext.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace benchsupport {

// The context of the given size, or null with the benchmark skipped and the reason given.
inline std::unique_ptr<platform::gl::IGLContext> makeES2Context(benchmark::State& state, int width, int height) {
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    platform::gl::ContextConfig config;
    config.api = platform::gl::Api::ES2;
    config.width = width;
    config.height = height;
    std::string error;
    std::unique_ptr<platform::gl::IGLContext> context = platform::gl::createContext(config, error);
    if (!context) state.SkipWithError(("no OpenGL ES 2.0 context: " + error).c_str());
    return context;
}

} // namespace benchsupport
