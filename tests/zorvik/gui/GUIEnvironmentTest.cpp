// The GUI environment: routing of mouse and key events to the focused or hovered element, focus
// moves and their refusals, tab navigation, tool tips on engine time, re-alignment when the
// render target grows, the user receiver, clearing, factories and the environment's attributes,
// and the environment every engine device makes.
#include "GUITestSupport.h"

#include "CAttributes.h"
#include "gui/CGUIStaticText.h"
#include "os.h"
#include "video/CNullDriver.h"

#include <map>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace gui_environment_test {

using namespace guitest;

namespace {

// Stands in for the application: it notes what gets through to it, and Consume decides the answer
// that goes back to the sender.
struct CUserReceiver : IEventReceiver {
    bool OnEvent(const SEvent& e) override {
        Events.push_back(describe(e));
        return Consume;
    }
    std::vector<std::string> Events;
    bool Consume = false;
};

// Every test gets a fresh environment on a null driver with a 200 x 100 target. The elements write
// to one shared log, and the engine time that tests set is global, so both are reset around a
// test.
class GUIEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        eventLog().clear();
        Driver = new video::CNullDriver(nullptr, core::dimension2di(200, 100));
        Env = new CGUIEnvironment(nullptr, Driver, nullptr);
        Root = Env->getRootGUIElement();
        Env->setUserEventReceiver(&User);
    }
    void TearDown() override {
        // A test may drop the environment itself and set the pointer to null. The driver is
        // released after the environment that was given it.
        if (Env) Env->drop();
        Driver->drop();
        // at() leaves the engine time standing still, which would otherwise carry over into the
        // next test.
        os::Timer::resetForTesting();
    }

    // The parent holds the sole reference to the new element. The returned pointer is good until
    // the element is removed or the tree is cleared, unless the test grabs it.
    CRecordingElement* add(const char* name, const core::recti& r, IGUIElement* parent = nullptr) {
        return addRecording(Env, parent ? parent : Root, name, r);
    }
    // Two side-by-side elements "A" and "B" under the root.
    void twoElements() {
        // The gap from 51 to 59 and the space right of 100 and below 50 belong to the root alone;
        // scripts use such points for uncovered screen.
        A = add("A", {10, 10, 50, 50});
        B = add("B", {60, 10, 100, 50});
    }
    // Engine time stands still at the value.
    static void at(u32 ms) {
        // The clock is set first and then stopped, so the value holds until the next call, however
        // long the test takes.
        os::Timer::setVirtualTime(ms);
        os::Timer::pauseVirtual();
    }
    // The tool tip's font.
    void enableToolTips() {
        auto font = qxtest::adopt(new CFixedFont());
        // The local pointer gives up its reference at the end of the function; from then on the
        // skin keeps the font alive.
        Env->getSkin()->setFont(font.get(), EGDF_TOOLTIP);
    }

    video::CNullDriver* Driver = nullptr;
    CGUIEnvironment* Env = nullptr;
    IGUIElement* Root = nullptr;
    CUserReceiver User;
    // Not owned. Env->clear() destroys both, so a test that clears must call twoElements() again
    // before using them.
    CRecordingElement* A = nullptr;
    CRecordingElement* B = nullptr;
};

} // namespace

// The root is an ordinary element without a type name or parent, sized from the driver. Being a
// tab group, it is the group in which elements directly below it are numbered and reached.
TEST_F(GUIEnvironment, RootCoversTheRenderTargetAndIsAPlainTabGroup) {
    EXPECT_EQ(str(Root->getAbsolutePosition()), str({0, 0, 200, 100}));
    EXPECT_EQ(Root->getType(), EGUIET_ELEMENT);
    EXPECT_EQ(Root->getTypeName(), nullptr);
    EXPECT_EQ(Root->getID(), 0);
    EXPECT_EQ(Root->getParent(), nullptr);
    EXPECT_TRUE(Root->isTabGroup());
    ASSERT_NE(Env->getSkin(), nullptr);
    EXPECT_EQ(Env->getSkin()->getType(), EGST_WINDOWS_METALLIC);
    EXPECT_EQ(Env->getVideoDriver(), Driver);
    EXPECT_EQ(Env->getFocus(), nullptr);

    // Without a driver the root is empty.
    auto bare = qxtest::adopt(new CGUIEnvironment(nullptr, nullptr, nullptr));
    EXPECT_EQ(str(bare->getRootGUIElement()->getAbsolutePosition()), str({0, 0, 0, 0}));
    // Drawing must cope with having no driver.
    bare->drawAll();
}

