#include "gui/IGUIElement.h"

#include "IAttributes.h"

#include <algorithm>
#include <limits>

namespace zorvik::gui {

const c8* const GUIElementTypeNames[EGUIET_COUNT + 1] = {
    "button",   "checkBox",   "comboBox",   "contextMenu", "menu",     "editBox",   "fileOpenDialog", "colorSelectDialog",
    "inOutFader", "image",    "listBox",    "meshViewer",  "messageBox", "modalScreen", "scrollBar",    "spinBox",
    "staticText", "tab",      "tabControl", "table",       "toolBar",  "window",    nullptr};

const c8* const GUIAlignmentNames[5] = {"upperLeft", "lowerRight", "center", "scale", nullptr};

const c8* getGUIElementTypeName(s32 type) {
    return type >= 0 && type < EGUIET_COUNT ? GUIElementTypeNames[type] : nullptr;
}

namespace {

// Coordinates and sizes stay within +-(2^30 - 1), so the difference of any two of them, and
// every sum the rectangle updates form, fits in 32 bits whatever a GUI file asked for.
constexpr s64 MaxCoordinate = (s64(1) << 30) - 1;

namespace gui_element {
s32 clampCoordinate(s64 v) { return static_cast<s32>(std::clamp(v, -MaxCoordinate, MaxCoordinate)); }
} // namespace gui_element

core::recti clampRect(const core::recti& r) {
    return core::recti(gui_element::clampCoordinate(r.UpperLeftCorner.X),
                       gui_element::clampCoordinate(r.UpperLeftCorner.Y),
                       gui_element::clampCoordinate(r.LowerRightCorner.X),
                       gui_element::clampCoordinate(r.LowerRightCorner.Y));
}

core::recti moved(const core::recti& r, const core::position2di& by) {
    return core::recti(gui_element::clampCoordinate(s64(r.UpperLeftCorner.X) + by.X),
                       gui_element::clampCoordinate(s64(r.UpperLeftCorner.Y) + by.Y),
                       gui_element::clampCoordinate(s64(r.LowerRightCorner.X) + by.X),
                       gui_element::clampCoordinate(s64(r.LowerRightCorner.Y) + by.Y));
}

// The edge of an element aligned "scale": fraction x size truncated toward zero (a fraction
// taken over an empty parent is 0, see fractionOf).
s32 scaledEdge(f32 fraction, f32 size) {
    const f32 v = fraction * size;
    if (!(v == v)) return 0;
    if (v >= static_cast<f32>(MaxCoordinate)) return static_cast<s32>(MaxCoordinate);
    if (v <= static_cast<f32>(-MaxCoordinate)) return static_cast<s32>(-MaxCoordinate);
    return static_cast<s32>(v);
}

// coordinate / size as a float; 0 over a parent of zero width or height, where no fraction
// exists (the division would give an infinite or not-a-number edge).
f32 fractionOf(s32 coordinate, s32 size) {
    return size != 0 ? static_cast<f32>(coordinate) / static_cast<f32>(size) : 0.0f;
}

s32 alignEdge(s32 edge, EGUI_ALIGNMENT alignment, s32 delta, f32 fraction, f32 size) {
    switch (alignment) {
    case EGUIA_LOWERRIGHT: return gui_element::clampCoordinate(s64(edge) + delta);
    case EGUIA_CENTER: return gui_element::clampCoordinate(s64(edge) + delta / 2);
    case EGUIA_SCALE: return scaledEdge(fraction, size);
    default: return edge;
    }
}

} // namespace

IGUIElement::IGUIElement(EGUI_ELEMENT_TYPE type, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                         const core::recti& rectangle)
    : RelativeRect(clampRect(rectangle)), AbsoluteRect(RelativeRect), ClipRect(RelativeRect), DesiredRect(RelativeRect),
      Id(id), Environment(environment), Type(type) {
    if (!parent) return;
    parent->addChild(this);
    LastParentRect = parent->AbsoluteRect;
    AbsoluteRect = moved(AbsoluteRect, parent->AbsoluteRect.UpperLeftCorner);
    ClipRect = AbsoluteRect;
    ClipRect.clipAgainst(parent->ClipRect);
}

IGUIElement::~IGUIElement() {
    for (IGUIElement* child : Children) {
        child->Parent = nullptr;
        child->drop();
    }
    Children.clear();
}

bool IGUIElement::OnEvent(const SEvent& event) { return Parent ? Parent->OnEvent(event) : false; }

const core::recti* IGUIElement::parentClip() const {
    if (!Parent) return nullptr;
    if (!NoClip) return &Parent->ClipRect;
    const IGUIElement* top = Parent;
    while (top->Parent) top = top->Parent;
    return &top->ClipRect;
}

void IGUIElement::updateAbsolutePosition() {
    const core::recti parentRect = Parent ? Parent->AbsoluteRect : core::recti(0, 0, 0, 0);
    const core::recti* clip = parentClip();

    const s32 dx = gui_element::clampCoordinate(s64(parentRect.getWidth()) - LastParentRect.getWidth());
    const s32 dy = gui_element::clampCoordinate(s64(parentRect.getHeight()) - LastParentRect.getHeight());
    const f32 fw = (LeftAlign == EGUIA_SCALE || RightAlign == EGUIA_SCALE) ? static_cast<f32>(parentRect.getWidth()) : 0.f;
    const f32 fh = (TopAlign == EGUIA_SCALE || BottomAlign == EGUIA_SCALE) ? static_cast<f32>(parentRect.getHeight()) : 0.f;

    DesiredRect.UpperLeftCorner.X = alignEdge(DesiredRect.UpperLeftCorner.X, LeftAlign, dx, ScaleRect.UpperLeftCorner.X, fw);
    DesiredRect.LowerRightCorner.X =
        alignEdge(DesiredRect.LowerRightCorner.X, RightAlign, dx, ScaleRect.LowerRightCorner.X, fw);
    DesiredRect.UpperLeftCorner.Y = alignEdge(DesiredRect.UpperLeftCorner.Y, TopAlign, dy, ScaleRect.UpperLeftCorner.Y, fh);
    DesiredRect.LowerRightCorner.Y =
        alignEdge(DesiredRect.LowerRightCorner.Y, BottomAlign, dy, ScaleRect.LowerRightCorner.Y, fh);

    RelativeRect = DesiredRect;
    const s32 w = DesiredRect.getWidth();
    const s32 h = DesiredRect.getHeight();
    core::position2di& ul = RelativeRect.UpperLeftCorner;
    core::position2di& lr = RelativeRect.LowerRightCorner;
    if (MinSize.Width > w) lr.X = gui_element::clampCoordinate(s64(ul.X) + MinSize.Width);
    if (MinSize.Height > h) lr.Y = gui_element::clampCoordinate(s64(ul.Y) + MinSize.Height);
    if (MaxSize.Width != 0 && MaxSize.Width < w) lr.X = gui_element::clampCoordinate(s64(ul.X) + MaxSize.Width);
    if (MaxSize.Height != 0 && MaxSize.Height < h) lr.Y = gui_element::clampCoordinate(s64(ul.Y) + MaxSize.Height);
    if (RelativeRect.LowerRightCorner.X < RelativeRect.UpperLeftCorner.X)
        std::swap(RelativeRect.LowerRightCorner.X, RelativeRect.UpperLeftCorner.X);
    if (RelativeRect.LowerRightCorner.Y < RelativeRect.UpperLeftCorner.Y)
        std::swap(RelativeRect.LowerRightCorner.Y, RelativeRect.UpperLeftCorner.Y);

    AbsoluteRect = moved(RelativeRect, parentRect.UpperLeftCorner);
    ClipRect = AbsoluteRect;
    if (!IgnoreAllClipping) ClipRect.clipAgainst(clip ? *clip : AbsoluteRect);
    LastParentRect = parentRect;

    for (IGUIElement* child : Children) child->updateAbsolutePosition();
}

bool IGUIElement::isPointInside(const core::position2di& p) const {
    return p.X >= ClipRect.UpperLeftCorner.X && p.X <= ClipRect.LowerRightCorner.X &&
           p.Y >= ClipRect.UpperLeftCorner.Y && p.Y <= ClipRect.LowerRightCorner.Y;
}

void IGUIElement::addChild(IGUIElement* child) {
    if (!child) return;
    child->grab();
    child->remove();
    child->LastParentRect = AbsoluteRect;
    child->Parent = this;
    Children.push_back(child);
}

void IGUIElement::removeChild(IGUIElement* child) {
    const auto it = std::find(Children.begin(), Children.end(), child);
    if (it == Children.end()) return;
    Children.erase(it);
    child->Parent = nullptr;
    child->drop();
}

void IGUIElement::remove() {
    if (Parent) Parent->removeChild(this);
}

// Both walks step past a child before calling it, so a child may remove itself meanwhile.
void IGUIElement::draw() {
    if (!Visible) return;
    for (auto it = Children.begin(); it != Children.end();) (*it++)->draw();
}

void IGUIElement::OnPostRender(u32 timeMs) {
    if (!Visible) return;
    for (auto it = Children.begin(); it != Children.end();) (*it++)->OnPostRender(timeMs);
}

void IGUIElement::recalculateScale(const core::recti& r) {
    if (!Parent) return;
    const s32 w = Parent->AbsoluteRect.getWidth();
    const s32 h = Parent->AbsoluteRect.getHeight();
    if (LeftAlign == EGUIA_SCALE) ScaleRect.UpperLeftCorner.X = fractionOf(r.UpperLeftCorner.X, w);
    if (RightAlign == EGUIA_SCALE) ScaleRect.LowerRightCorner.X = fractionOf(r.LowerRightCorner.X, w);
    if (TopAlign == EGUIA_SCALE) ScaleRect.UpperLeftCorner.Y = fractionOf(r.UpperLeftCorner.Y, h);
    if (BottomAlign == EGUIA_SCALE) ScaleRect.LowerRightCorner.Y = fractionOf(r.LowerRightCorner.Y, h);
}

void IGUIElement::move(const core::position2di& offset) {
    DesiredRect = moved(DesiredRect, offset);
    recalculateScale(DesiredRect);
    updateAbsolutePosition();
}

void IGUIElement::setText(const wchar_t* text) { Text = text ? text : L""; }

void IGUIElement::setToolTipText(const wchar_t* text) { ToolTipText = text ? text : L""; }

void IGUIElement::setName(const c8* name) { Name = name ? name : ""; }

bool IGUIElement::bringToFront(IGUIElement* child) {
    const auto it = std::find(Children.begin(), Children.end(), child);
    if (it == Children.end()) return false;
    Children.splice(Children.end(), Children, it);
    return true;
}

IGUIElement* IGUIElement::getElementFromId(s32 id, bool searchChildren) const {
    for (IGUIElement* child : Children) {
        if (child->getID() == id) return child;
        if (searchChildren)
            if (IGUIElement* found = child->getElementFromId(id, true)) return found;
    }
    return nullptr;
}

void IGUIElement::setRelativePosition(const core::recti& rectangle) {
    const core::recti r = clampRect(rectangle);
    recalculateScale(r);
    DesiredRect = r;
    updateAbsolutePosition();
}

void IGUIElement::setMaxSize(core::dimension2di size) {
    MaxSize = core::dimension2di(static_cast<s32>(std::clamp<s64>(size.Width, 0, MaxCoordinate)),
                                 static_cast<s32>(std::clamp<s64>(size.Height, 0, MaxCoordinate)));
    updateAbsolutePosition();
}

void IGUIElement::setMinSize(core::dimension2di size) {
    MinSize = core::dimension2di(static_cast<s32>(std::clamp<s64>(size.Width, 1, MaxCoordinate)),
                                 static_cast<s32>(std::clamp<s64>(size.Height, 1, MaxCoordinate)));
    updateAbsolutePosition();
}

void IGUIElement::setAlignment(EGUI_ALIGNMENT left, EGUI_ALIGNMENT right, EGUI_ALIGNMENT top, EGUI_ALIGNMENT bottom) {
    LeftAlign = left;
    RightAlign = right;
    TopAlign = top;
    BottomAlign = bottom;
    recalculateScale(DesiredRect);
}

IGUIElement* IGUIElement::getTabGroup() {
    IGUIElement* e = this;
    while (e && !e->TabGroup) e = e->Parent;
    return e;
}

void IGUIElement::setTabOrderAutomatically() {
    TabOrder = 0;
    IGUIElement* group = getTabGroup();
    if (!group) return;
    IGUIElement* first = nullptr;
    IGUIElement* closest = nullptr;
    group->searchTabOrder(-1, true, false, first, closest, true);
    // The highest order stays the highest (an order read from a file may be the largest integer).
    if (first) TabOrder = first->TabOrder < std::numeric_limits<s32>::max() ? first->TabOrder + 1 : first->TabOrder;
}

bool IGUIElement::searchTabOrder(s32 startOrder, bool reverse, bool group, IGUIElement*& first,
                                 IGUIElement*& closest, bool includeInvisible) const {
    // Reverse from no order wants the highest: nothing matches 2^30 exactly and nothing lies
    // below -1, so the answer is the first candidate.
    const s64 wanted = reverse ? (startOrder == -1 ? (s64(1) << 30) : s64(startOrder) - 1) : s64(startOrder) + 1;
    for (IGUIElement* child : Children) {
        if (!includeInvisible && !child->Visible) continue;
        if (!group && child->TabGroup) continue;
        if (child->TabStop && child->TabGroup == group) {
            const s32 order = child->TabOrder;
            if (order == wanted) {
                closest = child;
                return true;
            }
            if (reverse ? (order < startOrder && (!closest || order > closest->TabOrder))
                        : (order > startOrder && (!closest || order < closest->TabOrder)))
                closest = child;
            if (!first || (reverse ? order > first->TabOrder : order < first->TabOrder)) first = child;
        }
        if (child->searchTabOrder(startOrder, reverse, group, first, closest, includeInvisible)) return true;
    }
    return false;
}

void IGUIElement::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    out->addInt("Id", Id);
    out->addString("Name", getName());
    out->addStringW("Caption", getText());
    out->addRect("Rect", DesiredRect);
    out->addPosition("MinSize", core::position2di(MinSize.Width, MinSize.Height));
    out->addPosition("MaxSize", core::position2di(MaxSize.Width, MaxSize.Height));
    out->addBool("NoClip", NoClip);
    out->addBool("IgnoreAllClipping", IgnoreAllClipping);
    out->addEnumByIndex("LeftAlign", LeftAlign, GUIAlignmentNames);
    out->addEnumByIndex("RightAlign", RightAlign, GUIAlignmentNames);
    out->addEnumByIndex("TopAlign", TopAlign, GUIAlignmentNames);
    out->addEnumByIndex("BottomAlign", BottomAlign, GUIAlignmentNames);
    out->addBool("Visible", Visible);
    out->addBool("Enabled", Enabled);
    out->addBool("TabStop", TabStop);
    out->addBool("TabGroup", TabGroup);
    out->addInt("TabOrder", TabOrder);
}

