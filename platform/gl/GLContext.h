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
};

struct Backend {
    const char* name;
    std::unique_ptr<IGLContext> (*create)(const ContextConfig&, std::string& error);
    bool (*supported)(const ContextConfig&);
};

// Backends in preference order: the SDL window, then headless EGL.
const std::vector<Backend>& backends();

// Tries each supported backend in turn; on failure returns null and the reasons in error.
std::unique_ptr<IGLContext> createContext(const ContextConfig& config, std::string& error);

// True when a display server seems reachable (DISPLAY or WAYLAND_DISPLAY set).
bool displayAvailable();

// Writes RGBA pixels (bottom row first, as GL reads them) as a PNG file.
bool writePNG(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);

} // namespace platform::gl
