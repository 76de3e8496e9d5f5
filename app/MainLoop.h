// The game view of the Linux shell: the event pump driven by the timer and the main-loop
// states that bring the program from start-up, through the intro movie, to the running game.
// A running frame is the engine device's step and then GameApp::Update (app/GameApp.h).
#pragma once

#include "video/IRenderTarget.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::input {
class IInputSource;
}
namespace platform::gl {
class IGLContext;
}
namespace platform::display {
class LogoView;
}
class CCustomControl;
class ExternalDisplay;

// Platform-side services the view uses; the launcher fills them, tests record them.
struct ViewServices {
    std::function<bool()> movieEnded;        // the intro movie: IsSharedMovieEnded (none ships: ended at once)
    std::function<void(const char*)> openMovie; // OpenSharedMovie with the controls shown
    std::function<void()> createApp;         // first running step: CreateGameApp
    std::function<bool()> deviceRun;         // one engine device step
    std::function<void()> updateApp;         // GameApp::Update
    std::function<void()> present;           // the main screen
    std::function<void()> presentExternal;
    std::function<void()> clearDepthStencil; // the loading frame's clear after presenting
    std::function<bool()> pollPlatform;      // serves one platform event; false when none waited
    std::function<void(int)> sleepMs;
    std::function<void(int)> promotionLink;  // states 9 and 10: the delegate's button event
    std::function<platform::gl::IGLContext*()> mainContext; // the view's context (null before it exists)
    std::function<uint64_t()> contextGeneration; // changes when the view makes its context again
    std::function<int32_t()> deviceModelId;  // GetDeviceModelId
    // The social portal (states 6 and 7): open it in a portal language, ask whether it is still
    // open, close it, and run one of its frames (false when the device ended).
    std::function<void(int)> portalOpen;
    std::function<bool()> portalIsOpen;
    std::function<void()> portalQuit;
    std::function<bool()> portalStep;
    std::function<int()> portalLanguage;
};

class MainLoop {
public:
    MainLoop();
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    static MainLoop* Instance();

    // The view's pixel size and driver type (1: OpenGL ES 2.0). The view's bounds are that size
    // in points (the pixels divided by the scale factor).
    void Configure(int32_t width, int32_t height, int32_t driverType, const std::string& resourcePath,
                   const std::string& version);
    ViewServices& Services() { return m_services; }
    // The view's drawable took a new size (the window was resized or went fullscreen): the
    // screen sides the view answers, the text entry's and the game's screen follow from the next
    // frame.
    void Resize(int32_t width, int32_t height);

    // One timer tick (every 1/120 s).
    void EventPump();
    // One main-loop step.
    void DrawView();

    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    bool GetPumpFlag() const { return m_bPump; }
    void SetPumpFlag(bool on) { m_bPump = on; }
    // The view's bounds in points.
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The drawable's size in pixels.
    int32_t GetPixelWidth() const { return m_pixelWidth; }
    int32_t GetPixelHeight() const { return m_pixelHeight; }
    int32_t GetDriverType() const { return m_driverType; }
    const char* GetIntroMovie() const { return m_introMovie.c_str(); }
    // Running steps that reached the game update.
    int64_t GetRunningSteps() const { return m_runningSteps; }
    // Timer ticks of the game clock an input script counts in: running steps plus ticks spent inactive.
    int64_t GetScriptSteps() const { return m_runningSteps + m_inactiveTicks + m_portalSteps; }
    // Frames the social portal ran (state 7).
    int64_t GetPortalSteps() const { return m_portalSteps; }

    // The logo over the screen while an external display is attached at start-up ("data/l.png"
    // of the resource folder, drawn on the view's context before the engine exists).
    void showLogoView();
    void hideLogoView();
    bool IsLogoViewShown() const;

    // The keyboard of the text-entry box (called by the running step while a request is active).
    void UpdateKeyboard();
    CCustomControl* GetEditBox() const { return m_editBox; }

    // The second-screen controller, made in state 0 on model ids 11 and more.
    ExternalDisplay* GetExternalDisplay() const { return m_externalDisplay.get(); }
    void SetExternalDisplay(std::unique_ptr<ExternalDisplay> display);
    // Ends the external display while the engine and the context still exist.
    void DestroyExternalDisplay();

    // Pixels per point: 2 on the high-resolution models (IsHighResolutionModel), else 1; set
    // when the view is made.
    float m_scaleFactor = 1.0f;
    // The window's pixel positions (those of mouse and touch events) as the view's points, and back.
    float PointOfPixel(float pixel) const { return pixel / m_scaleFactor; }
    float PixelOfPoint(float point) const { return point * m_scaleFactor; }

private:
    void setSize(int32_t pixelWidth, int32_t pixelHeight);

    int32_t m_state = 0;
    bool m_bPump = false;
    int32_t m_width = 480;
    int32_t m_height = 320;
    int32_t m_pixelWidth = 480;
    int32_t m_pixelHeight = 320;
    int32_t m_driverType = 1;
    std::string m_resourcePath;
    std::string m_version;
    std::string m_introMovie;
    int64_t m_runningSteps = 0;
    int64_t m_inactiveTicks = 0;
    int64_t m_portalSteps = 0;
    CCustomControl* m_editBox = nullptr;
    ViewServices m_services;
    std::unique_ptr<ExternalDisplay> m_externalDisplay;
    uint64_t m_externalContextGeneration = 0;
    std::unique_ptr<platform::display::LogoView> m_logo;
    uint64_t m_logoContextGeneration = 0;
    bool m_logoFailureTold = false;
};

bool IsMainLoopRunning();
void RequestPresentMainScreen();
void RequestPresentExternalScreen();
bool IsPresentMainScreenRequested();
bool IsPresentExternalScreenRequested();
void RequestSocialPortal();
void RequestPromotionLinkTracked();
void RequestPromotionLink();
void PresentLoadingFrame();
bool IsExternalDisplayConnected();
// The external display's engine render target with one reference added; null while it has none.
void GetExternalDisplayRenderTarget(boost::intrusive_ptr<zorvik::video::IRenderTarget>& out);
// A render target drawn into as the external one while the view has no external display (tests
// of the external pass alone); null clears it.
void SetExternalDisplayRenderTarget(zorvik::video::IRenderTarget* target);
int32_t GetDeviceModelId();
// The models whose screen has two pixels per point (3, 13, 9 and 12).
inline bool IsHighResolutionModel(int32_t modelId) { return modelId == 3 || modelId == 13 || modelId == 9 || modelId == 12; }
// The tablet model ids (7, 11 and 12).
inline bool IsTabletModel(int32_t modelId) { return modelId == 7 || modelId == 11 || modelId == 12; }
// The larger of the system version's number and of its first "."-separated component's.
float GetSystemVersionNumber();
// The same over a version text: the leading decimal number of each, 0 when there is none.
float SystemVersionNumberFromText(const char* text);
// Model id of a machine name (-1: not in the table).
int32_t ModelIdFromName(const char* name);
// The sides of the view's bounds, in points.
int32_t GetScreenShortSide();
int32_t GetScreenLongSide();
// The status-bar orientation the view shows (1 portrait, 3 and 4 the landscapes).
int32_t GetStatusBarOrientation();
// The delegate's status-bar turn: 0 is portrait (1), 2, 3 and 4 are taken as they are, 1 and
// anything above 4 change nothing.
void SetStatusBarOrientationByDelegate(int32_t orientation);
// The platform's status bar; the running step keeps it as the application object asks.
bool IsStatusBarHidden();
void SetStatusBarHidden(bool hidden);
void SetStatusBarOrientation(int32_t orientation);
