// The effects a generated track's materials use unless its description names an effects file:
// "Track Textured" (texture times vertex colour), "Track Colored" (vertex colour), "Track Sky"
// (vertex colour, no depth, no culling), "Track Glow" (vertex colour added over the frame),
// "Track Faded" (the textured look times the fade colours, with the pause technique) and "Track
// Road" (the road texture times a second road texture, with the pause, road-specular and sun
// techniques).
#pragma once

#include <json/json.h>

#include <vector>

namespace qxtools::track {

// An effect source (the "effects" member) with the GLSL stages given inline.
const Json::Value& builtInTrackEffects();

// One effect of that form: technique "Default" with one pass of the inline GLSL stages, one
// sampler2D parameter per name, and a fixed-function pass modulating the first sampler.
Json::Value inlineEffect(const char* name, const Json::Value& renderState, const char* vertexName, const char* vertex,
                         const char* fragmentName, const char* fragment, const std::vector<const char*>& samplers);

} // namespace qxtools::track
