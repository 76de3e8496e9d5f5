/*
 * Gives each thread a stack-like heap for short-lived buffers inside one malloc'ed arena, counted
 * in 4-byte words. Blocks are carved off at top, and a released block is merged with free
 * neighbours; its space is handed out again only once top drops back over it. Requests the arena
 * cannot hold go to EngineAlloc when the fallback is on, so release() sorts pointers by address:
 * own arena, another thread's arena, or EngineFree. The free functions at the end reach the heap
 * through the calling thread's record.
 */
#include "CoreStatics.h"
#include "os.h"
#include "zorvikMemory.h"
#include "zorvikThread.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace zorvik::memory {

namespace {

constexpr std::size_t kMainThreadArenaBytes = 131072;

// Every live arena, so a block released on the wrong thread is recognised
// instead of being handed to free().
std::mutex g_arenaMutex;
std::map<const void*, const void*>& arenas() {
    static std::map<const void*, const void*> m;
    return m;
}

void registerArena(const void* start, const void* end) {
    std::lock_guard<std::mutex> lock(g_arenaMutex);
    arenas()[start] = end;
}

void unregisterArena(const void* start) {
    std::lock_guard<std::mutex> lock(g_arenaMutex);
    arenas().erase(start);
}

bool insideSomeArena(const void* p) {
    std::lock_guard<std::mutex> lock(g_arenaMutex);
    auto& m = arenas();
    // The first arena starting above p is found, so the one before it is the only candidate. With
    // arenas at [100, 200) and [300, 400), p = 250 steps back to the first and fails its end test.
    auto it = m.upper_bound(p);
    if (it == m.begin()) return false;
    --it;
    return p >= it->first && p < it->second;
}

std::size_t wordsFor(std::size_t bytes) { return (bytes + 3) / 4; }

} // namespace

SProcessBufferHeap::~SProcessBufferHeap() {
    if (start && inUse()) reportBlocks("Destroying process buffer heap with allocated blocks:");
    destroyArena();
}

void SProcessBufferHeap::destroyArena() {
    if (!start) return;
    // Unregister before freeing: once malloc has the memory back, another thread may get the same
    // address for its arena, and a late erase would remove that entry.
    unregisterArena(start);
    std::free(start - 1);
    start = end = top = nullptr;
}

void SProcessBufferHeap::reportBlocks(const char* heading) const {
    os::Log::write(heading, 3);
    // A header's absolute value is the block length in words, and a negative sign marks a free
    // block. The size shown is the rounded payload: a 10-byte request prints as 5 * 4 - 8 = 12.
    for (const s32* p = start; p && p < top;) {
        const s32 len = *p < 0 ? -*p : *p;
        if (len <= 0) break;
        if (*p > 0) {
            char line[64];
            std::snprintf(line, sizeof line, "0x%08lx: %8d", reinterpret_cast<unsigned long>(p + 1), len * 4 - 8);
            os::Log::write(line, 3);
        }
        p += len;
    }
}

// Returns 0 on success, 1 while blocks are allocated, 2 when malloc fails. The old arena is freed
// first, so after 2 the heap has none.
int SProcessBufferHeap::resize(std::size_t bytes) {
    const std::size_t words = wordsFor(bytes);
    if (start) {
        if (static_cast<std::size_t>(end - start) == words) return 0;
        if (inUse()) return 1;
        destroyArena();
    }
    if (words == 0) return 0;
    auto* base = static_cast<s32*>(std::malloc((words + 1) * 4));
    if (!base) return 2;
    base[0] = 0; // guard word below the first block
    start = top = base + 1;
    end = start + words;
    registerArena(start, end);
    return 0;
}

void* SProcessBufferHeap::alloc(std::size_t bytes) {
    if (!start && capacity >= 1) resize(capacity);
    // Two extra words hold the length before and after the payload. For 10 bytes that is 3 + 2 = 5
    // words: header[0] and header[4] become 5 and top rises by 5.
    const std::size_t needed = wordsFor(bytes) + 2;
    if (!start || static_cast<std::size_t>(end - top) < needed) {
        if (fallback) return EngineAlloc(bytes);
        return nullptr;
    }
    s32* header = top;
    header[0] = static_cast<s32>(needed);
    header[needed - 1] = static_cast<s32>(needed);
    top += needed;
    return header + 1;
}

void SProcessBufferHeap::release(void* ptr) {
    if (!ptr) return;
    if (!contains(ptr)) {
        if (insideSomeArena(ptr)) {
            os::Log::write("Process buffer released on a thread that does not own it", 3);
            assert(!"process buffer released on a thread that does not own it");
            return;
        }
        EngineFree(ptr);
        return;
    }
    s32* header = static_cast<s32*>(ptr) - 1;
    s32 len = header[0];
    // A block that is already free has a negative length and fails the first test; the trailing
    // copy must match too.
    if (len < 2 || header + len > top || header[len - 1] != len) {
        os::Log::write("Process buffer released twice or not a block", 3);
        assert(!"invalid process buffer release");
        return;
    }
    header[0] = header[len - 1] = -len;

    if (header + len == top) {
        top = header;
        // One step down is enough, because release() never leaves two free blocks side by side.
        if (top > start && top[-1] < 0) top += top[-1];
        return;
    }
    if (header[-1] < 0) { // previous block free (the guard word is 0)
        // The trailing length allows stepping back without a search. Free blocks of 4 and 6 words
        // become one of 10, with -10 at both ends.
        const s32 prevLen = -header[-1];
        header -= prevLen;
        len += prevLen;
        header[0] = header[len - 1] = -len;
    }
    s32* next = header + len;
    if (next < top && next[0] < 0) {
        len += -next[0];
        header[0] = header[len - 1] = -len;
    }
}

void* allocProcessBuffer(std::size_t bytes) { return thread::getCurrentThread()->processBufferHeap().alloc(bytes); }

void releaseProcessBuffer(void* p) {
    if (!p) return;
    thread::getCurrentThread()->processBufferHeap().release(p);
}

void setProcessBufferHeapFallback(bool fallback) { thread::getCurrentThread()->processBufferHeap().fallback = fallback; }

bool getProcessBufferHeapFallback() { return thread::getCurrentThread()->processBufferHeap().fallback; }

int resizeProcessBufferHeap(std::size_t bytes) { return thread::getCurrentThread()->processBufferHeap().resize(bytes); }

} // namespace zorvik::memory

namespace zorvik::core::detail {

// Call both phases on the main thread, since the heap is looked up through the current thread.
void mainThreadArenaCleanup(bool start) {
    memory::SProcessBufferHeap& heap = thread::getCurrentThread()->processBufferHeap();
    if (start) {
        heap.resize(memory::kMainThreadArenaBytes);
        return;
    }
    if (!heap.start || heap.start == heap.end) return;
    if (heap.inUse()) {
        heap.reportBlocks("Freeing process buffer heap would fail due to the following allocated blocks:");
        os::Log::write("Freeing anyways (at Zorvik exit)", 3);
    }
    heap.destroyArena();
}

} // namespace zorvik::core::detail
