// A horizontal or vertical bar with a step button at each end, a tray and a square thumb,
// holding a position from 0 to a maximum. User changes reach the parent as
// EGE_SCROLL_BAR_CHANGED; changes made by code report nothing.
#pragma once

#include "gui/IGUIElement.h"

namespace zorvik::gui {

class IGUIScrollBar : public IGUIElement {
public:
    IGUIScrollBar(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
        : IGUIElement(EGUIET_SCROLL_BAR, environment, parent, id, rectangle) {}

    virtual s32 getMax() const = 0;
    // Below 1 is 0, which disables both step buttons; the position is clamped again.
    virtual void setMax(s32 max) = 0;
    virtual s32 getSmallStep() const = 0;
    // 0 or below is the default, 10.
    virtual void setSmallStep(s32 step) = 0;
    virtual s32 getLargeStep() const = 0;
    // 0 or below is the default, 50.
    virtual void setLargeStep(s32 step) = 0;
    virtual s32 getPos() const = 0;
    // Clamped to 0 ... maximum; posts nothing.
    virtual void setPos(s32 pos) = 0;
};

} // namespace zorvik::gui
