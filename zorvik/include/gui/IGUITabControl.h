// Tab controls: a row of tab buttons along the top or bottom of a framed body, each tab a
// container element holding its page; exactly one tab is shown.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace zorvik::gui {

class IGUITab : public IGUIElement {
public:
    IGUITab(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
        : IGUIElement(EGUIET_TAB, environment, parent, id, rectangle) {}

    // The index in its tab control, -1 for a tab outside one.
    virtual s32 getNumber() const = 0;
    virtual void setDrawBackground(bool draw = true) = 0;
    virtual void setBackgroundColor(video::SColor color) = 0;
    virtual bool isDrawingBackground() const = 0;
    virtual video::SColor getBackgroundColor() const = 0;
    // The colour of the caption on the tab's button.
    virtual void setTextColor(video::SColor color) = 0;
    virtual video::SColor getTextColor() const = 0;
};

class IGUITabControl : public IGUIElement {
public:
    IGUITabControl(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
        : IGUIElement(EGUIET_TAB_CONTROL, environment, parent, id, rectangle) {}

    // A new hidden tab (shown when it is the first); null without a skin.
    virtual IGUITab* addTab(const wchar_t* caption, s32 id = -1) = 0;
    virtual s32 getTabCount() const = 0;
    virtual IGUITab* getTab(s32 index) const = 0;
    // False for an index not below the count; the parent hears EGE_TAB_CHANGED on a change.
    virtual bool setActiveTab(s32 index) = 0;
    virtual bool setActiveTab(IGUIElement* tab) = 0;
    virtual s32 getActiveTab() const = 0;
    // Negative heights are 0.
    virtual void setTabHeight(s32 height) = 0;
    virtual s32 getTabHeight() const = 0;
    // EGUIA_UPPERLEFT puts the buttons on top, anything else at the bottom.
    virtual void setTabVerticalAlignment(EGUI_ALIGNMENT alignment) = 0;
    virtual EGUI_ALIGNMENT getTabVerticalAlignment() const = 0;
    // Negative widths are 0.
    virtual void setTabExtraWidth(s32 extraWidth) = 0;
    virtual s32 getTabExtraWidth() const = 0;
};

} // namespace zorvik::gui