// Each case runs a script of events on the same two elements and compares the answers, the log and
// the final focus. A mouse event first updates the hovered element, a press then moves the focus,
// and after that the event goes to the focus element, or to the hovered one if there is no focus.
TEST_F(GUIEnvironment, EventScriptsReachTheFocusedOrHoveredElement) {
    const u32 Move = EMIE_MOUSE_MOVED, Press = EMIE_LMOUSE_PRESSED_DOWN;
    // Answer is what postEventFromUser() returns: true if an element took the event.
    struct Step {
        SEvent Event;
        bool Answer;
    };
    // ConsumesInput makes an element take mouse and key events. The sets name the GUI events it
    // takes, and taking a focus event is how an element refuses the change.
    struct Case {
        const char* Name;
        const char* Focus; // "A", "B" or "" before the script
        bool AConsumesInput, BConsumesInput;
        std::set<u32> AConsumes, BConsumes;
        std::vector<Step> Steps;
        // An entry reads "element:event(caller,other)" for GUI events, with - for none, and
        // "element:mouse6@70,20" for event number 6 at that point.
        std::vector<std::string> Log;
        const char* FocusAfter;
    };
    // X 20 at Y 20 hits A and X 70 hits B, while 150, 80 hits the root alone and 300, 300 nothing.
    // In both refusal cases the press ends at A: the focus changes after both elements have
    // agreed, so A keeps it although it has already been told of the loss when B refuses.
    const Case cases[] = {
        {"a move over B while A has the focus reaches A only",
         "A", false, true, {}, {}, {{mouseEvent(Move, 70, 20), false}},
         {"B:hovered(B,-)", "A:mouse6@70,20"}, "A"},
        {"the focus element consuming the move", "A", true, false, {}, {}, {{mouseEvent(Move, 70, 20), true}},
         {"B:hovered(B,-)", "A:mouse6@70,20"}, "A"},
        {"a left press moves the focus first", "A", false, false, {}, {}, {{mouseEvent(Press, 70, 20), false}},
         {"B:hovered(B,-)", "A:focusLost(A,B)", "B:focused(B,A)", "B:mouse0@70,20"}, "B"},
        {"the old focus refusing keeps it", "A", false, false, {EGE_FOCUS_LOST}, {},
         {{mouseEvent(Press, 70, 20), false}}, {"B:hovered(B,-)", "A:focusLost(A,B)", "A:mouse0@70,20"}, "A"},
        {"the new element refusing keeps the old focus", "A", false, false, {}, {EGE_FOCUSED},
         {{mouseEvent(Press, 70, 20), false}},
         {"B:hovered(B,-)", "A:focusLost(A,B)", "B:focused(B,A)", "A:mouse0@70,20"}, "A"},
        {"a press on uncovered screen removes the focus", "A", false, false, {}, {},
         {{mouseEvent(Press, 150, 80), false}}, {"A:focusLost(A,-)"}, ""},
        {"without a focus the hovered element gets it", "", false, true, {}, {}, {{mouseEvent(Move, 70, 20), true}},
         {"B:hovered(B,-)", "B:mouse6@70,20"}, ""},
        {"from A to B: left, hovered", "", false, false, {}, {},
         {{mouseEvent(Move, 20, 20), false}, {mouseEvent(Move, 21, 20), false}, {mouseEvent(Move, 70, 20), false}},
         {"A:hovered(A,-)", "A:mouse6@20,20", "A:mouse6@21,20", "A:left(A,-)", "B:hovered(B,-)", "B:mouse6@70,20"},
         ""},
        {"outside the root nothing is hovered", "", false, false, {}, {}, {{mouseEvent(Move, 300, 300), false}}, {},
         ""},
        {"keys go to the focus element", "A", true, false, {}, {}, {{keyEvent(KEY_KEY_A), true}}, {"A:key65"}, "A"},
        {"keys without a focus go nowhere", "", true, true, {}, {}, {{keyEvent(KEY_KEY_A), false}}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clearing also forgets the hovered element and the focus, so that "hovered" is sent anew
        // in each case.
        Env->clear();
        twoElements();
        A->ConsumeInput = c.AConsumesInput;
        B->ConsumeInput = c.BConsumesInput;
        const std::map<std::string, IGUIElement*> byName = {{"A", A}, {"B", B}, {"", nullptr}};
        // The starting focus is set before the refusals, so they cannot get in its way.
        if (*c.Focus) ASSERT_TRUE(Env->setFocus(byName.at(c.Focus)));
        A->ConsumeGUI = c.AConsumes;
        B->ConsumeGUI = c.BConsumes;
        // Setting the focus has logged an event of its own, which is not part of the script.
        eventLog().clear();
        for (const Step& s : c.Steps) EXPECT_EQ(Env->postEventFromUser(s.Event), s.Answer) << describe(s.Event);
        EXPECT_EQ(eventLog(), c.Log);
        EXPECT_EQ(Env->getFocus(), byName.at(c.FocusAfter));
        // Input events never reach the user receiver through the root; the GUI events the
        // elements pass on do.
        for (const std::string& e : User.Events) EXPECT_EQ(e.find("mouse"), std::string::npos) << e;
        for (const std::string& e : User.Events) EXPECT_EQ(e.find("key"), std::string::npos) << e;
        User.Events.clear();
    }
}

// The answer is false when the element already has the focus or when an element refuses. It does
// not strictly mean that something changed, as the calls with the root show.
TEST_F(GUIEnvironment, FocusCallsAnswerAsTheyChange) {
    twoElements();
    EXPECT_TRUE(Env->setFocus(A));
    EXPECT_FALSE(Env->setFocus(A)) << "already the focus";
    EXPECT_TRUE(Env->hasFocus(A));
    // The other reference is the parent's.
    EXPECT_EQ(A->getReferenceCount(), 2) << "the environment holds the focus element";

    // Focusing the root removes the focus.
    eventLog().clear();
    EXPECT_TRUE(Env->setFocus(Root));
    EXPECT_EQ(Env->getFocus(), nullptr);
    EXPECT_EQ(eventLog(), std::vector<std::string>{"A:focusLost(A,-)"});
    EXPECT_EQ(A->getReferenceCount(), 1);
    EXPECT_FALSE(Env->setFocus(nullptr)) << "none already has the focus";
    // With no focus, null equals the current focus and answers false, but the root differs from it
    // and passes as a change, though the focus stays empty.
    EXPECT_TRUE(Env->setFocus(Root)) << "the root is never the focus element";
    EXPECT_EQ(Env->getFocus(), nullptr);
    EXPECT_TRUE(Env->removeFocus(A)) << "nothing to remove";

    ASSERT_TRUE(Env->setFocus(A));
    A->ConsumeGUI = {EGE_FOCUS_LOST};
    // The loss event goes to A, which takes it, and so the focus stays.
    EXPECT_FALSE(Env->removeFocus(A));
    EXPECT_EQ(Env->getFocus(), A);
    EXPECT_FALSE(Env->setFocus(Root)) << "the old focus refuses";
    // Asked for another element, the focus goes anyway and without an event.
    eventLog().clear();
    EXPECT_TRUE(Env->removeFocus(B));
    EXPECT_EQ(Env->getFocus(), nullptr);
    EXPECT_TRUE(eventLog().empty());
}

// Tab goes to the next higher order and Shift+Tab to the next lower one, wrapping at the ends.
// Gaps between the orders do not matter.
TEST_F(GUIEnvironment, TabOrderUnderTheRootWrapsBothWays) {
    struct Case {
        std::vector<s32> Orders;
        s32 FocusOrder; // -2: no focus
        bool Shift;
        s32 Expected;
    };
    // In the rows with 3, 1, 2 the creation order differs from the tab order, so a search by place
    // in the list would fail. Without a focus Tab begins at the lowest order and Shift+Tab at the
    // highest: 9 of 5 and 9.
    const Case cases[] = {
        {{3, 1, 2}, -2, false, 1}, {{3, 1, 2}, 1, true, 3}, {{3, 1, 2}, 3, false, 1},
        {{1, 2}, 2, false, 1},     {{1, 2, 3}, 1, false, 2}, {{1, 2, 3}, 2, true, 1},
        {{5, 9}, -2, true, 9},     {{1, 5, 9}, 5, false, 9},
    };
    for (const Case& c : cases) {
        // The focus goes with the old elements, which gives the -2 rows their start without one.
        Env->clear();
        std::map<s32, IGUIElement*> byOrder;
        for (s32 order : c.Orders) {
            const std::string name = "t" + std::to_string(order);
            IGUIElement* e = add(name.c_str(), {0, 0, 5, 5});
            e->setTabStop(true);
            e->setTabOrder(order);
            byOrder[order] = e;
        }
        if (c.FocusOrder != -2) ASSERT_TRUE(Env->setFocus(byOrder[c.FocusOrder]));
        EXPECT_TRUE(Env->postEventFromUser(keyEvent(KEY_TAB, c.Shift)));
        ASSERT_NE(Env->getFocus(), nullptr);
        EXPECT_EQ(Env->getFocus()->getTabOrder(), c.Expected)
            << "from " << c.FocusOrder << (c.Shift ? " shift-tab" : " tab");
    }
}

// The child has no tab order of its own, so the search takes its parent's 4 as the start and finds
// 3 below it. A start below both stops would have wrapped round to 5.
TEST_F(GUIEnvironment, ShiftTabFromAnUnorderedElementStartsAtItsParentsOrder) {
    IGUIElement* parent = add("P", {0, 0, 50, 50});
    parent->setTabOrder(4);
    IGUIElement* child = add("C", {0, 0, 5, 5}, parent);
    for (s32 order : {3, 5}) {
        IGUIElement* e = add(("t" + std::to_string(order)).c_str(), {60, 0, 65, 5});
        e->setTabStop(true);
        e->setTabOrder(order);
    }
    ASSERT_TRUE(Env->setFocus(child));
    EXPECT_TRUE(Env->postEventFromUser(keyEvent(KEY_TAB, true)));
    ASSERT_NE(Env->getFocus(), nullptr);
    EXPECT_EQ(Env->getFocus()->getTabOrder(), 3);
}

// Visibility counts along the whole way down: the inner stop is visible itself, but its parent is
// not. It has the lowest order, so the first Tab would go to it if hidden parents were searched.
TEST_F(GUIEnvironment, TabStopsOfAnInvisibleParentAreNeverReached) {
    IGUIElement* hidden = add("H", {0, 0, 50, 50});
    hidden->setVisible(false);
    IGUIElement* inside = add("in", {0, 0, 5, 5}, hidden);
    inside->setTabStop(true);
    inside->setTabOrder(1);
    IGUIElement* shown = add("shown", {60, 0, 70, 10});
    shown->setTabStop(true);
    shown->setTabOrder(2);
    // The first press starts without a focus, the others from the shown stop, which has nowhere
    // else to go in either direction. The answer is not checked, since the key may then end at the
    // element itself.
    for (bool shift : {false, true, false}) {
        Env->postEventFromUser(keyEvent(KEY_TAB, shift));
        EXPECT_EQ(Env->getFocus(), shown);
    }
}

// Both groups use the orders 0 and 1 for their inner stops, so a search that left the group would
// find the same numbers next door.
TEST_F(GUIEnvironment, TabStaysInsideItsGroupAndControlTabMovesBetweenGroups) {
    IGUIElement* groups[2];
    IGUIElement* stops[2][2];
    for (int g = 0; g < 2; ++g) {
        groups[g] = add(("G" + std::to_string(g)).c_str(), {g * 100, 0, g * 100 + 90, 90});
        groups[g]->setTabGroup(true);
        // Control+Tab focuses the group element itself, so a group has to be a tab stop with an
        // order to be reached.
        groups[g]->setTabStop(true);
        groups[g]->setTabOrder(g + 1);
        for (int s = 0; s < 2; ++s) {
            stops[g][s] = add(("s" + std::to_string(g) + std::to_string(s)).c_str(), {0, 0, 5, 5}, groups[g]);
            stops[g][s]->setTabStop(true);
            stops[g][s]->setTabOrder(s);
        }
    }
    ASSERT_TRUE(Env->setFocus(stops[0][0]));
    // From order 0 to 1, then back to 0 on the next press. The second group is not entered, though
    // its order is higher.
    Env->postEventFromUser(keyEvent(KEY_TAB));
    EXPECT_EQ(Env->getFocus(), stops[0][1]);
    Env->postEventFromUser(keyEvent(KEY_TAB));
    EXPECT_EQ(Env->getFocus(), stops[0][0]) << "wraps inside the group";
    // The arguments after the key are shift and control. The search leaves the inner stop's group
    // and looks for the group that follows the one with order 1.
    Env->postEventFromUser(keyEvent(KEY_TAB, false, true));
    EXPECT_EQ(Env->getFocus(), groups[1]);
    Env->postEventFromUser(keyEvent(KEY_TAB, false, true));
    EXPECT_EQ(Env->getFocus(), groups[0]) << "control-tab wraps over the groups";
}

// When navigation finds no other stop, the key is not swallowed: it is passed on like any other
// key, and the element's answer is returned.
TEST_F(GUIEnvironment, TabWithNothingElseToFocusGoesToTheFocusElement) {
    auto* only = add("only", {0, 0, 5, 5});
    only->setTabStop(true);
    only->setTabOrder(0);
    only->ConsumeInput = true;
    ASSERT_TRUE(Env->setFocus(only));
    eventLog().clear();
    EXPECT_TRUE(Env->postEventFromUser(keyEvent(KEY_TAB)));
    // A released tab key is no navigation either.
    EXPECT_TRUE(Env->postEventFromUser(keyEvent(KEY_TAB, false, false, false)));
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"only:key9", "only:key9"}));
    EXPECT_EQ(Env->getFocus(), only);
}

