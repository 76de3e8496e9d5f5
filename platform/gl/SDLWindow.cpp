// OpenGL ES in an SDL2 window.
// Implements: a window with an ES 1.1 or ES 2.0 context, sized against the display's usable area
// with its decorations, resizable by the player above a minimum, a desktop fullscreen window and
// back, swap, pixel read-back; the first video driver of the session that opens one.
// Does not implement: multiple windows, exclusive fullscreen video modes.
#include "platform/gl/GLContext.h"
#include "platform/gl/Backends.h"

#include "platform/display/WindowLayout.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform::gl {
namespace {

class SDLWindowContext final : public IGLContext {
public:
    ~SDLWindowContext() override { close(); }

    // Opens the window on the first video driver that gives one with a context: the one the
    // environment names, then those of the desktop session.
    bool init(const ContextConfig& cfg, std::string& error) {
        m_api = cfg.api;
        const char* named = SDL_getenv("SDL_VIDEODRIVER");
        std::vector<std::string> available;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
            if (const char* name = SDL_GetVideoDriver(i)) available.emplace_back(name);
        const char* x11 = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        for (const std::string& driver :
             windowVideoDrivers(named ? named : "", x11 && *x11, wayland && *wayland, available)) {
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
            std::string failure;
            if (open(cfg, failure)) {
                keepDriverLibrariesLoaded();
                m_videoDriver = driver;
                return true;
            }
            error += "sdl " + driver + ": " + failure + "; ";
            close();
        }
        // A later window of this run starts from SDL's own choice again.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return false;
    }

    bool updateSize() override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        if (!isFullscreen()) SDL_GetWindowSize(m_window, &m_windowedWidth, &m_windowedHeight);
        if (w == m_width && h == m_height) return false;
        m_width = w;
        m_height = h;
        return true;
    }

    bool setFullscreen(bool on) override {
        if (on == isFullscreen()) return true;
        if (on) SDL_GetWindowSize(m_window, &m_windowedWidth, &m_windowedHeight);
        return SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    }

    bool setSize(int width, int height) override {
        if (width <= 0 || height <= 0 || isFullscreen()) return false;
        SDL_SetWindowSize(m_window, width, height);
        return true;
    }

    bool isFullscreen() const override { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0; }

    void windowedSize(int& width, int& height) const override {
        width = m_windowedWidth;
        height = m_windowedHeight;
    }

    const char* backendName() const override { return "sdl_window"; }
    const char* videoDriver() const override { return m_videoDriver.c_str(); }
    Api api() const override { return m_api; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    bool isWindowed() const override { return true; }
    bool makeCurrent() override { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }
    void releaseCurrent() override { SDL_GL_MakeCurrent(m_window, nullptr); }
    bool swapBuffers() override {
        SDL_GL_SwapWindow(m_window);
        return true;
    }
    void* getProcAddress(const char* name) const override { return SDL_GL_GetProcAddress(name); }
    bool readPixels(std::vector<unsigned char>& rgba) override { return readDefaultFramebuffer(m_width, m_height, rgba); }

private:
    // One attempt on the video driver SDL's hint names: the window, placed and shown, and its
    // context. On failure the reason is in error; close() takes away what was made.
    bool open(const ContextConfig& cfg, std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return false;
        }
        m_initialised = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, cfg.api == Api::ES1 ? 1 : 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, cfg.api == Api::ES1 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, cfg.depthBits);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, cfg.stencilBits);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | (cfg.resizable ? SDL_WINDOW_RESIZABLE : 0);
        m_window = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(cfg.width, 1), std::max(cfg.height, 1), flags);
        if (!m_window) {
            error = std::string("window: ") + SDL_GetError();
            return false;
        }
        // The context before the window shows: a driver that cannot make one is left before a
        // window flashes up.
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context) {
            error = std::string("context: ") + SDL_GetError();
            return false;
        }
        // Before it shows, the window manager may not have told the decorations yet: the window
        // is placed with what is known, and placed again once shown if its frame then sticks out.
        place(cfg);
        SDL_ShowWindow(m_window);
        SDL_PumpEvents();
        if (bordersChanged()) place(cfg);
        SDL_GetWindowSize(m_window, &m_windowedWidth, &m_windowedHeight);
        // Fullscreen not granted leaves the window: the run goes on in it.
        if (cfg.fullscreen) SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_GL_MakeCurrent(m_window, m_context);
        SDL_GL_GetDrawableSize(m_window, &m_width, &m_height);
        SDL_GL_SetSwapInterval(0);
        return true;
    }

    void close() {
        if (m_context) SDL_GL_DeleteContext(m_context);
        if (m_window) SDL_DestroyWindow(m_window);
        if (m_initialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_context = nullptr;
        m_window = nullptr;
        m_initialised = false;
        m_borders = {};
        m_bordersTopLeft = {};
    }

    // The decorations' extra width and height as the window manager reports them (0 when unknown).
    display::Size decorations() {
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0) return {};
        m_borders = {left + right, top + bottom};
        m_bordersTopLeft = {left, top};
        return m_borders;
    }

    bool bordersChanged() {
        const display::Size before = m_borders;
        return !(decorations() == before);
    }

    // Sizes the window for the display it is on and centres it in the usable area.
    void place(const ContextConfig& cfg) {
        const int index = std::max(0, SDL_GetWindowDisplayIndex(m_window));
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(index, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
        const display::Size borders = decorations();
        const display::Size area{usable.w, usable.h};
        // The minimum applies while the display has room for it.
        display::Size minimum{std::min(cfg.minWidth, usable.w - borders.width), std::min(cfg.minHeight, usable.h - borders.height)};
        minimum = {std::max(minimum.width, 1), std::max(minimum.height, 1)};
        display::Size size{std::max(cfg.width, 1), std::max(cfg.height, 1)};
        if (cfg.fit == ContextConfig::Fit::Fill)
            size = display::largestWindowOfShape(size, area, borders, minimum);
        else if (cfg.fit == ContextConfig::Fit::Shrink)
            size = display::fitWindowToArea(size, area, borders, minimum);
        if (cfg.resizable && cfg.minWidth > 0 && cfg.minHeight > 0)
            SDL_SetWindowMinimumSize(m_window, minimum.width, minimum.height);
        SDL_SetWindowSize(m_window, size.width, size.height);
        const int x = usable.x + std::max(0, (usable.w - size.width - borders.width) / 2) + m_bordersTopLeft.width;
        const int y = usable.y + std::max(0, (usable.h - size.height - borders.height) / 2) + m_bordersTopLeft.height;
        SDL_SetWindowPosition(m_window, x, y);
    }

    Api m_api = Api::ES2;
    int m_width = 0, m_height = 0;
    int m_windowedWidth = 0, m_windowedHeight = 0;
    display::Size m_borders;
    // Left and top decorations (as a size: width the left, height the top).
    display::Size m_bordersTopLeft;
    bool m_initialised = false;
    std::string m_videoDriver;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
};

} // namespace

std::unique_ptr<IGLContext> createSDLWindow(const ContextConfig& cfg, std::string& error) {
    auto ctx = std::make_unique<SDLWindowContext>();
    if (!ctx->init(cfg, error)) return nullptr;
    return ctx;
}

} // namespace platform::gl
