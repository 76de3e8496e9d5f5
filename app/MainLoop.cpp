/*
 * Drives the application as a state machine: EventPump decides how often to step, and DrawView
 * runs one step of m_state. The usual path is 0 (external display), 2 (intro movie opened), 3
 * (wait for its end), 4 (pumping on), then 5, which creates the game on its first step and runs a
 * frame on the later ones. States 6 and 7 open and hold the portal, 9 and 10 follow a promotion
 * link, and all lead back to 5. Engine and platform work goes largely through the functions in
 * m_services. Drawing code raises the present flags, which a later part of the step consumes.
 */
#include "app/MainLoop.h"

#include "app/AppShell.h"

#include "app/AppDelegate.h"
#include "app/ExternalDisplay.h"
#include "core/BaseState.h"
#include "core/Game.h"
#include "app/GameApp.h"
#include "app/MoviePlayer.h"
#include "app/PushNotifications.h"
#include "app/PortalLink.h"
#include "app/TextEntry.h"
#include "app/ViewInput.h"
#include "menus/StoreAlerts.h"
#include "sound/SoundManager.h"

#include "platform/audio/DeviceInterruptions.h"
#include "platform/device/GLView.h"
#include "platform/device/SystemInfo.h"
#include "platform/display/Display.h"
#include "platform/display/LogoView.h"
#include "services/tracking/TrackingManager.h"

#include "IDevice.h"
#include "os.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The MainLoop built last, not owned. The free functions below reach the loop through it and must
// cope with null.
MainLoop* s_view = nullptr;
// Raised by the RequestPresent functions. State 5 and PresentLoadingFrame present what was asked
// for and clear both flags.
bool s_presentMain = false;
bool s_presentExternal = false;
// One flag for the process, so motion updates are switched on once even if a second MainLoop is
// built.
bool s_motionStarted = false;
// Handed out only while there is no ExternalDisplay. This is a plain pointer that holds no
// reference, so whoever sets it must keep the target alive or set null first.
zorvik::video::IRenderTarget* s_externalTarget = nullptr;
// State 4 sets 3 when the device orientation is 4, and 4 otherwise. UpdateKeyboard takes 3 as
// upside down.
int32_t s_statusBarOrientation = 1;
// The platform's status bar: hidden from the start (the delegate hides it at launch).
bool s_statusBarHidden = true;

// The system version text: the kernel release on this platform.
std::string systemVersionText() {
    platform::device::KernelIdentification kernel;
    return platform::device::readKernelIdentification(kernel) ? kernel.release : std::string();
}

// The leading decimal number of the text (optional blanks, sign, digits, fraction); 0 without one.
float leadingNumber(const std::string& text) {
    // Finds the span of a plain decimal first and gives only that to strtof, so exponents, hex and
    // words such as "inf" are not read. "5.15.0-91" gives 5.15: the span ends at the second dot.
    std::size_t i = text.find_first_not_of(" \t\n");
    if (i == std::string::npos) return 0.f;
    std::size_t end = i;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    const std::size_t digits = end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    }
    // No digit at all, as in "", "-" or a lone ".", counts as no number.
    if (end == digits || (end == digits + 1 && text[digits] == '.')) return 0.f;
    return std::strtof(text.substr(i, end - i).c_str(), nullptr);
}

} // namespace

