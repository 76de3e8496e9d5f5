#include "platform/text/TextField.h"

#include <SDL.h>

#include <cstdio>
#include <string.h>
#include <utility>

namespace platform::text {

namespace {
TextField* sFocused = nullptr;

AlertHandler& alertHandler() {
    static AlertHandler handler;
    return handler;
}

WipeObserver& wipeObserver() {
    static WipeObserver observer;
    return observer;
}

// Room for the longest entry (an e-mail address of 255 bytes) and its terminator.
constexpr std::size_t kReservedText = 256;

bool windowExists() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetKeyboardFocus() != nullptr; }
} // namespace

TextField::TextField(int w, int h) : width(w), height(h) { text.reserve(kReservedText); }

TextField::~TextField() {
    if (sFocused == this) resignFirstResponder();
    clearText();
}

void TextField::clearText() {
    // Every byte the string owns, not only the current text.
    text.resize(text.capacity());
    wipeText(text.data(), text.size());
    text.clear();
}

void TextField::becomeFirstResponder() {
    if (sFocused && sFocused != this) sFocused->resignFirstResponder();
    m_firstResponder = true;
    sFocused = this;
    if (windowExists()) SDL_StartTextInput();
}

void TextField::resignFirstResponder() {
    if (!m_firstResponder) return;
    m_firstResponder = false;
    if (sFocused == this) sFocused = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StopTextInput();
}

void TextField::insertText(const std::string& typed, int maxLength) {
    for (char c : typed) {
        if (maxLength >= 0 && static_cast<int>(text.size()) >= maxLength) break;
        text.push_back(c);
    }
}

TextField* focusedTextField() { return sFocused; }

void wipeText(void* data, std::size_t size) {
    if (!data || !size) return;
    explicit_bzero(data, size);
    if (const WipeObserver& observe = wipeObserver()) observe(data, size);
}

void setWipeObserver(WipeObserver observer) { wipeObserver() = std::move(observer); }

void setAlertHandler(AlertHandler handler) { alertHandler() = std::move(handler); }

void showAlert(const Alert& alert) {
    if (const AlertHandler& handler = alertHandler()) {
        handler(alert);
        return;
    }
    if (windowExists() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, alert.title.c_str(), alert.message.c_str(),
                                 SDL_GetKeyboardFocus()) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", alert.title.c_str(), alert.message.c_str());
}

} // namespace platform::text
