// The text entry request, the edit box's placement and the check of submitted text.
#include "app/TextEntry.h"

#include "platform/text/TextField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace text_entry_test {

namespace {

// Drives the text entry request, the box placement function and the edit box through a platform
// text field that the tests read and type into directly. Text travels from a request into the box,
// from the box into its field, and on submit back from the field into the box, where a refused
// text raises an alert instead. The fixture pins the screen size, collects the alerts and resets
// the keyboard flag, because all of these are globals shared with other tests of the binary. The
// screen size must be set before a request is constructed, since its default position is computed
// from it.
class TextEntryTest : public ::testing::Test {
protected:
    // The saved screen sides are put back by TearDown. The keyboard flag starts down so that a
    // test sees only the changes its own box makes.
    void SetUp() override {
        // The screen the boxes are placed on, whatever view an earlier test of the binary made.
        m_savedLong = TextEntryRequest::sScreenLongSide;
        m_savedShort = TextEntryRequest::sScreenShortSide;
        TextEntryRequest::sScreenLongSide = 480;
        TextEntryRequest::sScreenShortSide = 320;
        // The handler captures the fixture, so TearDown unsets it before the fixture goes.
        platform::text::setAlertHandler([this](const platform::text::Alert& a) { m_alerts.push_back(a); });
        // Id 0x4004D gives the title and any other id the message, so a test can tell which text
        // landed in which part of the alert.
        SetEntryTextSource([](uint32_t id) { return id == 0x4004D ? std::string("Title") : std::string("Message"); });
        g_bKeyboardShown = false;
    }
    void TearDown() override {
        platform::text::setAlertHandler(nullptr);
        SetEntryTextSource(nullptr);
        g_bKeyboardShown = false;
        TextEntryRequest::sScreenLongSide = m_savedLong;
        TextEntryRequest::sScreenShortSide = m_savedShort;
    }
    // Alerts in the order they were raised; an empty list means that nothing was refused.
    std::vector<platform::text::Alert> m_alerts;
    int32_t m_savedLong = 0;
    int32_t m_savedShort = 0;
};

// The rule works on bytes: the accented letter in UTF-8 is two bytes outside the set, so it is
// refused like a space or a tab. The empty text passes because it holds no forbidden character.
TEST_F(TextEntryTest, OnlyLettersDigitsAndUnderscoreAreAccepted) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"Player_1", true}, {"", true},           {"abcXYZ0189_", true}, {"Player 1", false},
                 {"a-b", false},     {"me@example", false}, {"x.y", false},       {"caf\xc3\xa9", false},
                 {"tab\t", false},   {"_", true}};
    for (const auto& c : cases) EXPECT_EQ(IsAcceptedEntryText(c.text), c.accepted) << c.text;
    // 26 capitals, 26 small letters, 10 digits and the underscore make 63, so a character added to
    // the set or lost from it shows up here even when no row above uses it.
    EXPECT_EQ(std::strlen(kAllowedEntryCharacters), 63u);
}

