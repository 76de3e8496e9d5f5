// Labels, buttons, images, faders and scroll bars on an engine device whose driver records the
// 2D quads: word wrapping, alignment and colours of labels; button event sequences, images and
// sprites; fades over engine time; scroll bar steps, keys, wheel, dragging and the held-tray
// repeat on the wall clock; the attributes of all five.
#include "GUITestSupport.h"

#include "CAttributes.h"
#include "gui/CGUIButton.h"
#include "gui/CGUIImage.h"
#include "gui/CGUIInOutFader.h"
#include "gui/CGUIScrollBar.h"
#include "gui/CGUISpriteBank.h"
#include "gui/CGUIStaticText.h"
#include "os.h"
#include "video/CNullTexture.h"

#include <algorithm>
#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace gui_widgets_test {

using namespace guitest;
using video::SColor;

namespace {

// Drives the GUI widgets by hand: a test creates a widget under a recording parent, posts events
// or calls setters, then compares what three logs hold. Text ends up in the font's log, rectangles
// and textures in the driver's quad list, and events the widget passes to its parent in the global
// event log. Two clocks are under the tests' control: a virtual time that stands still where it is
// set, used by fades and click times, and a wall clock for the scroll bar's repeat. The logs only
// grow, so each has to be cleared before the action whose outcome is counted.
std::string narrow(const core::stringw& w) { return std::string(w.begin(), w.end()); }

// Fixed glyphs that log every draw and count every measure.
class CLoggingFont : public CFixedFont {
public:
    // One call of draw. The clip rectangle is not kept, so no test can check it here.
    struct SDraw {
        std::string Text;
        core::recti Rect;
        SColor Color;
        bool HCenter, VCenter;
    };
    // Logs instead of drawing, so text adds nothing to the driver's quads. A test can therefore
    // expect exactly one quad from a button that also has a caption.
    void draw(const wchar_t* text, const core::recti& r, SColor color, bool hcenter, bool vcenter,
              const core::recti*) override {
        Draws.push_back({narrow(text), r, color, hcenter, vcenter});
    }
    // The number of calls shows whether a label wrapped its text again: wrapping has to measure
    // words, so an unchanged count means no new wrap.
    core::dimension2di getDimension(const wchar_t* text) const override {
        ++Measures;
        return CFixedFont::getDimension(text);
    }
    std::vector<SDraw> Draws;
    // Mutable because getDimension is const.
    mutable int Measures = 0;
};

// The wall clock the scroll bar reads, driven by the tests.
u32 g_wallClock = 0;
// A plain function over a global, since the timer takes its source as a function pointer, which
// could not carry the fixture. The global keeps its value between tests, so a test sets it before
// the first draw that depends on it.
u32 wallClock() { return g_wallClock; }

// Gives each test a fresh 200 x 100 device, a logging font in the skin and a recording element
// named "owner" that covers the whole root. Because the owner starts at (0, 0), the relative
// rectangle of a widget under it is also its absolute one.
class GUIWidgets : public ::testing::Test {
protected:
    // The event log is global and may still hold lines of an earlier test, so it is cleared first.
    // The font has to be in the skin before the tests create labels, because these wrap with it.
    void SetUp() override {
        eventLog().clear();
        Device = qxtest::adopt(new CRecordingDevice({200, 100}, Folder.path().string()));
        Env = static_cast<CGUIEnvironment*>(Device->getGUIEnvironment());
        Root = Env->getRootGUIElement();
        Font = qxtest::adopt(new CLoggingFont());
        // Only the default role gets the font. A test that looks at a button's caption sets
        // EGDF_BUTTON as well.
        Env->getSkin()->setFont(Font.get(), EGDF_DEFAULT);
        Owner = addRecording(Env, Root, "owner", {0, 0, 200, 100});
    }
    // The timer's state is static and outlives the fixture. Without this a later test would still
    // run on g_wallClock or on a paused virtual time.
    void TearDown() override {
        os::Timer::setRealTimeSourceForTesting(nullptr);
        os::Timer::resetForTesting();
    }
    // Sets the virtual time and stops it there, so every draw or event up to the next call sees
    // exactly this millisecond, however long the test takes.
    static void at(u32 ms) {
        os::Timer::setVirtualTime(ms);
        os::Timer::pauseVirtual();
    }
    std::vector<SQuad>& quads() { return Device->Driver->Quads; }
    // Draws one element directly rather than the whole tree, after emptying the quads and the
    // font's log. Indices into either log therefore start at 0 for this draw. The event log is
    // left alone.
    void drawOnly(IGUIElement* e) {
        quads().clear();
        Font->Draws.clear();
        e->draw();
    }
    // The GUI events the owner received, as "<type>" numbers.
    std::vector<u32> ownerGUIEvents() const {
        // The prefix "owner:gui" has 9 characters, so substr(9) starts at the type number. Other
        // lines, such as "owner:key13", are skipped. The result covers everything since the event
        // log was last cleared.
        std::vector<u32> types;
        for (const std::string& line : eventLog())
            if (line.rfind("owner:gui", 0) == 0) types.push_back(static_cast<u32>(std::stoul(line.substr(9))));
        return types;
    }
    // Makes a label without a border. The result is cast to the concrete class because the tests
    // read the broken lines and measures from it.
    CGUIStaticText* label(const wchar_t* text, const core::recti& r, bool wrap) {
        return static_cast<CGUIStaticText*>(Env->addStaticText(text, r, false, wrap, Owner));
    }

