// The display layer: the screens the system drives, with their modes, the main screen first;
// connect and disconnect events; windows placed on a screen that present frames drawn into a
// framebuffer of the main context. Backends: "none" (only the main screen), "sdl" (SDL2's
// displays and a borderless window with a context sharing the main one), "offscreen" (one
// simulated external screen whose presented frames are read back and handed to a writer) and
// "scripted" (screens, modes and events set by tests or an input script).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::gl {
class IGLContext;
}

namespace platform::display {

// The notifications the layer posts on the default notification centre (no object).
inline constexpr const char* kScreenDidConnectNotification = "ScreenDidConnectNotification";
inline constexpr const char* kScreenDidDisconnectNotification = "ScreenDidDisconnectNotification";

struct Mode {
    int width = 0;
    int height = 0;
    bool operator==(const Mode&) const = default;
};

struct Screen {
    int id = 0;
    std::string name;
    bool main = false;
    std::vector<Mode> modes;
    int currentMode = -1; // index into modes; -1: none chosen
};

enum class ScreenEventKind { Connected, Disconnected };

struct ScreenEvent {
    ScreenEventKind kind = ScreenEventKind::Connected;
    int screenId = 0;
    bool operator==(const ScreenEvent&) const = default;
};

// A frame to show: the framebuffer it was drawn into (on the main context) and its colour texture.
struct PresentedFrame {
    unsigned framebuffer = 0;
    unsigned colourTexture = 0;
    int width = 0;
    int height = 0;
    // Reads the frame back as RGBA rows, bottom row first (on the main context).
    std::function<bool(std::vector<unsigned char>&)> readPixels;
};

class IWindow {
public:
    virtual ~IWindow() = default;
    // -1: on no screen.
    virtual void setScreen(int screenId) = 0;
    virtual int screen() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual bool hidden() const = 0;
    // Shows the frame on the window's screen; false when nothing could be shown.
    virtual bool present(const PresentedFrame& frame) = 0;
    virtual int presentCount() const = 0;
};

class IDisplayBackend {
public:
    virtual ~IDisplayBackend() = default;
    virtual const char* name() const = 0;
    // The screens now attached, the main screen first.
    virtual std::vector<Screen> screens() const = 0;
    // Makes the mode the screen's current one; false for an unknown screen or mode.
    virtual bool setCurrentMode(int screenId, int modeIndex) = 0;
    // The next connect or disconnect event; false when none waits.
    virtual bool pollEvent(ScreenEvent& out) = 0;
    // A window of the size (points = pixels here), hidden and on no screen.
    virtual std::unique_ptr<IWindow> createWindow(int width, int height, std::string& error) = 0;
    // The start of a running frame (scripted events fall due).
    virtual void beginFrame(int64_t frame) { (void)frame; }
    // Scripted connect or disconnect of the external screen (input script lines); false when
    // the backend has no scripted screens.
    virtual bool scriptEvent(ScreenEventKind kind) { (void)kind; return false; }
};

// Only the main screen, of the given size; no events; windows present nothing.
std::unique_ptr<IDisplayBackend> createNoneBackend(int mainWidth, int mainHeight);

// Screens, modes and events as a test or script sets them. The main screen is id 0.
class ScriptedDisplays : public IDisplayBackend {
public:
    ScriptedDisplays(int mainWidth, int mainHeight);
    const char* name() const override { return m_name; }
    void setName(const char* name) { m_name = name; }
    std::vector<Screen> screens() const override;
    bool setCurrentMode(int screenId, int modeIndex) override;
    bool pollEvent(ScreenEvent& out) override;
    std::unique_ptr<IWindow> createWindow(int width, int height, std::string& error) override;
    void beginFrame(int64_t frame) override;
    bool scriptEvent(ScreenEventKind kind) override;

    // Declares a screen (not attached yet) and returns its id.
    int addScreen(const std::string& name, std::vector<Mode> modes);
    // Attaches or detaches a declared screen now, queueing its event (unless quiet).
    bool connect(int screenId, bool queueEvent = true);
    bool disconnect(int screenId, bool queueEvent = true);
    // The same at the start of a frame.
    void scheduleConnect(int64_t frame, int screenId);
    void scheduleDisconnect(int64_t frame, int screenId);
    // The screen scriptEvent connects and disconnects: the first declared one unless set.
    void setScriptedScreen(int screenId) { m_scriptedScreen = screenId; }
    // What windows show: called with each presented frame (the offscreen backend reads it back).
    void setPresenter(std::function<bool(const PresentedFrame&)> presenter) { m_presenter = std::move(presenter); }
    const Screen* findScreen(int screenId) const;

private:
    struct Declared {
        Screen screen;
        bool attached = false;
    };
    struct Scheduled {
        int64_t frame;
        bool connect;
        int screenId;
    };
    std::vector<Declared> m_screens; // the main screen first, then in declaration order
    std::deque<ScreenEvent> m_events;
    std::vector<Scheduled> m_scheduled;
    std::function<bool(const PresentedFrame&)> m_presenter;
    int m_scriptedScreen = -1;
    const char* m_name = "scripted";
};

// A writer of the frames an offscreen screen shows: its size and RGBA rows, bottom row first.
using FrameWriter = std::function<void(int width, int height, const std::vector<unsigned char>& rgba)>;

// One simulated external screen "offscreen", attached from the start, with the given modes
// (one mode: 1280 x 720 unless given). Each presented frame is read back from its framebuffer
// on the current context and handed to the writer.
std::unique_ptr<ScriptedDisplays> createOffscreenBackend(int mainWidth, int mainHeight, std::vector<Mode> modes,
                                                         FrameWriter writer);

// SDL2's displays: display 0 is the main screen; SDL's display events become connect and
// disconnect events. The window is a borderless SDL window on its display whose OpenGL ES
// context shares objects with mainContext (which must be an SDL window's, current when windows
// are made). Null with the reason when SDL's video cannot start.
std::unique_ptr<IDisplayBackend> createSdlBackend(gl::IGLContext* mainContext, std::string& error);

// Maps one SDL display event (type, display event kind, display index) to a layer event; false
// for the events the layer ignores.
bool mapSdlDisplayEvent(uint32_t type, uint8_t displayEvent, uint32_t displayIndex, ScreenEvent& out);

// Parses an --external-display value: "none", "window", "offscreen" or "offscreen:WxH"
// (sides 1 to 8192). False with a reason.
struct ExternalDisplayOption {
    std::string kind = "none";
    Mode mode{1280, 720};
};
bool parseExternalDisplayOption(const std::string& text, ExternalDisplayOption& out, std::string& error);

// The process's display backend ("none" for a 480 x 320 main screen until one is set).
void setDisplayBackend(std::shared_ptr<IDisplayBackend> backend);
IDisplayBackend& displayBackend();
std::shared_ptr<IDisplayBackend> sharedDisplayBackend();
// Starts a running frame on the backend, then drains its events, posting the screen
// notifications on the default notification centre; returns the events handled.
int pumpDisplayEvents(int64_t frame);

} // namespace platform::display
