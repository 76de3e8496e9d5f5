/*
 * Keeps constant tables of the menu movies and hands out pointers into working copies of them.
 * Both copies are built on first use: the movie rows are copied as they are, so that their widths
 * can be changed for the screen, and the sets are turned from slot listings into flat rows of
 * words. A lookup by set and slot goes through the set's row to a movie id and from there to the
 * movie's row. Results point into static storage, so callers free nothing. The ready flags are
 * plain bools, so first calls must not race between threads.
 */
#include "menus/SWFTables.h"


#include <cstring>

namespace {

// file, width, height, controller count, controller, text on top, iPad variant
constexpr SwfMovieRecord kMovieTable[kSwfMovieCount] = {
    {"", 0, 0, 0, 0, false, false},
    {"splash_screen.swf", 16, 16, 1, 0, true, true},
    {"main_menu.swf", 256, 256, 1, 1, false, false},
    {"main_menu_disabled.swf", 256, 256, 1, 1, false, false},
    {"career_mode_menu.swf", 1024, 512, 1, 5, false, false},
    {"menu_multiplayer.swf", 1024, 512, 0, 5, false, false},
    {"quickrace.swf", 1024, 512, 1, 5, false, false},
    {"main_menu_2d_hud.swf", 16, 16, 1, 2, false, true},
    {"car_selection.swf", 16, 16, 1, 5, true, false},
    {"hud.swf", 16, 16, 1, 4, true, true},
    {"loading.swf", 16, 16, 0, 0, true, false},
    {"loading_IPAD.swf", 16, 16, 0, 0, true, false},
    {"igMenu.swf", 16, 16, 0, 0, false, false},
    {"result_screen.swf", 16, 16, 1, 0, true, true},
    {"End_Race_Multi.swf", 16, 16, 1, 0, false, false},
    {"unlocks_screen.swf", 16, 16, 1, 0, true, false},
    {"End_Race_Single.swf", 16, 16, 1, 0, false, true},
    {"End_Race_Single.swf", 16, 16, 1, 0, false, true},
    {"all_tunning_menu.swf", 16, 16, 1, 0, true, true},
    {"tuning_shop.swf", 16, 16, 1, 0, true, true},
    {"main_menu_option.swf", 1024, 512, 1, 0, true, false},
    {"AStore.swf", 16, 16, 1, 0, false, true},
    {"AStore_Stars.swf", 16, 16, 1, 0, false, false},
    {"AStore_Stars_PopOut.swf", 16, 16, 1, 0, false, false},
    {"AStore_Cash.swf", 16, 16, 1, 0, false, false},
    {"AStore_Stars_PopOut.swf", 16, 16, 1, 0, true, false},
    {"AStore.swf", 16, 16, 1, 0, true, true},
    {"AStore.swf", 16, 16, 1, 0, true, true},
    {"First_Language.swf", 16, 16, 1, 0, true, false},
    {"info_menu.swf", 16, 16, 1, 0, false, true},
    {"Airplay_screen.swf", 16, 16, 1, 6, true, false},
    {"splash_screen_ap.swf", 16, 16, 1, 0, true, false},
    {"loading_ap.swf", 16, 16, 0, 0, true, false},
};

// The rows that callers see. ApplySwfScreenWidth writes widths into them in place, so a pointer
// fetched before that call shows the new width afterwards.
SwfMovieRecord sMovieTable[kSwfMovieCount] = {};
bool sMovieTableReady = false;

const SwfMovieRecord* table() {
    // Copied once: a second memcpy would bring back the constant widths and undo
    // ApplySwfScreenWidth.
    if (!sMovieTableReady) {
        std::memcpy(sMovieTable, kMovieTable, sizeof sMovieTable);
        sMovieTableReady = true;
    }
    return sMovieTable;
}

// Indexed by a row's `controller`. Rows such as loading.swf have controller 0 with a count of 0,
// so index 0 alone does not mean that a clip is driven.
const char* const kControllerPaths[kSwfControllerCount] = {
    "_root",
    "main_menu_movie_controller",
    "main_menu_2d_movie_controller",
    "select_vehicle_car_info_movie_clip_controller",
    "hud_movie_clip_controller",
    "table_stack_movieClipController",
    "airplayMovieclipController",
};

// An id of 0 means no movie, yet the slot may still carry a screen code: {0, 0, 2} in set 2 holds
// code 2 with no movie to look up.
struct SlotEntry {
    int32_t id;
    int32_t useState;
    int32_t screen;
};

// The sets as listed (slots not given are empty), turned into 18-word rows on first use.
struct SetListing {
    SlotEntry slots[kSwfSetSlots];
};

// The position in this list is the set number, so inserting or removing an entry renumbers the
// sets after it. Set 0 is listed empty and yields a row of zeros, not null.
constexpr SetListing kSets[kSwfMovieSetCount] = {
    {},
    {{{1, 0, -4}, {31, 0, -2}}},
    {{{7, 3, -1}, {2, 0, 1}, {0, 0, 2}}},
    {{{7, 9, -1}, {3, 0, 1}, {0, 0, 2}}},
    {{{7, 10, -1}, {3, 0, 1}, {0, 0, 2}}},
    {{{7, 3, -1}, {2, 0, 1}, {0, 0, 7}}},
    {{{7, 0, -1}, {0, 0, 1}, {4, 0, 2}}},
    {{{7, 11, -1}, {0, 0, 1}, {4, 11, 2}}},
    {{{0, 6, -1}, {0, 0, 1}, {5, 0, 2}, {7, 0, 0}}},
    {{{7, 0, -1}, {0, 0, 1}, {6, 0, 2}}},
    {{{7, 0, -1}, {0, 0, 1}, {6, 1, 2}, {18, 0, 0}}},
    {{{7, 2, -1}, {0, 0, 1}, {0, 0, 2}, {18, 0, 0}}},
    {{{7, 0, -1}, {18, 0, -1}, {0, 0, 1}, {0, 0, 2}}},
    {{{7, 0, -1}, {19, 0, -1}, {0, 0, 1}, {0, 0, 2}, {18, 0, 0}}},
    {{{7, 2, -1}, {8, 0, -1}, {18, 0, 0}, {5, 0, 0}}},
    {{{7, 0, -1}, {18, 0, -1}, {8, 0, -1}, {5, 0, 0}}},
    {{{7, 0, -1}, {19, 0, -1}, {8, 0, -1}, {5, 0, 0}}},
    // The options keep the main menu's movie on the back wall, live: a language chosen there
    // reaches its texts (a screen only reserved would keep the picture of the last language).
    {{{7, 0, -1}, {2, 0, 1}, {20, 0, 7}}},
    {{{21, 0, -1}}},
    {{{22, 0, -1}}},
    {{{23, 0, -1}}},
    {{{24, 0, -1}}},
    {{{25, 0, -1}}},
    {{{7, 0, -1}, {0, 0, 1}, {26, 0, 7}}},
    {{{7, 0, -1}, {0, 0, 1}, {27, 0, 7}}},
    {{{7, 1, -1}}},
    {{{7, 8, -1}}},
    {{{7, 0, -1}}},
    {{{9, 82, -3}, {12, 0, -1}, {30, 0, -2}}},
    {{{9, 82, -1}, {12, 0, -1}}},
    {{{9, 82, -3}, {12, 0, -1}, {30, 0, -2}}},
    {{{9, 1, -3}, {12, 0, -1}, {30, 0, -2}}},
    {{{9, 0, -3}, {12, 0, -3}, {30, 0, -4}}},
    {{{9, 80, -1}, {12, 0, -3}, {30, 0, -4}}},
    {{{9, 81, -1}, {12, 0, -3}, {30, 0, -4}}},
    {{{9, 83, -1}, {12, 0, -1}}},
    {{{13, 0, -1}}},
    {{{14, 0, -1}}},
    {{{15, 0, -1}}},
    {{{16, 0, -1}}},
    {{{17, 0, -1}}},
    {{{28, 0, -1}}},
    {{{29, 0, -1}}},
};

int32_t sSetRows[kSwfMovieSetCount][3 * kSwfSetSlots] = {};
bool sSetRowsReady = false;

void buildSetRows() {
    for (int set = 0; set < kSwfMovieSetCount; ++set)
        for (int slot = 0; slot < kSwfSetSlots; ++slot) {
            const SlotEntry& entry = kSets[set].slots[slot];
            // Slot s puts its id at word s, its use state at word 6 + s and its screen code at
            // word 12 + s. Set 2 becomes 7, 2, 0, 0, 0, 0, then 3, 0, 0, 0, 0, 0, then -1, 1, 2,
            // 0, 0, 0.
            sSetRows[set][slot] = entry.id;
            sSetRows[set][kSwfSetSlots + slot] = entry.useState;
            sSetRows[set][2 * kSwfSetSlots + slot] = entry.screen;
        }
    sSetRowsReady = true;
}

} // namespace