    // Members are destroyed in reverse order: the font reference first, then the device, then the
    // folder the device was given, and this guard last. Keep the device below the folder.
    qxtest::io::ProcessStateGuard Guard;
    qxtest::TempDir Folder;
    boost::intrusive_ptr<CRecordingDevice> Device;
    // This pointer and the two below it are borrowed and take no reference. They are of use only
    // while Device is alive.
    CGUIEnvironment* Env = nullptr;
    IGUIElement* Root = nullptr;
    IGUIElement* Owner = nullptr;
    // The test's own reference. The skin holds a second one, which the reference counts checked
    // below rely on.
    boost::intrusive_ptr<CLoggingFont> Font;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Labels

TEST_F(GUIWidgets, WordWrapBreaksAtSpacesAndHyphensAndKeepsLongWordsWhole) {
    // Glyphs are 6 wide; the width available is the rectangle's minus 6.
    struct Case {
        const char* Name;
        const wchar_t* Text;
        // Width of the label's rectangle, not of the text. 30 leaves 24, or four glyphs, so "ab
        // cd" with its 30 breaks. 42 leaves 36: "ab cd" fits, while "ab cd ef" would need 48.
        s32 Width;
        std::vector<std::string> Lines;
        // What getText returns after wrapping. It differs from Text only for CR LF, where wrapping
        // takes the LF out of the stored text itself.
        const wchar_t* TextAfter;
    };
    const Case cases[] = {
        {"space in a narrow frame: dropped", L"ab cd", 30, {"ab", "cd"}, L"ab cd"},
        {"hyphen in a narrow frame: ends the first line", L"ab-cd", 30, {"ab-", "cd"}, L"ab-cd"},
        {"both fit", L"ab cd", 100, {"ab cd"}, L"ab cd"},
        {"one word wider than the frame", L"abcdefghij", 30, {"abcdefghij"}, L"abcdefghij"},
        {"over-long word after a short one", L"ab abcdefghij", 30, {"ab", "abcdefghij"}, L"ab abcdefghij"},
        {"CR LF is one break, the LF leaves the text", L"ab\r\ncd", 100, {"ab ", "cd"}, L"ab\rcd"},
        {"LF alone", L"ab\ncd", 100, {"ab ", "cd"}, L"ab\ncd"},
        {"empty text: one empty line", L"", 100, {""}, L""},
        {"three words, two lines", L"ab cd ef", 42, {"ab cd", "ef"}, L"ab cd ef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CGUIStaticText* text = label(c.Text, {0, 0, c.Width, 50}, true);
        std::vector<std::string> lines;
        for (const auto& l : text->getBrokenText()) lines.push_back(narrow(l));
        EXPECT_EQ(lines, c.Lines);
        EXPECT_STREQ(text->getText(), c.TextAfter);
        // The height counts lines, not characters, so the empty text with its one empty line is
        // still one line high.
        EXPECT_EQ(text->getTextHeight(), CFixedFont::Height * static_cast<s32>(c.Lines.size()));
        text->remove();
    }
}

TEST_F(GUIWidgets, LabelMeasuresAndWrapsOnlyWithASkinAndAFont) {
    CGUIStaticText* text = label(L"ab cd", {0, 0, 30, 50}, true);
    // The width is that of the widest line, not of the whole text: "ab" and "cd" are 2 x 6 = 12
    // each. Unwrapped, the five glyphs below give 5 x 6 = 30.
    EXPECT_EQ(text->getTextWidth(), 12);
    text->setWordWrap(false);
    EXPECT_EQ(text->getTextHeight(), CFixedFont::Height) << "one line without wrapping";
    EXPECT_EQ(text->getTextWidth(), 30);
    // Taken out through the skin, so this has to come before the skin itself is removed below.
    Env->getSkin()->setFont(nullptr, EGDF_DEFAULT);
    EXPECT_EQ(text->getTextHeight(), 0) << "no font";
    EXPECT_EQ(text->getTextWidth(), 0);
    // Set while there is still a skin, so the zero height that follows can only come from the
    // missing skin and not from a missing font.
    text->setOverrideFont(Font.get());
    Env->setSkin(nullptr);
    EXPECT_EQ(text->getTextHeight(), 0) << "no skin, even with an override font";
    drawOnly(text);
    EXPECT_TRUE(Font->Draws.empty());
    EXPECT_TRUE(quads().empty());
}

TEST_F(GUIWidgets, SettingTheSameOverrideFontDoesNotWrapAgain) {
    CGUIStaticText* text = label(L"ab cd ef gh", {0, 0, 30, 50}, true);
    text->setOverrideFont(Font.get());
    // Read after the first call, which may measure or not. Only the second call, with the same
    // pointer, has to leave the count as it is.
    const int measures = Font->Measures;
    text->setOverrideFont(Font.get());
    EXPECT_EQ(Font->Measures, measures);
    // The skin's font is the same object as the override was, yet the label wraps again: it
    // compares the override pointers, not the font it ends up with.
    text->setOverrideFont(nullptr);
    EXPECT_GT(Font->Measures, measures) << "a different font (the skin's) wraps again";
    // A label that kept its reference to the old override font would make this 3.
    EXPECT_EQ(Font->getReferenceCount(), 2) << "the test and the skin: the label let it go";
}

TEST_F(GUIWidgets, LabelColoursBorderAndAlignment) {
    IGUISkin* skin = Env->getSkin();
    CGUIStaticText* text = label(L"hi", {10, 10, 110, 60}, false);
    drawOnly(text);
    ASSERT_EQ(Font->Draws.size(), 1u);
    EXPECT_EQ(Font->Draws[0].Color, skin->getColor(EGDC_BUTTON_TEXT));
    EXPECT_EQ(str(Font->Draws[0].Rect), str({10, 10, 110, 60}));
    text->setEnabled(false);
    drawOnly(text);
    EXPECT_EQ(Font->Draws[0].Color, skin->getColor(EGDC_GRAY_TEXT)) << "disabled: GrayText";
    // The label is still disabled here, so this also shows that an override colour wins over the
    // grey one.
    text->setOverrideColor(SColor(1, 2, 3, 4));
    drawOnly(text);
    EXPECT_EQ(Font->Draws[0].Color, SColor(1, 2, 3, 4));

    // Lower-right alignment moves the frame; the border moves the left edge by TextDistanceX.
    text->setTextAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT);
    drawOnly(text);
    // "hi" is 12 wide and 10 high, so the frame starts at 110 - 12 = 98 and 60 - 10 = 50. Its
    // lower right corner stays where it was.
    EXPECT_EQ(str(Font->Draws[0].Rect), str({98, 50, 110, 60}));
    text->setDrawBorder(true);
    text->setTextAlignment(EGUIA_CENTER, EGUIA_CENTER);
    drawOnly(text);
    // For centred text the frame is not narrowed to the text. The label hands over its rectangle,
    // less the border's distance on the left, and leaves the centring to the font through the two
    // flags.
    EXPECT_EQ(str(Font->Draws[0].Rect), str({10 + skin->getSize(EGDS_TEXT_DISTANCE_X), 10, 110, 60}));
    EXPECT_TRUE(Font->Draws[0].HCenter && Font->Draws[0].VCenter);
    EXPECT_FALSE(quads().empty()) << "the sunken pane";

    // The background fills the element's rectangle in the background colour.
    text->setDrawBorder(false);
    // The fill shows up although setDrawBackground is not called in this test.
    text->setBackgroundColor(SColor(9, 8, 7, 255));
    drawOnly(text);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(str(quads()[0].Rect), str({10, 10, 110, 60}));
    EXPECT_EQ(quads()[0].Colors[0], SColor(9, 8, 7, 255));
}

// The frame is 30 wide, which leaves 24: "ab cdef" needs 42 and breaks into "ab" with 12 and
// "cdef" with 24. Each line is then placed by its own width, while the block of 20 is placed as a
// whole.
TEST_F(GUIWidgets, WrappedLinesAreStackedByAlignment) {
    // Two lines of 10 in a frame 10 .. 60: top, centred, bottom; right-aligned per line.
    CGUIStaticText* text = label(L"ab cdef", {10, 10, 40, 60}, true);
    struct Case {
        EGUI_ALIGNMENT H, V;
        core::recti First, Second;
    };
    // Lower right: the lines start at x 40 - 12 = 28 and 40 - 24 = 16, the block at y 60 - 20 =
    // 40. Centred: the middle is (10 + 60) / 2 = 35, less half the block gives 25. The second
    // rectangle is the first moved down by 10, lower edge included, so it may end at 70, below the
    // frame.
    const Case cases[] = {
        {EGUIA_UPPERLEFT, EGUIA_UPPERLEFT, {10, 10, 40, 60}, {10, 20, 40, 70}},
        {EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, {28, 40, 40, 60}, {16, 50, 40, 70}},
        {EGUIA_UPPERLEFT, EGUIA_CENTER, {10, 25, 40, 60}, {10, 35, 40, 70}},
    };
    for (const Case& c : cases) {
        text->setTextAlignment(c.H, c.V);
        drawOnly(text);
        ASSERT_EQ(Font->Draws.size(), 2u);
        EXPECT_EQ(Font->Draws[0].Text, "ab");
        EXPECT_EQ(str(Font->Draws[0].Rect), str(c.First));
        EXPECT_EQ(str(Font->Draws[1].Rect), str(c.Second));
        // The font must not centre a line vertically, even with EGUIA_CENTER: the stacking has
        // already chosen the line's y, and centring inside the rectangle would move it once more.
        EXPECT_FALSE(Font->Draws[1].VCenter);
    }
}

TEST_F(GUIWidgets, LabelAttributesRoundTripAndMissingAlignmentsDrawUpperLeft) {
    CGUIStaticText* text = label(L"ab cd", {1, 2, 30, 40}, true);
    text->setDrawBorder(true);
    text->setDrawBackground(true);
    text->setOverrideColor(SColor(10, 20, 30, 40));
    text->setTextAlignment(EGUIA_CENTER, EGUIA_LOWERRIGHT);
    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    text->serializeAttributes(out.get());
    // The label's own attributes in the order they are written. The ones of the base element come
    // before them, so the loop below counts from the end, and an attribute appended after these
    // seven would make it fail.
    const std::vector<std::string> names = {"Border",     "OverrideColorEnabled", "WordWrap",  "Background",
                                            "OverrideColor", "HTextAlign",        "VTextAlign"};
    // Guards the loop, whose first index would be negative if fewer attributes had been written.
    ASSERT_GE(out->getAttributeCount(), static_cast<s32>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(out->getAttributeName(out->getAttributeCount() - static_cast<s32>(names.size()) + static_cast<s32>(i)),
                  names[i]);

    // Starts out empty, unwrapped and without a border, so each value checked below must have come
    // from the attributes.
    CGUIStaticText* copy = label(L"", {0, 0, 1, 1}, false);
    copy->deserializeAttributes(out.get());
    EXPECT_STREQ(copy->getText(), L"ab cd");
    EXPECT_TRUE(copy->isDrawingBorder());
    EXPECT_TRUE(copy->isDrawingBackground());
    EXPECT_TRUE(copy->isWordWrapEnabled());
    EXPECT_TRUE(copy->isOverrideColorEnabled());
    EXPECT_EQ(copy->getOverrideColor(), SColor(10, 20, 30, 40));
    EXPECT_EQ(copy->getHorizontalAlignment(), EGUIA_CENTER);
    EXPECT_EQ(copy->getVerticalAlignment(), EGUIA_LOWERRIGHT);
    // The rectangle read is 29 wide and the text 30, so it cannot stay on one line.
    EXPECT_EQ(copy->getBrokenText().size(), 2u) << "wrapped for its new rectangle";

    // Without the alignments: -1, drawn like upper-left.
    auto bare = qxtest::adopt(new io::CAttributes(nullptr));
    io::IAttributes* in = bare.get();
    in->addRect("Rect", {10, 10, 110, 60});
    // Written out because a missing bool reads as false, as the button's Border shows further
    // down, and the label has to be visible for the draw that is checked.
    in->addBool("Visible", true);
    in->addBool("Enabled", true);
    in->addStringW("Caption", L"hi");
    CGUIStaticText* plain = label(L"", {0, 0, 1, 1}, false);
    plain->deserializeAttributes(bare.get());
    // A missing alignment reads as -1, which matches no enumerator. Drawing has to cope with it:
    // the label uses its whole rectangle and sets neither centring flag.
    EXPECT_EQ(plain->getHorizontalAlignment(), static_cast<EGUI_ALIGNMENT>(-1));
    EXPECT_EQ(plain->getVerticalAlignment(), static_cast<EGUI_ALIGNMENT>(-1));
    drawOnly(plain);
    ASSERT_EQ(Font->Draws.size(), 1u);
    EXPECT_EQ(str(Font->Draws[0].Rect), str({10, 10, 110, 60}));
    EXPECT_FALSE(Font->Draws[0].HCenter || Font->Draws[0].VCenter);
}

// ---------------------------------------------------------------------------------------------
// Buttons

TEST_F(GUIWidgets, ButtonEventSequences) {
    // The inputs a row can be made of. The key and mouse steps go through the environment, so
    // focus and hit testing take part; FocusIt only moves the focus, which the keys need to reach
    // the button.
    enum EStep { PressIn, ReleaseIn, ReleaseOut, ReturnDown, ReturnUp, EscapeDown, FocusIt };
    struct Step {
        EStep What;
        // State right after the step. A normal button is pressed from the press on. A push button
        // keeps its old state during a mouse press and toggles on the release, but with Return it
        // toggles on key down.
        bool Pressed;
        // Running total of clicks since the row began, not the clicks of this one step.
        size_t Clicks;
    };
    struct Case {
        const char* Name;
        bool Push;
        std::vector<Step> Steps;
    };
    // For keys a click is posted on key up, and only if the button is pressed at that moment. In
    // the last row the first Return turns the button on and clicks on release. The second turns it
    // off on key down, so its release adds none and the total stays 1. The same check keeps the
    // second ReturnUp of the "return held" row silent.
    const Case cases[] = {
        {"press inside, release outside", false, {{PressIn, true, 0}, {ReleaseOut, false, 0}}},
        {"press and release inside", false, {{PressIn, true, 0}, {ReleaseIn, false, 1}}},
        {"push button toggles per release",
         true,
         {{PressIn, false, 0}, {ReleaseIn, true, 1}, {PressIn, true, 1}, {ReleaseIn, false, 2}}},
        {"push button released outside: nothing", true, {{PressIn, false, 0}, {ReleaseOut, false, 0}}},
        {"return held, then released",
         false,
         {{FocusIt, false, 0}, {ReturnDown, true, 0}, {ReturnDown, true, 0}, {ReturnUp, false, 1}, {ReturnUp, false, 1}}},
        {"escape releases without a click", false, {{FocusIt, false, 0}, {ReturnDown, true, 0}, {EscapeDown, false, 0},
                                                    {ReturnUp, false, 0}}},
        {"push button and return", true, {{FocusIt, false, 0}, {ReturnDown, true, 0}, {ReturnUp, true, 1},
                                          {ReturnDown, false, 1}, {ReturnUp, false, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The click totals start from zero in each row, so the clicks of the previous button have
        // to go.
        eventLog().clear();
        IGUIButton* button = Env->addButton({20, 20, 60, 40}, Owner, 5, L"OK");
        button->setName("button");
        button->setIsPushButton(c.Push);
        for (size_t i = 0; i < c.Steps.size(); ++i) {
            const Step& s = c.Steps[i];
            switch (s.What) {
            case PressIn: Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 30, 30)); break;
            // (60, 40) is the lower right corner of the button's rectangle and still counts as
            // inside. ReleaseOut at x 61 is the first column outside.
            case ReleaseIn: Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, 60, 40)); break;
            case ReleaseOut: Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, 61, 30)); break;
            case ReturnDown: Env->postEventFromUser(keyEvent(KEY_RETURN)); break;
            case ReturnUp: Env->postEventFromUser(keyEvent(KEY_RETURN, false, false, false)); break;
            case EscapeDown: Env->postEventFromUser(keyEvent(KEY_ESCAPE)); break;
            case FocusIt: Env->setFocus(button); break;
            }
            EXPECT_EQ(button->isPressed(), s.Pressed) << "step " << i;
            const std::vector<u32> events = ownerGUIEvents();
            // Only clicks are counted, so other GUI events the button may pass to its owner do not
            // disturb the totals.
            EXPECT_EQ(std::count(events.begin(), events.end(), u32(EGE_BUTTON_CLICKED)), static_cast<long>(s.Clicks))
                << "step " << i;
        }
        // A press or FocusIt leaves the button with the focus. It is given up before the button
        // goes, so the next row starts without any.
        Env->removeFocus(button);
        button->remove();
    }
}

