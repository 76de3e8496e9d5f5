// The environment's creation of tables, tab controls, tabs, context menus and the menu bar.
#include "gui/CGUIContextMenu.h"
#include "gui/CGUIEnvironment.h"
#include "gui/CGUIMenu.h"
#include "gui/CGUITabControl.h"
#include "gui/CGUITable.h"

namespace zorvik::gui {

IGUITabControl* CGUIEnvironment::addTabControl(const core::recti& rectangle, IGUIElement* parent, bool fillBackground,
                                               bool border, s32 id) {
    // A null parent means Root, as in the other methods here, so the control always has an element
    // to belong to once its creation reference is dropped.
    auto* control = new CGUITabControl(this, parent ? parent : &Root, rectangle, fillBackground, border, id);
    control->drop();
    return control;
}

IGUITab* CGUIEnvironment::addTab(const core::recti& rectangle, IGUIElement* parent, s32 id) {
    // The tab goes directly under the given parent; no tab control is looked up or told about it
    // here.
    auto* tab = new CGUITab(-1, this, parent ? parent : &Root, rectangle, id);
    tab->drop();
    return tab;
}

CGUIContextMenu* CGUIEnvironment::addContextMenu(const core::recti& rectangle, IGUIElement* parent, s32 id) {
    auto* menu = new CGUIContextMenu(this, parent ? parent : &Root, id, rectangle, true, true);
    menu->drop();
    return menu;
}

CGUIContextMenu* CGUIEnvironment::addMenu(IGUIElement* parent, s32 id) {
    IGUIElement* p = parent ? parent : &Root;
    const core::recti& a = p->getAbsolutePosition();
    // The rectangle is relative to the parent, so it starts at 0, 0 wherever the parent lies on
    // screen. A parent of 640 by 480 gives 0, 0, 640, 480.
    auto* menu = new CGUIMenu(this, p, id, core::recti(0, 0, a.getWidth(), a.getHeight()));
    menu->drop();
    return menu;
}

IGUITable* CGUIEnvironment::addTable(const core::recti& rectangle, IGUIElement* parent, s32 id, bool drawBackground) {
    // Only drawBackground is the caller's choice; the flags on either side of it are fixed.
    auto* table = new CGUITable(this, parent ? parent : &Root, id, rectangle, true, drawBackground, false);
    table->drop();
    return table;
}


} // namespace zorvik::gui
