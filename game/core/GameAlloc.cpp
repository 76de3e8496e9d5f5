#include "core/GameAlloc.h"

#include "platform/memory/CheckedAlloc.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

void* GameNew(std::size_t size, std::int32_t) { return platform::checkedMalloc(size); }
void* GameNewArray(std::size_t size, std::int32_t) { return platform::checkedMalloc(size); }
void GameDelete(void* p, std::int32_t) { std::free(p); }
void GameDeleteArray(void* p, std::int32_t) { std::free(p); }

// The text is output, never used as a format.
void PrintMemoryStats(const char* text) {
    if (!text) return;
    // A line of its own, ended even when the text does not end it.
    std::fputs(text, stdout);
    const std::size_t n = std::strlen(text);
    if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stdout);
}

#if !defined(QX_SANITIZE) && !defined(QX_TSAN)
// The game's plain new and delete: malloc/free with the one failure report.
// Sanitizer builds keep the sanitizer's own operators (mismatches are caught; ThreadSanitizer's
// runtime defines them too).
void* operator new(std::size_t size) { return platform::checkedMalloc(size); }
void* operator new[](std::size_t size) { return platform::checkedMalloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
