/*
 * Pins down the storage rules of the player's basic containers: when strings, arrays, hash tables
 * and byte buffers grow, what they keep when they shrink, and when they release counted objects.
 * Many checks compare exact capacities and hash values, so a changed growth step or hash formula
 * fails here even if lookups still work. Strings and hash tables are tied together, since a string
 * caches its hash and serves as a key, exactly or ignoring case. The tests share no state and can
 * run in any order.
 */
#include "swfplayer/array.h"
#include "swfplayer/hash.h"
#include "swfplayer/membuf.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/rt_string.h"
#include "swfplayer/utf8.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace container_test {

using namespace swfplayer;

// Heap capacity counts the terminator and moves in steps of 16: 15 characters need 16 bytes, while
// 16 characters need 17 and get 32. Shrinking back to 14 returns the text to the inline form.
TEST(RtString, MovesBetweenInlineAndHeapFormsAtFourteenCharacters) {
    rt_string s("abcdefghijklmn"); // 14
    EXPECT_FALSE(s.is_heap());
    s += "o";
    EXPECT_TRUE(s.is_heap());
    EXPECT_EQ(s.heap_capacity(), 16);
    EXPECT_STREQ(s.c_str(), "abcdefghijklmno");
    s += "p";
    EXPECT_EQ(s.heap_capacity(), 32);
    EXPECT_EQ(s.length(), 16);
    s.resize(14);
    EXPECT_FALSE(s.is_heap());
    EXPECT_STREQ(s.c_str(), "abcdefghijklmn");
    rt_string empty;
    EXPECT_EQ(empty.length(), 0);
    EXPECT_STREQ(empty.c_str(), "");
}

TEST(RtString, EveryChangeResetsTheCachedHashAndKeepsFlags) {
    rt_string s("Name");
    s.set_constant(true);
    // get_hash fills the cache, so the append below has a stale value to throw away.
    EXPECT_EQ(s.get_hash(), rt_string("name").get_hash());
    s += "x";
    EXPECT_EQ(s.cached_hash_field(), rt_string::HASH_NOT_COMPUTED);
    EXPECT_TRUE(s.is_constant());
}

TEST(RtString, CopyComputesTheSourceHashAndIsNeverConstant) {
    rt_string source("Interned");
    source.set_constant(true);
    // The source must start without a hash, or the check after the copy would prove nothing.
    ASSERT_EQ(source.cached_hash_field(), rt_string::HASH_NOT_COMPUTED);
    rt_string copy(source);
    EXPECT_NE(source.cached_hash_field(), rt_string::HASH_NOT_COMPUTED);
    EXPECT_EQ(copy.cached_hash_field(), source.cached_hash_field());
    EXPECT_FALSE(copy.is_constant());
    EXPECT_TRUE(source.is_constant());
}

TEST(RtString, CaseInsensitiveHashFoldsCapitalsOnly) {
    EXPECT_EQ(rt_string("Name").get_hash(), rt_string("NAME").get_hash());
    EXPECT_NE(rt_string("Name").case_sensitive_hash(), rt_string("NAME").case_sensitive_hash());
    // An empty string takes no steps and returns the starting value.
    EXPECT_EQ(rt_string("").get_hash(), 5381u);
    EXPECT_EQ(rt_string("").case_sensitive_hash(), 5381u);
    // From the last character to the first: h = h * 33 ^ c.
    std::uint32_t h = 5381;
    h = h * 33 ^ 'b';
    h = h * 33 ^ 'a';
    // The folding hash turns 'B' into 'b' before mixing and keeps the low 24 bits; the
    // case-sensitive one keeps 32.
    EXPECT_EQ(rt_string("aB").get_hash(), h & 0xFFFFFF);
    EXPECT_EQ(rt_string("ab").case_sensitive_hash(), h);
}

