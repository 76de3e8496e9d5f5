/*
 * Keeps rows of text with optional icons and colours, and turns mouse and key input into one
 * selected row that is reported to the parent. Selected is a row index or -1, and the scroll bar's
 * position is the pixel offset of the view into the rows. recalculateItemHeight derives the row
 * height, the total height and the bar's range; it runs when rows are added or removed, when the
 * element moves, and at the start of drawing. recalculateScrollPos then brings the selected row
 * into view. Changes made by code through setSelected post no event, while input handlers do.
 */
#include "gui/CGUIListBox.h"

#include "IAttributes.h"
#include "gui/CGUIScrollBar.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "gui/IGUISpriteBank.h"
#include "os.h"

#include <algorithm>
#include <limits>
#include <string>

namespace zorvik::gui {

namespace {

// Both tables are indexed by EGUI_LISTBOX_COLOR and must keep its order. The names end up in
// written attributes, so renaming one makes earlier data unreadable.
const c8* const UseColorNames[EGUI_LBC_COUNT] = {"UseColText", "UseColTextHl", "UseColIcon", "UseColIconHl"};
const c8* const ColorNames[EGUI_LBC_COUNT] = {"ColText", "ColTextHl", "ColIcon", "ColIconHl"};

// Guards the indexing of Colors and the name tables; kind arrives from callers as a plain enum
// that can hold other values.
bool validKind(EGUI_LISTBOX_COLOR kind) { return kind >= 0 && kind < EGUI_LBC_COUNT; }

// Element coordinates stay within +-(2^30 - 1), whatever sizes a skin holds.
s32 coord(s64 v) { return static_cast<s32>(std::clamp<s64>(v, -((s64(1) << 30) - 1), (s64(1) << 30) - 1)); }

// Scroll positions and total heights may use the full s32 range, unlike the coordinates that go
// through coord.
s32 saturate(s64 v) {
    return static_cast<s32>(
        std::clamp<s64>(v, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()));
}

} // namespace

CGUIListBox::CGUIListBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle,
                         bool clip, bool drawBack, bool moveOverSelect)
    : IGUIListBox(environment, parent, id, rectangle), DrawBack(drawBack), MoveOverSelect(moveOverSelect) {
    IGUISkin* skin = environment ? environment->getSkin() : nullptr;
    const s32 s = skin ? skin->getSize(EGDS_SCROLLBAR_SIZE) : 0;
    const s32 w = RelativeRect.getWidth();
    const s32 h = RelativeRect.getHeight();
    // The bar fills the right edge in the list's own coordinates: a list 200 wide with a bar size
    // of 16 puts it from 184 to 200.
    ScrollBar = new CGUIScrollBar(false, environment, this, 0, core::recti(coord(s64(w) - s), 0, w, h), !clip);
    ScrollBar->setSubElement(true);
    ScrollBar->setTabStop(false);
    // Both upright sides follow the list's right edge, the top follows its top and the bottom its
    // bottom, so the bar keeps its width when the list is resized.
    ScrollBar->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    ScrollBar->setVisible(false);
    ScrollBar->setPos(0);
    NoClip = !clip;
    TabStop = true;
    setTabOrderAutomatically();
    // Comes last because it ends in recalculateItemHeight, which needs the bar to set its range
    // and visibility.
    updateAbsolutePosition();
}

CGUIListBox::~CGUIListBox() {
    // Gives back the reference from new; the two drops below match the grabs in
    // recalculateItemHeight and setSpriteBank.
    if (ScrollBar) ScrollBar->drop();
    if (Font) Font->drop();
    if (IconBank) IconBank->drop();
}

void CGUIListBox::updateAbsolutePosition() {
    IGUIElement::updateAbsolutePosition();
    // The height of the element decides how far the rows can scroll, so a new size needs a new
    // range.
    recalculateItemHeight();
}

// ---------------------------------------------------------------------------------------------
// Items

const wchar_t* CGUIListBox::getListItem(u32 index) const {
    // The pointer leads into the item's own string and may dangle once items are added, removed or
    // changed.
    return index < Items.size() ? Items[index].Text.c_str() : nullptr;
}

u32 CGUIListBox::addItem(const wchar_t* text, s32 icon) {
    SItem item;
    item.Text = text ? text : L"";
    item.Icon = icon;
    Items.push_back(item);
    recalculateItemHeight();
    recalculateIconWidth(icon);
    return static_cast<u32>(Items.size() - 1);
}

