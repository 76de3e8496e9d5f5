/*
 * Runs a tree of GUI elements under one root that is a member of the environment: it draws the
 * tree, routes keyboard and mouse input to the focused or hovered element, and holds the skin,
 * factories, fonts, faces and sprite banks that elements share. drawAll fits the root to the
 * render target, draws, then runs OnPostRender, where tool tips appear. postEventFromUser settles
 * the hovered element and the focus before it passes an event on. The root forwards events and
 * attribute calls back to the environment, which hands GUI events to the user receiver. Shared
 * objects are reference counted, but the root is left out of that counting.
 */
#include "gui/CGUIEnvironment.h"

#include "IAttributes.h"
#include "IFileSystem.h"
#include "IOSOperator.h"
#include "IReadFile.h"
#include "IXMLReader.h"
#include "gui/BuiltInFont.h"
#include "gui/CGUIButton.h"
#include "gui/CGUIDefaultElementFactory.h"
#include "gui/CGUIEditBox.h"
#include "gui/CGUIFont.h"
#include "gui/CGUIImage.h"
#include "gui/CGUIInOutFader.h"
#include "gui/CGUIListBox.h"
#include "gui/CGUIScrollBar.h"
#include "gui/CGUISkin.h"
#include "gui/CGUISpriteBank.h"
#include "gui/CGUIStaticText.h"
#include "gui/CGUITTFont.h"
#include "gui/IGUIElementFactory.h"
#include "gui/IGUIFont.h"
#include "gui/IGUIStaticText.h"
#include "os.h"
#include "video/IRenderTarget.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <limits>
#include <cstring>

namespace zorvik::gui {

namespace {

// A missing driver or a driver without a current target gives 0 x 0. It takes the driver as a
// parameter so that the constructor can size the root without relying on the Driver member being
// set yet.
core::dimension2di targetSizeOf(const video::IVideoDriver* driver) {
    const video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
    return target ? target->getSize() : core::dimension2di(0, 0);
}

template <typename T>
void grabIf(T* p) {
    if (p) p->grab();
}

// Takes the pointer by reference and nulls it, so a second release of the same member does
// nothing.
template <typename T>
void release(T*& p) {
    if (p) p->drop();
    p = nullptr;
}

// Depth first, with the start element tested before its children; among elements sharing an id,
// the first one met in that order wins.
IGUIElement* findById(IGUIElement* start, s32 id) {
    if (start->getID() == id) return start;
    for (IGUIElement* child : start->getChildren())
        if (IGUIElement* found = findById(child, id)) return found;
    return nullptr;
}

// Same order as findById. The comparison is case-sensitive, and name must not be null because
// strcmp reads it; getElementFromName replaces a null beforehand.
IGUIElement* findByName(IGUIElement* start, const c8* name) {
    if (std::strcmp(start->getName(), name) == 0) return start;
    for (IGUIElement* child : start->getChildren())
        if (IGUIElement* found = findByName(child, name)) return found;
    return nullptr;
}

// Children before their parent, the last child (topmost) first; invisible subtrees never match.
IGUIElement* elementAt(IGUIElement* element, const core::position2di& point) {
    if (!element->isVisible()) return nullptr;
    // The children are tried without first testing the parent's own rectangle, so a child can
    // match at a point where its parent would not. The result carries no extra reference.
    const IGUIElement::ChildList& children = element->getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IGUIElement* found = elementAt(*it, point)) return found;
    return element->isPointInside(point) ? element : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The root element

CGUIEnvironment::CRootElement::CRootElement(CGUIEnvironment* environment, const core::recti& rectangle)
    : IGUIElement(EGUIET_ELEMENT, environment, nullptr, 0, rectangle), Owner(environment) {
    TabGroup = true;
}

// Events that end at the root go to the environment's OnEvent, which decides whether the user
// receiver sees them.
bool CGUIEnvironment::CRootElement::OnEvent(const SEvent& event) { return Owner->OnEvent(event); }

// The environment then visits the root's children itself and does not call this method again,
// which keeps the two from calling each other forever.
void CGUIEnvironment::CRootElement::OnPostRender(u32 timeMs) { Owner->OnPostRender(timeMs); }

void CGUIEnvironment::CRootElement::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    Owner->serializeAttributes(out, options);
}

void CGUIEnvironment::CRootElement::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    Owner->deserializeAttributes(in, options);
}

// Leaves RelativeRect as it was, unlike resetTo. The size is used directly as the lower right
// corner, which is the same corner drawAll compares with the target size.
void CGUIEnvironment::CRootElement::resizeTo(const core::dimension2di& size) {
    DesiredRect = core::recti(DesiredRect.UpperLeftCorner.X, DesiredRect.UpperLeftCorner.Y, size.Width, size.Height);
    AbsoluteRect = DesiredRect;
    ClipRect = DesiredRect;
}

