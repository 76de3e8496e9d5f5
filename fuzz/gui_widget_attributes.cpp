// Attribute blocks read from arbitrary XML into a table, a context menu and its sub-menu, a menu
// bar, a tab control and tabs inside it, a window, a message box, a check box, a combo box, a
// spin box and a colour dialog; the tree is then drawn, pointed at, clicked, dragged along the
// table's header, scrolled, typed at, ordered and written out again.
#include "attribute_fuzz_common.h"
#include "gui/CGUICheckBox.h"
#include "gui/CGUIColorSelectDialog.h"
#include "gui/CGUIComboBox.h"
#include "gui/CGUIContextMenu.h"
#include "gui/CGUIEnvironment.h"
#include "gui/CGUIMessageBox.h"
#include "gui/CGUIEditBox.h"
#include "gui/CGUISpinBox.h"
#include "gui/CGUITabControl.h"
#include "gui/CGUIWindow.h"
#include "gui/IGUITable.h"
#include "gui_fuzz_events.h"
#include "video/CNullDriver.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace zorvik;
using namespace zorvik::gui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const boost::intrusive_ptr<io::CAttributes> in = readFuzzAttributes(data, size);
    if (!in) return 0;

    auto* driver = new video::CNullDriver(nullptr, core::dimension2di(640, 480));
    auto* env = new CGUIEnvironment(nullptr, driver, nullptr);

    IGUITable* table = env->addTable(core::recti(0, 0, 200, 120), nullptr, 1, true);
    table->addColumn(L"a");
    table->addRow(0);
    CGUIContextMenu* bar = env->addMenu(nullptr, 2);
    bar->addItem(L"File", 1, true, true);
    bar->addItem(L"Edit", 2, true, true);
    CGUIContextMenu* menu = env->addContextMenu(core::recti(300, 200, 310, 210), nullptr, 3);
    menu->addItem(L"x", 1, true, true);
    auto* sub = new CGUIContextMenu(env, menu, 4, core::recti(0, 0, 10, 10), false, false);
    auto* control = static_cast<CGUITabControl*>(env->addTabControl(core::recti(0, 250, 300, 400), nullptr, true, true, 5));
    control->addTab(L"first");
    auto* tab = new CGUITab(-1, env, control, core::recti(0, 0, 10, 10), 6);

    // Held for the whole run: the context menu removes itself when the focus leaves it (as it
    // does when the dialogs below are made), the message box and the colour dialog when they
    // answer.
    std::vector<IGUIElement*> elements = {table, bar, menu, sub, control, tab, bar->getSubMenu(0)};
    for (IGUIElement* e : elements) e->grab();
    sub->drop();
    tab->drop();

    CGUIWindow* window = env->addWindow(core::recti(320, 0, 520, 150), false, L"w", nullptr, 7);
    window->grab();
    auto* box = new CGUIMessageBox(env, L"m", L"a message", EMBF_OK | EMBF_NO, window, 8, core::recti(0, 0, 150, 100));
    CGUICheckBox* check = env->addCheckBox(true, core::recti(10, 410, 100, 430), nullptr, 9, L"c");
    check->grab();
    CGUIComboBox* combo = env->addComboBox(core::recti(110, 410, 200, 430), nullptr, 10);
    combo->grab();
    combo->addItem(L"one");
    combo->addItem(L"two");
    CGUISpinBox* spin = env->addSpinBox(L"1.5", core::recti(210, 410, 300, 430), nullptr, 11);
    spin->grab();
    CGUIColorSelectDialog* colours = env->addColorSelectDialog(L"c", true, nullptr, 12);
    colours->grab();
    elements.insert(elements.end(), {window, box, check, combo, spin, colours});

    for (IGUIElement* e : elements) e->deserializeAttributes(in.get());

    env->drawAll();
    for (IGUIElement* e : elements) {
        const core::recti& r = e->getAbsolutePosition();
        for (const auto& p : {r.UpperLeftCorner, core::position2di(r.UpperLeftCorner.X + 3, r.UpperLeftCorner.Y + 3),
                              core::position2di(r.LowerRightCorner.X - 3, r.UpperLeftCorner.Y + 30)}) {
            env->postEventFromUser(mouse(p.X, p.Y, EMIE_MOUSE_MOVED));
            env->postEventFromUser(mouse(p.X, p.Y, EMIE_LMOUSE_PRESSED_DOWN));
            env->postEventFromUser(mouse(p.X + 40, p.Y, EMIE_MOUSE_MOVED));
            env->postEventFromUser(mouse(p.X + 40, p.Y + 10, EMIE_MOUSE_WHEEL, -3e9f));
            env->drawAll();
            env->postEventFromUser(mouse(p.X + 40, p.Y, EMIE_LMOUSE_LEFT_UP));
        }
    }
    for (IGUIElement* e : {static_cast<IGUIElement*>(combo), static_cast<IGUIElement*>(check),
                           static_cast<IGUIElement*>(box), static_cast<IGUIElement*>(spin->getEditBox())}) {
        env->setFocus(e);
        for (u32 key : {KEY_RETURN, KEY_DOWN, KEY_END, KEY_UP, KEY_KEY_Y, KEY_ESCAPE, KEY_RETURN}) {
            env->postEventFromUser(keyPress(key, true));
            env->postEventFromUser(keyPress(key, false));
        }
        env->drawAll();
    }
    spin->setValue(spin->getValue() + spin->getStepSize());
    table->orderRows(-1, 1);
    table->orderRows(0, 2);
    table->setActiveColumn(0, true);
    table->removeColumn(0);
    env->drawAll();

    auto* out = new io::CAttributes(nullptr);
    for (IGUIElement* e : {static_cast<IGUIElement*>(table), static_cast<IGUIElement*>(bar),
                           static_cast<IGUIElement*>(control), static_cast<IGUIElement*>(box),
                           static_cast<IGUIElement*>(check), static_cast<IGUIElement*>(combo),
                           static_cast<IGUIElement*>(spin)})
        e->serializeAttributes(out);
    out->drop();
    for (IGUIElement* e : elements) e->drop();
    env->clear();
    env->drop();
    driver->drop();
    return 0;
}
