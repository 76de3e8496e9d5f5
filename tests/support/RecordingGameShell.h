// A game shell for tests of the game below the shell: every alert is recorded with its title,
// message and buttons and answered when the test says (never inside the call that shows it, as
// the shell does); the links, the screens and the version are plain settings; the trophies sent
// to the portal are kept. Installed for its
// lifetime; the stand-in comes back after it.
#pragma once

#include "core/GameShell.h"

#include <string>
#include <utility>
#include <vector>

class RecordingGameShell : public IGameShell {
public:
    struct Alert {
        int id = 0;
        std::string title;
        std::string message;
        std::vector<std::string> buttons; // the cancel button first
        AlertAnswer answer;
        bool open = true;
        int answered = -1;
    };

    RecordingGameShell() { InstallGameShell(this); }
    ~RecordingGameShell() override { InstallGameShell(nullptr); }
    RecordingGameShell(const RecordingGameShell&) = delete;
    RecordingGameShell& operator=(const RecordingGameShell&) = delete;

    std::vector<Alert> alerts;
    std::string version = "1.0.0";
    bool wifi = false;
    bool internet = false;
    bool wwan = false;
    bool bluetoothSupported = false;
    bool bluetoothConnected = false;
    bool externalDisplay = false;
    bool paused = false;
    bool active = true;
    bool clockHeld = false;
    bool statusBarHidden = false;
    // The trophies sent to the social portal, in order.
    std::vector<int32_t> portalTrophies;
    // Set: the portal's trophy file is not written, for this reason.
    std::string portalTrophyError;
    int quitRequests = 0;

    const Alert* Last() const { return alerts.empty() ? nullptr : &alerts.back(); }
    void ClearAlerts() { alerts.clear(); }
    // Answers the newest open alert with `button`; false when none is open or the button is not
    // one of its own.
    bool Answer(int button) {
        for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
            if (!it->open) continue;
            if (button < 0 || button >= static_cast<int>(it->buttons.size())) return false;
            it->open = false;
            it->answered = button;
            if (it->answer) it->answer(it->id, button);
            return true;
        }
        return false;
    }
    // Every open alert answered with its cancel button, as a headless run does.
    void CancelOpenAlerts() {
        while (Answer(0)) {
        }
    }

    const char* Version() const override { return version.c_str(); }
    bool IsPaused() const override { return paused; }
    void HoldFrameClock(bool hold) override { clockHeld = hold; }
    void SetStatusBarHidden(bool hidden) override { statusBarHidden = hidden; }

    void ShowAlert(const char* message, const char* title, const char* button) override {
        ShowAlertWithButtons(title ? title : "", message ? message : "", button ? button : "", {}, nullptr);
    }
    int ShowAlertWithButtons(const std::string& title, const std::string& message, const std::string& cancelButton,
                             const std::vector<std::string>& otherButtons, AlertAnswer answer) override {
        Alert alert;
        alert.id = static_cast<int>(alerts.size()) + 1;
        alert.title = title;
        alert.message = message;
        alert.buttons.push_back(cancelButton);
        alert.buttons.insert(alert.buttons.end(), otherButtons.begin(), otherButtons.end());
        alert.answer = std::move(answer);
        alerts.push_back(std::move(alert));
        return alerts.back().id;
    }

    bool IsBluetoothSupported() override { return bluetoothSupported; }
    bool IsBluetoothConnected() override { return bluetoothConnected; }
    bool IsWifiConnected() override { return wifi; }
    bool HasInternetConnection() override { return internet; }
    bool HasInternetThroughWWAN() override { return wwan; }
    bool IsAppActive() override { return active; }
    bool IsExternalDisplayConnected() override { return externalDisplay; }
    bool SendTrophyToPortal(int32_t trophy, std::string& error) override {
        portalTrophies.push_back(trophy);
        error = portalTrophyError;
        return portalTrophyError.empty();
    }
    void RequestQuit() override { ++quitRequests; }
};