void CGUIListBox::removeItem(u32 index) {
    if (index >= Items.size()) return;
    // The selection stays with its row: with row 5 selected, removing row 2 makes it 4, removing
    // row 5 clears it, and removing row 7 changes nothing.
    if (Selected == static_cast<s32>(index)) {
        Selected = -1;
    } else if (Selected > static_cast<s32>(index)) {
        --Selected;
        SelectTime = os::Timer::getTime();
    }
    Items.erase(Items.begin() + index);
    recalculateItemHeight();
}

s32 CGUIListBox::getIcon(u32 index) const { return index < Items.size() ? Items[index].Icon : -1; }

void CGUIListBox::setSpriteBank(IGUISpriteBank* bank) {
    // Grabbed before the old bank is dropped, so setting the same bank again cannot free it. Icon
    // widths are measured when items are added or set, so the bank should be in place before that.
    if (bank) bank->grab();
    if (IconBank) IconBank->drop();
    IconBank = bank;
}

void CGUIListBox::clear() {
    Items.clear();
    // The one place where the icon column shrinks; elsewhere IconWidth only grows.
    IconWidth = 0;
    Selected = -1;
    if (ScrollBar) ScrollBar->setPos(0);
    recalculateItemHeight();
}

void CGUIListBox::setSelected(s32 index) {
    // An index outside the list clears the selection instead of failing.
    Selected = index >= 0 && static_cast<u32>(index) < Items.size() ? index : -1;
    SelectTime = os::Timer::getTime();
    recalculateScrollPos();
}

void CGUIListBox::setItemColor(u32 index, video::SColor color) {
    if (index >= Items.size()) return;
    for (SItemColor& c : Items[index].Colors) {
        c.Use = true;
        c.Color = color;
    }
}

void CGUIListBox::setItemColor(u32 index, EGUI_LISTBOX_COLOR kind, video::SColor color) {
    if (index >= Items.size() || !validKind(kind)) return;
    Items[index].Colors[kind] = {true, color};
}

void CGUIListBox::clearItemColor(u32 index) {
    if (index >= Items.size()) return;
    // Only the flag goes; the stored colour stays and getItemColor still returns it.
    for (SItemColor& c : Items[index].Colors) c.Use = false;
}

void CGUIListBox::clearItemColor(u32 index, EGUI_LISTBOX_COLOR kind) {
    if (index >= Items.size() || !validKind(kind)) return;
    Items[index].Colors[kind].Use = false;
}

bool CGUIListBox::hasItemColor(u32 index, EGUI_LISTBOX_COLOR kind) const {
    return index < Items.size() && validKind(kind) && Items[index].Colors[kind].Use;
}

// Returns the stored colour whether or not it is in use; hasItemColor tells which. A bad index or
// kind gives a colour of all zeros.
video::SColor CGUIListBox::getItemColor(u32 index, EGUI_LISTBOX_COLOR kind) const {
    if (index >= Items.size() || !validKind(kind)) return video::SColor(0, 0, 0, 0);
    return Items[index].Colors[kind].Color;
}

video::SColor CGUIListBox::getItemDefaultColor(EGUI_LISTBOX_COLOR kind) const {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin) return video::SColor(0, 0, 0, 0);
    switch (kind) {
    case EGUI_LBC_TEXT: return skin->getColor(EGDC_BUTTON_TEXT);
    case EGUI_LBC_TEXT_HIGHLIGHT: return skin->getColor(EGDC_HIGH_LIGHT_TEXT);
    case EGUI_LBC_ICON: return skin->getColor(EGDC_ICON);
    case EGUI_LBC_ICON_HIGHLIGHT: return skin->getColor(EGDC_ICON_HIGH_LIGHT);
    default: return video::SColor(0, 0, 0, 0);
    }
}

video::SColor CGUIListBox::colorOf(const SItem& item, EGUI_LISTBOX_COLOR kind) const {
    // Indexes Colors unchecked, so kind must be one of the valid values. A row without its own
    // colour follows the skin, including later changes to it.
    return item.Colors[kind].Use ? item.Colors[kind].Color : getItemDefaultColor(kind);
}

void CGUIListBox::setItem(u32 index, const wchar_t* text, s32 icon) {
    if (index >= Items.size()) return;
    Items[index].Text = text ? text : L"";
    Items[index].Icon = icon;
    recalculateItemHeight();
    recalculateIconWidth(icon);
}

