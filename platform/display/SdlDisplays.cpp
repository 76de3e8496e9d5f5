// SDL2's displays and the external window. Display events are taken by an event watch, so they
// reach the layer whoever drains SDL's queue (the input source does).
// Implements: screens with their distinct mode sizes, the chosen mode per screen (the window
// takes its size; the desktop's mode is left as it is), connect and disconnect events, a
// borderless window on a display with an OpenGL ES 2.0 context sharing the main one, which shows
// the external colour texture and swaps. Does not implement: OpenGL ES 1.1 windows.
#include "platform/display/Display.h"
#include "platform/gl/GLContext.h"
#include "platform/input/InputSource.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <map>

namespace platform::display {

// Leaves out untouched when it returns false, which covers other event types and display events
// such as a change of orientation. The screen id is SDL's display index, the same numbering that
// screens uses.
bool mapSdlDisplayEvent(uint32_t type, uint8_t displayEvent, uint32_t displayIndex, ScreenEvent& out) {
    if (type != SDL_DISPLAYEVENT) return false;
    if (displayEvent == SDL_DISPLAYEVENT_CONNECTED)
        out.kind = ScreenEventKind::Connected;
    else if (displayEvent == SDL_DISPLAYEVENT_DISCONNECTED)
        out.kind = ScreenEventKind::Disconnected;
    else
        return false;
    out.screenId = static_cast<int>(displayIndex);
    return true;
}

namespace {

namespace sdl_displays {
// The position doubles as the texture coordinate: -1 maps to 0 and 1 maps to 1. The window's
// bottom left corner therefore samples the texture's first row, which is the bottom row of a
// framebuffer texture, and no flip is needed.
const char* kVertexShader = "attribute vec2 p; varying vec2 t;\n"
                            "void main() { t = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n";
// Alpha is forced to 1, so parts of the texture that are transparent still come out opaque in the
// window.
const char* kFragmentShader = "precision mediump float; varying vec2 t; uniform sampler2D s;\n"
                              "void main() { gl_FragColor = vec4(texture2D(s, t).rgb, 1.0); }\n";
} // namespace sdl_displays

GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

class SdlDisplays;

// Owns the SDL window and its GL context and destroys both; the backend and the main context are
// only borrowed and must outlive it. It starts hidden and on no screen, matching the hidden window
// that createWindow makes. Whatever makes this window's context current hands the main one back
// before returning, because the rest of the program draws there.
class SdlWindow final : public IWindow {
public:
    SdlWindow(SdlDisplays& owner, SDL_Window* window, SDL_GLContext context, gl::IGLContext* main)
        : m_owner(owner), m_window(window), m_context(context), m_main(main) {
        platform::input::ignoreWindowEvents(SDL_GetWindowID(window), true);
    }
    ~SdlWindow() override {
        // Done while the window still exists, since its id is looked up from it.
        platform::input::ignoreWindowEvents(SDL_GetWindowID(m_window), false);
        // The program needs its context current to be deleted, so it goes first, then the context,
        // then the window the context was made for.
        if (m_program && SDL_GL_MakeCurrent(m_window, m_context) == 0) glDeleteProgram(m_program);
        SDL_GL_DeleteContext(m_context);
        SDL_DestroyWindow(m_window);
        if (m_main) m_main->makeCurrent();
    }
    void setScreen(int screenId) override;
    int screen() const override { return m_screen; }
    void setHidden(bool hidden) override {
        m_hidden = hidden;
        if (hidden) SDL_HideWindow(m_window);
        else SDL_ShowWindow(m_window);
    }
    bool hidden() const override { return m_hidden; }
    bool present(const PresentedFrame& frame) override {
        // These cases return before any context switch, so the main context is not disturbed.
        if (m_hidden || m_screen < 0 || !frame.colourTexture) return false;
        if (SDL_GL_MakeCurrent(m_window, m_context) != 0) return false;
        const bool ok = draw(frame.colourTexture);
        // A frame that failed to draw is neither shown nor counted.
        if (ok) {
            SDL_GL_SwapWindow(m_window);
            ++m_presents;
        }
        // Runs whether or not the drawing worked.
        if (m_main) m_main->makeCurrent();
        return ok;
    }
    int presentCount() const override { return m_presents; }

private:
    // Expects the window's own context to be current. The program is built on the first call and
    // kept; if linking fails m_program goes back to 0, so the next frame tries again.
    bool draw(GLuint texture) {
        if (!m_program) {
            const GLuint vs = compile(GL_VERTEX_SHADER, sdl_displays::kVertexShader);
            const GLuint fs = compile(GL_FRAGMENT_SHADER, sdl_displays::kFragmentShader);
            if (!vs || !fs) return false;
            m_program = glCreateProgram();
            glAttachShader(m_program, vs);
            glAttachShader(m_program, fs);
            glBindAttribLocation(m_program, 0, "p");
            glLinkProgram(m_program);
            glDeleteShader(vs);
            glDeleteShader(fs);
            GLint linked = 0;
            glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
            if (!linked) {
                glDeleteProgram(m_program);
                m_program = 0;
                return false;
            }
        }
        int w = 0, h = 0;
        // The drawable size is in pixels and can differ from the window size on high-density
        // displays. Asking for it each time also follows a size change made by setScreen.
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        static const GLfloat quad[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
        glViewport(0, 0, w, h);
        // Nothing is saved or restored here: contexts that share objects still have separate
        // state, so these settings do not reach the main context.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(m_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(glGetUniformLocation(m_program, "s"), 0);
        // quad is in client memory, which is read only while no array buffer is bound.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        return glGetError() == GL_NO_ERROR;
    }

    SdlDisplays& m_owner;
    SDL_Window* m_window;
    SDL_GLContext m_context;
    gl::IGLContext* m_main;
    GLuint m_program = 0;
    // Negative means no screen, and present then refuses to draw.
    int m_screen = -1;
    bool m_hidden = true;
    int m_presents = 0;
};

// Answers queries from SDL's current state and keeps only two things itself: the events waiting
// for pollEvent and the mode chosen for each screen. Windows made here read the chosen mode back
// through chosenMode.
class SdlDisplays final : public IDisplayBackend {
public:
    explicit SdlDisplays(gl::IGLContext* main) : m_main(main) {}
    ~SdlDisplays() override {
        // SDL holds a pointer to this object for the watch, so the watch has to go before the
        // members it writes to. The two flags record how far start got, and only that much is
        // undone.
        if (m_watching) SDL_DelEventWatch(&SdlDisplays::watch, this);
        // SDL counts subsystem starts, so video keeps running for other code that started it too.
        if (m_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool start(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("sdl: ") + SDL_GetError();
            return false;
        }
        m_started = true;
        SDL_AddEventWatch(&SdlDisplays::watch, this);
        m_watching = true;
        return true;
    }

    const char* name() const override { return "sdl"; }

    std::vector<Screen> screens() const override {
        std::vector<Screen> out;
        const int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i) {
            Screen s;
            s.id = i;
            const char* name = SDL_GetDisplayName(i);
            s.name = name ? name : "";
            s.main = i == 0;
            s.modes = modesOf(i);
            // A recorded choice wins while it still fits the list. Otherwise the display's current
            // mode is matched by size, and with no match currentMode keeps its default.
            auto chosen = m_chosen.find(i);
            if (chosen != m_chosen.end() && chosen->second < static_cast<int>(s.modes.size())) {
                s.currentMode = chosen->second;
            } else {
                SDL_DisplayMode current;
                if (SDL_GetCurrentDisplayMode(i, &current) == 0)
                    for (std::size_t m = 0; m < s.modes.size(); ++m)
                        if (s.modes[m] == Mode{current.w, current.h}) s.currentMode = static_cast<int>(m);
            }
            out.push_back(std::move(s));
        }
        return out;
    }

