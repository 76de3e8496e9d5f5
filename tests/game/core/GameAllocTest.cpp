/*
 * Runs the game, engine, Zud and Swf allocation functions through one table, so that the same
 * rules are checked on each of them. A block must come back even for size 0, and it may be
 * released by a function of another family. When memory runs out, a fixed line is printed and
 * std::bad_alloc thrown. Further tests cover the operators that take a hint and the text of the
 * memory report.
 */
#include "core/GameAlloc.h"
#include "ZudAlloc.h"
#include "swfplayer/SwfAlloc.h"
#include "zorvikMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>

// Everything below stays inside this file when unity builds join test files.
namespace game_alloc_test {

namespace {

using AllocFn = void* (*)(std::size_t);

// These adapters fix the hint so that every entry fits AllocFn; zero, negative and large hints
// must all be accepted.
void* gameNew0(std::size_t n) { return GameNew(n, 0); }
void* gameNewHinted(std::size_t n) { return GameNew(n, -7); }
void* gameArray(std::size_t n) { return GameNewArray(n, 12345); }
void* zudHinted(std::size_t n) { return ZudAllocHinted(n, 3); }
void* zudHintedLow(std::size_t n) { return ZudAllocHinted(n, -1); }

struct Entry {
    const char* name;
    AllocFn alloc;
};

const Entry kEntries[] = {
    {"GameNew", gameNew0},       {"GameNew hinted", gameNewHinted}, {"GameNewArray", gameArray},
    {"EngineAlloc", EngineAlloc}, {"ZudAlloc", ZudAlloc},           {"ZudAllocHinted", zudHinted},
    {"ZudAllocHinted below 1", zudHintedLow}, {"ZudAllocArray", ZudAllocArray}, {"SwfAlloc", SwfAlloc},
};

TEST(AllocationEntries, EveryEntryGivesAUsableBlockAnyReleaseFreesIt) {
    using FreeFn = void (*)(void*);
    const FreeFn frees[] = {EngineFree, ZudFree, SwfFree, [](void* p) { GameDelete(p, 0); },
                            [](void* p) { GameDeleteArray(p, 9); }};
    // k runs on across entries and sizes, so the releases rotate: GameNew meets EngineFree,
    // ZudFree and SwfFree, and the next entry starts at GameDelete. Reordering either table
    // changes the pairs tried.
    int k = 0;
    for (const Entry& e : kEntries) {
        for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4096)}) {
            void* p = e.alloc(size);
            ASSERT_NE(p, nullptr) << e.name << " size " << size;
            // Touches the last byte to prove the full size is usable; for size 0 the index would
            // wrap.
            if (size) static_cast<unsigned char*>(p)[size - 1] = 0xAB;
            frees[k++ % 5](p);
        }
    }
}

TEST(AllocationEntries, ReleasingNullDoesNothing) {
    EngineFree(nullptr);
    ZudFree(nullptr);
    SwfFree(nullptr);
    GameDelete(nullptr, 0);
    GameDeleteArray(nullptr, 0);
}

TEST(AllocationEntries, ExhaustionPrintsTheLineAndThrows) {
    // Far beyond what can be allocated, yet low enough that adding a small header does not wrap to
    // a small size.
    const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
    for (const Entry& e : kEntries) {
        testing::internal::CaptureStdout();
        bool threw = false;
        try {
            e.alloc(huge);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        // Fetched after the catch, so the capture ends whether or not the call threw.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(threw) << e.name;
        EXPECT_EQ(out, "Out of memory:\n") << e.name << ": no size, a line of its own";
    }
}

TEST(AllocationEntries, HintedEngineOperatorsPairWithEngineFree) {
    int* p = new (zorvik::memory::EMH_NONE) int(5);
    EXPECT_EQ(*p, 5);
    // A delete expression cannot pass the hint, so the operator is called directly; int has no
    // destructor to skip.
    operator delete(p, zorvik::memory::EMH_NONE);
    char* a = new (zorvik::memory::EMH_NONE) char[16];
    operator delete[](a, zorvik::memory::EMH_NONE);
}

struct Throws {
    Throws() { throw 42; }
};

TEST(AllocationEntries, ConstructorThatThrowsReleasesThroughGameDelete) {
    // The matching placement delete runs; ASan reports a leak if it does not.
    EXPECT_THROW(new (GameHint{}) Throws, int);
    EXPECT_THROW(new (GameHint{}) Throws[2], int);
}

TEST(MemoryReport, PrintsTheTextAsItStandsNotAsAFormat) {
    testing::internal::CaptureStdout();
    PrintMemoryStats("Memory Stats");
    PrintMemoryStats("100% %s %n");
    // Text that already ends in a newline gets no second one.
    PrintMemoryStats("ended\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Memory Stats\n100% %s %n\nended\n") << "each a line of its own";
}

} // namespace

}  // namespace game_alloc_test
