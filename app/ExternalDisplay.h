// The second screen: a window placed on the external screen, the view with its own framebuffer,
// and the engine render target over that framebuffer, which the game draws the external picture
// into. The display follows the display layer's connect and disconnect notifications, picks the
// screen's mode, records a tracking event for each connect and disconnect, and posts its own
// notifications for the rest of the game.
#pragma once

#include "platform/display/Display.h"
#include "platform/display/ExternalFramebuffer.h"

#include "video/IRenderTarget.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>

namespace zorvik::video {
class IVideoDriver;
}
namespace platform::gl {
class IGLContext;
}

inline constexpr const char* kExternalDisplayDidConnectNotification = "ExternalDisplayDidConnectNotification";
inline constexpr const char* kExternalDisplayDidDisconnectNotification = "ExternalDisplayDidDisconnectNotification";

// Tracking of the external screen: event, connect / disconnect, wireless / cable.
inline constexpr int kExternalDisplayEvent = 19567;
inline constexpr int kExternalDisplayConnected = 19563;
inline constexpr int kExternalDisplayDisconnected = 19564;
inline constexpr int kExternalDisplayWireless = 19565;
inline constexpr int kExternalDisplayCable = 19566;

// The external screen's view: its framebuffer (colour texture and 24-bit depth) and what it is
// shown in.
class EAGLViewEx {
public:
    EAGLViewEx(int width, int height);
    ~EAGLViewEx();
    EAGLViewEx(const EAGLViewEx&) = delete;
    EAGLViewEx& operator=(const EAGLViewEx&) = delete;

    // Makes the framebuffer on the context; false (and the log line with the status) when it is
    // incomplete. What was made stays.
    bool createFramebuffer(platform::gl::IGLContext* context);
    void destroyFramebuffer();
    // Forgets the objects without touching OpenGL (their context is gone).
    void abandonFramebuffer() { m_framebuffer.abandon(); }
    // A new render target of the driver over the framebuffer (reference count 1, the caller's);
    // null when the driver makes none.
    zorvik::video::IRenderTarget* createFramebufferObject(zorvik::video::IVideoDriver* driver);
    // Shows the framebuffer in the window the view was added to.
    void flush();

    void addToWindow(platform::display::IWindow* window) { m_window = window; }
    void removeFromSuperview() { m_window = nullptr; }
    platform::display::IWindow* window() const { return m_window; }

    int frameWidth() const { return m_frameWidth; }
    int frameHeight() const { return m_frameHeight; }
    int32_t backingWidth() const { return m_framebuffer.backingWidth(); }
    int32_t backingHeight() const { return m_framebuffer.backingHeight(); }
    platform::gl::IGLContext* context() const { return m_context; }
    uint32_t viewFramebufferEx() const { return m_framebuffer.framebuffer(); }
    uint32_t viewColourTextureEx() const { return m_framebuffer.colourTexture(); }
    uint32_t depthRenderbufferEx() const { return m_framebuffer.depthRenderbuffer(); }
    const platform::display::ExternalFramebuffer& framebuffer() const { return m_framebuffer; }

private:
    int m_frameWidth;
    int m_frameHeight;
    platform::gl::IGLContext* m_context = nullptr;
    platform::display::ExternalFramebuffer m_framebuffer;
    platform::display::IWindow* m_window = nullptr;
};

class ExternalDisplay {
public:
    using RenderTargetCell = boost::intrusive_ptr<zorvik::video::IRenderTarget>;

    // The window's frame in points.
    static constexpr int kWindowWidth = 1280;
    static constexpr int kWindowHeight = 720;

    // The process's microsecond clock (monotonic) the connected time is measured on.
    static uint64_t MonotonicMicroseconds();

    ExternalDisplay() = default;
    // Stops observing, forgets the driver and context, drops the view and the window.
    ~ExternalDisplay();
    ExternalDisplay(const ExternalDisplay&) = delete;
    ExternalDisplay& operator=(const ExternalDisplay&) = delete;

    // Stores the context, makes the hidden window, takes a screen that is attached already and
    // starts observing the layer's notifications. The backend is the process's unless given.
    // False when no window can be made (the display then stays disconnected for good).
    bool initWithContext(platform::gl::IGLContext* context,
                         std::shared_ptr<platform::display::IDisplayBackend> backend = nullptr);

    void setZorvikDriver(zorvik::video::IVideoDriver* driver);
    // The context was made again: what the view had on the old one went with it; the view's
    // framebuffer (and render target) are made again on the new one.
    void contextReplaced(platform::gl::IGLContext* context);
    // The cell holding the render target's reference; null while there is none.
    RenderTargetCell* zorvikRenderTarget() const { return m_zorvikRenderTarget.get(); }
    EAGLViewEx* view() const { return m_view.get(); }
    bool isAirplay() const { return m_isAirplay; }
    bool isConnected() const { return m_isConnected; }
    // Presents the external screen (nothing while disconnected).
    void flush();

    void didConnectNotification();
    void didDisconnectNotification();

    platform::display::IWindow* window() const { return m_window.get(); }
    zorvik::video::IVideoDriver* driver() const { return m_driver; }
    // The screen the display is on (-1 while disconnected).
    int screenId() const { return m_screenId; }
    uint32_t connectTime() const { return m_connectTime; }

    // The clock the connect time is read on; tests replace it.
    std::function<uint64_t()> clockMicroseconds = &ExternalDisplay::MonotonicMicroseconds;

private:
    void makeRenderTarget();
    uint32_t now() const { return static_cast<uint32_t>(clockMicroseconds()); }

    platform::gl::IGLContext* m_context = nullptr;
    zorvik::video::IVideoDriver* m_driver = nullptr;
    std::shared_ptr<platform::display::IDisplayBackend> m_backend;
    std::unique_ptr<platform::display::IWindow> m_window;
    bool m_isConnected = false;
    bool m_isAirplay = false;
    std::unique_ptr<EAGLViewEx> m_view;
    std::unique_ptr<RenderTargetCell> m_zorvikRenderTarget;
    uint32_t m_connectTime = 0;
    int m_screenId = -1;
    uint64_t m_connectObserver = 0;
    uint64_t m_disconnectObserver = 0;
};
