// A table and an opened menu bar drawn by an engine device on the OpenGL ES 2.0 driver (Mesa,
// headless) with the built-in font, and read back: the header panes, the background, row and
// column lines, the selected row and its text colour, nothing below the element; the bar, its
// highlighted item, the open sub-menu with its highlighted item, and the closed one not drawn.
// Skin panes are compared with the same pane drawn alone.
#include "GUIGLTestSupport.h"

#include "gui/CGUIContextMenu.h"
#include "gui/CGUITable.h"
#include "gui/IGUIScrollBar.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_table_menu_gl_test {

using namespace guitest;
using gles2test::Pixel;
using video::SColor;

namespace {

const SColor Clear(0, 0, 0, 255);
const SColor Back(40, 40, 40, 255);
const SColor Lines(0, 200, 0, 255);
const SColor Highlight(0, 0, 200, 255);
const SColor HighlightText(255, 255, 0, 255);
const SColor ButtonText(255, 0, 255, 255);
const SColor DarkShadow(120, 0, 0, 255);

class GUITableMenuGL : public GUIGLFixture {
protected:
    static constexpr int W = 160;
    static constexpr int H = 120;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startDevice(W, H));
        IGUISkin* skin = Env->getSkin();
        skin->setColor(EGDC_3D_HIGH_LIGHT, Back);
        skin->setColor(EGDC_3D_SHADOW, Lines);
        skin->setColor(EGDC_HIGH_LIGHT, Highlight);
        skin->setColor(EGDC_HIGH_LIGHT_TEXT, HighlightText);
        skin->setColor(EGDC_BUTTON_TEXT, ButtonText);
        skin->setColor(EGDC_3D_DARK_SHADOW, DarkShadow);
    }
    void click(s32 x, s32 y) {
        Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, x, y));
        Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, x, y));
    }
};

} // namespace

