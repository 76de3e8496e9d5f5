// Clocks and local-time fields of the player.
#pragma once

#include <cstdint>

namespace swfplayer::rt_timer {

// Wall-clock seconds since 1970.
std::int64_t get_seconds();
// Wall-clock milliseconds since 1970, computed in 64 bits.
std::int64_t get_ticks();
std::int64_t seconds_to_ms(std::int64_t seconds);

// Fields of a time in whole seconds, broken down in the local time zone.
int local_day_of_month(std::int64_t time); // 1-31
int local_day_of_week(std::int64_t time);  // 0 = Sunday
int local_full_year(std::int64_t time);
int local_hours(std::int64_t time);
int local_milliseconds(std::int64_t time); // always 0: times are whole seconds
int local_minutes(std::int64_t time);
int local_month(std::int64_t time); // 0-11
int local_seconds(std::int64_t time);
int local_year(std::int64_t time); // years since 1900

} // namespace swfplayer::rt_timer
