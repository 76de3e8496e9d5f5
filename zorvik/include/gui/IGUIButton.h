// The GUI's push button: a raised or pressed skin pane with an optional image and animated
// sprite for each look and a centred caption. A normal button is pressed while held; a push
// button toggles. A click reaches the parent as EGE_BUTTON_CLICKED.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace zorvik::video {
class ITexture;
}

namespace zorvik::gui {

class IGUIFont;
class IGUISpriteBank;

// The sprite slots of a button; drawing uses the up and down slots, the others are kept only.
enum EGUI_BUTTON_STATE : s32 {
    EGBS_BUTTON_UP = 0,
    EGBS_BUTTON_DOWN = 1,
    EGBS_BUTTON_MOUSE_OVER = 2,
    EGBS_BUTTON_MOUSE_OFF = 3,
    EGBS_BUTTON_FOCUSED = 4,
    EGBS_BUTTON_NOT_FOCUSED = 5,
    EGBS_COUNT = 6
};

class IGUIButton : public IGUIElement {
public:
    IGUIButton(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
        : IGUIElement(EGUIET_BUTTON, environment, parent, id, rectangle) {}

    // Grabbed; null returns to the skin's button font.
    virtual void setOverrideFont(IGUIFont* font = nullptr) = 0;
    // The whole texture; also the pressed image while there is none.
    virtual void setImage(video::ITexture* image = nullptr) = 0;
    // The part of the texture inside the rectangle.
    virtual void setImage(video::ITexture* image, const core::recti& position) = 0;
    virtual void setPressedImage(video::ITexture* image = nullptr) = 0;
    virtual void setPressedImage(video::ITexture* image, const core::recti& position) = 0;
    // Grabbed; null is allowed.
    virtual void setSpriteBank(IGUISpriteBank* bank = nullptr) = 0;
    // Without a sprite bank the state is left without a sprite.
    virtual void setSprite(EGUI_BUTTON_STATE state, s32 index, video::SColor color = video::SColor(255, 255, 255, 255),
                           bool loop = false) = 0;
    virtual void setIsPushButton(bool isPushButton = true) = 0;
    // A change records the click time (sprite animations start over).
    virtual void setPressed(bool pressed = true) = 0;
    virtual bool isPressed() const = 0;
    virtual void setUseAlphaChannel(bool useAlphaChannel = true) = 0;
    virtual bool isAlphaChannelUsed() const = 0;
    virtual bool isPushButton() const = 0;
    virtual void setDrawBorder(bool border = true) = 0;
    virtual bool isDrawingBorder() const = 0;
};

} // namespace zorvik::gui
