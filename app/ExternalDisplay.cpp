/*
 * Puts a game picture on a second screen: a connect notification chooses the screen and its mode,
 * builds a view with its own framebuffer, and wraps that framebuffer in a render target. The
 * screen and the driver may arrive in either order, and whichever comes second causes the target
 * to be made. The context has to come first, through initWithContext, because the framebuffer is
 * built on it. On disconnect the target goes before the view, while the window is kept hidden for
 * the next screen.
 */
#include "app/ExternalDisplay.h"

#include "platform/gl/GLContext.h"
#include "platform/notify/NotificationCenter.h"
#include "profile/GameTracking.h"

#include "os.h"
#include "video/IVideoDriver.h"

#include <chrono>
#include <cstdio>

namespace {

platform::notify::NotificationCenter& center() { return platform::notify::NotificationCenter::defaultCenter(); }

} // namespace

EAGLViewEx::EAGLViewEx(int width, int height) : m_frameWidth(width), m_frameHeight(height) {}

EAGLViewEx::~EAGLViewEx() { destroyFramebuffer(); }

bool EAGLViewEx::createFramebuffer(platform::gl::IGLContext* context) {
    m_context = context;
    unsigned status = 0;
    if (m_framebuffer.create(context, m_frameWidth, m_frameHeight, status)) return true;
    char line[96];
    std::snprintf(line, sizeof line, "[EAGLViewEx] Failed to make complete framebuffer object %x", status);
    zorvik::os::Log::write(line, 3);
    return false;
}

void EAGLViewEx::destroyFramebuffer() { m_framebuffer.destroy(); }

zorvik::video::IRenderTarget* EAGLViewEx::createFramebufferObject(zorvik::video::IVideoDriver* driver) {
    if (!driver) return nullptr;
    // The size is the framebuffer's backing size, not the requested frame size, so
    // createFramebuffer has to run before this.
    return driver->createScreenRenderTarget(zorvik::core::dimension2di(backingWidth(), backingHeight()),
                                            viewFramebufferEx());
}

void EAGLViewEx::flush() {
    if (!m_window) return;
    platform::display::PresentedFrame frame;
    frame.framebuffer = viewFramebufferEx();
    frame.colourTexture = viewColourTextureEx();
    frame.width = backingWidth();
    frame.height = backingHeight();
    // Pixels are read back only if the window calls this. The lambda captures the view, so it must
    // not be kept longer than the view lives.
    frame.readPixels = [this](std::vector<unsigned char>& rgba) { return m_framebuffer.readPixels(rgba); };
    m_window->present(frame);
}

uint64_t ExternalDisplay::MonotonicMicroseconds() {
    using clock = std::chrono::steady_clock;
    // Set once, by the first call, so readings count from near zero. now() keeps the low 32 bits,
    // which wrap after about 71 minutes.
    static const clock::time_point start = clock::now();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start).count());
}

ExternalDisplay::~ExternalDisplay() {
    // The observers go first because their callbacks capture this object. An id of 0 means none
    // was registered, as after a failed initWithContext.
    if (m_connectObserver) center().removeObserver(m_connectObserver);
    if (m_disconnectObserver) center().removeObserver(m_disconnectObserver);
    m_driver = nullptr;
    // The engine's target goes before the framebuffer it wraps.
    m_zorvikRenderTarget.reset();
    // The view holds a plain pointer to the window, so it lets go before the window is destroyed.
    if (m_view) m_view->removeFromSuperview();
    m_view.reset();
    m_window.reset();
    m_context = nullptr;
}

bool ExternalDisplay::initWithContext(platform::gl::IGLContext* context,
                                      std::shared_ptr<platform::display::IDisplayBackend> backend) {
    m_backend = backend ? std::move(backend) : platform::display::sharedDisplayBackend();
    m_context = context;
    m_isConnected = false;
    m_isAirplay = false;
    std::string error;
    m_window = m_backend->createWindow(kWindowWidth, kWindowHeight, error);
    if (!m_window) {
        zorvik::os::Log::write(("ExternalDisplay: no window for the external screen: " + error).c_str(), 3);
        return false;
    }
    m_window->setScreen(-1);
    m_window->setHidden(true);
    // A screen attached already is taken now, before anyone observes.
    didConnectNotification();
    m_connectObserver = center().addObserver(platform::display::kScreenDidConnectNotification,
                                             [this](const std::string&) { didConnectNotification(); });
    m_disconnectObserver = center().addObserver(platform::display::kScreenDidDisconnectNotification,
                                                [this](const std::string&) { didDisconnectNotification(); });
    return true;
}

