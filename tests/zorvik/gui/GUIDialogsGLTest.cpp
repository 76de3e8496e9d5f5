// A modal message box over a window, and a colour select dialog, drawn by an engine device on
// the OpenGL ES 2.0 driver (Mesa, headless) with the built-in font and read back: the window's
// and the box's panes, the window caption and the message text in their colours, the answer
// buttons' faces, the modal screen's blinking outline, the hue ring from its generated
// texture, a check box's square and caption, and a combo box's highlighted field with its list
// drawn below the end of its parent. Skin panes are compared with the same pane drawn alone.
#include "GUIGLTestSupport.h"

#include "gui/CGUIButton.h"
#include "gui/CGUICheckBox.h"
#include "gui/CGUIComboBox.h"
#include "gui/CGUIListBox.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIStaticText.h"
#include "gui/CGUIColorSelectDialog.h"
#include "gui/CGUIMessageBox.h"
#include "gui/CGUIModalScreen.h"
#include "gui/CGUIWindow.h"
#include "os.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_dialogs_gl_test {

using namespace guitest;
using gles2test::Pixel;
using video::SColor;

namespace {

const SColor Clear(0, 0, 0, 255);
const SColor Caption(255, 255, 0, 255);
const SColor ButtonText(255, 0, 255, 255);
const SColor Rim(0, 200, 0, 255);
// Opaque pane colours, so a pane covers what lies below it.
const SColor Face(90, 90, 90, 255);
const SColor Shadow(30, 30, 120, 255);

class GUIDialogsGL : public GUIGLFixture {
protected:
    static constexpr int W = 320;
    static constexpr int H = 240;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startDevice(W, H));
        IGUISkin* skin = Env->getSkin();
        skin->setColor(EGDC_ACTIVE_CAPTION, Caption);
        skin->setColor(EGDC_BUTTON_TEXT, ButtonText);
        skin->setColor(EGDC_3D_HIGH_LIGHT, Rim);
        skin->setColor(EGDC_3D_FACE, Face);
        skin->setColor(EGDC_3D_SHADOW, Shadow);
        skin->setSize(EGDS_MESSAGE_BOX_WIDTH, 200);
        skin->setSize(EGDS_MESSAGE_BOX_HEIGHT, 100);
    }
};

} // namespace

