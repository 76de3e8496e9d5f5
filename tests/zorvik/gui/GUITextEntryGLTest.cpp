// Edit boxes and a list box drawn by an engine device on the OpenGL ES 2.0 driver (Mesa,
// headless) with the built-in font and read back: the marked range and the blinking cursor only
// with the focus, the password mask, the disabled colour and a kept override colour, and the
// list's selected row.
#include "GUIGLTestSupport.h"

#include "gui/CGUIEditBox.h"
#include "gui/CGUIListBox.h"
#include "os.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_text_entry_gl_test {

using namespace guitest;
using gles2test::Pixel;
using video::SColor;

namespace {

const SColor White(255, 255, 255, 255);
const SColor Blue(0, 0, 255, 255);
const SColor Red(255, 0, 0, 255);
const SColor Green(0, 255, 0, 255);
const SColor Grey(128, 128, 128, 255);
const SColor Magenta(255, 0, 255, 255);

bool is(const Pixel& p, SColor c) { return std::abs(p[0] - int(c.r)) <= 3 && std::abs(p[1] - int(c.g)) <= 3 && std::abs(p[2] - int(c.b)) <= 3; }

class GUITextEntryGL : public GUIGLFixture {
protected:
    static constexpr int W = 128;
    static constexpr int H = 64;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startDevice(W, H));
        IGUISkin* skin = Env->getSkin();
        // Opaque colours of their own, so every pixel tells what drew it.
        skin->setColor(EGDC_BUTTON_TEXT, Blue);
        skin->setColor(EGDC_HIGH_LIGHT, Red);
        skin->setColor(EGDC_HIGH_LIGHT_TEXT, Green);
        skin->setColor(EGDC_GRAY_TEXT, Grey);
        skin->setColor(EGDC_3D_HIGH_LIGHT, White);
        ASSERT_NE(skin->getFont(), nullptr);
        at(5000);
    }
    void show(IGUIElement* e) {
        frame([e] { e->draw(); }, White);
    }
    // The frame read back once; pixel (x, y) with y from the top.
    std::vector<Pixel> area(const core::recti& r) {
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(Context->readPixels(rgba));
        std::vector<Pixel> out;
        for (int y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; ++y)
            for (int x = r.UpperLeftCorner.X; x < r.LowerRightCorner.X; ++x) {
                const std::size_t i = (static_cast<std::size_t>(H - 1 - y) * W + x) * 4;
                out.push_back(i + 4 <= rgba.size() ? Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]}
                                                   : Pixel{-1, -1, -1, -1});
            }
        return out;
    }
    // Pixels of the colour in the rectangle.
    int count(SColor c, const core::recti& r) {
        int n = 0;
        for (const Pixel& p : area(r)) n += is(p, c);
        return n;
    }
    CGUIEditBox* box(const wchar_t* text) {
        return static_cast<CGUIEditBox*>(Env->addEditBox(text, {0, 0, 120, 24}, false));
    }
};

} // namespace

