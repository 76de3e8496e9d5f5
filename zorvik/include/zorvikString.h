// Engine strings over the engine allocator.
#pragma once

#include "zorvikMemory.h"

#include <string>
#include <vector>

namespace zorvik::core {

using stringc = std::basic_string<char, std::char_traits<char>, SAllocator<char>>;
using stringw = std::basic_string<wchar_t, std::char_traits<wchar_t>, SAllocator<wchar_t>>;

template <typename T>
using array = std::vector<T, SAllocator<T>>;

// One wide character per byte, each byte taken as a signed 8-bit value.
stringw stringc2stringw(const char* text);

// Narrowing keeps the low 8 bits of each character.
stringc stringw2stringc(const wchar_t* text);

} // namespace zorvik::core