MainLoop::MainLoop() {
    InstallAppShell();
    s_view = this;
    // Must be known before Configure, because setSize divides by it.
    if (IsHighResolutionModel(GetDeviceModelId())) m_scaleFactor = 2.0f;
    // The view decides what the typing box's field may take.
    CCustomControl::sView = GetViewTextFieldDelegate();
    // Asking also drives the movie: each call pumps it once before reading whether it has ended.
    m_services.movieEnded = [] {
        PumpSharedMovie();
        return IsSharedMovieEnded();
    };
    m_services.openMovie = [](const char* path) { OpenSharedMovie(path, false); };
    // Captures this and not the values, so the version, folder, driver and size are those held
    // when state 5 calls it, after any Configure or Resize.
    m_services.createApp = [this] {
        CreateGameApp(m_version.c_str(), m_resourcePath.c_str(), m_driverType, 0, m_pixelWidth, m_pixelHeight);
    };
    m_services.deviceRun = [] {
        zorvik::IDevice* device = GetEngineDevice();
        return device ? device->run() : false;
    };
    m_services.updateApp = [] {
        if (GameApp* app = GetGameApp()) app->Update();
    };
    m_services.present = [] {};
    m_services.presentExternal = [this] {
        if (m_externalDisplay) m_externalDisplay->flush();
    };
    m_services.portalOpen = OpenSocialPortal;
    m_services.portalIsOpen = IsSocialPortalOpen;
    m_services.portalQuit = QuitSocialPortal;
    m_services.portalStep = StepSocialPortal;
    m_services.portalLanguage = PortalLanguageOfGame;
    m_services.clearDepthStencil = [] {
        zorvik::IDevice* device = GetEngineDevice();
        if (zorvik::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr)
            driver->clearBuffers(zorvik::video::ECB_DEPTH | zorvik::video::ECB_STENCIL);
    };
    // True means an event was handled and more may wait. The loops that drain events stop at the
    // first false, so this default ends them at once.
    m_services.pollPlatform = [] { return false; };
    m_services.sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    m_services.promotionLink = [](int kind) { push::buttonEventGet(kind); };
    m_services.mainContext = []() -> platform::gl::IGLContext* {
        platform::device::GLView* view =
            platform::device::GLView::wasInitialised() ? platform::device::GLView::instance() : nullptr;
        return view ? view->context() : nullptr;
    };
    m_services.contextGeneration = [] { return platform::device::GLView::contextGeneration(); };
    m_services.deviceModelId = [] { return GetDeviceModelId(); };
}

MainLoop::~MainLoop() {
    hideLogoView();
    DestroyExternalDisplay();
    // The field belongs to the box, so it is forgotten while the box still exists.
    if (m_editBox) ForgetTextField(m_editBox->GetTextField());
    delete m_editBox;
    m_editBox = nullptr;
    // A MainLoop built later may have taken the pointer over; then it stays.
    if (s_view == this) s_view = nullptr;
}

MainLoop* MainLoop::Instance() { return s_view; }

void MainLoop::SetExternalDisplay(std::unique_ptr<ExternalDisplay> display) { m_externalDisplay = std::move(display); }

void MainLoop::DestroyExternalDisplay() { m_externalDisplay.reset(); }

void MainLoop::showLogoView() {
    // States 0 and 2 may both ask for the logo; the second request changes nothing.
    if (m_logo) return;
    auto logo = std::make_unique<platform::display::LogoView>();
    std::string error;
    const std::string folder = m_resourcePath.empty() ? std::string(".") : m_resourcePath;
    if (!logo->show(m_services.mainContext(), folder + "/data/l.png", error)) {
        // Told once a run: the start goes on without the logo.
        if (!m_logoFailureTold) std::fprintf(stderr, "quorvex: no start-up logo: %s\n", error.c_str());
        m_logoFailureTold = true;
        return;
    }
    // Remembered so that later steps can tell whether the context the logo was shown with has been
    // replaced.
    m_logoContextGeneration = m_services.contextGeneration();
    m_logo = std::move(logo);
}

void MainLoop::hideLogoView() {
    if (!m_logo) return;
    // After a context change the logo is told to forget what it holds before it is destroyed, as
    // names from the old context mean nothing in the new one.
    if (m_services.contextGeneration() != m_logoContextGeneration) m_logo->forget();
    m_logo.reset();
}

bool MainLoop::IsLogoViewShown() const { return m_logo != nullptr; }

void MainLoop::Configure(int32_t width, int32_t height, int32_t driverType, const std::string& resourcePath,
                         const std::string& version) {
    setSize(width, height);
    m_driverType = driverType;
    m_resourcePath = resourcePath;
    m_version = version;
}

void MainLoop::setSize(int32_t pixelWidth, int32_t pixelHeight) {
    m_pixelWidth = pixelWidth;
    m_pixelHeight = pixelHeight;
    // Pixels to points: 960 x 640 at scale 2 gives 480 x 320. The lower bound of 1 keeps a
    // one-pixel side from becoming 0.
    m_width = std::max(1, static_cast<int32_t>(static_cast<float>(pixelWidth) / m_scaleFactor));
    m_height = std::max(1, static_cast<int32_t>(static_cast<float>(pixelHeight) / m_scaleFactor));
    // Both sides are read back through s_view, so m_width and m_height must be set before this.
    TextEntryRequest::sScreenLongSide = GetScreenLongSide();
    TextEntryRequest::sScreenShortSide = GetScreenShortSide();
}