TEST(RtString, AssignmentFromItselfAndFromOwnTextIsSafe) {
    rt_string s("a longer text that lives on the heap");
    rt_string& same = s;
    s = same;
    EXPECT_STREQ(s.c_str(), "a longer text that lives on the heap");
    // The source points into the very buffer being overwritten, so the text has to survive until
    // it is copied. The append below has the same problem, and doubles 34 characters to 68.
    s = s.c_str() + 2;
    EXPECT_STREQ(s.c_str(), "longer text that lives on the heap");
    s += s.c_str();
    EXPECT_EQ(s.length(), 68);
}

TEST(RtString, Utf8CountIndexAndSubstring) {
    // Six bytes but five characters, as the accented letter takes two.
    rt_string s("h\xC3\xA9llo");
    EXPECT_EQ(rt_string::utf8_char_count(s.c_str(), s.length()), 5);
    EXPECT_EQ(rt_string::utf8_char_count(s.c_str(), 2), 2); // 'h' and the start of the two-byte letter
    EXPECT_EQ(rt_string::utf8_char_at(s, 1), 0xE9u);
    // An index past the last character reads as 0. In the substrings below the end is exclusive,
    // equal bounds give an empty string, and an end of 99 stops at the text's end.
    EXPECT_EQ(rt_string::utf8_char_at(s, 5), 0u);
    EXPECT_STREQ(rt_string::utf8_substring(s, 1, 3).c_str(), "\xC3\xA9l");
    EXPECT_STREQ(rt_string::utf8_substring(s, 2, 2).c_str(), "");
    EXPECT_STREQ(rt_string::utf8_substring(s, 3, 99).c_str(), "lo");
}

TEST(RtString, WideCharactersAndCaseMapping) {
    // 0xD83D is the first half of a surrogate pair without its second half; it is still written as
    // three bytes. The 0 ends the input.
    const std::uint16_t wide[] = {'A', 0x20AC, 0xD83D, 0};
    rt_string s;
    s.encode_utf8_from_wchar(wide);
    EXPECT_STREQ(s.c_str(), "A\xE2\x82\xAC\xED\xA0\xBD"); // units encoded on their own
    rt_string t("Ab\xC3\x89");
    EXPECT_STREQ(rt_string::utf8_to_lower(t).c_str(), "ab\xC3\x89"); // the C locale maps ASCII only
    EXPECT_STREQ(rt_string::utf8_to_upper(t).c_str(), "AB\xC3\x89");
    EXPECT_EQ(rt_string::stricmp("abc", "ABC"), 0);
    EXPECT_LT(rt_string::stricmp("abc", "abd"), 0);
}

// Checks the code and also how far the pointer moves, since a caller that loops over text relies
// on both.
TEST(Utf8, DecodesAndRejectsMalformedSequences) {
    struct Case {
        const char* bytes;
        std::uint32_t code;
        int consumed;
    } cases[] = {
        {"\xC3\xA9", 0xE9, 2},       {"\xC0\x80", 0xFFFD, 2},     {"\xE0\x80", 0, 2},
        {"\xED\xA0\x80", 0xFFFD, 3}, {"\x80x", 0xFFFD, 1},        {"\xEF\xBF\xBF", 0xFFFD, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4}, {"\xC3" "A", 0xFFFD, 1}, {"", 0, 0},
        {"\xFE", 0xFFFD, 1},         {"z", 'z', 1},
    };
    for (const Case& c : cases) {
        const char* p = c.bytes;
        EXPECT_EQ(utf8_decode_char(&p), c.code) << c.bytes;
        EXPECT_EQ(p - c.bytes, c.consumed) << c.bytes;
    }
}