void CGUIEnvironment::CRootElement::resetTo(const core::dimension2di& size) {
    DesiredRect = core::recti(0, 0, size.Width, size.Height);
    RelativeRect = DesiredRect;
    AbsoluteRect = DesiredRect;
    ClipRect = DesiredRect;
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

CGUIEnvironment::CGUIEnvironment(io::IFileSystem* fileSystem, video::IVideoDriver* driver, IOSOperator* op)
    : Root(this, core::recti(core::position2di(0, 0), targetSizeOf(driver))), Driver(driver), FileSystem(fileSystem),
      Operator(op) {
    // The environment keeps its own reference to each of the three objects, any of which may be
    // null; the destructor gives these references back.
    grabIf(FileSystem);
    grabIf(Driver);
    grabIf(Operator);
    auto* factory = new CGUIDefaultElementFactory(this);
    // Registering takes a reference, so the one from new is dropped right after and the list
    // becomes the owner. Being registered first, this factory is the one
    // getDefaultGUIElementFactory returns and the first that addGUIElement asks.
    registerGUIElementFactory(factory);
    factory->drop();
    // Must come before createSkin, which fetches the built-in font and its sprite bank for the new
    // skin.
    loadBuiltInFont();
    IGUISkin* skin = createSkin(EGST_WINDOWS_METALLIC);
    setSkin(skin);
    skin->drop();
}

CGUIEnvironment::~CGUIEnvironment() {
    // Hovered may point to the root, which was never grabbed and so must not be dropped. Focus
    // needs no such test, since setFocus turns the root into null.
    if (Hovered && Hovered != &Root) Hovered->drop();
    Hovered = nullptr;
    release(Driver);
    release(Focus);
    release(ToolTip);
    release(Operator);
    release(CurrentSkin);
    for (IGUIElementFactory* factory : Factories) factory->drop();
    Factories.clear();
    // Each list entry owns one reference. TrueType fonts go before the faces they were attached
    // to, and bitmap fonts before the sprite banks.
    for (STTFontEntry& entry : TTFonts) entry.Font->drop();
    TTFonts.clear();
    for (SFaceEntry& entry : Faces) entry.Face->drop();
    Faces.clear();
    for (SFontEntry& entry : Fonts) entry.Font->drop();
    Fonts.clear();
    for (SBankEntry& entry : Banks) entry.Bank->drop();
    Banks.clear();
    release(FileSystem);
    // The root's own destruction then detaches and drops the whole tree.
}

// The root is a member of the environment and lives exactly as long as it does, so its reference
// count is left alone. Pair this with dropElement, which skips the same two cases, null and the
// root.
void CGUIEnvironment::grabElement(IGUIElement* element) const {
    if (element && element != &Root) element->grab();
}

void CGUIEnvironment::dropElement(IGUIElement* element) const {
    if (element && element != &Root) element->drop();
}

core::dimension2di CGUIEnvironment::renderTargetSize() const { return targetSizeOf(Driver); }

// ---------------------------------------------------------------------------------------------
// Drawing

void CGUIEnvironment::drawAll() {
    if (Driver) {
        // The target's size can differ from one frame to the next, so it is compared on each draw.
        // Absolute positions in the tree are recomputed only when the root really changed, for
        // example from 800 x 600 to 1024 x 768.
        const core::dimension2di size = renderTargetSize();
        const core::position2di corner = Root.getAbsolutePosition().LowerRightCorner;
        if (corner.X != size.Width || corner.Y != size.Height) {
            Root.resizeTo(size);
            Root.updateAbsolutePosition();
        }
    }
    // Later children are drawn over earlier ones, so the tool tip is moved to the end before
    // drawing.
    if (ToolTip) Root.bringToFront(ToolTip);
    Root.draw();
    OnPostRender(os::Timer::getTime());
}

void CGUIEnvironment::OnPostRender(u32 timeMs) {
    // The unsigned difference stays right when the millisecond counter wraps: with a last time of
    // 4294967291 and a current time of 5 it gives 10. A tip needs a hovered element other than the
    // root with a non-empty text, and no tip already showing.
    if (timeMs - ToolTipLastTime >= ToolTipLaunch && Hovered && Hovered != &Root && !ToolTip &&
        !Hovered->getToolTipText().empty())
        showToolTip();
    if (!Root.isVisible()) return;
    const IGUIElement::ChildList& children = Root.getChildren();
    // The iterator moves on before the call, so it no longer rests on the child if that child
    // removes itself.
    for (auto it = children.begin(); it != children.end();) (*it++)->OnPostRender(timeMs);
}

// Expects Hovered to be set and ToolTip to be null, as OnPostRender checks. Without a skin or a
// tool tip font nothing is shown, and the next OnPostRender tries again.
void CGUIEnvironment::showToolTip() {
    IGUIFont* font = CurrentSkin ? CurrentSkin->getFont(EGDF_TOOLTIP) : nullptr;
    if (!font) return;
    const core::stringw text = Hovered->getToolTipText();
    core::dimension2di d = font->getDimension(text.c_str());
    d.Width += 2 * CurrentSkin->getSize(EGDS_TEXT_DISTANCE_X);
    d.Height += 2 * CurrentSkin->getSize(EGDS_TEXT_DISTANCE_Y);

    const core::position2di p = LastHoverPosition;
    // Places the box just above the pointer with its left edge at the pointer. With the pointer at
    // y = 100 and d.Height = 20 it spans y from 79 to 98.
    core::recti pos(p.X, p.Y - d.Height - 1, p.X + d.Width, p.Y - 2);
    const core::recti& screen = Root.getAbsolutePosition();
    // The box is moved only when it fits on the screen at all. The right and lower edges are
    // corrected first, then the left and upper ones; on a screen 800 wide, a box from 750 to 850
    // gets a shift of -50 and ends up at 700 to 800.
    if (screen.getWidth() >= d.Width && screen.getHeight() >= pos.getHeight()) {
        core::position2di shift(0, 0);
        if (pos.LowerRightCorner.X > screen.LowerRightCorner.X)
            shift.X = screen.LowerRightCorner.X - pos.LowerRightCorner.X;
        if (pos.LowerRightCorner.Y > screen.LowerRightCorner.Y)
            shift.Y = screen.LowerRightCorner.Y - pos.LowerRightCorner.Y;
        pos.UpperLeftCorner += shift;
        pos.LowerRightCorner += shift;
        shift = core::position2di(0, 0);
        if (pos.UpperLeftCorner.X < screen.UpperLeftCorner.X)
            shift.X = screen.UpperLeftCorner.X - pos.UpperLeftCorner.X;
        if (pos.UpperLeftCorner.Y < screen.UpperLeftCorner.Y)
            shift.Y = screen.UpperLeftCorner.Y - pos.UpperLeftCorner.Y;
        pos.UpperLeftCorner += shift;
        pos.LowerRightCorner += shift;
    }

    IGUIStaticText* tip = addStaticText(text.c_str(), pos, true, true, &Root, -1, true);
    if (!tip) return;
    tip->setOverrideColor(CurrentSkin->getColor(EGDC_TOOLTIP));
    tip->setBackgroundColor(CurrentSkin->getColor(EGDC_TOOLTIP_BACKGROUND));
    tip->setOverrideFont(font);
    tip->setSubElement(true);
    // The tree owns the label; this extra reference belongs to the ToolTip member and is given
    // back by release(ToolTip) once the pointer enters another element.
    tip->grab();
    ToolTip = tip;
    // Replaces the estimated height with the height the label reports for its text, keeping the
    // upper edge where it is.
    core::recti fitted = tip->getRelativePosition();
    fitted.LowerRightCorner.Y = fitted.UpperLeftCorner.Y + tip->getTextHeight();
    tip->setRelativePosition(fitted);
}

void CGUIEnvironment::clear() {
    // The environment's own references go first, so that neither member still points to an element
    // taken off the tree below. No EGE_FOCUS_LOST or EGE_LEFT is sent here. The loop asks for the
    // last child anew on each pass because remove() changes the list.
    release(Focus);
    dropElement(Hovered);
    Hovered = nullptr;
    while (!Root.getChildren().empty()) Root.getChildren().back()->remove();
}

// ---------------------------------------------------------------------------------------------
// Input

bool CGUIEnvironment::sendGUIEvent(IGUIElement* to, EGUI_EVENT_TYPE type, IGUIElement* caller, IGUIElement* other) {
    // The result is the receiver's answer; setFocus and removeFocus read true as a refusal.
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent = {caller, other, static_cast<u32>(type)};
    return to->OnEvent(e);
}

bool CGUIEnvironment::postEventFromUser(const SEvent& event) {
    switch (event.EventType) {
    case EET_KEY_INPUT_EVENT: {
        if (event.KeyInput.PressedDown && event.KeyInput.Key == KEY_TAB) {
            // Shift reverses the direction and Control moves between tab groups. If no other
            // element is found or the focus change is refused, the Tab key goes on to the focused
            // element like any other key.
            IGUIElement* next = getNextElement(event.KeyInput.Shift, event.KeyInput.Control);
            if (next && next != Focus && setFocus(next)) return true;
        }
        if (!Focus) return false;
        IGUIElement* focus = Focus;
        // The handler may remove the element or move the focus, so the element is held by an extra
        // reference until OnEvent has returned.
        focus->grab();
        const bool consumed = focus->OnEvent(event);
        focus->drop();
        return consumed;
    }
    case EET_MOUSE_INPUT_EVENT: {
        // Has to run first: the press handling below focuses whatever is hovered now, not what was
        // hovered at the previous event.
        updateHoveredElement(core::position2di(event.MouseInput.X, event.MouseInput.Y));
        // A left press outside the focused element moves the focus before the event is delivered,
        // so the newly focused element receives the press itself. On empty background Hovered is
        // the root, and setFocus then removes the focus.
        if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN && ((Hovered && Hovered != Focus) || !Focus))
            setFocus(Hovered);
        // The focused element gets mouse events even when the pointer is over another one. The
        // hovered element is asked only if there was no focus, or if the focus vanished while the
        // event was handled.
        if (Focus) {
            IGUIElement* focus = Focus;
            focus->grab();
            const bool consumed = focus->OnEvent(event);
            focus->drop();
            if (consumed) return true;
            if (Focus) return false;
        }
        if (!Hovered) return false;
        IGUIElement* hovered = Hovered;
        grabElement(hovered);
        const bool consumed = hovered->OnEvent(event);
        dropElement(hovered);
        return consumed;
    }
    default: return false;
    }
}

