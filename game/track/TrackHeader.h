// The ".track" file's container and header as every reader and the content tool share them:
// section 0 holds one byte and the 152-byte header of 38 little-endian 32-bit words; section 1
// the track objects. The words and their meaning are in docs/track-files.md.
#pragma once

#include <cstdint>

namespace track {

constexpr int kTrackCount = 12;
constexpr int kHeaderWords = 38;
constexpr int kHeaderBytes = kHeaderWords * 4;
// Bytes of one section entry: the data offset (u32) and two bytes nobody reads.
constexpr int kSectionEntryBytes = 6;

enum ETrackSection : int { SECTION_HEADER = 0, SECTION_OBJECTS = 1, SECTION_COUNT = 2 };

// The track files, by track index.
extern const char* const kTrackFileNames[kTrackCount];

enum ETrackHeaderWord : int {
    WORD_TRACK_ID = 0,       // 1..12
    WORD_WEATHER_KIND = 1,   // 0 weather type 1, 1 weather type 2, other values keep the weather
    WORD_RENDER_FACTOR = 2,  // percent, used where the device has none of its own
    WORD_LIGHTING_KIND = 3,  // 1: the sun is hidden
    WORD_AMBIENT_COLOR = 4,  // 0x00RRGGBB
    WORD_LIGHT_COLOR = 5,    // 0x00RRGGBB
    WORD_FOG_COLOR = 6,      // 0x00RRGGBB
    WORD_RACE_GOAL_0 = 7,    // the three goals of race type 2 (seconds), words 7 to 9
    WORD_INITIAL_STATE = 10, // low half: the track's state before the profile's
    WORD_FADE1_COLOR_A = 11, // first colour set, words 11 to 13 (0x00RRGGBB)
    WORD_FADE2_COLOR_A = 14, // second colour set, words 14 to 16
    WORD_PAUSE_COLOR_A = 17, // pause colours, words 17 to 19
    WORD_FAR_DISTANCE_0 = 20, // far distance per device row, words 20 to 31 (-1 none)
    WORD_LIGHT_DIRECTION_X = 32, // light direction, words 32 to 34 (all 0: along the sun)
    WORD_TRAFFIC_INTERVAL = 35,  // ms between traffic spawns
    // words 36 and 37 are written 0
};

} // namespace track
