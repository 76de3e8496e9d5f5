// Allocation entries of the sound engine.
#pragma once

#include <cstddef>
#include <cstdint>

void* ZudAlloc(std::size_t size);
// Every hint gives the same result.
void* ZudAllocHinted(std::size_t size, std::int32_t hint);
void* ZudAllocArray(std::size_t size);
void ZudFree(void* p);
