// swfrun: plays a movie headless (no render handler) with its scripts running, and prints what
// they say: trace output on standard output, the error log on standard error (with --errors on
// standard output after the trace), the fscommands, and the display dump.
//   swfrun <movie.swf | description.txt> [--frames N] [--dump] [--every K] [--budget ACTIONS]
// Runs N frames (default 1), or until an fscommand "quit". A description (.txt) is built with the
// SWF writer first. Exit status 1 when the movie cannot be read or built.
#include "swf/SwfDescription.h"

#include "swfplayer/headless_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: swfrun <movie.swf|description.txt> [--frames N] [--dump] [--every K] [--budget N] "
                 "[--errors] [--fscommands]\n");
    return 2;
}

bool read_count(const char* text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 1 || v > 100000000) return false;
    *out = static_cast<int>(v);
    return true;
}

// Builds a description into a temporary movie file; empty on failure (the reason printed).
std::string build_description(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "swfrun: can't read %s\n", path.c_str());
        return {};
    }
    std::stringstream text;
    text << in.rdbuf();
    qxtools::swf::MovieDescription d;
    std::string error;
    if (!qxtools::swf::parseMovieDescription(text.str(), std::filesystem::path(path).parent_path().string(), &d,
                                             &error)) {
        std::fprintf(stderr, "swfrun: %s: %s\n", path.c_str(), error.c_str());
        return {};
    }
    std::filesystem::path out = std::filesystem::temp_directory_path() /
                                ("swfrun-" + std::to_string(static_cast<long>(::getpid())) + ".swf");
    std::vector<std::uint8_t> bytes = d.movie.build(d.compressed);
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
        std::fprintf(stderr, "swfrun: can't write %s\n", out.string().c_str());
        return {};
    }
    return out.string();
}

} // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    swfplayer::headless_options options;
    options.dump_every = -1;
    bool dump = false, errors_to_stdout = false, fscommands = false;
    int every = 0;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            if (!read_count(argv[++i], &options.frames)) return usage();
        } else if (!std::strcmp(argv[i], "--every") && i + 1 < argc) {
            if (!read_count(argv[++i], &every)) return usage();
            dump = true;
        } else if (!std::strcmp(argv[i], "--budget") && i + 1 < argc) {
            if (!read_count(argv[++i], &options.action_budget)) return usage();
        } else if (!std::strcmp(argv[i], "--dump")) {
            dump = true;
        } else if (!std::strcmp(argv[i], "--errors")) {
            errors_to_stdout = true;
        } else if (!std::strcmp(argv[i], "--fscommands")) {
            fscommands = true;
        } else if (argv[i][0] != '-' && !path) {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (!path) return usage();
    if (dump) options.dump_every = every;

    std::string movie = path;
    std::string built;
    if (movie.size() > 4 && movie.compare(movie.size() - 4, 4, ".txt") == 0) {
        built = build_description(movie);
        if (built.empty()) return 1;
        movie = built;
    }
    swfplayer::headless_output out = swfplayer::run_movie_headless(movie.c_str(), options);
    if (!built.empty()) std::filesystem::remove(built);
    std::fputs(out.trace.c_str(), stdout);
    if (errors_to_stdout)
        std::fputs(out.errors.c_str(), stdout);
    else
        std::fputs(out.errors.c_str(), stderr);
    if (fscommands) std::fputs(out.fscommands.c_str(), stdout);
    std::fputs(out.dump.c_str(), stdout);
    if (!out.loaded) {
        std::fprintf(stderr, "swfrun: can't play %s\n", path);
        return 1;
    }
    return 0;
}
