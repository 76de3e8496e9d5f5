// Writes the seed corpus of the track-world fuzz target (fuzz/track_world.h) from the small
// generated track: its collision and track scenes whole, each cut short at several places, with
// bytes overwritten, swapped with one another, and each missing.
//   worldseeds <corpus dir>
#include "../../fuzz/track_world.h"
#include "track/TrackGenerator.h"
#include "track/TrackSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Generates the small track in memory, takes its collision and track scenes, and packs them in
// pairs into named seeds. Each damaged seed starts from the untouched scenes, so damage never adds
// up from one seed to the next. Files are written only after all seeds are built, so a track that
// fails to generate leaves the folder alone.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: worldseeds <corpus dir>\n");
        return 2;
    }
    std::string error;
    qxtools::track::TrackDescription description;
    qxtools::track::GeneratedTrack track;
    // The || generates the track only from a description that was parsed successfully.
    if (!qxtools::track::parseTrackDescription(qxtools::track::smallTrackSource(), "Alps", ".", description, &error) ||
        !qxtools::track::generateTrack(description, track, &error)) {
        std::fprintf(stderr, "worldseeds: %s\n", error.c_str());
        return 1;
    }
    const std::string* collision = track.file("AlpsCol.bdae");
    const std::string* scene = track.file("Alps.bdae");
    if (!collision || !scene) {
        std::fprintf(stderr, "worldseeds: the small track has no scene files\n");
        return 1;
    }
    using trackworldfuzz::pack;
    std::vector<std::pair<std::string, std::string>> seeds;
    seeds.push_back({"whole", pack(*collision, *scene)});
    seeds.push_back({"no_collision", pack("", *scene)});
    seeds.push_back({"no_track", pack(*collision, "")});
    seeds.push_back({"swapped", pack(*scene, *collision)});
    // One file is cut while the other stays whole, so a failure can be traced to one of them. The
    // fraction times 1000 names the seed: 0.3 gives collision_cut_300.
    for (double at : {0.01, 0.3, 0.7, 0.999}) {
        const size_t c = static_cast<size_t>(static_cast<double>(collision->size()) * at);
        const size_t s = static_cast<size_t>(static_cast<double>(scene->size()) * at);
        const std::string tag = std::to_string(static_cast<int>(at * 1000));
        seeds.push_back({"collision_cut_" + tag, pack(collision->substr(0, c), *scene)});
        seeds.push_back({"track_cut_" + tag, pack(*collision, scene->substr(0, s))});
    }
    // overwritten bytes spread over both files (header, JSON chunk, binary chunk)
    for (int k = 0; k < 8; ++k) {
        std::string c = *collision, s = *scene;
        // Starts past the first 4 bytes, which stay intact in every copy, and moves on by an
        // eighth each time: in a file of 804 bytes the offsets are 4, 104, up to 704. The
        // subtraction is unsigned, so the file must have at least 4 bytes.
        const size_t at = 4 + (c.size() - 4) * static_cast<size_t>(k) / 8;
        // These values lie between 0x80 and 0xFF, so none is plain ASCII; the track scene below
        // gets mixed values instead.
        for (size_t j = at; j < at + 16 && j < c.size(); ++j) c[j] = static_cast<char>(0xFF - (j & 0x7F));
        const size_t at2 = 4 + (s.size() - 4) * static_cast<size_t>(k) / 8;
        for (size_t j = at2; j < at2 + 16 && j < s.size(); ++j) s[j] = static_cast<char>(j * 31);
        seeds.push_back({"overwritten_" + std::to_string(k), pack(c, s)});
    }
    std::string lying = pack(*collision, *scene);
    lying[3] = static_cast<char>(0x7F); // a length far past the input
    seeds.push_back({"length_past_end", lying});

    std::error_code ec;
    // The result is not checked, because a missing folder makes the first write fail.
    std::filesystem::create_directories(argv[1], ec);
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "worldseeds: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