void MainLoop::Resize(int32_t width, int32_t height) {
    // An empty size is ignored and the last usable one stays in force.
    if (width <= 0 || height <= 0) return;
    setSize(width, height);
    if (Game* game = Game::GetInstance()) game->ResizeScreen(width, height);
}

// While the app is active and m_bPump is set, one call keeps stepping until either changes or
// termination is requested. With m_bPump off a call makes a single step, and while inactive it
// makes no DrawView step at all.
void MainLoop::EventPump() {
    if (IsAppActive() && m_bPump) {
        while (m_bPump && IsAppActive() && !app::IsTerminationRequested()) {
            // Waiting events are all handled before the next step is drawn.
            if (m_services.pollPlatform()) continue;
            DrawView();
            m_services.sleepMs(1);
        }
    } else if (IsAppActive()) {
        // Between two ticks the platform's run loop serves the events that wait (the typing
        // while the keyboard is up among them).
        while (!app::IsTerminationRequested() && m_services.pollPlatform()) {
        }
        DrawView();
    } else {
        // Inactive: platform events still arrive (the one that brings the game back among them).
        ++m_inactiveTicks;
        while (!IsAppActive() && !app::IsTerminationRequested() && m_services.pollPlatform()) {
        }
        // An event has just brought the app back: the next call makes a full step instead of a
        // bare update here.
        if (IsAppActive()) return;
        if (GameApp* app = GetGameApp()) app->Update();
    }
}

