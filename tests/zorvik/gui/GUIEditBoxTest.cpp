// The edit box on an engine device whose driver records 2D quads, with a font of fixed 6-pixel
// glyphs that logs what it draws: key scripts (marking, deleting, MaxChars, return, cursor keys),
// mouse marking, the clipboard through the OS operator, line breaking, line placement and click
// mapping, the scroll rule, what is drawn, and the attributes.
#include "GUITestSupport.h"

#include "CAttributes.h"
#include "COSInfo.h"
#include "gui/CGUIEditBox.h"
#include "os.h"

#include <variant>

// Everything below stays inside this file when unity builds join test files.
namespace gui_edit_box_test {

using namespace guitest;
using video::SColor;

namespace {

// One wide character becomes one char, so a comparison means something only for text whose
// characters fit into a char, as the literals in these tests do.
std::string narrow(const core::stringw& w) { return std::string(w.begin(), w.end()); }
std::string narrow(const wchar_t* w) { return narrow(core::stringw(w)); }

// Fixed glyphs that log every draw and hit-test by whole glyphs (the glyph whose right edge is at
// or past x, as the bitmap font does).
class CLoggingFont : public CFixedFont {
public:
    // One call of draw. Rect is the rectangle the caller passed, before any clipping or centring,
    // so tests can compare it with the box's own layout numbers.
    struct SDraw {
        std::string Text;
        core::recti Rect;
        SColor Color;
    };
    // Logs instead of drawing. Text therefore adds no quads to the recording driver, and the quads
    // a test finds there come from mark rectangles and skin panes. The two flags and the clip
    // rectangle are dropped.
    void draw(const wchar_t* text, const core::recti& r, SColor color, bool, bool, const core::recti*) override {
        Draws.push_back({narrow(text), r, color});
    }
    // With an Advance of 6, x = 12 gives glyph 1, because its right edge (1 + 1) * 6 is at x,
    // while x = 13 gives glyph 2. Any x up to the first right edge, negative ones included, gives
    // 0 when there is text.
    s32 getCharacterFromPos(const wchar_t* text, s32 x) const override {
        const s32 n = static_cast<s32>(std::wcslen(text));
        for (s32 i = 0; i < n; ++i)
            if ((i + 1) * Advance >= x) return i;
        // Past the last glyph, or with empty text, there is no glyph to name. The mouse test
        // relies on the box turning this into the end of the text: a press at x 500 puts the
        // cursor at 8 of 8.
        return -1;
    }
    // Grows with every draw through this font, whichever box made it, so drawn() empties it before
    // it draws.
    std::vector<SDraw> Draws;
};

// A clipboard that keeps what is copied and answers a text the test sets.
class CClipboard : public IOSOperator {
public:
    const core::stringw& versionText() const override { return Version; }
    // The interface makes copying a const call, which is why Copied is mutable. Appending keeps
    // the earlier copies, so a test can also see that no further copy was made.
    void copyToClipboard(const c8* text) const override { Copied.push_back(text); }
    // The pointer leads into Paste and is valid until the test assigns a new text. An unset Paste
    // answers null, which differs from an empty text.
    const c8* getTextFromClipboard() const override { return Paste ? Paste->c_str() : nullptr; }
    bool clockRate(u32*) const override { return false; }
    bool getSystemMemory(u32*, u32*) const override { return false; }
    core::stringw Version;
    mutable std::vector<std::string> Copied;
    std::optional<std::string> Paste;
};

// The recording device with an OS operator of the test's choosing.
class COperatorDevice : public CTestDevice {
public:
    // The effect file is written and the working directory moved first, so both are in place when
    // the driver, the GUI and the scene are created. A null op gives a device without any
    // operator.
    COperatorDevice(const std::string& folder, IOSOperator* op) {
        qxtest::writeFileBytes(folder + "/DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects"));
        getFileSystem()->changeWorkingDirectoryTo(folder.c_str());
        // The caller keeps the reference its own pointer holds; this one is added for the device.
        // Without it the two would share a single count.
        if (op) op->grab();
        setOSOperator(op);
        // The screen is 200 x 100, the same area the fixture gives to Owner.
        Driver = new CRecordingDriver(this, {200, 100});
        setVideoDriver(Driver);
        createGuiAndScene();
    }
    // A plain pointer for reading the recorded quads; it must not be used after the device is
    // gone.
    CRecordingDriver* Driver;
};

// The key code stays 0x41 whatever the character is, and neither Shift nor Control is set. A typed
// 'x' therefore shows up in the owner's log as key 65.
SEvent typed(wchar_t c) {
    SEvent e = keyEvent(0x41);
    e.KeyInput.Char = static_cast<u32>(c);
    return e;
}

// Boxes are made as children of Owner, a recording element, so an event that a box does not use
// can be seen arriving there. The event log is shared state outside the fixture, hence its
// clearing in SetUp and at the start of table cases that check it.
class GUIEditBox : public ::testing::Test {
protected:
    // The order matters: the clipboard must exist before the device that receives it, and the font
    // goes into the skin before any box is made, so layout starts out with 6-pixel glyphs.
    void SetUp() override {
        eventLog().clear();
        Clipboard = qxtest::adopt(new CClipboard());
        Device = qxtest::adopt(new COperatorDevice(Folder.path().string(), Clipboard.get()));
        Env = static_cast<CGUIEnvironment*>(Device->getGUIEnvironment());
        Font = qxtest::adopt(new CLoggingFont());
        Env->getSkin()->setFont(Font.get(), EGDF_DEFAULT);
        Owner = addRecording(Env, Env->getRootGUIElement(), "owner", {0, 0, 200, 100});
    }
    // The virtual time set by at() is static state of the timer. Without the reset it would carry
    // over into the tests that run next.
    void TearDown() override { os::Timer::resetForTesting(); }
    // Sets the clock and stops it there, so a blink start can be compared with an exact number of
    // milliseconds.
    static void at(u32 ms) {
        os::Timer::setVirtualTime(ms);
        os::Timer::pauseVirtual();
    }
    // Without a border the text starts at the left edge of the box, so x positions in the tests
    // are plain multiples of 6. The returned pointer counts no reference; after remove() it must
    // not be used.
    CGUIEditBox* box(const wchar_t* text, const core::recti& r = {0, 0, 200, 30}, bool border = false) {
        auto* b = static_cast<CGUIEditBox*>(Env->addEditBox(text, r, border, Owner));
        b->setName("box");
        return b;
    }
    // Input events that went on to the owner.
    std::vector<std::string> ownerInput() const {
        // Keeps the owner's key and mouse lines, in order, and cuts the six characters of
        // "owner:", so "owner:key65" becomes "key65". Other lines of the owner, and lines of other
        // elements, are left out.
        std::vector<std::string> lines;
        for (const std::string& line : eventLog())
            if (line.rfind("owner:key", 0) == 0 || line.rfind("owner:mouse", 0) == 0) lines.push_back(line.substr(6));
        return lines;
    }
    // Both logs are emptied first, so the result and the driver's Quads describe this one draw.
    // The draws come back as a copy, which a later call does not change; Quads has to be read
    // before the next call.
    std::vector<CLoggingFont::SDraw> drawn(IGUIElement* e) {
        Font->Draws.clear();
        Device->Driver->Quads.clear();
        e->draw();
        return Font->Draws;
    }