IGUIElement* CGUIEnvironment::getElementFromPoint(const core::position2di& point) { return elementAt(&Root, point); }

void CGUIEnvironment::updateHoveredElement(const core::position2di& position) {
    // The reference Hovered held passes to previous and is dropped on the last line, so the old
    // element stays alive while it receives EGE_LEFT. If both are the same element, the new grab
    // and that drop cancel out.
    IGUIElement* previous = Hovered;
    // Kept within the range of element coordinates, so the tool tip placed from it cannot overflow.
    constexpr s32 Limit = (1 << 30) - 1;
    // Only the stored copy is limited; the hit test uses the position as given. At the limit,
    // 1073741823 plus a tip width of up to 1073741824 still fits in an s32.
    LastHoverPosition = core::position2di(std::clamp(position.X, -Limit, Limit), std::clamp(position.Y, -Limit, Limit));
    Hovered = getElementFromPoint(position);
    if (Hovered) {
        const u32 now = os::Timer::getTime();
        grabElement(Hovered);
        if (Hovered != previous) {
            if (previous) sendGUIEvent(previous, EGE_LEFT, previous, nullptr);
            if (ToolTip) {
                // Removing takes the label out of the tree; release then gives up the
                // environment's reference and nulls the member, so that OnPostRender may show a
                // new tip.
                ToolTip->remove();
                release(ToolTip);
                ToolTipLastTime += ToolTipRelaunchTime;
            } else if (now - ToolTipLastTime < ToolTipLastTime) {
                ToolTipLastTime += ToolTipRelaunchTime;
            } else {
                ToolTipLastTime = now;
            }
            // The left element may have removed the new one meanwhile; it is still grabbed.
            if (Hovered) sendGUIEvent(Hovered, EGE_HOVERED, Hovered, nullptr);
        }
    }
    dropElement(previous);
}

