// The display list: depth order, the name index, timeline place, move, replace and remove, depth
// changes, advance and display with masks.
#include "AsObjectTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/character.h"
#include "swfplayer/display_list.h"
#include "swfplayer/event_id.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace display_list_test {

using namespace swfplayer;

namespace {

// One log is shared by the handler and the items, so a test can check how mask calls and draws
// interleave. SetUp empties it, and a test that runs a second pass clears it again first.
std::vector<std::string> g_calls;

// Records the mask calls of the display pass beside the draws of the characters.
struct mask_recorder : render_handler {
    void begin_submit_mask() override { g_calls.push_back("begin mask"); }
    void end_submit_mask() override { g_calls.push_back("end mask"); }
    void disable_mask() override { g_calls.push_back("disable mask"); }
    void set_blend_mode(int mode) override { g_calls.push_back("blend " + std::to_string(mode)); }
};

// Logs its depth rather than its id, so the entries in g_calls show directly whether a pass went
// up in depth order.
struct item : character {
    item(player* p, int id, const char* name = "") : character(p, nullptr, id, KIND_GENERIC) {
        // set_name receives an address, so the string is a member and lives as long as the item.
        // An empty literal leaves the item without a name, which the dump prints as <noname>.
        if (*name) set_name(&(m_own_name = name));
    }
    void display() override { g_calls.push_back("draw " + std::to_string(get_depth())); }
    void advance(float) override {
        g_calls.push_back("advance " + std::to_string(get_depth()));
        // Each advance overwrites the flag, so an item drops out after one pass unless the test
        // set m_keep_advancing. The return value of the list's advance depends on this.
        m_need_advance = m_keep_advancing;
    }
    void execute_frame_tags(int frame, bool state_only) override { first_frame_runs++; }
    bool accepts_timeline_moves() override { return m_accepts; }
    bool has_key_press_handler() override { return m_keys; }
    rt_string m_own_name;
    int first_frame_runs = 0;
    bool m_accepts = true;
    bool m_keys = false;
    bool m_keep_advancing = false;
};

class DisplayList : public testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        set_render_handler(&recorder);
    }
    void TearDown() override {
        // The list is emptied while the recorder is still installed. The handler pointer is then
        // reset, because the recorder dies with the fixture.
        list.clear();
        set_render_handler(nullptr);
    }
    // Places a new item and returns a plain pointer to it. The list keeps the item alive, so the
    // pointer must not be used once the item has been removed.
    item* add(int depth, int id, const char* name = "", const matrix* m = nullptr, int clip_depth = 0) {
        item* it = new item(world.p.get_ptr(), id, name);
        list.add_display_object(it, depth, false, nullptr, m, nullptr, 0, clip_depth);
        return it;
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (int i = 0; i < list.size(); i++) out.push_back(list.get_character(i)->get_id());
        return out;
    }
    astest::player_with_root world;
    mask_recorder recorder;
    display_list list;
    swftest::LogRecorder log;
};

} // namespace

TEST_F(DisplayList, EqualDepthsKeepBothNewestFirstAndRemovalByIdTakesTheRightOne) {
    item* old_one = add(3, 10);
    add(1, 20);
    add(3, 30);
    // Id 30 came later at depth 3 and stands before id 10. Removing by depth alone would meet 30
    // first, so the removal below that asks for 10 has to compare ids as well.
    EXPECT_EQ(ids(), (std::vector<int>{20, 30, 10}));
    EXPECT_EQ(old_one->first_frame_runs, 1);
    list.remove_display_object(3, 10);
    EXPECT_EQ(ids(), (std::vector<int>{20, 30}));
    list.remove_display_object(3, 99);
    EXPECT_TRUE(log.contains("remove_display_object: no character at depth 3 with id 99\n"));
    list.remove_display_object(7, -1); // nothing there: silent
    EXPECT_EQ(log.lines().size(), 1u);
    // An id of -1 matches whatever stands at the depth, here id 30. With an explicit id that is
    // not found, the list stays as it was and one line is logged.
    list.remove_display_object(3, -1);
    EXPECT_EQ(ids(), (std::vector<int>{20}));
}