void MainLoop::DrawView() {
    // Screens attached or detached since the last step reach the external display first.
    platform::display::pumpDisplayEvents(GetScriptSteps());
    StepStoreWaitAlertCountdown(GetDeviceOrientation());
    // The logo stays on the screen from step to step until it is hidden.
    struct LogoFrame {
        MainLoop& view;
        // A destructor, so the logo is drawn last on every way out of DrawView, the early returns
        // of state 5 included.
        ~LogoFrame() {
            if (!view.m_logo) return;
            if (view.m_services.contextGeneration() != view.m_logoContextGeneration) {
                view.m_logo->forget();
                view.m_logo.reset();
                return;
            }
            view.m_logo->draw();
        }
    } logoFrame{*this};
    switch (m_state) {
    case 0:
        // By ModelIdFromName these are the iPad2 and iPad3 names and iPhone4,1 and iPhone4,2.
        if (m_services.deviceModelId() >= 11) {
            auto display = std::make_unique<ExternalDisplay>();
            m_externalContextGeneration = m_services.contextGeneration();
            // If this fails the new display is dropped, and one given earlier through
            // SetExternalDisplay stays.
            if (display->initWithContext(m_services.mainContext())) m_externalDisplay = std::move(display);
        }
        SetGameOrientation(GetCurrentGameOrientation());
        if (IsExternalDisplayConnected()) showLogoView();
        m_state = 2;
        break;
    case 2: {
        SetGameOrientation(GetCurrentGameOrientation());
        // Back from points to pixels. The division in setSize cut off the fraction, so a 641 pixel
        // side at scale 2 comes out as 640.
        const int32_t w = static_cast<int32_t>(static_cast<float>(m_width) * m_scaleFactor);
        const int32_t h = static_cast<int32_t>(static_cast<float>(m_height) * m_scaleFactor);
        if ((w == 640 && h == 960) || IsExternalDisplayConnected())
            m_introMovie = "data/QX_640_960.m4v";
        else if ((w == 768 && h == 1024) || (w == 1536 && h == 2048))
            m_introMovie = "data/QX_768x1024.m4v";
        else
            m_introMovie = "data/QX_480x320.m4v";
        SetGameOrientation(GetCurrentGameOrientation());
        // Pulling the headphones out pauses the movie: it resumes a second later.
        platform::audio::setRouteChangeListener(AudioRouteChangeListener);
        m_services.openMovie(m_introMovie.c_str());
        if (IsExternalDisplayConnected())
            showLogoView();
        else
            hideLogoView();
        m_state = 3;
        break;
    }
    case 3:
        if (m_services.movieEnded()) {
            // The listener goes before the movie is freed, so no later route change is reported
            // for a movie that is gone.
            platform::audio::setRouteChangeListener(nullptr);
            FreeSharedMovie();
            m_state = 4;
            SetGameOrientation(GetCurrentGameOrientation());
        }
        break;
    case 4:
        SetGameOrientation(GetCurrentGameOrientation());
        m_bPump = true;
        // The status bar follows the way the device is held.
        SetStatusBarOrientation(GetDeviceOrientation() == 4 ? 3 : 4);
        hideLogoView();
        m_state = 5;
        break;
    case 5: {
        // The event that made the app inactive may have come just before this step.
        if (!IsAppActive()) return;
        if (!GetGameApp()) {
            m_services.createApp();
            if (Game* game = Game::GetInstance()) {
                const std::string version = systemVersionText();
                if (!version.empty() && version[0] >= '4') game->m_bOS4 = true;
                // No gyroscope on this platform.
                if (game->m_bOS4) game->m_bGyroscopeAvailable = false;
            }
            zorvik::IDevice* device = GetEngineDevice();
            // The display was set up in state 0, before the engine existed, so it gets the driver
            // only now, or null when no device was made.
            if (m_externalDisplay) {
                // The engine's view may have made its context again for its depth and stencil.
                if (m_services.contextGeneration() != m_externalContextGeneration)
                    m_externalDisplay->contextReplaced(m_services.mainContext());
                m_externalDisplay->setZorvikDriver(device ? device->getVideoDriver() : nullptr);
            }
            SetGameOrientation(GetCurrentGameOrientation());
        }
        if (!s_motionStarted) {
            s_motionStarted = true;
            SetMotionUpdatesEnabled(true);
        }
        if (IsMotionManagerRunning()) StepDeviceMotion();
        // A false result ends the step before the update. The present flags keep their value and
        // the step is not counted in m_runningSteps.
        if (!m_services.deviceRun()) return;
        // The system's memory, as the platform's memory warning would report it.
        PollMemoryPressure(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now().time_since_epoch())
                                                     .count()));
        GameApp* app = GetGameApp();
        if (app && app->m_bStatusBarHidden != s_statusBarHidden) s_statusBarHidden = app->m_bStatusBarHidden;
        // Comes before the update, so text finished in this step is already in the request when
        // the game updates. It can also change m_bPump and so how EventPump goes on.
        if (app && app->IsTextInputActive()) UpdateKeyboard();
        m_services.updateApp();
        PumpPromotionServices();
        if (s_presentMain) m_services.present();
        if (s_presentExternal && IsExternalDisplayConnected()) m_services.presentExternal();
        // Cleared even when nothing was presented, so an old external request does not fire once a
        // screen is connected.
        s_presentMain = false;
        s_presentExternal = false;
        ++m_runningSteps;
        break;
    }
    case 6:
        // The frame that opens the social portal: the game's music stops.
        g_bRemoteLaunchPending = false;
        if (SoundManager* sound = SoundManager::FindInstance()) sound->PlayMusic(-1);
        m_services.portalOpen(m_services.portalLanguage());
        m_state = 7;
        // Ends the loop in EventPump after this step, so its caller gets control back before the
        // portal's first step.
        m_bPump = false;
        break;
    case 7: {
        // No game frame while the portal is open; the device still runs and the portal draws.
        if (m_services.portalIsOpen() && !g_bRemoteLaunchPending) {
            ++m_portalSteps;
            m_bPump = true;
            // only the portal's own frame is presented
            s_presentMain = false;
            // The flag was just lowered, so it is up here only if the portal's step raised it. A
            // frame is shown when the step both succeeds and asks for it.
            if (m_services.portalStep() && s_presentMain) m_services.present();
            s_presentMain = false;
            break;
        }
        BaseState* current = Game::GetInstance() ? Game::GetInstance()->GetCurrentState() : nullptr;
        const char* name = current ? current->GetName() : nullptr;
        // During a race the portal is not quit from here. With no game, no state or no name, it
        // is.
        if (!name || std::string(name) != "GS_Race") m_services.portalQuit();
        // The menu music comes back.
        if (SoundManager* sound = SoundManager::FindInstance()) sound->PlayMusic(602);
        m_state = 5;
        m_bPump = true;
        break;
    }
    // States 9 and 10 differ in the link kind, 0 or 2, and in the tracking event, which only 9
    // adds. Neither runs a game frame; the game goes on with the next step.
    case 9:
        kvot::TrackingManager::GetInstance()->AddEvent(20838, 0, 20839);
        m_services.promotionLink(0);
        m_state = 5;
        break;
    case 10:
        m_services.promotionLink(2);
        m_state = 5;
        break;
    // Any other state does nothing and lasts until SetState changes it.
    default:
        break;
    }
}