// On the 480 by 320 screen the 240 by 30 box lands at x = 120 and y = (160 - 30) / 2 = 65. The
// stored text may be one byte longer than the typing limit: kinds 0 and 1 keep 16 bytes but report
// 15, kind 2 keeps 256 and reports 255.
TEST_F(TextEntryTest, RequestIsCentredInTheUpperHalfAndCutsItsText) {
    TextEntryRequest r;
    EXPECT_EQ(r.text, nullptr);
    EXPECT_EQ(r.width, 240);
    EXPECT_EQ(r.height, 30);
    EXPECT_EQ(r.x, (480 - 240) / 2);
    EXPECT_EQ(r.y, (320 / 2 - 30) / 2);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.active + r.open + r.reserved, 0);

    const std::string long300(300, 'a');
    const struct {
        int kind;
        const char* text;
        size_t kept;
        int maxLength;
    } cases[] = {{0, "ABCDEFGHIJKLMNOPQRST", 16, 15}, {1, "ABCDEFGHIJKLMNOPQRST", 16, 15},
                 {2, long300.c_str(), 256, 255},      {2, "a@b.c", 5, 255},
                 {0, "short", 5, 15}};
    // One request serves all rows, so each SetText also has to replace the text of the row before.
    // The kind is set first because the cut depends on it.
    for (const auto& c : cases) {
        r.kind = c.kind;
        r.SetText(c.text);
        ASSERT_NE(r.text, nullptr);
        EXPECT_EQ(std::string(r.text), std::string(c.text).substr(0, c.kept)) << c.kind;
        EXPECT_EQ(r.GetMaxLength(), c.maxLength);
    }
    // Null drops the text altogether. Open then turns the missing text into an empty string, so
    // whoever reads an opened request gets a valid pointer.
    r.SetText(nullptr);
    EXPECT_EQ(r.text, nullptr);
    EXPECT_TRUE(r.Open());
    ASSERT_NE(r.text, nullptr);
    EXPECT_STREQ(r.text, "");
    EXPECT_EQ(r.active, 1);
    EXPECT_EQ(r.open, 1);
    r.Clear();
    EXPECT_EQ(r.text, nullptr);
}

