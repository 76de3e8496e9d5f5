// Element type ids with their names, and the edge alignments with theirs. The name tables end
// with a null entry, so they serve as enumeration literal lists of the attribute container.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::gui {

enum EGUI_ELEMENT_TYPE : s32 {
    EGUIET_BUTTON = 0,
    EGUIET_CHECK_BOX = 1,
    EGUIET_COMBO_BOX = 2,
    EGUIET_CONTEXT_MENU = 3,
    EGUIET_MENU = 4,
    EGUIET_EDIT_BOX = 5,
    EGUIET_FILE_OPEN_DIALOG = 6,
    EGUIET_COLOR_SELECT_DIALOG = 7,
    EGUIET_IN_OUT_FADER = 8,
    EGUIET_IMAGE = 9,
    EGUIET_LIST_BOX = 10,
    EGUIET_MESH_VIEWER = 11,
    EGUIET_MESSAGE_BOX = 12,
    EGUIET_MODAL_SCREEN = 13,
    EGUIET_SCROLL_BAR = 14,
    EGUIET_SPIN_BOX = 15,
    EGUIET_STATIC_TEXT = 16,
    EGUIET_TAB = 17,
    EGUIET_TAB_CONTROL = 18,
    EGUIET_TABLE = 19,
    EGUIET_TOOL_BAR = 20,
    EGUIET_WINDOW = 21,
    // The number of named types.
    EGUIET_COUNT = 22,
    // A plain element without a type name (the environment's root).
    EGUIET_ELEMENT = 23
};

// "button" ... "window", then null at EGUIET_COUNT.
extern const c8* const GUIElementTypeNames[EGUIET_COUNT + 1];

// The name of a type id; null for ids without one (EGUIET_COUNT, EGUIET_ELEMENT, anything else).
const c8* getGUIElementTypeName(s32 type);

// How an edge follows a change of the parent's size.
enum EGUI_ALIGNMENT : s32 {
    // Keeps its distance to the parent's upper or left side.
    EGUIA_UPPERLEFT = 0,
    // Keeps its distance to the lower or right side.
    EGUIA_LOWERRIGHT = 1,
    // Moves by half the parent's size change.
    EGUIA_CENTER = 2,
    // Keeps its position as a fraction of the parent's size.
    EGUIA_SCALE = 3
};

// "upperLeft", "lowerRight", "center", "scale", then null.
extern const c8* const GUIAlignmentNames[5];

} // namespace zorvik::gui