    // Only records the choice. A window takes the new size the next time setScreen is called on
    // it.
    bool setCurrentMode(int screenId, int modeIndex) override {
        if (screenId < 0 || screenId >= SDL_GetNumVideoDisplays()) return false;
        if (modeIndex < 0 || modeIndex >= static_cast<int>(modesOf(screenId).size())) return false;
        m_chosen[screenId] = modeIndex;
        return true;
    }

    bool pollEvent(ScreenEvent& out) override {
        if (m_events.empty()) return false;
        out = m_events.front();
        m_events.pop_front();
        return true;
    }

    std::unique_ptr<IWindow> createWindow(int width, int height, std::string& error) override {
        // Sharing below relies on SDL's notion of the current context, so the main context has to
        // be one that SDL made.
        if (!m_main || std::string(m_main->backendName()) != "sdl_window") {
            error = "the external window needs the game in an SDL window";
            return nullptr;
        }
        if (m_main->api() != gl::Api::ES2) {
            error = "the external window needs OpenGL ES 2.0";
            return nullptr;
        }
        // Sizes below 1 are raised to 1. The window stays hidden, and its place is settled later
        // by setScreen.
        SDL_Window* window = SDL_CreateWindow("Quorvex external", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                              std::max(width, 1), std::max(height, 1),
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS |
                                                  SDL_WINDOW_SKIP_TASKBAR);
        if (!window) {
            error = std::string("sdl: window: ") + SDL_GetError();
            return nullptr;
        }
        // Objects (the colour texture among them) are shared with the context current now.
        m_main->makeCurrent();
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        SDL_GLContext context = SDL_GL_CreateContext(window);
        // The attribute applies to each context created afterwards, so it is switched off again
        // whether or not this one succeeded.
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        if (!context) {
            // The message is copied before the clean-up calls, which could replace it.
            error = std::string("sdl: context: ") + SDL_GetError();
            SDL_DestroyWindow(window);
            m_main->makeCurrent();
            return nullptr;
        }
        // Creating a context also makes it current, so the main one has to be put back.
        m_main->makeCurrent();
        return std::make_unique<SdlWindow>(*this, window, context, m_main);
    }