// A field that is too small grows around its own centre: 16 pixels high from 300 becomes 26 high
// from 300 - 5 = 295. The 40 wide field from 10 to 50 becomes 120 wide, which would start at 30 -
// 60 = -30, so it is moved to 0. Past the corner the box keeps its size and moves back: 1280 - 500
// = 780 and 720 - 60 = 660.
TEST_F(TextEntryTest, TheBoxIsPlacedInPointsOverTheFieldGrownToItsLeastSizeAndKeptOnTheScreen) {
    // Without a field the box sits a fifth of the way down: 720 / 5 = 144, or 80 for 800 pixels at
    // scale 2, which are 400 points. A title that ends lower pushes it to 4 below the title, so
    // 300 gives 304. A title at 800 would give 804, which is held at 720 - 30 = 690. On the screen
    // 200 wide the box shrinks from 240 to 200.
    const struct {
        bool shown;
        int32_t left, top, right, bottom;  // the field on the screen, pixels
        int32_t titleBottom;
        int32_t screenW, screenH;
        float scale;
        int32_t x, y, w, h;  // the box, points
        const char* what;
    } cases[] = {
        {true, 400, 300, 800, 316, 0, 1280, 720, 1.f, 400, 295, 400, 26, "a thin field: as high as the least box"},
        {true, 400, 300, 800, 360, 0, 1280, 720, 2.f, 200, 150, 200, 30, "pixels of a doubled screen become points"},
        {true, 10, 100, 50, 140, 0, 480, 320, 1.f, 0, 100, 120, 40, "a narrow field at the edge: kept on the screen"},
        {true, 900, 700, 1400, 760, 0, 1280, 720, 1.f, 780, 660, 500, 60, "a field past the corner"},
        {false, 0, 0, 0, 0, 0, 1280, 720, 1.f, 520, 144, 240, 30, "no field: centred below the title band"},
        {false, 0, 0, 0, 0, 0, 600, 800, 2.f, 30, 80, 240, 30, "no field, a tall doubled window"},
        {false, 0, 0, 0, 0, 0, 200, 100, 1.f, 0, 20, 200, 30, "no field, a screen narrower than the box"},
        {false, 0, 0, 0, 0, 300, 600, 800, 1.f, 180, 304, 240, 30, "no field, the title seen low in a tall window"},
        {false, 0, 0, 0, 0, 80, 1280, 720, 1.f, 520, 144, 240, 30, "no field, the title within the band"},
        {false, 0, 0, 0, 0, 800, 1280, 720, 1.f, 520, 690, 240, 30, "no field, a title at the bottom: kept on the screen"},
        {true, 300, 50, 300, 80, 0, 1280, 720, 1.f, 520, 144, 240, 30, "an empty field counts as none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextEntryRequest r;
        r.fieldShown = c.shown;
        r.fieldLeft = c.left;
        r.fieldTop = c.top;
        r.fieldRight = c.right;
        r.fieldBottom = c.bottom;
        r.titleBottom = c.titleBottom;
        // No row expects -1, so an output the function leaves unwritten fails the comparison.
        int32_t x = -1, y = -1, w = -1, h = -1;
        PlaceEntryBox(r, c.screenW, c.screenH, c.scale, x, y, w, h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

// The frame is kept in landscape screen coordinates while the field lives in the portrait view, so
// a move has to recompute the field's centre as well as its size. Here the centre becomes (100,
// 250).
TEST_F(TextEntryTest, AMovedBoxMovesItsFieldWithIt) {
    CCustomEditBox box(120, 65, 240, 30, 480, 320, false, false);
    box.SetFrame(100, 200, 300, 40);
    int32_t x = 0, y = 0, w = 0, h = 0;
    box.GetFrame(x, y, w, h);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 40);
    ASSERT_NE(box.GetTextField(), nullptr);
    EXPECT_EQ(box.GetTextField()->width, 300);
    EXPECT_EQ(box.GetTextField()->height, 40);
    // Upside down: (short side - y - height / 2, x + width / 2).
    EXPECT_FLOAT_EQ(box.GetTextField()->centreX, 320 - 200 - 20);
    EXPECT_FLOAT_EQ(box.GetTextField()->centreY, 100 + 150);
}

// The last two constructor arguments choose the e-mail keyboard and the hidden typing of a
// password. The field stays hidden until the box is shown, and its tag points back to the box that
// owns it.
TEST_F(TextEntryTest, FieldIsMadeHiddenAndPlacedTurnedIntoThePortraitView) {
    CCustomEditBox box(120, 65, 240, 30, 480, 320, false, true);
    platform::text::TextField* field = box.GetTextField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hidden);
    EXPECT_TRUE(field->secure);
    EXPECT_EQ(field->keyboardType, platform::text::KeyboardAsciiCapable);
    EXPECT_EQ(field->borderStyle, 2);
    EXPECT_EQ(field->textAlignment, 1);
    EXPECT_EQ(field->fontSize, 20.f);
    EXPECT_EQ(field->tag, &box);
    EXPECT_EQ(field->width, 240);
    EXPECT_EQ(field->height, 30);
    EXPECT_TRUE(box.IsUpsideDown());
    // Upside down: (short - y - h/2, x + w/2).
    EXPECT_EQ(field->centreX, 320.f - 65.f - 15.f);
    EXPECT_EQ(field->centreY, 240.f);
    EXPECT_STREQ(box.GetText(), "");

    CCustomEditBox mail(0, 0, 241, 31, 480, 320, true, false);
    EXPECT_EQ(mail.GetTextField()->keyboardType, platform::text::KeyboardEmailAddress);
    EXPECT_FALSE(mail.GetTextField()->secure);
}

// Raising the keyboard shows the field with the box's last text and gives it the focus. An
// accepted submit undoes all of that and leaves the new text in the box.
TEST_F(TextEntryTest, AcceptedSubmitHandsTheTextToTheBoxAndLowersTheKeyboard) {
    CCustomEditBox box(120, 65, 240, 30, 480, 320, false, false);
    box.OnTextEntered("Old_1");
    box.SetKeyboardUp(true);
    platform::text::TextField* field = box.GetTextField();
    EXPECT_TRUE(g_bKeyboardShown);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(platform::text::focusedTextField(), field);
    EXPECT_EQ(field->text, "Old_1");

    // Emptied first, so that the submitted text is only what is typed next and not Old_1 with more
    // behind it.
    field->text.clear();
    field->insertText("Player_1");
    box.Submit();
    EXPECT_STREQ(box.GetText(), "Player_1");
    EXPECT_FALSE(g_bKeyboardShown);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(field->hidden);
    EXPECT_TRUE(m_alerts.empty());

    // The empty text is accepted too.
    box.Show();
    field->text.clear();
    box.Submit();
    EXPECT_STREQ(box.GetText(), "");
}

// A refusal keeps the field focused and the keyboard up, so the player can try again at once. The
// box's own text is never overwritten by a refused one, which is why it can be put back four times
// in a row.
TEST_F(TextEntryTest, RefusedSubmitAlertsAndPutsTheLastAcceptedTextBack) {
    CCustomEditBox box(120, 65, 240, 30, 480, 320, false, false);
    box.OnTextEntered("Good_Name");
    box.SetKeyboardUp(true);
    platform::text::TextField* field = box.GetTextField();
    for (const char* bad : {"Player 1", "a-b", "name@host", "x.y"}) {
        field->text = bad;
        box.Submit();
        EXPECT_EQ(field->text, "Good_Name") << bad;
        EXPECT_STREQ(box.GetText(), "Good_Name");
        EXPECT_TRUE(g_bKeyboardShown) << "the keyboard stays up";
        EXPECT_TRUE(field->isFirstResponder());
    }
    // One alert for each refused text, none for setting the text up.
    ASSERT_EQ(m_alerts.size(), 4u);
    EXPECT_EQ(m_alerts[0].title, "Title");
    EXPECT_EQ(m_alerts[0].message, "Message");
    EXPECT_EQ(m_alerts[0].button, "OK");
}

// Two separate limits: the box cuts whatever the field holds when it is submitted, while
// insertText stops at the limit passed to it. The 400 characters go in without a limit, so the cut
// to 255 is the box's own.
TEST_F(TextEntryTest, LongSubmittedTextIsCutTo255Bytes) {
    CCustomEditBox box(0, 0, 240, 30, 480, 320, true, false);
    box.SetKeyboardUp(true);
    box.GetTextField()->insertText(std::string(400, 'q'));
    box.Submit();
    EXPECT_EQ(std::string(box.GetText()), std::string(255, 'q'));
    // Typing stops at the request's limit.
    platform::text::TextField field(10, 10);
    field.insertText("abcdefghijklmnopqrstuvwxyz", 15);
    EXPECT_EQ(field.text, "abcdefghijklmno");
}

// The box starts upside down with a positive rotation. Turning submits the typed text first, so it
// is not lost, and then shows the field again with a negative rotation, centred at 65 + 15 = 80
// and 120 + 120 = 240.
TEST_F(TextEntryTest, TurningWithTheKeyboardUpSubmitsAndShowsTurnedTheOtherWay) {
    CCustomEditBox box(120, 65, 240, 30, 480, 320, false, false);
    box.SetKeyboardUp(true);
    platform::text::TextField* field = box.GetTextField();
    EXPECT_GT(field->rotation, 0.f);
    field->text = "Turned_1";
    box.SetUpsideDown(false);
    EXPECT_STREQ(box.GetText(), "Turned_1");
    EXPECT_LT(field->rotation, 0.f);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(g_bKeyboardShown);
    // Not upside down: (y + h/2, x + w/2).
    EXPECT_EQ(field->centreX, 80.f);
    EXPECT_EQ(field->centreY, 240.f);

    // Keyboard down: turning only stores the flag.
    CCustomEditBox idle(0, 0, 240, 30, 480, 320, false, false);
    idle.GetTextField()->text = "Never_Sent";
    idle.SetUpsideDown(false);
    EXPECT_STREQ(idle.GetText(), "");
    EXPECT_FALSE(idle.IsUpsideDown());
}

// A password typed, submitted and handed on as the view does: every buffer the text passed
// through (the submit copy, the box's buffer, the field, the request's freed texts) is zeroed
// once handed on, and the wiped range is all zero when it is reported.
TEST_F(TextEntryTest, PasswordLeavesNoTraceInTheBuffersItPassedThrough) {
    const std::string secret = "Secret_42";
    struct Wipe {
        const void* at;
        size_t size;
        bool zero;
    };
    std::vector<Wipe> wipes;
    // The bytes are examined inside the callback, because the memory may be freed or reused right
    // after the report.
    platform::text::setWipeObserver([&](const void* at, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(at);
        wipes.push_back({at, size, std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; })});
    });
    // Matches the start address and a least size, so a wipe that covers more than the text counts
    // too.
    auto wiped = [&](const void* at, size_t atLeast) {
        return std::any_of(wipes.begin(), wipes.end(),
                           [&](const Wipe& w) { return w.at == at && w.size >= atLeast; });
    };

    TextEntryRequest request;
    request.kind = TextEntryRequest::Secret;
    request.SetText("Old_pass");
    const void* oldText = request.text;
    ASSERT_TRUE(request.Open());

    // The view makes the box, the player types, return is pressed.
    alignas(CCustomEditBox) unsigned char storage[sizeof(CCustomEditBox)];
    auto* box = new (storage) CCustomEditBox(request.x, request.y, request.width, request.height, 480, 320, false, true);
    box->OnTextEntered(request.text);
    box->Show();
    platform::text::TextField* field = box->GetTextField();
    field->text.clear();
    field->insertText(secret, request.GetMaxLength());
    // Drops the wipes of the set-up, so that the submit's two are at index 0 and 1.
    wipes.clear();
    box->Submit();
    ASSERT_STREQ(box->GetText(), secret.c_str());
    ASSERT_EQ(wipes.size(), 2u) << "the box's old text, then the submit copy";
    // 255 bytes of text and the terminator.
    EXPECT_EQ(wipes[1].size, 256u) << "the whole submit copy";

    // Handed on to the request; the box goes.
    const char* boxBuffer = box->GetText();
    request.SetText(box->GetText());
    ASSERT_STREQ(request.text, secret.c_str());
    const void* fieldText = field->text.data();
    // Placement new needs the explicit destructor call. The field goes with the box, so only the
    // addresses noted before are used from here on.
    box->~CCustomEditBox();
    EXPECT_TRUE(wiped(boxBuffer, 257)) << "the box's buffer";
    EXPECT_TRUE(wiped(fieldText, secret.size() + 1)) << "the field's text";
    // Built with an explicit length, since the storage holds zero bytes that would end a C string
    // early.
    const std::string leftInBox(reinterpret_cast<const char*>(storage), sizeof storage);
    EXPECT_EQ(leftInBox.find(secret), std::string::npos) << "nothing of it in the box's own storage";

    // The menus read it, then the request lets it go.
    const void* handedText = request.text;
    request.Clear();
    EXPECT_TRUE(wiped(handedText, secret.size() + 1)) << "the request's text before it is freed";
    // Old_pass has 8 letters and a terminator, hence 9 bytes. It was wiped when the second SetText
    // replaced it.
    EXPECT_TRUE(wiped(oldText, 9)) << "the request's earlier text";
    for (const Wipe& w : wipes) EXPECT_TRUE(w.zero) << w.size << " bytes at " << w.at;
    platform::text::setWipeObserver(nullptr);
}

// The text contains a space and would raise an alert if it were checked, so the empty alert list
// shows that a disabled box returns before the check.
TEST_F(TextEntryTest, DisabledControlMakesAndSubmitsNothing) {
    CCustomEditBox box(0, 0, 240, 30, 480, 320, false, false);
    box.m_disabled = 1;
    box.SetKeyboardUp(true);
    EXPECT_FALSE(g_bKeyboardShown);
    box.GetTextField()->text = "Bad text";
    box.Submit();
    EXPECT_TRUE(m_alerts.empty());
}

} // namespace

}  // namespace text_entry_test
