// The player's string tables: interning, exact matching, the process-wide table.
#include "swfplayer/hash.h"
#include "swfplayer/player.h"
#include "swfplayer/rt_string.h"
#include "swfplayer/string_table.h"

#include <gtest/gtest.h>

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace player_strings_test {

using namespace swfplayer;

TEST(PlayerStrings, InterningGivesOneSharedConstantCopy) {
    string_table table;
    rt_string source("onEnterFrame");
    const rt_string* a = table.intern(source);
    const rt_string* b = table.intern("onEnterFrame");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // The table holds its own copy, so the source string may change or go away without touching
    // the interned one.
    EXPECT_NE(a, &source);
    EXPECT_TRUE(a->is_constant());
    EXPECT_FALSE(source.is_constant());
    // The hash is already stored in the interned string, equal to the one the source computes.
    EXPECT_EQ(a->cached_hash_field(), source.get_hash());
    EXPECT_EQ(table.size(), 1);

    rt_string copy(*a); // copies are not the interned string
    EXPECT_FALSE(copy.is_constant());
    EXPECT_TRUE(table.contains(a));
    EXPECT_FALSE(table.contains(&copy));
}

TEST(PlayerStrings, TextsDifferingInCaseAreTwoEntries) {
    string_table table;
    const rt_string* lower = table.intern("play");
    const rt_string* upper = table.intern("PLAY");
    EXPECT_NE(lower, upper);
    EXPECT_EQ(*lower, "play");
    EXPECT_EQ(*upper, "PLAY");
    // The hash ignores case but the comparison does not: both texts have the same hash and are
    // still told apart. "Play" hashes like them too, yet finds neither.
    EXPECT_EQ(lower->get_hash(), upper->get_hash());
    EXPECT_EQ(table.size(), 2);
    EXPECT_EQ(table.find("Play"), nullptr);
    EXPECT_EQ(table.find("PLAY"), upper);
}

TEST(PlayerStrings, ManyStringsStayReachable) {
    string_table table;
    std::vector<const rt_string*> interned;
    for (int i = 0; i < 500; i++) interned.push_back(table.intern(("name_" + std::to_string(i)).c_str()));
    // Each text is built anew, so an equal pointer shows a match by content, and one that held
    // while the table grew to 500 entries.
    for (int i = 0; i < 500; i++) EXPECT_EQ(table.intern(("name_" + std::to_string(i)).c_str()), interned[i]) << i;
    EXPECT_EQ(table.size(), 500);
    // Null is taken as the empty text. This stands after the size check because it adds an entry
    // of its own.
    EXPECT_EQ(table.intern(nullptr), table.intern(""));
}

TEST(PlayerStrings, ClearEmptiesTheTable) {
    string_table table;
    // One long and one short text, so that clearing meets a string with heap storage as well as a
    // short one.
    table.intern("a long name that lives on the heap");
    table.intern("x");
    table.clear();
    EXPECT_EQ(table.size(), 0);
    EXPECT_EQ(table.find("x"), nullptr);
    EXPECT_NE(table.intern("x"), nullptr);
}

// The same label interned with and without a player gives two pointers, so interned strings from
// different tables can't be compared by address.
TEST(PlayerStrings, PlayersHaveTheirOwnTableAndObjectsWithoutOneUseTheGlobalTable) {
    smart_ptr<player> p(new player);
    const rt_string* mine = intern_string(p.get_ptr(), "label");
    const rt_string* global = intern_string(nullptr, "label");
    EXPECT_NE(mine, global);
    EXPECT_EQ(p->get_string_table()->find("label"), mine);
    EXPECT_EQ(get_global_string_table()->find("label"), global);
    EXPECT_TRUE(global->is_constant());
}

TEST(PlayerStrings, HashOfAbcEqualsHashOfaBC) {
    EXPECT_EQ(rt_string("Abc").get_hash(), rt_string("aBC").get_hash());
    EXPECT_EQ(rt_string("").get_hash(), 5381u);
}

TEST(PlayerStrings, SetRawCapacityRoundsUpToPowersOfTwo) {
    struct Case {
        int request;
        int capacity;
    };
    // A request is rounded up to the next power of two and to at least 4: 5 gives 8, 96 gives 128,
    // 144 gives 256. The entry added before must survive the resize.
    for (const Case& c : {Case{1, 4}, Case{4, 4}, Case{5, 8}, Case{96, 128}, Case{144, 256}}) {
        hash<int, int> h;
        h.add(1, 1);
        h.set_raw_capacity(c.request);
        EXPECT_EQ(h.capacity(), c.capacity) << c.request;
        EXPECT_TRUE(h.contains(1));
    }
    hash<int, int> h;
    h.add(1, 1);
    // Zero is no rounding case: it drops the storage together with the entry.
    h.set_raw_capacity(0);
    EXPECT_EQ(h.capacity(), 0);
    EXPECT_FALSE(h.contains(1));
}

}  // namespace player_strings_test
