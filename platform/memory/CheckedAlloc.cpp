/*
 * Turns a null from malloc into a flushed message and std::bad_alloc, so callers need no null
 * check.
 */
#include "platform/memory/CheckedAlloc.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace platform {

void* checkedMalloc(std::size_t size) {
    if (void* p = std::malloc(size)) return p;
    std::printf("Out of memory:\n");
    std::fflush(stdout);
    throw std::bad_alloc();
}

} // namespace platform
