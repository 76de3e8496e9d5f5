// The GUI's text entry field: a wide text with a cursor and a marked range, edited by keys and
// the mouse, optionally masked as a password, multi-line and word-wrapped. Its only event is
// EGE_EDIT_BOX_ENTER, for return in a single-line box.
#pragma once

#include "dimension2d.h"
#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace zorvik::gui {

class IGUIFont;

class IGUIEditBox : public IGUIElement {
public:
    IGUIEditBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
        : IGUIElement(EGUIET_EDIT_BOX, environment, parent, id, rectangle) {}

    // Grabbed (null returns to the skin's default font); the lines are broken again.
    virtual void setOverrideFont(IGUIFont* font = nullptr) = 0;
    // Stores the colour and enables it.
    virtual void setOverrideColor(video::SColor color) = 0;
    virtual void enableOverrideColor(bool enable) = 0;
    // The frame follows at the next draw.
    virtual void setDrawBorder(bool border) = 0;
    virtual void setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) = 0;
    virtual void setWordWrap(bool enable) = 0;
    virtual bool isWordWrapEnabled() const = 0;
    // Stored only: the lines follow at the next edit, font change or re-layout.
    virtual void setMultiLine(bool enable) = 0;
    virtual bool isMultiLineEnabled() const = 0;
    virtual void setAutoScroll(bool enable) = 0;
    virtual bool isAutoScrollEnabled() const = 0;
    // On: stores the masking character and switches multi-line and word wrapping off for good.
    virtual void setPasswordBox(bool passwordBox, wchar_t passwordChar = L'*') = 0;
    virtual bool isPasswordBox() const = 0;
    // The extent of the laid-out lines.
    virtual core::dimension2di getTextSize() const = 0;
    // 0 is no limit; a limit below the length cuts the text at once.
    virtual void setMaxChars(u32 max) = 0;
    virtual u32 getMaxChars() const = 0;
};

} // namespace zorvik::gui
