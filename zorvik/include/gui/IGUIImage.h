// An element showing one texture, at its own size from the upper-left corner or scaled to the
// rectangle, tinted by a colour; without a texture a dark filled rectangle.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace zorvik::video {
class ITexture;
}

namespace zorvik::gui {

class IGUIImage : public IGUIElement {
public:
    IGUIImage(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
        : IGUIElement(EGUIET_IMAGE, environment, parent, id, rectangle) {}

    // Grabs the new texture, then drops the old one.
    virtual void setImage(video::ITexture* image) = 0;
    virtual void setColor(video::SColor color) = 0;
    virtual void setScaleImage(bool scale) = 0;
    virtual void setUseAlphaChannel(bool use) = 0;
    virtual bool isImageScaled() const = 0;
    virtual bool isAlphaChannelUsed() const = 0;
};

} // namespace zorvik::gui
