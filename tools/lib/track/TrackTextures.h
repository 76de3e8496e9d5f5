// The generated track's textures: small tileable images (uncompressed 24-bit TGA) made from seeded
// noise: the road surface with its lines, the ground surfaces and the barrier.
#pragma once

#include "track/TrackDescription.h"

#include <string>
#include <utility>
#include <vector>

namespace qxtools::track {

// The texture file of a floor surface other than the road ("grass" -> "TrackGrass.tga").
std::string surfaceTextureName(const std::string& surface);
constexpr const char* kBarrierTexture = "TrackBarrier.tga";
// The road's second texture: wear along the wheel tracks and fine detail, near white.
constexpr const char* kRoadDetailTexture = "TrackRoadDetail.tga";

// TGA bytes, 128 x 128.
std::string makeRoadTexture(const Rgb& tone);
std::string makeSurfaceTexture(const std::string& surface);
std::string makeBarrierTexture(const Rgb& tint);
std::string makeRoadDetailTexture();

} // namespace qxtools::track

namespace qxtools::track {
// The second screen's map of a closed centre line (x, z pairs in world units): the road as a
// light band with a dark outline on the backdrop colour (RGBA, transparent black when none),
// size x size pixels, RGBA TGA. A world point lies at texel
// (0.5 + (x + offsetX * 100) / scale, 0.5 + (z + offsetZ * 100) / scale).
std::string makeMinimapTexture(const std::vector<std::pair<double, double>>& centre, double scale, double offsetX,
                               double offsetZ, int size, const uint8_t* backdrop = nullptr);
} // namespace qxtools::track
