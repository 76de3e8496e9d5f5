// Interface of the GUI fonts: wide or UTF-8 text drawn into a rectangle, optionally centred in it
// and clipped, measured, and hit-tested. The bitmap font and the TrueType glyph font implement it;
// operations a font does not support keep the bodies given here.
#pragma once

#include "IReferenceCounted.h"
#include "dimension2d.h"
#include "rect.h"
#include "video/SColor.h"

namespace zorvik::video {
class ITexture;
}

namespace zorvik::gui {

class IGUISpriteBank;

// What getType answers.
enum EGUI_FONT_TYPE : s32 {
    EGFT_BITMAP = 0,
    EGFT_VECTOR = 1,
    EGFT_OS = 2,
    EGFT_CUSTOM = 3
};

class IGUIFont : public virtual IReferenceCounted {
public:
    ~IGUIFont() override = default;

    // Draws text at the rectangle's upper left corner, or centred in it on either axis; a null
    // clip rectangle draws unclipped. A null text draws nothing.
    virtual void draw(const wchar_t* text, const core::recti& position, video::SColor color, bool hcenter = false,
                      bool vcenter = false, const core::recti* clip = nullptr) = 0;
    virtual void drawUtf8(const c8* /*text*/, const core::recti& /*position*/, video::SColor /*color*/,
                          bool /*hcenter*/ = false, bool /*vcenter*/ = false, const core::recti* /*clip*/ = nullptr) {}
    // Draws over the target texture's content.
    virtual void drawToTexture(const wchar_t* /*text*/, video::ITexture* /*target*/, const core::recti& /*position*/,
                               video::SColor /*color*/, bool /*hcenter*/ = false, bool /*vcenter*/ = false) {}
    virtual void drawUtf8ToTexture(const c8* /*text*/, video::ITexture* /*target*/, const core::recti& /*position*/,
                                   video::SColor /*color*/, bool /*hcenter*/ = false, bool /*vcenter*/ = false) {}
    // Extent of the text in pixels; (0, 0) for a null text.
    virtual core::dimension2di getDimension(const wchar_t* text) const = 0;
    virtual core::dimension2di getDimensionUtf8(const c8* /*text*/) const { return {0, 0}; }
    // Index of the character under pixel x of the text drawn from 0; -1 past its end.
    virtual s32 getCharacterFromPos(const wchar_t* /*text*/, s32 /*x*/) const { return -1; }
    virtual s32 getType() const { return EGFT_CUSTOM; }
    virtual void setKerningWidth(s32 /*kerning*/) {}
    virtual void setKerningHeight(s32 /*kerning*/) {}
    virtual void setOutline(s32 /*strength*/, video::SColor /*color*/) {}
    // Extra horizontal distance between this letter and the previous one (either may be null).
    virtual s32 getKerningWidth(const wchar_t* /*thisLetter*/ = nullptr,
                                const wchar_t* /*previousLetter*/ = nullptr) const {
        return 0;
    }
    virtual s32 getKerningHeight() const { return 0; }
    // Extra pixels between glyphs and, in multi-line labels, between lines.
    virtual void setSpacing(s32 /*spacing*/) {}
    virtual s32 getSpacing() const { return 0; }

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

// A font whose glyphs are sprites of a sprite bank (getType answers EGFT_BITMAP).
class IGUIFontBitmap : public IGUIFont {
public:
    // Not grabbed.
    virtual IGUISpriteBank* getSpriteBank() const = 0;
    virtual u32 getSpriteNoFromChar(const wchar_t* c) const = 0;
};

} // namespace zorvik::gui
