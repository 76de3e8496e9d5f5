// Linux entry of the game: parses the command line and runs the frame loop. Next:
// app::runLauncher (app/Launcher.h).
#include "app/Launcher.h"

#if defined(QX_SANITIZE)
extern "C" {
// The leak checker does not follow __tls_get_addr: walking the dynamic TLS blocks of the GL
// driver's libraries can crash its tracer at exit. What Mesa, the GL dispatch and SDL keep for
// the life of the process is not the game's leak.
const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
const char* __lsan_default_suppressions() {
    return "leak:libEGL\nleak:libEGL_mesa\nleak:libGLESv2\nleak:libGLESv1_CM\nleak:libGLdispatch\n"
           "leak:libgallium\nleak:swrast_dri\nleak:libLLVM\nleak:libglapi\nleak:libSDL2\nleak:libdbus\n"
           "leak:libX11\nleak:libxcb\nleak:libdrm\n";
}
}
#endif

int main(int argc, char** argv) { return app::runLauncher(argc, argv); }
