/*
 * Renders font glyphs through FreeType on demand, one texture per glyph, and measures and draws
 * text with them. Strings enter through small readers for wide and UTF-8 text, so measuring, hit
 * testing and drawing are each written once as a template. The centre is getGlyphIndex(): it maps
 * a code to a glyph and renders it if needed, which fills in the metrics that advances and drawing
 * read afterwards. Without an attached face there are no glyphs and text calls do nothing. The
 * plain and outline lists have equal length and are indexed by glyph index minus one.
 */
#include "gui/CGUITTFont.h"

#include "IReadFile.h"
#include "video/CImage.h"
#include "video/CTextureManager.h"
#include "video/IRenderTarget.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <cstdio>
#include <cstdlib>

namespace zorvik::gui {

namespace {

// The FreeType library shared by every face: made by the first face, shut down with the last.
struct SSharedLibrary {
    FT_Library Library = nullptr;
    s32 Users = 0;
};
SSharedLibrary SharedLibrary;

// A failed start leaves the count at zero, so the next face tries again. Each success must be
// paired with one dropLibrary().
bool grabLibrary() {
    if (SharedLibrary.Users == 0) {
        if (FT_Init_FreeType(&SharedLibrary.Library) != 0) {
            SharedLibrary.Library = nullptr;
            return false;
        }
    }
    ++SharedLibrary.Users;
    return true;
}

void dropLibrary() {
    if (SharedLibrary.Users > 0 && --SharedLibrary.Users == 0) {
        FT_Done_FreeType(SharedLibrary.Library);
        SharedLibrary.Library = nullptr;
    }
}

// Load flags of the anti-aliased texture: no hinting, no embedded bitmaps.
constexpr FT_Int32 GlyphLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// White at the coverage's alpha, in the engine's A8R8G8B8 word (alpha in the low byte).
u32 glyphTexel(u8 coverage) { return static_cast<u32>(coverage) | 0xFFFFFF00u; }

// Pen positions stay within the GUI's coordinate range, so adding a glyph's size cannot overflow.
s32 clampToCoordinate(s64 v) {
    // The limit is 1073741823, so even two clamped values add up to 2147483646, which still fits
    // an s32.
    constexpr s64 limit = (1 << 30) - 1;
    return static_cast<s32>(v > limit ? limit : (v < -limit ? -limit : v));
}

// The result is strictly above n: 15 gives 16, 16 gives 32, and zero or less gives 1. The upper
// bound keeps the shift from running out to zero and looping forever.
u32 nextPowerAbove(s32 n) {
    u32 p = 1;
    while (p <= static_cast<u32>(n > 0 ? n : 0) && p < 0x80000000u) p <<= 1;
    return p;
}

// Character sources: each call answers the next code and false at the end.
struct WideText {
    // The reader's whole state is this pointer, so a copy of an unused reader starts the text
    // again; drawText() relies on that for its passes. Where wchar_t has 16 bits, a surrogate pair
    // comes out as two codes.
    const wchar_t* p;
    bool operator()(u32& code) {
        if (!p || !*p) return false;
        code = static_cast<u32>(*p++);
        return true;
    }
};

struct Utf8Text {
    const c8* p;
    bool operator()(u32& code) {
        if (!p || !*p) return false;
        code = decodeUtf8(p);
        return true;
    }
};

} // namespace

// The texture is square, with the larger of the two powers as its side: a 20 by 9 glyph has powers
// 32 and 16 and gets 32.
u32 getGlyphTextureSide(s32 width, s32 rows) {
    const u32 w = nextPowerAbove(width);
    const u32 h = nextPowerAbove(rows);
    return w > h ? w : h;
}

// Reads one code and moves the pointer past it; at the terminator it stays put and returns 0. The
// bytes E2 82 AC start with 2 from the lead, then become 0x82 and finally 0x20AC. Following bytes
// only have their low six bits taken, their upper bits are not checked.
u32 decodeUtf8(const c8*& text) {
    const auto lead = static_cast<u8>(*text);
    if (lead == 0) return 0;
    ++text;
    s32 following;
    u32 code;
    if (lead < 0x80) return lead;
    if (lead >= 0xC0 && lead <= 0xDF) {
        following = 1;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        following = 3;
        code = lead & 0x07u;
    } else {
        // A stray following byte, or a lead from 0xF8 up, is already consumed here, so the reader
        // goes on with the next byte instead of stopping.
        return 0;
    }
    for (s32 i = 0; i < following; ++i) {
        // A sequence cut short leaves the pointer on the terminator, not beyond it, so the reader
        // ends at its next call.
        if (*text == 0) return 0;
        code = (code << 6) | (static_cast<u8>(*text) & 0x3Fu);
        ++text;
    }
    return code;
}

// ---------------------------------------------------------------------------------------------
// Faces

CGUITTFace::CGUITTFace() = default;

// The order matters: a face made from memory still uses the file's buffer, and a face has to be
// closed before the library it came from.
CGUITTFace::~CGUITTFace() {
    if (Face) FT_Done_Face(Face);
    if (File) File->drop();
    if (HoldsLibrary) dropLibrary();
}

bool CGUITTFace::hasLibrary() { return SharedLibrary.Library != nullptr; }

bool CGUITTFace::load(const c8* fileName) {
    if (Face || !fileName) return false;
    // The flag outlives a failed load, so another attempt does not count this face as a second
    // user. The destructor gives the one use back.
    if (!HoldsLibrary) HoldsLibrary = grabLibrary();
    if (!HoldsLibrary) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(SharedLibrary.Library, fileName, 0, &face) != 0) return false;
    Face = face;
    return true;
}

