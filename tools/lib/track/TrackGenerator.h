// The content tool's track generator: a description (content/tracks/*.json) becomes the five
// files of a track, named from its base name, plus the textures they name:
//   <base>.bdae           the track scene: road, kerbs, verges, barriers, terrain, scenery, the
//                         "LOD_low" ring, the "_sun" node, "dynamiclight" lamps, navigation lines
//   <base>Col.bdae        the collision scene: "Collision_Floor", "Collision_Wall", the shortcut's
//                         "CollisionFloor_..." and the "CollisionWall_..." gate
//   <base>NitroLine.bdae  the nitro line
//   <base>Extra.bdae      the sky dome ("_skybox") and an animated decoration with a clip
//   <base>.track          the header section and the track objects
// The same description gives byte-identical files. docs/track-files.md describes the result.
#pragma once

#include "track/TrackDescription.h"
#include "track/TrackObject.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qxtools::track {

struct TrackLayout;

struct TrackStats {
    uint32_t CentrePoints = 0;
    uint32_t FloorTriangles = 0;    // the main collision floor, killzone patch included
    uint32_t WallTriangles = 0;     // the main collision wall
    uint32_t RoadTriangles = 0;     // the "_road" meshes of the track scene
    uint32_t SceneTriangles = 0;    // every triangle mesh of the track scene
    uint32_t NavLines = 0;
};

struct GeneratedTrack {
    std::string BaseName;
    // File name and bytes, in a fixed order.
    std::vector<std::pair<std::string, std::string>> Files;
    TrackStats Stats;

    const std::string* file(const std::string& name) const;
};

bool generateTrack(const TrackDescription& description, GeneratedTrack& out, std::string* error);
// Writes every file into the folder (created as needed).
bool writeGeneratedTrack(const GeneratedTrack& track, const std::string& folder, std::string* error);
// The command: reads the description, generates and writes (the counts into stats when given).
bool makeTrackFromFile(const std::string& descriptionPath, const std::string& folder, std::string* error,
                       TrackStats* stats = nullptr);

// The track objects of the description, placed on the layout.
bool placeTrackObjects(const TrackDescription& description, const TrackLayout& layout, TrackObjectList& out,
                       std::string* error);
// A ".track" file: section 0 (one byte, then the header words), section 1 (the object section).
std::string buildTrackFile(const int32_t (&header)[::track::kHeaderWords], const std::string& objectSection);

} // namespace qxtools::track
