// Aligned blocks from the calling thread's process-buffer heap (whose blocks are only 4-byte
// aligned), with the fall-back to the general heap switched on around the allocation.
#pragma once

#include "zorvikMemory.h"

#include <cstddef>
#include <cstdint>

namespace zorvik::video::detail {

constexpr std::size_t ScratchAlign = alignof(std::max_align_t);

inline void* allocScratch(std::size_t bytes) {
    memory::ScopedProcessBufferFallback fallback(true);
    auto* raw = static_cast<u8*>(memory::allocProcessBuffer(bytes + ScratchAlign));
    if (!raw) throw std::bad_alloc();
    const std::size_t shift = ScratchAlign - reinterpret_cast<std::uintptr_t>(raw) % ScratchAlign;
    u8* p = raw + shift;
    p[-1] = static_cast<u8>(shift);
    return p;
}

inline void releaseScratch(void* block) {
    if (!block) return;
    auto* p = static_cast<u8*>(block);
    memory::releaseProcessBuffer(p - p[-1]);
}

} // namespace zorvik::video::detail