bool CGUITTFace::load(io::IReadFile* file) {
    if (Face || !file) return false;
    const void* data = file->getMemoryBuffer();
    if (!data || file->getSize() <= 0) return false;
    if (!HoldsLibrary) HoldsLibrary = grabLibrary();
    if (!HoldsLibrary) return false;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(SharedLibrary.Library, static_cast<const FT_Byte*>(data), file->getSize(), 0, &face) != 0)
        return false;
    Face = face;
    // FreeType does not copy the memory it is given. The file is therefore held for as long as the
    // face exists.
    File = file;
    File->grab();
    return true;
}

u32 CGUITTFace::getGlyphCount() const { return Face ? static_cast<u32>(Face->num_glyphs) : 0u; }

// ---------------------------------------------------------------------------------------------
// Fonts

CGUITTFont::CGUITTFont(video::IVideoDriver* driver) : Driver(driver) {
    if (Driver) Driver->grab();
}

CGUITTFont::~CGUITTFont() {
    if (Face) Face->drop();
    Face = nullptr;
    // Needs the driver's texture manager, so the driver is released only afterwards.
    clearGlyphs();
    if (Driver) Driver->drop();
}

bool CGUITTFont::attach(CGUITTFace* face, u32 size, s32 outlineStrength, video::SColor outlineColor) {
    if (!Driver || !face) return false;
    // Grabbing first keeps the face alive when the one already attached is passed in again.
    face->grab();
    if (Face) Face->drop();
    Face = face;
    clearGlyphs();
    const u32 count = Face->getGlyphCount();
    // Entries start out unrendered and carry only their size, plus outline values in the second
    // list. Textures come later, when a glyph is first asked for.
    CGUITTGlyph fresh;
    fresh.size = size;
    Glyphs.assign(count, fresh);
    fresh.outline = outlineStrength;
    fresh.outlineColor = outlineColor;
    OutlineGlyphs.assign(count, fresh);
    return true;
}

void CGUITTFont::clearGlyphs() {
    video::CTextureManager* textures = Driver ? Driver->getTextureManager() : nullptr;
    for (std::vector<CGUITTGlyph>* list : {&Glyphs, &OutlineGlyphs})
        for (CGUITTGlyph& glyph : *list)
            if (glyph.tex && textures) textures->removeTexture(glyph.tex.get());
    Glyphs.clear();
    OutlineGlyphs.clear();
}

// The strength is scaled by the pixel size. Strength 2 at size 32 gives 64, which is one pixel
// because FreeType emboldens in units of 1/64 pixel.
void CGUITTFont::setOutline(s32 strength, video::SColor color) {
    if (OutlineGlyphs.empty()) return;
    for (CGUITTGlyph& glyph : OutlineGlyphs) {
        glyph.outline = strength * static_cast<s32>(glyph.size);
        glyph.outlineColor = color;
    }
}

