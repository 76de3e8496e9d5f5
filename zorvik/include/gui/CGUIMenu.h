// The menu bar: a context menu laid out side by side over its parent's width, drawn as a tool
// bar, opening its sub-menus below the items on a click and, while one is open, on hover.
#pragma once

#include "gui/CGUIContextMenu.h"

namespace zorvik::gui {

class CGUIMenu : public CGUIContextMenu {
public:
    CGUIMenu(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle);

    bool OnEvent(const SEvent& event) override;
    // The bar always spans its parent.
    void updateAbsolutePosition() override;
    void draw() override;
    void recalculateSize() override;
    core::recti getHRect(const SItem& item, const core::recti& absolute) const override;
    core::recti getRect(const SItem& item, const core::recti& absolute) const override;
};

} // namespace zorvik::gui
