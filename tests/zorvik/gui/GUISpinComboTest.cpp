// Spin boxes and combo boxes on an engine device whose driver records 2D quads: the value as
// the edit box's text with its format and range (including ranges that cannot be met), the
// buttons with and without a skin, Enter, attributes; the combo box's silent first selection,
// its drop-down list (rows, place, clipping, picking, closing), keys, letters, the wheel,
// removal and attributes.
#include "GUITestSupport.h"

#include "CAttributes.h"
#include "gui/CGUIButton.h"
#include "gui/CGUIComboBox.h"
#include "gui/CGUIEditBox.h"
#include "gui/CGUIListBox.h"
#include "gui/CGUISpinBox.h"
#include "gui/IGUIStaticText.h"
#include "os.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_spin_combo_test {

using namespace guitest;

namespace {

std::string narrow(const wchar_t* w) { return w ? std::string(w, w + std::wcslen(w)) : std::string("<none>"); }

// The point (20, 20) lies inside the rectangle that combo() gives its boxes.
SEvent wheel(f32 value) {
    SEvent e = mouseEvent(EMIE_MOUSE_WHEEL, 20, 20);
    e.MouseInput.Wheel = value;
    return e;
}

// The helpers share Env and Owner from the base fixture. Tests call events() once before the step
// they check to throw away what the set-up posted, then again to read what the step itself posted.
class GUISpinCombo : public GUIOwnerFixture<CFixedFont> {
protected:
    void SetUp() override {
        startDevice({400, 300}, new CFixedFont());
        at(10000);
    }
    // Press and release go through the environment, so the element under the point receives them
    // as it would from a user. Whatever lies on top at p gets the click, which is why the loops
    // remove their element before placing the next one there.
    void click(const core::position2di& p) {
        Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, p.X, p.Y));
        Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, p.X, p.Y));
    }
    // Uses the absolute rectangle, so the layout must be up to date before the call. A box at (10,
    // 10, 110, 30) gives (60, 20).
    static core::position2di centre(const IGUIElement* e) {
        const core::recti& r = e->getAbsolutePosition();
        return {(r.UpperLeftCorner.X + r.LowerRightCorner.X) / 2, (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2};
    }
    // A null parent means Owner. Adding the first item already selects it, so a box made with
    // items starts at index 0 and one made with an empty list at -1.
    CGUIComboBox* combo(std::initializer_list<const wchar_t*> items, IGUIElement* parent = nullptr) {
        CGUIComboBox* c = Env->addComboBox({10, 10, 110, 30}, parent ? parent : Owner);
        c->setName("combo");
        for (const wchar_t* t : items) c->addItem(t);
        return c;
    }
};

// ---------------------------------------------------------------------------------------------
// Spin box

TEST_F(GUISpinCombo, SpinBoxTextThatIsNoNumberReadsZeroAndIsFormatted) {
    // The constructor's text is kept as given, and reading the value does not rewrite it. The text
    // changes when setDecimalPlaces() prints the value again, here 0 with two decimals.
    CGUISpinBox* s = Env->addSpinBox(L"abc", {10, 10, 110, 30}, Owner);
    EXPECT_EQ(narrow(s->getText()), "abc");
    EXPECT_EQ(s->getValue(), 0.f);
    s->setDecimalPlaces(2);
    EXPECT_EQ(narrow(s->getText()), "0.00");
    EXPECT_EQ(narrow(s->getFormatString().c_str()), "%.2f");
}

