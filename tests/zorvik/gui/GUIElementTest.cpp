// The element base on its own: rectangles recomputed from the parent with alignment and size
// limits, clipping, the child list with its references, searches, automatic tab numbering and
// the common attributes.
#include "GUITestSupport.h"

#include "CAttributes.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_element_test {

using namespace guitest;

namespace {

// A plain element held by the test (its parent holds one more when given).
boost::intrusive_ptr<IGUIElement> element(IGUIElement* parent, const core::recti& rect, s32 id = -1) {
    // adopt() takes over the reference the new element starts with instead of adding one. The
    // counts checked below rest on this: 1 for an element without a parent, 2 for one with a
    // parent.
    return qxtest::adopt(new IGUIElement(EGUIET_ELEMENT, nullptr, parent, id, rect));
}

} // namespace

// Without a parent the element is clipped by its own rectangle alone, so the cases probe exactly
// that rectangle's edges.
TEST(GUIElement, PointOnEveryEdgeOfTheClipIsInside) {
    auto e = element(nullptr, {10, 20, 30, 40});
    e->updateAbsolutePosition();
    // The right and bottom edges belong to the rectangle: X from 10 to 30 are 21 columns, with 30
    // still inside and 31 the first one out.
    const struct {
        core::position2di Point;
        bool Inside;
    } cases[] = {
        {{10, 20}, true}, {{30, 40}, true}, {{30, 20}, true}, {{10, 40}, true}, {{20, 30}, true},
        {{31, 40}, false}, {{30, 41}, false}, {{9, 30}, false}, {{20, 19}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(e->isPointInside(c.Point), c.Inside) << c.Point.X << ", " << c.Point.Y;
}

// Each case builds a parent and a child at the old size, then changes the parent once and compares
// where the child's edges went. An edge's alignment decides how much of the parent's growth it
// takes; the size limits are applied to the result.
TEST(GUIElement, RectanglesFollowTheParentsChangeByAlignmentAndLimits) {
    // Short names keep a row readable. The four alignments stand in the order setAlignment() takes
    // them: left, right, top, bottom.
    constexpr EGUI_ALIGNMENT UL = EGUIA_UPPERLEFT, LR = EGUIA_LOWERRIGHT, C = EGUIA_CENTER, S = EGUIA_SCALE;
    struct Case {
        const char* Name;
        core::recti Parent, Desired;
        EGUI_ALIGNMENT Left, Right, Top, Bottom;
        core::dimension2di Min, Max;
        core::recti NewParent;
        core::recti Relative;
    };
    // A lower right edge takes the whole growth: 50 wider and 30 higher moves 10, 10 to 60, 40. A
    // centred edge takes half, cut towards zero: 11 / 2 is 5 and -11 / 2 is -5. A scaled edge
    // keeps its share: 10 of 100 becomes 25 of 250, and 5 of 50 becomes 15 of 150. A limit moves
    // the right or bottom edge and leaves the left or top one in place, and a maximum of 0 leaves
    // that side unlimited.
    const Case cases[] = {
        {"upper left keeps its place", {0, 0, 100, 100}, {10, 10, 20, 20}, UL, UL, UL, UL, {1, 1}, {0, 0},
         {0, 0, 150, 130}, {10, 10, 20, 20}},
        {"lower right follows both sides", {0, 0, 100, 100}, {10, 10, 20, 20}, LR, LR, LR, LR, {1, 1}, {0, 0},
         {0, 0, 150, 130}, {60, 40, 70, 50}},
        {"right edge centred, 11 wider: +5", {0, 0, 100, 100}, {10, 10, 20, 20}, UL, C, UL, UL, {1, 1}, {0, 0},
         {0, 0, 111, 100}, {10, 10, 25, 20}},
        {"right edge centred, 11 narrower: -5", {0, 0, 100, 100}, {10, 10, 20, 20}, UL, C, UL, UL, {1, 1}, {0, 0},
         {0, 0, 89, 100}, {10, 10, 15, 20}},
        {"scaled edges keep their fractions", {0, 0, 100, 50}, {10, 5, 50, 25}, S, S, S, S, {1, 1}, {0, 0},
         {0, 0, 250, 150}, {25, 15, 125, 75}},
        {"minimum 1 x 1 widens width 0", {0, 0, 100, 100}, {10, 10, 10, 20}, UL, UL, UL, UL, {1, 1}, {0, 0},
         {0, 0, 100, 100}, {10, 10, 11, 20}},
        {"maximum (5, 0): width cut, height free", {0, 0, 100, 100}, {10, 10, 20, 70}, UL, UL, UL, UL, {1, 1},
         {5, 0}, {0, 0, 100, 100}, {10, 10, 15, 70}},
        {"maximum wins over minimum", {0, 0, 100, 100}, {10, 10, 20, 20}, UL, UL, UL, UL, {30, 1}, {5, 0},
         {0, 0, 100, 100}, {10, 10, 15, 20}},
        {"a left edge moved past the right one: the minimum width from it", {0, 0, 100, 100}, {10, 10, 20, 20}, LR,
         UL, UL, UL, {1, 1}, {0, 0}, {0, 0, 150, 100}, {60, 10, 61, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto parent = element(nullptr, c.Parent);
        parent->updateAbsolutePosition();
        auto child = element(parent.get(), c.Desired);
        // The alignment must be set while the parent still has its old size, since scaled edges
        // take their fractions from it: 10 / 100 here, but 10 / 250 once the parent has grown.
        child->setAlignment(c.Left, c.Right, c.Top, c.Bottom);
        child->setMinSize(c.Min);
        child->setMaxSize(c.Max);
        // Setting the parent's rectangle recomputes the child as well, so the child needs no
        // update call of its own.
        parent->setRelativePosition(c.NewParent);
        EXPECT_EQ(str(child->getRelativePosition()), str(c.Relative));
        // The expected absolute rectangle is the relative one shifted by the parent's corner. That
        // corner is 0, 0 in every row, so a shifted parent is left to the next test.
        core::recti absolute = c.Relative;
        absolute.UpperLeftCorner += c.NewParent.UpperLeftCorner;
        absolute.LowerRightCorner += c.NewParent.UpperLeftCorner;
        EXPECT_EQ(str(child->getAbsolutePosition()), str(absolute));
    }
}

// A move changes the parent's place but not its size, so there is no growth to share out: the
// relative rectangle stays and the absolute one shifts by 30, 40. The child lies wholly inside the
// parent, which makes its clip equal to its absolute rectangle.
TEST(GUIElement, ParentMovedAwayFromTheOriginCarriesTheChild) {
    auto parent = element(nullptr, {0, 0, 100, 100});
    auto child = element(parent.get(), {10, 10, 20, 20});
    parent->move({30, 40});
    EXPECT_EQ(str(child->getRelativePosition()), str({10, 10, 20, 20}));
    EXPECT_EQ(str(child->getAbsolutePosition()), str({40, 50, 50, 60}));
    EXPECT_EQ(str(child->getAbsoluteClippingRect()), str({40, 50, 50, 60}));
}

// A fraction of a parent of size 0 would be a division by zero. Such edges get the fraction 0
// instead, which puts both corners at 0, and the minimum size then widens the child to 1 x 1.
TEST(GUIElement, ScaledEdgesOverAnEmptyParentStayFinite) {
    auto parent = element(nullptr, {0, 0, 0, 0});
    auto child = element(parent.get(), {10, 10, 20, 20});
    child->setAlignment(EGUIA_SCALE, EGUIA_SCALE, EGUIA_SCALE, EGUIA_SCALE);
    child->updateAbsolutePosition();
    EXPECT_EQ(str(child->getRelativePosition()), str({0, 0, 1, 1}));
    // The fractions stay 0 when the parent gets a size: 0 x 100 is still 0, so the child does not
    // return to its first rectangle.
    parent->setRelativePosition({0, 0, 100, 100});
    EXPECT_EQ(str(child->getRelativePosition()), str({0, 0, 1, 1}));
}

// Moving an element must renew the fractions of its scaled edges, or the next change of the parent
// would undo the move.
TEST(GUIElement, MoveRecomputesScaledFractions) {
    auto parent = element(nullptr, {0, 0, 100, 100});
    parent->updateAbsolutePosition();
    auto child = element(parent.get(), {10, 10, 20, 20});
    child->setAlignment(EGUIA_SCALE, EGUIA_SCALE, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    child->move({20, 0});
    EXPECT_EQ(str(child->getRelativePosition()), str({30, 10, 40, 20}));
    // After the move the fractions are 30 / 100 and 40 / 100, which gives 60 and 80 at width 200.
    // The old fractions 0.1 and 0.2 would have given 20 and 40.
    parent->setRelativePosition({0, 0, 200, 100});
    EXPECT_EQ(str(child->getRelativePosition()), str({60, 10, 80, 20}));
}

// Three nested elements, each reaching past the one above or lying inside it, so that every
// clipping mode cuts the leaf at a different place: at 30 by mid, at 100 by top, or not at all.
TEST(GUIElement, ClippingByParentByTopMostAncestorOrNotAtAll) {
    struct Case {
        const char* Name;
        bool NoClip, IgnoreAll;
        core::recti Clip;
    };
    const Case cases[] = {
        {"parent's clip", false, false, {15, 15, 30, 30}},
        {"NoClip: the top-most ancestor's clip", true, false, {15, 15, 100, 100}},
        {"IgnoreAllClipping: the absolute rectangle", false, true, {15, 15, 130, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto top = element(nullptr, {0, 0, 100, 100});
        auto mid = element(top.get(), {10, 10, 30, 30});
        auto leaf = element(mid.get(), {5, 5, 120, 120});
        leaf->setNotClipped(c.NoClip);
        leaf->setIgnoreAllClipping(c.IgnoreAll);
        // The flags were set after the leaf had been placed. An update from the top recomputes the
        // whole chain, so the leaf's clip is worked out with them.
        top->updateAbsolutePosition();
        EXPECT_EQ(str(leaf->getAbsolutePosition()), str({15, 15, 130, 130}));
        EXPECT_EQ(str(leaf->getAbsoluteClippingRect()), str(c.Clip));
    }
}

// A parent given to the constructor and a later addChild() differ: the first computes the child's
// rectangles at once, the second just links the child in.
TEST(GUIElement, ConstructorPlacesInTheParentButAddChildLeavesTheRectangleStale) {
    auto parent = element(nullptr, {50, 60, 150, 160});
    parent->updateAbsolutePosition();
    auto made = element(parent.get(), {10, 10, 200, 20});
    EXPECT_EQ(str(made->getAbsolutePosition()), str({60, 70, 250, 80}));
    // The right edge at 250 is cut to the parent's 150, while the absolute rectangle checked above
    // keeps its full width.
    EXPECT_EQ(str(made->getAbsoluteClippingRect()), str({60, 70, 150, 80}));

    // The absolute rectangle of an element without a parent is its relative one, and it stays so
    // through addChild().
    auto loose = element(nullptr, {5, 5, 10, 10});
    parent->addChild(loose.get());
    EXPECT_EQ(loose->getParent(), parent.get());
    EXPECT_EQ(str(loose->getAbsolutePosition()), str({5, 5, 10, 10}));
    // The parent's next update is what places the child: 5 + 50 is 55 and 5 + 60 is 65.
    parent->updateAbsolutePosition();
    EXPECT_EQ(str(loose->getAbsolutePosition()), str({55, 65, 60, 70}));
}

// A parent holds one reference for a child in its list. Adding, reordering, moving to another
// parent and removing must keep that balance, whatever the order of the calls.
TEST(GUIElement, ChildListKeepsOneReferencePerChild) {
    auto parent = element(nullptr, {0, 0, 100, 100});
    auto a = element(parent.get(), {0, 0, 1, 1}, 1);
    auto b = element(parent.get(), {0, 0, 1, 1}, 2);
    // One reference is the test's and one the parent's.
    EXPECT_EQ(a->getReferenceCount(), 2);
    // Added again: removed and appended, still one reference from the parent.
    parent->addChild(a.get());
    EXPECT_EQ(a->getReferenceCount(), 2);
    ASSERT_EQ(parent->getChildren().size(), 2u);
    EXPECT_EQ(parent->getChildren().back(), a.get());

    EXPECT_TRUE(parent->bringToFront(b.get()));
    EXPECT_EQ(parent->getChildren().back(), b.get());
    auto stranger = element(nullptr, {0, 0, 1, 1});
    // An element that is not in the list is refused, and removing it below does nothing; neither
    // call may touch the list or the other children.
    EXPECT_FALSE(parent->bringToFront(stranger.get()));
    parent->removeChild(stranger.get());
    EXPECT_EQ(parent->getChildren().size(), 2u);

    // Moving to another parent.
    auto other = element(nullptr, {0, 0, 10, 10});
    // The new parent first takes the child out of the old one's list, so the old reference goes as
    // the new one comes and the count stays 2.
    other->addChild(b.get());
    EXPECT_EQ(b->getParent(), other.get());
    EXPECT_EQ(parent->getChildren().size(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 2);

    // Removal gives back the parent's reference. The element lives on here because the test still
    // holds its own.
    a->remove();
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_TRUE(parent->getChildren().empty());
    parent->addChild(nullptr);
    EXPECT_TRUE(parent->getChildren().empty());
}

// An element's end releases its children: those held by nobody else go with it, down through the
// levels, and a child with another owner survives with its parent pointer cleared.
TEST(GUIElement, DestroyingAnElementDestroysTheSubtreesNoOneElseHolds) {
    // The counter is shared by the recording elements of other tests, so it is set to 0 before the
    // first one here is made.
    CRecordingElement::destroyed() = 0;
    auto kept = qxtest::adopt(new CRecordingElement(nullptr, nullptr, "kept", {0, 0, 1, 1}));
    {
        auto parent = qxtest::adopt(new CRecordingElement(nullptr, nullptr, "parent", {0, 0, 10, 10}));
        // The returned pointer owns nothing. The parent's reference is the one that keeps the
        // child alive, and so it is for the grandchild below.
        auto* child = addRecording(nullptr, parent.get(), "child", {0, 0, 5, 5});
        addRecording(nullptr, child, "grandchild", {0, 0, 2, 2});
        parent->addChild(kept.get());
    }
    // Parent, child and grandchild are gone; the fourth element, kept, is not counted.
    EXPECT_EQ(CRecordingElement::destroyed(), 3);
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1);
}

// Two elements share the id 7 on different levels, so the result shows both how deep the search
// goes and in which order.
TEST(GUIElement, FindsByIdInOrderAndOnlyBelowWhenAsked) {
    auto root = element(nullptr, {0, 0, 10, 10}, 0);
    auto a = element(root.get(), {0, 0, 1, 1}, 1);
    auto deep = element(a.get(), {0, 0, 1, 1}, 7);
    auto b = element(root.get(), {0, 0, 1, 1}, 7);
    struct Case {
        s32 Id;
        bool Search;
        IGUIElement* Expected;
    };
    // Without the deep search just the direct children are looked at, and 7 finds b. With it a's
    // subtree comes before b, and 7 finds deep. The root's own id 0 is not found, since the search
    // begins with the children.
    const Case cases[] = {
        {7, false, b.get()}, {7, true, deep.get()}, {1, false, a.get()}, {0, true, nullptr}, {99, true, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->getElementFromId(c.Id, c.Search), c.Expected) << c.Id << " " << c.Search;
}

// Types without a name, and numbers outside the table such as -1, answer null instead of reading
// past the table.
TEST(GUIElement, TypeNamesFollowTheTable) {
    EXPECT_STREQ(getGUIElementTypeName(EGUIET_BUTTON), "button");
    EXPECT_STREQ(getGUIElementTypeName(EGUIET_STATIC_TEXT), "staticText");
    EXPECT_STREQ(getGUIElementTypeName(EGUIET_WINDOW), "window");
    EXPECT_EQ(getGUIElementTypeName(EGUIET_COUNT), nullptr);
    EXPECT_EQ(getGUIElementTypeName(EGUIET_ELEMENT), nullptr);
    EXPECT_EQ(getGUIElementTypeName(-1), nullptr);
    // The entry after the last name is null, which lets a walk over the names find the end.
    EXPECT_EQ(GUIElementTypeNames[EGUIET_COUNT], nullptr);
    auto tab = qxtest::adopt(new IGUIElement(EGUIET_TAB, nullptr, nullptr, -1, {0, 0, 1, 1}));
    EXPECT_STREQ(tab->getTypeName(), "tab");
    EXPECT_EQ(element(nullptr, {0, 0, 1, 1})->getTypeName(), nullptr);
}

// The number is taken from the tab stops of the nearest tab group above the element. Stops inside
// a nested group count for that group alone.
TEST(GUIElement, AutomaticTabOrderIsOneAboveItsGroupsHighest) {
    auto root = element(nullptr, {0, 0, 100, 100});
    root->setTabGroup(true);
    auto a = element(root.get(), {0, 0, 1, 1});
    a->setTabStop(true);
    a->setTabOrder(4);
    auto hidden = element(root.get(), {0, 0, 1, 1});
    hidden->setVisible(false);
    hidden->setTabStop(true);
    hidden->setTabOrder(6);
    // A nested group's stops are its own.
    auto group = element(root.get(), {0, 0, 50, 50});
    group->setTabGroup(true);
    group->setTabStop(true);
    group->setTabOrder(20);
    auto inner = element(group.get(), {0, 0, 1, 1});
    inner->setTabStop(true);
    inner->setTabOrder(30);

    // The highest order in the root's own group is 6, on the hidden stop. Neither the nested
    // group's 20 nor the 30 inside it counts, so the new stop gets 7.
    auto made = element(root.get(), {0, 0, 1, 1});
    made->setTabStop(true);
    made->setTabOrderAutomatically();
    EXPECT_EQ(made->getTabOrder(), 7) << "invisible stops count";
    auto innerMade = element(group.get(), {0, 0, 1, 1});
    innerMade->setTabStop(true);
    innerMade->setTabOrderAutomatically();
    EXPECT_EQ(innerMade->getTabOrder(), 31);

    // The order set before is replaced, not kept, when there is no group to count in.
    auto alone = element(nullptr, {0, 0, 1, 1});
    alone->setTabStop(true);
    alone->setTabOrder(9);
    alone->setTabOrderAutomatically();
    EXPECT_EQ(alone->getTabOrder(), 0) << "no tab group above";
}

// Values other than the defaults are written, read into a second element and compared. The order
// of the attributes is checked too, as it is part of what is written.
TEST(GUIElement, CommonAttributesRoundTripInOrder) {
    auto parent = element(nullptr, {0, 0, 200, 100});
    parent->updateAbsolutePosition();
    auto e = element(parent.get(), {1, 2, 3, 4}, 42);
    e->setName("named");
    e->setText(L"caption \x263A");
    e->setRelativePosition({10, 20, 60, 70});
    e->setMinSize({3, 4});
    e->setMaxSize({90, 80});
    e->setNotClipped(true);
    e->setAlignment(EGUIA_LOWERRIGHT, EGUIA_CENTER, EGUIA_SCALE, EGUIA_UPPERLEFT);
    e->setVisible(false);
    e->setEnabled(false);
    e->setTabStop(true);
    e->setTabGroup(true);
    e->setTabOrder(5);

    auto out = qxtest::adopt(new io::CAttributes());
    e->serializeAttributes(out.get());
    const char* const names[] = {"Id",         "Name",       "Caption",  "Rect",        "MinSize", "MaxSize",
                                 "NoClip",     "IgnoreAllClipping", "LeftAlign", "RightAlign", "TopAlign",
                                 "BottomAlign", "Visible",   "Enabled",  "TabStop",     "TabGroup", "TabOrder"};
    ASSERT_EQ(out->getAttributeCount(), 17);
    for (s32 i = 0; i < 17; ++i) EXPECT_STREQ(out->getAttributeName(i), names[i]);
    EXPECT_STREQ(out->getEnum("RightAlign"), "center");

    // Made with another rectangle and no id, so a value that was not read shows up as a
    // difference.
    auto back = element(parent.get(), {0, 0, 1, 1});
    back->deserializeAttributes(out.get());
    EXPECT_EQ(back->getID(), 42);
    EXPECT_STREQ(back->getName(), "named");
    EXPECT_EQ(std::wstring(back->getText()), L"caption \x263A");
    EXPECT_EQ(str(back->getDesiredRect()), str({10, 20, 60, 70}));
    EXPECT_EQ(back->getMinSize(), core::dimension2di(3, 4));
    EXPECT_EQ(back->getMaxSize(), core::dimension2di(90, 80));
    EXPECT_TRUE(back->isNotClipped());
    EXPECT_FALSE(back->isIgnoringAllClipping());
    EXPECT_EQ(back->getLeftAlignment(), EGUIA_LOWERRIGHT);
    EXPECT_EQ(back->getRightAlignment(), EGUIA_CENTER);
    EXPECT_EQ(back->getTopAlignment(), EGUIA_SCALE);
    EXPECT_EQ(back->getBottomAlignment(), EGUIA_UPPERLEFT);
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(back->isTabStop());
    EXPECT_TRUE(back->isTabGroup());
    EXPECT_EQ(back->getTabOrder(), 5);
    // The scaled top edge took its fraction from the read rectangle: it follows the parent.
    parent->setRelativePosition({0, 0, 200, 200});
    EXPECT_EQ(back->getRelativePosition().UpperLeftCorner.Y, 40);
}

// Reading does not leave an absent value as it was: the element takes what the container answers
// for an unknown name, such as 0, an empty string or false.
TEST(GUIElement, MissingAttributesReadAsTheContainersDefaults) {
    auto e = element(nullptr, {5, 5, 50, 50}, 3);
    e->setName("x");
    e->setMinSize({8, 8});
    auto in = qxtest::adopt(new io::CAttributes());
    // Sizes are stored as positions, with the width in X and the height in Y.
    in->addPosition("MinSize", core::position2di(0, 0), false);
    e->deserializeAttributes(in.get());
    EXPECT_EQ(e->getMinSize(), core::dimension2di(1, 1)) << "0 x 0 is raised to 1 x 1";
    EXPECT_EQ(e->getID(), 0);
    EXPECT_STREQ(e->getName(), "");
    EXPECT_FALSE(e->isVisible());
    // The absent rectangle reads as empty and is then widened to the minimum size of 1 x 1.
    EXPECT_EQ(str(e->getRelativePosition()), str({0, 0, 1, 1}));
    // An alignment missing from the container reads as -1 and moves no edge.
    EXPECT_EQ(static_cast<s32>(e->getLeftAlignment()), -1);
    auto child = element(e.get(), {2, 2, 4, 4});
    child->deserializeAttributes(in.get());
    // Reading has reset the child's rectangle as well, so it is placed again before the parent's
    // change is tried on it.
    child->setRelativePosition({2, 2, 4, 4});
    e->setRelativePosition({0, 0, 40, 40});
    EXPECT_EQ(str(child->getRelativePosition()), str({2, 2, 4, 4}));
}

// The text is set once before the null, to show that null clears it and is not ignored.
TEST(GUIElement, TextsAndNamesTreatNullAsEmpty) {
    auto e = element(nullptr, {0, 0, 1, 1});
    e->setText(L"a");
    e->setText(nullptr);
    e->setToolTipText(nullptr);
    e->setName(nullptr);
    EXPECT_STREQ(e->getText(), L"");
    EXPECT_TRUE(e->getToolTipText().empty());
    EXPECT_STREQ(e->getName(), "");
}

// Coordinates are held to a range in which the difference of two of them still fits 32 bits.
// Values read from attributes are cut to it before anything is computed from them.
TEST(GUIElement, ExtremeCoordinatesAndOrdersFromAFileStayInRange) {
    // This is 1073741823. From -Max to Max the distance is 2147483646, one below the highest s32.
    constexpr s32 Max = (1 << 30) - 1;
    auto parent = element(nullptr, {0, 0, 100, 100});
    parent->updateAbsolutePosition();
    auto e = element(parent.get(), {0, 0, 10, 10});
    auto child = element(e.get(), {5, 5, 20, 20});
    // Three kinds of alignment at once, so that shifting, scaling and halving are each computed
    // with the extreme parent.
    child->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_SCALE, EGUIA_CENTER);
    auto in = qxtest::adopt(new io::CAttributes());
    // The lowest s32 is written as a difference because 2147483648 by itself does not fit an int.
    in->addRect("Rect", core::recti(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647), false);
    in->addPosition("MinSize", core::position2di(2147483647, -5), false);
    in->addPosition("MaxSize", core::position2di(-7, 0), false);
    // An absent "Visible" would read as false and hide the element.
    in->addBool("Visible", true, false);
    e->deserializeAttributes(in.get());
    EXPECT_EQ(str(e->getDesiredRect()), str({-Max, -Max, Max, Max}));
    EXPECT_EQ(e->getMinSize(), core::dimension2di(Max, 1));
    EXPECT_EQ(e->getMaxSize(), core::dimension2di(0, 0)) << "a negative maximum is no maximum";
    EXPECT_EQ(str(e->getAbsolutePosition()), str({-Max, -Max, Max, Max}));
    // The child follows a parent 2^31 - 2 wide without any sum leaving the range (the sanitizer
    // build checks the sums themselves).
    for (const core::recti* r : {&child->getDesiredRect(), &child->getRelativePosition(),
                                 &child->getAbsolutePosition(), &child->getAbsoluteClippingRect()})
        for (s32 v : {r->UpperLeftCorner.X, r->UpperLeftCorner.Y, r->LowerRightCorner.X, r->LowerRightCorner.Y}) {
            EXPECT_GE(v, -Max);
            EXPECT_LE(v, Max);
        }
    // The left edge becomes -Max + Max, which is 0. The right one would be 2 x Max and is cut back
    // to Max.
    e->move({Max, Max});
    EXPECT_EQ(str(e->getAbsolutePosition()), str({0, 0, Max, Max}));

    // The highest tab order stays the highest.
    auto group = element(nullptr, {0, 0, 10, 10});
    group->setTabGroup(true);
    auto top = element(group.get(), {0, 0, 1, 1});
    top->setTabStop(true);
    top->setTabOrder(2147483647);
    auto next = element(group.get(), {0, 0, 1, 1});
    next->setTabStop(true);
    // One above the highest s32 would overflow, so the new stop shares the order with the old one.
    next->setTabOrderAutomatically();
    EXPECT_EQ(next->getTabOrder(), 2147483647);
    IGUIElement* first = nullptr;
    IGUIElement* closest = nullptr;
    // No order lies above the highest, so there is no closest stop. The first one is still
    // reported, and of two stops with the same order it is the earlier child.
    EXPECT_FALSE(group->searchTabOrder(2147483647, false, false, first, closest));
    EXPECT_EQ(closest, nullptr);
    EXPECT_EQ(first, top.get());
}

} // namespace gui_element_test