// Handles one typing request over many steps. The open flag builds the box, later steps keep it in
// place while the keyboard is up, and the first step that finds the keyboard down stores the text
// and closes the box.
void MainLoop::UpdateKeyboard() {
    GameApp* app = GetGameApp();
    TextEntryRequest* request = app ? app->GetTextInput() : nullptr;
    if (!request) return;
    const bool upsideDown = GetStatusBarOrientation() == 3;
    if (request->open) {
        // While the player types, EventPump makes one step per call, which leaves the platform's
        // run loop time to deliver the keys.
        m_bPump = false;
        if (m_editBox) ForgetTextField(m_editBox->GetTextField());
        delete m_editBox;
        int32_t x = 0, y = 0, width = 0, height = 0;
        PlaceEntryBox(*request, sScreenWidth, sScreenHeight, m_scaleFactor, x, y, width, height);
        m_editBox = new CCustomEditBox(x, y, width, height, GetScreenLongSide(), GetScreenShortSide(),
                                       request->kind == 2, request->kind == 1);
        m_editBox->OnTextEntered(request->text ? request->text : "");
        m_editBox->SetKeyboardUp(true);
        SetGameOrientation(GetCurrentGameOrientation());
        m_editBox->SetUpsideDown(upsideDown);
        // Taken down so that the next step follows the box instead of building a new one and
        // losing what was typed.
        request->open = 0;
        std::printf("quorvex: text entry opened (kind %d)\n", static_cast<int>(request->kind));
        std::fflush(stdout);
    } else if (m_editBox && m_editBox->IsKeyboardUp() && g_bKeyboardShown) {
        if (m_editBox->IsUpsideDown() != upsideDown) m_editBox->SetUpsideDown(upsideDown);
        // The field may have moved (a new window shape, the camera).
        int32_t x = 0, y = 0, width = 0, height = 0;
        PlaceEntryBox(*request, sScreenWidth, sScreenHeight, m_scaleFactor, x, y, width, height);
        m_editBox->SetFrame(x, y, width, height);
    } else {
        // An active request can get here without a box; its text is then left as it was.
        if (m_editBox) {
            request->SetText(m_editBox->GetText());
            ForgetTextField(m_editBox->GetTextField());
        }
        delete m_editBox;
        m_editBox = nullptr;
        request->active = 0;
        // Undoes the switch made on opening, so EventPump loops by itself again.
        m_bPump = true;
        std::printf("quorvex: text entry closed\n");
        std::fflush(stdout);
    }
}

// False during the intro and while the portal is open, as those are other states.
bool IsMainLoopRunning() { return s_view && s_view->GetState() == 5; }
void RequestPresentMainScreen() { s_presentMain = true; }
void RequestPresentExternalScreen() { s_presentExternal = true; }
bool IsPresentMainScreenRequested() { return s_presentMain; }
bool IsPresentExternalScreenRequested() { return s_presentExternal; }
// Takes effect at the next DrawView. State 5 does not write m_state, so a request made during the
// game's update is kept.
void RequestSocialPortal() {
    if (s_view) s_view->SetState(6);
}
void RequestPromotionLinkTracked() {
    if (s_view) s_view->SetState(9);
}
void RequestPromotionLink() {
    if (s_view) s_view->SetState(10);
}