TEST(Utf8, EncodesOneToSixBytes) {
    char buf[8];
    int index = 0;
    utf8_encode_char(buf, &index, 0x20AC);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(std::string(buf, 3), "\xE2\x82\xAC");
    index = 0;
    // A value that needs more than 31 bits writes nothing and leaves the index alone.
    utf8_encode_char(buf, &index, 0x80000000u);
    EXPECT_EQ(index, 0);
    index = 0;
    utf8_encode_char(buf, &index, 0x7FFFFFFF);
    EXPECT_EQ(index, 6);
    const char* p = buf;
    // The decoder works on terminated text, and the encoder adds no terminator.
    buf[6] = 0;
    EXPECT_EQ(utf8_decode_char(&p), 0x7FFFFFFFu);
}

// Growing to n elements reserves n + n / 2: 1 gives 1, 2 gives 3 and 10 gives 15. New elements
// start at 0. A smaller size keeps the storage, and only clear gives it back.
TEST(Array, GrowsByHalfAndShrinksWithoutFreeing) {
    array<int> a;
    a.push_back(1);
    EXPECT_EQ(a.capacity(), 1);
    a.push_back(2);
    EXPECT_EQ(a.capacity(), 3);
    a.resize(10);
    EXPECT_EQ(a.capacity(), 15);
    EXPECT_EQ(a[9], 0);
    a.resize(2);
    EXPECT_EQ(a.capacity(), 15);
    a.clear();
    EXPECT_EQ(a.capacity(), 0);
}

// Reserving a few more elements at a time, as the shape reader does per new-styles record, grows
// by half again: the storage moves a logarithmic number of times, not once per call.
TEST(Array, ReservingALittleMoreEachTimeGrowsGeometrically) {
    array<int> a;
    a.reserve(10);
    EXPECT_EQ(a.capacity(), 10) << "the first reservation is exact";
    int moves = 0;
    const int* storage = a.data();
    for (int i = 0; i < 100000; i++) {
        a.reserve(a.size() + 1);
        a.push_back(i);
        if (a.data() != storage) {
            ++moves;
            storage = a.data();
        }
    }
    // Growing by half from 10 to 100000 elements takes about 23 moves, as 1.5 to the power 23 is
    // roughly 11000. The limit leaves some room.
    EXPECT_LE(moves, 30);
    EXPECT_EQ(a[99999], 99999);
    // A reservation far past the geometric step is taken as asked.
    a.reserve(1000000);
    EXPECT_EQ(a.capacity(), 1000000);
}

// With storage handed in by the caller, clear resets the size but keeps the capacity and leaves
// the old values in place.
TEST(Array, FixedBufferIsNeverReallocated) {
    int storage[4] = {};
    array<int> a(storage, 4);
    for (int i = 0; i < 4; i++) a.push_back(i + 1);
    EXPECT_EQ(a.data(), storage);
    a.clear();
    EXPECT_EQ(a.capacity(), 4);
    EXPECT_EQ(storage[3], 4);
}

TEST(Array, DestroysCountedElements) {
    struct counted : ref_counted {
        explicit counted(int* d) : deaths(d) {}
        ~counted() override { (*deaths)++; }
        int* deaths;
    };
    int deaths = 0;
    {
        array<smart_ptr<counted>> a;
        for (int i = 0; i < 5; i++) a.push_back(smart_ptr<counted>(new counted(&deaths)));
        // The array holds the only references, so cutting it to three destroys two objects at
        // once, without waiting for the storage to go.
        a.resize(3);
        EXPECT_EQ(deaths, 2);
    }
    EXPECT_EQ(deaths, 5);
}

// Six entries fit in the first 8 slots; the seventh doubles the table, and the earlier keys must
// still be found after the move.
TEST(Hash, TableGrowsOnTheSeventhAdd) {
    hash<int, int> h;
    h.add(1, 1);
    EXPECT_EQ(h.capacity(), 8);
    for (int i = 2; i <= 6; i++) h.add(i, i);
    EXPECT_EQ(h.capacity(), 8);
    h.add(7, 7);
    EXPECT_EQ(h.capacity(), 16);
    for (int i = 1; i <= 7; i++) {
        int v = 0;
        EXPECT_TRUE(h.get(i, &v));
        EXPECT_EQ(v, i);
    }
}

