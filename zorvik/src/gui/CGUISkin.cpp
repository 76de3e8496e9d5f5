/*
 * Keeps the look of the GUI in tables of colours, sizes, texts, icons and fonts, and paints panes,
 * frames, tabs and icons from them. The constructor fills the tables from one of two default sets
 * picked by skin type; the setters and deserializeAttributes can replace entries later. Draw
 * methods read the tables at call time, so a changed colour shows on the next draw. Bevels are
 * built from plain filled rectangles sent to the driver through fill, with UseGradient and Type
 * choosing the variant. Rectangles leave out their right and bottom edges, so x1 to x1 + 1 is one
 * column.
 */
#include "gui/CGUISkin.h"

#include "IAttributes.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISpriteBank.h"
#include "video/IVideoDriver.h"

namespace zorvik::gui {

const c8* const GUISkinTypeNames[EGST_COUNT + 1] = {"windowsClassic", "windowsMetallic", "burning", "unknown", nullptr};

// These strings are the attribute keys used for saving and loading, indexed by colour value, so
// their order must follow the enum, and renaming one cuts the link to skins saved under the old
// key. The extra slot holds the closing nullptr. Too many names fail to compile, but a forgotten
// one only leaves another nullptr at the end. The size, text and icon names below follow the same
// rules.
const c8* const GUISkinColorNames[EGDC_COUNT + 1] = {
    "3DDarkShadow",   "3DShadow",      "3DFace",         "3DHighlight",     "3DLight",  "ActiveBorder",
    "ActiveCaption",  "AppWorkspace",  "ButtonText",     "GrayText",        "Highlight", "HighlightText",
    "InactiveBorder", "InactiveCaption", "ToolTip",      "ToolTipBackground", "ScrollBar", "Window",
    "WindowSymbol",   "Icon",          "IconHighlight",  nullptr};

const c8* const GUISkinSizeNames[EGDS_COUNT + 1] = {
    "ScrollBarSize",    "MenuHeight",  "WindowButtonWidth", "CheckBoxWidth", "MessageBoxWidth", "MessageBoxHeight",
    "ButtonWidth",      "ButtonHeight", "TextDistanceX",    "TextDistanceY", nullptr};

const c8* const GUISkinTextNames[EGDT_COUNT + 1] = {
    "MessageBoxOkay",    "MessageBoxCancel",     "MessageBoxYes",        "MessageBoxNo",
    "WindowButtonClose", "WindowButtonMaximize", "WindowButtonMinimize", "WindowButtonRestore", nullptr};

const c8* const GUISkinIconNames[EGDI_COUNT + 1] = {
    "windowMaximize", "windowRestore", "windowClose", "windowMinimize",    "windowResize", "cursorUp",
    "cursorDown",     "cursorLeft",    "cursorRight", "menuMore",          "checkBoxChecked", "dropDown",
    "smallCursorUp",  "smallCursorDown", "radioButtonChecked", "moreLeft", "moreRight",    "moreUp",
    "moreDown",       "expand",        "collapse",    "file",              "directory",    nullptr};

namespace {

// Alpha in the top byte, red in the low one.
constexpr u32 ClassicColors[EGDC_COUNT] = {
    0x65323232, 0x65828282, 0x65D2D2D2, 0x65FFFFFF, 0x65D2D2D2, 0x65730E10, 0xC8FFFFFF,
    0x65646464, 0xF00A0A0A, 0xF0828282, 0x656B2408, 0xF0FFFFFF, 0x65A5A5A5, 0x65D2D2D2,
    0xC8000000, 0xC8E1FFFF, 0x65E6E6E6, 0x65FFFFFF, 0xC80A0A0A, 0xC8FFFFFF, 0xC86B2408};
// Slots run in the order of GUISkinColorNames: the third value, 0xC0D9D2CB, belongs to "3DFace"
// and has alpha 0xC0 and red 0xCB. A list that is too short still compiles and leaves the
// remaining colours at 0, which means alpha 0.
constexpr u32 BurningColors[EGDC_COUNT] = {
    0x60827976, 0x50F1E8E4, 0xC0D9D2CB, 0x40DCCCC7, 0x803A312E, 0x80404040, 0xF0D0D0D0,
    0xC0646464, 0xD0161616, 0x3C141414, 0x6C606060, 0xD0E0E0E0, 0xF0A5A5A5, 0xF0D2D2D2,
    0xF033200F, 0xC0D9D2CB, 0xF0E0E0E0, 0xF0F0F0F0, 0xD0161616, 0xD0161616, 0xD0606060};
constexpr s32 ClassicSizes[EGDS_COUNT] = {14, 30, 15, 18, 500, 200, 80, 30, 2, 0};
// Differs from ClassicSizes in three slots: the menu height is 48 instead of 30, and the text
// distances are 3 and 2 instead of 2 and 0.
constexpr s32 BurningSizes[EGDS_COUNT] = {14, 48, 15, 18, 500, 200, 80, 30, 3, 2};
constexpr const wchar_t* DefaultTexts[EGDT_COUNT] = {L"OK",    L"Cancel",   L"Yes",      L"No",
                                                     L"Close", L"Maximize", L"Minimize", L"Restore"};
// Sprite indices that drawIcon hands to the sprite bank, in the order of GUISkinIconNames. The
// values are not a plain run: "windowResize" takes 242 between 228 and 229, and "cursorRight" and
// "menuMore" share 232.
constexpr u32 DefaultIcons[EGDI_COUNT] = {225, 226, 227, 228, 242, 229, 230, 231, 232, 232, 233, 234,
                                          235, 236, 237, 238, 239, 240, 241, 243, 244, 245, 246};

// Bounds check shared by the table accessors. The cast to unsigned lets one comparison reject both
// ends: an index of -1 becomes 4294967295, which is above any table size.
template <typename E>
bool inTable(E index, s32 count) {
    return static_cast<u32>(index) < static_cast<u32>(count);
}

} // namespace

// The classic and metallic types share the same tables and differ only in UseGradient. Any type
// other than those two, including an unknown one, gets the burning tables, but gradients stay off
// unless it is EGST_BURNING_SKIN. The driver may be null: the public draw methods then paint
// nothing.
CGUISkin::CGUISkin(EGUI_SKIN_TYPE type, video::IVideoDriver* driver)
    : Driver(driver), UseGradient(type == EGST_WINDOWS_METALLIC || type == EGST_BURNING_SKIN), Type(type) {
    const bool classic = type == EGST_WINDOWS_CLASSIC || type == EGST_WINDOWS_METALLIC;
    for (s32 i = 0; i < EGDC_COUNT; ++i) Colors[i] = video::SColor::fromRGBA(classic ? ClassicColors[i] : BurningColors[i]);
    for (s32 i = 0; i < EGDS_COUNT; ++i) Sizes[i] = classic ? ClassicSizes[i] : BurningSizes[i];
    for (s32 i = 0; i < EGDT_COUNT; ++i) Texts[i] = DefaultTexts[i];
    for (s32 i = 0; i < EGDI_COUNT; ++i) Icons[i] = DefaultIcons[i];
}

// Each filled slot owns one reference taken by setFont. A font set in two slots was grabbed twice,
// so dropping it once per slot balances the count.
CGUISkin::~CGUISkin() {
    for (IGUIFont*& font : Fonts) {
        if (font) font->drop();
        font = nullptr;
    }
    if (SpriteBank) SpriteBank->drop();
}

// A value outside the table gives black with alpha 0 rather than an error.
video::SColor CGUISkin::getColor(EGUI_DEFAULT_COLOR color) const {
    return inTable(color, EGDC_COUNT) ? Colors[color] : video::SColor(0, 0, 0, 0);
}

void CGUISkin::setColor(EGUI_DEFAULT_COLOR which, video::SColor newColor) {
    if (inTable(which, EGDC_COUNT)) Colors[which] = newColor;
}

s32 CGUISkin::getSize(EGUI_DEFAULT_SIZE size) const { return inTable(size, EGDS_COUNT) ? Sizes[size] : 0; }

void CGUISkin::setSize(EGUI_DEFAULT_SIZE which, s32 size) {
    if (inTable(which, EGDS_COUNT)) Sizes[which] = size;
}

const wchar_t* CGUISkin::getDefaultText(EGUI_DEFAULT_TEXT text) const {
    // An unknown text falls back to the OK caption, so the caller still gets a string. The pointer
    // refers to the skin's own storage and must not be kept across a setDefaultText or
    // deserializeAttributes call that changes this entry.
    return inTable(text, EGDT_COUNT) ? Texts[text].c_str() : Texts[EGDT_MSG_BOX_OK].c_str();
}

void CGUISkin::setDefaultText(EGUI_DEFAULT_TEXT which, const wchar_t* newText) {
    if (inTable(which, EGDT_COUNT)) Texts[which] = newText ? newText : L"";
}

// An empty slot falls back to the default font, which can itself be unset, so callers must be
// ready for null. No reference is added for the caller.
IGUIFont* CGUISkin::getFont(EGUI_DEFAULT_FONT which) const {
    if (inTable(which, EGDF_COUNT) && Fonts[which]) return Fonts[which];
    return Fonts[EGDF_DEFAULT];
}

void CGUISkin::setFont(IGUIFont* font, EGUI_DEFAULT_FONT which) {
    if (!inTable(which, EGDF_COUNT)) return;
    // Grabbing before dropping matters when the same font is set again: if the slot held the last
    // reference, dropping first would destroy the font about to be stored. A null font simply
    // empties the slot.
    if (font) font->grab();
    if (Fonts[which]) Fonts[which]->drop();
    Fonts[which] = font;
}

void CGUISkin::setSpriteBank(IGUISpriteBank* bank) {
    // Same grab-before-drop order as in setFont, for the same reason. With a null bank, drawIcon
    // draws nothing.
    if (bank) bank->grab();
    if (SpriteBank) SpriteBank->drop();
    SpriteBank = bank;
}

// An unknown icon yields 0, which callers can't tell apart from an entry that really holds sprite
// 0.
u32 CGUISkin::getIcon(EGUI_DEFAULT_ICON icon) const { return inTable(icon, EGDI_COUNT) ? Icons[icon] : 0; }

void CGUISkin::setIcon(EGUI_DEFAULT_ICON icon, u32 index) {
    if (inTable(icon, EGDI_COUNT)) Icons[icon] = index;
}

// Blends each channel, alpha included, from a at t = 0 to b at t = 1. The fraction is cut off, not
// rounded: going from 10 to 21 with t = 0.5 gives 15.5 and so 15. A t outside 0 to 1 extrapolates,
// which is why the result is clamped to 0..255 before the cast.
video::SColor CGUISkin::mix(video::SColor a, video::SColor b, f32 t) {
    auto channel = [t](u8 from, u8 to) -> u32 {
        const f32 v = static_cast<f32>(from) + (static_cast<f32>(to) - static_cast<f32>(from)) * t;
        if (v < 0.0f) return 0;
        if (v > 255.0f) return 255;
        return static_cast<u32>(v);
    };
    return video::SColor(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CGUISkin::fill(video::SColor color, const core::recti& rect, const core::recti* clip) {
    // There is no null check here or in the gradient overload, so every caller has to test Driver
    // first.
    Driver->draw2DRectangle(color, rect, clip);
}

void CGUISkin::fill(const core::recti& rect, video::SColor ul, video::SColor ll, video::SColor lr, video::SColor ur,
                    const core::recti* clip) {
    Driver->draw2DRectangle(rect, ul, ll, lr, ur, clip);
}

void CGUISkin::draw2DRectangle(IGUIElement*, video::SColor color, const core::recti& pos, const core::recti* clip) {
    if (Driver) fill(color, pos, clip);
}

// Paints a raised bevel by laying smaller rectangles over larger ones, so the order of the fills
// decides which edges stay visible. For a pane from (0,0) to (10,10), dark shadow keeps column 9
// and row 9, highlight keeps row 0 and column 0, shadow keeps column 8 and row 8 inside them, and
// the face covers (1,1) to (8,8).
void CGUISkin::draw3DButtonPaneStandard(IGUIElement* element, const core::recti& r, const core::recti* clip) {
    if (!Driver) return;
    if (Type == EGST_BURNING_SKIN) {
        // The burning look reuses the sunken pane, one pixel larger on each side, so it paints
        // outside r. The clip rectangle is passed on unchanged.
        const core::recti grown(r.UpperLeftCorner.X - 1, r.UpperLeftCorner.Y - 1, r.LowerRightCorner.X + 1,
                                r.LowerRightCorner.Y + 1);
        draw3DSunkenPane(element, lighter(getColor(EGDC_WINDOW), 0.1f), false, true, grown, clip);
        return;
    }
    core::recti rect = r;
    fill(getColor(EGDC_3D_DARK_SHADOW), rect, clip);
    rect.LowerRightCorner -= core::position2di(1, 1);
    fill(getColor(EGDC_3D_HIGH_LIGHT), rect, clip);
    rect.UpperLeftCorner += core::position2di(1, 1);
    fill(getColor(EGDC_3D_SHADOW), rect, clip);
    rect.LowerRightCorner -= core::position2di(1, 1);
    const video::SColor face = getColor(EGDC_3D_FACE);
    if (!UseGradient) {
        fill(face, rect, clip);
    } else {
        const video::SColor dark = mix(face, getColor(EGDC_3D_DARK_SHADOW), 0.6f);
        fill(rect, face, face, dark, dark, clip);
    }
}

// Inverts the raised bevel: dark shadow now lies along the top and left, highlight along the
// bottom and right. There is no separate burning branch, so that type takes the gradient path
// here.
void CGUISkin::draw3DButtonPanePressed(IGUIElement*, const core::recti& r, const core::recti* clip) {
    if (!Driver) return;
    core::recti rect = r;
    fill(getColor(EGDC_3D_HIGH_LIGHT), rect, clip);
    rect.LowerRightCorner -= core::position2di(1, 1);
    fill(getColor(EGDC_3D_DARK_SHADOW), rect, clip);
    rect.UpperLeftCorner += core::position2di(1, 1);
    fill(getColor(EGDC_3D_SHADOW), rect, clip);
    // This last step moves the upper left corner, where the raised pane moves the lower right one.
    // For a 10 by 10 pane the face therefore covers (2,2) to (9,9) instead of (1,1) to (8,8), and
    // the button seems to shift down and right by one pixel.
    rect.UpperLeftCorner += core::position2di(1, 1);
    const video::SColor face = getColor(EGDC_3D_FACE);
    if (!UseGradient) {
        fill(face, rect, clip);
    } else {
        const video::SColor dark = mix(face, getColor(EGDC_3D_DARK_SHADOW), 0.6f);
        fill(rect, face, face, dark, dark, clip);
    }
}

void CGUISkin::draw3DSunkenPane(IGUIElement*, video::SColor bgcolor, bool flat, bool fillBackGround,
                                const core::recti& r, const core::recti* clip) {
    if (!Driver) return;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y, x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    if (flat) {
        // In the flat form the background goes first, because the four one-pixel edge lines must
        // end up on top of it.
        if (fillBackGround) fill(bgcolor, r, clip);
        const video::SColor shadow = getColor(EGDC_3D_SHADOW);
        const video::SColor highlight = getColor(EGDC_3D_HIGH_LIGHT);
        fill(shadow, core::recti(x1, y1, x2, y1 + 1), clip);
        fill(shadow, core::recti(x1, y1, x1 + 1, y2), clip);
        fill(highlight, core::recti(x2 - 1, y1, x2, y2), clip);
        fill(highlight, core::recti(x1, y2 - 1, x2, y2), clip);
        return;
    }
    // The deep form nests its fills like the button panes. For (0,0) to (10,10), shadow keeps row
    // 0 and column 0, dark shadow keeps row 1 and column 1 inside that, light keeps row 8 and
    // column 8, and bgcolor covers (2,2) to (8,8).
    core::recti rect = r;
    if (fillBackGround) fill(getColor(EGDC_3D_HIGH_LIGHT), rect, clip);
    rect.LowerRightCorner -= core::position2di(1, 1);
    fill(getColor(EGDC_3D_SHADOW), rect, clip);
    rect.UpperLeftCorner += core::position2di(1, 1);
    fill(getColor(EGDC_3D_LIGHT), rect, clip);
    rect.LowerRightCorner -= core::position2di(1, 1);
    fill(getColor(EGDC_3D_DARK_SHADOW), rect, clip);
    rect.UpperLeftCorner += core::position2di(1, 1);
    fill(bgcolor, rect, clip);
}

// Draws the edge lines shared by windows and menus, leaving the inside to the caller. The top and
// left get one highlight line, the right and bottom a dark line with a shadow line just inside it.
// The dark lines come after the highlight and so win at the corners where they meet.
void CGUISkin::drawFrameLines(const core::recti& r, const core::recti* clip) {
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y, x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    const video::SColor highlight = getColor(EGDC_3D_HIGH_LIGHT);
    const video::SColor dark = getColor(EGDC_3D_DARK_SHADOW);
    const video::SColor shadow = getColor(EGDC_3D_SHADOW);
    fill(highlight, core::recti(x1, y1, x2, y1 + 1), clip);
    fill(highlight, core::recti(x1, y1, x1 + 1, y2), clip);
    fill(dark, core::recti(x2 - 1, y1, x2, y2), clip);
    fill(shadow, core::recti(x2 - 2, y1 + 1, x2 - 1, y2 - 1), clip);
    fill(dark, core::recti(x1, y2 - 1, x2, y2), clip);
    fill(shadow, core::recti(x1 + 1, y2 - 2, x2 - 1, y2 - 1), clip);
}

core::recti CGUISkin::draw3DWindowBackground(IGUIElement*, bool drawTitleBar, video::SColor titleBarColor,
                                             const core::recti& r, const core::recti* clip) {
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y, x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    // Worked out before the driver check, and returned even when drawTitleBar is false, so callers
    // can lay out the title and its buttons without anything being painted. With a button width of
    // 15 the bar is 17 pixels high, starting two pixels below the top edge.
    const core::recti titleBar(x1 + 2, y1 + 2, x2 - 2, y1 + 2 + getSize(EGDS_WINDOW_BUTTON_WIDTH) + 2);
    if (!Driver) return titleBar;

    drawFrameLines(r, clip);
    // Stops two pixels short on the right and bottom, because drawFrameLines has already put two
    // lines there, but only one pixel in on the left and top.
    const core::recti body(x1 + 1, y1 + 1, x2 - 2, y2 - 2);
    const video::SColor face = getColor(EGDC_3D_FACE);
    if (!UseGradient) {
        fill(face, body, clip);
    } else if (Type == EGST_BURNING_SKIN) {
        const video::SColor a = lighter(getColor(EGDC_WINDOW), 0.1f);
        const video::SColor b = lighter(getColor(EGDC_WINDOW), 0.2f);
        fill(body, a, a, b, b, clip);
    } else {
        fill(body, face, face, face, getColor(EGDC_3D_SHADOW), clip);
    }

    if (drawTitleBar) {
        const video::SColor c = titleBarColor;
        if (Type == EGST_BURNING_SKIN) {
            const video::SColor l = lighter(c, 0.2f);
            fill(titleBar, c, c, l, l, clip);
        } else {
            // Mixing with opaque black darkens the colour and also raises its alpha: a channel of
            // 200 drops to 40, while an alpha of 100 climbs to 224.
            const video::SColor d = mix(c, video::SColor(0, 0, 0, 255), 0.8f);
            fill(titleBar, c, d, c, d, clip);
        }
    }
    return titleBar;
}

void CGUISkin::draw3DMenuPane(IGUIElement* element, const core::recti& r, const core::recti* clip) {
    if (!Driver) return;
    if (Type == EGST_BURNING_SKIN) {
        core::recti raised = r;
        // The burning menu reaches higher than r. The top moves up by three pixels here and by one
        // more inside draw3DButtonPaneStandard, so a top of 100 ends up at 96.
        raised.UpperLeftCorner.Y -= 3;
        draw3DButtonPaneStandard(element, raised, clip);
        return;
    }
    drawFrameLines(r, clip);
    const core::recti body(r.UpperLeftCorner.X + 1, r.UpperLeftCorner.Y + 1, r.LowerRightCorner.X - 2,
                           r.LowerRightCorner.Y - 2);
    const video::SColor face = getColor(EGDC_3D_FACE);
    if (!UseGradient) {
        fill(face, body, clip);
    } else {
        const video::SColor shadow = getColor(EGDC_3D_SHADOW);
        fill(body, face, face, shadow, shadow, clip);
    }
}

void CGUISkin::draw3DToolBar(IGUIElement*, const core::recti& r, const core::recti* clip) {
    if (!Driver) return;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y, x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    fill(getColor(EGDC_3D_SHADOW), core::recti(x1, y2 - 1, x2, y2), clip);
    // Keeps the bottom row free for the shadow line drawn just before.
    const core::recti upper(x1, y1, x2, y2 - 1);
    const video::SColor face = getColor(EGDC_3D_FACE);
    const video::SColor shadow = getColor(EGDC_3D_SHADOW);
    if (!UseGradient) {
        fill(face, upper, clip);
    } else if (Type == EGST_BURNING_SKIN) {
        video::SColor f = face, s = shadow;
        // Raises both alphas to at least 0xF0 on local copies, so the toolbar comes out nearly
        // opaque while the colour table stays as it is. An alpha of 0x50 becomes 0xF0.
        f.a |= 0xF0;
        s.a |= 0xF0;
        fill(r, f, s, f, s, clip);
    } else {
        fill(upper, face, face, shadow, shadow, clip);
    }
}

void CGUISkin::draw3DTabButton(IGUIElement*, bool, const core::recti& r, const core::recti* clip,
                               EGUI_ALIGNMENT alignment) {
    if (!Driver) return;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y, y2 = r.LowerRightCorner.Y;
    // Two columns are held back on the right for the shadow and dark lines, which are drawn at x2
    // and x2 + 1 and so still fall inside r.
    const s32 x2 = r.LowerRightCorner.X - 2;
    const video::SColor highlight = getColor(EGDC_3D_HIGH_LIGHT);
    const video::SColor face = getColor(EGDC_3D_FACE);
    const video::SColor shadow = getColor(EGDC_3D_SHADOW);
    const video::SColor dark = getColor(EGDC_3D_DARK_SHADOW);
    if (alignment == EGUIA_UPPERLEFT) {
        fill(highlight, core::recti(x1 + 1, y1, x2, y1 + 1), clip);
        fill(highlight, core::recti(x1, y1 + 1, x1 + 1, y2), clip);
        fill(face, core::recti(x1 + 1, y1 + 1, x2, y2), clip);
        fill(shadow, core::recti(x2, y1 + 1, x2 + 1, y2), clip);
        fill(dark, core::recti(x2 + 1, y1 + 2, x2 + 2, y2), clip);
    } else {
        // Every alignment other than EGUIA_UPPERLEFT is treated as tabs along the bottom. The
        // outline is turned upside down, and the face and right-hand lines start one row above r.
        fill(highlight, core::recti(x1 + 1, y2 - 1, x2, y2), clip);
        fill(highlight, core::recti(x1, y1, x1 + 1, y2 - 1), clip);
        fill(face, core::recti(x1 + 1, y1 - 1, x2, y2 - 1), clip);
        fill(shadow, core::recti(x2, y1 - 1, x2 + 1, y2 - 1), clip);
        fill(dark, core::recti(x2 + 1, y1 - 1, x2 + 2, y2 - 2), clip);
    }
}

void CGUISkin::draw3DTabBody(IGUIElement*, bool border, bool background, const core::recti& r,
                             const core::recti* clip, s32 tabHeight, EGUI_ALIGNMENT alignment) {
    if (!Driver) return;
    // A height of -1 stands for the skin's button height. Other values are used as given,
    // including 0.
    const s32 h = tabHeight == -1 ? getSize(EGDS_BUTTON_HEIGHT) : tabHeight;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y, x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    const video::SColor highlight = getColor(EGDC_3D_HIGH_LIGHT);
    const video::SColor shadow = getColor(EGDC_3D_SHADOW);
    const bool onTop = alignment == EGUIA_UPPERLEFT;
    if (border) {
        if (onTop) {
            // The body starts below the tab strip plus two pixels: with y1 = 0 and h = 30 the side
            // lines begin at row 32. No line is drawn along the side that faces the tabs.
            fill(highlight, core::recti(x1, y1 + h + 2, x1 + 1, y2), clip);
            fill(shadow, core::recti(x2 - 1, y1 + h + 2, x2, y2), clip);
            fill(shadow, core::recti(x1, y2 - 1, x2, y2), clip);
        } else {
            fill(highlight, core::recti(x1, y1, x1 + 1, y2 - h - 2), clip);
            fill(shadow, core::recti(x2 - 1, y1, x2, y2 - h - 2), clip);
            fill(highlight, core::recti(x1, y1, x2, y1 + 1), clip);
        }
    }
    if (background) {
        const core::recti area = onTop ? core::recti(x1 + 1, y1 + h + 2, x2 - 1, y2 - 1)
                                       : core::recti(x1 + 1, y1 - 1, x2 - 1, y2 - h - 2);
        const video::SColor face = getColor(EGDC_3D_FACE);
        if (!UseGradient)
            fill(face, area, clip);
        else
            fill(area, face, face, shadow, shadow, clip);
    }
}

// Works without the skin's own driver, since the sprite bank does the drawing.
void CGUISkin::drawIcon(IGUIElement*, EGUI_DEFAULT_ICON icon, const core::position2di& position, u32 startTime,
                        u32 currentTime, bool loop, const core::recti* clip) {
    if (!SpriteBank || !inTable(icon, EGDI_COUNT)) return;
    // The last argument asks for centring, so position is the middle of the icon and not its upper
    // left corner. The sprite is tinted opaque black.
    SpriteBank->draw2DSprite(Icons[icon], position, clip, video::SColor(0, 0, 0, 255), startTime, currentTime, loop,
                             true);
}

// ---------------------------------------------------------------------------------------------
// Attributes

void CGUISkin::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    for (s32 i = 0; i < EGDC_COUNT; ++i) out->addColor(GUISkinColorNames[i], Colors[i]);
    for (s32 i = 0; i < EGDS_COUNT; ++i) out->addInt(GUISkinSizeNames[i], Sizes[i]);
    for (s32 i = 0; i < EGDT_COUNT; ++i) out->addStringW(GUISkinTextNames[i], Texts[i].c_str());
    for (s32 i = 0; i < EGDI_COUNT; ++i) out->addInt(GUISkinIconNames[i], static_cast<s32>(Icons[i]));
}

// Overwrites every entry with what the attribute set returns for its key, without checking that
// the key is present. Loading therefore replaces the tables as a whole and doesn't merge into
// them.
void CGUISkin::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions*) {
    if (!in) return;
    for (s32 i = 0; i < EGDC_COUNT; ++i) Colors[i] = in->getColor(GUISkinColorNames[i]);
    for (s32 i = 0; i < EGDS_COUNT; ++i) Sizes[i] = in->getInt(GUISkinSizeNames[i]);
    for (s32 i = 0; i < EGDT_COUNT; ++i) Texts[i] = in->getStringW(GUISkinTextNames[i]).c_str();
    for (s32 i = 0; i < EGDI_COUNT; ++i) Icons[i] = static_cast<u32>(in->getInt(GUISkinIconNames[i]));
}

} // namespace zorvik::gui