TEST_F(GUIDialogsGL, ModalMessageBoxOverAWindow) {
    at(7000);
    CGUIWindow* window = Env->addWindow({10, 10, 310, 230}, false, L"Main");
    CGUIMessageBox* box = Env->addMessageBox(L"Quit", L"Save?", true, EMBF_OK | EMBF_CANCEL);
    ASSERT_NE(box, nullptr);
    const core::recti b = box->getAbsolutePosition();
    ASSERT_EQ(b.UpperLeftCorner.X, 60);
    ASSERT_EQ(b.getWidth(), 200);
    const core::recti w = window->getAbsolutePosition();

    drawAll();
    const Pixel windowPane = pixel(30, 200);
    const Pixel boxPane = pixel(b.UpperLeftCorner.X + 8, b.LowerRightCorner.Y - 6);
    const core::recti ok = box->getOkButton()->getAbsolutePosition();
    const core::recti cancel = box->getCancelButton()->getAbsolutePosition();
    const Pixel okFace = pixel(ok.UpperLeftCorner.X + 4, ok.UpperLeftCorner.Y + 4);
    const Pixel cancelFace = pixel(cancel.UpperLeftCorner.X + 4, cancel.UpperLeftCorner.Y + 4);
    const core::recti windowTitle(w.UpperLeftCorner.X + 2, w.UpperLeftCorner.Y + 2, w.UpperLeftCorner.X + 120,
                                  w.UpperLeftCorner.Y + 20);
    const core::recti boxTitle(b.UpperLeftCorner.X + 2, b.UpperLeftCorner.Y + 2, b.UpperLeftCorner.X + 120,
                               b.UpperLeftCorner.Y + 20);
    EXPECT_TRUE(shows(windowTitle, Caption)) << "the window's caption";
    EXPECT_TRUE(shows(boxTitle, Caption)) << "the box's caption";
    const core::recti text = box->getMessageStaticText()->getAbsolutePosition();
    EXPECT_TRUE(shows(text, ButtonText)) << "the message";
    EXPECT_TRUE(shows(ok, ButtonText)) << "OK";
    EXPECT_TRUE(shows(cancel, ButtonText)) << "Cancel";
    EXPECT_FALSE(shows({20, 150, 55, 220}, ButtonText)) << "no text on the window's free area";
    EXPECT_TRUE(rgbNear(pixel(315, 235), rgb(Clear))) << "outside the window";

    IGUISkin* skin = Env->getSkin();
    const SColor border = skin->getColor(EGDC_ACTIVE_BORDER);
    EXPECT_TRUE(rgbNear(windowPane, alone([&] { skin->draw3DWindowBackground(window, true, border, w, &w); }, 30, 200)));
    EXPECT_TRUE(rgbNear(boxPane, alone([&] { skin->draw3DWindowBackground(box, true, border, b, &b); },
                                       b.UpperLeftCorner.X + 8, b.LowerRightCorner.Y - 6)));
    EXPECT_TRUE(rgbNear(okFace, alone([&] { skin->draw3DButtonPaneStandard(box->getOkButton(), ok, &ok); },
                                      ok.UpperLeftCorner.X + 4, ok.UpperLeftCorner.Y + 4)));
    EXPECT_TRUE(rgbNear(cancelFace, alone([&] { skin->draw3DButtonPaneStandard(box->getCancelButton(), cancel, &cancel); },
                                          cancel.UpperLeftCorner.X + 4, cancel.UpperLeftCorner.Y + 4)));

    // A click beside the box: for 300 ms its outline blinks in 70 ms phases.
    const int rimX = b.UpperLeftCorner.X - 1, rimY = (b.UpperLeftCorner.Y + b.LowerRightCorner.Y) / 2;
    drawAll();
    const Pixel beside = pixel(rimX, rimY);
    at(8000);
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 20, 200));
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, 20, 200));
    struct SAt {
        u32 ms;
        bool on;
    } const blink[] = {{8000, false}, {8071, true}, {8150, false}, {8220, true}, {8300, false}};
    for (const SAt& s : blink) {
        SCOPED_TRACE(s.ms);
        at(s.ms);
        drawAll();
        EXPECT_TRUE(rgbNear(pixel(rimX, rimY), s.on ? rgb(Rim) : beside, 3));
        EXPECT_TRUE(rgbNear(pixel(rimX + 1 + 8, b.LowerRightCorner.Y - 6), boxPane)) << "the box itself covers the fill";
    }
    EXPECT_TRUE(rgbNear(beside, alone([&] { skin->draw3DWindowBackground(window, true, border, w, &w); }, rimX, rimY)))
        << "the window shows beside the box while the outline is off";
}

TEST_F(GUIDialogsGL, ColorDialogShowsTheHueRing) {
    CGUIColorSelectDialog* d = Env->addColorSelectDialog(L"Colour", false);
    const core::recti a = d->getAbsolutePosition();
    // In a 320 x 240 target the 350 x 300 dialog starts left of and above it.
    ASSERT_EQ(a.UpperLeftCorner, core::position2di(-15, -30));
    drawAll();
    const int cx = a.UpperLeftCorner.X + 20 + 64, cy = a.UpperLeftCorner.Y + 20 + 64;
    struct SPoint {
        const char* name;
        int dx, dy;
        Pixel colour;
    } const points[] = {
        {"left of the centre", -45, 0, {127, 0, 255, 0}},
        {"above the centre", 0, -45, {255, 0, 0, 0}},
        {"right of the centre", 45, 0, {127, 255, 0, 0}},
    };
    for (const SPoint& p : points) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(rgbNear(pixel(cx + p.dx, cy + p.dy), p.colour, 3));
    }
    // The hole and the corners of the ring's square show the dialog's pane, not the ring's grey.
    const Pixel hole = pixel(cx, cy);
    const Pixel corner = pixel(cx - 62, cy - 62);
    IGUISkin* skin = Env->getSkin();
    const core::recti clip = d->getAbsoluteClippingRect();
    const SColor border = skin->getColor(EGDC_ACTIVE_BORDER);
    EXPECT_TRUE(rgbNear(hole, alone([&] { skin->draw3DWindowBackground(d, true, border, a, &clip); }, cx, cy), 3));
    EXPECT_TRUE(
        rgbNear(corner, alone([&] { skin->draw3DWindowBackground(d, true, border, a, &clip); }, cx - 62, cy - 62), 3));
}

