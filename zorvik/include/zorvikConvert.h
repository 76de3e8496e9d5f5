// Number reading and the fixed text forms of numbers.
#pragma once

#include "zorvikString.h"

namespace zorvik::core {

// Reads a float; returns the first character not consumed. Never fails.
const char* parseFloat(const char* text, f32& out);

// "%d" forms, built in a scratch buffer of the thread's process-buffer heap.
stringc int2stringc(s32 value);
stringw int2stringw(s32 value);

// The standard stream's default float form: six significant digits, '1e+06'.
stringc float2stringc(f32 value);
stringw float2stringw(f32 value);

} // namespace zorvik::core
