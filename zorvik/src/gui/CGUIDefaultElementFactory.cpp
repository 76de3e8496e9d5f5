/*
 * Creates GUI elements from a type value or a type name by calling the matching add method of the
 * environment with neutral defaults. The name overload looks the name up in GUIElementTypeNames
 * and hands the resulting index to the type overload, so both share one switch. The remaining
 * methods list the types by index, which relies on that table having the order of the enum.
 */
#include "gui/CGUIDefaultElementFactory.h"

#include "gui/CGUICheckBox.h"
#include "gui/CGUIColorSelectDialog.h"
#include "gui/CGUIComboBox.h"
#include "gui/CGUIContextMenu.h"
#include "gui/CGUIMessageBox.h"
#include "gui/CGUIModalScreen.h"
#include "gui/CGUISpinBox.h"
#include "gui/CGUIWindow.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIFileOpenDialog.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUIMeshViewer.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUIStaticText.h"
#include "gui/IGUIToolBar.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIInOutFader.h"
#include "gui/IGUITabControl.h"
#include "gui/IGUITable.h"

#include <cstring>

namespace zorvik::gui {

// Takes no reference to the environment here, so the environment has to outlive the factory.
CGUIDefaultElementFactory::CGUIDefaultElementFactory(IGUIEnvironment* environment) : Environment(environment) {}

IGUIElement* CGUIDefaultElementFactory::addGUIElement(EGUI_ELEMENT_TYPE type, IGUIElement* parent) {
    IGUIEnvironment* env = Environment;
    if (!env) return nullptr;
    // A placeholder size for the types that take a rectangle; position, size and texts are
    // expected to be set on the element afterwards. The id is -1 wherever one is passed.
    const core::recti r(0, 0, 100, 100);
    switch (type) {
    case EGUIET_BUTTON: return env->addButton(r, parent, -1, nullptr, nullptr);
    case EGUIET_CHECK_BOX: return env->addCheckBox(false, r, parent, -1, nullptr);
    case EGUIET_COMBO_BOX: return env->addComboBox(r, parent, -1);
    case EGUIET_CONTEXT_MENU: return env->addContextMenu(r, parent, -1);
    case EGUIET_MENU: return env->addMenu(parent, -1);
    case EGUIET_EDIT_BOX: return env->addEditBox(nullptr, r, true, parent, -1);
    case EGUIET_FILE_OPEN_DIALOG: return env->addFileOpenDialog(nullptr, true, parent, -1);
    case EGUIET_COLOR_SELECT_DIALOG:
        return env->addColorSelectDialog(nullptr, true, parent, -1);
    case EGUIET_IN_OUT_FADER: return env->addInOutFader(nullptr, parent, -1);
    case EGUIET_IMAGE: return env->addImage(nullptr, core::position2di(0, 0), true, parent, -1, nullptr);
    case EGUIET_LIST_BOX: return env->addListBox(r, parent, -1, false);
    case EGUIET_MESH_VIEWER: return env->addMeshViewer(r, parent, -1, nullptr);
    case EGUIET_MESSAGE_BOX:
        return env->addMessageBox(nullptr, nullptr, false, 0, parent, -1);
    case EGUIET_MODAL_SCREEN: return env->addModalScreen(parent);
    case EGUIET_SCROLL_BAR: return env->addScrollBar(false, r, parent, -1);
    case EGUIET_SPIN_BOX: return env->addSpinBox(L"0.0", r, parent, -1);
    case EGUIET_STATIC_TEXT: return env->addStaticText(nullptr, r, false, true, parent, -1, false);
    case EGUIET_TAB: return env->addTab(r, parent, -1);
    case EGUIET_TAB_CONTROL: return env->addTabControl(r, parent, false, true, -1);
    case EGUIET_TABLE: return env->addTable(r, parent, -1, false);
    case EGUIET_TOOL_BAR: return env->addToolBar(parent, -1);
    case EGUIET_WINDOW: return env->addWindow(r, false, nullptr, parent, -1);
    // A type without a case of its own gives null, so callers must check the result.
    default: return nullptr;
    }
}

IGUIElement* CGUIDefaultElementFactory::addGUIElement(const c8* typeName, IGUIElement* parent) {
    // A null or unknown name keeps EGUIET_ELEMENT, which has no case in the switch, so the result
    // is null rather than some arbitrary element.
    s32 type = EGUIET_ELEMENT;
    if (typeName) {
        for (s32 i = 0; i < EGUIET_COUNT; ++i) {
            // The match is exact, including case, and the position in the table is used directly
            // as the enum value.
            if (std::strcmp(typeName, GUIElementTypeNames[i]) == 0) {
                type = i;
                break;
            }
        }
    }
    return addGUIElement(static_cast<EGUI_ELEMENT_TYPE>(type), parent);
}

EGUI_ELEMENT_TYPE CGUIDefaultElementFactory::getCreatableGUIElementType(s32 index) const {
    // Indexes outside 0 to EGUIET_COUNT - 1 give EGUIET_ELEMENT here and null in the name lookup
    // below, so a loop over the names can stop at the first null.
    return index >= 0 && index < EGUIET_COUNT ? static_cast<EGUI_ELEMENT_TYPE>(index) : EGUIET_ELEMENT;
}

const c8* CGUIDefaultElementFactory::getCreatableGUIElementTypeName(s32 index) const {
    return index >= 0 && index < EGUIET_COUNT ? GUIElementTypeNames[index] : nullptr;
}

const c8* CGUIDefaultElementFactory::getCreatableGUIElementTypeName(EGUI_ELEMENT_TYPE type) const {
    return getCreatableGUIElementTypeName(static_cast<s32>(type));
}

} // namespace zorvik::gui
