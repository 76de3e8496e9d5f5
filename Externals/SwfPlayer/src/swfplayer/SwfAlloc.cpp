#include "swfplayer/SwfAlloc.h"

#include "platform/memory/CheckedAlloc.h"

#include <cstdlib>

void* SwfAlloc(std::size_t size) { return platform::checkedMalloc(size); }

void SwfFree(void* p) { std::free(p); }