TEST_F(GUITableMenuGL, TableWithItsHeaderRowsLinesAndSelection) {
    auto* t = static_cast<CGUITable*>(Env->addTable({10, 10, 150, 100}, nullptr, -1, true));
    t->addColumn(L"Name");
    t->addColumn(L"Score");
    for (u32 r = 0; r < 20; ++r) {
        t->addRow(r);
        t->setCellText(r, 0, (L"R" + std::to_wstring(r)).c_str());
        t->setCellText(r, 1, std::to_wstring(r * 10).c_str());
    }
    const s32 ih = t->getItemHeight();
    ASSERT_GT(ih, 8);
    const s32 end0 = 11 + static_cast<s32>(t->getColumn(0)->Width);
    const s32 end1 = end0 + static_cast<s32>(t->getColumn(1)->Width);
    const s32 headerBottom = 11 + ih;
    auto rowTop = [&](s32 r) { return headerBottom + 1 + r * ih; };
    click(20, 10 + ih + 1 + ih + 3);
    ASSERT_EQ(t->getSelected(), 1);
    ASSERT_TRUE(t->getVerticalScrollBar()->isVisible());
    const s32 barLeft = t->getVerticalScrollBar()->getAbsolutePosition().UpperLeftCorner.X;

    drawAll();
    struct Case {
        const char* Name;
        int X, Y;
        Pixel Expected;
    };
    const Case cases[] = {
        {"background right of the columns", (end1 + barLeft) / 2, rowTop(5) + 3, rgb(Back)},
        {"selected row beside its text", end0 - 3, rowTop(1) + ih / 2, rgb(Highlight)},
        {"line under row 3", 30, rowTop(3) + ih - 1, rgb(Lines)},
        {"line left of column 1", end0, rowTop(4) + ih / 2, rgb(Lines)},
        {"below the table", 30, 105, rgb(Clear)},
        {"right of the table", 152, 50, rgb(Clear)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(rgbNear(pixel(c.X, c.Y), c.Expected, 3));
    }
    EXPECT_TRUE(shows({16, rowTop(1), end0 - 5, rowTop(2)}, HighlightText)) << "the selected row's text";
    EXPECT_FALSE(shows({16, rowTop(1), end0 - 5, rowTop(2)}, ButtonText));
    EXPECT_TRUE(shows({16, rowTop(2), end0 - 5, rowTop(3)}, ButtonText)) << "a cell's own colour";
    EXPECT_TRUE(shows({end0 + 5, rowTop(2), end1 - 5, rowTop(3)}, ButtonText));
    EXPECT_TRUE(shows({16, 11, end0 - 14, headerBottom}, ButtonText)) << "the caption";

    // The header panes are the skin's button panes, clipped to the table.
    const Pixel header0 = pixel(end0 - 4, 11 + ih / 2);
    const Pixel rest = pixel(end1 + 6, 11 + ih / 2);
    IGUISkin* skin = Env->getSkin();
    const core::recti clip(11, 11, barLeft, 100);
    EXPECT_TRUE(rgbNear(header0, alone([&] { skin->draw3DButtonPaneStandard(t, {11, 11, end0, headerBottom}, &clip); },
                                       end0 - 4, 11 + ih / 2)));
    EXPECT_TRUE(rgbNear(rest, alone([&] { skin->draw3DButtonPaneStandard(t, {end1, 11, barLeft, headerBottom}, &clip); },
                                    end1 + 6, 11 + ih / 2)));
    EXPECT_FALSE(rgbNear(header0, rgb(Back), 6)) << "the header is not the background";

    // Scrolled by three rows, row 3 comes up under the header and row 0 is hidden by it.
    t->getVerticalScrollBar()->setPos(3 * ih);
    drawAll();
    EXPECT_TRUE(rgbNear(pixel(30, rowTop(0) + ih - 1), rgb(Lines), 3));
    EXPECT_TRUE(rgbNear(pixel(end0 - 4, 11 + ih / 2), header0)) << "rows never cover the header";
    EXPECT_FALSE(shows({12, headerBottom + 1, barLeft, 100}, HighlightText)) << "the selected row went up";
}

TEST_F(GUITableMenuGL, OpenedMenuBarWithItsHighlightedItems) {
    CGUIContextMenu* bar = Env->addMenu();
    bar->addItem(L"File", 1, true, true);
    bar->addItem(L"Edit", 2, true, true);
    bar->getSubMenu(0)->addItem(L"New", 10);
    CGUIContextMenu* edit = bar->getSubMenu(1);
    edit->addItem(L"Copy", 20);
    edit->addItem(L"Paste", 21);
    const core::recti barRect = bar->getAbsolutePosition();
    ASSERT_EQ(barRect.getWidth(), W);
    const s32 h = barRect.getHeight();

    click(60, h / 2);
    ASSERT_TRUE(edit->isVisible());
    const core::recti sub = edit->getAbsolutePosition();
    ASSERT_EQ(sub.UpperLeftCorner, core::position2di(44, h));
    // Onto "Paste", the second item of the sub-menu.
    const s32 itemHeight = (sub.getHeight() - 8) / 2;
    const s32 pasteTop = sub.UpperLeftCorner.Y + 3 + itemHeight;
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, sub.UpperLeftCorner.X + 30, pasteTop + 2));
    ASSERT_EQ(edit->getSelectedItem(), 1);
    ASSERT_EQ(bar->getSelectedItem(), 1);

    drawAll();
    const Pixel toolBar = pixel(120, h / 2);
    const Pixel editItem = pixel(46, h / 2);
    const Pixel editEdge = pixel(44, h / 2);
    const Pixel pane = pixel(sub.UpperLeftCorner.X + 50, sub.LowerRightCorner.Y - 3);
    EXPECT_TRUE(rgbNear(pixel(sub.LowerRightCorner.X - 8, pasteTop + 2), rgb(Highlight), 3)) << "Paste highlighted";
    EXPECT_TRUE(shows({sub.UpperLeftCorner.X + 20, pasteTop, sub.UpperLeftCorner.X + 60, pasteTop + itemHeight},
                      HighlightText));
    EXPECT_TRUE(shows({sub.UpperLeftCorner.X + 20, pasteTop - itemHeight, sub.UpperLeftCorner.X + 60, pasteTop},
                      ButtonText))
        << "Copy";
    EXPECT_FALSE(rgbNear(pixel(sub.UpperLeftCorner.X + 50, pasteTop - itemHeight + 1), rgb(Highlight), 6));
    EXPECT_TRUE(shows({0, 0, 44, h}, ButtonText)) << "File's caption";
    EXPECT_TRUE(shows({44, 0, 88, h}, HighlightText)) << "Edit's caption, highlighted";
    EXPECT_TRUE(rgbNear(pixel(10, h + 8), rgb(Clear))) << "File's closed menu is not drawn";

    IGUISkin* skin = Env->getSkin();
    EXPECT_TRUE(rgbNear(toolBar, alone([&] { skin->draw3DToolBar(bar, barRect, &barRect); }, 120, h / 2)));
    EXPECT_TRUE(rgbNear(editItem, rgb(DarkShadow))) << "the highlighted item's flat sunken pane";
    EXPECT_TRUE(rgbNear(editEdge, rgb(Lines))) << "its left edge";
    EXPECT_TRUE(rgbNear(pane, alone([&] { skin->draw3DMenuPane(edit, sub, nullptr); }, sub.UpperLeftCorner.X + 50,
                                    sub.LowerRightCorner.Y - 3)));
    EXPECT_FALSE(rgbNear(toolBar, editItem, 6)) << "the highlighted item stands out";

    // A second click on the bar closes the menu: the area below is clear again.
    click(60, h / 2);
    drawAll();
    EXPECT_TRUE(rgbNear(pixel(sub.UpperLeftCorner.X + 50, sub.LowerRightCorner.Y - 3), rgb(Clear)));
}

} // namespace gui_table_menu_gl_test