TEST(Hash, IntegerKeysHashBytesFromTheLast) {
    std::uint32_t h = 5381;
    const int key = 0x01020304;
    // On a little-endian machine the last byte of the key in memory is its highest, 0x01, so the
    // loop starts at shift 24.
    for (int shift = 24; shift >= 0; shift -= 8) h = h * 65599 + ((key >> shift) & 0xFF);
    EXPECT_EQ(static_cast<std::uint32_t>(hash<int, int>::compute_hash(key)), h);
}

// A computed hash of 0xFFFFFFFF is never kept: it becomes 0xFFFF7FFF, with bit 0x8000 cleared.
// Both keys below end up with that same hash, so only the equality test tells them apart.
TEST(Hash, MinusOneHashIsMovedAside) {
    struct minus_one {
        static std::uint32_t hash(const int&) { return 0xFFFFFFFFu; }
        static bool equal(const int& a, const int& b) { return a == b; }
    };
    EXPECT_EQ(static_cast<std::uint32_t>(hash<int, int, minus_one>::compute_hash(5)), 0xFFFF7FFFu);
    hash<int, int, minus_one> h;
    h.add(5, 50);
    h.add(6, 60);
    EXPECT_EQ(*h.find_value(5), 50);
    EXPECT_EQ(*h.find_value(6), 60);
}

TEST(Hash, CollidingKeysStayReachableAfterDisplacement) {
    // Keys chosen by their natural slots in an 8-entry table.
    std::map<int, std::vector<int>> by_slot;
    // The slot is the hash masked with 7, the table size less one. The search stops once two keys
    // for slot 0 and one for slot 1 are known.
    for (int k = 0; k < 2000 && (by_slot[0].size() < 2 || by_slot[1].size() < 1); k++)
        by_slot[hash<int, int>::compute_hash(k) & 7].push_back(k);
    ASSERT_GE(by_slot[0].size(), 2u);
    ASSERT_GE(by_slot[1].size(), 1u);
    hash<int, int> h;
    h.add(by_slot[0][0], 1);
    h.add(by_slot[0][1], 2); // probes into slot 1
    h.add(by_slot[1][0], 3); // takes its natural slot back from the other chain
    EXPECT_EQ(*h.find_value(by_slot[0][0]), 1);
    EXPECT_EQ(*h.find_value(by_slot[0][1]), 2);
    EXPECT_EQ(*h.find_value(by_slot[1][0]), 3);
    // Slot 1 now holds a key whose own slot is 1, so the key that had probed into it was moved
    // elsewhere and its chain relinked.
    EXPECT_EQ(h.entry_at(1).hash_value & 7, 1);
}

TEST(Hash, RemovedEntriesAreSkippedAndReused) {
    hash<int, int> h;
    for (int i = 0; i < 5; i++) h.add(i, i * 10);
    EXPECT_TRUE(h.remove(2));
    EXPECT_FALSE(h.contains(2));
    EXPECT_EQ(h.size(), 4);
    int seen = 0;
    for (const auto& e : h) {
        EXPECT_NE(e.first, 2);
        seen++;
    }
    EXPECT_EQ(seen, 4);
    h.add(2, 99);
    EXPECT_EQ(*h.find_value(2), 99);
    // Rebuilding the table at a larger size must carry over the live entries, including the one
    // added again.
    h.resize(64);
    EXPECT_EQ(h.size(), 5);
    for (int i = 0; i < 5; i++) EXPECT_TRUE(h.contains(i));
}

