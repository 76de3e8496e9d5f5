// The small description a generated track is made from (content/tracks/*.json): a closed centre
// loop (control points or a seeded shape), its size parameters, an elevation profile, banking,
// a jump, the optional features (another surface, a killzone, a shortcut), the look, the header
// values of the ".track" file and the placed objects. The format is in docs/track-files.md.
#pragma once

#include "track/TrackHeader.h"

#include <json/json.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::track {

using Rgb = std::array<uint8_t, 3>;

struct TrafficLineDesc {
    double Lateral = 0.0;           // world units from the centre route (+: the lateral side)
    double From = 0.0, To = 1.0;    // fractions of the lap; a full lap makes a closed line
    bool Reverse = false;           // driven against the centre route
};

struct ObjectAttributeDesc {
    uint8_t Kind = 0; // Attribute::EKind
    uint8_t Id = 0;
    int32_t Int = 0;
    float Float = 0.f;
    std::string Text;
    bool Bool = false;
};

struct TrackObjectDesc {
    uint8_t Type = 0;
    std::string Name;
    // Either a position, or a place on the track: a fraction of the lap or an anchor ("start",
    // "jump", "shortcut", "killzone"), a lateral offset and a lift above the road.
    bool HasPosition = false;
    std::array<float, 3> Position{};
    double At = 0.0;
    std::string Anchor;
    double Lateral = 0.0, Lift = 0.0;
    // With Route "shortcut", At is a fraction of the side route instead of the lap.
    std::string Route;
    bool FaceTrack = false; // rotation y turned to the driving direction (added to Rotation)
    std::array<float, 3> Rotation{};
    std::array<float, 3> Scale{1.f, 1.f, 1.f};
    std::vector<ObjectAttributeDesc> Attributes;
};

struct TrackDescription {
    std::string BaseName; // the track's files are <BaseName>.bdae, <BaseName>Col.bdae, ...
    std::string BaseDir;  // folder of the description (for an effects file)
    uint32_t Seed = 1;

    // Centre loop: explicit control points (x, z), else a seeded shape.
    std::vector<std::array<double, 2>> ControlPoints;
    double Radius = 40000.0;
    uint32_t ShapePoints = 10;
    double Irregularity = 0.3;
    uint32_t Points = 600; // centre points of the loop

    // Cross-section and walls.
    double RoadHalfWidth = 700.0;
    uint32_t RoadSegments = 3; // odd: the centre route runs inside a strip
    std::string RoadTexture = "Alps_Quorvex"; // a name of the road texture table, without ".tga"
    Rgb RoadTone{92, 92, 96};
    double VergeWidth = 450.0;
    uint32_t VergeSegments = 2; // the first strip is the kerb when there are two or more
    double KerbWidth = 120.0;
    std::string VergeSurface = "grass";
    double WallHeight = 150.0;
    uint32_t WallSegments = 1;

    // Profile: (fraction of the lap, height) keys, looped; banking in degrees at most.
    std::vector<std::array<double, 2>> Elevation;
    double BankingDegrees = 0.0;
    struct Jump {
        bool Present = false;
        double At = 0.5;     // fraction of the lap where the ramp starts
        double Rise = 150.0; // lip height above the profile
        double Up = 1500.0, Down = 3000.0; // ramp and landing lengths
    } JumpRamp;
    struct Section {
        bool Present = false;
        double From = 0.0, To = 0.0;
        std::string Surface;
    } SurfaceSection;
    // The second screen's map of the track: "<name>.tga" (128 x 128) and "<name>_hr.tga"
    // (256 x 256); a world point (x, z) lies at texel (0.5 + (x + offset x * 100) / scale,
    // 0.5 + (z + offset z * 100) / scale) of the image.
    struct Minimap {
        bool Present = false;
        std::string Name;
        double Scale = 310000.0;
        double OffsetX = 0.0, OffsetZ = 0.0;
        // The colour (RGBA) of every pixel off the road; transparent black unless given.
        uint8_t Backdrop[4] = {0, 0, 0, 0};
    } Map;
    struct Killzone {
        bool Present = false;
        double From = 0.0, To = 0.0;
        double Width = 1500.0;
    } KillzonePatch;
    struct Shortcut {
        bool Present = false;
        bool Auto = true; // the sharpest bend that fits, when From and To are not given
        double From = 0.0, To = 0.0;
        double HalfWidth = 450.0;
    } ShortcutRoute;
    std::vector<TrafficLineDesc> Traffic; // empty: one closed and one open line

    // Look.
    Rgb SkyZenith{70, 120, 200}, SkyHorizon{190, 210, 230};
    Rgb VergeTint{255, 255, 255}, GroundTint{235, 240, 225}, BarrierTint{255, 255, 255};
    double SunAzimuth = 40.0, SunElevation = 35.0; // degrees
    double Hills = 1200.0, Mountains = 7000.0;     // heights of the terrain noise and far ring
    uint32_t Trees = 60;
    Rgb Foliage{50, 110, 50};

    int32_t Header[::track::kHeaderWords] = {};
    std::vector<TrackObjectDesc> Objects;
    std::string EffectsFile; // empty: the generator's own effects
};

// The header every description starts from (id 1, state 0, no weather change, sun shown, ...).
void setDefaultHeader(int32_t (&header)[::track::kHeaderWords]);

bool parseTrackDescription(const Json::Value& source, const std::string& baseName, const std::string& baseDir,
                           TrackDescription& out, std::string* error);
// The base name is the file's name without its extension.
bool readTrackDescription(const std::string& path, TrackDescription& out, std::string* error);

// True when the name (no extension, any case) is in the road texture table.
bool isRoadTextureName(const std::string& name);

} // namespace qxtools::track
