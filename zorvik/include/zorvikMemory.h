// Engine allocation: hinted operators, the container allocator and the
// per-thread process-buffer heap.
#pragma once

#include "zorvikTypes.h"

#include <cstddef>
#include <new>

namespace zorvik::memory {

enum E_MEMORY_HINT : s32 { EMH_NONE = 0 };

// The calling thread's process-buffer heap.
void* allocProcessBuffer(std::size_t bytes);
void releaseProcessBuffer(void* p);
void setProcessBufferHeapFallback(bool fallback);
bool getProcessBufferHeapFallback();
// 0 done, 1 blocks in use (unchanged), 2 allocation failed (no arena left).
int resizeProcessBufferHeap(std::size_t bytes);

// Process-buffer arena record, embedded in every engine thread record.
struct SProcessBufferHeap {
    s32* start = nullptr;
    s32* end = nullptr;
    s32* top = nullptr;
    u32 capacity = 0;
    bool fallback = true;

    ~SProcessBufferHeap();
    void* alloc(std::size_t bytes);
    void release(void* p);
    int resize(std::size_t bytes);
    bool contains(const void* p) const { return start && p >= start && p < end; }
    bool inUse() const { return top != start; }
    // Logs every block in use at error level after the heading line.
    void reportBlocks(const char* heading) const;
    void destroyArena();
};

// Saves the calling thread's fall-back flag, sets it, and restores it on scope exit.
class ScopedProcessBufferFallback {
public:
    explicit ScopedProcessBufferFallback(bool flag = true) : m_saved(getProcessBufferHeapFallback()) {
        setProcessBufferHeapFallback(flag);
    }
    ~ScopedProcessBufferFallback() { setProcessBufferHeapFallback(m_saved); }
    ScopedProcessBufferFallback(const ScopedProcessBufferFallback&) = delete;
    ScopedProcessBufferFallback& operator=(const ScopedProcessBufferFallback&) = delete;

private:
    bool m_saved;
};

} // namespace zorvik::memory

// The engine's allocation entries: malloc, or "Out of memory:" and std::bad_alloc.
void* EngineAlloc(std::size_t size);
void EngineFree(void* p);

void* operator new(std::size_t size, zorvik::memory::E_MEMORY_HINT hint);
void* operator new[](std::size_t size, zorvik::memory::E_MEMORY_HINT hint);
void operator delete(void* p, zorvik::memory::E_MEMORY_HINT hint) noexcept;
void operator delete[](void* p, zorvik::memory::E_MEMORY_HINT hint) noexcept;

namespace zorvik::core {

// Allocator of engine containers and strings.
template <typename T, memory::E_MEMORY_HINT Hint = memory::EMH_NONE>
struct SAllocator {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = SAllocator<U, Hint>;
    };

    SAllocator() noexcept = default;
    template <typename U>
    SAllocator(const SAllocator<U, Hint>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(EngineAlloc(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { EngineFree(p); }

    template <typename U>
    bool operator==(const SAllocator<U, Hint>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const SAllocator<U, Hint>&) const noexcept { return false; }
};

} // namespace zorvik::core
