/*
 * Runs the typing box: a control that owns a platform text field, the arithmetic that places it
 * and the code that draws it. Show fills the field from GetText and gives it the keyboard. Submit
 * either hands the typed text to OnTextEntered and hides the field, or raises an alert and
 * restores the last accepted text. CCustomEditBox keeps that accepted text in a fixed buffer,
 * which GetText returns. The field takes its delegate when the control is constructed, so sView
 * has to be set before that.
 */
#include "TextEntry.h"

#include "app/Alerts.h"
#include "app/ShellFonts.h"

#include "platform/text/TextField.h"

#include "gui/IGUIFont.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;

// Built at first use, so it can be set at any point of the program's start.
EntryTextSource& entryTextSource() {
    static EntryTextSource source;
    return source;
}

} // namespace

// Set by Show and cleared when Submit accepts; a refused text leaves it set, since the field is
// still up.
bool g_bKeyboardShown = false;

void SetEntryTextSource(EntryTextSource source) { entryTextSource() = std::move(source); }

platform::text::TextFieldDelegate* CCustomControl::sView = nullptr;

CCustomControl::CCustomControl(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenLong,
                               int32_t screenShort, bool emailKeyboard, bool secret)
    : m_x(x), m_y(y), m_width(width), m_height(height), m_screenLong(screenLong), m_screenShort(screenShort),
      m_secret(secret), m_emailKeyboard(emailKeyboard) {
    // During this constructor a virtual call reaches the base's GetText, so the field starts empty
    // for a derived box too; Show loads the real text later.
    CreateTextField();
}

CCustomControl::~CCustomControl() { delete m_textField; }

void CCustomControl::OnTextEntered(const char*) {}

const char* CCustomControl::GetText() { return ""; }

// Turns the landscape frame into the portrait view, so y gives cx and x gives cy. With y = 100,
// height 30 and a short side of 320, cx is 115, or 205 upside down; x = 140 and width 200 give cy
// = 240 either way.
void CCustomControl::GetPlacement(float& cx, float& cy) const {
    const int32_t across = m_upsideDown ? m_screenShort - m_y - m_height / 2 : m_y + m_height / 2;
    cx = static_cast<float>(across);
    cy = static_cast<float>(m_x + m_width / 2);
}

void CCustomControl::SetFrame(int32_t x, int32_t y, int32_t width, int32_t height) {
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    if (!m_textField) return;
    // The field has its own copy of the size and centre, so both must follow the box.
    m_textField->width = width;
    m_textField->height = height;
    GetPlacement(m_textField->centreX, m_textField->centreY);
}

// Works in points, so the pixel values are divided by the scale first. At scale 2 a menu field
// from 200 to 300 across and 100 to 140 down becomes 50 by 20 points; the minimum makes the box
// 120 by 26, and x = 65, y = 47 keep its centre at 125, 60.
void PlaceEntryBox(const TextEntryRequest& request, int32_t screenWidth, int32_t screenHeight, float scale,
                   int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    // Written as a negation so that NaN is replaced as well as zero and negative scales.
    if (!(scale > 0.f)) scale = 1.f;
    const int32_t sideX = std::max(1, static_cast<int32_t>(static_cast<float>(screenWidth) / scale));
    const int32_t sideY = std::max(1, static_cast<int32_t>(static_cast<float>(screenHeight) / scale));
    if (request.fieldShown && request.fieldRight > request.fieldLeft && request.fieldBottom > request.fieldTop) {
        const float left = static_cast<float>(request.fieldLeft) / scale;
        const float top = static_cast<float>(request.fieldTop) / scale;
        const float right = static_cast<float>(request.fieldRight) / scale;
        const float bottom = static_cast<float>(request.fieldBottom) / scale;
        width = std::max(kMinEntryBoxWidth, static_cast<int32_t>(std::ceil(right - left)));
        height = std::max(kMinEntryBoxHeight, static_cast<int32_t>(std::ceil(bottom - top)));
        x = static_cast<int32_t>(std::lround((left + right - static_cast<float>(width)) / 2.f));
        y = static_cast<int32_t>(std::lround((top + bottom - static_cast<float>(height)) / 2.f));
    } else {
        width = std::max(1, request.width);
        height = std::max(1, request.height);
        x = (sideX - std::min(width, sideX)) / 2;
        const int32_t title = static_cast<int32_t>(std::ceil(static_cast<float>(request.titleBottom) / scale));
        // The lower of the two limits wins: with a height of 320 points the band ends at 64, but a
        // title ending at 75 puts the box at 79.
        y = std::max((sideY + kTitleBandParts - 1) / kTitleBandParts, title + kTitleGap);
    }
    // Inside the screen, a box larger than it from its top-left corner.
    width = std::min(width, sideX);
    height = std::min(height, sideY);
    // The sizes were cut to the screen just before, so the upper bounds can't fall below zero,
    // which clamp requires.
    x = std::clamp(x, 0, sideX - width);
    y = std::clamp(y, 0, sideY - height);
}

