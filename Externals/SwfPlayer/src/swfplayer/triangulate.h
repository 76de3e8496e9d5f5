// Ear-clipping triangulation of closed paths (outlines turning left, holes turning right) into a
// flat list of triangles: holes are bridged into one polygon, then ears are cut in the order of
// the points sorted by x and y, with a grid of the concave corners rejecting ears that would
// swallow part of the outline.
#pragma once

#include "swfplayer/array.h"

namespace swfplayer {

// Each path is x0, y0, x1, y1, ... of a closed loop; empty paths are skipped. Appends six floats
// per triangle (its three corners) to out.
void triangulate_paths(array<float>* out, int path_count, const array<float>* paths);

} // namespace swfplayer