TEST_F(GUISpinCombo, SpinBoxButtonsStepInsideTheRangeAndPost) {
    struct SCase {
        const wchar_t* start;
        bool up;
        const char* shown;
    };
    // With a step of 0.5 and a range of 0 to 1, 0.75 up would be 1.25 and stops at 1.00, and 0
    // down would be -0.5 and stops at 0.00. The other two cases stay inside the range: 0.75 - 0.5
    // = 0.25 and 0.25 + 0.5 = 0.75.
    const SCase cases[] = {{L"0.75", true, "1.00"}, {L"0.75", false, "0.25"}, {L"0", false, "0.00"},
                           {L"0.25", true, "0.75"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + (c.up ? " up" : " down"));
        CGUISpinBox* s = Env->addSpinBox(L"0", {10, 10, 110, 30}, Owner);
        s->setDecimalPlaces(2);
        s->setStepSize(0.5f);
        s->setRange(0.f, 1.f);
        // The start text is set after format, step and range, so the click begins from a value
        // these settings already cover.
        s->setText(c.start);
        events();
        click(centre(c.up ? s->getUpButton() : s->getDownButton()));
        EXPECT_EQ(narrow(s->getText()), c.shown);
        // Exactly one event is expected, also when the value was at its bound and the click left
        // it there, as with 0 down.
        EXPECT_EQ(events(), std::vector<u32>{EGE_SPIN_BOX_CHANGED});
        s->remove();
    }
}

TEST_F(GUISpinCombo, SpinBoxDecimalPlacesGiveTheFormat) {
    struct SCase {
        s32 places;
        const char *format, *shown;
    };
    // Any negative number of places selects plain "%f", which prints six decimals; -1 and -7 must
    // therefore look the same. Zero places is a real precision and drops the decimal point.
    const SCase cases[] = {{-1, "%f", "1.000000"}, {0, "%.0f", "1"}, {3, "%.3f", "1.000"}, {-7, "%f", "1.000000"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.places);
        CGUISpinBox* s = Env->addSpinBox(L"1", {10, 10, 110, 30}, Owner);
        s->setDecimalPlaces(c.places);
        EXPECT_EQ(narrow(s->getFormatString().c_str()), c.format);
        EXPECT_EQ(narrow(s->getText()), c.shown);
        s->remove();
    }
    // A precision beyond the text's room prints cut to the buffer, not endlessly.
    CGUISpinBox* s = Env->addSpinBox(L"1", {10, 10, 110, 30}, Owner);
    // The largest s32 as a precision asks for far more digits than the buffer holds. The text must
    // fill the buffer except for the terminating zero.
    s->setDecimalPlaces(2147483647);
    EXPECT_EQ(std::wcslen(s->getText()), CGUISpinBox::TextBufferSize - 1);
}

TEST_F(GUISpinCombo, SpinBoxRangesThatCannotBeMetEndAfterOneCorrection) {
    CGUISpinBox* s = Env->addSpinBox(L"3", {10, 10, 110, 30}, Owner);
    s->setDecimalPlaces(0);
    // Minimum above the maximum: every path returns, with one of the bounds shown.
    s->setRange(5.f, 1.f);
    // 3 is below the minimum of 5 and is raised to it. That 5 is in turn above the maximum of 1,
    // but no second correction follows, otherwise the two bounds would take turns for ever.
    EXPECT_EQ(narrow(s->getText()), "5");
    s->setValue(0.f);
    // Which bound wins is left open here; the test asks that the call returns and shows one of
    // them.
    EXPECT_TRUE(narrow(s->getText()) == "5" || narrow(s->getText()) == "1") << narrow(s->getText());
    // Nothing is compared after these two calls. They pass by returning, since a correction that
    // triggers itself again would never come back.
    click(centre(s->getUpButton()));
    s->verifyValueRange();

    // A maximum that prints above itself at two decimals.
    s->setRange(0.f, 0.999f);
    // 0.999 printed with two decimals is "1.00", which reads back as 1 and is above the maximum
    // again. Correcting until the text fits would never end, so the rounded text has to be
    // accepted.
    s->setDecimalPlaces(2);
    s->setValue(5.f);
    EXPECT_EQ(narrow(s->getText()), "1.00");
    s->verifyValueRange();
    EXPECT_EQ(narrow(s->getText()), "1.00");
}

