/*
 * Routes the three allocation entries to one allocator, so ZudFree can release a block from any of
 * them.
 */
#include "ZudAlloc.h"

#include "platform/memory/CheckedAlloc.h"

#include <cstdlib>

void* ZudAlloc(std::size_t size) { return platform::checkedMalloc(size); }

void* ZudAllocHinted(std::size_t size, std::int32_t) { return platform::checkedMalloc(size); }

void* ZudAllocArray(std::size_t size) { return platform::checkedMalloc(size); }

void ZudFree(void* p) { std::free(p); }