TEST_F(GUIWidgets, ButtonLosingTheFocusIsReleasedAndADisabledOnePassesEventsOn) {
    IGUIButton* button = Env->addButton({20, 20, 60, 40}, Owner);
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 30, 30));
    ASSERT_TRUE(button->isPressed());
    // The mouse press itself gave the button the focus, which is why moving the focus away is
    // enough to release it.
    ASSERT_EQ(Env->getFocus(), button);
    Env->setFocus(Owner);
    EXPECT_FALSE(button->isPressed());

    // A press outside while it has the focus gives the focus up and is not consumed.
    Env->setFocus(button);
    // Sent straight to the button, since through the environment a press at this place would go to
    // the element under the pointer. The return value tells whether the button kept the event.
    EXPECT_FALSE(button->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 100, 80)));
    EXPECT_EQ(Env->getFocus(), nullptr);

    button->setEnabled(false);
    eventLog().clear();
    EXPECT_FALSE(button->OnEvent(keyEvent(KEY_RETURN)));
    EXPECT_FALSE(button->isPressed());
    // The disabled button hands the key to its parent, whose log line carries the key code, 13 for
    // Return. It is the only line, so no click came with it.
    EXPECT_EQ(eventLog(), std::vector<std::string>{"owner:key13"});
}

TEST_F(GUIWidgets, ButtonWithoutAParentTogglesAndPostsNothing) {
    // With no parent to hold it, the adopted pointer owns the button.
    auto button = qxtest::adopt(new CGUIButton(Env, nullptr, -1, {0, 0, 20, 20}));
    button->setIsPushButton(true);
    EXPECT_TRUE(button->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 5, 5)));
    EXPECT_TRUE(button->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 5, 5)));
    EXPECT_TRUE(button->isPressed());
    button->setIsPushButton(false);
    // The button is still pressed from its time as a push button. A full press and release of the
    // key as a normal button has to end in the released state.
    EXPECT_TRUE(button->OnEvent(keyEvent(KEY_SPACE)));
    EXPECT_TRUE(button->OnEvent(keyEvent(KEY_SPACE, false, false, false)));
    EXPECT_FALSE(button->isPressed());
    EXPECT_FALSE(button->OnEvent(keyEvent(KEY_KEY_A))) << "other keys go to the parent, which is none";
    EXPECT_TRUE(ownerGUIEvents().empty());
    // The mouse press gave the button the focus. It is taken back before the local pointer lets go
    // of the button at the end of the test.
    Env->removeFocus(button.get());
}

