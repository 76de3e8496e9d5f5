// The bounds the built-in script classes keep: integer conversion of their number arguments, the
// player's action budget for script callbacks, its string cap and its array cap.
#pragma once

#include "swfplayer/script_state.h"

namespace swfplayer {

class player;

// Truncation toward zero into the signed 32-bit range; NaN gives 0, values beyond it saturate.
int to_int32(double d);

// The rest of spend_script_action, out of line: the budget runs out, or scripts are stopped.
bool spend_script_action_over(script_state& s);
// Counts one action against a player's budget (its script state); false (with the budget line,
// once) when it has run out or scripts are stopped until the next frame. Without a state nothing
// is counted.
inline bool spend_script_action(script_state* s) {
    if (!s) return true;
    if (!s->m_stopped && s->m_action_count < s->m_action_budget) {
        ++s->m_action_count;
        return true;
    }
    return spend_script_action_over(*s);
}
// True when a built string of this many bytes is within the player's cap; otherwise logs
// "script string of %d bytes refused\n" and answers false.
bool script_string_fits(player* p, long long bytes);
// The most elements an array of the player may hold (the default without a player).
int script_array_limit(player* p);

} // namespace swfplayer
