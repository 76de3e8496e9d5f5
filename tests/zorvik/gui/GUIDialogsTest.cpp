// Windows, message boxes, modal screens and check boxes on an engine device whose driver records
// 2D quads, on the engine's virtual time: title-bar button geometry with and without a skin,
// dragging inside the parent, the parent's veto of a close, the message box's buttons, keys,
// layout and attributes, the modal screen's input capture, focus rule, blink and lifetime, and
// the check box's press and release sequences, drawing and attributes.
#include "GUITestSupport.h"

#include "CAttributes.h"
#include "gui/CGUIButton.h"
#include "gui/CGUICheckBox.h"
#include "gui/CGUIColorSelectDialog.h"
#include "gui/CGUIMessageBox.h"
#include "gui/CGUIModalScreen.h"
#include "gui/CGUIWindow.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUIStaticText.h"
#include "video/CImage.h"
#include "video/CTextureManager.h"
#include "video/EDriverOptions.h"
#include "video/ITexture.h"
#include "os.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_dialogs_test {

using namespace guitest;
using video::SColor;

namespace {

std::string narrow(const wchar_t* w) { return w ? std::string(w, w + std::wcslen(w)) : std::string("<none>"); }

// Fixed glyphs that log what they draw.
class CLogFont : public CFixedFont {
public:
    struct SDraw {
        std::string Text;
        core::recti Rect;
        SColor Color;
        bool HCenter, VCenter;
    };
    // Stores the call instead of drawing, so a test can compare the text, rectangle, colour and
    // centring flags directly. The clip rectangle is ignored and cannot be checked through this
    // log.
    void draw(const wchar_t* text, const core::recti& r, SColor color, bool h, bool v, const core::recti*) override {
        Draws.push_back({narrow(text), r, color, h, v});
    }
    // Grows with each draw call and is not emptied here, so a test clears it just before the draw
    // it wants to inspect.
    std::vector<SDraw> Draws;
};

// Fixture for the tests below. They build their elements under Owner on a 600 x 400 screen, and
// many expected rectangles follow from that size, such as a box 500 wide starting at x = 50. The
// virtual clock stands still unless a test moves it with at().
class GUIDialogs : public GUIOwnerFixture<CLogFont> {
protected:
    void SetUp() override {
        startDevice({600, 400}, new CLogFont());
        at(7000);
    }
    // Gives the middle of an element in screen coordinates, ready to pass to click(). Integer
    // division truncates: a rectangle from x = 191 to 206 yields 198, still well inside a small
    // button.
    static core::position2di centre(IGUIElement* e) {
        const core::recti& r = e->getAbsolutePosition();
        return {(r.UpperLeftCorner.X + r.LowerRightCorner.X) / 2, (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2};
    }
    bool inTree(IGUIElement* e) {
        for (IGUIElement* p = e; p; p = p->getParent())
            if (p == Env->getRootGUIElement()) return true;
        return false;
    }
    size_t rootChildren() { return Env->getRootGUIElement()->getChildren().size(); }
};

// ---------------------------------------------------------------------------------------------
// Window

TEST_F(GUIDialogs, WindowTitleButtonsFromTheButtonWidthWithAndWithoutSkin) {
    // Runs the same geometry checks twice, with a skin whose button width is set to 15 and with no
    // skin at all. Equal rectangles in both rounds show that the width used without a skin is also
    // 15.
    struct SCase {
        bool skin;
        const char *close, *restore, *minimize;
    };
    for (const SCase& c : {SCase{true, "Close", "Restore", "Minimize"}, SCase{false, "Close", "Restore", "Minimize"}}) {
        SCOPED_TRACE(c.skin);
        IGUISkin* keep = Env->getSkin();
        // The extra reference keeps the skin alive while the environment has none, so the same
        // object can be set again at the end of the round.
        keep->grab();
        if (c.skin) {
            // Width and text are set before the window is made, because the expectations are read
            // straight after its construction.
            Env->getSkin()->setSize(EGDS_WINDOW_BUTTON_WIDTH, 15);
            Env->getSkin()->setDefaultText(EGDT_WINDOW_CLOSE, L"Shut");
        } else {
            Env->setSkin(nullptr);
        }
        CGUIWindow* w = Env->addWindow({0, 0, 200, 100}, false, L"T", Owner);
        // With a width of 15 in a window 200 wide, the close button starts at 200 - 15 - 4 = 181.
        // The next two follow to the left in steps of 15 + 2 = 17, giving 164 and 147.
        EXPECT_EQ(w->getCloseButton()->getRelativePosition(), core::recti(181, 3, 196, 18));
        EXPECT_EQ(w->getRestoreButton()->getRelativePosition(), core::recti(164, 3, 179, 18));
        EXPECT_EQ(w->getMinimizeButton()->getRelativePosition(), core::recti(147, 3, 162, 18));
        // The restore and minimize buttons exist and have their places, but a new window shows
        // just the close button.
        EXPECT_TRUE(w->getCloseButton()->isVisible());
        EXPECT_FALSE(w->getRestoreButton()->isVisible());
        EXPECT_FALSE(w->getMinimizeButton()->isVisible());
        // Only the close text was changed in the skin, so "Shut" proves that the tool tip is read
        // from there, while the other two keep the default words.
        EXPECT_EQ(narrow(w->getCloseButton()->getToolTipText().c_str()), c.skin ? "Shut" : c.close);
        EXPECT_EQ(narrow(w->getRestoreButton()->getToolTipText().c_str()), c.restore);
        EXPECT_EQ(narrow(w->getMinimizeButton()->getToolTipText().c_str()), c.minimize);
        EXPECT_TRUE(w->getCloseButton()->isSubElement());
        EXPECT_FALSE(w->getCloseButton()->isTabStop());
        EXPECT_TRUE(w->isTabGroup());
        EXPECT_EQ(narrow(w->getText()), "T");
        // The buttons follow the right edge.
        w->setRelativePosition({0, 0, 300, 100});
        // The window grew by 100 on the right, so the button moves by the same amount: 300 - 15 -
        // 4 = 281. Its width and top stay as they were.
        EXPECT_EQ(w->getCloseButton()->getRelativePosition(), core::recti(281, 3, 296, 18));
        w->remove();
        if (!c.skin) Env->setSkin(keep);
        keep->drop();
    }
}

TEST_F(GUIDialogs, DraggingStopsWhileThePointerIsOutsideTheParent) {
    CGUIWindow* w = Env->addWindow({10, 10, 110, 110}, false, nullptr, Owner);
    // One input event and the window's upper left corner expected right after it.
    struct SStep {
        u32 type;
        s32 x, y;
        core::position2di at;
    };
    // The press at (20, 20) sets the reference point, and the move to (30, 25) shifts the window
    // by (10, 5). The next three points are ignored and must not become the reference: (40, 30) is
    // again (10, 5) from (30, 25) and gives (30, 20). Had (50, 0) been taken as the reference, the
    // window would land at (10, 45). After the release, a move has no effect.
    const SStep steps[] = {
        {EMIE_LMOUSE_PRESSED_DOWN, 20, 20, {10, 10}},
        {EMIE_MOUSE_MOVED, 30, 25, {20, 15}},
        // Within 1 pixel of the parent's right edge and beyond: no move.
        {EMIE_MOUSE_MOVED, 600, 50, {20, 15}},
        {EMIE_MOUSE_MOVED, 700, 50, {20, 15}},
        {EMIE_MOUSE_MOVED, 50, 0, {20, 15}},
        // Back inside: the move counts from the last step that moved.
        {EMIE_MOUSE_MOVED, 40, 30, {30, 20}},
        {EMIE_LMOUSE_LEFT_UP, 40, 30, {30, 20}},
        {EMIE_MOUSE_MOVED, 80, 80, {30, 20}},
    };
    for (const SStep& s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        // Press and release must be consumed by the window. For moves the return value is left
        // open, and only the position counts.
        EXPECT_TRUE(w->OnEvent(mouseEvent(s.type, s.x, s.y)) || s.type == EMIE_MOUSE_MOVED);
        EXPECT_EQ(w->getRelativePosition().UpperLeftCorner, s.at);
    }
    EXPECT_FALSE(w->isDragging());
}

TEST_F(GUIDialogs, CloseButtonRemovesUnlessTheParentVetoes) {
    // The vetoing round comes first, so the set of consumed events is cleared at the top of each
    // round to keep the veto from leaking into the second.
    for (bool veto : {true, false}) {
        SCOPED_TRACE(veto);
        Owner->ConsumeGUI.clear();
        if (veto) Owner->ConsumeGUI.insert(EGE_CLOSED);
        CGUIWindow* w = Env->addWindow({10, 10, 210, 110}, false, nullptr, Owner);
        // Holds a reference across the click. In the round without a veto the window removes
        // itself from Owner, and its parent is still read afterwards.
        boost::intrusive_ptr<IGUIElement> hold(w);
        // Fetching the events also empties the list, so what creating the window posted does not
        // show up in the comparison after the click.
        events();
        const core::position2di p = centre(w->getCloseButton());
        click(p.X, p.Y);
        EXPECT_EQ(events(), std::vector<u32>{EGE_CLOSED});
        // If the owner consumes the close event the window keeps its parent; otherwise it has left
        // the tree by the time the click returns.
        EXPECT_EQ(w->getParent() == Owner, veto);
        if (veto) w->remove();
    }
}

// ---------------------------------------------------------------------------------------------
// Message box

TEST_F(GUIDialogs, MessageBoxButtonsByFlags) {
    struct SCase {
        u32 flags;
        std::vector<std::string> buttons;
    };
    // The flags are bits: 3 is OK with Cancel, 12 is Yes with No, 15 sets all four, and 0 makes a
    // box with no answer button.
    const SCase cases[] = {{3, {"OK", "Cancel"}}, {12, {"Yes", "No"}}, {15, {"OK", "Cancel", "Yes", "No"}}, {0, {}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flags);
        CGUIMessageBox* box = Env->addMessageBox(L"Title", L"Hello", false, c.flags, Owner);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getType(), EGUIET_MESSAGE_BOX);
        EXPECT_EQ(box->getRestoreButton(), nullptr);
        EXPECT_EQ(box->getMinimizeButton(), nullptr);
        std::vector<std::string> texts;
        // Starts below zero so that a first button placed at x = 0 would still pass the strict
        // comparison.
        s32 lastLeft = -1;
        // The order of this list is the required order from left to right: each button present
        // must start further right than the one before it.
        for (CGUIButton* b : {box->getOkButton(), box->getCancelButton(), box->getYesButton(), box->getNoButton()}) {
            if (!b) continue;
            texts.push_back(narrow(b->getText()));
            EXPECT_GT(b->getRelativePosition().UpperLeftCorner.X, lastLeft);
            lastLeft = b->getRelativePosition().UpperLeftCorner.X;
        }
        EXPECT_EQ(texts, c.buttons);
        // The focus goes to OK if there is one, else to Yes, else to the box itself, so that keys
        // reach the box in each of these cases. A box with Cancel or No alone is not covered here.
        CGUIButton* first = box->getOkButton() ? box->getOkButton() : box->getYesButton();
        EXPECT_EQ(Env->getFocus(), first ? static_cast<IGUIElement*>(first) : box);
        box->remove();
    }
}

TEST_F(GUIDialogs, MessageBoxLayoutGrowsWithTheTextAndCentresVertically) {
    // Classic sizes: button 80 x 30, title 15, box 500 x 200; glyphs 10 high.
    CGUIMessageBox* box = Env->addMessageBox(L"T", L"one\ntwo\nthree", false, EMBF_OK | EMBF_CANCEL, Owner);
    // Three lines of glyphs 10 high make 30. The rest of the layout is derived from this height,
    // so it is pinned before anything else is compared.
    const s32 th = box->getMessageStaticText()->getTextHeight();
    EXPECT_EQ(th, 30);
    // Gives 30 + 15 + 2 + 75 = 122, so the box runs from y = 139 to 261 on the screen of 400. The
    // height follows from the text, not from the skin's 200; the width stays 500.
    const s32 height = th + 15 + 2 + 75;
    EXPECT_EQ(box->getRelativePosition(), core::recti(50, (400 - height) / 2, 550, (400 - height) / 2 + height));
    EXPECT_EQ(box->getMessageStaticText()->getRelativePosition(), core::recti(40, 32, 460, 62));
    EXPECT_TRUE(box->getMessageStaticText()->isWordWrapEnabled());
    // The buttons start at 15 + 2 + 30 + 30 = 77 and end at 107, which leaves 15 below them in a
    // box 122 high.
    const s32 y0 = 15 + 2 + 30 + th;
    // Each button takes 80 plus a gap of 15, so two need 190 and start at (500 - 190) / 2 = 155.
    // The second follows at 155 + 95 = 250. As the last gap is counted too, the pair sits slightly
    // left of the middle.
    EXPECT_EQ(box->getOkButton()->getRelativePosition(), core::recti(155, y0, 235, y0 + 30));
    EXPECT_EQ(box->getCancelButton()->getRelativePosition(), core::recti(250, y0, 330, y0 + 30));
    EXPECT_EQ(Env->getFocus(), box->getOkButton());
}

TEST_F(GUIDialogs, MessageBoxKeySequences) {
    struct SCase {
        const char* name;
        u32 flags;
        std::vector<std::pair<u32, bool>> keys;
        std::vector<u32> posted;
    };
    // An answer needs a press and then its release. A second Escape press before the release takes
    // the answer back. Without a Cancel button Escape still answers cancel, whereas Return without
    // an OK button answers nothing.
    const SCase cases[] = {
        {"return", EMBF_OK, {{KEY_RETURN, true}, {KEY_RETURN, false}}, {EGE_MESSAGE_BOX_OK}},
        {"escape twice then release", EMBF_OK | EMBF_CANCEL,
         {{KEY_ESCAPE, true}, {KEY_ESCAPE, true}, {KEY_ESCAPE, false}}, {}},
        {"escape without buttons", 0, {{KEY_ESCAPE, true}, {KEY_ESCAPE, false}}, {EGE_MESSAGE_BOX_CANCEL}},
        {"return without OK", 0, {{KEY_RETURN, true}, {KEY_RETURN, false}}, {}},
        {"yes", EMBF_YES | EMBF_NO, {{KEY_KEY_Y, true}, {KEY_KEY_Y, false}}, {EGE_MESSAGE_BOX_YES}},
        {"no", EMBF_YES | EMBF_NO, {{KEY_KEY_N, true}, {KEY_KEY_N, false}}, {EGE_MESSAGE_BOX_NO}},
        {"release without press", EMBF_OK, {{KEY_RETURN, false}}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGUIMessageBox* box = Env->addMessageBox(L"T", L"m", false, c.flags, Owner);
        box->setName("box");
        // An answered box removes itself, yet its parent is read after the keys, so the test needs
        // a reference of its own.
        boost::intrusive_ptr<IGUIElement> hold(box);
        events();
        // The keys go straight to the box and bypass the focus. The route through the focused
        // button is tested separately below.
        for (const auto& [k, down] : c.keys) box->OnEvent(key(k, down));
        std::vector<u32> posted;
        // Other GUI events may be in the list as well. The filter relies on the message box
        // answers lying together in the enum, from YES up to CANCEL.
        for (u32 t : events())
            if (t >= EGE_MESSAGE_BOX_YES && t <= EGE_MESSAGE_BOX_CANCEL) posted.push_back(t);
        EXPECT_EQ(posted, c.posted);
        // The box has to leave exactly when it has answered: with no answer posted it must still
        // be in the tree, and is then removed by hand.
        EXPECT_EQ(box->getParent() == nullptr, !c.posted.empty());
        if (box->getParent()) box->remove();
    }
}

TEST_F(GUIDialogs, MessageBoxAnswersThroughItsFocusedButtonOnceAndLeaves) {
    CGUIMessageBox* box = Env->addMessageBox(L"T", L"m", true, EMBF_OK, Owner);
    // For a modal box the parent is the modal screen, not Owner. The pointer is used only before
    // the keys are posted, since the screen disappears with the answer.
    IGUIElement* screen = box->getParent();
    ASSERT_EQ(screen->getType(), EGUIET_MODAL_SCREEN);
    events();
    Env->postEventFromUser(key(KEY_RETURN, true));
    Env->postEventFromUser(key(KEY_RETURN, false));
    // The second Return pair finds no box any more. The exact comparison below would fail if it
    // brought a second answer.
    Env->postEventFromUser(key(KEY_RETURN, true));
    Env->postEventFromUser(key(KEY_RETURN, false));
    EXPECT_EQ(events(), std::vector<u32>{EGE_MESSAGE_BOX_OK});
    // The modal screen went with its only child.
    for (IGUIElement* e : Owner->getChildren()) EXPECT_NE(e->getType(), EGUIET_MODAL_SCREEN);
    EXPECT_TRUE(Owner->getChildren().empty());
}

TEST_F(GUIDialogs, MessageBoxCloseButtonAnswersCancel) {
    CGUIMessageBox* box = Env->addMessageBox(L"T", L"m", false, 0, Owner);
    events();
    const core::position2di p = centre(box->getCloseButton());
    click(p.X, p.Y);
    // The box was made with no buttons, and its title bar still answers cancel. The list holds
    // nothing else, so the owner does not get the plain window's EGE_CLOSED as well.
    EXPECT_EQ(events(), std::vector<u32>{EGE_MESSAGE_BOX_CANCEL});
    EXPECT_TRUE(Owner->getChildren().empty());
}

TEST_F(GUIDialogs, MessageBoxAttributes) {
    CGUIMessageBox* box = Env->addMessageBox(L"T", L"Question?", false, EMBF_YES | EMBF_NO, Owner);
    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    box->serializeAttributes(out.get());
    EXPECT_FALSE(out->getBool("OkayButton"));
    EXPECT_FALSE(out->getBool("CancelButton"));
    EXPECT_TRUE(out->getBool("YesButton"));
    EXPECT_TRUE(out->getBool("NoButton"));
    EXPECT_EQ(narrow(out->getStringW("MessageText").c_str()), "Question?");

    // Read back into a box with other flags: the buttons follow the flags.
    CGUIMessageBox* other = Env->addMessageBox(L"T", L"x", false, EMBF_OK, Owner);
    other->deserializeAttributes(out.get());
    // Loading replaces the flags rather than adding to them: the box made with OK ends up with Yes
    // and No alone, and its OK button is gone.
    EXPECT_EQ(other->getFlags(), u32(EMBF_YES | EMBF_NO));
    EXPECT_EQ(other->getOkButton(), nullptr);
    ASSERT_NE(other->getYesButton(), nullptr);
    EXPECT_EQ(narrow(other->getMessageStaticText()->getText()), "Question?");
}

TEST_F(GUIDialogs, NoMessageBoxWithoutSkin) {
    Env->setSkin(nullptr);
    EXPECT_EQ(Env->addMessageBox(L"T", L"m", true, EMBF_OK, Owner), nullptr);
    // A modal box was asked for, so this also checks that no empty modal screen is left behind to
    // swallow the input.
    EXPECT_TRUE(Owner->getChildren().empty());
}

TEST_F(GUIDialogs, MessageBoxMadeWithoutSkinUsesTheFixedSizesAndEnglishTexts) {
    IGUISkin* skin = Env->getSkin();
    skin->grab();
    Env->setSkin(nullptr);
    // As a GUI file would make it: directly, since the environment makes none without a skin.
    auto* box = new CGUIMessageBox(Env, L"T", L"m", EMBF_OK | EMBF_CANCEL, Owner, -1, {50, 100, 550, 300});
    // Gives up the creator's reference. The box lives on as a child of Owner, so the pointer stays
    // valid for the checks below.
    box->drop();
    // The box is 500 wide, so the fixed button width of 15 gives 500 - 15 - 4 = 481.
    EXPECT_EQ(box->getCloseButton()->getRelativePosition(), core::recti(481, 3, 496, 18));
    EXPECT_EQ(narrow(box->getCloseButton()->getToolTipText().c_str()), "Close");
    EXPECT_EQ(narrow(box->getOkButton()->getText()), "OK");
    EXPECT_EQ(narrow(box->getCancelButton()->getText()), "Cancel");
    // Without a skin the label measures no text: the box is 15 + 2 + 75 high, buttons 80 x 30.
    EXPECT_EQ(box->getRelativePosition().getHeight(), 92);
    EXPECT_EQ(box->getOkButton()->getRelativePosition().getWidth(), 80);
    EXPECT_EQ(box->getOkButton()->getRelativePosition().getHeight(), 30);
    // Drawing has to get through with no skin set. There is nothing to compare afterwards; the
    // call only has to return.
    box->draw();
    Env->setSkin(skin);
    skin->drop();
}

// ---------------------------------------------------------------------------------------------
// Modal screen

TEST_F(GUIDialogs, ModalScreenSwallowsClicksBesideTheDialogAndBlinks) {
    // Lies under the click at (10, 10) and would consume it, so any line it logs means that the
    // modal screen let the event through.
    CRecordingElement* below = addRecording(Env, Owner, "below", {0, 0, 40, 40});
    below->ConsumeInput = true;
    // Asking for a modal window puts it inside a new modal screen, which is why the window's
    // parent is cast to that type and not compared with Owner.
    CGUIWindow* w = Env->addWindow({100, 100, 300, 200}, true, nullptr, Owner);
    auto* screen = static_cast<CGUIModalScreen*>(w->getParent());
    ASSERT_EQ(screen->getType(), EGUIET_MODAL_SCREEN);
    EXPECT_EQ(screen->getRelativePosition(), core::recti(0, 0, 600, 400));
    eventLog().clear();
    at(7000);
    click(10, 10);
    // A result of 0 from rfind with position 0 means that the line begins with "below:", so lines
    // of other elements, the owner's for example, are allowed.
    for (const std::string& line : eventLog()) EXPECT_NE(line.rfind("below:", 0), 0u) << line;
    EXPECT_EQ(screen->getMouseDownTime(), 7000u);

    // 70 ms phases for 300 ms: on while now / 70 is odd.
    struct SAt {
        u32 ms;
        bool on;
    } const blink[] = {{7000, false}, {7070, true}, {7139, true}, {7140, false}, {7210, true}, {7299, false}, {7350, false}};
    const core::recti& a = w->getAbsolutePosition();
    // The outline is a filled rectangle one pixel larger on each side: the window (100, 100)-(300,
    // 200) needs a quad (99, 99)-(301, 201).
    const core::recti frame(a.UpperLeftCorner.X - 1, a.UpperLeftCorner.Y - 1, a.LowerRightCorner.X + 1,
                            a.LowerRightCorner.Y + 1);
    const SColor rim = Env->getSkin()->getColor(EGDC_3D_HIGH_LIGHT);
    // The phase comes from the clock itself, not from the time since the click. 7000 / 70 = 100 is
    // even and off, 7070 and 7139 give 101 and are on, 7140 gives 102. At 7350 the quotient 105 is
    // odd, but 350 ms have passed since the click, so the blinking is over.
    for (const SAt& s : blink) {
        SCOPED_TRACE(s.ms);
        at(s.ms);
        // Without this, a frame recorded in an earlier step would still be found in the phases
        // where it must be missing.
        Device->Driver->Quads.clear();
        Device->Driver->begin2D();
        screen->draw();
        Device->Driver->end2D();
        bool framed = false;
        for (const SQuad& q : Device->Driver->Quads)
            framed = framed || (q.Rect == frame && q.Colors[0] == rim);
        EXPECT_EQ(framed, s.on);
        // The query must agree with what was drawn, so the two cannot drift apart unnoticed.
        EXPECT_EQ(screen->isBlinkOn(s.ms), s.on);
    }
}

TEST_F(GUIDialogs, ModalScreenKeepsTheFocusInside) {
    CGUIMessageBox* box = Env->addMessageBox(L"T", L"m", true, EMBF_OK | EMBF_CANCEL, Owner);
    auto* screen = static_cast<CGUIModalScreen*>(box->getParent());
    CRecordingElement* outside = addRecording(Env, Owner, "outside", {0, 0, 10, 10});
    EXPECT_EQ(Env->getFocus(), box->getOkButton());
    at(8000);
    // The refusal has a visible side: the screen notes the time just as for a click beside the
    // dialog, so its outline starts to blink.
    EXPECT_FALSE(Env->setFocus(outside));
    EXPECT_EQ(Env->getFocus(), box->getOkButton());
    EXPECT_EQ(screen->getMouseDownTime(), 8000u);
    // Taking the focus away without naming a new element is refused as well, else the keys would
    // no longer reach the dialog.
    EXPECT_FALSE(Env->removeFocus(box->getOkButton()));
    at(9000);
    // Focus changes inside the dialog are allowed and must not restart the blinking, so the noted
    // time stays at 8000 although the clock shows 9000.
    EXPECT_TRUE(Env->setFocus(box->getCancelButton()));
    EXPECT_TRUE(Env->setFocus(box));
    EXPECT_EQ(screen->getMouseDownTime(), 8000u);
}

TEST_F(GUIDialogs, ModalScreenStaysUntilItsLastChildGoesAndFollowsItsParent) {
    CGUIWindow* first = Env->addWindow({10, 10, 100, 100}, true, nullptr, Owner);
    auto* screen = static_cast<CGUIModalScreen*>(first->getParent());
    // Not modal itself, but made as a child of the existing screen. Both windows share it, and
    // Owner still has a single child.
    CGUIWindow* second = Env->addWindow({20, 20, 120, 120}, false, nullptr, screen);
    EXPECT_EQ(Env->getFocus(), second);
    ASSERT_EQ(Owner->getChildren().size(), 1u);

    // The screen has to cover its parent to catch all clicks, so it takes over the new size when
    // Owner is resized.
    Owner->setRelativePosition({0, 0, 500, 300});
    EXPECT_EQ(screen->getRelativePosition(), core::recti(0, 0, 500, 300));
    EXPECT_EQ(screen->getAbsolutePosition(), core::recti(0, 0, 500, 300));

    // One window is still inside, so the screen must stay. The pointer to the screen may not be
    // used after the second removal.
    first->remove();
    EXPECT_EQ(Owner->getChildren().size(), 1u);
    second->remove();
    EXPECT_TRUE(Owner->getChildren().empty());

    // Nothing of a modal screen is saved.
    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    // A screen can be made without a child and is not removed at once, which lets it be serialized
    // here.
    CGUIModalScreen* alone = Env->addModalScreen(Owner);
    alone->serializeAttributes(out.get());
    EXPECT_EQ(out->getAttributeCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Check box

TEST_F(GUIDialogs, CheckBoxSequences) {
    // One input sequence, sent to a box that starts unchecked, with the final state and the number
    // of change events expected. With parent set to false the box is taken out of the tree first.
    struct SCase {
        const char* name;
        bool parent;
        std::vector<SEvent> events;
        bool checked;
        u32 posted;
    };
    // The bare 0 and 3 are the left button's press and release. A click toggles only if the
    // release is over the box too, and Escape between a key's press and release takes the press
    // back.
    const SCase cases[] = {
        {"click", true, {mouseEvent(0, 15, 15), mouseEvent(3, 15, 15)}, true, 1},
        {"release outside", true, {mouseEvent(0, 15, 15), mouseEvent(3, 300, 15)}, false, 0},
        {"release without press", true, {mouseEvent(3, 15, 15)}, false, 0},
        {"return", true, {key(KEY_RETURN, true), key(KEY_RETURN, false)}, true, 1},
        {"space", true, {key(KEY_SPACE, true), key(KEY_SPACE, false)}, true, 1},
        {"return escape return", true, {key(KEY_RETURN, true), key(KEY_ESCAPE, true), key(KEY_RETURN, false)}, false, 0},
        {"no parent click", false, {mouseEvent(0, 15, 15), mouseEvent(3, 15, 15)}, false, 0},
        {"no parent keys", false, {key(KEY_RETURN, true), key(KEY_RETURN, false)}, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGUICheckBox* box = Env->addCheckBox(false, {10, 10, 110, 30}, Owner, -1, L"Sound");
        // Keeps the box alive in the cases that detach it before sending the input.
        boost::intrusive_ptr<IGUIElement> hold(box);
        // A box outside the tree must neither change its state nor post, even when press and
        // release are complete.
        if (!c.parent) box->remove();
        events();
        for (const SEvent& e : c.events) box->OnEvent(e);
        EXPECT_EQ(box->isChecked(), c.checked);
        const std::vector<u32> posted = events();
        // Counts the one event type, as press and release may also bring others, such as focus
        // changes.
        EXPECT_EQ(std::count(posted.begin(), posted.end(), u32(EGE_CHECK_BOX_CHANGED)), c.posted);
        // However the sequence ends, no press may stay pending, or a later lone release would
        // toggle the box.
        EXPECT_FALSE(box->isPressed());
        box->remove();
    }
}

TEST_F(GUIDialogs, CheckBoxReleaseWithoutPressGoesToTheParentAndMouseReleaseDropsTheFocus) {
    CGUICheckBox* box = Env->addCheckBox(false, {10, 10, 110, 30}, Owner);
    eventLog().clear();
    // With no press pending the box does not use the release and hands it to its parent, where it
    // is logged with 13, the code of the return key.
    EXPECT_FALSE(box->OnEvent(key(KEY_RETURN, false)));
    EXPECT_EQ(eventLog(), std::vector<std::string>{"owner:key13"});

    at(7500);
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 15, 15));
    EXPECT_EQ(Env->getFocus(), box);
    // The time is taken at the press, not at a change of state: it is already 7500 here, and the
    // box never gets checked in this test.
    EXPECT_EQ(box->getCheckTime(), 7500u);
    // The release is far outside the box. It still ends the press and drops the focus, but the
    // state does not change.
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, 300, 300));
    EXPECT_EQ(Env->getFocus(), nullptr);
    EXPECT_FALSE(box->isChecked());
}

TEST_F(GUIDialogs, CheckBoxSetCheckedAndLoadingPostNothing) {
    CGUICheckBox* box = Env->addCheckBox(false, {10, 10, 110, 30}, Owner);
    events();
    box->setChecked(true);
    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    box->serializeAttributes(out.get());
    EXPECT_TRUE(out->getBool("Checked"));
    CGUICheckBox* other = Env->addCheckBox(false, {0, 0, 10, 10}, Owner);
    other->deserializeAttributes(out.get());
    EXPECT_TRUE(other->isChecked());
    EXPECT_EQ(other->getRelativePosition(), core::recti(10, 10, 110, 30));
    // One check covers both ways of setting the state, by call and by loading. Only user input may
    // post a change, otherwise restoring a saved GUI would look like a click.
    EXPECT_TRUE(events().empty());
}

TEST_F(GUIDialogs, CheckBoxDrawsTheSquareAndTheCaptionBesideIt) {
    Env->getSkin()->setSize(EGDS_CHECK_BOX_WIDTH, 18);
    CGUICheckBox* box = Env->addCheckBox(false, {10, 10, 110, 40}, Owner, -1, L"Sound");
    // y1 = 10 + (40 - 18 - 10) / 2.
    EXPECT_EQ(box->getBoxRect(), core::recti(10, 16, 28, 34));
    Font->Draws.clear();
    box->draw();
    // A single draw means the square brings no text of its own into the font log.
    ASSERT_EQ(Font->Draws.size(), 1u);
    EXPECT_EQ(Font->Draws[0].Text, "Sound");
    // The caption begins 5 pixels right of the square, at 28 + 5 = 33, and keeps the full height
    // of the box, so vertical centring lines it up with the square.
    EXPECT_EQ(Font->Draws[0].Rect, core::recti(33, 10, 110, 40));
    EXPECT_FALSE(Font->Draws[0].HCenter);
    EXPECT_TRUE(Font->Draws[0].VCenter);
    EXPECT_EQ(Font->Draws[0].Color, Env->getSkin()->getColor(EGDC_BUTTON_TEXT));
    EXPECT_TRUE(box->isTabStop());
}

// ---------------------------------------------------------------------------------------------
// Colour select dialog

TEST_F(GUIDialogs, ColorDialogIsCentredWithItsRowsAndButtons) {
    // A parent smaller than the screen shows that the dialog is centred in its parent: (480 - 350)
    // / 2 = 65 and (320 - 300) / 2 = 10.
    CRecordingElement* screen = addRecording(Env, Owner, "screen", {0, 0, 480, 320});
    CGUIColorSelectDialog* d = Env->addColorSelectDialog(L"Paint", false, screen);
    EXPECT_EQ(d->getAbsolutePosition(), core::recti(65, 10, 415, 310));
    EXPECT_EQ(d->getType(), EGUIET_COLOR_SELECT_DIALOG);
    EXPECT_EQ(narrow(d->getText()), "Paint");
    // The width is read from the skin instead of being assumed, so the expected rectangle holds
    // whatever size the skin has.
    const s32 b = Env->getSkin()->getSize(EGDS_WINDOW_BUTTON_WIDTH);
    EXPECT_EQ(d->getCloseButton()->getRelativePosition(), core::recti(350 - b - 4, 3, 346, b + 3));
    EXPECT_EQ(d->getOkButton()->getRelativePosition(), core::recti(270, 30, 340, 50));
    EXPECT_EQ(d->getCancelButton()->getRelativePosition(), core::recti(270, 55, 340, 75));
    // Cancel and then OK were moved to the end of the children.
    const auto& children = d->getChildren();
    EXPECT_EQ(children.back(), d->getOkButton());
    EXPECT_EQ(*std::prev(children.end(), 2), d->getCancelButton());

    // The upper left corner of each row and the maximum of its scroll bar. Edit field and bar have
    // fixed offsets from that corner: the row at (180, 205) has its field from x = 195 to 230 and
    // its bar from 250 to 310.
    struct SRowCase {
        s32 x, y, max;
    } const rows[] = {{20, 165, 255}, {20, 205, 255}, {20, 230, 255}, {20, 255, 255},
                      {180, 205, 360}, {180, 230, 100}, {180, 255, 100}};
    ASSERT_EQ(d->getRows().size(), 7u);
    for (u32 i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const auto& row = d->getRows()[i];
        EXPECT_EQ(row.Edit->getRelativePosition(), core::recti(rows[i].x + 15, rows[i].y, rows[i].x + 50, rows[i].y + 20));
        EXPECT_EQ(row.Scroll->getRelativePosition(),
                  core::recti(rows[i].x + 70, rows[i].y + 4, rows[i].x + 130, rows[i].y + 16));
        EXPECT_EQ(row.Scroll->getMax(), rows[i].max);
        EXPECT_EQ(row.Scroll->getSmallStep(), 1);
        EXPECT_EQ(narrow(row.Edit->getText()), "0");
    }
    EXPECT_EQ(d->getRingImage()->getRelativePosition(), core::recti(20, 20, 148, 148));
}

TEST_F(GUIDialogs, ColorDialogRingTextureIsMadeOncePerDriverWithoutMipmaps) {
    video::IVideoDriver* driver = Env->getVideoDriver();
    video::CTextureManager* textures = driver->getTextureManager();
    // Precondition: the texture must not exist yet, or the test would not show that the first
    // dialog makes it.
    EXPECT_FALSE(textures->findTexture("#colorring"));
    // Making the ring may switch this driver option for a while, so its value is kept and compared
    // afterwards to prove that other textures are not affected.
    const bool mipmaps = driver->getOption(video::EDO_TEXTURE_MIPMAPS);
    CGUIColorSelectDialog* first = Env->addColorSelectDialog(nullptr, false, Owner);
    ASSERT_NE(first->getRingTexture(), nullptr);
    EXPECT_EQ(first->getRingTexture()->getWidth(), 128u);
    EXPECT_EQ(first->getRingTexture()->getHeight(), 128u);
    EXPECT_EQ(textures->findTexture("#colorring").get(), first->getRingTexture());
    EXPECT_EQ(driver->getOption(video::EDO_TEXTURE_MIPMAPS), mipmaps);
    // Taken after the first dialog, so any texture added by the second, under whatever name,
    // changes the count.
    const u16 count = textures->getTextureCount();
    CGUIColorSelectDialog* second = Env->addColorSelectDialog(nullptr, false, Owner);
    EXPECT_EQ(second->getRingTexture(), first->getRingTexture());
    EXPECT_EQ(textures->getTextureCount(), count);
}

TEST_F(GUIDialogs, ColorRingPixels) {
    // A factor of 1 means no supersampling, so the pixels have their computed values and are not
    // blended by scaling.
    const auto ring = CGUIColorSelectDialog::createRingImage(128, 1);
    ASSERT_EQ(ring->getDimension(), (core::dimension2d<u32>(128, 128)));
    const SColor grey(128, 128, 128, 0);
    // A point given as its offset from the centre at (64, 64), with the colour expected there.
    // With colourOnly set, the alpha is not compared.
    struct SPixel {
        s32 u, v;
        SColor expected;
        bool colourOnly;
    } const pixels[] = {
        {0, 0, grey, false},                       // the centre, in the hole
        {-29, 0, grey, false},                     // below distance 30
        {0, 20, grey, false},
        {-30, 0, SColor(127, 0, 255, 0), false},   // the inner edge: colour, alpha 0
        {-31, 0, SColor(127, 0, 255, 85), false},  // alpha rising ...
        {-32, 0, SColor(127, 0, 255, 170), false},
        {-33, 0, SColor(127, 0, 255, 255), false}, // ... to 255 at 33
        {-45, 0, SColor(127, 0, 255, 255), false}, // left of the centre: hue -pi/2
        {0, -45, SColor(255, 0, 0, 255), false},   // above it: hue 0, red
        {-58, 0, SColor(127, 0, 255, 170), false}, // falling from 57 towards the rim
        {-59, 0, SColor(127, 0, 255, 85), false},
        {-60, 0, grey, false},                     // the rim and beyond
        {-63, 0, grey, false},
        {45, 0, SColor(127, 255, 0, 255), true},   // right of the centre: hue pi/2
    };
    for (const SPixel& p : pixels) {
        SCOPED_TRACE(std::to_string(p.u) + "," + std::to_string(p.v));
        // Alpha follows the distance from the centre in ramps 3 pixels wide: at 31 it is (31 - 30)
        // / 3 * 255 = 85, and at 58 on the outer side (60 - 58) / 3 * 255 = 170.
        const SColor c = ring->getPixel(static_cast<u32>(64 + p.u), static_cast<u32>(64 + p.v));
        EXPECT_EQ(c.r, p.expected.r);
        EXPECT_EQ(c.g, p.expected.g);
        EXPECT_EQ(c.b, p.expected.b);
        // The ramps are computed in float: 85 may come out as 84.
        if (!p.colourOnly) EXPECT_NEAR(c.a, p.expected.a, 1);
    }
    // Alpha at 57 is still (about) full.
    EXPECT_GE(ring->getPixel(64 - 57, 64).a, 250);
    // Supersampled and scaled down, the ring keeps its size.
    EXPECT_EQ(CGUIColorSelectDialog::createRingImage(32, 2)->getDimension(), (core::dimension2d<u32>(32, 32)));
}

TEST_F(GUIDialogs, ColorDialogScrollBarsWriteTheirRowsAndTheButtonsAnswer) {
    CGUIColorSelectDialog* d = Env->addColorSelectDialog(nullptr, true, Owner);
    IGUIElement* screen = d->getParent();
    ASSERT_EQ(screen->getType(), EGUIET_MODAL_SCREEN);
    // The row to drive and the text its edit field must show once the bar stands at its maximum.
    struct SRowEnd {
        u32 row;
        const char* text;
    } const ends[] = {{0, "255"}, {4, "360"}, {5, "100"}, {6, "100"}};
    for (const SRowEnd& e : ends) {
        SCOPED_TRACE(e.row);
        IGUIScrollBar* bar = d->getRows()[e.row].Scroll;
        // The end key takes the bar to its maximum and reports the change.
        Env->setFocus(bar);
        Env->postEventFromUser(key(KEY_END, true));
        EXPECT_EQ(narrow(d->getRows()[e.row].Edit->getText()), e.text);
    }
    // Row 1 was not touched. Its unchanged text shows that a bar writes to its own row alone.
    EXPECT_EQ(narrow(d->getRows()[1].Edit->getText()), "0");

    events();
    const core::position2di p = centre(d->getCloseButton());
    click(p.X, p.Y);
    const std::vector<u32> posted = events();
    // Counts the cancel event alone and leaves room for others in the list, unlike the exact
    // comparison for the dialogs that are not modal below.
    EXPECT_EQ(std::count(posted.begin(), posted.end(), u32(EGE_DIALOG_CANCELLED)), 1);
    // The dialog was modal, so an empty Owner means that its screen went along with it.
    EXPECT_TRUE(Owner->getChildren().empty());

    // A dialog goes away with its answer, so each button gets a new one. The events of its
    // creation are fetched before the click.
    for (bool ok : {true, false}) {
        CGUIColorSelectDialog* again = Env->addColorSelectDialog(nullptr, false, Owner);
        events();
        const core::position2di q = centre(ok ? again->getOkButton() : again->getCancelButton());
        click(q.X, q.Y);
        EXPECT_EQ(events(), std::vector<u32>{ok ? u32(EGE_DIALOG_ACCEPTED) : u32(EGE_DIALOG_CANCELLED)});
        EXPECT_TRUE(Owner->getChildren().empty());
    }
}

TEST_F(GUIDialogs, ColorDialogDragsByItsOwnTitleBar) {
    CGUIColorSelectDialog* d = Env->addColorSelectDialog(nullptr, false, Owner);
    const core::position2di start = d->getRelativePosition().UpperLeftCorner;
    // The point lies 8 pixels below the dialog's top edge, in the title bar, and left of the close
    // button.
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, start.X + 100, start.Y + 8));
    EXPECT_TRUE(d->isDragging());
    EXPECT_EQ(Env->getFocus(), d);
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, start.X + 90, start.Y + 20));
    // y = 400 is outside the parent, so this step must not move the dialog. The first move alone
    // counts: from (100, 8) to (90, 20) is (-10, 12).
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, start.X + 90, 400));
    EXPECT_EQ(d->getRelativePosition().UpperLeftCorner, (core::position2di(start.X - 10, start.Y + 12)));
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, start.X + 90, start.Y + 20));
    EXPECT_FALSE(d->isDragging());
    // The press gave the dialog the focus, and the release has to give it back, leaving no element
    // focused.
    EXPECT_EQ(Env->getFocus(), nullptr);
}

TEST_F(GUIDialogs, ColorDialogWithoutSkinUsesTheFixedButtonWidthAndEnglishTexts) {
    IGUISkin* skin = Env->getSkin();
    skin->grab();
    Env->setSkin(nullptr);
    CGUIColorSelectDialog* d = Env->addColorSelectDialog(nullptr, false, Owner);
    // The dialog is 350 wide, so the fixed button width of 15 gives 350 - 15 - 4 = 331.
    EXPECT_EQ(d->getCloseButton()->getRelativePosition(), core::recti(331, 3, 346, 18));
    EXPECT_EQ(narrow(d->getCloseButton()->getToolTipText().c_str()), "Close");
    EXPECT_EQ(narrow(d->getOkButton()->getText()), "OK");
    EXPECT_EQ(narrow(d->getCancelButton()->getText()), "Cancel");
    d->draw();
    // The skin goes back into the environment before the test's own reference is dropped; in the
    // other order it could be destroyed first.
    Env->setSkin(skin);
    skin->drop();
}

} // namespace

} // namespace gui_dialogs_test