TEST_F(GUISpinCombo, SpinBoxButtonsWithoutSkin) {
    // Set before the box is made, so its layout takes the button width from the skin: the buttons
    // start at 100 - 14 = 86. They split the height of 20 at 10, and the edit box ends one pixel
    // before them at 85.
    Env->getSkin()->setSize(EGDS_SCROLLBAR_SIZE, 14);
    CGUISpinBox* skinned = Env->addSpinBox(L"0", {0, 0, 100, 20}, Owner);
    EXPECT_EQ(skinned->getUpButton()->getRelativePosition(), core::recti(86, 0, 100, 10));
    EXPECT_EQ(skinned->getDownButton()->getRelativePosition(), core::recti(86, 11, 100, 20));
    EXPECT_EQ(skinned->getEditBox()->getRelativePosition(), core::recti(0, 0, 85, 20));

    IGUISkin* skin = Env->getSkin();
    // This extra reference keeps the skin alive while the environment has none, so it can be put
    // back below. The drop() at the end balances it.
    skin->grab();
    Env->setSkin(nullptr);
    CGUISpinBox* s = Env->addSpinBox(L"0", {0, 0, 100, 20}, Owner);
    // With no skin to ask, the buttons are 16 wide: 100 - 16 = 84, and the edit box ends at 83.
    // The signs "+" and "-" serve as button texts.
    EXPECT_EQ(s->getUpButton()->getRelativePosition(), core::recti(84, 0, 100, 10));
    EXPECT_EQ(s->getDownButton()->getRelativePosition(), core::recti(84, 11, 100, 20));
    EXPECT_EQ(narrow(s->getUpButton()->getText()), "+");
    EXPECT_EQ(narrow(s->getDownButton()->getText()), "-");
    EXPECT_EQ(s->getEditBox()->getRelativePosition(), core::recti(0, 0, 83, 20));
    EXPECT_FALSE(s->getUpButton()->isTabStop());
    Env->setSkin(skin);
    skin->drop();
}

TEST_F(GUISpinCombo, SpinBoxEnterChecksTheRangeAndPosts) {
    CGUISpinBox* s = Env->addSpinBox(L"0", {10, 10, 110, 30}, Owner);
    s->setDecimalPlaces(1);
    s->setRange(0.f, 5.f);
    // Typing is not checked; Enter is.
    s->getEditBox()->setText(L"7");
    EXPECT_EQ(narrow(s->getText()), "7");
    // Key events from the user go to the focused element, so the edit box needs the focus before
    // Enter is sent.
    Env->setFocus(s->getEditBox());
    events();
    Env->postEventFromUser(key(KEY_RETURN, true));
    EXPECT_EQ(narrow(s->getText()), "5.0");
    EXPECT_EQ(events(), std::vector<u32>{EGE_SPIN_BOX_CHANGED});
}

TEST_F(GUISpinCombo, SpinBoxAttributes) {
    CGUISpinBox* s = Env->addSpinBox(L"2", {10, 10, 110, 30}, Owner);
    s->setRange(-1.f, 4.f);
    s->setStepSize(0.25f);
    s->setDecimalPlaces(2);
    // adopt() takes over the reference that new created, so the attributes are released when out
    // leaves scope.
    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    s->serializeAttributes(out.get());
    EXPECT_EQ(out->getFloat("Min"), -1.f);
    EXPECT_EQ(out->getFloat("Max"), 4.f);
    EXPECT_EQ(out->getFloat("Step"), 0.25f);
    EXPECT_EQ(out->getInt("DecimalPlaces"), 2);

    // Starts with another text and default settings, so each value found afterwards must have come
    // from the attributes.
    CGUISpinBox* t = Env->addSpinBox(L"9", {0, 0, 50, 20}, Owner);
    t->deserializeAttributes(out.get());
    EXPECT_EQ(t->getMin(), -1.f);
    EXPECT_EQ(t->getMax(), 4.f);
    EXPECT_EQ(t->getStepSize(), 0.25f);
    // The saved text comes back through setText, printed with the new format.
    EXPECT_EQ(narrow(t->getText()), "2.00");

    // Without "DecimalPlaces" the format is "%.0f" (and without a text the value is 0).
    auto partial = qxtest::adopt(new io::CAttributes(nullptr));
    partial->addFloat("Min", 0.f, false);
    partial->addFloat("Max", 10.f, false);
    // The box still shows "2.00" with two decimals from the first load. The results below prove
    // that absent entries are reset to their defaults and do not keep the old state.
    t->deserializeAttributes(partial.get());
    EXPECT_EQ(narrow(t->getFormatString().c_str()), "%.0f");
    EXPECT_EQ(narrow(t->getText()), "0");
}