// The pointer's arrival on an element starts a wait of 1000 ms, and drawAll() is what looks at the
// time and makes the tip. Mouse moves take the tip away again.
TEST_F(GUIEnvironment, ToolTipShowsAfterASecondOfEngineTimeAndGoesWhenThePointerMovesOn) {
    enableToolTips();
    twoElements();
    A->setToolTipText(L"tip");
    B->setToolTipText(L"other tip");
    at(5000);
    // Y 50 is the bottom edge of A and B, which still counts as inside.
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 30, 50));
    EXPECT_EQ(Env->getToolTipLastTime(), 5000u);
    // 999 ms have passed, one too few.
    at(5999);
    Env->drawAll();
    EXPECT_EQ(Env->getToolTip(), nullptr);
    at(6000);
    Env->drawAll();
    auto* tip = dynamic_cast<CGUIStaticText*>(Env->getToolTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip->getText(), L"tip");
    EXPECT_EQ(tip->getParent(), Root);
    EXPECT_EQ(tip->getID(), -1);
    EXPECT_TRUE(tip->isSubElement());
    EXPECT_TRUE(tip->isDrawingBorder());
    EXPECT_TRUE(tip->isWordWrapEnabled());
    EXPECT_TRUE(tip->isDrawingBackground());
    EXPECT_TRUE(tip->isOverrideColorEnabled());
    EXPECT_EQ(tip->getOverrideColor(), Env->getSkin()->getColor(EGDC_TOOLTIP));
    EXPECT_EQ(tip->getBackgroundColor(), Env->getSkin()->getColor(EGDC_TOOLTIP_BACKGROUND));
    EXPECT_EQ(tip->getOverrideFont(), Env->getSkin()->getFont(EGDF_TOOLTIP));
    // 3 glyphs of 6 plus 2 x TextDistanceX (2) wide, above the pointer, fitted to one line.
    EXPECT_EQ(str(tip->getRelativePosition()), str({30, 39, 52, 49}));
    // Drawn last.
    add("late", {0, 0, 1, 1});
    Env->drawAll();
    EXPECT_EQ(Root->getChildren().back(), tip);
    EXPECT_EQ(Env->getToolTip(), tip) << "one tool tip at a time";

    // Moving within the element keeps it; moving on removes it and brings the next one sooner.
    // Held here too, to see the environment let it go.
    tip->grab();
    at(6050);
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 31, 50));
    EXPECT_EQ(Env->getToolTip(), tip);
    at(6100);
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 70, 50));
    EXPECT_EQ(Env->getToolTip(), nullptr);
    EXPECT_EQ(tip->getParent(), nullptr);
    EXPECT_EQ(tip->getReferenceCount(), 1) << "only this test still holds it";
    tip->drop();
    // The start is set to 5500, 500 ms after the first one and not at the 6100 of this move. B's
    // tip is therefore due at 6500, 400 ms after the pointer came.
    EXPECT_EQ(Env->getToolTipLastTime(), 5500u);
    at(6499);
    Env->drawAll();
    EXPECT_EQ(Env->getToolTip(), nullptr);
    at(6500);
    Env->drawAll();
    ASSERT_NE(Env->getToolTip(), nullptr);
    EXPECT_STREQ(Env->getToolTip()->getText(), L"other tip");
}

