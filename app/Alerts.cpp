#include "app/Alerts.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <deque>

namespace app {

namespace {

AlertMode s_mode = AlertMode::Headless;
int s_nextId = 1;
std::vector<ShownAlert> s_history;
std::deque<std::pair<int, AlertAnswer>> s_open;

ShownAlert* findShown(int id) {
    for (ShownAlert& a : s_history)
        if (a.id == id) return &a;
    return nullptr;
}

// The button an SDL message box gives for the alert; the cancel button when the box fails.
int askWithMessageBox(const ShownAlert& alert) {
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = static_cast<int>(i);
        b.text = alert.buttons[i].c_str();
        if (i == 0) b.flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        if (i == 1 || alert.buttons.size() == 1) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        buttons.push_back(b);
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = alert.title.c_str();
    data.message = alert.message.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0 ||
        pressed >= static_cast<int>(alert.buttons.size()))
        return 0;
    return pressed;
}

void answerFront(int button) {
    auto [id, handler] = std::move(s_open.front());
    s_open.pop_front();
    if (ShownAlert* shown = findShown(id)) {
        shown->open = false;
        shown->answer = button;
        std::printf("quorvex: alert %d answered with button %d (%s)\n", id, button,
                    button < static_cast<int>(shown->buttons.size()) ? shown->buttons[button].c_str() : "");
        std::fflush(stdout);
    }
    if (handler) handler(id, button);
}

} // namespace

void SetAlertMode(AlertMode mode) { s_mode = mode; }
AlertMode GetAlertMode() { return s_mode; }

int ShowAlert(const std::string& title, const std::string& message, const std::string& cancelButton,
              const std::vector<std::string>& otherButtons, AlertAnswer answer) {
    ShownAlert alert;
    alert.id = s_nextId++;
    alert.title = title;
    alert.message = message;
    alert.buttons.push_back(cancelButton);
    for (const std::string& b : otherButtons) alert.buttons.push_back(b);
    // Headless runs show the alert as a line.
    std::string line = "quorvex: alert " + std::to_string(alert.id) + ": " + title + ": " + message + " [";
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) line += (i ? "|" : "") + alert.buttons[i];
    std::printf("%s]\n", line.c_str());
    std::fflush(stdout);
    s_history.push_back(alert);
    s_open.emplace_back(alert.id, std::move(answer));
    return alert.id;
}

bool AnswerAlert(int button) {
    if (s_open.empty()) return false;
    const ShownAlert* shown = findShown(s_open.back().first);
    if (!shown || button < 0 || button >= static_cast<int>(shown->buttons.size())) return false;
    // The newest alert lies on top.
    std::pair<int, AlertAnswer> top = std::move(s_open.back());
    s_open.pop_back();
    s_open.push_front(std::move(top));
    answerFront(button);
    return true;
}

void PumpAlerts() {
    if (s_mode == AlertMode::Scripted) return;
    // Answers may show new alerts: those wait for the next pump.
    std::size_t due = s_open.size();
    while (due-- > 0 && !s_open.empty()) {
        const ShownAlert* shown = findShown(s_open.front().first);
        const int button = s_mode == AlertMode::Window && shown ? askWithMessageBox(*shown) : 0;
        answerFront(button);
    }
}

bool IsAlertAnswerKey(int keyCode) { return keyCode == 13 || keyCode == 27 || keyCode == 8; }

bool AnswerAlertByKey(int keyCode) {
    if (s_mode != AlertMode::Scripted || s_open.empty() || !IsAlertAnswerKey(keyCode)) return false;
    const ShownAlert* shown = findShown(s_open.back().first);
    const int buttons = shown ? static_cast<int>(shown->buttons.size()) : 1;
    return AnswerAlert(keyCode == 13 && buttons > 1 ? 1 : 0);
}

const std::vector<ShownAlert>& AlertHistory() { return s_history; }

void ClearAlerts() {
    s_history.clear();
    s_open.clear();
}

} // namespace app
