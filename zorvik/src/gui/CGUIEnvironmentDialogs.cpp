// The environment's creation of windows, message boxes, modal screens, check boxes, combo boxes,
// spin boxes and the colour select dialog.
#include "gui/CGUICheckBox.h"
#include "gui/CGUIColorSelectDialog.h"
#include "gui/CGUIComboBox.h"
#include "gui/CGUIEnvironment.h"
#include "gui/CGUIMessageBox.h"
#include "gui/CGUIModalScreen.h"
#include "gui/CGUISpinBox.h"
#include "gui/CGUIWindow.h"

#include <algorithm>
#include <limits>

namespace zorvik::gui {

CGUIModalScreen* CGUIEnvironment::addModalScreen(IGUIElement* parent) {
    auto* screen = new CGUIModalScreen(this, parent ? parent : &Root, -1);
    // The reference from new is given up here, yet the pointer is still returned, so the parent's
    // hold is what keeps the screen alive. Callers get a borrowed pointer and must grab it if they
    // need it to outlive its removal. The other add methods hand out their elements the same way.
    screen->drop();
    return screen;
}

CGUIWindow* CGUIEnvironment::addWindow(const core::recti& rectangle, bool modal, const wchar_t* text,
                                       IGUIElement* parent, s32 id) {
    IGUIElement* p = parent ? parent : &Root;
    // The modal screen goes under the requested parent and then takes its place, so the window
    // becomes a child of the screen.
    if (modal) p = addModalScreen(p);
    auto* window = new CGUIWindow(this, p, id, rectangle);
    if (text) window->setText(text);
    window->drop();
    return window;
}

CGUIMessageBox* CGUIEnvironment::addMessageBox(const wchar_t* caption, const wchar_t* text, bool modal, u32 flags,
                                               IGUIElement* parent, s32 id) {
    // The box takes its size from the skin, so without one nothing is created and the caller gets
    // null.
    if (!CurrentSkin) return nullptr;
    IGUIElement* p = parent ? parent : &Root;
    const s64 w = CurrentSkin->getSize(EGDS_MESSAGE_BOX_WIDTH);
    const s64 h = CurrentSkin->getSize(EGDS_MESSAGE_BOX_HEIGHT);
    const core::recti& a = p->getAbsolutePosition();
    // Worked in 64 bits so that the subtraction and the later sums cannot overflow. A parent 800
    // wide and a box 300 wide give 250 to 550; with a parent only 200 wide the left edge becomes
    // -50, and the box overhangs evenly on both sides.
    const s64 x1 = (s64(a.getWidth()) - w) / 2;
    const s64 y1 = (s64(a.getHeight()) - h) / 2;
    auto clampTo32 = [](s64 v) {
        return static_cast<s32>(std::clamp<s64>(v, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()));
    };
    const core::recti rect(clampTo32(x1), clampTo32(y1), clampTo32(x1 + w), clampTo32(y1 + h));
    // This must follow the centring: the rectangle is measured against the requested parent, not
    // the modal screen that replaces it.
    if (modal) p = addModalScreen(p);
    auto* box = new CGUIMessageBox(this, caption, text, flags, p, id, rect);
    box->drop();
    return box;
}

CGUICheckBox* CGUIEnvironment::addCheckBox(bool checked, const core::recti& rectangle, IGUIElement* parent, s32 id,
                                           const wchar_t* text) {
    auto* box = new CGUICheckBox(checked, this, parent ? parent : &Root, id, rectangle);
    // A null text leaves whatever text the constructor set.
    if (text) box->setText(text);
    box->drop();
    return box;
}

CGUIComboBox* CGUIEnvironment::addComboBox(const core::recti& rectangle, IGUIElement* parent, s32 id) {
    auto* box = new CGUIComboBox(this, parent ? parent : &Root, id, rectangle);
    box->drop();
    return box;
}

CGUISpinBox* CGUIEnvironment::addSpinBox(const wchar_t* text, const core::recti& rectangle, IGUIElement* parent,
                                         s32 id) {
    auto* box = new CGUISpinBox(text, this, parent ? parent : &Root, id, rectangle);
    box->drop();
    return box;
}

CGUIColorSelectDialog* CGUIEnvironment::addColorSelectDialog(const wchar_t* title, bool modal, IGUIElement* parent,
                                                              s32 id) {
    IGUIElement* p = parent ? parent : &Root;
    if (modal) p = addModalScreen(p);
    auto* dialog = new CGUIColorSelectDialog(title, this, p, id);
    dialog->drop();
    return dialog;
}

} // namespace zorvik::gui
