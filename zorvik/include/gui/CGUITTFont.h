// TrueType text for the GUI: faces loaded with FreeType (one library instance shared by every
// face), and fonts of one face at one pixel size that rasterise each glyph the first time it is
// needed into a texture of its own, with an optional emboldened outline drawn behind the text.
#pragma once

#include "gui/IGUIFont.h"

#include <boost/intrusive_ptr.hpp>
#include <vector>

struct FT_FaceRec_;

namespace zorvik::io {
class IReadFile;
}

namespace zorvik::video {
class IRenderTarget;
class ITexture;
class IVideoDriver;
} // namespace zorvik::video

namespace zorvik::gui {

class CGUITTFace : public IReferenceCounted {
public:
    CGUITTFace();
    ~CGUITTFace() override;
    // Face 0 of the file; false when FreeType is missing or cannot read it.
    bool load(const c8* fileName);
    // Face 0 of an in-memory file (which is kept while the face lives); false for other files.
    bool load(io::IReadFile* file);
    FT_FaceRec_* getFace() const { return Face; }
    // Glyphs in the face (0 before a load).
    u32 getGlyphCount() const;

    // Faces alive and whether the shared FreeType library exists (for tests).
    static bool hasLibrary();

private:
    FT_FaceRec_* Face = nullptr;
    io::IReadFile* File = nullptr;
    bool HoldsLibrary = false;
};

struct CGUITTGlyph {
    bool cached = false;
    u32 size = 0;
    s32 top = 0;
    s32 left = 0;
    s32 width = 0;
    s32 rows = 0;
    u32 texw = 0;
    u32 texh = 0;
    boost::intrusive_ptr<video::ITexture> tex;
    s32 outline = 0;
    video::SColor outlineColor;
};

// Side of a glyph texture for a w x h bitmap: the smallest power of two above both.
u32 getGlyphTextureSide(s32 width, s32 rows);

// The code point of the UTF-8 sequence at text, moving text past it; never past the closing
// zero. A byte that cannot start a sequence, and a sequence cut short, decode as 0.
u32 decodeUtf8(const c8*& text);

class CGUITTFont : public IGUIFont {
public:
    explicit CGUITTFont(video::IVideoDriver* driver);
    ~CGUITTFont() override;

    void draw(const wchar_t* text, const core::recti& position, video::SColor color, bool hcenter = false,
              bool vcenter = false, const core::recti* clip = nullptr) override;
    void drawUtf8(const c8* text, const core::recti& position, video::SColor color, bool hcenter = false,
                  bool vcenter = false, const core::recti* clip = nullptr) override;
    // Draws into the target texture (nothing without a driver or a target): a render target of
    // the texture is made current for the text and the previous one restored afterwards.
    void drawToTexture(const wchar_t* text, video::ITexture* target, const core::recti& position, video::SColor color,
                       bool hcenter = false, bool vcenter = false) override;
    void drawUtf8ToTexture(const c8* text, video::ITexture* target, const core::recti& position, video::SColor color,
                           bool hcenter = false, bool vcenter = false) override;
    core::dimension2di getDimension(const wchar_t* text) const override;
    core::dimension2di getDimensionUtf8(const c8* text) const override;
    s32 getCharacterFromPos(const wchar_t* text, s32 x) const override;
    void setOutline(s32 strength, video::SColor color) override;
    void setSpacing(s32 spacing) override { Spacing = spacing > 0 ? spacing : 0; }
    s32 getSpacing() const override { return Spacing; }

    s32 getMaxGlyphHeightUtf8(const c8* text) const;
    s32 getMaxGlyphHeight(const wchar_t* text) const;
    void setTransparency(bool on) { Transparency = on; }
    bool getTransparency() const { return Transparency; }
    void setReservedFlag(bool on) { Reserved = on; }
    bool getReservedFlag() const { return Reserved; }
    // Drops every glyph and its texture.
    void clearGlyphs();
    void setSpaceWidth(s32 width) { SpaceWidth = width; }
    s32 getSpaceWidth() const { return SpaceWidth; }
    bool attach(CGUITTFace* face, u32 size, s32 outlineStrength = 0, video::SColor outlineColor = video::SColor());
    s32 getCharacterFromPosUtf8(const c8* text, s32 x) const;

    // The glyph of FreeType index g (1 on), rendered when first asked; null for 0 or out of range.
    const CGUITTGlyph* getGlyph(u32 glyphIndex, bool outline = false) const;
    // FreeType's glyph index of a character (rendering it on first use); 0 when none.
    u32 getGlyphIndex(u32 code) const;
    // Pen advance of a character (see the class comment).
    s32 getAdvance(u32 code) const;
    u32 getPixelSize() const { return Glyphs.empty() ? 0 : Glyphs[0].size; }

private:
    template <typename Next>
    core::dimension2di measure(Next next) const;
    template <typename Next>
    s32 characterFromPos(Next next, s32 x) const;
    template <typename Next>
    s32 maxGlyphHeight(Next next) const;
    template <typename Next>
    void drawText(Next first, const core::recti& position, video::SColor color, bool hcenter, bool vcenter,
                  const core::recti* clip, video::IRenderTarget* target = nullptr, video::ITexture* texture = nullptr);
    template <typename Next>
    void drawTextToTexture(Next first, video::ITexture* texture, const core::recti& position, video::SColor color,
                           bool hcenter, bool vcenter);
    // Makes the target current and begins 2D drawing on it; endTarget ends both.
    void beginTarget(video::IRenderTarget* target, video::ITexture* texture);
    void endTarget();
    void render(CGUITTGlyph& glyph, u32 glyphIndex) const;
    void drawGlyph(const CGUITTGlyph& glyph, const core::position2di& pen, video::SColor color,
                   const core::recti* clip);

    video::IVideoDriver* Driver;
    mutable std::vector<CGUITTGlyph> Glyphs;
    mutable std::vector<CGUITTGlyph> OutlineGlyphs;
    CGUITTFace* Face = nullptr;
    bool Reserved = false;
    bool Transparency = false;
    s32 Spacing = 0;
    s32 SpaceWidth = 0;
};

} // namespace zorvik::gui