// Both sides can refuse: the old element by returning true for EGE_FOCUS_LOST, the new one by
// returning true for EGE_FOCUSED. In either case the result is false and the reference taken on
// the new element is given back. A null element clears the focus.
bool CGUIEnvironment::setFocus(IGUIElement* element) {
    if (element == Focus) return false;
    // The root stands for no element: focusing it removes the focus.
    if (element == &Root) element = nullptr;
    // Taken before any event is sent, because the handler of the old element might remove the new
    // one. On success this reference becomes the one that Focus holds.
    grabElement(element);
    if (Focus) {
        IGUIElement* old = Focus;
        old->grab();
        const bool refused = sendGUIEvent(old, EGE_FOCUS_LOST, old, element);
        old->drop();
        if (refused) {
            dropElement(element);
            return false;
        }
    }
    if (element && sendGUIEvent(element, EGE_FOCUSED, element, Focus)) {
        dropElement(element);
        return false;
    }
    // Focus is read again here instead of using the earlier local pointer, since the handlers may
    // have changed it.
    release(Focus);
    Focus = element;
    return true;
}

// Returns false only when the focused element itself refuses by returning true for EGE_FOCUS_LOST;
// having no focus at all counts as success.
bool CGUIEnvironment::removeFocus(IGUIElement* element) {
    if (!Focus) return true;
    if (element == Focus) {
        IGUIElement* old = Focus;
        old->grab();
        const bool refused = sendGUIEvent(old, EGE_FOCUS_LOST, old, nullptr);
        old->drop();
        if (refused) return false;
    }
    release(Focus);
    return true;
}

