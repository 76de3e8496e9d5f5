#include "TextEntry.h"

#include "platform/text/TextField.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;

EntryTextSource& entryTextSource() {
    static EntryTextSource source;
    return source;
}

} // namespace

bool g_bKeyboardShown = false;

void SetEntryTextSource(EntryTextSource source) { entryTextSource() = std::move(source); }

void* CCustomControl::sView = nullptr;

CCustomControl::CCustomControl(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenLong,
                               int32_t screenShort, bool emailKeyboard, bool secret)
    : m_x(x), m_y(y), m_width(width), m_height(height), m_screenLong(screenLong), m_screenShort(screenShort),
      m_secret(secret), m_emailKeyboard(emailKeyboard) {
    CreateTextField();
}

CCustomControl::~CCustomControl() { delete m_textField; }

void CCustomControl::OnTextEntered(const char*) {}

const char* CCustomControl::GetText() { return ""; }

void CCustomControl::GetPlacement(float& cx, float& cy) const {
    const int32_t across = m_upsideDown ? m_screenShort - m_y - m_height / 2 : m_y + m_height / 2;
    cx = static_cast<float>(across);
    cy = static_cast<float>(m_x + m_width / 2);
}

void CCustomControl::CreateTextField() {
    if (m_disabled) return;
    auto* field = new platform::text::TextField(m_width, m_height);
    field->borderStyle = 2;
    field->textColour = 0xFF000000u;
    field->fontSize = 20.f;
    field->delegate = sView;
    field->tag = this;
    field->secure = m_secret;
    GetPlacement(field->centreX, field->centreY);
    field->textAlignment = 1;
    field->backgroundColour = 0xFFFFFFFFu;
    field->hidden = true;
    field->text = GetText();
    field->keyboardType = m_emailKeyboard ? platform::text::KeyboardEmailAddress : platform::text::KeyboardAsciiCapable;
    m_textField = field;
}

void CCustomControl::SetKeyboardUp(bool up) {
    m_keyboardUp = up;
    if (up) Show();
}

void CCustomControl::SetUpsideDown(bool flag) {
    m_upsideDown = flag;
    if (m_keyboardUp) {
        Submit();
        Show();
    }
}

void CCustomControl::Show() {
    if (m_disabled || !m_textField) return;
    m_textField->text = GetText();
    GetPlacement(m_textField->centreX, m_textField->centreY);
    m_textField->rotation = m_upsideDown ? kHalfPi : -kHalfPi;
    m_textField->becomeFirstResponder();
    g_bKeyboardShown = true;
}

void CCustomControl::Submit() {
    if (m_disabled || !m_textField) return;
    if (IsAcceptedEntryText(m_textField->text.c_str())) {
        GetPlacement(m_textField->centreX, m_textField->centreY);
        m_textField->hidden = true;
        m_textField->resignFirstResponder();
        char accepted[256];
        const size_t length = std::min<size_t>(m_textField->text.size(), 255);
        std::memcpy(accepted, m_textField->text.data(), length);
        accepted[length] = '\0';
        OnTextEntered(accepted);
        platform::text::wipeText(accepted, sizeof accepted);
        g_bKeyboardShown = false;
        return;
    }
    platform::text::Alert alert;
    if (const EntryTextSource& source = entryTextSource()) {
        alert.title = source(kAlertTitleText);
        alert.message = source(kAlertMessageText);
    }
    alert.button = "OK";
    platform::text::showAlert(alert);
    m_textField->text = GetText();
}

// ---------------------------------------------------------------------------------------------
// Edit box

CCustomEditBox::CCustomEditBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenLong,
                               int32_t screenShort, bool emailKeyboard, bool secret)
    : CCustomControl(x, y, width, height, screenLong, screenShort, emailKeyboard, secret) {
    std::memset(m_buffer, 0, sizeof(m_buffer));
}

CCustomEditBox::~CCustomEditBox() { platform::text::wipeText(m_buffer, sizeof m_buffer); }

void CCustomEditBox::OnTextEntered(const char* text) {
    // No tail of a longer earlier text stays behind the new one.
    platform::text::wipeText(m_buffer, sizeof m_buffer);
    const size_t length = text ? strnlen(text, sizeof(m_buffer) - 1) : 0;
    if (length) std::memcpy(m_buffer, text, length);
    m_buffer[length] = '\0';
}
