// Entry of every test executable, with the sanitizer settings the suites rely on.
#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {
// Allocation failure is part of what the tests check, so it must return null. The leak checker
// does not follow __tls_get_addr: walking the dynamic TLS blocks of the GL driver's libraries
// crashed its stop-the-world tracer at exit now and then (pointers kept only there belong to those
// libraries, whose leaks are suppressed below).
const char* __asan_default_options() {
    return "allocator_may_return_null=1:detect_leaks=1:intercept_tls_get_addr=0";
}
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
// What Mesa, the GL dispatch and SDL keep for the life of the process.
const char* __lsan_default_suppressions() {
    return "leak:libEGL\nleak:libEGL_mesa\nleak:libGLESv2\nleak:libGLESv1_CM\nleak:libGLdispatch\n"
           "leak:libgallium\nleak:swrast_dri\nleak:libLLVM\nleak:libglapi\nleak:libSDL2\nleak:libdbus\n"
           "leak:libX11\nleak:libxcb\nleak:libdrm\n";
}
}

int main(int argc, char** argv) {
    // Mesa's software rasteriser draws on the calling thread: fewer threads for
    // the leak checker to stop, and the same results on every machine.
    setenv("LP_NUM_THREADS", "0", 0);
    // The engine targets OpenGL ES 2.0; Mesa would otherwise hand out 3.2, and its
    // driver (kept loaded for the process) reads the setting only once.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    // The GL driver's compiled shaders go to one folder of the build, shared by every test
    // process and the games they start (nothing is written under $HOME): a shader the run has
    // compiled once is read back instead of compiled again.
#ifdef QX_SHADER_CACHE_DIR
    setenv("MESA_SHADER_CACHE_DIR", QX_SHADER_CACHE_DIR, 0);
#else
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
#endif
    // No GL worker thread running while the leak checker stops the process.
    setenv("mesa_glthread", "false", 0);
    // Remembered passwords go to the documents folder's private file, never to the desktop's
    // keyring (and no test needs a session bus).
    setenv("QX_SECRET_STORE", "file", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