    // The size of the screen's chosen mode (0 x 0 when none was chosen).
    Mode chosenMode(int screenId) const {
        auto it = m_chosen.find(screenId);
        if (it == m_chosen.end()) return {};
        const std::vector<Mode> modes = modesOf(screenId);
        // The index is checked again because the display's list may have become shorter since the
        // choice was made.
        return it->second < static_cast<int>(modes.size()) ? modes[it->second] : Mode{};
    }

private:
    // SDL calls this as an event is added to its queue, and ignores the return value of a watch.
    static int SDLCALL watch(void* self, SDL_Event* event) {
        ScreenEvent e;
        if (event && mapSdlDisplayEvent(event->type, event->display.event, event->display.display, e)) {
            auto* displays = static_cast<SdlDisplays*>(self);
            displays->m_events.push_back(e);
            // Forgets the choice, so a display that later connects under the same index does not
            // inherit it.
            if (e.kind == ScreenEventKind::Disconnected) displays->m_chosen.erase(e.screenId);
        }
        return 0;
    }

    // Keeps the first entry of each size in SDL's order. 1920 x 1080 at 60 Hz, 1920 x 1080 at 50
    // Hz and 1280 x 720 at 60 Hz give two modes, and index 1 is 1280 x 720. When SDL reports an
    // error its count is negative and the list stays empty.
    static std::vector<Mode> modesOf(int display) {
        std::vector<Mode> modes;
        const int count = SDL_GetNumDisplayModes(display);
        for (int m = 0; m < count; ++m) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(display, m, &mode) != 0) continue;
            const Mode size{mode.w, mode.h};
            // One entry per size: refresh rates and pixel formats are not modes of their own here.
            if (std::find(modes.begin(), modes.end(), size) == modes.end()) modes.push_back(size);
        }
        return modes;
    }

    gl::IGLContext* m_main;
    bool m_started = false;
    bool m_watching = false;
    std::deque<ScreenEvent> m_events;
    // Maps a screen id to an index into the list from modesOf, which is not SDL's own mode index.
    std::map<int, int> m_chosen;
};

// The id is stored even if the display's bounds cannot be read; the window then keeps its size and
// place. With no chosen mode only the position changes. A display to the right of one 1920 wide
// typically starts at x 1920, and the window's top left corner goes there.
void SdlWindow::setScreen(int screenId) {
    m_screen = screenId;
    if (screenId < 0) return;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(screenId, &bounds) != 0) return;
    const Mode mode = m_owner.chosenMode(screenId);
    if (mode.width > 0 && mode.height > 0) SDL_SetWindowSize(m_window, mode.width, mode.height);
    SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
}

} // namespace

// If start fails, the half-started backend is destroyed on return and its destructor undoes what
// was done. The backend keeps mainContext without owning it; a null one still lists screens, but
// createWindow refuses it.
std::unique_ptr<IDisplayBackend> createSdlBackend(gl::IGLContext* mainContext, std::string& error) {
    auto backend = std::make_unique<SdlDisplays>(mainContext);
    if (!backend->start(error)) return nullptr;
    return backend;
}

} // namespace platform::display