const SwfMovieRecord* GetSwfMovieRecordById(int32_t id) {
    // Id 0 is refused with the out-of-range ids, so an empty slot gives null instead of a row
    // without a file name.
    if (id < 1 || id >= kSwfMovieCount) return nullptr;
    return &table()[id];
}

const SwfMovieRecord* GetSwfMovieRecord(int32_t set, int32_t slot) {
    const int32_t* row = GetSwfMovieSet(set);
    // The slot is checked before indexing because row[6] would still lie inside the 18 words, but
    // is a use state and not a movie id.
    if (!row || slot < 0 || slot >= kSwfSetSlots) return nullptr;
    return GetSwfMovieRecordById(row[slot]);
}

const char* GetSwfControllerPath(int32_t index) {
    if (index < 0 || index >= kSwfControllerCount) return nullptr;
    return kControllerPaths[index];
}

// The pointer is writable and leads to the shared row. What a caller writes there stays for later
// calls, GetSwfMovieRecord included, since the rows are not rebuilt from kSets.
int32_t* GetSwfMovieSet(int32_t set) {
    if (set < 0 || set >= kSwfMovieSetCount) return nullptr;
    if (!sSetRowsReady) buildSetRows();
    return sSetRows[set];
}

void ApplySwfScreenWidth(int32_t screenWidth) {
    // Makes sure the working copy is filled first; otherwise the first later lookup would copy the
    // constant rows over the widths set here.
    table();
    for (int id = 0; id < kSwfMovieCount; ++id) {
        const int32_t width = kMovieTable[id].width;
        // Reading from kMovieTable keeps repeated calls from halving twice. On a screen 480 wide,
        // 1024 becomes 512 while 256 and 16 stay; at 512 nothing is halved. Heights are not
        // touched, so a 1024 by 512 target becomes 512 by 512.
        sMovieTable[id].width = screenWidth < 512 && width >= 512 ? width / 2 : width;
    }
}
