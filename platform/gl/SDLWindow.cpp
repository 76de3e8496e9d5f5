// OpenGL ES in an SDL2 window.
// Implements: a window with an ES 1.1 or ES 2.0 context, swap, pixel read-back.
// Does not implement: resizing after creation, multiple windows.
#include "platform/gl/GLContext.h"
#include "platform/gl/Backends.h"

#include <SDL2/SDL.h>

namespace platform::gl {
namespace {

class SDLWindowContext final : public IGLContext {
public:
    ~SDLWindowContext() override {
        if (m_context) SDL_GL_DeleteContext(m_context);
        if (m_window) SDL_DestroyWindow(m_window);
        if (m_initialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool init(const ContextConfig& cfg, std::string& error) {
        m_api = cfg.api;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error += std::string("sdl: ") + SDL_GetError() + "; ";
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
        m_window = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg.width,
                                    cfg.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!m_window) {
            error += std::string("sdl: window: ") + SDL_GetError() + "; ";
            return false;
        }
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context) {
            error += std::string("sdl: context: ") + SDL_GetError() + "; ";
            return false;
        }
        SDL_GL_GetDrawableSize(m_window, &m_width, &m_height);
        SDL_GL_SetSwapInterval(0);
        return true;
    }

    const char* backendName() const override { return "sdl_window"; }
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
    Api m_api = Api::ES2;
    int m_width = 0, m_height = 0;
    bool m_initialised = false;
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
