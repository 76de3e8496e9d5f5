// Interface of the GUI fonts: wide text drawn into a rectangle, optionally centred in it and
// clipped.
#pragma once

#include "IReferenceCounted.h"
#include "dimension2d.h"
#include "rect.h"
#include "video/SColor.h"

namespace zorvik::gui {

class IGUIFont : public virtual IReferenceCounted {
public:
    ~IGUIFont() override = default;

    // Draws text at the rectangle's upper left corner, or centred in it on either axis; a null
    // clip rectangle draws unclipped. A null text draws nothing.
    virtual void draw(const wchar_t* text, const core::recti& position, video::SColor color, bool hcenter = false,
                      bool vcenter = false, const core::recti* clip = nullptr) = 0;
    // Extent of the text in pixels; (0, 0) for a null text.
    virtual core::dimension2di getDimension(const wchar_t* text) const = 0;

    // Where draw puts the text's upper left corner: centring moves it by half the difference
    // between the rectangle's and the text's extent, halved as integers.
    static core::position2di getTextOrigin(const core::dimension2di& textSize, const core::recti& position,
                                           bool hcenter, bool vcenter) {
        core::position2di origin = position.UpperLeftCorner;
        if (hcenter) origin.X += (position.getWidth() - textSize.Width) / 2;
        if (vcenter) origin.Y += (position.getHeight() - textSize.Height) / 2;
        return origin;
    }
};

} // namespace zorvik::gui