    // Members are destroyed in reverse order, so the guard and the folder outlive the device,
    // whose working directory lies in that folder.
    qxtest::io::ProcessStateGuard Guard;
    qxtest::TempDir Folder;
    boost::intrusive_ptr<CClipboard> Clipboard;
    boost::intrusive_ptr<COperatorDevice> Device;
    // Env and Owner are plain pointers into the device's GUI and are good only as long as Device
    // is.
    CGUIEnvironment* Env = nullptr;
    IGUIElement* Owner = nullptr;
    boost::intrusive_ptr<CLoggingFont> Font;
};

// One step of a key script: a key (with Shift and Control), a typed character, or a new limit.
struct SKey {
    u32 Key;
    bool Shift = false;
    bool Control = false;
};
struct SType {
    wchar_t Char;
};
// A limit is no event: the script applies it by calling setMaxChars between two keys, so a case
// can cut the text under a cursor or a mark that is already set.
struct SMax {
    u32 Limit;
};
using Step = std::variant<SKey, SType, SMax>;

constexpr SKey Ctrl(u32 key, bool shift = false) { return {key, shift, true}; }
constexpr SKey Shift(u32 key) { return {key, true, false}; }
constexpr SKey Key(u32 key) { return {key, false, false}; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(GUIEditBox, KeyScripts) {
    struct Case {
        const char* Name;
        const wchar_t* Text;
        bool MultiLine;
        std::vector<Step> Steps;
        const wchar_t* ExpectText;
        // The mark is stored as begin and end and need not be in order. Shift with a single key
        // keeps the begin where marking started, so Shift+Home from 6 gives 6 and 0.
        // Ctrl+Shift+Home gives them in text order, 0 and 10 from a cursor at 10.
        s32 Cursor, MarkBegin, MarkEnd;
        std::vector<u32> Events;
    };
    // A new box has its cursor at 0, and Ctrl+A marks everything without moving it. Columns work
    // within lines: in "abc\ndef" two steps right and one down lead from 2 to 4 + 2 = 6, and
    // Shift+Up marks from 6 back to 2. In "abcd\nx" column 3 is cut to the last character of the
    // lower line, at 5.
    const Case cases[] = {
        {"ctrl+shift+end marks from the cursor to the end", L"hello world", false,
         {Key(KEY_RIGHT), Key(KEY_RIGHT), Key(KEY_RIGHT), Ctrl(KEY_END, true)}, L"hello world", 11, 3, 11, {}},
        {"ctrl+shift+home marks from the start to the cursor", L"hello world", false,
         {Ctrl(KEY_END), Key(KEY_LEFT), Ctrl(KEY_HOME, true)}, L"hello world", 0, 0, 10, {}},
        {"ctrl+end and ctrl+home clear the mark", L"abc", false, {Ctrl(KEY_KEY_A), Ctrl(KEY_END)}, L"abc", 3, 0, 0, {}},
        {"shift+home marks back to the start", L"abcdef", false, {Ctrl(KEY_END), Shift(KEY_HOME)}, L"abcdef", 0, 6,
         0, {}},
        {"backspace at 0 removes nothing", L"abc", false, {Ctrl(KEY_HOME), Key(KEY_BACK)}, L"abc", 0, 0, 0, {}},
        {"backspace removes the character before the cursor", L"abc", false, {Ctrl(KEY_END), Key(KEY_BACK)}, L"ab",
         2, 0, 0, {}},
        {"delete at the end removes nothing", L"abc", false, {Ctrl(KEY_END), Key(KEY_DELETE)}, L"abc", 3, 0, 0, {}},
        {"delete removes the character at the cursor", L"abc", false, {Key(KEY_RIGHT), Key(KEY_DELETE)}, L"ac", 1, 0,
         0, {}},
        {"backspace over a mark removes it", L"abcdef", false,
         {Key(KEY_RIGHT), Shift(KEY_RIGHT), Shift(KEY_RIGHT), Shift(KEY_RIGHT), Key(KEY_BACK)}, L"aef", 1, 0, 0, {}},
        {"delete over a mark made leftwards", L"abcdef", false,
         {Ctrl(KEY_END), Shift(KEY_LEFT), Shift(KEY_LEFT), Key(KEY_DELETE)}, L"abcd", 4, 0, 0, {}},
        {"shift+left at 0 marks nothing", L"ab", false, {Shift(KEY_LEFT)}, L"ab", 0, 0, 0, {}},
        {"shift+right at the end marks nothing", L"ab", false, {Ctrl(KEY_END), Shift(KEY_RIGHT)}, L"ab", 2, 0, 0, {}},
        {"left without shift clears the mark", L"abc", false, {Ctrl(KEY_KEY_A), Key(KEY_LEFT)}, L"abc", 0, 0, 0, {}},
        {"typing replaces the mark", L"abcd", false, {Ctrl(KEY_KEY_A), SType{L'x'}}, L"x", 1, 0, 0, {}},
        {"typing at MaxChars inserts nothing even over a mark", L"abcd", false,
         {SMax{4}, Ctrl(KEY_KEY_A), SType{L'x'}}, L"abcd", 0, 0, 4, {}},
        {"MaxChars 0 is unlimited", L"abcd", false, {SMax{0}, Ctrl(KEY_END), SType{L'e'}}, L"abcde", 5, 0, 0, {}},
        {"a lower MaxChars cuts; delete beyond the end removes nothing", L"abcdefgh", false,
         {Ctrl(KEY_END), SMax{6}, Key(KEY_DELETE)}, L"abcdef", 6, 0, 0, {}},
        {"a lower MaxChars cuts; typing beyond the end appends", L"abcdefgh", false,
         {Ctrl(KEY_END), SMax{6}, SMax{0}, SType{L'z'}}, L"abcdefz", 7, 0, 0, {}},
        {"a mark cut short by MaxChars ends at the end", L"abcdefgh", false,
         {Ctrl(KEY_KEY_A), SMax{3}, Key(KEY_BACK)}, L"", 0, 0, 0, {}},
        {"return in a single-line box posts and inserts nothing", L"ab", false, {Key(KEY_RETURN)}, L"ab", 0, 0, 0,
         {EGE_EDIT_BOX_ENTER}},
        {"return in a multi-line box inserts a line feed", L"ab", true, {Key(KEY_RIGHT), Key(KEY_RETURN)}, L"a\nb", 2,
         0, 0, {}},
        {"a character of 0 inserts nothing", L"ab", false, {SType{0}}, L"ab", 0, 0, 0, {}},
        {"home and end in a multi-line box stay on the line", L"ab\ncd", true,
         {Key(KEY_DOWN), Key(KEY_END), Shift(KEY_HOME)}, L"ab\ncd", 3, 5, 3, {}},
        {"end stops before the line feed", L"ab\ncd", true, {Key(KEY_END)}, L"ab\ncd", 2, 0, 0, {}},
        {"down keeps the column; up with shift marks", L"abc\ndef", true,
         {Key(KEY_RIGHT), Key(KEY_RIGHT), Key(KEY_DOWN), Shift(KEY_UP)}, L"abc\ndef", 2, 6, 2, {}},
        {"down onto a shorter line ends before its last character", L"abcd\nx", true,
         {Ctrl(KEY_HOME), Key(KEY_RIGHT), Key(KEY_RIGHT), Key(KEY_RIGHT), Key(KEY_DOWN)}, L"abcd\nx", 5, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Leaves only the events of this case for the comparison with Events.
        eventLog().clear();
        CGUIEditBox* b = box(c.Text);
        b->setMultiLine(c.MultiLine);
        // The box was made single-line, so the text is given again once the line mode of the case
        // is set.
        b->setText(c.Text);
        for (const Step& s : c.Steps) {
            if (const SKey* k = std::get_if<SKey>(&s)) {
                // Keys the box knows count as handled even when they change nothing, such as
                // backspace at 0 or Shift+Left at 0.
                EXPECT_TRUE(b->OnEvent(keyEvent(k->Key, k->Shift, k->Control))) << "key " << k->Key;
            } else if (const SType* t = std::get_if<SType>(&s)) {
                EXPECT_TRUE(b->OnEvent(typed(t->Char)));
            } else {
                b->setMaxChars(std::get<SMax>(s).Limit);
            }
        }
        EXPECT_EQ(narrow(b->getText()), narrow(c.ExpectText));
        EXPECT_EQ(b->getCursorPos(), c.Cursor);
        EXPECT_EQ(b->getMarkBegin(), c.MarkBegin);
        EXPECT_EQ(b->getMarkEnd(), c.MarkEnd);
        EXPECT_EQ(ownerGUIEvents(), c.Events);
        // Takes the box off Owner, so that the next case starts without a sibling.
        b->remove();
    }
}

TEST_F(GUIEditBox, KeysTheBoxDoesNotUseReachTheParent) {
    struct Case {
        const char* Name;
        // Up and down depend on there being more than one line, not just on the flag: "one line"
        // is 48 pixels wide and stays on one line in a 200-pixel box even with wrapping on.
        bool WordWrap, MultiLine;
        SEvent Event;
    };
    const Case cases[] = {
        {"up in a single-line box", false, false, keyEvent(KEY_UP)},
        {"down in a single-line box", false, false, keyEvent(KEY_DOWN)},
        {"up in a word-wrapped box of one line", true, false, keyEvent(KEY_UP)},
        {"tab", false, false, keyEvent(KEY_TAB)},
        {"escape", false, false, keyEvent(KEY_ESCAPE)},
        {"shift", false, false, keyEvent(KEY_SHIFT)},
        {"F1", false, false, keyEvent(112)},
        {"F24", false, false, keyEvent(135)},
        {"a release", false, false, keyEvent(KEY_KEY_A, false, false, false)},
        {"control with a letter it does not know", false, false, keyEvent(KEY_KEY_Z, false, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        eventLog().clear();
        CGUIEditBox* b = box(L"one line");
        b->setWordWrap(c.WordWrap);
        b->setMultiLine(c.MultiLine);
        EXPECT_FALSE(b->OnEvent(c.Event));
        // The whole list is compared, so the event must reach the parent exactly once.
        EXPECT_EQ(ownerInput(), std::vector<std::string>{"key" + std::to_string(c.Event.KeyInput.Key)});
        EXPECT_EQ(narrow(b->getText()), "one line");
        b->remove();
    }
    // Up and down work in a word-wrapped box of two lines.
    CGUIEditBox* wrapped = box(L"aaaa bbbb", {0, 0, 40, 30});
    wrapped->setWordWrap(true);
    // Together the words need 9 * 6 = 54 pixels, more than the 40 of the box, so the second line
    // starts at index 5. Down from column 0 must land there.
    ASSERT_EQ(wrapped->getBrokenText().size(), 2u);
    EXPECT_TRUE(wrapped->OnEvent(keyEvent(KEY_DOWN)));
    EXPECT_EQ(wrapped->getCursorPos(), 5);
}

TEST_F(GUIEditBox, ADisabledBoxPassesEverythingOnAndTypesNothing) {
    CGUIEditBox* b = box(L"ab");
    b->setEnabled(false);
    EXPECT_FALSE(b->OnEvent(typed(L'x')));
    EXPECT_FALSE(b->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 5, 5)));
    EXPECT_EQ(narrow(b->getText()), "ab");
    // The first entry is 65 and not the code of 'x', because typed() sends one fixed key code.
    EXPECT_EQ(ownerInput(), (std::vector<std::string>{"key65", "mouse0@5,5"}));
}

// The cases run one after another on the same box, so an expected start can be that of an earlier
// step: Down at 600 and the control keys at 700 and 800 all leave the 500 that End has set.
TEST_F(GUIEditBox, BlinkRestartsOnEditsAndCursorKeysButNotOnControlKeysOrUpDown) {
    CGUIEditBox* b = box(L"ab\ncd");
    b->setMultiLine(true);
    b->setText(L"ab\ncd");
    struct Case {
        u32 Now;
        SEvent Event;
        u32 BlinkStart;
    };
    // Ctrl+A at 800 marks the whole text, so the Delete at 900 has something to remove and
    // restarts the blink.
    const Case cases[] = {
        {100, keyEvent(KEY_RIGHT), 100}, {200, typed(L'x'), 200},        {300, keyEvent(KEY_BACK), 300},
        {400, keyEvent(KEY_HOME), 400},  {500, keyEvent(KEY_END), 500},  {600, keyEvent(KEY_DOWN), 500},
        {700, keyEvent(KEY_END, false, true), 500}, {800, keyEvent(KEY_KEY_A, false, true), 500},
        {900, keyEvent(KEY_DELETE), 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Now);
        at(c.Now);
        b->OnEvent(c.Event);
        EXPECT_EQ(b->getBlinkStart(), c.BlinkStart);
    }
}

// ---------------------------------------------------------------------------------------------
// Clipboard

TEST_F(GUIEditBox, CopyCutAndPasteGoThroughTheOperator) {
    // One box goes through all the steps, and each step builds on the text, cursor and mark left
    // by the one before.
    CGUIEditBox* b = box(L"hello world");
    b->OnEvent(keyEvent(KEY_KEY_A, false, true));
    b->OnEvent(keyEvent(KEY_KEY_C, false, true));
    EXPECT_EQ(Clipboard->Copied, std::vector<std::string>{"hello world"});
    // Cut of "world" (marked from the end leftwards).
    b->OnEvent(keyEvent(KEY_END, false, true));
    // The cursor goes from 11 to 6 and the mark runs from 11 down to 6. The cut still yields
    // "world" in reading order and leaves the cursor at the lower end.
    for (int i = 0; i < 5; ++i) b->OnEvent(keyEvent(KEY_LEFT, true));
    b->OnEvent(keyEvent(KEY_KEY_X, false, true));
    EXPECT_EQ(Clipboard->Copied.back(), "world");
    EXPECT_EQ(narrow(b->getText()), "hello ");
    EXPECT_EQ(b->getCursorPos(), 6);
    // Paste at the cursor, then over a mark.
    Clipboard->Paste = "there";
    b->OnEvent(keyEvent(KEY_KEY_V, false, true));
    EXPECT_EQ(narrow(b->getText()), "hello there");
    // The cursor ends behind the pasted text: 6 + 5 = 11.
    EXPECT_EQ(b->getCursorPos(), 11);
    // Marks 0 to 11 and puts the cursor at 0. The steps with Shift+Right then take the mark end
    // along with the cursor, so after six of them the mark covers "hello ".
    b->OnEvent(keyEvent(KEY_HOME, true, true));
    for (int i = 0; i < 6; ++i) b->OnEvent(keyEvent(KEY_RIGHT, true));
    EXPECT_EQ(b->getMarkEnd(), 6);
    Clipboard->Paste = "hi";
    b->OnEvent(keyEvent(KEY_KEY_V, false, true));
    EXPECT_EQ(narrow(b->getText()), "hithere");
    // "hi" takes the place of the six marked characters, and the cursor stands behind it, at 2.
    EXPECT_EQ(b->getCursorPos(), 2);
    // A paste beyond MaxChars is dropped whole, and still clears the mark.
    b->setMaxChars(10);
    b->OnEvent(keyEvent(KEY_KEY_A, false, true));
    Clipboard->Paste = "much too long";
    b->OnEvent(keyEvent(KEY_KEY_V, false, true));
    // The 13 characters do not fit under the limit of 10 even though the mark covers the whole old
    // text. None of them is inserted, and the marked text stays.
    EXPECT_EQ(narrow(b->getText()), "hithere");
    EXPECT_EQ(b->getMarkBegin(), b->getMarkEnd());
    // Nothing leaves a password box.
    const std::size_t copies = Clipboard->Copied.size();
    b->setPasswordBox(true);
    b->OnEvent(keyEvent(KEY_KEY_A, false, true));
    b->OnEvent(keyEvent(KEY_KEY_C, false, true));
    b->OnEvent(keyEvent(KEY_KEY_X, false, true));
    EXPECT_EQ(Clipboard->Copied.size(), copies);
    // The cut must not delete either, or the text would be lost with no copy of it anywhere.
    EXPECT_EQ(narrow(b->getText()), "hithere");
}

TEST_F(GUIEditBox, ThePlatformOperatorStoresNothingAndPasteOnlyClearsTheMark) {
    auto op = qxtest::adopt(new COSInfo(L"test"));
    // Declared before both devices that use it, so the folder is removed after they are gone.
    qxtest::TempDir other;
    auto device = qxtest::adopt(new COperatorDevice(other.path().string(), op.get()));
    IGUIEnvironment* env = device->getGUIEnvironment();
    // Every device has a skin of its own, so the fixture's font has to be set again here to keep
    // the glyph width.
    env->getSkin()->setFont(Font.get(), EGDF_DEFAULT);
    auto* b = static_cast<CGUIEditBox*>(env->addEditBox(L"keep me", {0, 0, 100, 20}));
    b->OnEvent(keyEvent(KEY_KEY_A, false, true));
    b->OnEvent(keyEvent(KEY_KEY_C, false, true));
    b->OnEvent(keyEvent(KEY_KEY_V, false, true));
    EXPECT_EQ(narrow(b->getText()), "keep me");
    // An operator that has no text to give still lets the paste run as far as clearing the mark.
    // The device without an operator, further down, keeps its mark of 0 to 4.
    EXPECT_EQ(b->getMarkBegin(), 0);
    EXPECT_EQ(b->getMarkEnd(), 0);
    // Without any operator paste and cut do nothing at all.
    auto bare = qxtest::adopt(new COperatorDevice(other.path().string(), nullptr));
    bare->getGUIEnvironment()->getSkin()->setFont(Font.get(), EGDF_DEFAULT);
    auto* c = static_cast<CGUIEditBox*>(bare->getGUIEnvironment()->addEditBox(L"keep", {0, 0, 100, 20}));
    c->OnEvent(keyEvent(KEY_KEY_A, false, true));
    c->OnEvent(keyEvent(KEY_KEY_V, false, true));
    c->OnEvent(keyEvent(KEY_KEY_X, false, true));
    // Ctrl+X was the last key: with nowhere to put the text, the cut must leave it in the box.
    EXPECT_EQ(narrow(c->getText()), "keep");
    EXPECT_EQ(c->getMarkEnd(), 4) << "the mark stays";
}

// ---------------------------------------------------------------------------------------------
// Mouse

TEST_F(GUIEditBox, MouseMarkingAndAPressWhileUnfocused) {
    CGUIEditBox* b = box(L"abcdefgh", {0, 0, 200, 30});
    ASSERT_FALSE(Env->hasFocus(b));
    at(1234);
    // Unfocused: a press anywhere it gets one, even far outside, starts a new mark.
    EXPECT_TRUE(b->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 500, 500)));
    EXPECT_TRUE(b->isMouseMarking());
    // The eight glyphs end at x 48, so 500 lies behind all of them and the position is the text
    // length.
    EXPECT_EQ(b->getCursorPos(), 8);
    EXPECT_EQ(b->getMarkBegin(), 8);
    EXPECT_EQ(b->getMarkEnd(), 8);
    EXPECT_EQ(b->getBlinkStart(), 1234u);
    // Gaining the focus keeps both the mark and the marking, so the drag that follows still starts
    // from 8.
    ASSERT_TRUE(Env->setFocus(b));
    // Focused: the drag moves the mark end; the release ends the marking.
    EXPECT_TRUE(b->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 10, 5)));
    // The box looks up the glyph 3 pixels to the right of the point: 10 + 3 = 13 lies in the third
    // glyph, which gives position 2. The release at 16 looks at 19 and gives 3.
    EXPECT_EQ(b->getMarkEnd(), 2);
    EXPECT_TRUE(b->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 16, 5)));
    EXPECT_FALSE(b->isMouseMarking());
    EXPECT_EQ(b->getMarkBegin(), 8);
    EXPECT_EQ(b->getMarkEnd(), 3);
    // The release sets the cursor to the mark end; the begin stays where the press put it, so the
    // mark runs backwards from 8 to 3.
    EXPECT_EQ(b->getCursorPos(), 3);
    // A move without marking, and a press outside the clip while focused, are not handled.
    EXPECT_FALSE(b->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 30, 5)));
    EXPECT_FALSE(b->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 300, 5)));
    // A focused press inside starts a mark at the point; the clip's edges count as inside.
    EXPECT_TRUE(b->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 200, 30)));
    // The point is the lower right corner of the box, behind the text, so the new mark is empty
    // and sits at 8.
    EXPECT_EQ(b->getMarkBegin(), 8);
    EXPECT_EQ(b->getMarkEnd(), 8);
    // Losing the focus ends marking and clears the mark.
    b->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 3, 5));
    // 3 + 3 = 6 still belongs to the first glyph. The mark now runs from 8 to 0 with marking on,
    // so the checks after the focus is lost have something to see change.
    EXPECT_EQ(b->getMarkEnd(), 0);
    Env->removeFocus(b);
    EXPECT_FALSE(b->isMouseMarking());
    EXPECT_EQ(b->getMarkBegin(), 0);
    EXPECT_EQ(b->getMarkEnd(), 0);
    // Released while unfocused: not handled.
    EXPECT_FALSE(b->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 3, 5)));
}

