// Typing a name or a password over the game's own menus: the request the menus fill and the live
// edit box that owns the platform text field while the keyboard is up. Main thread only.
#pragma once

#include "core/TextEntryRequest.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform::text {
class TextField;
class TextFieldDelegate;
}
namespace zorvik::video {
class IVideoDriver;
}
namespace zorvik::gui {
class IGUIFont;
}

extern bool g_bKeyboardShown;

// Localised texts of the refusal alert: title 0x4004D, message 0x4004C.
using EntryTextSource = std::function<std::string(uint32_t id)>;
void SetEntryTextSource(EntryTextSource source);

class CCustomControl {
public:
    static constexpr uint32_t kAlertTitleText = 0x4004D;
    static constexpr uint32_t kAlertMessageText = 0x4004C;

    CCustomControl(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenLong, int32_t screenShort,
                   bool emailKeyboard, bool secret);
    // Virtual, so that a box deleted through the control frees its field.
    virtual ~CCustomControl();
    CCustomControl(const CCustomControl&) = delete;
    CCustomControl& operator=(const CCustomControl&) = delete;

    virtual void OnTextEntered(const char* text);
    virtual const char* GetText();

    void SetKeyboardUp(bool up);
    void SetUpsideDown(bool flag);
    void Show();
    // The return key: accepts the field's text or refuses it with an alert.
    void Submit();

    platform::text::TextField* GetTextField() const { return m_textField; }
    bool IsUpsideDown() const { return m_upsideDown; }
    bool IsKeyboardUp() const { return m_keyboardUp; }
    // Centre of the field in the view's portrait frame.
    void GetPlacement(float& cx, float& cy) const;

    int32_t m_disabled = 0;

    // The box's rectangle in the game's landscape frame (points).
    void GetFrame(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const {
        x = m_x;
        y = m_y;
        width = m_width;
        height = m_height;
    }

    // Moves the box (points, the game's landscape frame); a shown field follows.
    void SetFrame(int32_t x, int32_t y, int32_t width, int32_t height);

    // The game view: the field's delegate.
    static platform::text::TextFieldDelegate* sView;

protected:
    void CreateTextField();

    int32_t m_x, m_y, m_width, m_height;
    int32_t m_screenLong, m_screenShort;
    bool m_upsideDown = true;
    bool m_secret;
    bool m_emailKeyboard;
    bool m_keyboardUp = false;
    platform::text::TextField* m_textField = nullptr;
};

// Where the box goes, in points of the game's frame: over the menus' field while they see it on
// the screen (at least kMinEntryBoxWidth by kMinEntryBoxHeight, grown about the field's centre),
// else the request's size centred across the screen below the title band (the top
// 1 / kTitleBandParts of the screen, or down to kTitleGap below the page's title where the menus
// see it lower); always inside the screen. The screen's sides are in pixels.
inline constexpr int32_t kMinEntryBoxWidth = 120;
inline constexpr int32_t kMinEntryBoxHeight = 26;
inline constexpr int32_t kTitleBandParts = 5;
inline constexpr int32_t kTitleGap = 4;
void PlaceEntryBox(const TextEntryRequest& request, int32_t screenWidth, int32_t screenHeight, float scale,
                   int32_t& x, int32_t& y, int32_t& width, int32_t& height);

// The box's place in the game's frame: its frame in points times the scale, in pixels
// (left, top, right, bottom).
void EditBoxPixelFrame(const CCustomControl* box, float scale, int32_t& left, int32_t& top, int32_t& right,
                       int32_t& bottom);

// Draws the box's field while it is shown: a white box at the box's place in the game's frame
// (points times the scale), its text (a star for each character of a secret one), the input
// method's composition underlined at the cursor, and the cursor.
void DrawTextEntryField(const CCustomControl* box, float scale, zorvik::video::IVideoDriver* driver,
                        zorvik::gui::IGUIFont* font);

class CCustomEditBox : public CCustomControl {
public:
    CCustomEditBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenLong, int32_t screenShort,
                   bool emailKeyboard, bool secret);

    // The buffer is wiped when the box goes (the view has handed its text on by then).
    ~CCustomEditBox() override;

    void OnTextEntered(const char* text) override;
    const char* GetText() override { return m_buffer; }

private:
    char m_buffer[257];
};
