/*
 * Drops both labels and forwards to the plain allocation entries.
 */
#include "ZudAllocTagged.h"

#include "ZudAlloc.h"

void* ZudAllocTagged(std::size_t size, const char*, const char*) { return ZudAllocArray(size); }

void ZudFreeTagged(void* block) { ZudFree(block); }
