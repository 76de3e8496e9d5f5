// A one-line text field over the game view with the keyboard that edits it: SDL text input when
// a window exists, text injected by code otherwise. Alerts go to an SDL message box with a
// window, or to a handler (tests, headless runs).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace platform::text {

enum KeyboardType { KeyboardAsciiCapable = 1, KeyboardEmailAddress = 7 };

class TextField {
public:
    // Frame (0, 0, width, height). The text's storage is reserved for a full entry, so typing
    // never leaves copies behind in freed memory.
    TextField(int width, int height);
    // Wipes the text.
    ~TextField();
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    int width = 0, height = 0;
    float centreX = 0.f, centreY = 0.f;
    int borderStyle = 0;
    unsigned textColour = 0xFF000000u;      // ARGB
    unsigned backgroundColour = 0xFFFFFFFFu;
    float fontSize = 0.f;
    int textAlignment = 0;
    bool secure = false;
    bool hidden = false;
    int keyboardType = KeyboardAsciiCapable;
    float rotation = 0.f; // radians
    void* delegate = nullptr;
    void* tag = nullptr;
    std::string text;

    // Raises the keyboard (starts SDL text input when a window exists).
    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const { return m_firstResponder; }

    // Typed text: appended as the keyboard would, up to maxLength bytes (-1 no limit).
    void insertText(const std::string& typed, int maxLength = -1);
    // Zeroes the text's whole storage and empties it.
    void clearText();

private:
    bool m_firstResponder = false;
};

// The field that holds the keyboard, or null.
TextField* focusedTextField();

// Zeroes memory that held typed text (a name or a password) in a way the compiler keeps. The
// observer, when set (tests), sees each range right after it was zeroed.
void wipeText(void* data, std::size_t size);
using WipeObserver = std::function<void(const void* data, std::size_t size)>;
void setWipeObserver(WipeObserver observer);

struct Alert {
    std::string title;
    std::string message;
    std::string button;
};
using AlertHandler = std::function<void(const Alert&)>;
// Replaces the alert presenter; null puts the default back (message box or standard error).
void setAlertHandler(AlertHandler handler);
void showAlert(const Alert& alert);

} // namespace platform::text