void CCustomControl::CreateTextField() {
    if (m_disabled) return;
    auto* field = new platform::text::TextField(m_width, m_height);
    field->borderStyle = 2;
    field->textColour = 0xFF000000u;
    field->fontSize = 20.f;
    field->delegate = sView;
    // The view's delegate casts this tag back to a CCustomControl to reach Submit, so it must hold
    // exactly that pointer type.
    field->tag = this;
    field->secure = m_secret;
    GetPlacement(field->centreX, field->centreY);
    field->textAlignment = 1;
    field->backgroundColour = 0xFFFFFFFFu;
    // Stays hidden until the delegate's didBeginEditing reveals it.
    field->hidden = true;
    field->text = GetText();
    field->keyboardType = m_emailKeyboard ? platform::text::KeyboardEmailAddress : platform::text::KeyboardAsciiCapable;
    m_textField = field;
}

// Lowering only records the flag; it is Submit that closes the field.
void CCustomControl::SetKeyboardUp(bool up) {
    m_keyboardUp = up;
    if (up) Show();
}

void CCustomControl::SetUpsideDown(bool flag) {
    m_upsideDown = flag;
    if (m_keyboardUp) {
        // Submitted first because Show reloads the field from GetText, which would discard typing
        // not yet accepted.
        Submit();
        Show();
    }
}

void CCustomControl::Show() {
    if (m_disabled || !m_textField) return;
    m_textField->text = GetText();
    GetPlacement(m_textField->centreX, m_textField->centreY);
    // The quarter turn changes sign with the same flag that mirrors GetPlacement, so the two must
    // stay in step.
    m_textField->rotation = m_upsideDown ? kHalfPi : -kHalfPi;
    m_textField->moveCursorToEnd();
    m_textField->becomeFirstResponder();
    g_bKeyboardShown = true;
    // Here the view's delegate hides a field edited before, makes this one current and unhides it.
    if (m_textField->delegate) m_textField->delegate->didBeginEditing(*m_textField);
}

void CCustomControl::Submit() {
    if (m_disabled || !m_textField) return;
    // The field is hidden and gives up the keyboard before OnTextEntered runs, so the handler
    // finds the entry closed.
    if (IsAcceptedEntryText(m_textField->text.c_str())) {
        GetPlacement(m_textField->centreX, m_textField->centreY);
        m_textField->hidden = true;
        m_textField->resignFirstResponder();
        char accepted[256];
        // At most 255 bytes are passed on, leaving the last of the 256 for the terminator; a text
        // of 300 bytes is cut.
        const size_t length = std::min<size_t>(m_textField->text.size(), 255);
        std::memcpy(accepted, m_textField->text.data(), length);
        accepted[length] = '\0';
        OnTextEntered(accepted);
        // The text may be a password, so the copy on the stack is wiped once it has been handed
        // on.
        platform::text::wipeText(accepted, sizeof accepted);
        g_bKeyboardShown = false;
        return;
    }
    platform::text::Alert alert;
    // Without a source the alert still appears, with an empty title and message.
    if (const EntryTextSource& source = entryTextSource()) {
        alert.title = source(kAlertTitleText);
        alert.message = source(kAlertMessageText);
    }
    alert.button = "OK";
    // The game's own alert, unless a presenter was put in its place.
    if (platform::text::hasAlertHandler()) platform::text::showAlert(alert);
    else app::ShowAlert(alert.title, alert.message, alert.button, {}, nullptr);
    // The field keeps the keyboard and goes back to the last accepted text, ready for another try.
    m_textField->text = GetText();
    m_textField->moveCursorToEnd();
}

// ---------------------------------------------------------------------------------------------
// Edit box

CCustomEditBox::CCustomEditBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenLong,
                               int32_t screenShort, bool emailKeyboard, bool secret)
    : CCustomControl(x, y, width, height, screenLong, screenShort, emailKeyboard, secret) {
    // Makes GetText return an empty string until a text is accepted.
    std::memset(m_buffer, 0, sizeof(m_buffer));
}

CCustomEditBox::~CCustomEditBox() { platform::text::wipeText(m_buffer, sizeof m_buffer); }

// The argument must not point into m_buffer, which is wiped before the copy; Submit passes its own
// local array. Null stores an empty text.
void CCustomEditBox::OnTextEntered(const char* text) {
    // No tail of a longer earlier text stays behind the new one.
    platform::text::wipeText(m_buffer, sizeof m_buffer);
    // Stops at 256 bytes, so the terminator still fits in the 257.
    const size_t length = text ? strnlen(text, sizeof(m_buffer) - 1) : 0;
    if (length) std::memcpy(m_buffer, text, length);
    m_buffer[length] = '\0';
}