s32 CGUIListBox::insertItem(u32 index, const wchar_t* text, s32 icon) {
    // An index equal to the number of items is allowed and appends.
    if (index > Items.size()) return -1;
    SItem item;
    item.Text = text ? text : L"";
    item.Icon = icon;
    Items.insert(Items.begin() + index, item);
    recalculateItemHeight();
    recalculateIconWidth(icon);
    return static_cast<s32>(index);
}

void CGUIListBox::swapItems(u32 index1, u32 index2) {
    if (index1 >= Items.size() || index2 >= Items.size()) return;
    std::swap(Items[index1], Items[index2]);
}

// ---------------------------------------------------------------------------------------------
// Layout

void CGUIListBox::recalculateItemHeight() {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
    // The height is measured again only when the skin hands out another font object. The new font
    // is grabbed before the old one is dropped.
    if (font != Font) {
        if (font) font->grab();
        if (Font) Font->drop();
        Font = font;
        // Each row is the letter's height plus 4 pixels: a height of 12 gives rows of 16. Without
        // a font, rows have no height.
        ItemHeight = Font ? Font->getDimension(L"A").Height + 4 : 0;
    }
    TotalItemHeight = saturate(s64(ItemHeight) * static_cast<s64>(Items.size()));
    if (!ScrollBar) return;
    const s32 height = AbsoluteRect.getHeight();
    // Ten rows of 16 make 160; in a list 100 high the bar then runs up to 60 and is shown.
    ScrollBar->setMax(saturate(s64(TotalItemHeight) - height));
    ScrollBar->setVisible(TotalItemHeight > height);
}

void CGUIListBox::recalculateIconWidth(s32 icon) {
    if (!IconBank || icon < 0) return;
    const core::array<SGUISprite>& sprites = IconBank->getSprites();
    if (static_cast<u32>(icon) >= sprites.size() || sprites[static_cast<u32>(icon)].Frames.empty()) return;
    // The first frame stands for the whole sprite; the later frames of an animation do not affect
    // the column's width.
    const u32 rectangle = sprites[static_cast<u32>(icon)].Frames[0].rectNumber;
    const core::array<core::recti>& positions = IconBank->getPositions();
    if (rectangle >= positions.size()) return;
    IconWidth = std::max(IconWidth, positions[rectangle].getWidth());
}

// Scrolls by the least amount that brings the selected row fully into view; with no selection it
// aims at the end of the list.
void CGUIListBox::recalculateScrollPos() {
    if (!AutoScroll || !ScrollBar) return;
    const s64 pos = ScrollBar->getPos();
    const s64 p = (Selected == -1 ? s64(TotalItemHeight) : s64(Selected) * ItemHeight) - pos;
    // The lowest offset at which a whole row still fits. With rows of 16 and a height of 100 it is
    // 84: row 9 starts at 144, which is 60 too low, so an unscrolled view moves to 60. A row above
    // the view is placed at the top edge instead.
    const s64 room = s64(AbsoluteRect.getHeight()) - ItemHeight;
    if (p < 0)
        ScrollBar->setPos(saturate(pos + p));
    else if (p > room)
        ScrollBar->setPos(saturate(pos + p - room));
}

// ---------------------------------------------------------------------------------------------
// Events

void CGUIListBox::post(EGUI_EVENT_TYPE type) {
    // The parent handles the event before this returns and may change the list meanwhile, so
    // callers should not keep references to items across it.
    if (!Parent) return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent = {this, nullptr, static_cast<u32>(type)};
    Parent->OnEvent(e);
}

void CGUIListBox::selectNew(s32 y, bool hoverOnly) {
    const u32 now = os::Timer::getTime();
    const s32 old = Selected;
    // Converts a screen position to a row: with the list's top at 50, a scroll of 30 and rows of
    // 16, y = 100 gives (100 - 1 - 50 + 30) / 16 = 79 / 16 = 4. Without a row height the selection
    // stays. A position below the last row selects the last one.
    if (ItemHeight != 0)
        Selected = saturate((s64(y) - 1 - AbsoluteRect.UpperLeftCorner.Y + ScrollBar->getPos()) / ItemHeight);
    const s32 count = static_cast<s32>(Items.size());
    if (Selected < 0)
        Selected = 0;
    else if (Selected >= count)
        Selected = count - 1;
    recalculateScrollPos();
    // A second click on the same row within SelectAgainMs is reported as a repeated selection. A
    // slower one is reported as a change, even though the row is the same.
    if (!hoverOnly && Parent)
        post(Selected == old && now < SelectTime + SelectAgainMs ? EGE_LIST_BOX_SELECTED_AGAIN
                                                                  : EGE_LIST_BOX_CHANGED);
    // Updated after the comparison above, which needs the time of the previous selection.
    SelectTime = now;
}

