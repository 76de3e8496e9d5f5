// The per-thread lists of freed small blocks behind the player's objects and member tables.
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"
#include "swfplayer/swfplayer_alloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace small_block_cache_test {

using namespace swfplayer;

TEST(SmallBlockCache, FreedBlockServesTheNextAllocationOfItsClass) {
    // Sizes within one 16-byte class share blocks; other classes do not.
    struct Case {
        std::size_t freed, asked;
        bool reused;
    };
    const Case cases[] = {
        {20, 30, true}, {32, 17, true}, {1, 16, true}, {0, 16, true}, {48, 33, true},
        {20, 40, false}, {64, 48, false}, {512, 512, true},
    };
    for (const Case& c : cases) {
        small_block_cache cache;
        void* block = cache.allocate(c.freed);
        std::memset(block, 0xAB, c.freed ? c.freed : 1);
        cache.release(block, c.freed);
        EXPECT_EQ(cache.cached_bytes(), small_block_cache::class_size(c.freed));
        void* again = cache.allocate(c.asked);
        EXPECT_EQ(again == block, c.reused) << c.freed << " then " << c.asked;
        // The whole class size is usable.
        std::memset(again, 0xCD, small_block_cache::class_size(c.asked));
        cache.release(again, c.asked);
    }
}

TEST(SmallBlockCache, LargeBlocksAndBlocksPastTheLimitGoBackAtOnce) {
    small_block_cache cache(64);
    void* large = cache.allocate(small_block_cache::largest + 1);
    cache.release(large, small_block_cache::largest + 1);
    EXPECT_EQ(cache.cached_bytes(), 0u);

    std::vector<void*> blocks;
    for (int i = 0; i < 6; i++) blocks.push_back(cache.allocate(16));
    for (void* b : blocks) cache.release(b, 16);
    EXPECT_EQ(cache.cached_bytes(), 64u); // four kept, two given back

    cache.release(nullptr, 16);
    EXPECT_EQ(cache.cached_bytes(), 64u);
    cache.release_all();
    EXPECT_EQ(cache.cached_bytes(), 0u);
}

TEST(SmallBlockCache, ListsAreLastInFirstOut) {
    small_block_cache cache;
    void* a = cache.allocate(100);
    void* b = cache.allocate(100);
    cache.release(a, 100);
    cache.release(b, 100);
    EXPECT_EQ(cache.allocate(100), b);
    EXPECT_EQ(cache.allocate(100), a);
    cache.release(a, 100);
    cache.release(b, 100);
}

TEST(SmallBlockCache, ObjectsAndTablesFreedByACollectionAreReusedWhole) {
    // Objects of several sizes (members grow the tables) made, collected in cycles, made again:
    // every member reads back what was written after reuse.
    smart_ptr<player> p(new player);
    const rt_string peer("peer");
    p->advance_mark();
    p->collect_garbage();
    const int resident = p->get_heap_size();
    for (int round = 0; round < 3; round++) {
        std::vector<as_object*> made;
        for (int i = 0; i < 200; i++) {
            as_object* a = new as_object(p.get_ptr());
            as_object* b = new as_object(p.get_ptr());
            a->set_member(peer, as_value(b));
            b->set_member(peer, as_value(a));
            for (int m = 0; m < i % 9; m++)
                a->set_member(rt_string(("m" + std::to_string(m)).c_str()), as_value(double(round * 1000 + m)));
            made.push_back(a);
        }
        for (int i = 0; i < 200; i++) {
            for (int m = 0; m < i % 9; m++) {
                as_value v;
                ASSERT_TRUE(made[i]->get_member(rt_string(("m" + std::to_string(m)).c_str()), &v));
                EXPECT_EQ(v.to_number(), double(round * 1000 + m));
            }
        }
        p->advance_mark();
        p->collect_garbage();
        EXPECT_EQ(p->get_heap_size(), resident);
    }
}

} // namespace small_block_cache_test
