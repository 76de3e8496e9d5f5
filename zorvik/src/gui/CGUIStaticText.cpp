/*
 * Draws one block of text, either as a single run or wrapped into lines, over an optional
 * background and sunken border. The wrapped lines are a cache: breakText() builds BrokenText from
 * the text, the font and the element's width, and the methods here that change one of these call
 * it again. Drawing and measuring read that cache only while word wrap is on, so it may be out of
 * date while wrap is off. The font is looked up at each use, the override font first and the
 * skin's default font otherwise.
 */
#include "gui/CGUIStaticText.h"

#include "IAttributes.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "video/IVideoDriver.h"

#include <algorithm>

namespace zorvik::gui {

// The background colour is taken from the skin once, here; a later change of skin does not reach
// it.
CGUIStaticText::CGUIStaticText(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent,
                               s32 id, const core::recti& rectangle, bool background)
    : IGUIStaticText(environment, parent, id, rectangle), Border(border), Background(background) {
    Text = text ? text : L"";
    if (environment && environment->getSkin()) BGColor = environment->getSkin()->getColor(EGDC_3D_FACE);
}

CGUIStaticText::~CGUIStaticText() {
    if (OverrideFont) OverrideFont->drop();
}

// The pointer is borrowed, and it is null when there is neither an override font nor a skin, so
// callers test it before use.
IGUIFont* CGUIStaticText::activeFont() const {
    if (OverrideFont) return OverrideFont;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    return skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
}

// Dereferences the font unchecked: both callers have ruled out null by then.
s32 CGUIStaticText::lineHeight(IGUIFont* font) const {
    return font->getDimension(L"A").Height + font->getKerningHeight();
}

void CGUIStaticText::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin) return;
    video::IVideoDriver* driver = Environment->getVideoDriver();

    core::recti frame = AbsoluteRect;
    if (Background && driver) driver->draw2DRectangle(BGColor, frame, &ClipRect);
    if (Border) {
        skin->draw3DSunkenPane(this, video::SColor(), true, false, frame, &ClipRect);
        // Only the left edge moves, to keep the text off the border; the background and pane have
        // already used the full rectangle.
        frame.UpperLeftCorner.X += skin->getSize(EGDS_TEXT_DISTANCE_X);
    }

    IGUIFont* font = activeFont();
    if (!Text.empty() && font) {
        const video::SColor color = OverrideColorEnabled ? OverrideColor
                                    : skin->getColor(isEnabled() ? EGDC_BUTTON_TEXT : EGDC_GRAY_TEXT);
        const s32 height = lineHeight(font);
        if (!WordWrap) {
            if (VAlign == EGUIA_LOWERRIGHT) frame.UpperLeftCorner.Y = frame.LowerRightCorner.Y - height;
            if (HAlign == EGUIA_LOWERRIGHT) frame.UpperLeftCorner.X = frame.LowerRightCorner.X - getTextWidth();
            font->draw(Text.c_str(), frame, color, HAlign == EGUIA_CENTER, VAlign == EGUIA_CENTER, &ClipRect);
        } else {
            // Catches a default font exchanged in the skin, which no setter of this class gets to
            // see. Without this the lines would keep breaks measured with the old font.
            if (font != LastBreakFont) breakText();
            const s32 lines = static_cast<s32>(BrokenText.size());
            const s32 spacing = font->getSpacing();
            // Spacing lies only between lines: three lines of 12 with spacing 2 take 36 + 4 = 40.
            // Centred in a frame from 0 to 100, the block starts at 50 - 20 = 30.
            const s32 block = height * lines + spacing * (lines - 1);
            core::recti r = frame;
            if (VAlign == EGUIA_LOWERRIGHT)
                r.UpperLeftCorner.Y = frame.LowerRightCorner.Y - block;
            else if (VAlign == EGUIA_CENTER)
                r.UpperLeftCorner.Y = (frame.UpperLeftCorner.Y + frame.LowerRightCorner.Y) / 2 - block / 2;
            for (const core::stringw& line : BrokenText) {
                if (HAlign == EGUIA_LOWERRIGHT)
                    r.UpperLeftCorner.X = frame.LowerRightCorner.X - font->getDimension(line.c_str()).Width;
                // Vertical centring is off here because the whole block was placed above; centring
                // each line in the rectangle as well would shift it a second time.
                font->draw(line.c_str(), r, color, HAlign == EGUIA_CENTER, false, &ClipRect);
                r.UpperLeftCorner.Y += height + spacing;
                r.LowerRightCorner.Y += height + spacing;
            }
        }
    }
    IGUIElement::draw();
}

void CGUIStaticText::updateAbsolutePosition() {
    IGUIElement::updateAbsolutePosition();
    breakText();
}

void CGUIStaticText::setText(const wchar_t* text) {
    IGUIElement::setText(text);
    breakText();
}

// The early return matters for ownership: dropping a font that is set again could destroy it
// before the grab.
void CGUIStaticText::setOverrideFont(IGUIFont* font) {
    if (font == OverrideFont) return;
    if (OverrideFont) OverrideFont->drop();
    OverrideFont = font;
    if (OverrideFont) OverrideFont->grab();
    breakText();
}

void CGUIStaticText::setOverrideColor(video::SColor color) {
    OverrideColor = color;
    OverrideColorEnabled = true;
}

void CGUIStaticText::setBackgroundColor(video::SColor color) {
    BGColor = color;
    Background = true;
}

void CGUIStaticText::setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) {
    HAlign = horizontal;
    VAlign = vertical;
}