TEST_F(GUIWidgets, ButtonImagesShiftWhenBothLooksAreTheSame) {
    auto t = texture("face", 8, 6);
    auto other = texture("down", 4, 4);
    IGUIButton* button = Env->addButton({10, 10, 50, 30}, Owner);
    // Without the border the pane draws no quads, so the image's quad is the only one.
    button->setDrawBorder(false);
    button->setImage(t.get());
    auto* b = static_cast<CGUIButton*>(button);
    EXPECT_EQ(b->getPressedImage(), t.get()) << "the pressed look takes the image";
    // One reference of the test and one for each of the two looks.
    EXPECT_EQ(t->getReferenceCount(), 3);
    // Centre (30, 20) minus half the image.
    drawOnly(button);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(str(quads()[0].Rect), str({26, 17, 34, 23}));
    button->setPressed(true);
    drawOnly(button);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(str(quads()[0].Rect), str({27, 18, 35, 24})) << "one pixel right and down";
    button->setPressedImage(other.get());
    drawOnly(button);
    ASSERT_EQ(quads().size(), 1u);
    // The 4 x 4 image around the centre (30, 20) starts at (28, 18). The shift by one pixel stands
    // in for a missing pressed look, so it applies only while both looks use the same texture.
    EXPECT_EQ(str(quads()[0].Rect), str({28, 18, 32, 22})) << "a pressed image of its own is not shifted";
    button->setImage(t.get(), {2, 1, 6, 5});
    EXPECT_EQ(str(b->getImageRect()), str({2, 1, 6, 5}));
    EXPECT_EQ(b->getPressedImage(), other.get()) << "kept: there was one";
    button->setImage(t.get());
    // One reference of the test and one of the normal look, as the pressed look holds its own
    // texture now. A count of 3 would mean that setting the same texture again had leaked a
    // reference.
    EXPECT_EQ(t->getReferenceCount(), 2) << "the same texture again stays alive, counted once";
}

TEST_F(GUIWidgets, ButtonSpritesNeedABankAndFollowThePressedState) {
    IGUIButton* button = Env->addButton({10, 10, 50, 30}, Owner, -1, L"Go");
    auto* b = static_cast<CGUIButton*>(button);
    // Without a bank the call is dropped rather than kept for later, so the same sprite has to be
    // set again once there is a bank.
    button->setSprite(EGBS_BUTTON_UP, 3, SColor(1, 2, 3, 4), true);
    EXPECT_EQ(b->getSprite(EGBS_BUTTON_UP).Index, -1) << "no bank yet";
    auto bank = qxtest::adopt(new CGUISpriteBank(Env));
    button->setSpriteBank(bank.get());
    button->setSprite(EGBS_BUTTON_UP, 3, SColor(1, 2, 3, 4), true);
    button->setSprite(EGBS_BUTTON_FOCUSED, 7);
    EXPECT_EQ(b->getSprite(EGBS_BUTTON_UP).Index, 3);
    EXPECT_EQ(b->getSprite(EGBS_BUTTON_UP).Color, SColor(1, 2, 3, 4));
    EXPECT_TRUE(b->getSprite(EGBS_BUTTON_UP).Loop);
    EXPECT_EQ(b->getSprite(EGBS_BUTTON_FOCUSED).Index, 7) << "stored only";
    // The test and the button. Textures and frames added to the bank from here on reach the
    // button, because both use the same object.
    EXPECT_EQ(bank->getReferenceCount(), 2);

    // A sprite of one 6 x 4 frame in slot "up" is centred on the button in the slot's colour.
    auto sheet = texture("sheet", 16, 16);
    bank->addTexture(sheet.get());
    bank->getPositions().push_back({0, 0, 6, 4});
    SGUISprite sprite;
    // Both numbers are indices into the bank, to the first texture and the first rectangle added
    // above.
    sprite.Frames.push_back({0, 0});
    bank->getSprites().push_back(sprite);
    button->setSprite(EGBS_BUTTON_UP, 0, SColor(1, 2, 3, 4));
    button->setDrawBorder(false);
    drawOnly(button);
    ASSERT_EQ(quads().size(), 1u);
    // The centre (30, 20) less half of 6 x 4 gives (27, 18).
    EXPECT_EQ(str(quads()[0].Rect), str({27, 18, 33, 22}));
    EXPECT_EQ(quads()[0].Colors[0], SColor(1, 2, 3, 4));
    button->setPressed(true);
    drawOnly(button);
    // An empty slot draws nothing: the button does not fall back to the sprite of the up slot. The
    // image of a button behaves differently and serves both looks.
    EXPECT_TRUE(quads().empty()) << "slot down has no sprite";
    button->setPressed(false);
    button->setDrawBorder(true);

    // The caption: centred, 2 pixels lower while pressed, in the skin's colours.
    Env->getSkin()->setFont(Font.get(), EGDF_BUTTON);
    drawOnly(button);
    ASSERT_EQ(Font->Draws.size(), 1u);
    EXPECT_EQ(str(Font->Draws[0].Rect), str({10, 10, 50, 30}));
    EXPECT_TRUE(Font->Draws[0].HCenter && Font->Draws[0].VCenter);
    // The time is set before the state changes, since the click time is taken from the virtual
    // clock at the change.
    at(1234);
    button->setPressed(true);
    EXPECT_EQ(b->getClickTime(), 1234u);
    at(2000);
    button->setPressed(true);
    EXPECT_EQ(b->getClickTime(), 1234u) << "no change, no new click time";
    button->setEnabled(false);
    drawOnly(button);
    // Only the upper edge moves, from 10 to 12, and the lower edge stays at 30.
    EXPECT_EQ(str(Font->Draws[0].Rect), str({10, 12, 50, 30}));
    EXPECT_EQ(Font->Draws[0].Color, Env->getSkin()->getColor(EGDC_GRAY_TEXT));
}