IGUIElement* CGUIEnvironment::getNextElement(bool reverse, bool group) {
    IGUIElement* tabGroup = Focus ? Focus->getTabGroup() : nullptr;
    // A plain Tab stays within the tab group of the focused element; a group search, or one
    // without a focus or group, covers the whole tree.
    IGUIElement* base = (Focus && tabGroup && !group) ? tabGroup : &Root;

    s32 start = -1;
    if (group) {
        if (Focus && tabGroup) start = tabGroup->getTabOrder();
    } else if (Focus && !Focus->isTabGroup()) {
        start = Focus->getTabOrder();
        // A focused element without a tab order of its own, marked by -1, takes that of its
        // nearest ancestor that has one. With orders -1, -1 and 4 going upwards, the search starts
        // at 4.
        for (IGUIElement* e = Focus->getParent(); start == -1 && e; e = e->getParent()) start = e->getTabOrder();
    }

    IGUIElement* first = nullptr;
    IGUIElement* closest = nullptr;
    base->searchTabOrder(start, reverse, group, first, closest);
    // The closest match wins, and first is the fallback. A group search that finds neither returns
    // the root, which setFocus turns into no focus.
    if (closest) return closest;
    if (first) return first;
    return group ? &Root : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Skin, searches, factories

void CGUIEnvironment::setSkin(IGUISkin* skin) {
    if (skin == CurrentSkin) return;
    // The new skin is grabbed before the old one is released, so it survives even if the old skin
    // held the last reference to it. Null is accepted and leaves the environment without a skin.
    grabIf(skin);
    release(CurrentSkin);
    CurrentSkin = skin;
}

IGUISkin* CGUIEnvironment::createSkin(EGUI_SKIN_TYPE type) {
    // The caller owns the returned reference and has to drop it; the constructor and
    // deserializeAttributes do so after setSkin has taken its own.
    IGUISkin* skin = new CGUISkin(type, Driver);
    IGUIFont* builtIn = getBuiltInFont();
    if (builtIn) {
        skin->setFont(builtIn, EGDF_DEFAULT);
        // Only a bitmap font has a sprite bank to offer, so the type test must come before the
        // cast.
        if (builtIn->getType() == EGFT_BITMAP)
            skin->setSpriteBank(static_cast<IGUIFontBitmap*>(builtIn)->getSpriteBank());
    }
    return skin;
}

IGUIElement* CGUIEnvironment::getElementFromId(s32 id, IGUIElement* start) const {
    // The method is const but hands out a modifiable element, hence the cast on the root, which is
    // the starting point when none is given.
    return findById(start ? start : const_cast<CRootElement*>(&Root), id);
}

IGUIElement* CGUIEnvironment::getElementFromName(const c8* name, IGUIElement* start) const {
    return findByName(start ? start : const_cast<CRootElement*>(&Root), name ? name : "");
}

IGUIElementFactory* CGUIEnvironment::getDefaultGUIElementFactory() const {
    return Factories.empty() ? nullptr : Factories.front();
}

void CGUIEnvironment::registerGUIElementFactory(IGUIElementFactory* factory) {
    if (!factory) return;
    factory->grab();
    Factories.push_back(factory);
}

IGUIElementFactory* CGUIEnvironment::getGUIElementFactory(u32 index) const {
    return index < Factories.size() ? Factories[index] : nullptr;
}

IGUIElement* CGUIEnvironment::addGUIElement(const c8* typeName, IGUIElement* parent) {
    if (!parent) parent = &Root;
    // Factories are asked in the order of registration and the first element made wins, so a later
    // factory cannot replace a type that an earlier one already makes.
    for (IGUIElementFactory* factory : Factories)
        if (IGUIElement* element = factory->addGUIElement(typeName, parent)) return element;
    return nullptr;
}

// Labels are made by the registered factories under their type name, then given the settings
// asked for; an element of that name that is not a label is taken off again.
IGUIButton* CGUIEnvironment::addButton(const core::recti& rectangle, IGUIElement* parent, s32 id, const wchar_t* text,
                                       const wchar_t* toolTipText) {
    // The element is built here directly, without asking the factories. Its parent takes a
    // reference during construction, so the drop before the return leaves the parent as owner, and
    // the caller must not drop the result. The other add methods below follow the same pattern.
    auto* button = new CGUIButton(this, parent ? parent : &Root, id, rectangle);
    if (text) button->setText(text);
    if (toolTipText) button->setToolTipText(toolTipText);
    button->drop();
    return button;
}

IGUIScrollBar* CGUIEnvironment::addScrollBar(bool horizontal, const core::recti& rectangle, IGUIElement* parent,
                                             s32 id) {
    auto* bar = new CGUIScrollBar(horizontal, this, parent ? parent : &Root, id, rectangle);
    bar->drop();
    return bar;
}

IGUIImage* CGUIEnvironment::addImage(video::ITexture* image, core::position2di position, bool useAlphaChannel,
                                     IGUIElement* parent, s32 id, const wchar_t* text) {
    const core::dimension2di size = image ? core::dimension2di(static_cast<s32>(image->getWidth()),
                                                               static_cast<s32>(image->getHeight()))
                                          : core::dimension2di(0, 0);
    // Adds in 64 bits and caps the result: from 2147483600 an extent of 100 would reach
    // 2147483700, so the edge becomes 2147483647 instead of wrapping to a negative number.
    auto end = [](s32 from, s32 extent) {
        return static_cast<s32>(std::min<s64>(s64(from) + extent, std::numeric_limits<s32>::max()));
    };
    const core::recti rectangle(position.X, position.Y, end(position.X, size.Width), end(position.Y, size.Height));
    auto* element = new CGUIImage(this, parent ? parent : &Root, id, rectangle);
    if (text) element->setText(text);
    if (useAlphaChannel) element->setUseAlphaChannel(true);
    if (image) element->setImage(image);
    element->drop();
    return element;
}

IGUIImage* CGUIEnvironment::addImage(const core::recti& rectangle, IGUIElement* parent, s32 id, const wchar_t* text) {
    auto* element = new CGUIImage(this, parent ? parent : &Root, id, rectangle);
    if (text) element->setText(text);
    element->drop();
    return element;
}

IGUIStaticText* CGUIEnvironment::addStaticText(const wchar_t* text, const core::recti& rectangle, bool border,
                                               bool wordWrap, IGUIElement* parent, s32 id, bool fillBackground) {
    auto* label = new CGUIStaticText(text, border, this, parent ? parent : &Root, id, rectangle, fillBackground);
    label->setWordWrap(wordWrap);
    label->drop();
    return label;
}

IGUIEditBox* CGUIEnvironment::addEditBox(const wchar_t* text, const core::recti& rectangle, bool border,
                                         IGUIElement* parent, s32 id) {
    auto* box = new CGUIEditBox(text, border, this, parent ? parent : &Root, id, rectangle);
    box->drop();
    return box;
}

IGUIListBox* CGUIEnvironment::addListBox(const core::recti& rectangle, IGUIElement* parent, s32 id,
                                         bool drawBackground) {
    auto* list = new CGUIListBox(this, parent ? parent : &Root, id, rectangle, true, drawBackground, false);
    // The icons come from the skin's bank if it has one, else from the built-in font if that is a
    // bitmap font. If neither applies, the list box is given null.
    IGUISpriteBank* bank = CurrentSkin ? CurrentSkin->getSpriteBank() : nullptr;
    IGUIFont* builtIn = getBuiltInFont();
    if (!bank && builtIn && builtIn->getType() == EGFT_BITMAP)
        bank = static_cast<IGUIFontBitmap*>(builtIn)->getSpriteBank();
    list->setSpriteBank(bank);
    list->drop();
    return list;
}

IGUIInOutFader* CGUIEnvironment::addInOutFader(const core::recti* rectangle, IGUIElement* parent, s32 id) {
    // Without a rectangle the fader covers the whole render target, or has no extent when there is
    // no target.
    const core::dimension2di screen = renderTargetSize();
    const core::recti r = rectangle ? *rectangle : core::recti(0, 0, screen.Width, screen.Height);
    auto* fader = new CGUIInOutFader(this, parent ? parent : &Root, id, r);
    fader->drop();
    return fader;
}

// ---------------------------------------------------------------------------------------------
// Attributes and the user receiver

void CGUIEnvironment::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out || !CurrentSkin) return;
    const s32 type = CurrentSkin->getType();
    // A type outside the known range is written as EGST_UNKNOWN, so the index stays within the
    // table of names.
    out->addEnumByIndex("Skin", type >= 0 && type < EGST_COUNT ? type : EGST_UNKNOWN, GUISkinTypeNames);
    CurrentSkin->serializeAttributes(out, options);
}

