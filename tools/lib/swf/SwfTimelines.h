// Movies whose timelines exercise playing: looping clips, placements, moves, replacements and
// removals from frame to frame, a clip that places itself, and a field of many clips. Shared by
// the player's tests, its benchmark and the loader fuzz seeds.
#pragma once

#include "swf/SwfMovie.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qxtools::swf {

// A PlaceObject2 record at a depth with a translation (twips) and an optional colour transform:
// places the character when an id is given, else moves what stands at the depth.
PlaceObject placement(int depth, std::optional<int> id, int x = 0, int y = 0, const CxForm* cx = nullptr);

// Shape 1 (a 20 x 20 px square). Sprite 2 of three frames: frame 0 places shape 1 at depth 1,
// frame 1 adds it at depth 2, frame 2 removes depth 1 and moves depth 2. The main timeline of
// three frames: frame 0 (label "intro") places sprite 2 as "clip" at depth 1; frame 1 places
// shape 1 at depth 5; frame 2 removes depth 5 and moves the clip.
Movie loopingClipMovie();

// Sprite 2 places sprite 2 at depth 1 in its only frame; the main timeline places it once.
Movie selfPlacingMovie();

// A field of clips: `clips` clips placed on the main timeline at depths 1.., of which the first
// `animated` play a 10-frame sprite that moves and recolours a square, the rest a one-frame
// sprite holding the square.
Movie clipFieldMovie(int clips, int animated);

// Seeds of the loader fuzz target that play: the movies above and damaged forms of them.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> timelineSeeds();

} // namespace qxtools::swf