TEST_F(GUIWidgets, ButtonAttributesRoundTripAndReadPressedWithoutTheClock) {
    auto t = texture("face", 8, 6);
    auto p = texture("down", 4, 4);
    IGUIButton* button = Env->addButton({10, 10, 50, 30}, Owner, 3, L"Go");
    button->setIsPushButton(true);
    // A click time of its own for the original, different from the time the copy is read at.
    at(500);
    button->setPressed(true);
    button->setImage(t.get(), {1, 1, 5, 5});
    button->setPressedImage(p.get());
    button->setDrawBorder(false);
    button->setUseAlphaChannel(true);
    // Sets that carry textures are created with the video driver here. Those of labels, faders and
    // scroll bars hold none and are created with a null driver.
    auto out = qxtest::adopt(new io::CAttributes(Device->getVideoDriver()));
    button->serializeAttributes(out.get());
    EXPECT_TRUE(out->hasAttribute("Pressed"));

    // A later time than the original's. If reading went through setPressed, the copy's click time
    // would be 900.
    at(900);
    auto* copy = static_cast<CGUIButton*>(Env->addButton({0, 0, 1, 1}, Owner));
    copy->deserializeAttributes(out.get());
    EXPECT_TRUE(copy->isPushButton());
    EXPECT_TRUE(copy->isPressed());
    EXPECT_EQ(copy->getClickTime(), 0u) << "read directly, the click time untouched";
    EXPECT_EQ(copy->getImage(), t.get());
    EXPECT_EQ(str(copy->getImageRect()), str({1, 1, 5, 5}));
    EXPECT_EQ(copy->getPressedImage(), p.get());
    // setPressedImage was called without a rectangle, so the whole 4 x 4 texture was taken and
    // written.
    EXPECT_EQ(str(copy->getPressedImageRect()), str({0, 0, 4, 4}));
    EXPECT_FALSE(copy->isDrawingBorder());
    EXPECT_TRUE(copy->isAlphaChannelUsed());
    EXPECT_EQ(str(copy->getAbsolutePosition()), str({10, 10, 50, 30}));

    // A normal button writes no "Pressed" and reads as released.
    button->setIsPushButton(false);
    auto normal = qxtest::adopt(new io::CAttributes(Device->getVideoDriver()));
    button->serializeAttributes(normal.get());
    EXPECT_FALSE(normal->hasAttribute("Pressed"));
    // The copy is still pressed from the first read, so a missing "Pressed" has to reset it rather
    // than leave it as it was.
    copy->deserializeAttributes(normal.get());
    EXPECT_FALSE(copy->isPressed());

    // "Image" without "ImageRect": rectangle (0, 0, 0, 0), nothing of the image shows.
    auto bare = qxtest::adopt(new io::CAttributes(Device->getVideoDriver()));
    io::IAttributes* in = bare.get();
    in->addBool("Visible", true);
    in->addRect("Rect", {10, 10, 50, 30});
    in->addTexture("Image", t);
    auto* fresh = static_cast<CGUIButton*>(Env->addButton({0, 0, 1, 1}, Owner));
    fresh->deserializeAttributes(bare.get());
    EXPECT_EQ(fresh->getImage(), t.get());
    EXPECT_EQ(str(fresh->getImageRect()), str({0, 0, 0, 0}));
    EXPECT_TRUE(fresh->isDrawingBorder() == false) << "a missing Border reads false";
    drawOnly(fresh);
    // Quads may be drawn, but each must have no area. That works as a check because the missing
    // Border switched the pane off.
    for (const SQuad& q : quads()) EXPECT_TRUE(q.Rect.getWidth() == 0 || q.Rect.getHeight() == 0) << str(q.Rect);
    // An inverted rectangle takes the whole texture.
    in->addRect("ImageRect", {5, 5, 1, 1});
    fresh->deserializeAttributes(bare.get());
    EXPECT_EQ(str(fresh->getImageRect()), str({0, 0, 8, 6}));
}

// ---------------------------------------------------------------------------------------------
// Images

TEST_F(GUIWidgets, ImageDrawsUnscaledScaledOrTheDarkRectangle) {
    auto t = texture("picture", 300, 40);
    IGUIImage* image = Env->addImage(t.get(), {20, 30}, false, Owner, 4, L"caption");
    // The element takes its size from the texture: 20 + 300 = 320 and 30 + 40 = 70. It reaches
    // past the owner, which ends at x 200, so the clip below stops there.
    EXPECT_EQ(str(image->getRelativePosition()), str({20, 30, 320, 70}));
    EXPECT_STREQ(image->getText(), L"caption");
    EXPECT_FALSE(image->isAlphaChannelUsed());
    drawOnly(image);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(str(quads()[0].Rect), str({20, 30, 320, 70})) << "at its own size";
    EXPECT_EQ(str(quads()[0].Source), str({0, 0, 300, 40}));
    ASSERT_TRUE(quads()[0].Clip.has_value());
    EXPECT_EQ(str(*quads()[0].Clip), str({20, 30, 200, 70})) << "cut by the clip, not shrunk";

    image->setRelativePosition({20, 30, 120, 50});
    drawOnly(image);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(str(quads()[0].Rect), str({20, 30, 320, 70})) << "a smaller element cuts, does not shrink";
    EXPECT_EQ(str(*quads()[0].Clip), str({20, 30, 120, 50}));
    image->setScaleImage(true);
    image->setColor(SColor(10, 20, 30, 255));
    drawOnly(image);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(str(quads()[0].Rect), str({20, 30, 120, 50}));
    EXPECT_EQ(str(quads()[0].Source), str({0, 0, 300, 40})) << "the whole texture into the rectangle";
    for (const SColor& c : quads()[0].Colors) EXPECT_EQ(c, SColor(10, 20, 30, 255));

    // The same texture again stays alive (the sanitizer sees a use after free otherwise).
    image->setImage(t.get());
    EXPECT_EQ(static_cast<CGUIImage*>(image)->getImage(), t.get());
    EXPECT_EQ(t->getWidth(), 300u);
    // With no texture the image still fills its rectangle, in the skin's dark shadow colour. That
    // colour comes from the skin, so without one nothing is drawn.
    image->setImage(nullptr);
    drawOnly(image);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(quads()[0].Colors[0], Env->getSkin()->getColor(EGDC_3D_DARK_SHADOW));
    Env->setSkin(nullptr);
    drawOnly(image);
    EXPECT_TRUE(quads().empty()) << "no skin: nothing";

    // No texture means no size: the rectangle collapses to its position.
    IGUIImage* empty = Env->addImage(nullptr, {5, 5}, true, Owner);
    EXPECT_EQ(str(empty->getRelativePosition()), str({5, 5, 5, 5}));
    EXPECT_TRUE(empty->isAlphaChannelUsed());
    IGUIImage* framed = Env->addImage({1, 2, 3, 4}, Owner, 9);
    EXPECT_EQ(str(framed->getRelativePosition()), str({1, 2, 3, 4}));
    EXPECT_EQ(framed->getID(), 9);
}