// ---------------------------------------------------------------------------------------------
// Combo box

TEST_F(GUISpinCombo, ComboBoxFirstItemIsSelectedSilently) {
    CGUIComboBox* c = combo({});
    EXPECT_EQ(c->getSelected(), -1);
    // With nothing selected the text is a null pointer, not an empty string, so callers must test
    // for it.
    EXPECT_EQ(c->getText(), nullptr);
    events();
    EXPECT_EQ(c->addItem(L"red"), 0u);
    EXPECT_EQ(c->addItem(L"green"), 1u);
    EXPECT_EQ(c->getSelected(), 0);
    EXPECT_EQ(narrow(c->getText()), "red");
    EXPECT_EQ(narrow(c->getSelectedText()->getText()), "red");
    // The selection went from -1 to 0 without an event; listeners that need the initial choice
    // have to ask for it.
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(c->isNotClipped());
    EXPECT_TRUE(c->isTabStop());
}

TEST_F(GUISpinCombo, ComboBoxListRowsPlaceAndClipping) {
    // The combo box sits in a parent only 40 high; its list still shows below it.
    CRecordingElement* panel = addRecording(Env, Owner, "panel", {0, 0, 200, 40});
    struct SCase {
        u32 items;
        s32 rows;
    };
    // The row count is the item count held between 1 and 5: an empty list still shows one row, and
    // nine items show five.
    for (const SCase& k : {SCase{0, 1}, SCase{1, 1}, SCase{5, 5}, SCase{9, 5}}) {
        SCOPED_TRACE(k.items);
        CGUIComboBox* c = combo({}, panel);
        for (u32 i = 0; i < k.items; ++i) c->addItem((L"item" + std::to_wstring(i)).c_str());
        // Brings the absolute rectangle up to date, because centre() computes the click point from
        // it.
        c->updateAbsolutePosition();
        click(centre(c));
        CGUIListBox* list = c->getListBox();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Env->getFocus(), list);
        const s32 rowHeight = CFixedFont::Height + 4;
        // Relative to the combo box, the list starts at its lower edge, 20, and has its width of
        // 100. Each row is the font height plus 4.
        EXPECT_EQ(list->getRelativePosition(), core::recti(0, 20, 100, 20 + k.rows * rowHeight));
        // The same place in absolute coordinates, starting at y = 30. The panel ends at 40, so a
        // clipped list would be cut there; the full height shows that it is not.
        EXPECT_EQ(list->getAbsoluteClippingRect(), core::recti(10, 30, 110, 30 + k.rows * rowHeight));
        EXPECT_EQ(list->getItemCount(), k.items);
        EXPECT_EQ(list->getSelected(), c->getSelected());
        // Escape closes it and gives the focus back to the combo box.
        Env->postEventFromUser(key(KEY_ESCAPE, true));
        EXPECT_EQ(c->getListBox(), nullptr);
        EXPECT_EQ(Env->getFocus(), c);
        c->remove();
    }
    // The field itself is not clipped by its parent either.
    CGUIComboBox* low = Env->addComboBox({10, 30, 110, 50}, panel);
    // The box reaches from 30 to 50 while the panel ends at 40, so clipping would cut away its
    // lower half.
    low->updateAbsolutePosition();
    EXPECT_EQ(low->getAbsoluteClippingRect(), core::recti(10, 30, 110, 50));
}

