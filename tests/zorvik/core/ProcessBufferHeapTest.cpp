/*
 * Exercises an arena that hands out temporary blocks from a run of 32-bit words, much like a
 * stack. Each block carries its length in a word before and a word after the payload, negated once
 * it is freed, so neighbouring free blocks can merge and top can drop past all of them. A request
 * that does not fit goes to the general heap when fallback is on and gives null otherwise. The
 * free functions in memory act on the calling thread's own arena, so tests of that state start a
 * fresh thread.
 */
#include "zorvikMemory.h"
#include "zorvikThread.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace process_buffer_heap_test {

using namespace zorvik;
using memory::SProcessBufferHeap;

namespace {

// A heap of its own, so the tests do not depend on the thread's arena.
struct Arena {
    SProcessBufferHeap heap;
    // A fatal assertion returns from the function, which a constructor does not allow, so this
    // check is a non-fatal one.
    explicit Arena(std::size_t bytes) { EXPECT_EQ(heap.resize(bytes), 0); }
    // Counts header and trailer words too, and also freed blocks that still lie below one in use.
    std::size_t usedWords() const { return static_cast<std::size_t>(heap.top - heap.start); }
};

TEST(ProcessBufferHeap, ZeroBytesTakeTwoWordsAndDistinctAddresses) {
    Arena a(64);
    void* p = a.heap.alloc(0);
    void* q = a.heap.alloc(0);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(p, q);
    // An empty payload still needs its header and trailer, so two blocks take 2 + 2 words. That is
    // also what keeps their addresses apart.
    EXPECT_EQ(a.usedWords(), 4u);
    a.heap.release(q);
    a.heap.release(p);
    EXPECT_EQ(a.usedWords(), 0u);
}

TEST(ProcessBufferHeap, BlockLayoutHeaderAndTrailerHoldLength) {
    Arena a(64);
    auto* p = static_cast<s32*>(a.heap.alloc(5)); // 2 payload words + 2
    ASSERT_NE(p, nullptr);
    // 5 bytes round up to 2 words, and the stored length of 4 includes header and trailer. The
    // trailer follows the payload at p[2].
    EXPECT_EQ(p[-1], 4);
    EXPECT_EQ(p[2], 4);
    // Free blocks have a negative length, so the zero before the first header cannot be taken for
    // a free neighbour.
    EXPECT_EQ(a.heap.start[-1], 0) << "guard word";
    a.heap.release(p);
}

TEST(ProcessBufferHeap, ReleaseOrdersKeepTheArenaConsistent) {
    struct Case {
        const char* name;
        int order[3];           // indices of A, B, C in release order
        std::size_t usedAfter[3];
    };
    // Each block is 4 words (8 payload bytes + header + trailer).
    const Case cases[] = {
        {"reverse order is a pure stack", {2, 1, 0}, {8, 4, 0}},
        {"middle then top drops below both", {1, 2, 0}, {12, 4, 0}},
        {"first then middle merge, then top empties", {0, 1, 2}, {12, 12, 0}},
        {"first then top leaves middle", {0, 2, 1}, {12, 8, 0}},
    };
    for (const Case& c : cases) {
        Arena a(256);
        void* blocks[3];
        // The blocks take words 0 to 3, 4 to 7 and 8 to 11, so top starts at 12.
        for (auto& b : blocks) b = a.heap.alloc(8);
        for (int i = 0; i < 3; ++i) {
            // In the second case, releasing B leaves top at 12 because C lies above it. Releasing
            // C then drops past both, from 12 to 4.
            a.heap.release(blocks[c.order[i]]);
            EXPECT_EQ(a.usedWords(), c.usedAfter[i]) << c.name << " step " << i;
        }
    }
}

TEST(ProcessBufferHeap, FreedFirstAndSecondBecomeOneFreeBlock) {
    Arena a(256);
    auto* A = static_cast<s32*>(a.heap.alloc(8));
    auto* B = static_cast<s32*>(a.heap.alloc(8));
    // This third block keeps top above the other two, so they merge in place instead of being
    // taken off the end.
    a.heap.alloc(8);
    a.heap.release(A);
    a.heap.release(B);
    // Two blocks of 4 words become one of 8, negative because it is free. Only the outer header
    // and trailer describe the merged block.
    EXPECT_EQ(A[-1], -8) << "merged header";
    EXPECT_EQ(B[2], -8) << "merged trailer";
}

TEST(ProcessBufferHeap, ExhaustionFallsBackOnlyWhenAllowed) {
    Arena a(32);
    a.heap.fallback = false;
    // 64 bytes need 16 + 2 words, but the arena has 32 / 4 = 8.
    EXPECT_EQ(a.heap.alloc(64), nullptr);
    a.heap.fallback = true;
    void* big = a.heap.alloc(64);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(a.heap.contains(big));
    EXPECT_EQ(a.usedWords(), 0u);
    a.heap.release(big); // general heap; ASan would catch a wrong free
}

TEST(ProcessBufferHeap, ResizeRules) {
    SProcessBufferHeap h;
    EXPECT_EQ(h.resize(0), 0);
    EXPECT_EQ(h.start, nullptr);
    EXPECT_EQ(h.resize(100), 0);
    // The size is given in bytes: 100 / 4 = 25 words.
    EXPECT_EQ(h.end - h.start, 25);
    void* p = h.alloc(4);
    // Replacing the storage would leave p dangling, so the call is refused with 1 and the old size
    // stays.
    EXPECT_EQ(h.resize(200), 1) << "blocks in use";
    EXPECT_EQ(h.end - h.start, 25);
    EXPECT_EQ(h.resize(100), 0) << "same size is fine even in use";
    h.release(p);
    EXPECT_EQ(h.resize(0), 0);
    EXPECT_EQ(h.start, nullptr);
}

TEST(ProcessBufferHeap, CreatedOnFirstUseFromCapacity) {
    SProcessBufferHeap h;
    h.capacity = 40;
    // With fallback off, a non-null block can only come from the arena made by this first call.
    h.fallback = false;
    void* p = h.alloc(4);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(h.contains(p));
    EXPECT_EQ(h.end - h.start, 10);
    h.release(p);
}

TEST(ProcessBufferHeap, DestroyingWithBlocksInUseReportsThem) {
    qxtest::RecordingLogger log;
    {
        // The inner scope destroys the heap while the recording logger is still alive to receive
        // the report.
        SProcessBufferHeap h;
        h.resize(64);
        h.alloc(12);
        void* freed = h.alloc(4);
        h.alloc(0);
        h.release(freed);
    }
    ASSERT_GE(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[0].text, "Destroying process buffer heap with allocated blocks:");
    EXPECT_EQ(log.lines()[0].level, 3);
    // The blocks of 12 and 0 bytes are still in use, which makes two lines after the heading.
    EXPECT_EQ(log.lines().size(), 3u) << "one line per block in use, free ones skipped";
    EXPECT_NE(log.lines()[1].text.find(":       12"), std::string::npos) << log.lines()[1].text;
    EXPECT_NE(log.lines()[2].text.find(":        0"), std::string::npos) << log.lines()[2].text;
}

TEST(ProcessBufferHeap, ThreadFunctionsUseTheCallingThreadsArena) {
    // Worker-like threads start with no arena: everything falls back.
    std::thread t([] {
        EXPECT_TRUE(memory::getProcessBufferHeapFallback());
        void* p = memory::allocProcessBuffer(16);
        EXPECT_NE(p, nullptr);
        EXPECT_FALSE(thread::getCurrentThread()->processBufferHeap().contains(p));
        memory::releaseProcessBuffer(p);
        memory::setProcessBufferHeapFallback(false);
        EXPECT_EQ(memory::allocProcessBuffer(16), nullptr);
        // An explicit resize gives this thread its arena, so the next request succeeds although
        // fallback is still off.
        EXPECT_EQ(memory::resizeProcessBufferHeap(64), 0);
        void* q = memory::allocProcessBuffer(16);
        EXPECT_TRUE(thread::getCurrentThread()->processBufferHeap().contains(q));
        memory::releaseProcessBuffer(q);
        // Releasing null has to be harmless.
        memory::releaseProcessBuffer(nullptr);
    });
    t.join();
}

TEST(ProcessBufferHeap, ScopedFallbackRestoresTheFlag) {
    std::thread t([] {
        memory::setProcessBufferHeapFallback(false);
        {
            memory::ScopedProcessBufferFallback scope(true);
            EXPECT_TRUE(memory::getProcessBufferHeapFallback());
        }
        // The scope puts back the false set before it, not the true a new thread starts with.
        EXPECT_FALSE(memory::getProcessBufferHeapFallback());
    });
    t.join();
}

#ifndef NDEBUG
// Built only without NDEBUG, so other builds tell nothing about a release from the wrong thread.
TEST(ProcessBufferHeapDeathTest, ReleasingAnotherThreadsBlockIsCaught) {
    // The statement starts a thread, so this style runs it in a newly executed process instead of
    // a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            memory::resizeProcessBufferHeap(256);
            void* p = memory::allocProcessBuffer(8);
            std::thread t([p] { memory::releaseProcessBuffer(p); });
            t.join();
        },
        "does not own it");
}
#endif

} // namespace

}  // namespace process_buffer_heap_test
