// The per-player script limits and running counts.
#pragma once

namespace swfplayer {

// What the interpreter counts and bounds for one player's scripts (settings and the running state).
struct script_state {
    int m_action_budget = 1000000;     // actions per frame (and per entry from the game)
    int m_call_depth_limit = 256;      // nested script runs
    int m_stack_limit = 100000;        // operand stack values
    int m_string_limit = 16 << 20;     // bytes of a string built by script
    int m_array_limit = 1 << 20;       // elements of one array
    int m_action_count = 0;
    int m_run_depth = 0;
    bool m_stopped = false;            // the budget ran out: no script runs before the next frame
};

} // namespace swfplayer