void ExternalDisplay::setZorvikDriver(zorvik::video::IVideoDriver* driver) {
    m_driver = driver;
    // Covers a screen that connected before the driver was known. With the driver known first,
    // didConnectNotification makes the target instead.
    if (m_isConnected && m_driver) makeRenderTarget();
}

void ExternalDisplay::contextReplaced(platform::gl::IGLContext* context) {
    m_context = context;
    if (!m_view) return;
    // The old target wrapped a framebuffer of the old context.
    m_zorvikRenderTarget.reset();
    // Destroying here would delete by name on whichever context is current, where the same numbers
    // may belong to new objects; the view therefore only forgets them.
    m_view->abandonFramebuffer();
    m_view->createFramebuffer(context);
    m_view->framebuffer().clearColour();
    if (m_driver) makeRenderTarget();
}

void ExternalDisplay::makeRenderTarget() {
    // A target made before (a driver given again) goes: the cell holds one reference only.
    m_zorvikRenderTarget.reset();
    // With no view, or a driver that makes none, the cell still exists but holds null, so users
    // must check the cell and then its content.
    zorvik::video::IRenderTarget* target = m_view ? m_view->createFramebufferObject(m_driver) : nullptr;
    // A new engine object carries one reference: the cell's.
    m_zorvikRenderTarget = std::make_unique<RenderTargetCell>(target, false);
}

void ExternalDisplay::flush() {
    if (m_view) m_view->flush();
}

void ExternalDisplay::didConnectNotification() {
    if (!m_backend || !m_window) return;
    const std::vector<platform::display::Screen> screens = m_backend->screens();
    // The list includes the main screen, so two entries are the least that mean an external one.
    // The connected flag makes a repeated notification harmless to the view in use.
    if (screens.size() < 2 || m_isConnected) return;
    m_isConnected = true;
    for (const platform::display::Screen& screen : screens) {
        if (screen.main) continue;
        int width = 0;
        int height = 0;
        if (screen.modes.size() < 2) {
            // The wireless kind: its last (only) mode.
            m_isAirplay = true;
            if (!screen.modes.empty()) {
                const platform::display::Mode& mode = screen.modes.back();
                width = mode.width;
                height = mode.height;
                m_backend->setCurrentMode(screen.id, static_cast<int>(screen.modes.size()) - 1);
            }
        } else {
            m_isAirplay = false;
            // With modes 640x480, 1280x720 and 1920x1080, index 1 is set and the view becomes
            // 1280x720; the larger mode is passed over.
            for (std::size_t i = 0; i < screen.modes.size(); ++i) {
                if (screen.modes[i].width == 1280 && screen.modes[i].height == 720) {
                    m_backend->setCurrentMode(screen.id, static_cast<int>(i));
                    width = 1280;
                    height = 720;
                    break;
                }
            }
        }
        m_screenId = screen.id;
        m_window->setScreen(screen.id);
        m_view = std::make_unique<EAGLViewEx>(width, height);
        m_view->createFramebuffer(m_context);
        m_view->addToWindow(m_window.get());
        m_window->setHidden(false);
        m_view->framebuffer().clearColour();
        // Comes after createFramebuffer, since the target copies its name and backing size.
        if (m_driver) makeRenderTarget();
        m_connectTime = now();
        TrackEvent(kExternalDisplayEvent, 0, kExternalDisplayConnected,
                   m_isAirplay ? kExternalDisplayWireless : kExternalDisplayCable, 0, 0u);
        // Posted last, so observers find the view, the screen id and, if a driver is set, the
        // render target.
        center().post(kExternalDisplayDidConnectNotification);
        break;
    }
}

void ExternalDisplay::didDisconnectNotification() {
    if (!m_isConnected || !m_backend) return;
    // Another external screen remains: nothing changes.
    if (m_backend->screens().size() > 1) return;
    // Observers still find the view and the render target.
    center().post(kExternalDisplayDidDisconnectNotification);
    // Unsigned subtraction survives one wrap of the clock: connected at 4294967000 and gone at 704
    // gives 1000 microseconds. This holds for connections shorter than about 71 minutes.
    const uint32_t connected = now() - m_connectTime;
    // Reads the wireless flag, so it has to run before the flag is cleared below.
    TrackEvent(kExternalDisplayEvent, 0, kExternalDisplayDisconnected,
               m_isAirplay ? kExternalDisplayWireless : kExternalDisplayCable, 0, connected);
    m_zorvikRenderTarget.reset();
    m_isConnected = false;
    m_isAirplay = false;
    if (m_view) m_view->removeFromSuperview();
    m_view.reset();
    m_screenId = -1;
    if (m_window) {
        m_window->setScreen(-1);
        m_window->setHidden(true);
    }
}
