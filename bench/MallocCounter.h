// Counts the heap allocations of a benchmark executable: include it in the one source of an
// executable linked with -Wl,--wrap=malloc (see its .cmake file), and read mallocCount() around
// the measured work.
#pragma once

#include "zorvikTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

extern "C" void* __real_malloc(std::size_t size);

namespace benchsupport {
inline std::atomic<zorvik::u64> g_mallocs{0};
inline zorvik::u64 mallocCount() { return g_mallocs.load(std::memory_order_relaxed); }
} // namespace benchsupport

extern "C" void* __wrap_malloc(std::size_t size) {
    benchsupport::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size);
}
