// Allocation hook of the Flash player.
#pragma once

#include <cstddef>

void* SwfAlloc(std::size_t size);
void SwfFree(void* p);
