// The names a car's model files carry: the race car's node table (its index order) and the model
// file suffixes. Shared by the race car and the content tool's model writer.
#pragma once

namespace carmodel {

constexpr int kNodeCount = 42;
inline constexpr const char* kNodeNames[kNodeCount] = {
    "BoxRes",         "LowRes",          "FullRes",         "HiRes",           "Interior",        "InteriorBack",
    "Seats",          "SeatsBack",       "Driver",          "Rim_FL",          "Rim_FR",          "Rim_BL",
    "Rim_BR",         "Wheel_FL",        "Wheel_FR",        "Wheel_BL",        "Wheel_BR",        "RimHiRes_FL",
    "RimHiRes_FR",    "RimHiRes_BL",     "RimHiRes_BR",     "WheelHiRes_FL",   "WheelHiRes_FR",   "WheelHiRes_BL",
    "WheelHiRes_BR",  "GlowHead",        "GlowReverse",     "GlowStop",        "LightsHeadOn",    "LightsStopOn",
    "ShadowPlane",    "ParticleWheelFL", "ParticleWheelFR", "ParticleWheelBL", "ParticleWheelBR", "ParticleFireL",
    "ParticleFireR",  "BrakeL",          "BrakeR",          "Rank",            "GlassLights",     "Damage_Effect",
};

// Appended to the model path without its extension: morph, no morph, high resolution with and
// without morph.
inline constexpr const char* kModelSuffixes[4] = {".bdae", "_NoMorph.bdae", "_HiRes.bdae", "_HiResNoMorph.bdae"};

} // namespace carmodel
