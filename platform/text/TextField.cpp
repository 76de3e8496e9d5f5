#include "platform/text/TextField.h"

#include <SDL.h>

#include <algorithm>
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
    if (delegate) delegate->fieldWillGo(*this);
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
    // A window without the keyboard's focus yet (no window manager) takes typing once it has it.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StartTextInput();
}

void TextField::resignFirstResponder() {
    if (!m_firstResponder) return;
    m_firstResponder = false;
    if (sFocused == this) sFocused = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StopTextInput();
}

void TextField::insertText(const std::string& typed, int maxLength) {
    std::size_t at = cursor();
    std::size_t room = typed.size();
    if (maxLength >= 0) room = text.size() >= static_cast<std::size_t>(maxLength) ? 0 : std::min(room, maxLength - text.size());
    // A cut never splits a character.
    while (room > 0 && room < typed.size() && (static_cast<unsigned char>(typed[room]) & 0xC0) == 0x80) --room;
    text.insert(at, typed, 0, room);
    m_cursor = at + room;
}

namespace {
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
} // namespace

std::size_t TextField::cursor() const {
    std::size_t at = std::min(m_cursor, text.size());
    while (at > 0 && at < text.size() && continuation(text[at])) --at;
    return at;
}

void TextField::setCursor(std::size_t position) {
    m_cursor = position;
    m_cursor = cursor();
}

void TextField::moveCursor(int characters) {
    std::size_t at = cursor();
    for (; characters < 0 && at > 0; ++characters) {
        --at;
        while (at > 0 && continuation(text[at])) --at;
    }
    for (; characters > 0 && at < text.size(); --characters) {
        ++at;
        while (at < text.size() && continuation(text[at])) ++at;
    }
    m_cursor = at;
}

void TextField::previousCharacter(std::size_t& location, std::size_t& length) const {
    const std::size_t end = cursor();
    std::size_t start = end;
    if (start > 0) {
        --start;
        while (start > 0 && continuation(text[start])) --start;
    }
    location = start;
    length = end - start;
}

bool TextField::deleteBackward() {
    std::size_t location = 0, length = 0;
    previousCharacter(location, length);
    if (!length) return false;
    // The bytes the moved tail leaves behind are zeroed, so no copy of a password stays.
    const std::size_t before = text.size();
    text.erase(location, length);
    const std::size_t after = text.size();
    text.resize(before, '\0');
    text.resize(after);
    m_cursor = location;
    return true;
}

void TextField::setInputRect(int x, int y, int w, int h) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_Rect r{x, y, w, h};
    SDL_SetTextInputRect(&r);
}

std::string clipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return {};
    char* raw = SDL_GetClipboardText();
    std::string text = raw ? raw : "";
    SDL_free(raw);
    return text;
}

TextField* focusedTextField() { return sFocused; }

void wipeText(void* data, std::size_t size) {
    if (!data || !size) return;
    explicit_bzero(data, size);
    if (const WipeObserver& observe = wipeObserver()) observe(data, size);
}

void setWipeObserver(WipeObserver observer) { wipeObserver() = std::move(observer); }

void setAlertHandler(AlertHandler handler) { alertHandler() = std::move(handler); }
bool hasAlertHandler() { return static_cast<bool>(alertHandler()); }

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