void CGUIEnvironment::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (in && in->hasAttribute("Skin")) {
        const s32 type = in->getEnumIndex("Skin", GUISkinTypeNames);
        // A stored name that is not in the table gives a negative index, which is mapped to
        // EGST_UNKNOWN before the cast.
        const EGUI_SKIN_TYPE wanted = type >= 0 ? static_cast<EGUI_SKIN_TYPE>(type) : EGST_UNKNOWN;
        // A skin of the wanted type is kept and only its attributes are read anew; otherwise a
        // fresh one replaces it. Either way CurrentSkin is not null afterwards.
        if (!CurrentSkin || CurrentSkin->getType() != wanted) {
            IGUISkin* skin = createSkin(wanted);
            setSkin(skin);
            skin->drop();
        }
        CurrentSkin->deserializeAttributes(in, options);
    }
    // Runs even when in is null or holds no skin: the root's rectangle follows from the render
    // target and not from stored data.
    Root.resetTo(renderTargetSize());
}

bool CGUIEnvironment::OnEvent(const SEvent& event) {
    if (!UserReceiver) return false;
    // Mouse and key events that end at the root are reported as not consumed, and
    // postEventFromUser passes that answer to its caller.
    if (event.EventType == EET_MOUSE_INPUT_EVENT || event.EventType == EET_KEY_INPUT_EVENT) return false;
    // updateHoveredElement sends EGE_HOVERED and EGE_LEFT to the root as well, with the root as
    // caller; these stay inside the environment. The event type is tested first because Caller has
    // a meaning only for GUI events.
    if (event.EventType == EET_GUI_EVENT && event.GUIEvent.Caller == &Root) return false;
    return UserReceiver->OnEvent(event);
}

} // namespace zorvik::gui