TEST_F(GUIDialogsGL, CheckBoxSquareAndCaption) {
    IGUISkin* skin = Env->getSkin();
    skin->setSize(EGDS_CHECK_BOX_WIDTH, 16);
    CGUICheckBox* box = Env->addCheckBox(false, {10, 10, 150, 40}, nullptr, -1, L"Sound");
    const core::recti square = box->getBoxRect();
    ASSERT_EQ(square, core::recti(10, 17, 26, 33));
    const core::recti clip = box->getAbsoluteClippingRect();
    struct SState {
        const char* name;
        bool pressed;
        EGUI_DEFAULT_COLOR colour;
    } const states[] = {{"up", false, EGDC_ACTIVE_CAPTION}, {"pressed", true, EGDC_3D_FACE}};
    for (const SState& st : states) {
        SCOPED_TRACE(st.name);
        if (st.pressed) box->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 15, 20));
        drawAll();
        const Pixel inside = pixel(18, 25);
        EXPECT_TRUE(rgbNear(inside, alone([&] { skin->draw3DSunkenPane(box, skin->getColor(st.colour), false, true, square,
                                                                        &clip); },
                                          18, 25)));
        drawAll();
        EXPECT_TRUE(shows({31, 10, 150, 40}, ButtonText)) << "the caption beside the square";
        EXPECT_FALSE(shows({10, 10, 30, 16}, ButtonText)) << "nothing above the square";
        EXPECT_TRUE(rgbNear(pixel(100, 45), rgb(Clear)));
    }
    EXPECT_FALSE(rgbNear(pixel(18, 25), rgb(Caption), 6)) << "the pressed square is not the up colour";
}

TEST_F(GUIDialogsGL, FocusedComboBoxAndItsListBelowTheParent) {
    const SColor Highlight(0, 0, 200, 255);
    IGUISkin* skin = Env->getSkin();
    const SColor HighlightText(0, 255, 255, 255);
    skin->setColor(EGDC_HIGH_LIGHT, Highlight);
    skin->setColor(EGDC_HIGH_LIGHT_TEXT, HighlightText);
    // A panel ending at y = 70; the combo box field ends at 65 and its list reaches far below.
    IGUIElement* panel = Env->addImage({0, 40, 200, 70});
    CGUIComboBox* combo = Env->addComboBox({10, 5, 150, 25}, panel);
    for (const wchar_t* t : {L"Alpha", L"Beta", L"Gamma"}) combo->addItem(t);
    Env->setFocus(combo);
    drawAll();
    const core::recti field = combo->getSelectedText()->getAbsolutePosition();
    EXPECT_TRUE(rgbNear(pixel(field.LowerRightCorner.X - 3, (field.UpperLeftCorner.Y + field.LowerRightCorner.Y) / 2),
                        rgb(Highlight), 3))
        << "the focused field's background";
    EXPECT_TRUE(shows(field, HighlightText)) << "the selected entry in the highlight text colour";
    EXPECT_FALSE(shows(field, ButtonText));

    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 40, 55));
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, 40, 55));
    CGUIListBox* list = combo->getListBox();
    ASSERT_NE(list, nullptr);
    const core::recti l = list->getAbsolutePosition();
    ASSERT_EQ(l.UpperLeftCorner, core::position2di(10, 65));
    ASSERT_GT(l.LowerRightCorner.Y, 80);
    drawAll();
    // Below the panel's end the list still draws: its pane, not the clear colour.
    const int y = l.LowerRightCorner.Y - 3;
    EXPECT_FALSE(rgbNear(pixel(l.LowerRightCorner.X - 6, y), rgb(Clear), 6));
    EXPECT_TRUE(rgbNear(pixel(l.LowerRightCorner.X + 6, y), rgb(Clear))) << "right of the list";
    EXPECT_TRUE(rgbNear(pixel(l.LowerRightCorner.X - 6, l.LowerRightCorner.Y + 4), rgb(Clear))) << "below the list";

    // A field reaching past the panel's end is drawn there too.
    Env->postEventFromUser(key(KEY_ESCAPE, true));
    ASSERT_EQ(combo->getListBox(), nullptr);
    combo->setRelativePosition({10, 20, 150, 40});
    Env->setFocus(nullptr);
    drawAll();
    const Pixel low = pixel(100, 76);
    EXPECT_FALSE(rgbNear(low, rgb(Clear), 6)) << "the field below the panel";
    const core::recti a = combo->getAbsolutePosition();
    const core::recti clip = combo->getAbsoluteClippingRect();
    EXPECT_TRUE(rgbNear(low, alone([&] { skin->draw3DSunkenPane(combo, skin->getColor(EGDC_3D_HIGH_LIGHT), true, true, a,
                                                                   &clip); },
                                     100, 76)));
}

} // namespace gui_dialogs_gl_test