// A tip that would cross the edge of the screen is shifted back by the part that sticks out. The
// element covers the whole screen, so the pointer can be put anywhere.
TEST_F(GUIEnvironment, ToolTipIsMovedInsideTheScreenWhenItFits) {
    enableToolTips();
    struct Case {
        const char* Name;
        core::position2di Pointer;
        const wchar_t* Text;
        core::recti Expected; // before its height is fitted to the text
        s32 Lines;            // the label's width is the text's + 4, wrapped to the width - 6
    };
    // "tip" is 3 x 6 + 4 = 22 wide. At X 190 it would end at 212 and is moved left by 12, to 178.
    // At Y 5 it would begin at -6 and is moved down to 0. The long text has 38 glyphs, so 38 x 6 +
    // 4 = 232 is more than the screen's 200 and no shift could make it fit. Its 228 of text exceed
    // the wrap width of 226, hence two lines.
    const Case cases[] = {
        {"in the middle", {30, 50}, L"tip", {30, 39, 52, 48}, 1},
        {"at the right edge: shifted left", {190, 50}, L"tip", {178, 39, 200, 48}, 1},
        {"at the top: shifted down", {30, 5}, L"tip", {30, 0, 52, 9}, 1},
        {"wider than the screen: left alone", {190, 50}, L"a tool tip wider than the whole screen", {190, 39, 422, 48},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Env->clear();
        IGUIElement* e = add("e", {0, 0, 200, 100});
        e->setToolTipText(c.Text);
        at(10000);
        Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 0, 0));
        Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, c.Pointer.X, c.Pointer.Y));
        at(20000);
        Env->drawAll();
        IGUIStaticText* tip = Env->getToolTip();
        ASSERT_NE(tip, nullptr);
        core::recti expected = c.Expected;
        // The place is decided with the height in the table; fitting the height to the text
        // afterwards moves the bottom edge alone. Two lines of 10 end at 39 + 20 = 59.
        expected.LowerRightCorner.Y = expected.UpperLeftCorner.Y + c.Lines * CFixedFont::Height;
        EXPECT_EQ(str(tip->getRelativePosition()), str(expected));
        // Off the element and back: the next case starts without a tip.
        Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 300, 300));
        tip->remove();
    }
}

