// What the game asks of the program that runs it: the application object's version, clock flags
// and typing box, alerts, the network links, the view's screens and focus, the shared movie, the
// push promotion, the social portal's trophies and the end of the program. The shell (app/)
// installs its implementation when it starts; until then, and in tests that install none, a
// quiet stand-in answers: nothing connected, alerts only logged, no external screen.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorvik {
class IEventReceiver;
namespace video {
class IRenderTarget;
class IVideoDriver;
}
} // namespace zorvik
class TextEntryRequest;
class GameColladaFactory;

class IGameShell {
public:
    // The answer of an alert with buttons: its id and the button pressed (0 the cancel button).
    using AlertAnswer = std::function<void(int id, int button)>;

    virtual ~IGameShell() = default;

    // The application object.
    virtual zorvik::IEventReceiver* EventReceiver() { return nullptr; }
    virtual const char* Version() const { return ""; }
    virtual uint32_t FrameCounter() const { return 0; }
    virtual bool IsPaused() const { return false; }
    // The relaunch hold: every frame lasts 0 ms while it is set.
    virtual void HoldFrameClock(bool hold) {}
    virtual void SetStatusBarHidden(bool hidden) {}
    virtual TextEntryRequest* TextInput() { return nullptr; }
    virtual GameColladaFactory* ColladaFactory() const { return nullptr; }

    // An alert with one button, shown the platform's way.
    virtual void ShowAlert(const char* message, const char* title, const char* button);
    // An alert with a cancel button and others (1, 2, ...), answered later through `answer`;
    // returns the alert's id.
    virtual int ShowAlertWithButtons(const std::string& title, const std::string& message,
                                     const std::string& cancelButton, const std::vector<std::string>& otherButtons,
                                     AlertAnswer answer);
    // The busy alert without buttons (the store's please-wait alert), shown until it is hidden.
    virtual void ShowWaitAlert(const std::string& message) {}
    virtual void HideWaitAlert() {}

    // Network links.
    virtual bool IsBluetoothSupported() { return false; }
    virtual bool IsBluetoothConnected() { return false; }
    virtual bool IsWifiConnected() { return false; }
    // LAN games can be played: over Wi-Fi, or on a desktop without a network between the games
    // of this machine (loopback).
    virtual bool IsLanPlayable() { return IsWifiConnected(); }
    virtual bool HasInternetConnection() { return false; }
    virtual bool HasInternetThroughWWAN() { return false; }

    // The view: focus, the device model, the screens and their presentation.
    virtual bool IsAppActive() { return true; }
    virtual int32_t DeviceModelId() { return 0; }
    virtual bool IsExternalDisplayConnected() { return false; }
    virtual void GetExternalDisplayRenderTarget(boost::intrusive_ptr<zorvik::video::IRenderTarget>& out) {
        out = nullptr;
    }
    virtual void RequestPresentMainScreen() {}
    virtual void RequestPresentExternalScreen() {}
    virtual void PresentLoadingFrame() {}
    // What the shell draws over the finished frame (its alert, the typing box), in 2D mode.
    virtual void DrawOverlay(zorvik::video::IVideoDriver* driver) {}

    // The shared full-screen movie.
    virtual void PumpSharedMovie() {}
    virtual bool IsSharedMovieEnded() { return true; }

    // A launch by a promotion push opens its link at the first update.
    virtual void OpenPendingPushPromotion() {}

    // The social portal learns of a trophy won for the first time and keeps it in its trophy
    // file; false, with the reason in error, when that file was not written.
    virtual bool SendTrophyToPortal(int32_t trophy, std::string& error) { return true; }
    // The player chose to quit: the program ends in order, saving as closing its window does.
    virtual void RequestQuit() {}
};

// Null puts the stand-in back. The shell stays owned by the caller.
void InstallGameShell(IGameShell* shell);
IGameShell& GetGameShell();