// Fills in one entry's metrics and texture. Each early return leaves the entry uncached, so the
// next request for the glyph tries again.
void CGUITTFont::render(CGUITTGlyph& glyph, u32 glyphIndex) const {
    FT_Face face = Face ? Face->getFace() : nullptr;
    if (!face || !Driver || !Driver->getTextureManager()) return;
    // The size is a state of the face, and fonts of other sizes may share that face, so it is set
    // before each load.
    FT_Set_Pixel_Sizes(face, 0, glyph.size);
    if (FT_Load_Glyph(face, glyphIndex, GlyphLoadFlags) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    // Has to be tested before rendering, which turns the slot's format into a bitmap.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    if (glyph.outline != 0) {
        // Emboldening may replace the bitmap's buffer, so the slot must own that buffer first.
        if (FT_GlyphSlot_Own_Bitmap(slot) != 0) return;
        FT_Bitmap_Embolden(SharedLibrary.Library, &slot->bitmap, glyph.outline, glyph.outline);
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    // Read after emboldening, so an outline entry holds its enlarged width and rows; drawText()
    // centres it on the plain glyph by the difference.
    glyph.top = slot->bitmap_top;
    glyph.left = slot->bitmap_left;
    glyph.width = static_cast<s32>(bitmap.width);
    glyph.rows = static_cast<s32>(bitmap.rows);
    const u32 side = getGlyphTextureSide(glyph.width, glyph.rows);
    glyph.texw = side;
    glyph.texh = side;

    video::CImage* image = new video::CImage(video::EPF_A8R8G8B8, core::dimension2d<u32>(side, side));
    auto* pixels = static_cast<u8*>(image->getData());
    const u32 pitch = image->getPitch();
    for (u32 y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<u32*>(pixels + y * pitch);
        for (u32 x = 0; x < side; ++x) row[x] = 0;
    }
    // Rows are read with the bitmap's own pitch (emboldening may pad them).
    const s32 stride = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    for (s32 y = 0; y < glyph.rows; ++y) {
        const u8* coverage = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * stride;
        auto* row = reinterpret_cast<u32*>(pixels + static_cast<u32>(y) * pitch);
        for (s32 x = 0; x < glyph.width; ++x)
            if (coverage[x] > 0) row[x] = glyphTexel(coverage[x]);
    }
    char name[32];
    std::snprintf(name, sizeof name, "TTFontGlyph%u", glyphIndex);
    boost::intrusive_ptr<video::ITexture> texture = Driver->getTextureManager()->addTextureFromImage(name, image);
    image->drop();
    if (!texture) return;
    // The entry counts as cached only once it has a texture; until then drawGlyph() skips it.
    glyph.tex = texture;
    glyph.cached = true;
}

// Takes the 1-based index that getGlyphIndex() returns. The entry comes back even if rendering
// failed, or if the outline is zero and nothing was rendered, so its cached flag tells whether
// there is an image.
const CGUITTGlyph* CGUITTFont::getGlyph(u32 glyphIndex, bool outline) const {
    if (glyphIndex == 0 || glyphIndex > Glyphs.size()) return nullptr;
    CGUITTGlyph& glyph = (outline ? OutlineGlyphs : Glyphs)[glyphIndex - 1];
    if (!glyph.cached && (!outline || glyph.outline != 0)) render(glyph, glyphIndex);
    return &glyph;
}

// Returns 0 for a code without a glyph, which FreeType also uses for the missing glyph. For other
// results it has tried to render the entry, so callers can read metrics right after it. The
// outline entry is rendered only when it has an outline.
u32 CGUITTFont::getGlyphIndex(u32 code) const {
    if (!Face || !Face->getFace() || Glyphs.empty()) return 0;
    const u32 g = FT_Get_Char_Index(Face->getFace(), code);
    if (g == 0 || g > Glyphs.size()) return 0;
    if (!Glyphs[g - 1].cached) render(Glyphs[g - 1], g);
    if (OutlineGlyphs[g - 1].outline != 0 && !OutlineGlyphs[g - 1].cached) render(OutlineGlyphs[g - 1], g);
    return g;
}

s32 CGUITTFont::getAdvance(u32 code) const {
    // Sums in 64 bits: the spacing may be any non-negative integer.
    const s64 pixelSize = getPixelSize();
    // Must come before the metrics are read, since the lookup is what fills them in.
    const u32 g = getGlyphIndex(code);
    // The width follows the visible glyph: left 1, width 8 and spacing 1 advance by 10. A glyph
    // without visible pixels, such as a space, has no extent and takes a later branch: at size 16
    // with no space width set, it advances by 1 + 8 = 9. Codes from 0x2000 up get a full pixel
    // size plus spacing, control codes nothing.
    s64 advance;
    if (g && Glyphs[g - 1].left + static_cast<s64>(Glyphs[g - 1].width) >= 1)
        advance = Glyphs[g - 1].left + static_cast<s64>(Glyphs[g - 1].width) + Spacing;
    else if (code >= 0x2000)
        advance = Spacing + pixelSize;
    else if (code < 32)
        advance = 0;
    else
        advance = SpaceWidth > 0 ? SpaceWidth : Spacing + pixelSize / 2;
    return static_cast<s32>(advance > 0x7fffffff ? 0x7fffffff : advance);
}

// The height is the pixel size, whatever the text holds, even if it is empty. The width is summed
// in 64 bits and cut to the s32 range.
template <typename Next>
core::dimension2di CGUITTFont::measure(Next next) const {
    if (Glyphs.empty()) return {0, 0};
    s64 width = 0;
    u32 code;
    while (next(code)) width += getAdvance(code);
    return {static_cast<s32>(width > 0x7fffffff ? 0x7fffffff : width), static_cast<s32>(getPixelSize())};
}

core::dimension2di CGUITTFont::getDimension(const wchar_t* text) const { return measure(WideText{text}); }

core::dimension2di CGUITTFont::getDimensionUtf8(const c8* text) const { return measure(Utf8Text{text}); }

// Answers a count of codes, not a byte offset, also for UTF-8. With two characters advancing by 10
// each, x = 10 gives 0, x = 11 gives 1 and x = 21 gives -1.
template <typename Next>
s32 CGUITTFont::characterFromPos(Next next, s32 x) const {
    if (Glyphs.empty()) return -1;
    s64 sum = 0;
    u32 code;
    for (s32 i = 0; next(code); ++i) {
        sum += getAdvance(code);
        if (sum >= x) return i;
    }
    return -1;
}

s32 CGUITTFont::getCharacterFromPos(const wchar_t* text, s32 x) const { return characterFromPos(WideText{text}, x); }

s32 CGUITTFont::getCharacterFromPosUtf8(const c8* text, s32 x) const { return characterFromPos(Utf8Text{text}, x); }

// A printable code without a glyph counts as the full pixel size, a control code as zero. A space
// that has a glyph counts by its rows, normally none.
template <typename Next>
s32 CGUITTFont::maxGlyphHeight(Next next) const {
    if (Glyphs.empty()) return 0;
    s32 height = 0;
    u32 code;
    while (next(code)) {
        const u32 g = getGlyphIndex(code);
        const s32 h = g ? Glyphs[g - 1].rows : (code >= 32 ? static_cast<s32>(getPixelSize()) : 0);
        if (h > height) height = h;
    }
    return height;
}

s32 CGUITTFont::getMaxGlyphHeight(const wchar_t* text) const { return maxGlyphHeight(WideText{text}); }

s32 CGUITTFont::getMaxGlyphHeightUtf8(const c8* text) const { return maxGlyphHeight(Utf8Text{text}); }

void CGUITTFont::drawGlyph(const CGUITTGlyph& glyph, const core::position2di& pen, video::SColor color,
                           const core::recti* clip) {
    if (!glyph.cached || !glyph.tex) return;
    const s32 pixelSize = static_cast<s32>(getPixelSize());
    // The baseline lies one pixel size below the pen, and top is the distance from there up to the
    // glyph's first row: at size 16 a top of 12 puts the image 4 below the pen.
    const core::position2di at(clampToCoordinate(static_cast<s64>(pen.X) + glyph.left),
                               clampToCoordinate(static_cast<s64>(pen.Y) + pixelSize - glyph.top));
    // Leaving out the last column and row loses nothing, because the side is a power strictly
    // above the glyph's width and rows and so both are empty.
    const core::recti source(0, 0, static_cast<s32>(glyph.texw) - 1, static_cast<s32>(glyph.texh) - 1);
    Driver->draw2DImage(glyph.tex.get(), at, source, clip, color, true);
}

void CGUITTFont::beginTarget(video::IRenderTarget* target, video::ITexture* texture) {
    Driver->pushRenderTarget(boost::intrusive_ptr<video::IRenderTarget>(target));
    Driver->begin2D();
    // Without framebuffer objects the target is drawn on the screen and copied into the texture
    // when it is left: the texture's content goes first, so the text is added to it.
    if (!Driver->queryFeature(video::EDF_RENDER_TARGETS)) {
        Driver->clearBuffers(video::ECB_ALL);
        Driver->draw2DImage(texture, core::position2di(0, 0));
    }
}

// Undoes beginTarget() in reverse, so the 2D state ends while the target is still current.
void CGUITTFont::endTarget() {
    Driver->end2D();
    Driver->popRenderTarget();
}

// Draws in two passes, the outlines first so that the text itself covers them. Both start from a
// copy of the unused reader and step by the same plain advances, which keeps them aligned.
template <typename Next>
void CGUITTFont::drawText(Next first, const core::recti& position, video::SColor color, bool hcenter, bool vcenter,
                          const core::recti* clip, video::IRenderTarget* target, video::ITexture* texture) {
    if (!Driver || Glyphs.empty()) return;
    s64 startX = position.UpperLeftCorner.X;
    s64 startY = position.UpperLeftCorner.Y;
    // For a rectangle from 100 to 300 and a text 80 wide this gives 100 + 60 = 160. A text wider
    // than the rectangle makes the term negative and starts left of it.
    if (hcenter) startX += (position.LowerRightCorner.X - startX - measure(first).Width) / 2;
    if (vcenter) startY += (position.LowerRightCorner.Y - startY - static_cast<s64>(getPixelSize())) / 2;
    const s32 y = clampToCoordinate(startY);
    if (!Transparency) color.setAlpha(255);

    u32 code;
    // The first entry speaks for the whole list, since attach() and setOutline() give each entry
    // the same outline. The list has the length of Glyphs, which was found not empty above.
    if (OutlineGlyphs[0].outline != 0) {
        s64 x = startX;
        Next next = first;
        while (next(code)) {
            const u32 g = getGlyphIndex(code);
            if (g) {
                const CGUITTGlyph& main = Glyphs[g - 1];
                const CGUITTGlyph& outline = OutlineGlyphs[g - 1];
                video::SColor outlineColor = outline.outlineColor;
                if (!Transparency) outlineColor.setAlpha(255);
                // Half of the growth goes to either side: an outline 14 wide around a glyph 10
                // wide starts 2 further left.
                const core::position2di moved(clampToCoordinate(x - (outline.width - main.width) / 2),
                                              clampToCoordinate(static_cast<s64>(y) - (outline.rows - main.rows) / 2));
                // Every outline glyph goes into the target on its own, before the text's own
                // drawing begins: 2D drawing is never nested.
                if (target) beginTarget(target, texture);
                drawGlyph(outline, moved, outlineColor, clip);
                if (target) endTarget();
            }
            x += getAdvance(code);
        }
    }
    if (target) beginTarget(target, texture);
    s64 x = startX;
    Next next = first;
    while (next(code)) {
        const u32 g = getGlyphIndex(code);
        if (g) drawGlyph(Glyphs[g - 1], core::position2di(clampToCoordinate(x), y), color, clip);
        x += getAdvance(code);
    }
    if (target) endTarget();
}

// The render target lives just for this call, and nothing is clipped.
template <typename Next>
void CGUITTFont::drawTextToTexture(Next first, video::ITexture* texture, const core::recti& position,
                                   video::SColor color, bool hcenter, bool vcenter) {
    if (!Driver || !texture || Glyphs.empty()) return;
    // The false adopts the reference that the driver hands over, without adding another that would
    // never be released.
    boost::intrusive_ptr<video::IRenderTarget> target(
        Driver->createTextureRenderTarget(boost::intrusive_ptr<video::ITexture>(texture), 0), false);
    if (!target) return;
    drawText(first, position, color, hcenter, vcenter, nullptr, target.get(), texture);
}

void CGUITTFont::draw(const wchar_t* text, const core::recti& position, video::SColor color, bool hcenter,
                      bool vcenter, const core::recti* clip) {
    drawText(WideText{text}, position, color, hcenter, vcenter, clip);
}

void CGUITTFont::drawUtf8(const c8* text, const core::recti& position, video::SColor color, bool hcenter,
                          bool vcenter, const core::recti* clip) {
    drawText(Utf8Text{text}, position, color, hcenter, vcenter, clip);
}

void CGUITTFont::drawToTexture(const wchar_t* text, video::ITexture* target, const core::recti& position,
                               video::SColor color, bool hcenter, bool vcenter) {
    drawTextToTexture(WideText{text}, target, position, color, hcenter, vcenter);
}

void CGUITTFont::drawUtf8ToTexture(const c8* text, video::ITexture* target, const core::recti& position,
                                   video::SColor color, bool hcenter, bool vcenter) {
    drawTextToTexture(Utf8Text{text}, target, position, color, hcenter, vcenter);
}

} // namespace zorvik::gui