bool CGUIListBox::itemStartsWith(const SItem& item, const core::stringw& prefix) const {
    if (item.Text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const s64 a = item.Text[i];
        const s64 b = prefix[i];
        if (a != b && a - b != 65 && b - a != 65) return false;
    }
    return true;
}

// Finds rows by typing: keys in quick succession build a prefix, so 'b' and then 'l' look for
// "bl", while a pause longer than KeySearchMs starts a new one.
bool CGUIListBox::searchByKey(wchar_t c) {
    const u32 now = os::Timer::getTime();
    if (now - LastKeyTime < KeySearchMs) {
        // A held key repeating its one character does not grow the search text.
        if (!(KeyBuffer.size() == 1 && KeyBuffer[0] == c)) KeyBuffer += c;
    } else {
        KeyBuffer.assign(1, c);
    }
    LastKeyTime = now;

    const s32 count = static_cast<s32>(Items.size());
    // While a longer prefix is typed, a selected row that still matches is kept. A single
    // character skips this test, so pressing it repeatedly steps through the matching rows.
    if (Selected >= 0 && Selected < count && KeyBuffer.size() > 1 &&
        itemStartsWith(Items[static_cast<std::size_t>(Selected)], KeyBuffer))
        return true;

    // During a drag, or when the selection follows the mouse, the search moves the selection
    // without telling the parent.
    const bool quiet = Selecting || MoveOverSelect;
    // Starts behind the selected row, or at row 0 when nothing is selected.
    for (s32 i = Selected + 1 > 0 ? Selected + 1 : 0; i < count; ++i) {
        if (!itemStartsWith(Items[static_cast<std::size_t>(i)], KeyBuffer)) continue;
        if (i != Selected && !quiet) post(EGE_LIST_BOX_CHANGED);
        setSelected(i);
        return true;
    }
    if (Selected >= 0) {
        // The second pass wraps round from row 0 up to and including the selected row, so a sole
        // match finds itself again.
        const s32 last = std::min(Selected, count - 1);
        for (s32 i = 0; i <= last; ++i) {
            if (!itemStartsWith(Items[static_cast<std::size_t>(i)], KeyBuffer)) continue;
            const s32 before = Selected;
            // Set before the event so that the parent reads the new row; setSelected afterwards
            // checks the index again, in case the parent changed the list.
            Selected = i;
            // The parent hears of the change when the search wrapped onto another item.
            if (i != before && !quiet) post(EGE_LIST_BOX_CHANGED);
            setSelected(i);
            return true;
        }
    }
    // The key counts as handled even when no row matched.
    return true;
}

