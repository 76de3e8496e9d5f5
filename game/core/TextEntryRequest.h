// The request the menus fill when they ask for typed text: the text, its kind (plain, secret,
// e-mail) and the box's place. The shell's edit box (app/TextEntry.h) takes it while the keyboard
// is up. Main thread only.
#pragma once

#include <cstdint>

// The 63 characters a name or password may hold.
inline constexpr const char kAllowedEntryCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

// True when every character is allowed; the empty text is.
bool IsAcceptedEntryText(const char* text);

class TextEntryRequest {
public:
    enum Kind : int32_t { Plain = 0, Secret = 1, Email = 2 };

    // Screen sides in points the box is placed by (set by the view).
    static int32_t sScreenLongSide;
    static int32_t sScreenShortSide;

    TextEntryRequest();
    ~TextEntryRequest();
    TextEntryRequest(const TextEntryRequest&) = delete;
    TextEntryRequest& operator=(const TextEntryRequest&) = delete;

    // Replaces the text with a copy cut to 16 characters (kinds 0 and 1) or 256 (kind 2); null
    // leaves none. A replaced or cleared text is wiped before it is freed.
    void SetText(const char* text);
    int32_t GetMaxLength() const;
    bool Open();
    void Clear();

    char* text = nullptr;
    uint8_t active = 0;
    uint8_t open = 0;
    uint8_t reserved = 0;
    int32_t x = 0, y = 0, width = 240, height = 30;
    int32_t kind = Plain;
    // The pressed field's place on the game's screen in pixels (left, top, right, bottom), kept
    // by the menus while it shows; fieldShown is 0 when they cannot see it there. titleBottom: the
    // lower edge of the page's title on the screen, 0 when it shows nowhere.
    uint8_t fieldShown = 0;
    int32_t fieldLeft = 0, fieldTop = 0, fieldRight = 0, fieldBottom = 0;
    int32_t titleBottom = 0;
};

// Set while a box shows its keyboard; cleared when a submitted text is accepted.
