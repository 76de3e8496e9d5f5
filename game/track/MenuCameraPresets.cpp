/*
 * Holds the fixed table of menu camera presets and two lookups on it. GetMenuCameraPreset turns a
 * row number into a pointer into the table, and FindMenuCameraTransition takes such a pointer
 * together with the row the camera comes from and searches for the move between them. The table is
 * constant, so the pointers stay valid for the whole run.
 */
#include "track/MenuCameraPresets.h"

namespace {
constexpr const char* kCamera02 = "camera02_node";
constexpr const char* kCamera02Up = "Camera02_UpNode";
} // namespace

// A row's position is its number: fromPreset and toPreset hold positions in this table, so
// inserting or reordering rows means renumbering them. The first transition row, for example,
// leads from row 1 (idle01) to row 2 (idle02 with mode 1).
const MenuCameraPreset sMenuCameraPresets[kMenuCameraPresetCount] = {
    {0, nullptr, nullptr, nullptr, 0, 0, 0, 0},
    {1, kCamera02, "camera02_idle01", kCamera02Up, 0, 0, 0, 0},
    {1, kCamera02, "camera02_idle02", kCamera02Up, 1, 0, 0, 0},
    {10, kCamera02, "camera02_idle02", kCamera02Up, 0, 0, 0, 0},
    {1, kCamera02, "camera02_idle03", kCamera02Up, 1, 0, 0, 0},
    {1, kCamera02, "camera02_idle04", kCamera02Up, 1, 0, 0, 0},
    {10, kCamera02, "camera02_idle04", kCamera02Up, 0, 0, 0, 0},
    {1, kCamera02, "camera02_idle07", kCamera02Up, 1, 0, 0, 0},
    {1, kCamera02, "camera02_idle08", kCamera02Up, 1, 0, 0, 0},
    {1, kCamera02, "camera02_idle10", kCamera02Up, 1, 0, 0, 0},
    {1, kCamera02, "camera02_idle12", kCamera02Up, 1, 0, 0, 0},
    {1, kCamera02, "camera02_idle14", kCamera02Up, 1, 0, 0, 0},
    {2, "CameraNewGarage_UpNode", nullptr, nullptr, 0, 0, 0, 0},
    {3, nullptr, nullptr, nullptr, 0, 0, 0, 0},
    {6, nullptr, nullptr, nullptr, 0, 0, 0, 0},
    {1, kScriptCameraNodeName, "getCSAnimFromScript", nullptr, 0, 0, 0, 0},
    {1, kScriptCameraNodeName, "getCSAnimFromScript", nullptr, 0, 1, 0, 0},
    {9, "PreviewCam_node", "trackpreview", nullptr, 0, 1, 0, 0},
    {-2, kCamera02, "camera02_anim01", kCamera02Up, 0, 0, 1, 2},
    {-2, kCamera02, "camera02_anim02", kCamera02Up, 0, 0, 2, 4},
    {-2, kCamera02, "camera02_anim06", kCamera02Up, 0, 0, 2, 7},
    {-2, kCamera02, "camera02_anim18", kCamera02Up, 0, 0, 2, 10},
    {-2, kCamera02, "camera02_anim16", kCamera02Up, 0, 0, 2, 8},
    {-2, kCamera02, "camera02_anim05", kCamera02Up, 0, 0, 4, 2},
    {-2, kCamera02, "camera02_anim03", kCamera02Up, 0, 0, 4, 5},
    {-2, kCamera02, "camera02_anim04", kCamera02Up, 0, 0, 5, 4},
    {-2, kCamera02, "camera02_anim15", kCamera02Up, 0, 0, 7, 2},
    {-2, kCamera02, "camera02_anim19", kCamera02Up, 0, 0, 10, 2},
    {-2, kCamera02, "camera02_anim17", kCamera02Up, 0, 0, 8, 2},
    {-2, kCamera02, "camera02_anim07", kCamera02Up, 0, 0, 7, 8},
    {-2, kCamera02, "camera02_anim08", kCamera02Up, 0, 0, 8, 7},
    {-2, kCamera02, "camera02_anim09", kCamera02Up, 0, 0, 7, 9},
    {-2, kCamera02, "camera02_anim10", kCamera02Up, 0, 0, 9, 7},
    {-2, kCamera02, "camera02_anim11", kCamera02Up, 0, 0, 7, 10},
    {-2, kCamera02, "camera02_anim12", kCamera02Up, 0, 0, 10, 7},
    {-2, kCamera02, "camera02_anim13", kCamera02Up, 0, 0, 7, 11},
    {-2, kCamera02, "camera02_anim14", kCamera02Up, 0, 0, 11, 7},
};

const MenuCameraPreset* GetMenuCameraPreset(int32_t row) {
    // Row 0 is the blank entry and counts as no preset.
    if (row < 1 || row >= kMenuCameraPresetCount) return nullptr;
    return &sMenuCameraPresets[row];
}

const MenuCameraPreset* FindMenuCameraTransition(const MenuCameraPreset* target, int32_t fromPresetRow) {
    if (!target) return nullptr;
    // The subtraction gives the row number only if target points into this table; a copied preset
    // will not do. For target row 4 coming from row 2, the search returns the camera02_anim02 row.
    // From row 7 to row 4 there is no entry, so the result is null.
    const int32_t targetRow = static_cast<int32_t>(target - sMenuCameraPresets);
    for (const MenuCameraPreset& row : sMenuCameraPresets)
        if (row.mode == -2 && row.toPreset == targetRow && row.fromPreset == fromPresetRow) return &row;
    return nullptr;
}