// A tip needs a text and a font. Lacking one of them it is just not made, and the check is
// repeated on the next drawAll().
TEST_F(GUIEnvironment, NoToolTipWithoutTextOrFont) {
    // Without even the built-in font.
    Env->getSkin()->setFont(nullptr, EGDF_DEFAULT);
    twoElements();
    A->setToolTipText(L"tip");
    at(1000);
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 20, 20));
    at(5000);
    Env->drawAll();
    EXPECT_EQ(Env->getToolTip(), nullptr) << "no font";
    auto font = qxtest::adopt(new CFixedFont());
    Env->getSkin()->setFont(font.get(), EGDF_DEFAULT);
    // No event and no time in between: the wait was over already, and the font was the last thing
    // missing.
    Env->drawAll();
    ASSERT_NE(Env->getToolTip(), nullptr) << "the default font serves when no tool tip font is set";
    EXPECT_EQ(Env->getToolTip()->getOverrideFont(), font.get());
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 70, 20));
    EXPECT_EQ(Env->getToolTip(), nullptr);
    at(9000);
    Env->drawAll();
    EXPECT_EQ(Env->getToolTip(), nullptr) << "B has no tool tip text";
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 150, 80));
    at(20000);
    Env->drawAll();
    EXPECT_EQ(Env->getToolTip(), nullptr) << "the root shows none";
    // The pointer's time over B and over the root must not keep a later tip from appearing.
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 20, 20));
    at(30000);
    Env->drawAll();
    EXPECT_NE(Env->getToolTip(), nullptr) << "back on A";
}