TEST_F(GUIWidgets, ImageAttributesRoundTrip) {
    auto t = texture("picture", 30, 40);
    auto* image = static_cast<CGUIImage*>(Env->addImage({1, 2, 3, 4}, Owner));
    image->setImage(t.get());
    image->setUseAlphaChannel(true);
    // Four different channel values, so channels swapped on the way through the attributes would
    // show.
    image->setColor(SColor(5, 6, 7, 8));
    image->setScaleImage(true);
    auto out = qxtest::adopt(new io::CAttributes(Device->getVideoDriver()));
    image->serializeAttributes(out.get());
    auto* copy = static_cast<CGUIImage*>(Env->addImage({0, 0, 1, 1}, Owner));
    copy->deserializeAttributes(out.get());
    EXPECT_EQ(copy->getImage(), t.get());
    EXPECT_TRUE(copy->isAlphaChannelUsed());
    EXPECT_EQ(copy->getColor(), SColor(5, 6, 7, 8));
    EXPECT_TRUE(copy->isImageScaled());
    EXPECT_EQ(str(copy->getRelativePosition()), str({1, 2, 3, 4}));
}

// ---------------------------------------------------------------------------------------------
// Faders

TEST_F(GUIWidgets, FaderDrawsNothingWithoutAnActionAndAZeroFadeInEndsAfterOneFrame) {
    // The null rectangle makes the fader as large as the render target, here 200 x 100.
    IGUIInOutFader* fader = Env->addInOutFader(nullptr, Owner);
    EXPECT_EQ(str(fader->getRelativePosition()), str({0, 0, 200, 100})) << "the render target";
    // An image without a texture draws one dark quad, so the number of quads tells whether the
    // fader drew its children.
    Env->addImage({0, 0, 10, 10}, fader);
    drawOnly(fader);
    EXPECT_TRUE(quads().empty()) << "neither the fader nor its child";

    at(1000);
    // The fade starts and ends at 1000. It still counts as running at that very millisecond and is
    // over only at 1001, which is what gives a fade of length zero its one frame.
    fader->fadeIn(0);
    EXPECT_FALSE(fader->isReady());
    drawOnly(fader);
    EXPECT_EQ(quads().size(), 2u) << "the one frame: fader and child";
    at(1001);
    EXPECT_TRUE(fader->isReady());
    drawOnly(fader);
    EXPECT_TRUE(quads().empty());
    EXPECT_EQ(static_cast<CGUIInOutFader*>(fader)->getAction(), CGUIInOutFader::EFA_NOTHING);

    // A finished fade-out keeps covering in its final colour.
    fader->fadeOut(100);
    at(5000);
    drawOnly(fader);
    ASSERT_EQ(quads().size(), 2u);
    // The fader's quad comes before its child's, so index 0 is the fader.
    EXPECT_EQ(quads()[0].Colors[0], SColor(0, 0, 0, 255));
}

TEST_F(GUIWidgets, FaderColoursFollowTheFadeAndTheOneColourForm) {
    auto fader = qxtest::adopt(new CGUIInOutFader(Env, nullptr, -1, {0, 0, 10, 10}));
    EXPECT_EQ(fader->getFullColor(), SColor(0, 0, 0, 0)) << "defined before the first fade";
    EXPECT_EQ(fader->getTransparentColor(), SColor(0, 0, 0, 0));
    EXPECT_EQ(fader->getColor(), SColor(0, 0, 0, 0));
    // The one-colour form keeps red, green and blue and ignores the given alpha of 77. It sets
    // alpha 0 and 255 for the two ends of a fade by itself.
    fader->setColor(SColor(10, 20, 30, 77));
    EXPECT_EQ(fader->getColor(), SColor(10, 20, 30, 0));
    at(100);
    fader->fadeIn(1000);
    EXPECT_EQ(fader->getFullColor(), SColor(10, 20, 30, 255));
    EXPECT_EQ(fader->getTransparentColor(), SColor(10, 20, 30, 0));
    struct Case {
        u32 Now;
        u32 Alpha;
    };
    // The fade runs from 100 to 1100. At 350 a quarter is over: 255 x 0.75 = 191.25, cut to 191.
    // At 600 it is 127.5, cut to 127. Later times stay at the end value.
    for (const Case& c : {Case{100, 255}, Case{350, 191}, Case{600, 127}, Case{1100, 0}, Case{9000, 0}})
        EXPECT_EQ(fader->colorAt(c.Now).a, c.Alpha) << c.Now;
    // The alphas change places compared with the fade-in, because the fade now ends opaque.
    fader->fadeOut(1000);
    EXPECT_EQ(fader->getFullColor(), SColor(10, 20, 30, 0));
    EXPECT_EQ(fader->getTransparentColor(), SColor(10, 20, 30, 255));
    fader->setColor(SColor(1, 1, 1, 1), SColor(2, 2, 2, 2));
    EXPECT_EQ(fader->getFullColor(), SColor(2, 2, 2, 2)) << "fading out: full is the destination";

    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    fader->serializeAttributes(out.get());
    auto copy = qxtest::adopt(new CGUIInOutFader(Env, nullptr, -1, {0, 0, 1, 1}));
    copy->deserializeAttributes(out.get());
    EXPECT_EQ(copy->getFullColor(), SColor(2, 2, 2, 2));
    EXPECT_EQ(copy->getTransparentColor(), SColor(1, 1, 1, 1));
    // The original was in the middle of a fade when it was written. Its colours are carried over,
    // the running action is not.
    EXPECT_EQ(copy->getAction(), CGUIInOutFader::EFA_NOTHING) << "reading starts no fade";
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

TEST_F(GUIWidgets, ScrollBarSettersClampAndFallBackToTheirDefaults) {
    auto* bar = static_cast<CGUIScrollBar*>(Env->addScrollBar(true, {0, 0, 100, 20}, Owner));
    eventLog().clear();
    struct Case {
        const char* Name;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*Apply)(CGUIScrollBar*);
        s32 Small, Large, Max, Pos;
    };
    // All rows work on the same bar, so each starts from what the row before left behind; do not
    // reorder them. The small step falls back to 10 and the large one to 50. Setting position 60
    // and then maximum 40 shows that lowering the maximum pulls the position down with it.
    const Case cases[] = {
        {"small step 0", [](CGUIScrollBar* b) { b->setSmallStep(0); }, 10, 50, 100, 0},
        {"small step 7", [](CGUIScrollBar* b) { b->setSmallStep(7); }, 7, 50, 100, 0},
        {"large step -3", [](CGUIScrollBar* b) { b->setLargeStep(-3); }, 7, 50, 100, 0},
        {"position 150", [](CGUIScrollBar* b) { b->setPos(150); }, 7, 50, 100, 100},
        {"position -1", [](CGUIScrollBar* b) { b->setPos(-1); }, 7, 50, 100, 0},
        {"position 60, maximum 40", [](CGUIScrollBar* b) { b->setPos(60); b->setMax(40); }, 7, 50, 40, 40},
        {"maximum -5", [](CGUIScrollBar* b) { b->setMax(-5); }, 7, 50, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Apply(bar);
        EXPECT_EQ(bar->getSmallStep(), c.Small);
        EXPECT_EQ(bar->getLargeStep(), c.Large);
        EXPECT_EQ(bar->getMax(), c.Max);
        EXPECT_EQ(bar->getPos(), c.Pos);
        // With a maximum of 0 there is nowhere to go, so both step buttons are switched off.
        EXPECT_EQ(bar->getUpButton()->isEnabled(), c.Max > 0);
        EXPECT_EQ(bar->getDownButton()->isEnabled(), c.Max > 0);
    }
    // The owner hears of changes made by the user only; setters called from code stay silent.
    EXPECT_TRUE(ownerGUIEvents().empty()) << "code changes report nothing";
}

TEST_F(GUIWidgets, ScrollBarStepButtonsKeysAndWheel) {
    auto* bar = static_cast<CGUIScrollBar*>(Env->addScrollBar(true, {0, 0, 100, 20}, Owner));
    enum EKind { ClickUp, ClickDown, Key, Wheel };
    struct Step {
        const char* Name;
        EKind Kind;
        // A key code for Key and the wheel's turn for Wheel. The clicks do not use it.
        f32 Value;
        s32 Pos;
        // The step buttons and the wheel report even when the position stays the same. Keys report
        // only a real move.
        bool Posted;
    };
    // The rows build on each other's position: the end at 100 less a large step of 50 is 50, a
    // small step left gives 40, and one down gives 50 again. A negative wheel value moves towards
    // the maximum, so -2 goes from 0 to 20 and 1 back to 10.
    const Step steps[] = {
        {"up button at 0: no move, still posted", ClickUp, 0, 0, true},
        {"down button", ClickDown, 0, 10, true},
        {"end", Key, KEY_END, 100, true},
        {"down button at the maximum: posted", ClickDown, 0, 100, true},
        {"page down at the maximum: silent", Key, KEY_NEXT, 100, false},
        {"page up", Key, KEY_PRIOR, 50, true},
        {"left", Key, KEY_LEFT, 40, true},
        {"down arrow", Key, KEY_DOWN, 50, true},
        {"home", Key, KEY_HOME, 0, true},
        {"home again: silent", Key, KEY_HOME, 0, false},
        {"wheel 0.7: no move, posted", Wheel, 0.7f, 0, true},
        {"wheel -2: twice the small step towards the maximum", Wheel, -2.f, 20, true},
        {"wheel 1", Wheel, 1.f, 10, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        eventLog().clear();
        switch (s.Kind) {
        case ClickUp:
        case ClickDown: {
            // The step buttons are squares as wide as the bar is thick: x 0 to 20 and 80 to 100.
            const s32 x = s.Kind == ClickUp ? 10 : 90;
            Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, x, 10));
            Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, x, 10));
            break;
        }
        case Key:
            Env->setFocus(bar);
            Env->postEventFromUser(keyEvent(static_cast<u32>(s.Value)));
            break;
        case Wheel: {
            Env->setFocus(bar);
            SEvent e = mouseEvent(EMIE_MOUSE_WHEEL, 50, 10);
            e.MouseInput.Wheel = s.Value;
            EXPECT_TRUE(Env->postEventFromUser(e));
            break;
        }
        }
        EXPECT_EQ(bar->getPos(), s.Pos);
        // Compares the whole list, so a second event for one action would fail as well.
        EXPECT_EQ(ownerGUIEvents(), s.Posted ? std::vector<u32>{EGE_SCROLL_BAR_CHANGED} : std::vector<u32>{});
    }
    // Without the focus the wheel is not the bar's; a released key neither.
    Env->setFocus(Owner);
    SEvent e = mouseEvent(EMIE_MOUSE_WHEEL, 50, 10);
    e.MouseInput.Wheel = 1.f;
    EXPECT_FALSE(bar->OnEvent(e));
    EXPECT_FALSE(bar->OnEvent(keyEvent(KEY_HOME, false, false, false)));
    EXPECT_EQ(bar->getPos(), 10);
}

