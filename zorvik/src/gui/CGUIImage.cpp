/*
 * Draws one texture inside the element's rectangle, scaled or at its own size, or a plain dark
 * rectangle while no texture is set. The element holds one reference to its texture, and setImage
 * is where that reference changes hands, also when attributes are read back.
 */
#include "gui/CGUIImage.h"

#include "IAttributes.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace zorvik::gui {

CGUIImage::CGUIImage(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
    : IGUIImage(environment, parent, id, rectangle) {}

CGUIImage::~CGUIImage() {
    if (Texture) Texture->drop();
}

void CGUIImage::setImage(video::ITexture* image) {
    // Grabbing before dropping matters when the same texture is set again: the other order could
    // free it before it is grabbed.
    if (image) image->grab();
    if (Texture) Texture->drop();
    Texture = image;
}

void CGUIImage::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (!Texture) {
        // The dark colour is the skin's: without a skin nothing is drawn.
        if (skin) skin->draw2DRectangle(this, skin->getColor(EGDC_3D_DARK_SHADOW), AbsoluteRect, &ClipRect);
    } else if (driver) {
        const core::recti source(0, 0, static_cast<s32>(Texture->getWidth()), static_cast<s32>(Texture->getHeight()));
        if (ScaleImage) {
            // The scaled call takes a colour for each corner; four equal ones tint the picture
            // evenly.
            const video::SColor colors[4] = {Color, Color, Color, Color};
            driver->draw2DImage(Texture, AbsoluteRect, source, &ClipRect, colors, UseAlphaChannel);
        } else {
            driver->draw2DImage(Texture, AbsoluteRect.UpperLeftCorner, source, &ClipRect, Color, UseAlphaChannel);
        }
    }
    IGUIElement::draw();
}

void CGUIImage::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    IGUIElement::serializeAttributes(out, options);
    if (!out) return;
    out->addTexture("Texture", boost::intrusive_ptr<video::ITexture>(Texture));
    out->addBool("UseAlphaChannel", UseAlphaChannel);
    out->addColor("Color", Color);
    out->addBool("ScaleImage", ScaleImage);
}

void CGUIImage::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    IGUIElement::deserializeAttributes(in, options);
    if (!in) return;
    // The pointer returned by getTexture lives until the end of this statement, long enough for
    // setImage to take its own reference.
    setImage(in->getTexture("Texture").get());
    setUseAlphaChannel(in->getBool("UseAlphaChannel"));
    setColor(in->getColor("Color"));
    setScaleImage(in->getBool("ScaleImage"));
}

} // namespace zorvik::gui
