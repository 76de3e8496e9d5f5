// Typing into the edit box's field through the view's input, as the keyboard's events come: the
// view as the field's delegate (the length rule, the field shown when editing begins, Return
// submitting), the editing keys over UTF-8 text, the input method's composition and Esc.
#include "app/TextEntry.h"
#include "app/ViewInput.h"

#include "platform/input/InputSource.h"
#include "platform/text/TextField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace typing_test {

namespace {

using platform::input::Event;
using platform::input::EventKind;

Event typed(const std::string& text, bool composing = false) {
    Event e;
    e.kind = EventKind::Text;
    e.text = text;
    e.composing = composing;
    return e;
}

Event key(int code, bool control = false) {
    Event e;
    e.kind = EventKind::Key;
    e.keyCode = code;
    e.pressed = true;
    e.control = control;
    return e;
}

class Typing : public ::testing::Test {
protected:
    void SetUp() override {
        platform::text::setAlertHandler([this](const platform::text::Alert& a) { m_alerts.push_back(a); });
        m_savedView = CCustomControl::sView;
        CCustomControl::sView = GetViewTextFieldDelegate();
        g_bKeyboardShown = false;
    }
    void TearDown() override {
        CCustomControl::sView = m_savedView;
        platform::text::setAlertHandler(nullptr);
        g_bKeyboardShown = false;
    }
    void send(const Event& e) { DispatchInputEvent(e); }
    std::vector<platform::text::Alert> m_alerts;
    platform::text::TextFieldDelegate* m_savedView = nullptr;
};

TEST_F(Typing, TheViewIsTheDelegateThatShowsTheFieldAndSubmitsOnReturn) {
    CCustomEditBox box(120, 65, 240, 30, 480, 320, false, false);
    box.OnTextEntered("Old_1");
    box.SetKeyboardUp(true);
    platform::text::TextField* field = box.GetTextField();
    ASSERT_EQ(field->delegate, GetViewTextFieldDelegate());
    EXPECT_EQ(GetCurTextField(), field);
    EXPECT_FALSE(field->hidden) << "beginning to edit shows the field";
    send(typed("Z"));
    EXPECT_EQ(field->text, "Old_1Z");
    send(key(13));
    EXPECT_STREQ(box.GetText(), "Old_1Z");
    EXPECT_FALSE(g_bKeyboardShown);
    EXPECT_EQ(GetCurTextField(), nullptr);
    EXPECT_TRUE(field->hidden);
    // The keyboard is down: typing reaches no field.
    send(typed("Q"));
    EXPECT_EQ(field->text, "Old_1Z");
}

TEST_F(Typing, EditingKeysMoveAndDeleteWholeCharactersOfUtf8Text) {
    CCustomEditBox box(0, 0, 240, 30, 480, 320, true, false);
    box.SetKeyboardUp(true);
    platform::text::TextField* field = box.GetTextField();
    const struct {
        Event event;
        const char* text;
        std::size_t cursor;
    } steps[] = {
        {typed("a\xC3\xA9" "b"), "a\xC3\xA9" "b", 4},   // aéb
        {key(37), "a\xC3\xA9" "b", 3},                  // left of b
        {key(37), "a\xC3\xA9" "b", 1},                  // left of é: two bytes back
        {key(39), "a\xC3\xA9" "b", 3},
        {key(8), "ab", 1},                              // Backspace takes é whole
        {key(36), "ab", 0},                             // Home
        {key(8), "ab", 0},                              // nothing before the start
        {typed("\xE2\x82\xAC"), "\xE2\x82\xAC" "ab", 3}, // € at the cursor
        {key(35), "\xE2\x82\xAC" "ab", 5},              // End
        {key(65), "\xE2\x82\xAC" "ab", 5},              // a letter's key press types nothing itself
    };
    for (const auto& s : steps) {
        send(s.event);
        EXPECT_EQ(field->text, s.text) << s.event.keyCode << " " << s.event.text;
        EXPECT_EQ(field->cursor(), s.cursor) << s.event.keyCode << " " << s.event.text;
    }
}

TEST_F(Typing, TheCompositionIsShownApartUntilTheInputMethodCommitsIt) {
    CCustomEditBox box(0, 0, 240, 30, 480, 320, false, false);
    box.OnTextEntered("ab");
    box.SetKeyboardUp(true);
    platform::text::TextField* field = box.GetTextField();
    send(typed("k", true));
    send(typed("\xE3\x81\x8B", true)); // か being composed
    EXPECT_EQ(field->composition, "\xE3\x81\x8B");
    EXPECT_EQ(field->text, "ab") << "a composition is not text yet";
    send(typed("\xE3\x81\x8B"));
    EXPECT_EQ(field->text, "ab\xE3\x81\x8B");
    EXPECT_TRUE(field->composition.empty());
    // Not a name: the alert, and the last accepted text back with the keyboard still up.
    send(key(13));
    ASSERT_EQ(m_alerts.size(), 1u);
    EXPECT_EQ(field->text, "ab");
    EXPECT_TRUE(g_bKeyboardShown);
}

TEST_F(Typing, EscPutsTheLastAcceptedTextBackAndClosesTheKeyboard) {
    CCustomEditBox box(0, 0, 240, 30, 480, 320, false, false);
    box.OnTextEntered("Kept_1");
    box.SetKeyboardUp(true);
    send(typed(" not a name"));
    send(key(27));
    EXPECT_STREQ(box.GetText(), "Kept_1");
    EXPECT_FALSE(g_bKeyboardShown);
    EXPECT_TRUE(m_alerts.empty());
}

TEST_F(Typing, AnInsertionPastTheLimitIsRefusedWholeAndDeletingIsAlwaysAllowed) {
    // Without the application's request the field takes up to 255 bytes.
    CCustomEditBox box(0, 0, 240, 30, 480, 320, true, false);
    box.SetKeyboardUp(true);
    platform::text::TextField* field = box.GetTextField();
    platform::text::TextFieldDelegate* view = GetViewTextFieldDelegate();
    send(typed(std::string(250, 'a')));
    EXPECT_EQ(field->text.size(), 250u);
    send(typed("bcdefg")); // 256: refused, not cut
    EXPECT_EQ(field->text.size(), 250u);
    send(typed("bcdef"));
    EXPECT_EQ(field->text.size(), 255u);
    // The range is not counted off: replacing a selection counts the whole text.
    EXPECT_FALSE(view->shouldChangeCharacters(*field, 0, 255, "x"));
    EXPECT_TRUE(view->shouldChangeCharacters(*field, 0, 255, ""));
    send(key(8));
    EXPECT_EQ(field->text.size(), 254u);
}

} // namespace
} // namespace typing_test
