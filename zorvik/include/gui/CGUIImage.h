// The image element.
#pragma once

#include "gui/IGUIImage.h"

namespace zorvik::gui {

// Keeps one texture pointer with a colour and two drawing flags, all of them plain state that can
// be set in any order. The colour and flag setters only store their value: they neither touch the
// texture nor trigger a redraw.
class CGUIImage : public IGUIImage {
public:
    CGUIImage(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle);
    ~CGUIImage() override;

    void draw() override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    void setImage(video::ITexture* image) override;
    void setColor(video::SColor color) override { Color = color; }
    void setScaleImage(bool scale) override { ScaleImage = scale; }
    void setUseAlphaChannel(bool use) override { UseAlphaChannel = use; }
    bool isImageScaled() const override { return ScaleImage; }
    bool isAlphaChannelUsed() const override { return UseAlphaChannel; }

    // Null for a new element without an image, so check before use; no reference is added for the
    // caller here.
    video::ITexture* getImage() const { return Texture; }
    video::SColor getColor() const { return Color; }

private:
    // Opaque white: all four channels start at 255.
    video::SColor Color{255, 255, 255, 255};
    video::ITexture* Texture = nullptr;
    bool UseAlphaChannel = false;
    bool ScaleImage = false;
};

} // namespace zorvik::gui
