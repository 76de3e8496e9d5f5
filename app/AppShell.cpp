/*
 * Forwards the game's shell calls to the rest of the program and holds no state of its own. Calls
 * that need the application object look it up afresh each time, so they follow its creation and
 * destruction and fall back to a neutral answer while there is none. The others pass straight to
 * free functions or to GameApp's statics. InstallAppShell hands the one shell object to the game.
 */
#include "app/AppShell.h"

#include "app/Alerts.h"
#include "app/AppDelegate.h"
#include "app/Connectivity.h"
#include "app/GameApp.h"
#include "app/MainLoop.h"
#include "app/MoviePlayer.h"
#include "app/PortalLink.h"
#include "app/PushNotifications.h"
#include "app/TextEntry.h"

#include "IDevice.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"

zorvik::IEventReceiver* AppShell::EventReceiver() { return GetGameApp(); }

// Without an application object the answer is an empty string, not null, so callers can use the
// text unchecked.
const char* AppShell::Version() const {
    const GameApp* app = GetGameApp();
    return app ? app->GetVersion() : "";
}

uint32_t AppShell::FrameCounter() const {
    const GameApp* app = GetGameApp();
    return app ? app->GetFrameCounter() : 0;
}

bool AppShell::IsPaused() const {
    const GameApp* app = GetGameApp();
    return app && app->IsPaused();
}

// A hold requested while no application object exists is dropped, not kept for a later one.
void AppShell::HoldFrameClock(bool hold) {
    if (GameApp* app = GetGameApp()) app->m_bHoldClockB = hold;
}

void AppShell::SetStatusBarHidden(bool hidden) {
    if (GameApp* app = GetGameApp()) app->m_bStatusBarHidden = hidden;
}

// Null while there is no application object, so callers have to check before using the request.
TextEntryRequest* AppShell::TextInput() {
    GameApp* app = GetGameApp();
    return app ? app->GetTextInput() : nullptr;
}

GameColladaFactory* AppShell::ColladaFactory() const {
    const GameApp* app = GetGameApp();
    return app ? app->GetColladaFactory() : nullptr;
}

void AppShell::ShowAlert(const char* message, const char* title, const char* button) {
    GameApp::ShowAlert(message, title, button);
}

// Title comes before message here, while ShowAlert above takes the message first; swapped
// arguments would still compile.
int AppShell::ShowAlertWithButtons(const std::string& title, const std::string& message,
                                   const std::string& cancelButton, const std::vector<std::string>& otherButtons,
                                   AlertAnswer answer) {
    return app::ShowAlert(title, message, cancelButton, otherButtons, std::move(answer));
}

bool AppShell::IsBluetoothSupported() { return GameApp::IsBluetoothSupported(); }
bool AppShell::IsBluetoothConnected() { return GameApp::IsBluetoothConnected(); }
bool AppShell::IsWifiConnected() { return GameApp::IsWifiConnected(); }
// Loopback is asked only when the Wi-Fi test fails: with no Wi-Fi but loopback up the answer is
// still true, so two games on one machine can play together.
bool AppShell::IsLanPlayable() { return GameApp::IsWifiConnected() || CheckLoopbackUp(); }
bool AppShell::HasInternetConnection() { return GameApp::HasInternetConnection(); }
bool AppShell::HasInternetThroughWWAN() { return GameApp::HasInternetThroughWWAN(); }

// The leading :: is required here and below: inside the class the bare name finds the member
// itself, which would then call itself without end.
bool AppShell::IsAppActive() { return ::IsAppActive(); }
int32_t AppShell::DeviceModelId() { return GetDeviceModelId(); }
bool AppShell::IsExternalDisplayConnected() { return ::IsExternalDisplayConnected(); }
void AppShell::GetExternalDisplayRenderTarget(boost::intrusive_ptr<zorvik::video::IRenderTarget>& out) {
    ::GetExternalDisplayRenderTarget(out);
}
void AppShell::RequestPresentMainScreen() { ::RequestPresentMainScreen(); }
void AppShell::RequestPresentExternalScreen() { ::RequestPresentExternalScreen(); }
void AppShell::PresentLoadingFrame() { ::PresentLoadingFrame(); }

void AppShell::ShowWaitAlert(const std::string& message) { app::ShowWaitAlert(message); }
void AppShell::HideWaitAlert() { app::HideWaitAlert(); }

void AppShell::DrawOverlay(zorvik::video::IVideoDriver* driver) {
    zorvik::IDevice* device = GetEngineDevice();
    zorvik::gui::IGUIEnvironment* gui = device ? device->getGUIEnvironment() : nullptr;
    zorvik::gui::IGUISkin* skin = gui ? gui->getSkin() : nullptr;
    // Each link of this chain may be missing, in which case the font is null and both drawing
    // calls below still receive it.
    zorvik::gui::IGUIFont* font = skin ? skin->getFont() : nullptr;
    MainLoop* view = MainLoop::Instance();
    if (view) DrawTextEntryField(view->GetEditBox(), view->m_scaleFactor, driver, font);
    // The alert lies over everything.
    app::DrawAlerts(driver, font);
}

void AppShell::PumpSharedMovie() { ::PumpSharedMovie(); }
bool AppShell::IsSharedMovieEnded() { return ::IsSharedMovieEnded(); }

void AppShell::OpenPendingPushPromotion() { ::OpenPendingPushPromotion(); }

bool AppShell::SendTrophyToPortal(int32_t trophy, std::string& error) { return ::SendTrophyToPortal(trophy, &error); }
void AppShell::RequestQuit() { app::RequestTermination(); }

void InstallAppShell() {
    // Built on the first call and kept until the program ends, so repeated installs pass the same
    // address and the game's pointer stays valid.
    static AppShell shell;
    InstallGameShell(&shell);
}
