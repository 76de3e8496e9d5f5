// Plays a movie file headless (no render handler), one frame per step through the root's clock,
// and collects what its scripts say: the plain log (trace), the error log, the fscommands and the
// display dump after chosen frames. An fscommand "quit" ends the run after its frame. Used by the
// command-line runners and the script conformance corpus.
#pragma once

#include <string>

namespace swfplayer {

class rt_file;

struct headless_options {
    int frames = 1;
    // Dump after every n-th frame; 0: after the last frame only; negative: no dump.
    int dump_every = 0;
    // Actions per frame before scripts stop (0 keeps the player's default).
    int action_budget = 0;
};

struct headless_output {
    bool loaded = false;
    int frames_run = 0;
    bool quit = false;
    std::string trace;      // plain log output, as written
    std::string errors;     // error log output, as written
    std::string fscommands; // "command|arguments" per line
    std::string dump;
};

headless_output run_movie_headless(const char* path, const headless_options& options);

// A read-only file of the C library for the player's file opener.
rt_file* open_stdio_file(const char* path);

} // namespace swfplayer