// The root takes over a changed target size in drawAll(), and the change runs down the tree
// through the alignments, as it does for any other parent.
TEST_F(GUIEnvironment, DrawAllRealignsTheTreeWhenTheRenderTargetGrows) {
    IGUIElement* anchored = add("anchored", {150, 80, 190, 95});
    anchored->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT);
    IGUIElement* centred = add("centred", {90, 40, 110, 60});
    centred->setAlignment(EGUIA_CENTER, EGUIA_CENTER, EGUIA_CENTER, EGUIA_CENTER);
    IGUIElement* scaled = add("scaled", {20, 10, 100, 50});
    scaled->setAlignment(EGUIA_SCALE, EGUIA_SCALE, EGUIA_SCALE, EGUIA_SCALE);
    IGUIElement* fixed = add("fixed", {5, 5, 15, 15});
    IGUIElement* inner = add("inner", {2, 2, 10, 10}, anchored);
    Env->drawAll();
    EXPECT_EQ(str(anchored->getAbsolutePosition()), str({150, 80, 190, 95})) << "same size: nothing moves";

    // The target grows by 100 and 50. Anchored edges take all of it (150 becomes 250), centred
    // ones half (90 becomes 140), and scaled ones are multiplied by 1.5 (20 becomes 30).
    Driver->resizeScreenRenderTarget({300, 150});
    Env->drawAll();
    EXPECT_EQ(str(Root->getAbsolutePosition()), str({0, 0, 300, 150}));
    EXPECT_EQ(str(Root->getAbsoluteClippingRect()), str({0, 0, 300, 150}));
    EXPECT_EQ(str(anchored->getRelativePosition()), str({250, 130, 290, 145}));
    EXPECT_EQ(str(centred->getRelativePosition()), str({140, 65, 160, 85}));
    EXPECT_EQ(str(scaled->getRelativePosition()), str({30, 15, 150, 75}));
    EXPECT_EQ(str(fixed->getRelativePosition()), str({5, 5, 15, 15}));
    // The inner element keeps its relative place and follows its parent: 250 + 2 and 130 + 2.
    EXPECT_EQ(str(inner->getAbsolutePosition()), str({252, 132, 260, 140}));
}

// An element that does not take a GUI event hands it to its parent. From the root it goes through
// the environment to the user receiver, whose answer travels back down to the first caller.
TEST_F(GUIEnvironment, GUIEventsClimbToTheUserReceiverExceptTheRootsOwn) {
    twoElements();
    IGUIElement* child = add("child", {0, 0, 5, 5}, A);
    SEvent clicked;
    clicked.EventType = EET_GUI_EVENT;
    // The fields are the caller, a second element and the event type, in this order.
    clicked.GUIEvent = {child, nullptr, EGE_BUTTON_CLICKED};
    EXPECT_FALSE(child->OnEvent(clicked));
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"child:gui5(child,-)", "A:gui5(child,-)"}));
    EXPECT_EQ(User.Events, std::vector<std::string>{"gui5(child,-)"});
    User.Consume = true;
    EXPECT_TRUE(child->OnEvent(clicked));

    User.Events.clear();
    SEvent own = clicked;
    // An event the root sends about itself stops there. Input events given straight to the
    // environment are likewise answered with false and not passed to the user.
    own.GUIEvent.Caller = Root;
    EXPECT_FALSE(Root->OnEvent(own));
    EXPECT_FALSE(Env->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 1, 1)));
    EXPECT_FALSE(Env->OnEvent(keyEvent(KEY_KEY_A)));
    EXPECT_TRUE(User.Events.empty());
    Env->setUserEventReceiver(nullptr);
    // Without a receiver nobody is left to take the event.
    EXPECT_FALSE(child->OnEvent(clicked));
}

// The environment holds its own reference to the tip, so clearing takes the tip out of the tree
// without destroying it. Focus and hovered element are let go, which is why A and B are really
// freed.
TEST_F(GUIEnvironment, ClearEmptiesTheTreeButKeepsAShownToolTip) {
    enableToolTips();
    twoElements();
    A->setToolTipText(L"tip");
    at(100);
    // One press sets both the hovered element, which starts the wait for the tip, and the focus.
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 20, 20));
    at(2000);
    Env->drawAll();
    IGUIStaticText* tip = Env->getToolTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_EQ(Env->getFocus(), A);
    const int destroyed = CRecordingElement::destroyed();
    Env->clear();
    EXPECT_TRUE(Root->getChildren().empty());
    EXPECT_EQ(Env->getFocus(), nullptr);
    EXPECT_EQ(Env->getHovered(), nullptr);
    EXPECT_EQ(CRecordingElement::destroyed(), destroyed + 2);
    EXPECT_EQ(Env->getToolTip(), tip);
    EXPECT_EQ(tip->getParent(), nullptr);
    // The one reference left is the environment's.
    EXPECT_EQ(tip->getReferenceCount(), 1);
    // The next element under the pointer lets the old tip go.
    tip->grab();
    add("new", {0, 0, 50, 50});
    Env->postEventFromUser(mouseEvent(EMIE_MOUSE_MOVED, 20, 20));
    EXPECT_EQ(Env->getToolTip(), nullptr);
    EXPECT_EQ(tip->getReferenceCount(), 1) << "only this test still holds it";
    tip->drop();
}

