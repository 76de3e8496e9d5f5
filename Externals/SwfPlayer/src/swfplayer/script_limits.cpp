/*
 * Converts script numbers to integers and applies a player's limits on actions, string bytes and
 * array elements.
 */
#include "swfplayer/script_limits.h"

#include "swfplayer/log.h"
#include "swfplayer/player.h"

#include <cmath>

namespace swfplayer {

int to_int32(double d) {
    if (std::isnan(d)) return 0;
    // Casting a double outside the int range is undefined, so the bounds are settled first: 1e10
    // gives 2147483647, while -3.9 is cut to -3.
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(d);
}

bool spend_script_action_over(script_state& s) {
    if (s.m_stopped) return false;
    if (++s.m_action_count <= s.m_action_budget) return true;
    // Later calls return at the top, so the line is logged once per stop.
    s.m_stopped = true;
    log_error("script budget of %d actions exceeded; scripts stopped until the next frame\n", s.m_action_budget);
    return false;
}

bool script_string_fits(player* p, long long bytes) {
    // Without a player, a default-constructed state supplies the limit, 16777216 bytes.
    const long long limit = p ? p->scripts().m_string_limit : script_state().m_string_limit;
    if (bytes <= limit) return true;
    log_error("script string of %d bytes refused\n", bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes));
    return false;
}

int script_array_limit(player* p) { return p ? p->scripts().m_array_limit : script_state().m_array_limit; }

} // namespace swfplayer