bool CGUIListBox::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);
    switch (event.EventType) {
    case EET_GUI_EVENT:
        if (event.GUIEvent.EventType == EGE_FOCUS_LOST && event.GUIEvent.Caller == this) {
            // Ends a drag whose button release may go to another element.
            Selecting = false;
        } else if (event.GUIEvent.EventType == EGE_SCROLL_BAR_CHANGED && event.GUIEvent.Caller == ScrollBar) {
            // Needs no action and is not passed on: draw reads the bar's position each time.
            return true;
        }
        break;
    case EET_MOUSE_INPUT_EVENT: {
        const core::position2di p(event.MouseInput.X, event.MouseInput.Y);
        switch (event.MouseInput.Event) {
        // Pressing only begins the drag; the row is chosen by the movement or the release that
        // follows.
        case EMIE_LMOUSE_PRESSED_DOWN: Selecting = true; return true;
        case EMIE_LMOUSE_LEFT_UP:
            Selecting = false;
            // A release outside the list ends the drag and leaves the selection as it is.
            if (isPointInside(p)) selectNew(p.Y, false);
            return true;
        case EMIE_MOUSE_MOVED:
            if ((Selecting || MoveOverSelect) && isPointInside(p)) {
                // Moves the selection silently; the parent is told on release.
                selectNew(p.Y, true);
                return true;
            }
            break;
        case EMIE_MOUSE_WHEEL: {
            const f32 w = event.MouseInput.Wheel;
            // Whole notches, saturated.
            const s64 notches = w != w ? 0
                                : w >= 1e12f ? s64(1e12) : w <= -1e12f ? -s64(1e12) : static_cast<s64>(w);
            // One positive notch moves the view up by 10 pixels. At the limit the product is
            // 10^13, well within s64.
            ScrollBar->setPos(saturate(s64(ScrollBar->getPos()) - 10 * notches));
            return true;
        }
        default: break;
        }
        break;
    }
    case EET_KEY_INPUT_EVENT: {
        const SEvent::SKeyInput& key = event.KeyInput;
        if (!key.PressedDown) {
            // Confirming happens on release of the key, and is reported like a second click on the
            // row.
            if (key.Key == KEY_RETURN || key.Key == KEY_SPACE) {
                post(EGE_LIST_BOX_SELECTED_AGAIN);
                return true;
            }
            break;
        }
        const u32 code = key.Key;
        if (code == KEY_PRIOR || code == KEY_NEXT || code == KEY_END || code == KEY_HOME || code == KEY_UP ||
            code == KEY_DOWN) {
            const s32 old = Selected;
            const s32 count = static_cast<s32>(Items.size());
            // Held in 64 bits so that stepping by a page cannot overflow before the result is
            // limited.
            s64 target = old;
            // The number of whole rows that fit: 100 / 16 = 6, so page down leads from row 2 to
            // row 8.
            const s64 page = ItemHeight != 0 ? AbsoluteRect.getHeight() / ItemHeight : 0;
            switch (code) {
            case KEY_PRIOR: target = s64(old) - page; break;
            case KEY_NEXT: target = s64(old) + page; break;
            case KEY_END: target = s64(count) - 1; break;
            case KEY_HOME: target = 0; break;
            case KEY_UP: target = s64(old) - 1; break;
            default: target = s64(old) + 1; break;
            }
            // Steps past either end stop at the last or first row instead of wrapping.
            if (target >= count)
                target = s64(count) - 1;
            else if (target < 0)
                target = 0;
            Selected = static_cast<s32>(target);
            recalculateScrollPos();
            // No event when the key left the selection where it was, for example up on the first
            // row.
            if (Selected != old && !Selecting && !MoveOverSelect) post(EGE_LIST_BOX_CHANGED);
            return true;
        }
        // Keys without a character go on to the base class.
        if (key.Char != 0) return searchByKey(static_cast<wchar_t>(key.Char));
        break;
    }
    default: break;
    }
    return IGUIElement::OnEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CGUIListBox::draw() {
    if (!Visible) return;
    // Picks up a font changed in the skin since the last frame, before the bar's visibility and
    // the row height are used.
    recalculateItemHeight();
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin) return;
    const s32 barSize = ScrollBar->isVisible() ? skin->getSize(EGDS_SCROLLBAR_SIZE) : 0;

    const s32 right = coord(s64(AbsoluteRect.LowerRightCorner.X) - barSize);
    // Leaves one pixel for the border and stops at the scroll bar, so long texts do not run
    // beneath it.
    core::recti clientClip(AbsoluteRect.UpperLeftCorner.X + 1, AbsoluteRect.UpperLeftCorner.Y + 1, right,
                           AbsoluteRect.LowerRightCorner.Y - 1);
    clientClip.clipAgainst(ClipRect);
    skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_HIGH_LIGHT), true, DrawBack, AbsoluteRect, &clientClip);

    const s32 scroll = ScrollBar->getPos();
    const s32 top = AbsoluteRect.UpperLeftCorner.Y;
    const s32 bottom = AbsoluteRect.LowerRightCorner.Y;
    const s32 count = static_cast<s32>(Items.size());
    // Only the rows that meet the list are visited.
    s32 first = 0;
    // Starts one row early at most, which the test on rowBottom makes up for: with rows of 16 and
    // a scroll of 40, (40 - 16) / 16 = 1, and row 1, ending at 32, is skipped. At a scroll of 0
    // the result -1 is raised to 0.
    if (ItemHeight > 0) first = std::clamp<s32>(saturate((s64(scroll) - ItemHeight) / ItemHeight), 0, count);
    const u32 now = os::Timer::getTime();
    for (s32 i = first; i < count; ++i) {
        const s64 rowTop = s64(top) - scroll + s64(i) * ItemHeight;
        const s64 rowBottom = rowTop + ItemHeight;
        // Rows run downwards, so once one starts below the list no later one can be seen.
        if (rowTop > bottom) break;
        if (rowBottom < top) continue;
        const core::recti row(AbsoluteRect.UpperLeftCorner.X + 1, coord(rowTop), right, coord(rowBottom));
        const SItem& item = Items[static_cast<std::size_t>(i)];
        const bool selected = i == Selected;
        if (selected) skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT), row, &clientClip);
        if (!Font) continue;
        core::recti textRect = row;
        textRect.UpperLeftCorner.X = coord(s64(textRect.UpperLeftCorner.X) + 3);
        if (IconBank && item.Icon >= 0) {
            // The sprite is drawn around a centre. With a row starting at 11 and a column of 16,
            // the text edge is 14 and the icon's centre 14 + 8 = 22.
            const core::position2di centre(coord(s64(textRect.UpperLeftCorner.X) + IconWidth / 2),
                                           coord(s64(row.UpperLeftCorner.Y) + row.getHeight() / 2));
            // A selected icon gets the time of its selection and the current time, so an animation
            // runs from the moment it was chosen. Other icons get 0 for both and do not change
            // with time.
            if (selected)
                IconBank->draw2DSprite(static_cast<u32>(item.Icon), centre, &clientClip,
                                       colorOf(item, EGUI_LBC_ICON_HIGHLIGHT), SelectTime, now, false, true);
            else
                IconBank->draw2DSprite(static_cast<u32>(item.Icon), centre, &clientClip,
                                       colorOf(item, EGUI_LBC_ICON), 0, 0, false, true);
        }
        // Rows without an icon are indented by the column as well, which keeps all texts aligned:
        // 14 + 16 + 3 = 33 in the example above.
        textRect.UpperLeftCorner.X = coord(s64(textRect.UpperLeftCorner.X) + IconWidth + 3);
        Font->draw(item.Text.c_str(), textRect, colorOf(item, selected ? EGUI_LBC_TEXT_HIGHLIGHT : EGUI_LBC_TEXT),
                   false, true, &clientClip);
    }
    IGUIElement::draw();
}