TEST_F(GUIWidgets, ScrollBarThumbFollowsThePositionAndTheDrag) {
    // The horizontal example: 100 x 20, maximum 100, position 50.
    auto* bar = static_cast<CGUIScrollBar*>(Env->addScrollBar(true, {10, 10, 110, 30}, Owner));
    bar->setPos(50);
    // The thumb can travel 100 - 2 x 20 for the buttons - 20 for itself = 40 pixels, and half of
    // that is 20. getDrawPos adds half a thumb and gives 30, while the left edge is at 10 + 20 +
    // 20 = 50.
    EXPECT_EQ(bar->getDrawPos(), 30);
    EXPECT_EQ(bar->getDrawHeight(), 20);
    drawOnly(bar);
    EXPECT_EQ(str(bar->getSliderRect()), str({50, 10, 70, 30}));
    EXPECT_EQ(str(bar->getUpButton()->getAbsolutePosition()), str({10, 10, 30, 30}));
    EXPECT_EQ(str(bar->getDownButton()->getAbsolutePosition()), str({90, 10, 110, 30}));
    ASSERT_FALSE(quads().empty());
    EXPECT_EQ(quads()[0].Colors[0], Env->getSkin()->getColor(EGDC_SCROLLBAR));

    // Dragging the thumb: position = (x - 10 - 30) / 40 * 100, clamped.
    eventLog().clear();
    // x 60 is the middle of the thumb and stands for (60 - 40) / 40 x 100 = 50, the current
    // position, so the press changes nothing.
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 60, 20));
    EXPECT_TRUE(bar->isDragging());
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 70, 20));
    // (70 - 40) / 40 x 100 = 75.
    EXPECT_EQ(bar->getPos(), 75);
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 300, 20));
    EXPECT_EQ(bar->getPos(), 100) << "dragged past the end";
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 300, 25));
    // The release still moves the thumb, to (50 - 40) / 40 x 100 = 25, before the drag ends.
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, 50, 20));
    EXPECT_EQ(bar->getPos(), 25);
    EXPECT_FALSE(bar->isDragging());
    // Three events for 75, 100 and 25. The second move at x 300 left the position at 100 and
    // reported nothing.
    EXPECT_EQ(ownerGUIEvents(), (std::vector<u32>{EGE_SCROLL_BAR_CHANGED, EGE_SCROLL_BAR_CHANGED,
                                                  EGE_SCROLL_BAR_CHANGED}));

    // Vertical bars place their buttons at the top and the bottom.
    auto* vertical = static_cast<CGUIScrollBar*>(Env->addScrollBar(false, {150, 0, 170, 100}, Owner));
    EXPECT_EQ(str(vertical->getUpButton()->getAbsolutePosition()), str({150, 0, 170, 20}));
    EXPECT_EQ(str(vertical->getDownButton()->getAbsolutePosition()), str({150, 80, 170, 100}));
    EXPECT_TRUE(vertical->getUpButton()->isSubElement());
    EXPECT_FALSE(vertical->getUpButton()->isTabStop());
    EXPECT_TRUE(vertical->isTabStop());
}

