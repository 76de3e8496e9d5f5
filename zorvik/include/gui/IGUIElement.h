// The base of every GUI element: an ordered tree of children, four rectangles recomputed from
// the parent (desired, relative, absolute, clipping) with per-edge alignment and size limits,
// the flags the environment's focus, hover and tab navigation read, and the common attributes.
// The base draws nothing; it forwards drawing, post-render and events through the tree.
#pragma once

#include "IAttributeExchangingObject.h"
#include "IEventReceiver.h"
#include "dimension2d.h"
#include "gui/EGUIElementTypes.h"
#include "rect.h"
#include "zorvikString.h"

#include <list>

namespace zorvik::gui {

class IGUIEnvironment;

class IGUIElement : public virtual io::IAttributeExchangingObject {
public:
    using ChildList = std::list<IGUIElement*>;

    // Attaches itself to the parent (when given) and places its absolute and clipping rectangles
    // in it; alignment and size limits are applied at the first updateAbsolutePosition.
    IGUIElement(EGUI_ELEMENT_TYPE type, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                const core::recti& rectangle);
    // Detaches and drops every child.
    ~IGUIElement() override;

    // Hands the event to the parent; false without one. Widgets pass on what they do not use,
    // so GUI events climb the tree to the root.
    virtual bool OnEvent(const SEvent& event);
    virtual void updateAbsolutePosition();
    // Inside the clipping rectangle, all four edges included.
    virtual bool isPointInside(const core::position2di& point) const;
    // Takes one reference, detaches the child from a former parent and appends it; the child's
    // rectangles stay as they are until its next updateAbsolutePosition.
    virtual void addChild(IGUIElement* child);
    virtual void removeChild(IGUIElement* child);
    // Detaches this element from its parent (which may destroy it).
    virtual void remove();
    // The children in list order while visible.
    virtual void draw();
    virtual void OnPostRender(u32 timeMs);
    // Moves the desired rectangle and recomputes the rectangles.
    virtual void move(const core::position2di& offset);
    virtual bool isVisible() const { return Visible; }
    virtual void setVisible(bool visible) { Visible = visible; }
    virtual bool isSubElement() const { return SubElement; }
    virtual void setSubElement(bool subElement) { SubElement = subElement; }
    virtual bool isEnabled() const { return Enabled; }
    virtual void setEnabled(bool enabled) { Enabled = enabled; }
    // A null text is the empty text.
    virtual void setText(const wchar_t* text);
    virtual const wchar_t* getText() const { return Text.c_str(); }
    virtual void setToolTipText(const wchar_t* text);
    virtual const core::stringw& getToolTipText() const { return ToolTipText; }
    virtual s32 getID() const { return Id; }
    virtual void setID(s32 id) { Id = id; }
    virtual const c8* getName() const { return Name.c_str(); }
    virtual void setName(const c8* name);
    // Moves the child to the end of the list (drawn last, hit first); false when it is not a child.
    virtual bool bringToFront(IGUIElement* child);
    virtual const ChildList& getChildren() const { return Children; }
    // The first child with the id; with searchChildren each child's subtree is searched right
    // after the child itself.
    virtual IGUIElement* getElementFromId(s32 id, bool searchChildren = false) const;
    // Null for EGUIET_ELEMENT.
    virtual const c8* getTypeName() const { return getGUIElementTypeName(Type); }
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    // Sets the desired rectangle (in parent coordinates) and recomputes.
    void setRelativePosition(const core::recti& rectangle);
    // 0 is unlimited.
    void setMaxSize(core::dimension2di size);
    // Values below 1 become 1.
    void setMinSize(core::dimension2di size);
    void setAlignment(EGUI_ALIGNMENT left, EGUI_ALIGNMENT right, EGUI_ALIGNMENT top, EGUI_ALIGNMENT bottom);

