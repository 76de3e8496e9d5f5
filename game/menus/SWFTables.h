// The menu movies' tables: the movie table (33 rows by movie id, row 0 empty), the controller clip
// paths, and the 43 movie sets the state table names (six slots each: movie id, use state, screen
// code).
#pragma once

#include <cstdint>

struct SwfMovieRecord {
    const char* file;
    // Render-target size of a movie drawn into a 3D screen texture.
    int32_t width;
    int32_t height;
    // 0 or 1: the clip at `controller` receives "useState" and "refresh_flash_data".
    int32_t controllerCount;
    int32_t controller;
    bool textOnTop;
    // Devices of models 7, 11 and 12 load "<name>_IPAD.swf".
    bool ipadVariant;
};

constexpr int kSwfMovieCount = 33;
constexpr int kSwfControllerCount = 7;
constexpr int kSwfMovieSetCount = 43;
constexpr int kSwfSetSlots = 6;
// Movie ids of the loading movies, which belong to no set.
constexpr int kSwfLoadingMovie = 11;
constexpr int kSwfLoadingMovieAP = 32;

// The row of a movie id 1..32; null for 0 and for ids outside the table.
const SwfMovieRecord* GetSwfMovieRecordById(int32_t id);
// The row of the movie in a set's slot; null for id 0, a set or slot outside the tables.
const SwfMovieRecord* GetSwfMovieRecord(int32_t set, int32_t slot);
// The clip path of a controller index 0..6, else null.
const char* GetSwfControllerPath(int32_t index);
// The set's 18 words (movie ids, use states, screen codes), or null outside 0..42.
int32_t* GetSwfMovieSet(int32_t set);

// The render-target widths for a screen of this width: the table's own, halved (512 and more)
// below 512 pixels. Each call starts again from the table's own widths.
void ApplySwfScreenWidth(int32_t screenWidth);
