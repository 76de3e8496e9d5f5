// The one failure path of every allocation entry of the program.
#pragma once

#include <cstddef>

namespace platform {

// malloc(size); on exhaustion prints "Out of memory:" (no line end) and throws std::bad_alloc.
void* checkedMalloc(std::size_t size);

} // namespace platform
