// The bounds the built-in script classes keep: integer conversion of their number arguments, the
// player's action budget for script callbacks, its string cap and its array cap.
#pragma once

namespace swfplayer {

class player;

// Truncation toward zero into the signed 32-bit range; NaN gives 0, values beyond it saturate.
int to_int32(double d);

// Counts one action against the player's budget; false (with the budget line, once) when it has
// run out or scripts are stopped until the next frame. Without a player nothing is counted.
bool spend_script_action(player* p);
// True when a built string of this many bytes is within the player's cap; otherwise logs
// "script string of %d bytes refused\n" and answers false.
bool script_string_fits(player* p, long long bytes);
// The most elements an array of the player may hold (the default without a player).
int script_array_limit(player* p);

} // namespace swfplayer