TEST_F(GUIEditBox, ClicksMapWithTheThreePixelShiftOnTheBitmapFont) {
    CGUIEditBox* b = box(L"abcdef", {0, 0, 200, 30});
    // Replaces the logging font for this box, so the mapping is also checked with the real hit
    // test of the built-in font.
    b->setOverrideFont(Env->getBuiltInFont());
    // Built-in glyphs advance by 6: the boundary after "ab" is at x 12.
    struct Case {
        s32 X;
        s32 Pos;
    };
    // The 3 pixels make a click go to the nearer glyph boundary: x from 10 to 15 gives 2, the
    // boundary at 12, while 9 still gives 1 and 16 gives 3. Points left of the text give 0, and
    // points behind it give the length, 6.
    for (const Case& c : {Case{8, 1}, Case{9, 1}, Case{10, 2}, Case{11, 2}, Case{12, 2}, Case{15, 2}, Case{16, 3},
                          Case{-50, 0}, Case{400, 6}}) {
        SCOPED_TRACE(c.X);
        EXPECT_EQ(b->getCursorPosFromPoint(c.X, 15), c.Pos);
    }
    // Through the unmasked text in a password box, and through the event.
    b->setPasswordBox(true, L'#');
    EXPECT_EQ(b->getCursorPosFromPoint(10, 15), 2);
    // 28 + 3 = 31 is just past the first five glyphs, which end at 30, so the cursor goes to 5.
    b->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 28, 15));
    EXPECT_EQ(b->getCursorPos(), 5);
}