TEST_F(GUISpinCombo, ComboBoxPickingFromTheListPostsEvenTheSameEntry) {
    CGUIComboBox* c = combo({L"a", L"b", L"c"});
    // The second 1 picks the entry that is already selected, which must post as well.
    for (s32 pick : {1, 1, 2}) {
        SCOPED_TRACE(pick);
        click(centre(c->getListButton()));
        CGUIListBox* list = c->getListBox();
        ASSERT_NE(list, nullptr);
        // Drops what opening the list posted, so the count below covers the pick alone.
        events();
        const core::recti& r = list->getAbsolutePosition();
        const s32 ih = list->getItemHeight();
        // Aims at the middle of the row: pick whole rows down plus half a row. This assumes that
        // the list is not scrolled, which holds for three items.
        click({r.UpperLeftCorner.X + 20, r.UpperLeftCorner.Y + pick * ih + ih / 2});
        EXPECT_EQ(c->getListBox(), nullptr);
        EXPECT_EQ(c->getSelected(), pick);
        const std::vector<u32> posted = events();
        EXPECT_EQ(std::count(posted.begin(), posted.end(), u32(EGE_COMBO_BOX_CHANGED)), 1);
        // Moves the virtual clock on by a second, so the clicks of two rounds are not close
        // together in time.
        os::Timer::setVirtualTime(os::Timer::getTime() + 1000);
    }
}

TEST_F(GUISpinCombo, ComboBoxKeys) {
    struct SCase {
        const char* name;
        s32 start;
        u32 key;
        s32 selected;
        bool posts, reachesParent;
    };
    // Movement stops at both ends: the key is still consumed there, but nothing is posted. The
    // letter N matches none of the items: it selects the first entry when nothing is selected,
    // leaves an existing selection alone, and goes on to the parent either way.
    const SCase cases[] = {
        {"down", 0, KEY_DOWN, 1, true, false},
        {"down at the end", 2, KEY_DOWN, 2, false, false},
        {"up at the start", 0, KEY_UP, 0, false, false},
        {"up", 2, KEY_UP, 1, true, false},
        {"end", 0, KEY_END, 2, true, false},
        {"page up", 2, KEY_PRIOR, 0, true, false},
        {"home", 1, KEY_HOME, 0, true, false},
        {"letter with nothing selected", -1, KEY_KEY_N, 0, true, true},
        {"letter with a selection", 1, KEY_KEY_N, 1, false, true},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.name);
        CGUIComboBox* c = combo({L"a", L"b", L"c"});
        // Also needed for the case that starts at -1, since combo() has already selected the first
        // item.
        c->setSelected(k.start);
        events();
        c->OnEvent(key(k.key, true));
        EXPECT_EQ(c->getSelected(), k.selected);
        bool reached = false;
        for (const std::string& line : eventLog()) reached = reached || line == "owner:key" + std::to_string(k.key);
        EXPECT_EQ(reached, k.reachesParent);
        EXPECT_EQ(!events().empty(), k.posts);
        c->remove();
    }
}

TEST_F(GUISpinCombo, ComboBoxWheelMovesAndReachesTheParent) {
    CGUIComboBox* c = combo({L"a", L"b", L"c"});
    c->setSelected(1);
    // The steps build on each other from index 1. A negative wheel value moves down the list and a
    // positive one up; at the ends the selection stays and nothing is posted, yet the parent still
    // sees the event.
    struct SStep {
        f32 wheel;
        s32 selected;
        bool posts;
    } const steps[] = {{-1.f, 2, true}, {-1.f, 2, false}, {1.f, 1, true}, {2.f, 0, true}, {1.f, 0, false}};
    for (const SStep& s : steps) {
        SCOPED_TRACE(s.selected);
        events();
        c->OnEvent(wheel(s.wheel));
        EXPECT_EQ(c->getSelected(), s.selected);
        bool reached = false;
        // rfind() with position 0 tests for a prefix, so whatever the log writes after it does not
        // matter.
        for (const std::string& line : eventLog()) reached = reached || line.rfind("owner:mouse7", 0) == 0;
        EXPECT_TRUE(reached);
        EXPECT_EQ(!events().empty(), s.posts);
    }
}

