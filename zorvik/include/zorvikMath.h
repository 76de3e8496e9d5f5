// Small numeric helpers shared by the math types.
#pragma once

#include "zorvikTypes.h"

#include <cmath>

namespace zorvik::core {

// Offers stateless helpers for angle conversion, tolerant float comparison and range limiting.
constexpr f32 ROUNDING_ERROR_f32 = 0.000001f;
constexpr f64 ROUNDING_ERROR_f64 = 0.00000001;
constexpr f32 PI = 3.14159265359f;
constexpr f64 PI64 = 3.1415926535897932384626433832795028841971693993751;
constexpr f32 DEGTORAD = PI / 180.0f;
constexpr f32 RADTODEG = 180.0f / PI;

// The tolerance is absolute and its bounds are included; near 1000 the default is rounded away in
// f32, leaving an exact comparison.
inline bool equals(f32 a, f32 b, f32 tolerance = ROUNDING_ERROR_f32) { return (a + tolerance >= b) && (a - tolerance <= b); }
inline bool iszero(f32 a, f32 tolerance = ROUNDING_ERROR_f32) { return std::fabs(a) <= tolerance; }

// The low bound is tested first, so it wins for a value below both bounds.
template <typename T>
inline T clamp(T value, T low, T high) { return value < low ? low : (value > high ? high : value); }

} // namespace zorvik::core
