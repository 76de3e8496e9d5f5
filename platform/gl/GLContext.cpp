/*
 * Chooses a backend for a requested context by walking a fixed table in order until one succeeds.
 * It also holds what the backends share: the display check, the order of video drivers, the
 * desktop GL switch read when a headless context is made, and the pinning of driver libraries.
 * Writing pixels to a PNG stands apart from these.
 */
#include "platform/gl/GLContext.h"
#include "platform/gl/Backends.h"

#include <dlfcn.h>
#include <link.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::gl {

// Walks the objects loaded in the process and matches their names by substring.
void keepDriverLibrariesLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            for (const char* part : {"_dri", "gallium", "libEGL_mesa", "libGLX_mesa", "libglapi", "libX11", "libxcb"})
                if (name.find(part) != std::string::npos) {
                    // RTLD_NOLOAD loads nothing new, and RTLD_NODELETE marks the resident library
                    // to stay mapped; the handle itself is not needed.
                    dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            // Zero tells dl_iterate_phdr to go on to the next object.
            return 0;
        },
        nullptr);
}

bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable set to an empty string counts as unset.
    return (x && *x) || (w && *w);
}

std::vector<std::string> windowVideoDrivers(const std::string& named, bool x11Display, bool waylandDisplay,
                                            const std::vector<std::string>& available) {
    std::vector<std::string> out;
    // The named driver goes first even if it is not in the available list.
    if (!named.empty()) out.push_back(named);
    for (const std::string& driver : available) {
        const bool session = (driver == "x11" && x11Display) || (driver == "wayland" && waylandDisplay);
        if (session && std::find(out.begin(), out.end(), driver) == out.end()) out.push_back(driver);
    }
    return out;
}

const std::vector<Backend>& backends() {
    // The headless entry accepts every config, so a window request that fails still ends in a
    // headless attempt.
    static const std::vector<Backend> table = {
        {"sdl_window", &createSDLWindow, [](const ContextConfig& c) { return c.wantWindow && displayAvailable(); }},
        {"egl_headless", &createEGLHeadless, [](const ContextConfig&) { return true; }},
    };
    return table;
}

namespace {
// Read when a headless context is initialised, so changing it does not affect existing contexts.
bool s_headlessDesktopGL = false;
}

void setHeadlessDesktopGL(bool on) { s_headlessDesktopGL = on; }
bool headlessDesktopGL() { return s_headlessDesktopGL; }

std::unique_ptr<IGLContext> createContext(const ContextConfig& config, std::string& error) {
    for (const Backend& b : backends()) {
        if (!b.supported(config)) continue;
        // The error text can be non-empty on success, when an earlier backend failed first.
        if (auto ctx = b.create(config, error)) return ctx;
    }
    return nullptr;
}

bool writePNG(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in any later png call
    // lands in this cleanup. The jump buffer is touched only once both structs exist.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A headless run writes many frames: one row filter and zlib's fastest level take a fraction
    // of the default's time (all five filters tried on every row, level 6) for the same pixels.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    // PNG stores the top row first while the pixels start at the bottom: height 3 writes rows 2,
    // 1, 0.
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a write that fails this late still gives false.
    return std::fclose(f) == 0;
}

} // namespace platform::gl
