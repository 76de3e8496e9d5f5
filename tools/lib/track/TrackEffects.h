// The effects a generated track's materials use unless its description names an effects file:
// "Track Textured" (texture times vertex colour), "Track Colored" (vertex colour), "Track Sky"
// (vertex colour, no depth, no culling) and "Track Glow" (vertex colour added over the frame).
#pragma once

#include <json/json.h>

namespace qxtools::track {

// An effect source (the "effects" member) with the GLSL stages given inline.
const Json::Value& builtInTrackEffects();

} // namespace qxtools::track