TEST_F(GUIWidgets, HeldTrayPressStepsAtMostOncePer200MsOfWallClock) {
    // The repeat runs on the wall clock, not on the virtual time that at() sets. TearDown takes
    // the source away again.
    os::Timer::setRealTimeSourceForTesting(&wallClock);
    auto* bar = static_cast<CGUIScrollBar*>(Env->addScrollBar(true, {0, 0, 200, 20}, Owner));
    g_wallClock = 100;
    bar->draw();
    // Track 140 pixels: x 150 stands for (150 - 30) / 140 * 100 = 85.
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 150, 10));
    ASSERT_TRUE(bar->isDragging());
    eventLog().clear();
    struct Tick {
        u32 Now;
        s32 Pos;
        bool Posted;
    };
    // The repeat happens in draw. A large step takes 0 to 50 at 1000; exactly 200 ms later is
    // still too early, 201 is enough. The second step would reach 100 but stops at 85, where the
    // pointer is, and the draws after that neither move nor report.
    const Tick ticks[] = {{1000, 50, true}, {1100, 50, false}, {1200, 50, false},
                          {1201, 85, true}, {1500, 85, false}, {2000, 85, false}};
    for (const Tick& t : ticks) {
        eventLog().clear();
        g_wallClock = t.Now;
        bar->draw();
        EXPECT_EQ(bar->getPos(), t.Pos) << t.Now;
        EXPECT_EQ(ownerGUIEvents().size(), t.Posted ? 1u : 0u) << t.Now;
    }
    // Leaving the bar stops the walk until the pointer comes back.
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 150, 60));
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, 150, 60));
    // x 40 stands for (40 - 30) / 140 x 100 = 7, far below 85, so the walk now goes down.
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 40, 10));
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 40, 60));
    g_wallClock = 5000;
    bar->draw();
    EXPECT_EQ(bar->getPos(), 85);
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 40, 10));
    g_wallClock = 6000;
    bar->draw();
    EXPECT_EQ(bar->getPos(), 35) << "back inside: one large step towards the pointer";
    // Losing the focus ends the drag.
    ASSERT_TRUE(bar->isDragging());
    // The thumb at 35 has not reached the pointer's 7. If the drag went on, the draw at 7000 would
    // take another step.
    Env->setFocus(Owner);
    EXPECT_FALSE(bar->isDragging());
    g_wallClock = 7000;
    bar->draw();
    EXPECT_EQ(bar->getPos(), 35);
}

TEST_F(GUIWidgets, ShortBarsStayFiniteUnderPointerDrags) {
    // Length 3 x thickness and below: no room for the thumb to travel.
    for (s32 length : {60, 50, 20, 0}) {
        SCOPED_TRACE(length);
        auto* bar = static_cast<CGUIScrollBar*>(Env->addScrollBar(true, {0, 0, length, 20}, Owner));
        bar->setMax(2147483647);
        bar->setPos(1000);
        bar->draw();
        for (s32 x : {-2147483647, -5, 0, 10, 30, 59, 2147483647}) {
            EXPECT_EQ(bar->getPosFromMousePos({x, 10}), 0) << x;
            // The press is clamped into the bar so that it reaches it. The move and the release
            // then use the raw x, extreme values included.
            Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, std::clamp(x, 0, length), 10));
            Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, x, 10));
            Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, x, 10));
            bar->draw();
            EXPECT_GE(bar->getPos(), 0);
        }
        bar->remove();
    }
    // A long bar with a huge maximum: the pointer's position is clamped, not overflowed.
    auto* bar = static_cast<CGUIScrollBar*>(Env->addScrollBar(true, {0, 0, 61, 20}, Owner));
    bar->setMax(2147483647);
    // At length 61 the travel is a single pixel, so 1000000 pixels times the huge maximum lies far
    // outside the range of s32. getPosFromMousePos limits the result to that range only; keeping
    // it between 0 and the maximum is left to the position itself.
    EXPECT_EQ(bar->getPosFromMousePos({1000000, 10}), 2147483647);
    // Written as a difference because 2147483648 does not fit an int, so the smallest int has no
    // literal of its own.
    EXPECT_EQ(bar->getPosFromMousePos({-1000000, 10}), -2147483647 - 1);
    // Position plus step would exceed s32 here, so the sum must be limited before or while it is
    // formed and not afterwards.
    bar->setSmallStep(2147483647);
    bar->setPos(2147483000);
    Env->setFocus(bar);
    Env->postEventFromUser(keyEvent(KEY_RIGHT));
    EXPECT_EQ(bar->getPos(), 2147483647);
}

TEST_F(GUIWidgets, HugeBarsKeepTheirThumbInTheCoordinateRange) {
    // Found by the fuzz target: a thumb edge at the largest integer overflowed the burning
    // skin's pane, which grows the rectangle by one pixel.
    auto skin = qxtest::adopt(Env->createSkin(EGST_BURNING_SKIN));
    Env->setSkin(skin.get());
    // The largest coordinate for which the width from -limit to limit, 2 x (2^30 - 1) =
    // 2147483646, still fits s32.
    constexpr s32 limit = (1 << 30) - 1;
    for (bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal);
        auto* bar = static_cast<CGUIScrollBar*>(Env->addScrollBar(horizontal, {-limit, -limit, limit, limit}, Root));
        // The smallest usable maximum and the largest possible one, each at both ends of the
        // track, where the thumb's edges come closest to the limits.
        for (s32 max : {1, 2147483647}) {
            bar->setMax(max);
            for (s32 pos : {0, max}) {
                bar->setPos(pos);
                bar->draw();
                const core::recti& r = bar->getSliderRect();
                for (s32 v : {r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y}) {
                    EXPECT_LE(v, limit);
                    EXPECT_GE(v, -limit);
                }
            }
        }
        bar->remove();
    }
}

TEST_F(GUIWidgets, ScrollBarAttributesRoundTrip) {
    auto* bar = static_cast<CGUIScrollBar*>(Env->addScrollBar(false, {0, 0, 20, 100}, Owner));
    // The maximum has to be raised before the position is set: with the default of 100, position
    // 123 would be cut to 100.
    bar->setMax(300);
    bar->setPos(123);
    bar->setSmallStep(3);
    bar->setLargeStep(33);
    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    bar->serializeAttributes(out.get());
    // Horizontal and tiny at first, the opposite of the bar that is read, so reading has to turn
    // it and place its buttons anew.
    auto* copy = static_cast<CGUIScrollBar*>(Env->addScrollBar(true, {0, 0, 1, 1}, Owner));
    copy->deserializeAttributes(out.get());
    EXPECT_FALSE(copy->isHorizontal());
    EXPECT_EQ(copy->getMax(), 300);
    EXPECT_EQ(copy->getPos(), 123);
    EXPECT_EQ(copy->getSmallStep(), 3);
    EXPECT_EQ(copy->getLargeStep(), 33);
    EXPECT_EQ(str(copy->getDownButton()->getRelativePosition()), str({0, 80, 20, 100})) << "buttons re-placed";

    // Missing values: maximum 0 (buttons off), steps back to their defaults.
    auto bare = qxtest::adopt(new io::CAttributes(nullptr));
    io::IAttributes* in = bare.get();
    in->addRect("Rect", {0, 0, 100, 20});
    in->addBool("Horizontal", true);
    // The same copy is read again, so 300, 123, 3 and 33 have to give way. A missing value resets
    // its setting and does not keep the old one.
    copy->deserializeAttributes(bare.get());
    EXPECT_EQ(copy->getMax(), 0);
    EXPECT_EQ(copy->getPos(), 0);
    EXPECT_EQ(copy->getSmallStep(), 10);
    EXPECT_EQ(copy->getLargeStep(), 50);
    EXPECT_FALSE(copy->getUpButton()->isEnabled());
    EXPECT_EQ(str(copy->getDownButton()->getRelativePosition()), str({80, 0, 100, 20}));
}

} // namespace gui_widgets_test