void IGUIElement::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions*) {
    if (!in) return;
    setID(in->getInt("Id"));
    setName(in->getString("Name").c_str());
    setText(in->getStringW("Caption").c_str());
    setVisible(in->getBool("Visible"));
    setEnabled(in->getBool("Enabled"));
    TabStop = in->getBool("TabStop");
    TabGroup = in->getBool("TabGroup");
    TabOrder = in->getInt("TabOrder");
    const core::position2di maxSize = in->getPosition("MaxSize");
    setMaxSize(core::dimension2di(maxSize.X, maxSize.Y));
    const core::position2di minSize = in->getPosition("MinSize");
    setMinSize(core::dimension2di(minSize.X, minSize.Y));
    NoClip = in->getBool("NoClip");
    IgnoreAllClipping = in->getBool("IgnoreAllClipping");
    // A missing or unknown literal reads as -1, which moves no edge (as "upperLeft").
    setAlignment(static_cast<EGUI_ALIGNMENT>(in->getEnumIndex("LeftAlign", GUIAlignmentNames)),
                 static_cast<EGUI_ALIGNMENT>(in->getEnumIndex("RightAlign", GUIAlignmentNames)),
                 static_cast<EGUI_ALIGNMENT>(in->getEnumIndex("TopAlign", GUIAlignmentNames)),
                 static_cast<EGUI_ALIGNMENT>(in->getEnumIndex("BottomAlign", GUIAlignmentNames)));
    setRelativePosition(in->getRect("Rect"));
}

} // namespace zorvik::gui