TEST_F(DisplayList, AReplacementInheritsAScriptMovedMatrixAndPlacesAtAFreeDepth) {
    matrix timeline;
    timeline.set(0, 2, 100);
    item* old_one = add(5, 1, "", &timeline);
    // Until this write the item points at the timeline's matrix. The script gives it a matrix of
    // its own, with y at 9 pixels * 20 = 180 twips and x still 100.
    old_one->set_member("_y", as_value(9)); // a script moves it: its own copy
    item* fresh = new item(world.p.get_ptr(), 2);
    list.replace_display_object(fresh, 5, nullptr, nullptr, nullptr, 0.25f, 0);
    EXPECT_EQ(ids(), (std::vector<int>{2}));
    EXPECT_EQ(fresh->get_matrix().m_[0][2], 100);
    EXPECT_EQ(fresh->get_matrix().m_[1][2], 180);
    ASSERT_NE(fresh->get_custom(), nullptr);
    // The replacement has its own copy of the moved matrix. A pointer into the old character's
    // data would dangle once that character is gone.
    EXPECT_EQ(&fresh->get_matrix(), &fresh->get_custom()->m_matrix);
    EXPECT_EQ(fresh->get_ratio(), 0.25f);

    // Shared data is shared again; a free depth takes the given values.
    item* shared = add(6, 3, "", &timeline);
    item* successor = new item(world.p.get_ptr(), 4);
    list.replace_display_object(successor, 6, nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(&successor->get_matrix(), &timeline);
    (void)shared;
    item* elsewhere = new item(world.p.get_ptr(), 5);
    list.replace_display_object(elsewhere, 9, nullptr, nullptr, nullptr, 0, 0);
    // With nothing at depth 9 to inherit from, the null matrix stands for the shared identity,
    // compared here by address. The call then acts as a plain placement.
    EXPECT_EQ(&elsewhere->get_matrix(), &matrix::identity);
    EXPECT_EQ(ids(), (std::vector<int>{2, 4, 5}));
}

TEST_F(DisplayList, TimelineMovesAboveBetweenAndRefused) {
    EXPECT_EQ(list.size(), 0);
    list.move_display_object(1, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(log.contains("error: move_display_object() -- no objects on display list\n"));
    add(2, 1);
    item* four = add(4, 2);
    log.clear();
    list.move_display_object(9, nullptr, nullptr, nullptr, 0); // above every entry: silent
    EXPECT_TRUE(log.lines().empty());
    list.move_display_object(3, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(log.contains("error: move_display_object() -- no object at depth 3\n"));

    cxform tint;
    tint.set(0, 0, 0.5f);
    matrix m;
    m.set(0, 2, 40);
    // Null arguments mean "leave as it is": only the colour transform and the ratio change, and
    // the matrix remains the shared identity.
    list.move_display_object(4, &tint, nullptr, nullptr, 0.5f);
    EXPECT_EQ(&four->get_cxform(), &tint);
    EXPECT_EQ(&four->get_matrix(), &matrix::identity);
    EXPECT_EQ(four->get_ratio(), 0.5f);

    // A character that refuses timeline moves keeps everything, so neither the matrix nor the
    // ratio of 0.75 arrives.
    four->m_accepts = false;
    list.move_display_object(4, nullptr, &m, nullptr, 0.75f);
    EXPECT_EQ(&four->get_matrix(), &matrix::identity);
    EXPECT_EQ(four->get_ratio(), 0.5f); // not even the ratio
}

TEST_F(DisplayList, AMaskAtFiveWithClipDepthEightCoversSixToEight) {
    add(5, 1, "", nullptr, 8);
    for (int depth : {6, 7, 8, 9}) add(depth, depth);
    // The pushed mode makes the restore visible: "blend 3" has to follow "end mask", before the
    // first masked character is drawn.
    world.p->push_blend_mode(3);
    list.display();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"begin mask", "draw 5", "end mask", "blend 3", "draw 6", "draw 7",
                                                  "draw 8", "disable mask", "draw 9"}));
    g_calls.clear();
    // With depth 9 hidden, no draw beyond the clip depth can trigger the end of the mask. It still
    // has to be disabled, or it would clip whatever is drawn after this list.
    list.get_character_at_depth(9)->set_visible(false);
    list.display();
    EXPECT_EQ(g_calls.back(), "disable mask");
}

TEST_F(DisplayList, InvisibleAndFullyTransparentCharactersAreNotDrawn) {
    add(1, 1);
    add(2, 2)->set_visible(false);
    item* clear = add(3, 3);
    clear->set_member("_alpha", as_value(0));
    list.display();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"draw 1"}));
}

TEST_F(DisplayList, NextHighestDepth) {
    // Results never fall below 16384 in these cases: an empty list and a top depth of 3 both give
    // it. Above that the answer is the top depth plus one, 20000 + 1.
    EXPECT_EQ(list.get_next_highest_depth(), 16384);
    add(3, 1);
    EXPECT_EQ(list.get_next_highest_depth(), 16384);
    add(20000, 2);
    EXPECT_EQ(list.get_next_highest_depth(), 20001);
}

