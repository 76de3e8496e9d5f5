/*
 * Sends the hinted forms of new and delete through one allocate and free pair, ignoring the hint,
 * and converts between narrow and wide strings one character at a time, with null read as empty.
 */
#include "zorvikMemory.h"
#include "zorvikString.h"

#include "platform/memory/CheckedAlloc.h"

#include <cstdlib>

void* EngineAlloc(std::size_t size) { return platform::checkedMalloc(size); }
void EngineFree(void* p) { std::free(p); }

void* operator new(std::size_t size, zorvik::memory::E_MEMORY_HINT) { return EngineAlloc(size); }
void* operator new[](std::size_t size, zorvik::memory::E_MEMORY_HINT) { return EngineAlloc(size); }
void operator delete(void* p, zorvik::memory::E_MEMORY_HINT) noexcept { EngineFree(p); }
void operator delete[](void* p, zorvik::memory::E_MEMORY_HINT) noexcept { EngineFree(p); }

namespace zorvik::core {

stringw stringc2stringw(const char* text) {
    stringw out;
    if (!text) return out;
    // The signed cast extends the sign: byte 0xE9 becomes 0xFFFFFFE9 in a 32-bit wchar_t, and
    // stringw2stringc masks it back to 0xE9.
    for (const char* p = text; *p; ++p) out.push_back(static_cast<wchar_t>(static_cast<s8>(*p)));
    return out;
}

stringc stringw2stringc(const wchar_t* text) {
    stringc out;
    if (!text) return out;
    for (const wchar_t* p = text; *p; ++p) out.push_back(static_cast<char>(static_cast<u32>(*p) & 0xFF));
    return out;
}

} // namespace zorvik::core