TEST_F(GUITextEntryGL, MarkAndCursorAreDrawnOnlyWithTheFocus) {
    CGUIEditBox* b = box(L"abcdef");
    b->OnEvent(keyEvent(KEY_RIGHT));
    b->OnEvent(keyEvent(KEY_RIGHT, true));
    b->OnEvent(keyEvent(KEY_RIGHT, true));
    // Glyphs 6 apart from x 0: the mark covers characters 1 and 2, x 6 to 17, the whole line.
    const core::recti marked(6, 0, 18, 24);
    show(b);
    EXPECT_EQ(count(Red, marked), 0);
    EXPECT_EQ(count(Green, marked), 0);
    EXPECT_GT(count(Blue, marked), 10) << "plain text";
    ASSERT_TRUE(Env->setFocus(b));
    show(b);
    EXPECT_TRUE(is(pixel(7, 1), Red));
    EXPECT_TRUE(is(pixel(17, 22), Red));
    EXPECT_FALSE(is(pixel(18, 1), Red));
    EXPECT_FALSE(is(pixel(5, 1), Red));
    EXPECT_GT(count(Green, marked), 10) << "the marked text in HighlightText";
    EXPECT_EQ(count(Blue, marked), 0);

    // The cursor after the text: an underscore at x 36, shown 350 of every 700 ms.
    CGUIEditBox* c = box(L"abcdef");
    c->OnEvent(keyEvent(KEY_END, false, true));
    c->OnEvent(keyEvent(KEY_END));
    const u32 start = c->getBlinkStart();
    const core::recti cursor(36, 0, 42, 24);
    struct Case {
        bool Focus;
        u32 After;
        bool Shown;
    };
    for (const Case& k : {Case{false, 100, false}, Case{true, 100, true}, Case{true, 400, false}, Case{true, 749, true}}) {
        SCOPED_TRACE(k.After);
        if (k.Focus && !Env->hasFocus(c)) ASSERT_TRUE(Env->setFocus(c));
        at(start + k.After);
        show(c);
        EXPECT_EQ(count(Blue, cursor) > 0, k.Shown);
        EXPECT_EQ(count(Blue, {42, 0, 120, 24}), 0) << "nothing past the cursor";
    }
}

TEST_F(GUITextEntryGL, APasswordBoxDrawsOnePasswordCharacterPerLetter) {
    const core::recti text(0, 0, 48, 24);
    CGUIEditBox* secret = box(L"abcde");
    secret->setPasswordBox(true, L'*');
    show(secret);
    const std::vector<Pixel> masked = area(text);
    EXPECT_GT(count(Blue, text), 20);
    EXPECT_EQ(count(Blue, {30, 0, 48, 24}), 0) << "five characters, no sixth";
    secret->remove();
    CGUIEditBox* stars = box(L"*****");
    show(stars);
    EXPECT_EQ(area(text), masked);
    stars->remove();
    CGUIEditBox* plain = box(L"abcde");
    show(plain);
    EXPECT_NE(area(text), masked);
}

TEST_F(GUITextEntryGL, ADisabledBoxIsGreyUnlessItsOverrideColourIsOn) {
    const core::recti text(0, 0, 60, 24);
    CGUIEditBox* b = box(L"grey text");
    b->setEnabled(false);
    show(b);
    EXPECT_GT(count(Grey, text), 20);
    EXPECT_EQ(count(Blue, text), 0);
    b->setOverrideColor(Magenta);
    show(b);
    EXPECT_GT(count(Magenta, text), 20);
    EXPECT_EQ(count(Grey, text), 0);
    b->setEnabled(true);
    b->enableOverrideColor(false);
    show(b);
    EXPECT_GT(count(Blue, text), 20);
}

TEST_F(GUITextEntryGL, TheListHighlightsItsSelectedRow) {
    IGUIListBox* l = Env->addListBox({0, 0, 100, 60}, nullptr, -1, true);
    l->addItem(L"first");
    l->addItem(L"second");
    l->addItem(L"third");
    l->setItemColor(2, EGUI_LBC_TEXT, Magenta);
    l->setSelected(1);
    show(l);
    const s32 row = static_cast<CGUIListBox*>(l)->getItemHeight();
    ASSERT_GT(row, 0);
    // Row 1 spans y row to 2 row; its text starts at x 1 + 3 + 3.
    EXPECT_TRUE(is(pixel(2, row + 1), Red));
    EXPECT_TRUE(is(pixel(90, 2 * row - 1), Red));
    EXPECT_FALSE(is(pixel(50, row - 2), Red));
    EXPECT_GT(count(Green, {7, row, 60, 2 * row}), 10) << "selected text";
    EXPECT_GT(count(Blue, {7, 0, 60, row}), 10) << "plain text";
    EXPECT_GT(count(Magenta, {7, 2 * row, 60, 3 * row}), 10) << "the item's own colour";
    EXPECT_EQ(count(Red, {0, 3 * row + 2, 100, 58}), 0);
}

} // namespace gui_text_entry_gl_test
