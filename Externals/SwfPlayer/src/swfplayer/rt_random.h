// The player's random numbers: complementary multiply-with-carry over eight words, one state per
// process, never reseeded.
#pragma once

#include <cstdint>

namespace swfplayer {

namespace rt_random {

std::uint32_t next();

// Puts the process state back to its start value (for tests).
void reset_to_initial_state();

} // namespace rt_random

} // namespace swfplayer
