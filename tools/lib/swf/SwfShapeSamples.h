// Movies with vector shapes: a gallery of every style and record kind, a busy movie for the
// shape and drawing benchmarks, and the shape seeds of the SWF loader's fuzz target.
#pragma once

#include "swf/SwfMovie.h"
#include "swf/SwfShapes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qxtools::swf {

// Shapes 1..: solid, linear, radial, focal and bitmap fills, DefineShape 1 to 4, a DefineShape4
// line with a fill, new-style groups, curves; morph shapes 40 (46) and 41 (84); bitmap 50; all
// placed on frame 1 and the morphs at two ratios on frame 2.
Movie shapeGalleryMovie();

// Hundreds of curved and gradient shapes (shapeCount of them), four bitmaps, masks and nested
// animated clips over ten frames. The same seed gives the same movie.
Movie busyMovie(int shapeCount = 240, unsigned seed = 1);

// One shape of `groups` style groups: each a new-styles record with one solid fill and a small
// square filled by it (the groups side by side in rows), placed on the one frame. Each record
// makes the shape's style arrays longer by one, so the movie measures how reading, tessellating
// and caching grow with them.
Movie styleGroupsMovie(int groups);

// A closed star of `points` tips with curved sides (4 * points curves), fill style 1.
Shape curvedStar(int cx, int cy, int outer, int inner, int points, const FillStyle& fill);

// The shape seeds: the gallery, a small busy movie, and hostile shapes (styles beyond the arrays,
// huge deltas, counts larger than their tags, cut records, a polygon of thousands of edges).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> shapeSeeds();

// Seeds of the shape-record fuzz target: one byte naming the tag (0 DefineShape, 1 DefineShape2,
// 2 DefineShape3, 3 DefineShape4, 4 DefineMorphShape, 5 DefineMorphShape2), then the tag body
// after the character id; taken from every shape and morph tag of the shape seeds.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> shapeRecordSeeds();

} // namespace qxtools::swf
