// A stable text form of what a movie shows: one line per character of the display tree, children
// below their clip, indented two spaces per level. Used by the headless player (swfplay) and the
// tests, which compare these texts.
//
//   <depth> "<name>" id=<id> <kind> frame=<current>/<count> <playing|stopped|-> visible=<0|1>
//       m=[a b tx; c d ty] cx=[rm ra gm ga bm ba am aa]
//
// The root clip prints depth "-"; characters that are not clips print frame=- and "-" for the play
// state. Numbers print with up to six significant digits.
#pragma once

#include <string>

namespace swfplayer {

class character;
class root;

std::string dump_display_tree(character* top);
// The root clip's tree, headed by "frame <n>" (the root clip's current frame, 1-based).
std::string dump_root(root* r);

} // namespace swfplayer
