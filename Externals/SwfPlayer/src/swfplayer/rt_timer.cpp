/*
 * Reads the wall clock and splits times into local calendar fields. Each field function breaks the
 * time down again on its own, so reading several fields repeats the conversion. The clock can jump
 * when the system time is set, so differences between two readings may be negative.
 */
#include "swfplayer/rt_timer.h"

#include <sys/time.h>
#include <ctime>

namespace swfplayer::rt_timer {

namespace {

// localtime_r fills the caller's structure instead of a shared static one, so calls on different
// threads do not overwrite each other's result.
std::tm breakdown(std::int64_t time) {
    std::time_t t = static_cast<std::time_t>(time);
    std::tm fields{};
    localtime_r(&t, &fields);
    return fields;
}

} // namespace

std::int64_t get_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::int64_t get_ticks() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    // Widened before the multiplication to avoid a 32-bit overflow. Microseconds are cut, not
    // rounded: 5 s and 250999 µs give 5250.
    return static_cast<std::int64_t>(tv.tv_sec) * 1000 + static_cast<std::int64_t>(tv.tv_usec) / 1000;
}

std::int64_t seconds_to_ms(std::int64_t seconds) { return seconds * 1000; }

int local_day_of_month(std::int64_t time) { return breakdown(time).tm_mday; }
int local_day_of_week(std::int64_t time) { return breakdown(time).tm_wday; }
int local_full_year(std::int64_t time) { return breakdown(time).tm_year + 1900; }
int local_hours(std::int64_t time) { return breakdown(time).tm_hour; }
int local_milliseconds(std::int64_t) { return 0; }
int local_minutes(std::int64_t time) { return breakdown(time).tm_min; }
int local_month(std::int64_t time) { return breakdown(time).tm_mon; }
int local_seconds(std::int64_t time) { return breakdown(time).tm_sec; }
int local_year(std::int64_t time) { return breakdown(time).tm_year; }

} // namespace swfplayer::rt_timer
