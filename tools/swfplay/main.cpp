// swfplay: plays a movie headless (no render handler) and prints its display tree.
//   swfplay <movie.swf> [--frames N] [--every K]
// Runs N frames (default 1) through the root's frame clock, one frame per step; prints the tree
// after every K-th frame (default: after the last only) in the stable text form of display_dump.h.
// The player's log goes to standard error. Exit status 1 when the movie cannot be read.
#include "swfplayer/display_dump.h"
#include "swfplayer/headless_run.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/rt_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: swfplay <movie.swf> [--frames N] [--every K]\n");
    return 2;
}

void log_to_stderr(bool is_error, const char* text) { std::fprintf(stderr, "%s%s", is_error ? "" : "msg: ", text); }

bool read_count(const char* text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 1 || v > 1000000) return false;
    *out = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    int frames = 1, every = 0;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            if (!read_count(argv[++i], &frames)) return usage();
        } else if (!std::strcmp(argv[i], "--every") && i + 1 < argc) {
            if (!read_count(argv[++i], &every)) return usage();
        } else if (argv[i][0] != '-' && !path) {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (!path) return usage();

    swfplayer::set_log_callback(log_to_stderr);
    swfplayer::register_file_opener_callback(swfplayer::open_stdio_file);
    int status = 0;
    {
        swfplayer::smart_ptr<swfplayer::player> p(new swfplayer::player);
        swfplayer::smart_ptr<swfplayer::root> r(p->load_file(path));
        if (!r) {
            status = 1;
        } else {
            // Exactly one frame per step, whatever the movie's rate.
            const float step = r->get_frame_time();
            for (int f = 1; f <= frames; f++) {
                r->advance(step, false);
                if (f == frames || (every > 0 && f % every == 0))
                    std::fputs(swfplayer::dump_root(r.get_ptr()).c_str(), stdout);
            }
        }
        r = nullptr;
        p = nullptr;
    }
    swfplayer::register_file_opener_callback(nullptr);
    swfplayer::set_log_callback(nullptr);
    return status;
}
