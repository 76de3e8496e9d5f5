// A one-line text field over the game view with the keyboard that edits it: SDL text input when
// a window exists, text injected by code otherwise. Alerts go to an SDL message box with a
// window, or to a handler (tests, headless runs).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace platform::text {

enum KeyboardType { KeyboardAsciiCapable = 1, KeyboardEmailAddress = 7 };

class TextField;

// What the owner of a field decides about its editing (the view of the game).
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // A change of the bytes [location, location + length) into the replacement; false refuses it
    // and the field keeps its text.
    virtual bool shouldChangeCharacters(TextField& field, std::size_t location, std::size_t length,
                                        const std::string& replacement) = 0;
    virtual void didBeginEditing(TextField& field) = 0;
    // The return key; true lets the field's owner finish.
    virtual bool shouldReturn(TextField& field) = 0;
    // The field is being destroyed: no pointer to it may outlive this call.
    virtual void fieldWillGo(TextField& field) { (void)field; }
};

class TextField {
public:
    // Frame (0, 0, width, height). The text's storage is reserved for a full entry, so typing
    // never leaves copies behind in freed memory.
    TextField(int width, int height);
    // Tells the delegate, then wipes the text.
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
    TextFieldDelegate* delegate = nullptr;
    void* tag = nullptr;
    std::string text;

    // Raises the keyboard (starts SDL text input when a window exists).
    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const { return m_firstResponder; }

    // Typed text: inserted at the cursor as the keyboard would, up to maxLength bytes (-1 no
    // limit); the cursor ends after it.
    void insertText(const std::string& typed, int maxLength = -1);

    // The editing keys. The cursor is a byte offset that always lies between two UTF-8
    // characters; text set from outside puts it at the end.
    std::size_t cursor() const;
    void setCursor(std::size_t position);
    void moveCursor(int characters); // negative: to the left
    void moveCursorToStart() { m_cursor = 0; }
    void moveCursorToEnd() { m_cursor = std::string::npos; }
    // The character before the cursor goes (false when there is none).
    bool deleteBackward();
    // The byte range of the character before the cursor (length 0 at the start).
    void previousCharacter(std::size_t& location, std::size_t& length) const;

    // The input method's text being composed at the cursor, not yet part of the text.
    std::string composition;
    int compositionCursor = 0;
    // Raises the keyboard (starts SDL text input when a window exists).
    // Zeroes the text's whole storage and empties it.
    void clearText();

    // Where the input method shows its window (pixels of the game window), when a window exists.
    void setInputRect(int x, int y, int w, int h);

private:
    bool m_firstResponder = false;
    std::size_t m_cursor = std::string::npos;
};

// The text of the system clipboard (empty without one).
std::string clipboardText();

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
bool hasAlertHandler();
void showAlert(const Alert& alert);

} // namespace platform::text
