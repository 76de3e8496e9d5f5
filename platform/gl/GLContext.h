// OpenGL ES context layer: a context with a default framebuffer to draw into,
// made by the first backend of the table that can serve the request.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::gl {

enum class Api { ES1 = 1, ES2 = 2 };

struct ContextConfig {
    Api api = Api::ES2;
    int width = 480;
    int height = 320;
    int depthBits = 24;
    int stencilBits = 8;
    // A window is only made when asked for and a display exists.
    bool wantWindow = false;
    std::string title = "Quorvex";
    // Windows: how width x height meets the display's usable area (the window's decorations
    // included). Exact: as asked. Shrink: made smaller, its shape kept, when it does not fit.
    // Fill: the largest size of width:height's shape that fits.
    enum class Fit { Exact, Shrink, Fill };
    Fit fit = Fit::Exact;
    // Windows: the player may resize it, never below the minimum (when the display has room).
    bool resizable = false;
    int minWidth = 0;
    int minHeight = 0;
    // Windows: opened as a fullscreen window over the whole display.
    bool fullscreen = false;
};

class IGLContext {
public:
    virtual ~IGLContext() = default;
    virtual const char* backendName() const = 0;
    virtual Api api() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual bool isWindowed() const = 0;
    virtual bool makeCurrent() = 0;
    virtual void releaseCurrent() = 0;
    // Shows the back buffer; headless contexts just flush.
    virtual bool swapBuffers() = 0;
    virtual void* getProcAddress(const char* name) const = 0;
    // Reads the default framebuffer as tightly packed RGBA rows, bottom row first.
    virtual bool readPixels(std::vector<unsigned char>& rgba) = 0;

    // Windows: the system's video driver the window is on ("x11", "wayland"); empty otherwise.
    virtual const char* videoDriver() const { return ""; }
    // Windows: reads the drawable's size again after the window changed; true when it changed.
    virtual bool updateSize() { return false; }
    // Windows: a fullscreen window over the whole display, or back to the window; false when
    // the context has no window or the system refused.
    virtual bool setFullscreen(bool on) {
        (void)on;
        return false;
    }
    virtual bool isFullscreen() const { return false; }
    // Asks for a drawable of this size: a window is resized (not while fullscreen), a headless
    // surface made again at the size. False when the context cannot.
    virtual bool setSize(int width, int height) {
        (void)width;
        (void)height;
        return false;
    }
    // The size the window has (or had last) as a window, not fullscreen; the drawable's size for
    // contexts without one.
    virtual void windowedSize(int& width, int& height) const {
        width = this->width();
        height = this->height();
    }
};

// The SDL video drivers a window is tried on, in order: the one the environment names
// (SDL_VIDEODRIVER, when set), then each driver of the desktop session that SDL has (x11 with
// DISPLAY, wayland with WAYLAND_DISPLAY), in SDL's order, without repeating one. SDL's own choice
// is not asked for: where the session's drivers fail it settles on one that shows nothing on a
// desktop (offscreen, dummy); those are tried only when the environment names them.
std::vector<std::string> windowVideoDrivers(const std::string& named, bool x11Display, bool waylandDisplay,
                                            const std::vector<std::string>& available);

struct Backend {
    const char* name;
    std::unique_ptr<IGLContext> (*create)(const ContextConfig&, std::string& error);
    bool (*supported)(const ContextConfig&);
};

// Backends in preference order: the SDL window, then headless EGL.
const std::vector<Backend>& backends();

// Tries each supported backend in turn; on failure returns null and the reasons in error.
std::unique_ptr<IGLContext> createContext(const ContextConfig& config, std::string& error);

// Measurements only (the frame benchmark's fragment counts): headless contexts asked for OpenGL
// ES 2.0 are made as desktop OpenGL compatibility contexts on the same renderer, whose pipeline
// statistics queries count the shaded fragments an ES context cannot. The game's shaders need
// Mesa's force_glsl_version=130 there. Off by default.
void setHeadlessDesktopGL(bool on);
bool headlessDesktopGL();

// True when a display server seems reachable (DISPLAY or WAYLAND_DISPLAY set).
bool displayAvailable();

// Writes RGBA pixels (bottom row first, as GL reads them) as a PNG file.
bool writePNG(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);

} // namespace platform::gl
