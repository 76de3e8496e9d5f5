// Allocation entries of the game code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

void* GameNew(std::size_t size, std::int32_t hint);
void* GameNewArray(std::size_t size, std::int32_t hint);
// Only for a constructor that throws on a block from GameNew / GameNewArray.
void GameDelete(void* p, std::int32_t hint);
void GameDeleteArray(void* p, std::int32_t hint);

// The memory-statistics report: the text is printed as it stands.
void PrintMemoryStats(const char* text);

// Game objects created with a hint, as the game's long-lived objects are.
struct GameHint {
    std::int32_t value = 0;
};
inline void* operator new(std::size_t size, GameHint h) { return GameNew(size, h.value); }
inline void* operator new[](std::size_t size, GameHint h) { return GameNewArray(size, h.value); }
inline void operator delete(void* p, GameHint h) noexcept { GameDelete(p, h.value); }
inline void operator delete[](void* p, GameHint h) noexcept { GameDeleteArray(p, h.value); }