// Applies the same random set, remove and find steps to the table and to std::map. The seed is
// fixed and mt19937 is defined by the standard, so a failing step can be repeated. Only 300 keys
// over 20000 steps make overwrites, removals and reuse frequent.
TEST(Hash, MatchesAReferenceMapUnderRandomOperations) {
    const unsigned seed = 20240611;
    std::mt19937 rng(seed);
    hash<int, int> h;
    std::map<int, int> ref;
    for (int step = 0; step < 20000; step++) {
        int key = static_cast<int>(rng() % 300);
        switch (rng() % 3) {
        case 0:
            h.set(key, step);
            ref[key] = step;
            break;
        case 1:
            EXPECT_EQ(h.remove(key), ref.erase(key) == 1) << "seed " << seed << " step " << step;
            break;
        default: {
            const int* v = h.find_value(key);
            auto it = ref.find(key);
            ASSERT_EQ(v != nullptr, it != ref.end()) << "seed " << seed << " step " << step;
            if (v) EXPECT_EQ(*v, it->second);
        }
        }
    }
    EXPECT_EQ(h.size(), static_cast<int>(ref.size()));
}

TEST(Hash, StringKeysCompareExactlyOrIgnoringCase) {
    hash<rt_string, int> exact;
    exact.add(rt_string("Label"), 1);
    EXPECT_TRUE(exact.contains(rt_string("Label")));
    EXPECT_FALSE(exact.contains(rt_string("label")));

    hash<rt_stringi, int> folded;
    folded.set(rt_stringi("Label"), 1);
    // With folded keys this finds the existing entry, so set replaces its value and the size stays
    // 1.
    folded.set(rt_stringi("LABEL"), 2);
    EXPECT_EQ(folded.size(), 1);
    EXPECT_EQ(*folded.find_value(rt_stringi("label")), 2);
}

TEST(Hash, ClearReleasesCountedValues) {
    struct counted : ref_counted {
        explicit counted(int* d) : deaths(d) {}
        ~counted() override { (*deaths)++; }
        int* deaths;
    };
    int deaths = 0;
    hash<rt_string, smart_ptr<counted>> h;
    // One key is long enough for the heap form and the other stays inline, so clear has both kinds
    // to release.
    h.add(rt_string("a name longer than fourteen"), smart_ptr<counted>(new counted(&deaths)));
    h.add(rt_string("b"), smart_ptr<counted>(new counted(&deaths)));
    h.clear();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(h.capacity(), 0);
}

TEST(Membuf, CapacityRoundsToMultiplesOf256) {
    EXPECT_EQ(membuf::capacity_for(0), 256);
    EXPECT_EQ(membuf::capacity_for(1), 256);
    EXPECT_EQ(membuf::capacity_for(257), 512);
    membuf m;
    // 300 bytes round up to 512. Byte 299 holds 299 - 256 = 43, so the data also survived the
    // growth from 256.
    for (int i = 0; i < 300; i++) m.append(static_cast<unsigned char>(i));
    EXPECT_EQ(m.size(), 300);
    EXPECT_EQ(m.get_capacity(), 512);
    EXPECT_EQ(m.data()[299], static_cast<unsigned char>(299));
    const char text[] = "abc";
    membuf ro(text, 3);
    EXPECT_TRUE(ro.is_read_only());
    EXPECT_EQ(ro.data()[1], 'b');
}

TEST(RefCounted, WeakPointersReadNullOnceTheObjectDiesOrIsReset) {
    struct obj : ref_counted {};
    obj* o = new obj;
    // This is the only reference, so the drop_ref below destroys the object.
    o->add_ref();
    weak_ptr<obj> before(o);
    EXPECT_EQ(before.get_ptr(), o);
    // Cuts off the weak pointers made so far while the object lives on; one made afterwards sees
    // the object again until it dies.
    o->reset_weak_proxy();
    EXPECT_EQ(before.get_ptr(), nullptr);
    weak_ptr<obj> after(o);
    EXPECT_EQ(after.get_ptr(), o);
    o->drop_ref();
    EXPECT_EQ(after.get_ptr(), nullptr);
}

}  // namespace container_test