    IGUIElement* getParent() const { return Parent; }
    EGUI_ELEMENT_TYPE getType() const { return Type; }
    IGUIEnvironment* getEnvironment() const { return Environment; }
    const core::recti& getAbsolutePosition() const { return AbsoluteRect; }
    const core::recti& getRelativePosition() const { return RelativeRect; }
    const core::recti& getDesiredRect() const { return DesiredRect; }
    const core::recti& getAbsoluteClippingRect() const { return ClipRect; }
    core::dimension2di getMinSize() const { return MinSize; }
    core::dimension2di getMaxSize() const { return MaxSize; }
    EGUI_ALIGNMENT getLeftAlignment() const { return LeftAlign; }
    EGUI_ALIGNMENT getRightAlignment() const { return RightAlign; }
    EGUI_ALIGNMENT getTopAlignment() const { return TopAlign; }
    EGUI_ALIGNMENT getBottomAlignment() const { return BottomAlign; }
    // Stored only: they take effect at the next updateAbsolutePosition.
    bool isNotClipped() const { return NoClip; }
    void setNotClipped(bool noClip) { NoClip = noClip; }
    bool isIgnoringAllClipping() const { return IgnoreAllClipping; }
    void setIgnoreAllClipping(bool ignore) { IgnoreAllClipping = ignore; }
    bool isTabStop() const { return TabStop; }
    void setTabStop(bool tabStop) { TabStop = tabStop; }
    s32 getTabOrder() const { return TabOrder; }
    void setTabOrder(s32 order) { TabOrder = order; }
    bool isTabGroup() const { return TabGroup; }
    void setTabGroup(bool group) { TabGroup = group; }

    // The nearest tab group, starting with this element and going up; none when there is none.
    IGUIElement* getTabGroup();
    // One more than the highest order among the non-group tab stops of the element's tab group
    // (0 without one). Focusable widgets run it after making themselves a tab stop.
    void setTabOrderAutomatically();

    // The tab key's search of this element's subtree for the order after (before, in reverse)
    // startOrder: closest gets the nearest order in that direction, first the lowest (highest, in
    // reverse) order; an exact match ends the search and answers true. Invisible children are
    // skipped unless includeInvisible; outside group mode tab groups are skipped with their
    // subtree, and only stops whose tab-group flag equals group are candidates.
    bool searchTabOrder(s32 startOrder, bool reverse, bool group, IGUIElement*& first, IGUIElement*& closest,
                        bool includeInvisible = false) const;

protected:
    // The clipping of the parent this element clips against: the top-most ancestor's with
    // NoClip, none without a parent.
    const core::recti* parentClip() const;
    // Fractions of the edges aligned "scale" from the rectangle (nothing without a parent).
    void recalculateScale(const core::recti& rectangle);

    ChildList Children;
    core::stringc Name;
    IGUIElement* Parent = nullptr;
    core::recti RelativeRect;
    core::recti AbsoluteRect;
    core::recti ClipRect;
    core::recti DesiredRect;
    core::recti LastParentRect;
    // Left, top, right, bottom.
    core::rectf ScaleRect;
    core::dimension2di MaxSize{0, 0};
    core::dimension2di MinSize{1, 1};
    bool Visible = true;
    bool Enabled = true;
    bool SubElement = false;
    bool NoClip = false;
    bool IgnoreAllClipping = false;
    core::stringw Text;
    core::stringw ToolTipText;
    s32 Id;
    bool TabStop = false;
    s32 TabOrder = -1;
    bool TabGroup = false;
    EGUI_ALIGNMENT LeftAlign = EGUIA_UPPERLEFT;
    EGUI_ALIGNMENT RightAlign = EGUIA_UPPERLEFT;
    EGUI_ALIGNMENT TopAlign = EGUIA_UPPERLEFT;
    EGUI_ALIGNMENT BottomAlign = EGUIA_UPPERLEFT;
    IGUIEnvironment* Environment;
    EGUI_ELEMENT_TYPE Type;
};

} // namespace zorvik::gui
