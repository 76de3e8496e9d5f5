// swfcache: the movie cache files of the Flash player.
//   swfcache write <movie.swf> [scale ...]   tessellates the movie's shapes at the pixel scales
//                                            (default 1) and writes <movie.swf>.gsc beside it
//   swfcache seeds <corpusdir>               the seed corpus of the cache-file fuzz target: cache
//                                            files of the writer's busy movie, whole and damaged
#include "swf/SwfShapeSamples.h"

#include "swfplayer/headless_run.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_cache.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/tag_loader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace swfplayer;

// Returns 2 for a bad command line, so that callers can return it directly; work that fails gives
// 1.
int usage() {
    std::fprintf(stderr, "usage: swfcache write <movie.swf> [scale ...]\n       swfcache seeds <corpusdir>\n");
    return 2;
}

// An rt_file appending to a byte vector (reads give nothing).
rt_file* vector_file(std::vector<std::uint8_t>* bytes) {
    // The file only borrows the vector: the callbacks keep the raw pointer and none of them frees
    // it, so the vector must outlive the file. Writes go to the end every time, and the callbacks
    // that just return 0 leave the vector as it is.
    return new rt_file(
        bytes, [](void*, int, void*) { return 0; },
        [](const void* src, int n, void* d) {
            auto* v = static_cast<std::vector<std::uint8_t>*>(d);
            const auto* s = static_cast<const std::uint8_t*>(src);
            v->insert(v->end(), s, s + n);
            return n;
        },
        [](int, void*) { return 0; }, [](void*) { return 0; },
        [](const void* d) { return static_cast<int>(static_cast<const std::vector<std::uint8_t>*>(d)->size()); },
        [](void*) { return true; }, [](void*) { return 0; });
}

// Prints its own message on failure, so callers only need to pass the status on.
bool write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "swfcache: can't write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

// Registers the tag loaders before reading, so they are in place when the first tag arrives. The
// result is a raw pointer that both callers put into a smart_ptr at once.
movie_def_impl* read_movie(player* p, rt_file* in) {
    register_standard_tag_loaders();
    auto* def = new movie_def_impl(p, 0, 1);
    def->read(in);
    return def;
}

// Takes the scales by value so that the default of 1 can be added when none are given.
int write_command(const std::string& movie, std::vector<float> scales) {
    if (scales.empty()) scales.push_back(1.0f);
    rt_file* in = open_stdio_file(movie.c_str());
    if (!in) {
        std::fprintf(stderr, "swfcache: can't read %s\n", movie.c_str());
        return 1;
    }
    // Declared before def, so it is destroyed after it, and the definition never outlasts this
    // hold on its player.
    smart_ptr<player> p(new player);
    smart_ptr<movie_def_impl> def(read_movie(p.get_ptr(), in));
    // read_movie reports no failure itself; a missing header is the sign that the file was not a
    // movie, and it is checked before any cache is written.
    if (!def->has_movie_header()) {
        std::fprintf(stderr, "swfcache: %s is not a movie\n", movie.c_str());
        return 1;
    }
    // The number is used only in the closing message, so a movie with 0 shapes still gets a cache
    // file.
    const int shapes = tessellate_movie_shapes(def.get_ptr(), scales.data(), static_cast<int>(scales.size()));
    if (!write_movie_cache_file(def.get_ptr(), movie.c_str())) {
        std::fprintf(stderr, "swfcache: can't write %s.gsc\n", movie.c_str());
        return 1;
    }
    std::printf("%s.gsc: %d shapes\n", movie.c_str(), shapes);
    return 0;
}