TEST_F(GUISpinCombo, ComboBoxReturnOpensAndClosesOnRelease) {
    CGUIComboBox* c = combo({L"a", L"b"});
    Env->setFocus(c);
    EXPECT_TRUE(c->OnEvent(key(KEY_RETURN, true)));
    EXPECT_EQ(c->getListBox(), nullptr);
    // The press alone holds the button down; the list appears with the release.
    EXPECT_TRUE(c->getListButton()->isPressed());
    EXPECT_TRUE(c->OnEvent(key(KEY_RETURN, false)));
    ASSERT_NE(c->getListBox(), nullptr);
    EXPECT_FALSE(c->getListButton()->isPressed());
    // Focus moving elsewhere closes the list.
    CRecordingElement* other = addRecording(Env, Owner, "other", {300, 200, 320, 220});
    EXPECT_TRUE(Env->setFocus(other));
    EXPECT_EQ(c->getListBox(), nullptr);
}

TEST_F(GUISpinCombo, ComboBoxRemovalKeepsTheIndex) {
    CGUIComboBox* c = combo({L"a", L"b", L"c"});
    c->setSelected(1);
    c->removeItem(0);
    // The index stays 1 while the entries move up, so getText() now reads "c". The text element
    // still holds "b", as this removal does not rewrite it.
    EXPECT_EQ(c->getSelected(), 1);
    EXPECT_EQ(narrow(c->getText()), "c");
    EXPECT_EQ(narrow(c->getSelectedText()->getText()), "b");
    // Removing the selected entry itself clears the selection and empties the text element.
    c->removeItem(1);
    EXPECT_EQ(c->getSelected(), -1);
    EXPECT_EQ(narrow(c->getSelectedText()->getText()), "");
    // An index past the end is ignored.
    c->removeItem(7);
    EXPECT_EQ(c->getItemCount(), 1u);
    c->clear();
    EXPECT_EQ(c->getItemCount(), 0u);
    EXPECT_EQ(c->getItem(0), nullptr);
}

TEST_F(GUISpinCombo, ComboBoxAttributes) {
    CGUIComboBox* c = combo({L"zero", L"one", L"two"});
    c->setSelected(2);
    c->setTextAlignment(EGUIA_CENTER, EGUIA_LOWERRIGHT);
    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    c->serializeAttributes(out.get());
    EXPECT_EQ(out->getInt("ItemCount"), 3);
    EXPECT_EQ(out->getInt("Selected"), 2);
    EXPECT_EQ(std::string(out->getEnum("HTextAlign")), "center");

    struct SCase {
        s32 stored;
        s32 selected;
    };
    // Three entries are stored, so 9 names none of them and the first entry stays selected. -1 is
    // a valid stored state and restores "nothing selected".
    for (const SCase& k : {SCase{2, 2}, SCase{9, 0}, SCase{-1, -1}}) {
        SCOPED_TRACE(k.stored);
        out->setInt("Selected", k.stored);
        // The entry "x" must be gone after loading: the stored list replaces the old one and is
        // not appended.
        CGUIComboBox* d = combo({L"x"});
        d->deserializeAttributes(out.get());
        EXPECT_EQ(d->getItemCount(), 3u);
        EXPECT_EQ(narrow(d->getItem(1)), "one");
        EXPECT_EQ(d->getSelected(), k.selected);
        d->remove();
    }
    // Nothing selected: the caption is written empty.
    auto empty = qxtest::adopt(new io::CAttributes(nullptr));
    combo({})->serializeAttributes(empty.get());
    EXPECT_EQ(narrow(empty->getStringW("Caption").c_str()), "");
    EXPECT_EQ(empty->getInt("Selected"), -1);
    // A count beyond the attributes present is not believed.
    out->setInt("ItemCount", 2147483647);
    CGUIComboBox* e = combo({});
    e->deserializeAttributes(out.get());
    // The attribute count is a loose upper bound. Trusting the stored count would mean adding over
    // two thousand million entries.
    EXPECT_LE(e->getItemCount(), static_cast<u32>(out->getAttributeCount()));
}

} // namespace

} // namespace gui_spin_combo_test
