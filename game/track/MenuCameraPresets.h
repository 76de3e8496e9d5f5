// The camera presets the game states name in their camera column: the camera mode to set up, the
// scene-file camera, its animation and up node, and for the transition rows (mode -2) the preset
// they lead from and to.
#pragma once

#include <cstdint>

struct MenuCameraPreset {
    int32_t mode;
    const char* nodeName;       // null: none
    const char* animationName;  // null: none
    const char* upNodeName;     // null: none
    uint8_t loop;
    uint8_t flag2;
    int32_t fromPreset;
    int32_t toPreset;
};

constexpr int kMenuCameraPresetCount = 37;
extern const MenuCameraPreset sMenuCameraPresets[kMenuCameraPresetCount];

// Node name of the presets that take their camera from the race script's cutscene request.
inline constexpr const char* kScriptCameraNodeName = "getCSCamFromScript";

// The preset row of a state's camera column; null for rows below 1 or past the table.
const MenuCameraPreset* GetMenuCameraPreset(int32_t row);
// The first transition row (mode -2) that leads to the target from the given preset row; null
// when none or without a target.
const MenuCameraPreset* FindMenuCameraTransition(const MenuCameraPreset* target, int32_t fromPresetRow);