// Builds a movie in memory, reads it back through a temporary file, tessellates it and collects
// the cache bytes in a vector. The process id in the name keeps parallel runs apart; calls with
// the same seed share a name, which works because each call removes its file.
std::vector<std::uint8_t> busy_cache(int shapes, unsigned seed, std::vector<float> scales) {
    const std::vector<std::uint8_t> movie = qxtools::swf::busyMovie(shapes, seed).build(false);
    // Movies go through a temporary file so that the reader sees an ordinary file.
    const std::filesystem::path tmp = std::filesystem::temp_directory_path() /
                                      ("swfcache_" + std::to_string(::getpid()) + "_" + std::to_string(seed) + ".swf");
    write_bytes(tmp, movie);
    smart_ptr<player> p(new player);
    smart_ptr<movie_def_impl> def(read_movie(p.get_ptr(), open_stdio_file(tmp.string().c_str())));
    std::filesystem::remove(tmp);
    tessellate_movie_shapes(def.get_ptr(), scales.data(), static_cast<int>(scales.size()));
    std::vector<std::uint8_t> out;
    rt_file* f = vector_file(&out);
    write_movie_cache(def.get_ptr(), f);
    // Deleted before the return, while the vector its callbacks point to is still here.
    delete f;
    return out;
}

int seeds_command(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    // An empty callback keeps the player's log quiet while the seeds are made.
    set_log_callback([](bool, const char*) {});
    // Base of every cut and patched seed below. The cut step of size / 24 + 1 gives at most 24
    // cuts: 2400 bytes make a step of 101.
    const std::vector<std::uint8_t> whole = busy_cache(12, 1, {1.0f, 4.0f});
    // The short entries are variations of empty.gsc: version5 changes its fourth byte,
    // bad_signature its third, header_only stops after four bytes, and unknown_id puts two bytes
    // before the closing pair.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds = {
        {"busy.gsc", whole},
        {"busy_fine.gsc", busy_cache(12, 1, {0.5f, 2.0f, 9.0f})},
        {"empty.gsc", {'g', 's', 'c', 6, 0xFF, 0xFF}},
        {"version5.gsc", {'g', 's', 'c', 5, 0xFF, 0xFF}},
        {"header_only.gsc", {'g', 's', 'c', 6}},
        {"bad_signature.gsc", {'g', 's', 'x', 6, 0xFF, 0xFF}},
        {"unknown_id.gsc", {'g', 's', 'c', 6, 0x34, 0x12, 0xFF, 0xFF}},
    };
    // Cut at many points, and single words patched to large counts.
    for (std::size_t cut = 5; cut < whole.size(); cut += whole.size() / 24 + 1)
        seeds.push_back({"cut_" + std::to_string(cut) + ".gsc",
                         std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut))});
    // Offsets run 6, 43, 80 up to 598 at most, so no more than 17 seeds. The first test keeps all
    // four patched bytes inside the data.
    for (std::size_t at = 6; at + 4 <= whole.size() && at < 600; at += 37) {
        std::vector<std::uint8_t> patched = whole;
        // Together with the next line this stores FF FF FF 7F, which is 2147483647 read lowest
        // byte first, the largest signed 32-bit value.
        patched[at] = patched[at + 1] = patched[at + 2] = 0xFF;
        patched[at + 3] = 0x7F;
        seeds.push_back({"patched_" + std::to_string(at) + ".gsc", patched});
    }
    for (const auto& [name, bytes] : seeds)
        if (!write_bytes(dir / name, bytes)) return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "write") {
        std::vector<float> scales;
        for (std::size_t i = 2; i < args.size(); i++) {
            char* end = nullptr;
            const float s = std::strtof(args[i].c_str(), &end);
            // *end rejects trailing text such as "2x". Writing !(s > 0) instead of s <= 0 also
            // rejects NaN, and an empty argument parses as 0 and fails here too. Infinity fails
            // the upper limit.
            if (!end || *end || !(s > 0.0f) || s > 1000.0f) return usage();
            scales.push_back(s);
        }
        return write_command(args[1], scales);
    }
    if (args.size() == 2 && args[0] == "seeds") return seeds_command(args[1]);
    return usage();
}
