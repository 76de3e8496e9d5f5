// Writes the seed corpus of a track fuzz target from a small generated track, whole and damaged:
//   trackseeds files <corpus dir>     ".track" files (the track list's section lookup)
//   trackseeds objects <corpus dir>   object sections (the track-object reader)
//   trackseeds placed <corpus dir>    object sections with the manager's object types
#include "track/TrackSeeds.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: trackseeds <files|objects|placed> <corpus dir>\n");
        return 2;
    }
    std::string error;
    if (!qxtools::track::writeTrackSeeds(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "trackseeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