// Two rounds end with clear() and the third with the tree still standing, so the environment meets
// both states: tips whose tree is gone, and a full tree with focus, hovered element and tip.
TEST_F(GUIEnvironment, DestroyingTheEnvironmentFreesTreesToolTipAndFocus) {
    // LeakSanitizer checks the rest at exit.
    enableToolTips();
    const int elements = CRecordingElement::destroyed();
    // Every tip shown, held here too, to see the environment let each go.
    std::vector<IGUIStaticText*> tips;
    for (int round = 0; round < 3; ++round) {
        twoElements();
        auto* deep = add("deep", {1, 1, 20, 20}, A);
        add("deeper", {1, 1, 10, 10}, deep)->setToolTipText(L"deep tip");
        at(static_cast<u32>(1000 + round * 10000));
        // The innermost element begins at 10 + 1 + 1 = 12 on both axes, so 13, 13 lies in it, and
        // its text is the one that is shown.
        Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 13, 13));
        at(static_cast<u32>(5000 + round * 10000));
        Env->drawAll();
        ASSERT_NE(Env->getToolTip(), nullptr);
        tips.push_back(Env->getToolTip());
        tips.back()->grab();
        if (round < 2) Env->clear();
    }
    Env->drop();
    // Tells TearDown() that the environment is gone.
    Env = nullptr;
    // Three rounds of four elements: A, B, "deep" and "deeper".
    EXPECT_EQ(CRecordingElement::destroyed(), elements + 12);
    ASSERT_EQ(tips.size(), 3u);
    for (IGUIStaticText* tip : tips) {
        EXPECT_EQ(tip->getReferenceCount(), 1);
        tip->drop();
    }
}

// Types are made by the first factory in the list that knows the name. The environment holds a
// reference to each registered one, and the first stays the default.
TEST_F(GUIEnvironment, FactoriesAreAskedInOrder) {
    // The built-in factory is registered first at construction.
    EXPECT_EQ(Env->getRegisteredGUIElementFactoryCount(), 1u);
    IGUIElementFactory* builtIn = Env->getDefaultGUIElementFactory();
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(Env->addGUIElement("gadget"), nullptr);
    Env->registerGUIElementFactory(nullptr);
    EXPECT_EQ(Env->getRegisteredGUIElementFactoryCount(), 1u);
    auto factory = qxtest::adopt(new CLabelFactory(Env));
    Env->registerGUIElementFactory(factory.get());
    // The test's reference and the environment's.
    EXPECT_EQ(factory->getReferenceCount(), 2);
    EXPECT_EQ(Env->getDefaultGUIElementFactory(), builtIn);
    EXPECT_EQ(Env->getGUIElementFactory(0), builtIn);
    EXPECT_EQ(Env->getGUIElementFactory(1), factory.get());
    EXPECT_EQ(Env->getGUIElementFactory(2), nullptr);
    // Type names are compared with their case, and neither factory knows this spelling.
    EXPECT_EQ(Env->addGUIElement("StaticText"), nullptr);
    // The first factory that makes the type answers: the built-in one's real label.
    IGUIElement* label = Env->addGUIElement("staticText");
    ASSERT_NE(label, nullptr);
    EXPECT_NE(dynamic_cast<CGUIStaticText*>(label), nullptr);
    EXPECT_EQ(label->getParent(), Root);
    EXPECT_EQ(label->getReferenceCount(), 1) << "held by its parent only";
    IGUIElement* holder = add("holder", {0, 0, 10, 10});
    EXPECT_EQ(Env->addGUIElement("staticText", holder)->getParent(), holder);

    // After the text and the rectangle come border, word wrap, parent, id and background.
    IGUIStaticText* text = Env->addStaticText(L"hello", {1, 2, 30, 40}, true, false, holder, 7, true);
    ASSERT_NE(text, nullptr);
    // Labels are made directly, not through the factories.
    auto* made = dynamic_cast<CGUIStaticText*>(text);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getText(), L"hello");
    EXPECT_EQ(made->getID(), 7);
    EXPECT_EQ(str(made->getRelativePosition()), str({1, 2, 30, 40}));
    EXPECT_TRUE(made->isDrawingBorder());
    EXPECT_FALSE(made->isWordWrapEnabled());
    EXPECT_TRUE(made->isDrawingBackground());
    EXPECT_EQ(made->getParent(), holder);
    EXPECT_EQ(made->getReferenceCount(), 1);
}

