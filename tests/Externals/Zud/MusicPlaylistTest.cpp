// Music playlists: sequential and weighted random groups with their windows, passes and
// picks; playlists in sequence and round-robin mode; look-ahead, undo, reset, position
// copies and the per-cursor set copy.
#include "ZudMusicPlaylist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace music_playlist_test {

namespace {

using zud::MusicElement;
using zud::MusicGroupRandom;
using zud::MusicGroupSequential;
using zud::MusicPlaylistSet;

// Draws from a fixed seed of the C library's generator; restores the default source.
struct SeededRand {
    // The default source goes back in before the seed is set, so a source left by an earlier test
    // cannot answer the draws that the seed is meant to fix.
    explicit SeededRand(unsigned seed) {
        zud::SetMusicRandomSource(nullptr);
        std::srand(seed);
    }
    ~SeededRand() { zud::SetMusicRandomSource(nullptr); }
};

// Goes on after the group has run dry, so the result has exactly count entries and shows the -1
// answers past the end as well.
std::vector<int> take(zud::MusicGroup& group, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(group.Next());
    return out;
}

// Filled by position in the tests, as in GroupPlan{true, 1, 1, 100, {20, 21, 22}}, so the order of
// the fields must stay as it is.
struct GroupPlan {
    bool random = false;
    // The size of the no-repeat window of a random group: 0 lets an element come again at once, -1
    // holds back all that were taken.
    int noRepeat = -1;
    int passes = 1;
    int picks = 100;
    // Segments of the group's elements; weight 1 each unless given.
    std::vector<int> segments;
    std::vector<int> weights;
};

using PlaylistPlan = std::vector<std::pair<std::pair<int, int>, std::vector<GroupPlan>>>;

// Playlists given as ((mode, loop count), groups); element i of a playlist is numbered in file order.
void build(MusicPlaylistSet& set, const PlaylistPlan& playlists) {
    // The loop indices double as playlist and group numbers, which is right only when the set is
    // empty at the start.
    for (std::size_t p = 0; p < playlists.size(); ++p) {
        set.AddPlaylist(playlists[p].first.first, playlists[p].first.second);
        // Numbering runs on across the groups of one playlist: with groups {10, 11} and {20},
        // segment 20 is element 2, not element 0 of its group.
        int element = 0;
        for (std::size_t g = 0; g < playlists[p].second.size(); ++g) {
            const GroupPlan& group = playlists[p].second[g];
            EXPECT_TRUE(set.AddGroup(static_cast<int>(p), group.random, group.noRepeat, group.passes, group.picks));
            for (std::size_t i = 0; i < group.segments.size(); ++i) {
                MusicElement e;
                e.segment = group.segments[i];
                const int weight = i < group.weights.size() ? group.weights[i] : 1;
                EXPECT_TRUE(set.AddElement(static_cast<int>(p), element++, static_cast<int>(g), e, weight));
            }
        }
    }
}

// The set as a music cursor holds it: a copy of the decoder's, whose random groups have drawn.
void makeSet(MusicPlaylistSet& set, const PlaylistPlan& playlists) {
    // The source dies at the end of this function while the tests go on using the copy, so the
    // copy must not lean on it. A failed ASSERT leaves this helper only, not the calling test.
    MusicPlaylistSet source;
    build(source, playlists);
    ASSERT_TRUE(set.CopyFrom(source));
}

// Segments of the next count elements a playlist gives (-1 for none).
std::vector<int> segmentsOf(MusicPlaylistSet& set, int playlist, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        // Next takes an element and gives its number within the playlist; GetElement turns that
        // into the entry, or null once the playlist is exhausted.
        const MusicElement* e = set.GetElement(playlist, set.Next(playlist));
        out.push_back(e ? e->segment : -1);
    }
    return out;
}

