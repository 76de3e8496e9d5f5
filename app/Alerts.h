// Alerts with buttons. Button 0 is the cancel button, the others follow from 1. An alert is shown
// at once (logged) and answered later, never from inside ShowAlert: in a window it is drawn over
// the game's frame (DrawAlerts) and answered by the keys, the mouse or the controller
// (HandleAlertEvent); headless with its cancel button from PumpAlerts; in scripted runs by
// AnswerAlert (the input script's "<frame> alert <button>") or the keys that answer it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::input {
struct Event;
}
namespace zorvik::video {
class IVideoDriver;
}
namespace zorvik::gui {
class IGUIFont;
}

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

// The alert on top, or null when none is open.
const ShownAlert* TopOpenAlert();
// The button of the top alert that Return, Space or the controller's A presses: its default
// button (the first after the cancel button, or the only one) until the arrows, Tab or the mouse
// move it.
int FocusedAlertButton();

// The alert drawn in the window: a panel centred on the screen, its title and message above a
// row of buttons (the cancel button first). Pixels of the screen.
struct AlertRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};
struct AlertLayout {
    AlertRect panel;
    AlertRect title;
    AlertRect message;
    std::vector<std::string> titleLines;
    std::vector<std::string> messageLines;
    std::vector<AlertRect> buttons;
};
// Lays the alert out on a screen of the size; the font (null: a fixed advance) measures the
// texts for wrapping and sets the spacing. The buttons stand side by side while their row fits
// the screen, else one under another.
AlertLayout LayoutAlert(const ShownAlert& alert, int screenWidth, int screenHeight, zorvik::gui::IGUIFont* font);

// In a window, the top open alert takes every key, touch and hover: arrows, Tab and the d-pad
// move the focus between its buttons, Return, Space and A press the focused one, Esc, Backspace
// and B press the cancel button, a click (press and release on the same button) presses the
// button, and the mouse over a button focuses it. Touches beside the panel are taken too (the
// alert is modal). Positions are the screen's pixels. The release of a key whose press an alert
// took (here or by AnswerAlertByKey) is taken too, in every mode and also once that press closed
// the alert: the page behind never gets half a key. False when no alert is open in a window, or
// for an event the alert leaves alone (focus, quit, orientation).
bool HandleAlertEvent(const platform::input::Event& event);
// Draws the top open alert over the frame (nothing unless a window shows alerts), in the menus'
// font of the player's language sized for the screen (ShellFont), or the fallback without it.
void DrawAlerts(zorvik::video::IVideoDriver* driver, zorvik::gui::IGUIFont* fallback);

// UTF-8 to the engine fonts' wide text (a cut sequence keeps its bytes alone).
std::wstring WideOfUtf8(const std::string& utf8);

// The busy alert: a message over a turning indicator and no buttons, shown until it is hidden
// (the store's please-wait alert). In a window it is drawn beneath the alerts with buttons and,
// while none of those is open, takes every key, touch and hover (it is modal); headless and
// scripted runs only log it. Showing it again while it is shown changes its message.
void ShowWaitAlert(const std::string& message);
void HideWaitAlert();
bool IsWaitAlertShown();
const std::string& WaitAlertMessage();
struct WaitAlertLayout {
    AlertRect panel;
    AlertRect message;
    std::vector<std::string> messageLines;
    // The indicator's square, under the message.
    AlertRect indicator;
};
WaitAlertLayout LayoutWaitAlert(const std::string& message, int screenWidth, int screenHeight,
                                zorvik::gui::IGUIFont* font);
// The indicator's bright spoke (0 to 11): it moves one spoke each 1/12 s of the draws' clock.
int WaitIndicatorSpoke();

// Every alert shown since the last clear, in order.
const std::vector<ShownAlert>& AlertHistory();
void ClearAlerts();

} // namespace app