// ---------------------------------------------------------------------------------------------
// Attributes

core::stringc CGUIListBox::itemAttributeName(const c8* base, u32 index) {
    core::stringc name = base;
    if (index >= 256) {
        // One raw character would repeat the names of item index % 256.
        name += '#';
        // Item 300 becomes "text#300". Item 0 uses the bare name, since a zero character would end
        // the string anyway.
        name += std::to_string(index).c_str();
    } else if (index != 0) {
        name += static_cast<c8>(index);
    }
    return name;
}

void CGUIListBox::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    IGUIElement::serializeAttributes(out, options);
    if (!out) return;
    out->addBool("DrawBack", DrawBack);
    out->addBool("MoveOverSelect", MoveOverSelect);
    out->addBool("AutoScroll", AutoScroll);
    out->addInt("ItemCount", static_cast<s32>(Items.size()));
    for (u32 i = 0; i < Items.size(); ++i) {
        out->addStringW(itemAttributeName("text", i).c_str(), Items[i].Text.c_str());
        for (s32 k = 0; k < EGUI_LBC_COUNT; ++k) {
            const SItemColor& c = Items[i].Colors[k];
            out->addBool(itemAttributeName(UseColorNames[k], i).c_str(), c.Use);
            // Colours not in use are left out; reading checks the flag first in the same way.
            // Icons are not written, so items read back have none.
            if (c.Use) out->addColor(itemAttributeName(ColorNames[k], i).c_str(), c.Color);
        }
    }
}

void CGUIListBox::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    // Runs even without attributes to read. The loop below depends on it: starting from an empty
    // list, the item just added is the one at index.
    clear();
    if (in) {
        DrawBack = in->getBool("DrawBack");
        MoveOverSelect = in->getBool("MoveOverSelect");
        AutoScroll = in->getBool("AutoScroll");
    }
    IGUIElement::deserializeAttributes(in, options);
    if (!in) return;
    // Every item has its text attribute: a count beyond the container's size is not believed.
    const s32 count = std::clamp(in->getInt("ItemCount"), 0, in->getAttributeCount());
    for (s32 i = 0; i < count; ++i) {
        const u32 index = static_cast<u32>(i);
        const core::stringw text = in->getStringW(itemAttributeName("text", index).c_str());
        addItem(text.c_str(), -1);
        for (s32 k = 0; k < EGUI_LBC_COUNT; ++k) {
            // Taken after addItem, because appending can move the items and would leave an earlier
            // reference dangling.
            SItemColor& c = Items[index].Colors[k];
            c.Use = in->getBool(itemAttributeName(UseColorNames[k], index).c_str());
            if (c.Use) c.Color = in->getColor(itemAttributeName(ColorNames[k], index).c_str());
        }
    }
}

} // namespace zorvik::gui