// The search begins with the start element itself, which is how id 0 finds the root, and then goes
// down through its children.
TEST_F(GUIEnvironment, FindsElementsByIdAndNameFromTheRootDown) {
    twoElements();
    IGUIElement* inner = add("inner", {0, 0, 5, 5}, A);
    inner->setID(5);
    B->setID(5);
    // A was added before B, so the inner element below A comes before B, though B is higher up in
    // the tree.
    EXPECT_EQ(Env->getElementFromId(5), inner) << "depth first";
    EXPECT_EQ(Env->getElementFromId(5, B), B);
    EXPECT_EQ(Env->getElementFromId(0), Root);
    EXPECT_EQ(Env->getElementFromId(77), nullptr);
    EXPECT_EQ(Env->getElementFromName("inner"), inner);
    // B is beside A and not below it, and a search does not go up or sideways.
    EXPECT_EQ(Env->getElementFromName("B", A), nullptr);
    EXPECT_EQ(Env->getElementFromName("Inner"), nullptr);
}

// createSkin() hands its reference to the caller, and setSkin() adds the environment's own. A
// maker that does not need the skin any longer must drop it.
TEST_F(GUIEnvironment, SkinsAreCountedAndRebuiltFromAttributes) {
    IGUISkin* first = Env->getSkin();
    IGUISkin* made = Env->createSkin(EGST_BURNING_SKIN);
    EXPECT_EQ(made->getType(), EGST_BURNING_SKIN);
    EXPECT_EQ(Env->getSkin(), first) << "a made skin does not become current";
    Env->setSkin(made);
    EXPECT_EQ(made->getReferenceCount(), 2);
    made->drop();

    auto attributes = qxtest::adopt(new io::CAttributes());
    Env->serializeAttributes(attributes.get());
    EXPECT_STREQ(attributes->getAttributeName(0), "Skin");
    EXPECT_STREQ(attributes->getEnum("Skin"), "burning");
    EXPECT_EQ(attributes->getAttributeCount(), 1 + 21 + 10 + 8 + 23);

    // Reading a skin of another type makes a new one; the root is reset to the screen.
    attributes->setEnum("Skin", "windowsClassic", GUISkinTypeNames);
    attributes->setColor("Window", video::SColor(1, 2, 3, 4));
    // Moved off the screen's rectangle on purpose, so that its reset by the reading can be seen.
    Root->setRelativePosition({5, 5, 10, 10});
    // The root passes the reading on to the environment. The new skin is made before the colours
    // are read, as the changed "Window" colour ends up in it.
    Root->deserializeAttributes(attributes.get());
    ASSERT_NE(Env->getSkin(), nullptr);
    EXPECT_EQ(Env->getSkin()->getType(), EGST_WINDOWS_CLASSIC);
    EXPECT_EQ(Env->getSkin()->getColor(EGDC_WINDOW), video::SColor(1, 2, 3, 4));
    EXPECT_EQ(str(Root->getRelativePosition()), str({0, 0, 200, 100}));
    EXPECT_EQ(str(Root->getAbsolutePosition()), str({0, 0, 200, 100}));

    // Without "Skin" the skin is left as it is.
    IGUISkin* current = Env->getSkin();
    auto empty = qxtest::adopt(new io::CAttributes());
    Env->deserializeAttributes(empty.get());
    EXPECT_EQ(Env->getSkin(), current);
    EXPECT_EQ(Env->getSkin()->getColor(EGDC_WINDOW), video::SColor(1, 2, 3, 4));

    // Without a skin there is nothing to write, not even the attribute "Skin".
    Env->setSkin(nullptr);
    auto none = qxtest::adopt(new io::CAttributes());
    Env->serializeAttributes(none.get());
    EXPECT_EQ(none->getAttributeCount(), 0);
}

// Follows one press through a real device: first to the application's receiver, then, as that does
// not take it, through the environment to the element under the pointer.
TEST(GUIEnvironmentOnDevice, EveryDeviceHandsItsEventsToItsEnvironment) {
    eventLog().clear();
    qxtest::io::ProcessStateGuard guard;
    qxtest::TempDir folder;
    struct CReceiver : IEventReceiver {
        bool OnEvent(const SEvent& e) override {
            Seen.push_back(describe(e));
            return false;
        }
        std::vector<std::string> Seen;
    };
    CReceiver user;
    auto device = qxtest::adopt(new CRecordingDevice({120, 80}, folder.path().string()));
    device->setEventReceiver(&user);
    auto* env = dynamic_cast<CGUIEnvironment*>(device->getGUIEnvironment());
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(str(env->getRootGUIElement()->getAbsolutePosition()), str({0, 0, 120, 80}));
    auto* button = addRecording(env, env->getRootGUIElement(), "button", {10, 10, 40, 30});
    // The button takes the press itself, but not the hovered and focused events, so these do not
    // stop the focus from moving to it.
    button->ConsumeInput = true;
    device->postEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 20, 20));
    ASSERT_TRUE(device->run());
    EXPECT_EQ(env->getFocus(), button);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"button:hovered(button,-)", "button:focused(button,-)",
                                                    "button:mouse0@20,20"}));
    // Seen holds the press alone: the hovered and focused events sent inside the environment do
    // not reach the device's receiver.
    EXPECT_EQ(user.Seen, std::vector<std::string>{"mouse0@20,20"}) << "the application's receiver comes first";
}

} // namespace gui_environment_test