TEST_F(DisplayList, NamesAreFoundInAnyCaseByTheIndexButNotByTheExactSearch) {
    item* button = add(1, 1, "Btn_Play");
    EXPECT_EQ(list.find_by_name("btn_play"), button);
    EXPECT_EQ(list.find_by_name("BTN_PLAY"), button);
    EXPECT_EQ(list.find_by_exact_name("btn_play"), nullptr);
    EXPECT_EQ(list.find_by_exact_name("Btn_Play"), button);
    // Removal must also clear the name index, otherwise a lookup would return a pointer to a
    // character that has left the list.
    list.remove(button);
    EXPECT_EQ(list.find_by_name("btn_play"), nullptr);
}

TEST_F(DisplayList, DepthChangesAndSwaps) {
    item* a = add(1, 1);
    item* b = add(2, 2);
    add(3, 3);
    list.change_depth(a, 5);
    EXPECT_EQ(ids(), (std::vector<int>{2, 3, 1}));
    // The list never holds this item, so a smart pointer keeps it alive for the test.
    smart_ptr<item> stranger(new item(world.p.get_ptr(), 9));
    list.change_depth(stranger.get_ptr(), 0); // not in the list: nothing
    EXPECT_EQ(ids(), (std::vector<int>{2, 3, 1}));
    // Here a stands at depth 5 and b at 2. They trade depths and the list is sorted anew, so a
    // comes first, id 3 stays between them and b ends last.
    list.swap_characters(a, b);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 2}));
    list.swap_characters(a, stranger.get_ptr());
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 2}));
}

TEST_F(DisplayList, RemovalSendsEventsLeavesTheKeyListenersAndPoolsTheCharacter) {
    item* keys = new item(world.p.get_ptr(), 1);
    // Set before the item is placed, because the listener is expected to be registered right after
    // placing. That is why the add helper is not used here.
    keys->m_keys = true;
    list.add_display_object(keys, 4, false, nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(world.r->get_key_listeners().size(), 1);
    weak_ptr<item> weak(keys);
    list.remove_display_object(4, -1);
    EXPECT_EQ(world.r->get_key_listeners().size(), 0);
    EXPECT_EQ(weak.get_ptr(), nullptr); // pooled: weak references read null
    EXPECT_EQ(world.p->get_pool_size(player::POOL_GENERIC), 0); // an item is not a plain character
    EXPECT_EQ(list.size(), 0);
}

TEST_F(DisplayList, AdvanceGoesUpInDepthOverThePlayersScratchStack) {
    add(3, 3)->m_keep_advancing = true;
    add(1, 1);
    // Depth 2 needs no advance and is skipped. Depth 3 still wants one after its turn, which makes
    // the pass return true.
    add(2, 2)->set_need_advance(false);
    EXPECT_TRUE(list.advance(0.1f));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"advance 1", "advance 3"}));
    // The pass borrows scratch space from the player and has to give all of it back, since the
    // stack belongs to the player and not to this list.
    EXPECT_EQ(world.p->get_scratch_size(), 0);
    g_calls.clear();
    list.get_character_at_depth(3)->set_need_advance(false);
    // Depth 1 is advanced once more and clears its own flag, so nobody is left wanting an advance
    // and the result is false.
    list.get_character_at_depth(1)->set_need_advance(true);
    EXPECT_FALSE(list.advance(0.1f));
}

TEST_F(DisplayList, RemoveAllExceptKeepsTheListedDepthsInOrder) {
    for (int d : {1, 2, 3, 4}) add(d, d);
    array<int> keep;
    // The depths to keep are given in falling order on purpose: the result follows the list's
    // order, not that of the array.
    keep.push_back(4);
    keep.push_back(2);
    list.remove_all_except(keep);
    EXPECT_EQ(ids(), (std::vector<int>{2, 4}));
}

TEST_F(DisplayList, DumpListsNamesInOrder) {
    add(1, 1, "first");
    add(2, 2);
    rt_string indent;
    testing::internal::CaptureStdout();
    list.dump(indent);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  *** displaylist ***\n  first\n  <noname>\n");
    // The dump indents its lines by two spaces and must restore the caller's string, so nested
    // dumps keep their level.
    EXPECT_TRUE(indent.empty());
}

}  // namespace display_list_test