// Switching wrap on has to rebuild the lines, since breakText() does nothing while it is off.
void CGUIStaticText::setWordWrap(bool enable) {
    WordWrap = enable;
    breakText();
}

s32 CGUIStaticText::getTextHeight() const {
    IGUIFont* font = activeFont();
    if (!font || !Environment || !Environment->getSkin()) return 0;
    const s32 height = lineHeight(font);
    return WordWrap ? height * static_cast<s32>(BrokenText.size()) : height;
}

s32 CGUIStaticText::getTextWidth() const {
    IGUIFont* font = activeFont();
    if (!font) return 0;
    if (!WordWrap) return font->getDimension(Text.c_str()).Width;
    s32 widest = 0;
    for (const core::stringw& line : BrokenText) widest = std::max(widest, font->getDimension(line.c_str()).Width);
    return widest;
}

// Lines end at CR, LF and CR LF (the LF of a pair is taken out of the text); otherwise a line
// ends before the word that would reach the width, at a space (dropped) or after a hyphen
// (kept). A word wider than the whole width stands alone on its line, unbroken.
void CGUIStaticText::breakText() {
    // With wrap off the old lines stay, as nothing reads them then. With wrap on but no font the
    // list is left empty.
    if (!WordWrap || !Environment || !Environment->getSkin()) return;
    BrokenText.clear();
    IGUIFont* font = activeFont();
    if (!font) return;
    LastBreakFont = font;

    // A line must measure strictly less than this: an element 106 wide gives 100, so 99 still fits
    // and 100 wraps.
    const s32 available = RelativeRect.getWidth() - 6;
    core::stringw line, word, whitespace;
    s32 lineWidth = 0;
    std::size_t size = Text.size();
    for (std::size_t i = 0; i < size; ++i) {
        wchar_t c = Text[i];
        bool lineBreak = false;
        if (c == L'\r') {
            if (i + 1 < size && Text[i + 1] == L'\n') {
                // This changes the stored text itself, "a\r\nb" becoming "a\rb", so size has to
                // shrink with it. A later run then meets a lone CR and breaks at the same place.
                Text.erase(i + 1, 1);
                --size;
            }
            lineBreak = true;
            c = L' ';
        } else if (c == L'\n') {
            lineBreak = true;
            c = L' ';
        }
        const bool last = i + 1 == size;
        // Characters are only collected here and measured once a space, hyphen, break or the end
        // closes the word. The final character falls through even when it is a letter, or the last
        // word would never be measured.
        if (c != L' ' && c != 0 && c != L'-' && !last) {
            word += c;
            continue;
        }
        if (!word.empty() || last) {
            const s32 whiteWidth = font->getDimension(whitespace.c_str()).Width;
            s32 wordWidth = font->getDimension(word.c_str()).Width;
            // The last character is not in the word yet, so its width is added by hand. It reaches
            // the line through whitespace after the loop: "ab" ends as word "a" plus whitespace
            // "b".
            if (last) {
                const wchar_t alone[2] = {c, 0};
                wordWidth += font->getDimension(alone).Width;
            }
            const s64 sum = s64(whiteWidth) + lineWidth + wordWidth;
            if (sum < available) {
                line += whitespace;
                line += word;
                lineWidth = static_cast<s32>(sum);
            } else {
                // The separator in front of the word that did not fit decides: a hyphen still
                // belongs to the finished line, a space is discarded by the clear below.
                if (whitespace == L"-") line += whitespace;
                // A word too wide for an empty line starts no empty line before itself.
                if (!line.empty()) BrokenText.push_back(line);
                line = word;
                lineWidth = wordWidth;
            }
            word.clear();
            whitespace.clear();
        }
        whitespace += c;
        if (lineBreak) {
            // The break character was turned into a space above, so the finished line ends in one:
            // "a\nb" gives "a " and "b".
            line += whitespace;
            line += word;
            BrokenText.push_back(line);
            line.clear();
            word.clear();
            whitespace.clear();
            lineWidth = 0;
        }
    }
    // Also runs for an empty text, so a completed pass leaves at least one line. A break at the
    // very end gives an empty last line.
    line += whitespace;
    line += word;
    BrokenText.push_back(line);
}

void CGUIStaticText::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    IGUIElement::serializeAttributes(out, options);
    if (!out) return;
    out->addBool("Border", Border);
    out->addBool("OverrideColorEnabled", OverrideColorEnabled);
    out->addBool("WordWrap", WordWrap);
    out->addBool("Background", Background);
    out->addColor("OverrideColor", OverrideColor);
    out->addEnumByIndex("HTextAlign", HAlign, GUIAlignmentNames);
    out->addEnumByIndex("VTextAlign", VAlign, GUIAlignmentNames);
}

void CGUIStaticText::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    IGUIElement::deserializeAttributes(in, options);
    if (!in) return;
    Border = in->getBool("Border");
    // Assigned directly, because setOverrideColor() would also switch the colour on; the stored
    // flag decides that in the next step.
    OverrideColor = in->getColor("OverrideColor");
    enableOverrideColor(in->getBool("OverrideColorEnabled"));
    setWordWrap(in->getBool("WordWrap"));
    Background = in->getBool("Background");
    // A missing or unknown literal reads as -1, which draws as "upperLeft".
    setTextAlignment(static_cast<EGUI_ALIGNMENT>(in->getEnumIndex("HTextAlign", GUIAlignmentNames)),
                     static_cast<EGUI_ALIGNMENT>(in->getEnumIndex("VTextAlign", GUIAlignmentNames)));
}

} // namespace zorvik::gui
