// Alerts with buttons. Button 0 is the cancel button, the others follow from 1. An alert is shown
// at once (logged) and answered later, from PumpAlerts or a scripted answer, never from inside
// ShowAlert: in a window by an SDL message box, headless with its cancel button, and in scripted
// runs by AnswerAlert (the input script's "<frame> alert <button>") or the keys that answer it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace app {

enum class AlertMode { Headless, Scripted, Window };
void SetAlertMode(AlertMode mode);
AlertMode GetAlertMode();

// The answer handler gets the alert's id and the button pressed.
using AlertAnswer = std::function<void(int id, int button)>;

struct ShownAlert {
    int id = 0;
    std::string title;
    std::string message;
    std::vector<std::string> buttons; // the cancel button first
    bool open = true;
    int answer = -1;
};

// Shows an alert; its id (ids count up from 1).
int ShowAlert(const std::string& title, const std::string& message, const std::string& cancelButton,
              const std::vector<std::string>& otherButtons, AlertAnswer answer);
// Answers the newest open alert (the one on top) with the button. False (nothing answered) when
// no alert is open or it has no such button.
bool AnswerAlert(int button);
// Answers the alerts that are due: headless with the cancel button, in a window through the box.
void PumpAlerts();
// The keys that answer an open alert as the window's box takes them: Return (13) its default
// button (the first after the cancel button, or the only one), Esc (27) and Backspace (8) the
// cancel button.
bool IsAlertAnswerKey(int keyCode);
// In a scripted run, the key's answer to the newest open alert. False (the key is not taken) in
// other modes, without an open alert, or for another key.
bool AnswerAlertByKey(int keyCode);
// Every alert shown since the last clear, in order.
const std::vector<ShownAlert>& AlertHistory();
void ClearAlerts();

} // namespace app
