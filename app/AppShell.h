// The shell's side of the game's shell interface (core/GameShell.h): every call goes to the
// application object, the main loop, the delegate, the alerts, the movie player or the push
// notifications of this program. Installed once the shell starts (the launcher, the main loop and
// the application object each make sure of it).
#pragma once

#include "core/GameShell.h"

class AppShell : public IGameShell {
public:
    zorvik::IEventReceiver* EventReceiver() override;
    const char* Version() const override;
    uint32_t FrameCounter() const override;
    bool IsPaused() const override;
    void HoldFrameClock(bool hold) override;
    void SetStatusBarHidden(bool hidden) override;
    TextEntryRequest* TextInput() override;
    GameColladaFactory* ColladaFactory() const override;

    void ShowAlert(const char* message, const char* title, const char* button) override;
    int ShowAlertWithButtons(const std::string& title, const std::string& message, const std::string& cancelButton,
                             const std::vector<std::string>& otherButtons, AlertAnswer answer) override;
    void ShowWaitAlert(const std::string& message) override;
    void HideWaitAlert() override;

    bool IsBluetoothSupported() override;
    bool IsBluetoothConnected() override;
    bool IsWifiConnected() override;
    bool IsLanPlayable() override;
    bool HasInternetConnection() override;
    bool HasInternetThroughWWAN() override;

    bool IsAppActive() override;
    int32_t DeviceModelId() override;
    bool IsExternalDisplayConnected() override;
    void GetExternalDisplayRenderTarget(boost::intrusive_ptr<zorvik::video::IRenderTarget>& out) override;
    void RequestPresentMainScreen() override;
    void RequestPresentExternalScreen() override;
    void PresentLoadingFrame() override;
    void DrawOverlay(zorvik::video::IVideoDriver* driver) override;

    void PumpSharedMovie() override;
    bool IsSharedMovieEnded() override;

    void OpenPendingPushPromotion() override;

    bool SendTrophyToPortal(int32_t trophy, std::string& error) override;
    void RequestQuit() override;
};

// Installs the shell's implementation as the game's shell; safe to call again.
void InstallAppShell();
