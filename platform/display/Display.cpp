/*
 * Keeps one process-wide display backend and supplies those that need no real display: a fixed
 * main screen, and a scripted set of screens that also serves as the offscreen one. Attaching or
 * detaching a scripted screen changes its state at once and may queue an event; pumpDisplayEvents
 * starts the frame, so scheduled changes fall due, then turns the queued events into
 * notifications. Windows hold only a screen id, a hidden flag and a count, and pass each frame to
 * a presenter function.
 */
#include "platform/display/Display.h"

#include "platform/notify/NotificationCenter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform::display {
namespace {

// A window that only records where it is; what it shows goes to the presenter (if any).
class RecordedWindow final : public IWindow {
public:
    explicit RecordedWindow(std::function<bool(const PresentedFrame&)> presenter)
        : m_presenter(std::move(presenter)) {}
    void setScreen(int screenId) override { m_screen = screenId; }
    int screen() const override { return m_screen; }
    void setHidden(bool hidden) override { m_hidden = hidden; }
    bool hidden() const override { return m_hidden; }
    bool present(const PresentedFrame& frame) override {
        // A new window is hidden and on screen -1, so it needs both setScreen and setHidden(false)
        // before frames get through. Refused frames are not counted.
        if (m_hidden || m_screen < 0) return false;
        ++m_presents;
        // The count above has already gone up, so it includes frames the presenter turns down.
        return m_presenter ? m_presenter(frame) : true;
    }
    int presentCount() const override { return m_presents; }

private:
    std::function<bool(const PresentedFrame&)> m_presenter;
    int m_screen = -1;
    bool m_hidden = true;
    int m_presents = 0;
};

class NoneBackend final : public IDisplayBackend {
public:
    NoneBackend(int w, int h) {
        m_main.id = 0;
        m_main.name = "main";
        m_main.main = true;
        m_main.modes = {{w, h}};
        m_main.currentMode = 0;
    }
    const char* name() const override { return "none"; }
    std::vector<Screen> screens() const override { return {m_main}; }
    // The one screen has one mode, so only the pair 0, 0 names something.
    bool setCurrentMode(int screenId, int modeIndex) override { return screenId == 0 && modeIndex == 0; }
    bool pollEvent(ScreenEvent&) override { return false; }
    std::unique_ptr<IWindow> createWindow(int, int, std::string&) override {
        // Nothing to show on: the window never reaches a screen.
        return std::make_unique<RecordedWindow>([](const PresentedFrame&) { return false; });
    }

private:
    Screen m_main;
};

std::shared_ptr<IDisplayBackend>& backendSlot() {
    static std::shared_ptr<IDisplayBackend> slot;
    return slot;
}

// At most four digits keeps atoi far from overflow. "0720" passes as 720; "0" and "9000" fail the
// range, though out has been written by then.
bool parseSide(const std::string& text, int& out) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::atoi(text.c_str());
    return out >= 1 && out <= 8192;
}

} // namespace

std::unique_ptr<IDisplayBackend> createNoneBackend(int mainWidth, int mainHeight) {
    return std::make_unique<NoneBackend>(mainWidth, mainHeight);
}

// The main screen goes in first and attached. connect and disconnect skip it, so it stays at the
// head of screens(), and addScreen can rely on a non-empty list.
ScriptedDisplays::ScriptedDisplays(int mainWidth, int mainHeight) {
    Declared main;
    main.screen.id = 0;
    main.screen.name = "main";
    main.screen.main = true;
    main.screen.modes = {{mainWidth, mainHeight}};
    main.screen.currentMode = 0;
    main.attached = true;
    m_screens.push_back(main);
}

std::vector<Screen> ScriptedDisplays::screens() const {
    std::vector<Screen> out;
    for (const Declared& d : m_screens)
        if (d.attached) out.push_back(d.screen);
    return out;
}

// Finds detached screens too, unlike screens(). The pointer goes into m_screens, so a later
// addScreen may leave it dangling.
const Screen* ScriptedDisplays::findScreen(int screenId) const {
    for (const Declared& d : m_screens)
        if (d.screen.id == screenId) return &d.screen;
    return nullptr;
}

bool ScriptedDisplays::setCurrentMode(int screenId, int modeIndex) {
    for (Declared& d : m_screens) {
        if (d.screen.id != screenId || !d.attached) continue;
        if (modeIndex < 0 || modeIndex >= static_cast<int>(d.screen.modes.size())) return false;
        d.screen.currentMode = modeIndex;
        return true;
    }
    return false;
}

bool ScriptedDisplays::pollEvent(ScreenEvent& out) {
    if (m_events.empty()) return false;
    out = m_events.front();
    m_events.pop_front();
    return true;
}

std::unique_ptr<IWindow> ScriptedDisplays::createWindow(int, int, std::string&) {
    // The presenter is looked up at each frame, so setPresenter also affects windows already made.
    // The lambda holds this: the backend must outlive its windows.
    return std::make_unique<RecordedWindow>([this](const PresentedFrame& f) { return m_presenter ? m_presenter(f) : true; });
}

int ScriptedDisplays::addScreen(const std::string& name, std::vector<Mode> modes) {
    Declared d;
    // Ids follow declaration order: the main screen is 0, the first added 1, the next 2.
    d.screen.id = m_screens.back().screen.id + 1;
    d.screen.name = name;
    d.screen.modes = std::move(modes);
    m_screens.push_back(d);
    if (m_scriptedScreen < 0) m_scriptedScreen = d.screen.id;
    return d.screen.id;
}