namespace zorvik::gui {

namespace {

constexpr s32 ErrorLevel = 3;
constexpr c8 BuiltInFontName[] = "#DefaultFont";

// Only the letters A to Z change.
core::stringc lowerCase(const c8* name) {
    // Null becomes an empty string. Font and face lists are keyed by this form, so
    // "Fonts/ARIAL.TTF" and "fonts/arial.ttf" share one entry.
    core::stringc s(name ? name : "");
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The type of the first "font" element: "bitmap", "vector" or anything else (empty).
core::stringw xmlFontType(io::IXMLReader* xml) {
    // The reader only moves forward and is left at the font element, so getFont can pass the same
    // reader on to CGUIFont::load, which continues from there.
    while (xml->read()) {
        if (xml->getNodeType() == io::EXN_ELEMENT && xml->getNodeName() &&
            core::stringw(xml->getNodeName()) == L"font")
            return xml->getAttributeValueSafe(L"type");
    }
    return L"";
}

} // namespace

void CGUIEnvironment::loadBuiltInFont() {
    const bool forceCommit = Driver && Driver->getOption(video::EDO_FORCE_COMMIT_TEXTURE);
    // The option is switched off only while the font loads and is set again at the end on both
    // outcomes, so the loading code must not return early.
    if (forceCommit) Driver->setOption(video::EDO_FORCE_COMMIT_TEXTURE, false);
    const std::vector<u8>& image = getBuiltInFontImage();
    io::IReadFile* file =
        io::createMemoryReadFile(image.data(), static_cast<s32>(image.size()), BuiltInFontName, false);
    auto* font = new CGUIFont(this, BuiltInFontName);
    if (file && font->load(file)) {
        // The list takes over the reference from new. Called from the constructor, this makes the
        // font the first entry, the place where getBuiltInFont looks.
        Fonts.push_back(SFontEntry{BuiltInFontName, font});
    } else {
        os::Log::write("Error: Could not load built-in Font. Did you compile without the BMP loader?", ErrorLevel);
        discardFont(font);
    }
    if (file) file->drop();
    if (forceCommit) Driver->setOption(video::EDO_FORCE_COMMIT_TEXTURE, true);
}

void CGUIEnvironment::discardFont(CGUIFont* font) {
    // A bank made by the failed font would stay listed under its name, and addEmptySpriteBank
    // returns null for a name already taken. The bank is looked up through the font, so the font
    // itself must be dropped last.
    if (font->madeItsBank()) {
        for (auto it = Banks.begin(); it != Banks.end(); ++it) {
            if (it->Bank == font->getSpriteBank()) {
                it->Bank->drop();
                Banks.erase(it);
                break;
            }
        }
    }
    font->drop();
}

// No reference is added for the caller; the font stays owned by the Fonts list.
IGUIFont* CGUIEnvironment::getBuiltInFont() const { return Fonts.empty() ? nullptr : Fonts.front().Font; }

IGUIFont* CGUIEnvironment::getFont(const c8* fileName) {
    // The cache is searched before the disk is touched, and a font that failed to load is not
    // remembered, so a later call tries again. The result belongs to the environment.
    const core::stringc name = lowerCase(fileName);
    for (const SFontEntry& entry : Fonts)
        if (entry.Name == name) return entry.Font;
    // The key is lower-cased, but on a disk that tells capitals apart the file is opened under
    // the name as given when it exists so, else under the lower-cased name.
    const core::stringc asGiven(fileName ? fileName : "");
    const bool givenExists = FileSystem && !asGiven.empty() && FileSystem->existFile(asGiven);
    if (!FileSystem || (!givenExists && !FileSystem->existFile(name))) {
        os::Log::write("Could not load font because the file does not exist", name.c_str(), ErrorLevel);
        return nullptr;
    }
    const c8* given = givenExists ? asGiven.c_str() : name.c_str();
    CGUIFont* font = nullptr;
    if (io::IXMLReader* xml = FileSystem->createXMLReader(given)) {
        const core::stringw type = xmlFontType(xml);
        if (type == L"vector") {
            os::Log::write("Unable to load font, XML vector fonts are not supported yet", name.c_str(), ErrorLevel);
        } else if (type == L"bitmap") {
            // Texture file names are taken next to the font file; the working directory, which
            // other threads open files against, is left alone.
            font = new CGUIFont(this, given);
            const core::stringc directory = FileSystem->getFileDir(given);
            if (!font->load(xml, directory.c_str())) {
                discardFont(font);
                font = nullptr;
            }
        }
        xml->drop();
    }
    // Reached with no font when the file is not readable as XML, has no bitmap type, or failed to
    // load as a bitmap description. The file is then tried directly by name, and only a failure
    // here makes the call return null.
    if (!font) {
        font = new CGUIFont(this, name.c_str());
        if (!font->load(given)) {
            discardFont(font);
            return nullptr;
        }
    }
    Fonts.push_back(SFontEntry{name, font});
    return font;
}

// Two caches work together: Faces holds one entry per name and TTFonts one per name and size.
// Asking for "arial.ttf" at 12 and then at 16 loads the face once and creates two fonts. When the
// face is already known, file is not read at all.
IGUIFont* CGUIEnvironment::getTrueTypeFont(const c8* name, io::IReadFile* file, u32 size) {
    const core::stringc key = lowerCase(name);
    CGUITTFace* face = nullptr;
    for (const SFaceEntry& entry : Faces)
        if (entry.Name == key) face = entry.Face;
    if (!face) {
        face = new CGUITTFace();
        const bool loaded = file ? face->load(file) : face->load(name ? name : "");
        if (!loaded) {
            face->drop();
            return nullptr;
        }
        Faces.push_back(SFaceEntry{key, face});
    }
    for (const STTFontEntry& entry : TTFonts)
        if (entry.Name == key && entry.Size == size) return entry.Font;
    auto* font = new CGUITTFont(Driver);
    // If attaching fails, only the new font is dropped; the face stays in its list for later
    // requests.
    if (!font->attach(face, size, 0, video::SColor(0, 0, 0, 0))) {
        font->drop();
        return nullptr;
    }
    TTFonts.push_back(STTFontEntry{key, size, font});
    return font;
}

IGUIFont* CGUIEnvironment::getTrueTypeFont(const c8* fileName, u32 size) {
    return getTrueTypeFont(fileName, nullptr, size);
}

IGUIFont* CGUIEnvironment::getTrueTypeFont(io::IReadFile* file, u32 size) {
    // A null file has to be stopped here, because the shared method takes null to mean that the
    // face is loaded by name.
    if (!file) return nullptr;
    return getTrueTypeFont(file->getFileName(), file, size);
}

bool CGUIEnvironment::removeTrueTypeFont(const c8* name, bool, u32 size) {
    const core::stringc key = lowerCase(name);
    const bool hasFace =
        std::any_of(Faces.begin(), Faces.end(), [&](const SFaceEntry& entry) { return entry.Name == key; });
    if (!hasFace) return false;
    for (auto it = TTFonts.begin(); it != TTFonts.end(); ++it) {
        if (it->Name == key && it->Size == size) {
            // The entry must be erased before removeTrueTypeFace is called, since that method
            // refuses while a font of the name is listed. With sizes 12 and 16 loaded, removing 12
            // keeps the face and removing 16 drops it too.
            it->Font->drop();
            TTFonts.erase(it);
            removeTrueTypeFace(name);
            return true;
        }
    }
    return false;
}

bool CGUIEnvironment::removeTrueTypeFont(const c8* fileName, u32 size) {
    return removeTrueTypeFont(fileName, false, size);
}

bool CGUIEnvironment::removeTrueTypeFont(io::IReadFile* file, u32 size) {
    return file && removeTrueTypeFont(file->getFileName(), true, size);
}

bool CGUIEnvironment::removeTrueTypeFace(const c8* fileName) {
    const core::stringc key = lowerCase(fileName);
    // A face is kept as long as a font of any size uses its name; the result is false then, as it
    // is for an unknown name.
    for (const STTFontEntry& entry : TTFonts)
        if (entry.Name == key) return false;
    for (auto it = Faces.begin(); it != Faces.end(); ++it) {
        if (it->Name == key) {
            it->Face->drop();
            Faces.erase(it);
            return true;
        }
    }
    return false;
}

bool CGUIEnvironment::removeTrueTypeFace(io::IReadFile* file) { return file && removeTrueTypeFace(file->getFileName()); }

IGUISpriteBank* CGUIEnvironment::getSpriteBank(const c8* fileName) {
    const core::stringc name = lowerCase(fileName);
    // Banks added under names with capitals are found too.
    for (const SBankEntry& entry : Banks)
        if (lowerCase(entry.Name.c_str()) == name) return entry.Bank;
    if (!FileSystem || !FileSystem->existFile(fileName ? fileName : ""))
        os::Log::write("Could not load sprite bank because the file does not exist", fileName ? fileName : "",
                       ErrorLevel);
    return nullptr;
}

IGUISpriteBank* CGUIEnvironment::addEmptySpriteBank(const c8* name) {
    // Names are compared exactly here, so "Icons" and "icons" can both be added, while
    // getSpriteBank returns the earlier of the two for either spelling. A name already present
    // gives null, not the existing bank.
    const core::stringc key(name ? name : "");
    for (const SBankEntry& entry : Banks)
        if (entry.Name == key) return nullptr;
    IGUISpriteBank* bank = new CGUISpriteBank(this);
    // The reference from new belongs to the list, so the caller must not drop the returned bank.
    Banks.push_back(SBankEntry{key, bank});
    return bank;
}

} // namespace zorvik::gui