// ---------------------------------------------------------------------------------------------
// Line breaking and layout

TEST_F(GUIEditBox, LineBreaking) {
    struct Case {
        const char* Name;
        const wchar_t* Text;
        s32 Width;
        bool WordWrap, MultiLine;
        std::vector<std::string> Lines;
        // Indexes into the text as it is after breaking. Two lines can share a start: in the box 6
        // pixels wide, the empty first line and "ab" both start at 0.
        std::vector<s32> Starts;
        // Breaking can change the stored text itself: CR LF is reduced to CR, so later positions
        // move down by one. The line feed or CR that ends a line appears in Lines as a trailing
        // space.
        const wchar_t* TextAfter;
    };
    // Widths count 6 pixels per glyph: 42 pixels hold "ab cd" (30) but not "ab cd ef" (48). The
    // dropped space still counts in the positions, so "ef" starts at 6.
    const Case cases[] = {
        {"CR LF in a multi-line box loses the LF", L"a\r\nb", 200, false, true, {"a ", "b"}, {0, 2}, L"a\rb"},
        {"LF alone ends a line", L"ab\ncd\n", 200, false, true, {"ab ", "cd ", ""}, {0, 3, 6}, L"ab\ncd\n"},
        {"LF is a space when wrapped but not multi-line", L"ab\ncd", 200, true, false, {"ab cd"}, {0}, L"ab\ncd"},
        {"two spaces stay inside a line", L"ab  cd", 200, true, false, {"ab  cd"}, {0}, L"ab  cd"},
        {"the space at a wrap is dropped", L"ab cd ef", 42, true, false, {"ab cd", "ef"}, {0, 6}, L"ab cd ef"},
        {"a word wider than the box stays whole", L"a abcdefghij bc", 42, true, false, {"a", "abcdefghij", "bc"},
         {0, 2, 13}, L"a abcdefghij bc"},
        {"the last character takes no part in the width test", L"a abcdefghij b", 42, true, false,
         {"a", "abcdefghij b"}, {0, 2}, L"a abcdefghij b"},
        {"a box 6 pixels wide puts every word on its own line", L"ab cd", 6, true, false, {"", "ab", "cd"},
         {0, 0, 3}, L"ab cd"},
        {"wrapping and line feeds together", L"ab cd\nef", 30, true, true, {"ab", "cd ", "ef"}, {0, 3, 6},
         L"ab cd\nef"},
        {"the empty text is one empty line", L"", 100, true, true, {""}, {0}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CGUIEditBox* b = box(c.Text, {0, 0, c.Width, 30});
        // Both modes are set after the text, so this also checks that the box breaks a text it
        // already holds.
        b->setMultiLine(c.MultiLine);
        b->setWordWrap(c.WordWrap);
        std::vector<std::string> lines;
        for (const core::stringw& l : b->getBrokenText()) lines.push_back(narrow(l));
        EXPECT_EQ(lines, c.Lines);
        EXPECT_EQ(b->getBrokenTextPositions(), c.Starts);
        EXPECT_EQ(narrow(b->getText()), narrow(c.TextAfter));
        b->remove();
    }
}

TEST_F(GUIEditBox, BreakingAfterTheTextShrankKeepsPositionsInside) {
    // A mark past the LF that breaking erases, and a limit cut below the cursor.
    CGUIEditBox* b = box(L"ab\r\ncd", {0, 0, 100, 30});
    b->OnEvent(keyEvent(KEY_KEY_A, false, true));
    // Made while the box is single-line, the mark covers all six characters, CR and LF included.
    EXPECT_EQ(b->getMarkEnd(), 6);
    b->setMultiLine(true);
    b->setWordWrap(true);
    EXPECT_EQ(narrow(b->getText()), "ab\rcd");
    // With the LF gone the text has five characters, and the mark end has to follow, or it would
    // point past the end.
    EXPECT_EQ(b->getMarkEnd(), 5);
    // With the focus the draw also handles the mark and the cursor, which is where a position
    // beyond the text would do harm.
    ASSERT_TRUE(Env->setFocus(b));
    b->setMaxChars(2);
    EXPECT_EQ(narrow(b->getText()), "ab");
    // Just the upper bound matters here; where exactly the mark and the cursor end up within "ab"
    // is left open.
    EXPECT_LE(b->getMarkEnd(), 2);
    EXPECT_LE(b->getCursorPos(), 2);
    const auto draws = drawn(b);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.front().Text, "ab");
}