bool ScriptedDisplays::connect(int screenId, bool queueEvent) {
    for (Declared& d : m_screens) {
        if (d.screen.id != screenId || d.screen.main) continue;
        // Connecting twice is refused before anything is queued, so a repeat produces no second
        // event.
        if (d.attached) return false;
        d.attached = true;
        if (queueEvent) m_events.push_back({ScreenEventKind::Connected, screenId});
        return true;
    }
    return false;
}

bool ScriptedDisplays::disconnect(int screenId, bool queueEvent) {
    for (Declared& d : m_screens) {
        if (d.screen.id != screenId || d.screen.main) continue;
        if (!d.attached) return false;
        d.attached = false;
        // The chosen mode is forgotten, so a screen that comes back has none until setCurrentMode
        // is called.
        d.screen.currentMode = -1;
        if (queueEvent) m_events.push_back({ScreenEventKind::Disconnected, screenId});
        return true;
    }
    return false;
}

void ScriptedDisplays::scheduleConnect(int64_t frame, int screenId) { m_scheduled.push_back({frame, true, screenId}); }
void ScriptedDisplays::scheduleDisconnect(int64_t frame, int screenId) {
    m_scheduled.push_back({frame, false, screenId});
}

void ScriptedDisplays::beginFrame(int64_t frame) {
    // Due entries in the order they were scheduled.
    std::vector<Scheduled> due;
    std::vector<Scheduled> later;
    // Entries for frames already passed count as due, so skipped frame numbers lose nothing: with
    // a connect at 3 and a disconnect at 5, beginFrame(5) runs both, in the order they were
    // scheduled.
    for (const Scheduled& s : m_scheduled) (s.frame <= frame ? due : later).push_back(s);
    m_scheduled = std::move(later);
    for (const Scheduled& s : due) {
        if (s.connect)
            connect(s.screenId);
        else
            disconnect(s.screenId);
    }
}

// True means a scripted screen exists, not that its state changed: connecting an attached one
// still gives true.
bool ScriptedDisplays::scriptEvent(ScreenEventKind kind) {
    if (m_scriptedScreen < 0) return false;
    if (kind == ScreenEventKind::Connected) connect(m_scriptedScreen);
    else disconnect(m_scriptedScreen);
    return true;
}

std::unique_ptr<ScriptedDisplays> createOffscreenBackend(int mainWidth, int mainHeight, std::vector<Mode> modes,
                                                         FrameWriter writer) {
    auto backend = std::make_unique<ScriptedDisplays>(mainWidth, mainHeight);
    backend->setName("offscreen");
    if (modes.empty()) modes = {{1280, 720}};
    const int id = backend->addScreen("offscreen", std::move(modes));
    // Quiet: the screen is there from the start, so no connect notification will announce it; look
    // for it in screens().
    backend->connect(id, false);
    backend->setPresenter([writer = std::move(writer)](const PresentedFrame& frame) {
        if (!frame.readPixels) return false;
        std::vector<unsigned char> rgba;
        if (!frame.readPixels(rgba)) return false;
        // Without a writer the frame is still read back and counts as shown.
        if (writer) writer(frame.width, frame.height, rgba);
        return true;
    });
    return backend;
}

bool parseExternalDisplayOption(const std::string& text, ExternalDisplayOption& out, std::string& error) {
    // Filled in a local, so the caller's option is untouched on failure. Plain "offscreen" keeps
    // the default 1280 x 720.
    ExternalDisplayOption o;
    if (text == "none" || text == "window" || text == "offscreen") {
        o.kind = text;
    } else if (text.rfind("offscreen:", 0) == 0) {
        // Skips the ten characters of "offscreen:". From "640x360" the first x, at 3, splits the
        // sides; in "640x360x2" the second side is "360x2", which parseSide rejects.
        const std::string size = text.substr(10);
        const std::size_t x = size.find('x');
        if (x == std::string::npos || !parseSide(size.substr(0, x), o.mode.width) ||
            !parseSide(size.substr(x + 1), o.mode.height)) {
            error = "offscreen takes a size WxH with sides from 1 to 8192";
            return false;
        }
        o.kind = "offscreen";
    } else {
        error = "takes none, window, offscreen or offscreen:WxH";
        return false;
    }
    out = o;
    return true;
}

void setDisplayBackend(std::shared_ptr<IDisplayBackend> backend) { backendSlot() = std::move(backend); }

// The default is made on first demand, so setting a null backend brings it back at the next call.
std::shared_ptr<IDisplayBackend> sharedDisplayBackend() {
    if (!backendSlot()) backendSlot() = createNoneBackend(480, 320);
    return backendSlot();
}

IDisplayBackend& displayBackend() { return *sharedDisplayBackend(); }

int pumpDisplayEvents(int64_t frame) {
    // This share keeps the backend alive through the loop even if a notification handler sets
    // another one.
    std::shared_ptr<IDisplayBackend> backend = sharedDisplayBackend();
    backend->beginFrame(frame);
    int handled = 0;
    ScreenEvent event;
    while (backend->pollEvent(event)) {
        ++handled;
        // All changes due this frame were applied before the first post, so a handler that asks
        // for screens() sees the final state, not the one at its own event.
        notify::NotificationCenter::defaultCenter().post(event.kind == ScreenEventKind::Connected
                                                             ? kScreenDidConnectNotification
                                                             : kScreenDidDisconnectNotification);
    }
    return handled;
}

} // namespace platform::display
