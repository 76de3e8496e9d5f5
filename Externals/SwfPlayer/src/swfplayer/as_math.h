// The numeric built-ins: the math object (constants and functions on the player's shared random
// generator), the globals Number, isNaN, parseFloat and parseInt, and the number methods.
#pragma once

#include "swfplayer/as_value.h"

namespace swfplayer {

class player;
struct fn_call;

// The math object for the player, registered as "math" (member names ignore case, so Math finds it).
as_value make_math_object(player* p);

void as_global_number(const fn_call& fn);
void as_global_is_nan(const fn_call& fn);
void as_global_parse_float(const fn_call& fn);
void as_global_parse_int(const fn_call& fn);

// Number methods (built-in method table 2).
void as_number_to_string(const fn_call& fn);
void as_number_value_of(const fn_call& fn);

} // namespace swfplayer