TEST(MusicGroupSequentialTest, GivesItsElementsPassAfterPassUntilPassesOrPicksRunOut) {
    struct Case {
        const char* what;
        int passes;
        int picks;
        std::vector<int> expected;
    };
    // Three elements in two passes make six takes, within the ten picks, so the seventh is -1.
    // With four picks the second pass breaks off after its first element.
    const Case cases[] = {
        {"two passes, ten picks", 2, 10, {3, 5, 7, 3, 5, 7, -1, -1}},
        {"picks end first", 2, 4, {3, 5, 7, 3, -1, -1, -1, -1}},
        {"no pick limit (negative never reaches 0)", 1, -1, {3, 5, 7, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        MusicGroupSequential group(c.passes, c.picks);
        for (int e : {3, 5, 7}) group.Add(e);
        EXPECT_EQ(take(group, 8), c.expected) << c.what;
    }
    // Without elements there is nothing to wrap round to, so even a forced Peek has no answer.
    MusicGroupSequential empty(1, 10);
    EXPECT_EQ(empty.Next(), -1);
    EXPECT_EQ(empty.Peek(true), -1);
}

TEST(MusicGroupSequentialTest, PeeksWithoutTakingAndForcesPastItsEnd) {
    MusicGroupSequential group(1, 10);
    for (int e : {3, 5}) group.Add(e);
    EXPECT_EQ(group.Peek(false), 3);
    EXPECT_EQ(group.Peek(false), 3);
    take(group, 2);
    EXPECT_EQ(group.Peek(false), -1) << "passes are used up";
    // Force looks past the spent pass to the element a new pass would begin with; the Reset below
    // makes that pass real, and Next then gives the same 3.
    EXPECT_EQ(group.Peek(true), 3);
    group.Reset(true);
    EXPECT_EQ(group.Next(), 3);
}

TEST(MusicGroupSequentialTest, RestoreUndoesTheLastNextExactly) {
    MusicGroupSequential group(2, 10);
    for (int e : {3, 5, 7}) group.Add(e);
    // The five takes are 3, 5, 7, 3, 5, so the third undo happens at the end of a pass, where the
    // position has to come back together with the pass count.
    for (int i = 0; i < 5; ++i) {
        const int given = group.Next();
        const int passes = group.GetPassesLeft();
        group.Restore();
        EXPECT_EQ(group.Next(), given) << "take " << i;
        EXPECT_EQ(group.GetPassesLeft(), passes) << "take " << i;
    }
    // Next ran ten times but five of those were undone. Had Restore not returned the picks, none
    // of the ten would be left here.
    EXPECT_EQ(group.GetPicksLeft(), 5);
}

TEST(MusicGroupRandomTest, WindowOfAllGivesEachElementOnceUntilReset) {
    SeededRand seed(20261217);
    MusicGroupRandom group(-1, 1, 100);
    for (int e : {10, 11, 12, 13}) group.Add(e, 1);
    // Adding elements leaves a group without a selection. Select draws the first one, after all
    // the weights are known.
    group.Select();
    for (int round = 0; round < 2; ++round) {
        std::vector<int> got = take(group, 4);
        // The order depends on the draws, the set of elements does not, hence the sort.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<int>{10, 11, 12, 13})) << "round " << round;
        EXPECT_EQ(group.Next(), -1) << "round " << round;
        EXPECT_EQ(group.m_window.size(), 4u);
        // Reset moves the window back among the candidates and leaves the group ready to draw: the
        // second round runs without another Select.
        group.Reset(true);
        EXPECT_TRUE(group.m_window.empty());
        EXPECT_EQ(group.m_candidates.size(), 4u);
    }
}

TEST(MusicGroupRandomTest, WeightsDecideHowOftenAnElementComes) {
    const unsigned seed = 4242;
    SeededRand seeded(seed);
    // A window of 0 keeps both elements among the candidates, so their shares stay at 1 and 3 in
    // 4. The large limits keep 8000 draws from using the group up.
    MusicGroupRandom group(0, 1000000, 1000000);
    group.Add(1, 1);
    group.Add(2, 3);
    group.Select();
    int seconds = 0;
    const int draws = 8000;
    for (int i = 0; i < draws; ++i)
        if (group.Next() == 2) ++seconds;
    // The tolerance is about four standard deviations: sqrt(0.75 * 0.25 / 8000) is roughly 0.0048.
    EXPECT_NEAR(seconds / static_cast<double>(draws), 0.75, 0.02) << "seed " << seed;
}

TEST(MusicGroupRandomTest, WindowKeepsRecentElementsOut) {
    SeededRand seed(7);
    // Two of the four elements are held back at a time, which leaves two to draw from.
    MusicGroupRandom group(2, 1000, 1000);
    for (int e : {1, 2, 3, 4}) group.Add(e, 1);
    group.Select();
    std::vector<int> got = take(group, 200);
    for (std::size_t i = 2; i < got.size(); ++i) {
        EXPECT_NE(got[i], got[i - 1]) << "at " << i;
        EXPECT_NE(got[i], got[i - 2]) << "at " << i;
    }
}

TEST(MusicGroupRandomTest, AllWeightsZeroSelectNothing) {
    MusicGroupRandom group(0, 1, 10);
    group.Add(1, 0);
    group.Add(2, 0);
    // A negative weight gets no share either, so the group has three candidates and still nothing
    // to select.
    group.Add(3, -5);
    group.Select();
    EXPECT_EQ(group.Peek(false), -1);
    EXPECT_EQ(group.Next(), -1);
}

TEST(MusicGroupRandomTest, ReplacedSourceDecidesTheDraw) {
    zud::SetMusicRandomSource([] { return 5; });
    MusicGroupRandom group(0, 1, 10);
    // Each weight of 2 covers two values of the draw modulo 6: 0 and 1 give 7, 2 and 3 give 8, 4
    // and 5 give 9.
    group.Add(7, 2);
    group.Add(8, 2);
    group.Add(9, 2);
    group.Select();
    // 5 mod 6 falls into the third candidate's share.
    EXPECT_EQ(group.Peek(false), 9);
    // The source is shared by all groups, so the fixed draw would otherwise reach later tests. The
    // check above is an EXPECT, so this line runs even when it fails.
    zud::SetMusicRandomSource(nullptr);
}

TEST(MusicGroupRandomTest, PassesCountRunsOfAsManyPicksAsElements) {
    SeededRand seed(99);
    MusicGroupRandom group(0, 2, 100);
    for (int e : {1, 2, 3}) group.Add(e, 1);
    group.Select();
    // A pass is three picks here, whichever elements they bring: with a window of 0 the same one
    // may come twice in a pass. Two passes therefore last six takes.
    for (int i = 0; i < 6; ++i) EXPECT_GE(group.Next(), 1) << i;
    EXPECT_EQ(group.GetPassesLeft(), 0);
    EXPECT_EQ(group.Next(), -1);
}

TEST(MusicGroupRandomTest, RestorePutsTheTakenElementBack) {
    // The windows are all, none, one and three elements. With a small window a take can also send
    // an older element back among the candidates, and Restore has to reverse that too.
    for (int window : {-1, 0, 1, 3}) {
        SeededRand seed(1234 + window);
        MusicGroupRandom group(window, 1, 100);
        for (int e : {1, 2, 3, 4, 5}) group.Add(e, 1 + e % 2);
        group.Select();
        take(group, 2);
        // These are copies, not references, so they still hold the state before the take when Next
        // and Restore have changed the group.
        const auto candidates = group.m_candidates;
        const auto windowList = group.m_window;
        const int peek = group.Peek(false);
        const int given = group.Next();
        ASSERT_GE(given, 1);
        group.Restore();
        EXPECT_TRUE(std::any_of(group.m_candidates.begin(), group.m_candidates.end(),
                                [&](const zud::MusicCandidate& c) { return c.element == given; }))
            << "window " << window;
        ASSERT_EQ(group.m_candidates.size(), candidates.size()) << "window " << window;
        // The order counts as well as the content, because the candidates' shares of a draw follow
        // one another in list order.
        for (std::size_t i = 0; i < candidates.size(); ++i) EXPECT_EQ(group.m_candidates[i].element, candidates[i].element);
        ASSERT_EQ(group.m_window.size(), windowList.size());
        for (std::size_t i = 0; i < windowList.size(); ++i) EXPECT_EQ(group.m_window[i].element, windowList[i].element);
        EXPECT_EQ(group.Peek(false), peek);
        // The generator may have moved on since the first take, so Restore has to bring back the
        // old selection instead of drawing a new one.
        EXPECT_EQ(group.Next(), given) << "window " << window;
    }
}

TEST(MusicPlaylistTest, SequenceModeRunsItsGroupsLoopByLoop) {
    // G1: two elements, one pass; G2: one element; two loops.
    MusicPlaylistSet set;
    makeSet(set, {{{0, 2}, {GroupPlan{false, -1, 1, 100, {10, 11}}, GroupPlan{false, -1, 1, 100, {20}}}}});
    EXPECT_EQ(segmentsOf(set, 0, 8), (std::vector<int>{10, 11, 20, 10, 11, 20, -1, -1}));
    EXPECT_EQ(set.GetPlaylist(0)->m_loopsLeft, 0);
}

TEST(MusicPlaylistTest, RoundRobinAlternatesBetweenGroups) {
    // Passes are taken as 1 in round robin whatever the file says.
    MusicPlaylistSet set;
    makeSet(set, {{{1, 2}, {GroupPlan{false, -1, 5, 100, {10, 11}}, GroupPlan{false, -1, 5, 100, {20, 21}}}}});
    EXPECT_EQ(set.GetPlaylist(0)->GetGroup(0)->m_passes, 1);
    // One element from each group in turn gives 10, 20, 11, 21 per loop. With the five passes of
    // the plan, the first loop would not be over after these four.
    EXPECT_EQ(segmentsOf(set, 0, 9), (std::vector<int>{10, 20, 11, 21, 10, 20, 11, 21, -1}));
}

TEST(MusicPlaylistTest, PeekOnTheLastLoopEndsWithTheLastGroup) {
    MusicPlaylistSet one;
    makeSet(one, {{{0, 1}, {GroupPlan{false, -1, 1, 100, {10}}, GroupPlan{false, -1, 1, 100, {20}}}}});
    EXPECT_EQ(one.GetElement(0, one.Peek(0))->segment, 10);
    segmentsOf(one, 0, 1);
    // G1 is used up: the next group is asked with force.
    EXPECT_EQ(one.GetElement(0, one.Peek(0))->segment, 20);
    segmentsOf(one, 0, 1);
    // The exhausted playlist stays on its last group and does not wrap to group 0, since no loop
    // is left.
    EXPECT_EQ(one.GetPlaylist(0)->m_currentGroup, 1);
    EXPECT_EQ(one.Peek(0), -1) << "the last group of the last loop is used up";

    MusicPlaylistSet two;
    // The same groups with two loops: after 10 and 20 the look-ahead may wrap round, where a
    // single loop ended with -1.
    makeSet(two, {{{0, 2}, {GroupPlan{false, -1, 1, 100, {10}}, GroupPlan{false, -1, 1, 100, {20}}}}});
    segmentsOf(two, 0, 2);
    EXPECT_EQ(two.GetElement(0, two.Peek(0))->segment, 10) << "another loop starts with the first group";
    EXPECT_EQ(segmentsOf(two, 0, 1), std::vector<int>{10});
}

TEST(MusicPlaylistTest, NextThenRestoreGivesTheSameElementAgain) {
    SeededRand seed(55);
    MusicPlaylistSet set;
    // Both modes, each mixing a sequential and a random group, with endless loops. A loop is five
    // elements in the first playlist and four in the second, so twelve takes also undo steps
    // across group changes and loop ends.
    makeSet(set, {{{0, -1}, {GroupPlan{false, -1, 1, 100, {10, 11}}, GroupPlan{true, 1, 1, 100, {20, 21, 22}}}},
                                    {{1, -1}, {GroupPlan{false, -1, 1, 100, {30, 31}}, GroupPlan{true, 0, 1, 100, {40, 41}}}}});
    for (int playlist : {0, 1}) {
        for (int i = 0; i < 12; ++i) {
            const int given = set.Next(playlist);
            set.Restore(playlist);
            EXPECT_EQ(set.Next(playlist), given) << "playlist " << playlist << " take " << i;
        }
    }
}

TEST(MusicPlaylistTest, ResetRestartsTheGroupsButKeepsTheLoops) {
    MusicPlaylistSet set;
    makeSet(set, {{{0, 2}, {GroupPlan{false, -1, 1, 100, {10, 11}}}}});
    // The takes are 10, 11, 10: the third one starts the second loop, which brings the loops left
    // from 2 to 1.
    segmentsOf(set, 0, 3);
    EXPECT_EQ(set.GetPlaylist(0)->m_loopsLeft, 1);
    set.Reset(0);
    EXPECT_EQ(set.GetPlaylist(0)->m_loopsLeft, 1);
    // The reset groups give one full run, and then the playlist ends, because the first loop stays
    // spent.
    EXPECT_EQ(segmentsOf(set, 0, 3), (std::vector<int>{10, 11, -1}));
    set.Rewind();
    EXPECT_EQ(set.GetPlaylist(0)->m_loopsLeft, 2) << "a rewound player starts over";
    EXPECT_EQ(segmentsOf(set, 0, 5), (std::vector<int>{10, 11, 10, 11, -1}));
}

TEST(MusicPlaylistTest, CopyPositionCarriesGroupsAndLoopsIntoAParallelPlaylist) {
    SeededRand seed(3);
    // Both lists have the same shape and the high segments are the low ones plus 10, so a position
    // in one names the matching element in the other.
    const std::vector<GroupPlan> low = {GroupPlan{false, -1, 1, 100, {10, 11, 12}}, GroupPlan{true, 0, 1, 100, {13, 14}}};
    const std::vector<GroupPlan> high = {GroupPlan{false, -1, 1, 100, {20, 21, 22}}, GroupPlan{true, 0, 1, 100, {23, 24}}};
    MusicPlaylistSet set;
    makeSet(set, {{{0, 3}, low}, {{0, 3}, high}});
    segmentsOf(set, 0, 2);
    set.CopyPosition(0, 1);
    EXPECT_EQ(set.GetCurrentElement(1), 1);
    EXPECT_EQ(set.GetPlaylist(1)->m_loopsLeft, set.GetPlaylist(0)->m_loopsLeft);
    // Playlist 0 had given 10 and 11, so the copied position makes the third element next. This
    // take leaves playlist 0 alone, which still has 12 to give.
    EXPECT_EQ(segmentsOf(set, 1, 1), std::vector<int>{22}) << "the high playlist goes on where the low one was";
    set.CopyPosition(0, 0);
    EXPECT_EQ(segmentsOf(set, 0, 1), std::vector<int>{12}) << "copying onto itself changes nothing";
}

TEST(MusicPlaylistTest, EntriesThatNameNothingAreRefused) {
    MusicPlaylistSet set;
    set.AddPlaylist(0, 1);
    EXPECT_FALSE(set.AddGroup(1, 0, -1, 1, 10));
    EXPECT_FALSE(set.AddGroup(-1, 0, -1, 1, 10));
    EXPECT_TRUE(set.AddGroup(0, 0, -1, 1, 10));
    EXPECT_FALSE(set.AddElement(0, 0, 1, MusicElement(), 1));
    EXPECT_FALSE(set.AddElement(2, 0, 0, MusicElement(), 1));
    // The element number is stored unchecked against the elements present: the playlist now holds
    // one element, at index 0, while its group refers to number 5.
    EXPECT_TRUE(set.AddElement(0, 5, 0, MusicElement(), 1));
    // The group names element 5, which the playlist lacks: nothing is given.
    EXPECT_EQ(set.GetElement(0, set.Next(0)), nullptr);
    EXPECT_EQ(set.Next(7), -1);
    EXPECT_EQ(set.Peek(-1), -1);
}

TEST(MusicPlaylistSetTest, CopiesPlayIndependently) {
    SeededRand seed(11);
    MusicPlaylistSet source;
    build(source, {{{0, -1}, {GroupPlan{false, -1, 1, 100, {10, 11}}, GroupPlan{true, 1, 1, 100, {20, 21, 22}}}}});
    MusicPlaylistSet a, b;
    ASSERT_TRUE(a.CopyFrom(source));
    ASSERT_TRUE(b.CopyFrom(source));
    // Five takes are a whole loop of this copy, random group included, yet the other copy still
    // begins with 10 and 11.
    const std::vector<int> first = segmentsOf(a, 0, 5);
    EXPECT_EQ(segmentsOf(b, 0, 2), (std::vector<int>{10, 11}));
    EXPECT_EQ(source.GetPlaylist(0)->m_currentElement, 0) << "the decoder's set is never played";
    // The cast holds because group 1 was built from a plan with random set to true.
    EXPECT_EQ(static_cast<MusicGroupRandom*>(source.GetPlaylist(0)->GetGroup(1))->m_selected, -1);
    EXPECT_GE(static_cast<MusicGroupRandom*>(b.GetPlaylist(0)->GetGroup(1))->m_selected, 0) << "a copy selects its first candidate";
    EXPECT_EQ(first[0], 10);
}

} // namespace

}  // namespace music_playlist_test