// ---------------------------------------------------------------------------------------------
// The field on screen

namespace {

// Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10: "é" is the bytes
// C3 A9 and counts once, giving one star.
std::size_t characterCount(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

void EditBoxPixelFrame(const CCustomControl* box, float scale, int32_t& left, int32_t& top, int32_t& right,
                       int32_t& bottom) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (box) box->GetFrame(x, y, w, h);
    // Each edge is scaled on its own and truncated: x = 65 and width 120 at scale 1.5 give 97 and
    // 277. A null box gives an empty frame at the origin.
    left = static_cast<int32_t>(x * scale);
    top = static_cast<int32_t>(y * scale);
    right = static_cast<int32_t>((x + w) * scale);
    bottom = static_cast<int32_t>((y + h) * scale);
}

void DrawTextEntryField(const CCustomControl* box, float scale, zorvik::video::IVideoDriver* driver,
                        zorvik::gui::IGUIFont* font) {
    platform::text::TextField* field = box ? box->GetTextField() : nullptr;
    if (!field || field->hidden || !driver) return;
    namespace video = zorvik::video;
    namespace core = zorvik::core;
    int32_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    EditBoxPixelFrame(box, scale, frameLeft, frameTop, frameRight, frameBottom);
    const core::recti frame(frameLeft, frameTop, frameRight, frameBottom);
    // The bezel, then the white inside.
    driver->draw2DRectangle(video::SColor(90, 90, 90, 255), frame, nullptr);
    const core::recti inside(frame.UpperLeftCorner.X + 2, frame.UpperLeftCorner.Y + 2, frame.LowerRightCorner.X - 2,
                             frame.LowerRightCorner.Y - 2);
    driver->draw2DRectangle(video::SColor(255, 255, 255, 255), inside, nullptr);
    // Set at every draw, so the input rectangle follows a box that has moved.
    field->setInputRect(frame.UpperLeftCorner.X, frame.UpperLeftCorner.Y, frame.getWidth(), frame.getHeight());
    // The menus' font of the player's language, three fifths of the box's height.
    font = app::ShellFont(driver, font, std::max(8, inside.getHeight() * 3 / 5));
    if (!font) return;
    // The cursor is a byte offset into the text; the composition is shown between the two halves
    // without being part of the text yet.
    const std::size_t at = field->cursor();
    auto shown = [&](const std::string& part) {
        return field->secure ? std::wstring(characterCount(part), L'*') : app::WideOfUtf8(part);
    };
    const std::wstring before = shown(field->text.substr(0, at));
    const std::wstring composing = app::WideOfUtf8(field->composition);
    const std::wstring after = shown(field->text.substr(at));
    const std::wstring whole = before + composing + after;
    const int wholeWidth = font->getDimension(whole.c_str()).Width;
    // Measured on fixed letters, one tall and one with a descender, so the line's height doesn't
    // change with the typing and an empty field still has a cursor.
    const int lineHeight = std::max(1, font->getDimension(L"Ag").Height);
    // Centred, as the field aligns its text; a text wider than the box keeps its cursor in view.
    int left = inside.UpperLeftCorner.X + (inside.getWidth() - wholeWidth) / 2;
    const int cursorX = font->getDimension((before + composing).c_str()).Width;
    // With the inside from 0 to 116 and a text 200 wide, a cursor at its end gives left = -88 and
    // shows at 112; a cursor at the start gives left = 4.
    if (wholeWidth > inside.getWidth() - 8) left = std::min(inside.UpperLeftCorner.X + 4, inside.LowerRightCorner.X - 4 - cursorX);
    const int top = inside.UpperLeftCorner.Y + (inside.getHeight() - lineHeight) / 2;
    const core::recti line(left, top, left + wholeWidth + 1, top + lineHeight);
    const video::SColor black(0, 0, 0, 255);
    // Clipped to the inside, so a long text doesn't run over the bezel.
    font->draw(whole.c_str(), line, black, false, false, &inside);
    if (!composing.empty()) {
        // Only the composition is underlined, from the end of the text before it to the cursor.
        const int from = left + font->getDimension(before.c_str()).Width;
        const int to = left + cursorX;
        driver->draw2DRectangle(video::SColor(40, 80, 200, 255), core::recti(from, top + lineHeight, to, top + lineHeight + 2), &inside);
    }
    driver->draw2DRectangle(black, core::recti(left + cursorX, top, left + cursorX + 2, top + lineHeight), &inside);
}
