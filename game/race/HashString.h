// The 32-bit name hash under which particle-system parameters are stored and looked up.
#pragma once

#include <cstdint>

// Each byte enters as a signed 8-bit value widened with its sign (0x80 to 0xFF as -128 to -1),
// whatever the signedness of plain char; the empty name (and null) gives 0.
uint32_t HashString(const char* name);
