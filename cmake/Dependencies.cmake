# Libraries from Debian's packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Boost REQUIRED)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(GLESV1 REQUIRED IMPORTED_TARGET glesv1_cm)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The system sound library SDL plays through: only its error lines are taken off the terminal.
pkg_check_modules(ALSA IMPORTED_TARGET alsa)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)
# glTF import of the content tool only.
find_package(TinyGLTF REQUIRED)

# The desktop's Secret Service for the remembered online password; without it a private file
# keeps it (platform/device/Secrets.h).
pkg_check_modules(LIBSECRET IMPORTED_TARGET libsecret-1)

pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
find_path(MPCDEC_INCLUDE_DIR mpc/mpcdec.h REQUIRED)
find_library(MPCDEC_LIBRARY mpcdec REQUIRED)

if(QX_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(QX_BENCH)
  find_package(benchmark REQUIRED)
endif()
