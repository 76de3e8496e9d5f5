// The GUI's label: text in a rectangle with an optional sunken border and filled background,
// its own colour or the skin's, alignment and word wrapping. The environment shows its tool
// tips as labels.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace zorvik::gui {

class IGUIFont;

class IGUIStaticText : public IGUIElement {
public:
    IGUIStaticText(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
        : IGUIElement(EGUIET_STATIC_TEXT, environment, parent, id, rectangle) {}

    // Grabbed; null returns to the skin's default font.
    virtual void setOverrideFont(IGUIFont* font = nullptr) = 0;
    virtual IGUIFont* getOverrideFont() const = 0;
    // Stores the colour and enables it.
    virtual void setOverrideColor(video::SColor color) = 0;
    virtual const video::SColor& getOverrideColor() const = 0;
    virtual void enableOverrideColor(bool enable) = 0;
    virtual bool isOverrideColorEnabled() const = 0;
    // Stores the colour and switches the background on.
    virtual void setBackgroundColor(video::SColor color) = 0;
    virtual void setDrawBackground(bool draw) = 0;
    virtual void setDrawBorder(bool draw) = 0;
    virtual void setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) = 0;
    virtual void setWordWrap(bool enable) = 0;
    virtual bool isWordWrapEnabled() const = 0;
    virtual s32 getTextHeight() const = 0;
    virtual s32 getTextWidth() const = 0;
};

} // namespace zorvik::gui
