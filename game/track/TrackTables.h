// Name tables the track files are written and read against: the surface names of the collision
// floor's materials (a floor triangle's surface is the index of its material's name) and the road
// texture names (a material carrying one of these textures is a road material).
#pragma once

namespace track {

constexpr int kSurfaceCount = 15;
// Index 13 is the empty name; index 14 "killzone".
extern const char* const kSurfaceNames[kSurfaceCount];

constexpr int kRoadTextureNameCount = 45;
// In table order, as written (duplicates included); compared upper-cased, without extension.
extern const char* const kRoadTextureNames[kRoadTextureNameCount];

// The surface index of a material name (exact, case-sensitive), or 0 when it is not listed.
int FindSurface(const char* name);

} // namespace track