TEST_F(GUIEditBox, LinesArePlacedByAlignment) {
    struct Case {
        const char* Name;
        EGUI_ALIGNMENT H, V;
        // Index into the broken lines, not into the text.
        s32 Line;
        core::recti Rect;
    };
    // Frame 0..120 x 0..40; two lines "abc " and "de" of height 10.
    const Case cases[] = {
        {"upper left", EGUIA_UPPERLEFT, EGUIA_UPPERLEFT, 1, {0, 10, 12, 20}},
        {"vertical centre", EGUIA_UPPERLEFT, EGUIA_CENTER, 0, {0, 10, 24, 20}},
        {"lower right", EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, 1, {108, 30, 120, 40}},
        {"horizontal centre", EGUIA_CENTER, EGUIA_UPPERLEFT, 0, {48, 0, 72, 10}},
        {"an unknown value lays out like upper left", static_cast<EGUI_ALIGNMENT>(-1),
         static_cast<EGUI_ALIGNMENT>(-1), 1, {0, 10, 12, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CGUIEditBox* b = box(L"abc\nde", {0, 0, 120, 40});
        b->setMultiLine(true);
        b->setText(L"abc\nde");
        b->setTextAlignment(c.H, c.V);
        EXPECT_EQ(b->getLineRect(c.Line), c.Rect);
        b->remove();
    }
    // One line of height h in a frame of height fh lies at fh / 2 - h / 2 (here 41 / 2 - 5 = 15).
    CGUIEditBox* one = box(L"abc", {0, 0, 120, 41});
    one->setMultiLine(true);
    one->setText(L"abc");
    EXPECT_EQ(one->getLineRect(0).UpperLeftCorner.Y, 15);
    EXPECT_EQ(one->getTextSize(), core::dimension2di(18, 10));
    // The text block spans every line; a box no longer multi-line measures its one line.
    CGUIEditBox* two = box(L"abc\nde", {0, 0, 120, 40});
    two->setMultiLine(true);
    two->setText(L"abc\nde");
    // The width is that of the widest line, 4 * 6 = 24; the height is two lines of 10.
    EXPECT_EQ(two->getTextSize(), core::dimension2di(24, 20));
    two->setMultiLine(false);
    // Now all six characters, line feed included, are measured as one line: 36 wide and as high as
    // the box.
    EXPECT_EQ(two->getTextSize(), core::dimension2di(36, 40));
    // A single-line box is as high as the box and centred on the frame.
    CGUIEditBox* single = box(L"abc", {0, 50, 120, 80});
    // The rectangle is as wide as the text, 18, and takes its top and bottom from the frame, 50 to
    // 80.
    EXPECT_EQ(single->getLineRect(0), core::recti(0, 50, 18, 80));
}

TEST_F(GUIEditBox, ScrollingKeepsTheCursorInView) {
    struct Case {
        const char* Name;
        bool WordWrap, AutoScroll;
        // The scroll is what sticks out on the right: 132 - 60 = 72.
        s32 HScroll;
    };
    // Frame 0..60; 20 glyphs of 6 pixels; the cursor at the end plus "_ " (12) reaches 132.
    const Case cases[] = {
        {"single line scrolls left", false, true, 72},
        {"word-wrapped never scrolls sideways", true, true, 0},
        {"AutoScroll off freezes the offsets", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CGUIEditBox* b = box(L"", {0, 0, 60, 20});
        b->setWordWrap(c.WordWrap);
        b->setAutoScroll(c.AutoScroll);
        // The letters run from a to e without a space, so the wrapped box holds one word of 120
        // pixels that cannot be broken. It is wider than the frame and the box still must not
        // scroll sideways.
        for (int i = 0; i < 20; ++i) b->OnEvent(typed(L'a' + i % 5));
        EXPECT_EQ(b->getHScroll(), c.HScroll);
        b->remove();
    }
    // Back to the start: the cursor fits unscrolled, so the scroll resets.
    CGUIEditBox* b = box(L"", {0, 0, 60, 20});
    for (int i = 0; i < 20; ++i) b->OnEvent(typed(L'x'));
    // At position 0 the cursor needs just its own 12 pixels of the 60.
    b->OnEvent(keyEvent(KEY_HOME));
    EXPECT_EQ(b->getHScroll(), 0);
    // A cursor left of the frame (right-aligned text) scrolls negative.
    b->setTextAlignment(EGUIA_LOWERRIGHT, EGUIA_CENTER);
    // The cursor is already at 0, so the key moves nothing, and the value comes from the new
    // alignment: a line of 120 pixels ending at 60 starts at -60, and so does the cursor.
    b->OnEvent(keyEvent(KEY_LEFT));
    EXPECT_EQ(b->getHScroll(), -60);
    // Vertically: the fourth line of a 20-pixel multi-line box scrolls down by 20.
    CGUIEditBox* tall = box(L"", {0, 0, 60, 20});
    // Aligned to the top, line n starts at 10 * n, which makes the expected scroll a simple sum:
    // the fourth line ends at 40, and 40 - 20 = 20.
    tall->setTextAlignment(EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    tall->setMultiLine(true);
    // The line feed arrives here as a typed character instead of the return key, and it starts a
    // new line just the same.
    for (const wchar_t* t : {L"a", L"\n", L"b", L"\n", L"c", L"\n", L"d"}) tall->OnEvent(typed(t[0]) );
    EXPECT_EQ(tall->getVScroll(), 20);
    tall->setAutoScroll(false);
    tall->OnEvent(keyEvent(KEY_HOME, false, true));
    // The cursor is back on the first line, yet the old offset stays because automatic scrolling
    // is off.
    EXPECT_EQ(tall->getVScroll(), 20);
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(GUIEditBox, MarkAndCursorAreDrawnOnlyWithTheFocus) {
    IGUISkin* skin = Env->getSkin();
    CGUIEditBox* b = box(L"abcdef", {0, 0, 120, 30});
    b->OnEvent(keyEvent(KEY_RIGHT));
    b->OnEvent(keyEvent(KEY_RIGHT, true));
    b->OnEvent(keyEvent(KEY_RIGHT, true));
    // 100 ms after the blink start the cursor is in its visible phase, so its absence in the next
    // check comes from the missing focus and not from blinking.
    at(b->getBlinkStart() + 100);
    auto texts = [](const std::vector<CLoggingFont::SDraw>& d) {
        std::vector<std::string> t;
        for (const auto& x : d) t.push_back(x.Text);
        return t;
    };
    EXPECT_EQ(texts(drawn(b)), std::vector<std::string>{"abcdef"});
    EXPECT_TRUE(Device->Driver->Quads.empty()) << "no mark rectangle";
    ASSERT_TRUE(Env->setFocus(b));
    const auto focused = drawn(b);
    // The order is part of the check: the whole text first, then the marked part again in the
    // highlight colour on top of it, and the cursor last. The blink check below relies on the
    // cursor being the last draw.
    EXPECT_EQ(texts(focused), (std::vector<std::string>{"abcdef", "bc", "_"}));
    ASSERT_EQ(focused.size(), 3u);
    EXPECT_EQ(focused[1].Color, skin->getColor(EGDC_HIGH_LIGHT_TEXT));
    // The mark covers indexes 1 to 3, which is x 6 to 18.
    EXPECT_EQ(focused[1].Rect.UpperLeftCorner.X, 6);
    EXPECT_EQ(focused[1].Rect.LowerRightCorner.X, 18);
    EXPECT_EQ(focused[2].Rect.UpperLeftCorner.X, 18) << "cursor after three glyphs";
    // The box has no border, so the single quad is the mark rectangle.
    ASSERT_EQ(Device->Driver->Quads.size(), 1u);
    EXPECT_EQ(Device->Driver->Quads[0].Colors[0], skin->getColor(EGDC_HIGH_LIGHT));
    // The cursor shows for the first 350 ms of every 700.
    struct Blink {
        u32 After;
        bool Shown;
    };
    // The phase is the elapsed time modulo 700: 1049 leaves 349 and shows the cursor, 1050 leaves
    // 350 and hides it.
    for (const Blink& k : {Blink{0, true}, Blink{349, true}, Blink{350, false}, Blink{699, false}, Blink{700, true},
                           Blink{1049, true}, Blink{1050, false}}) {
        SCOPED_TRACE(k.After);
        at(b->getBlinkStart() + k.After);
        const auto d = drawn(b);
        EXPECT_EQ(!d.empty() && d.back().Text == "_", k.Shown);
    }
}

TEST_F(GUIEditBox, PasswordColoursAndBorder) {
    IGUISkin* skin = Env->getSkin();
    CGUIEditBox* secret = box(L"abcde", {0, 0, 120, 30});
    // Both modes are switched on first, so that setPasswordBox has something to switch off.
    secret->setMultiLine(true);
    secret->setWordWrap(true);
    secret->setPasswordBox(true, L'*');
    EXPECT_FALSE(secret->isMultiLineEnabled());
    EXPECT_FALSE(secret->isWordWrapEnabled());
    secret->setPasswordBox(false);
    EXPECT_FALSE(secret->isMultiLineEnabled()) << "switching it off restores nothing";
    EXPECT_FALSE(secret->isWordWrapEnabled());
    secret->setPasswordBox(true, L'*');
    auto d = drawn(secret);
    // The box does not have the focus, so the masked text is its one draw, with no cursor after
    // it.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].Text, "*****");
    EXPECT_EQ(d[0].Color, skin->getColor(EGDC_BUTTON_TEXT));
    secret->OnEvent(typed(L'f'));
    // The mask follows the text: after the typed character it has six stars.
    EXPECT_EQ(drawn(secret)[0].Text, "******");

    // Disabled: "GrayText", unless an override colour is enabled, which it keeps.
    CGUIEditBox* grey = box(L"grey", {0, 40, 120, 70});
    grey->setEnabled(false);
    EXPECT_EQ(drawn(grey)[0].Color, skin->getColor(EGDC_GRAY_TEXT));
    EXPECT_FALSE(grey->isOverrideColorEnabled()) << "restored after the draw";
    grey->setOverrideColor(SColor(10, 20, 30, 255));
    // Setting an override colour also enables it, as no separate call is made here. The box is
    // still disabled at this point, and the colour wins over the grey.
    EXPECT_EQ(drawn(grey)[0].Color, SColor(10, 20, 30, 255));
    grey->enableOverrideColor(false);
    grey->setEnabled(true);
    EXPECT_EQ(drawn(grey)[0].Color, skin->getColor(EGDC_BUTTON_TEXT));

    // The border: a sunken pane, and the text inside TextDistanceX + 1.
    CGUIEditBox* framed = box(L"x", {10, 0, 130, 30}, true);
    // Top left alignment makes the first text draw start at the corner of the inner frame, which
    // the two checks below compute.
    framed->setTextAlignment(EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    d = drawn(framed);
    // The logging font adds no quads, so these belong to the pane.
    EXPECT_FALSE(Device->Driver->Quads.empty());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].Rect.UpperLeftCorner.X, 10 + skin->getSize(EGDS_TEXT_DISTANCE_X) + 1);
    // The vertical scroll is taken off because the text is drawn shifted by it; the horizontal
    // check expects no shift.
    EXPECT_EQ(d[0].Rect.UpperLeftCorner.Y, skin->getSize(EGDS_TEXT_DISTANCE_Y) + 1 - framed->getVScroll());

    // Without a skin nothing is drawn at all.
    Env->setSkin(nullptr);
    // This stands last because nothing is drawn any more once the skin is gone, and the skin
    // pointer taken at the top should not be used from here on.
    EXPECT_TRUE(drawn(framed).empty());
    EXPECT_TRUE(Device->Driver->Quads.empty());
}

// ---------------------------------------------------------------------------------------------
// Attributes

TEST_F(GUIEditBox, AttributesRoundTripAndAnEmptyPasswordCharIsAStar) {
    CGUIEditBox* b = box(L"text", {1, 2, 100, 30});
    b->setOverrideColor(SColor(1, 2, 3, 4));
    // Stores a colour whose flag is off. Reading has to apply the flag after the colour, since
    // setting the colour turns the flag on.
    b->enableOverrideColor(false);
    // Cuts "text" to "tex" before it is stored, which is why the copy shows three characters.
    b->setMaxChars(3);
    b->setMultiLine(true);
    b->setAutoScroll(false);
    b->setPasswordBox(true, L'#');
    b->setTextAlignment(EGUIA_LOWERRIGHT, EGUIA_SCALE);
    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    b->serializeAttributes(out.get());
    EXPECT_EQ(std::string(out->getAttributeName(0)), "OverrideColorEnabled");
    // The two indexes pin the order in which the box writes its attributes, not just their names.
    EXPECT_EQ(std::string(out->getAttributeName(9)), "VTextAlign");
    EXPECT_EQ(narrow(out->getStringW("PasswordChar")), "#");

    // Starts with the default rectangle and no text, so the values checked below can only have
    // come from the container.
    CGUIEditBox* copy = box(L"");
    copy->deserializeAttributes(out.get());
    EXPECT_EQ(narrow(copy->getText()), "tex");
    EXPECT_FALSE(copy->isOverrideColorEnabled()) << "the stored flag wins over setOverrideColor";
    // The colour itself is stored and restored even while it is switched off.
    EXPECT_EQ(copy->getOverrideColor(), SColor(1, 2, 3, 4));
    EXPECT_EQ(copy->getMaxChars(), 3u);
    EXPECT_FALSE(copy->isMultiLineEnabled()) << "the password box switched it off";
    EXPECT_FALSE(copy->isAutoScrollEnabled());
    EXPECT_TRUE(copy->isPasswordBox());
    EXPECT_EQ(copy->getPasswordChar(), L'#');
    EXPECT_EQ(copy->getHorizontalAlignment(), EGUIA_LOWERRIGHT);
    EXPECT_EQ(copy->getVerticalAlignment(), EGUIA_SCALE);
    EXPECT_EQ(copy->getRelativePosition(), core::recti(1, 2, 100, 30));

    // The other entries stay as they are, so the new box is again a password box and just its mask
    // character is missing.
    out->setStringW("PasswordChar", L"");
    CGUIEditBox* star = box(L"");
    star->deserializeAttributes(out.get());
    EXPECT_EQ(star->getPasswordChar(), L'*');

    // Missing attributes: defaults of the container, alignments -1.
    auto bare = qxtest::adopt(new io::CAttributes(nullptr));
    CGUIEditBox* plain = box(L"abc");
    // Switched on beforehand, so that the false below shows that a missing attribute overwrites
    // the setting instead of leaving it alone.
    plain->setAutoScroll(true);
    plain->deserializeAttributes(bare.get());
    // Reading an empty container resets more than the edit box's own settings, so visibility and
    // text are set again before the box is drawn.
    plain->setVisible(true);
    plain->setText(L"abc");
    EXPECT_FALSE(plain->isAutoScrollEnabled());
    EXPECT_EQ(plain->getMaxChars(), 0u);
    EXPECT_EQ(static_cast<s32>(plain->getHorizontalAlignment()), -1);
    // The alignments are still -1 here, so this also shows that a box with unknown alignments
    // draws its text.
    EXPECT_FALSE(drawn(plain).empty());
}

TEST_F(GUIEditBox, TheEnvironmentMakesItATabStopHeldByItsParent) {
    CGUIEditBox* first = box(L"one");
    CGUIEditBox* second = box(L"two");
    EXPECT_EQ(first->getType(), EGUIET_EDIT_BOX);
    EXPECT_EQ(std::string(first->getTypeName()), "editBox");
    EXPECT_TRUE(first->isTabStop());
    // Boxes made one after the other get consecutive places in the tab order.
    EXPECT_EQ(second->getTabOrder(), first->getTabOrder() + 1);
    EXPECT_EQ(first->getParent(), Owner);
    // Neither a text nor a parent is given: the box falls back to the root element and an empty
    // text.
    IGUIEditBox* rooted = Env->addEditBox(nullptr, {0, 0, 10, 10});
    EXPECT_EQ(rooted->getParent(), Env->getRootGUIElement());
    EXPECT_EQ(narrow(rooted->getText()), "");
}

} // namespace gui_edit_box_test