// Shows a frame from outside DrawView without updating the game. When the app is inactive or the
// device does not run, it returns with the present flags still raised.
void PresentLoadingFrame() {
    if (!s_view || !IsAppActive()) return;
    if (!s_view->Services().deviceRun()) return;
    if (s_presentMain) s_view->Services().present();
    if (s_presentExternal && IsExternalDisplayConnected()) s_view->Services().presentExternal();
    s_presentMain = false;
    s_presentExternal = false;
    // Done after presenting, so the next loading image starts with fresh depth and stencil.
    s_view->Services().clearDepthStencil();
    s_view->Services().sleepMs(1);
    // Handles what has queued up meanwhile, since EventPump gets no turn until the caller returns.
    while (s_view->Services().pollPlatform()) {
    }
}

bool IsExternalDisplayConnected() {
    ExternalDisplay* display = s_view ? s_view->GetExternalDisplay() : nullptr;
    return display && display->isConnected();
}

// An ExternalDisplay takes precedence even when it has no target yet: out is then null, not the
// target set by hand.
void GetExternalDisplayRenderTarget(boost::intrusive_ptr<zorvik::video::IRenderTarget>& out) {
    if (ExternalDisplay* display = s_view ? s_view->GetExternalDisplay() : nullptr) {
        ExternalDisplay::RenderTargetCell* cell = display->zorvikRenderTarget();
        out = cell ? *cell : nullptr;
        return;
    }
    out = s_externalTarget;
}

void SetExternalDisplayRenderTarget(zorvik::video::IRenderTarget* target) { s_externalTarget = target; }

// Exact names are tested before the prefixes that catch the rest of a family: "iPhone5,1" gives 4
// and "iPod5,1" gives 10. The iPad family has no such catch-all, so "iPad4,1" gives -1, as do null
// and unknown names.
int32_t ModelIdFromName(const char* name) {
    const std::string n = name ? name : "";
    auto starts = [&](const char* p) { return n.rfind(p, 0) == 0; };
    if (n == "iPhone1,1") return 0;
    if (n == "iPhone1,2") return 1;
    if (n == "iPhone2,1") return 2;
    if (n == "iPhone3,1" || n == "iPhone3,2" || n == "iPhone3,3") return 3;
    if (n == "iPhone4,1" || n == "iPhone4,2") return 13;
    if (starts("iPhone")) return 4;
    if (n == "iPod1,1") return 5;
    if (n == "iPod2,1") return 6;
    if (n == "iPod3,1") return 8;
    if (n == "iPod4,1") return 9;
    if (starts("iPod")) return 10;
    if (n == "iPad1,1") return 7;
    if (n == "iPad2,1" || n == "iPad2,2" || n == "iPad2,3") return 11;
    if (n == "iPad2,4" || starts("iPad3")) return 12;
    return -1;
}

int32_t GetDeviceModelId() { return ModelIdFromName(platform::device::deviceModelName().c_str()); }

float SystemVersionNumberFromText(const char* text) {
    const std::string whole = text ? text : "";
    const float first = leadingNumber(whole.substr(0, whole.find('.')));
    return std::max(leadingNumber(whole), first);
}

float GetSystemVersionNumber() { return SystemVersionNumberFromText(systemVersionText().c_str()); }

// In points, not pixels, whichever way the screen is turned. Without a MainLoop the sides are 320
// and 480.
int32_t GetScreenShortSide() {
    if (!s_view) return 320;
    return std::min(s_view->GetWidth(), s_view->GetHeight());
}

int32_t GetScreenLongSide() {
    if (!s_view) return 480;
    return std::max(s_view->GetWidth(), s_view->GetHeight());
}

bool IsStatusBarHidden() { return s_statusBarHidden; }
// Holds only until the next running step, which copies the app's own flag over it.
void SetStatusBarHidden(bool hidden) { s_statusBarHidden = hidden; }

// Turns 0 into 1 and passes 2 to 4 on. Any other value, 1 included, leaves the orientation as it
// is.
void SetStatusBarOrientationByDelegate(int32_t orientation) {
    if (orientation == 0) SetStatusBarOrientation(1);
    else if (orientation >= 2 && orientation <= 4) SetStatusBarOrientation(orientation);
}

int32_t GetStatusBarOrientation() { return s_statusBarOrientation; }
void SetStatusBarOrientation(int32_t orientation) { s_statusBarOrientation = orientation; }
