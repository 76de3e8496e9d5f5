// The look shared by all widgets: 21 colours, 10 sizes, 8 default texts, 23 icons (sprite
// indices into the skin's sprite bank), 5 fonts, and the drawing of the 3D-looking panes,
// window backgrounds, menus, tool bars and tabs from those colours.
#pragma once

#include "IAttributeExchangingObject.h"
#include "gui/EGUIElementTypes.h"
#include "position2d.h"
#include "rect.h"
#include "video/SColor.h"

namespace zorvik::gui {

class IGUIElement;
class IGUIFont;
class IGUISpriteBank;

enum EGUI_SKIN_TYPE : s32 {
    EGST_WINDOWS_CLASSIC = 0,
    EGST_WINDOWS_METALLIC = 1,
    EGST_BURNING_SKIN = 2,
    EGST_UNKNOWN = 3,
    EGST_COUNT = 4
};
// "windowsClassic", "windowsMetallic", "burning", "unknown", then null.
extern const c8* const GUISkinTypeNames[EGST_COUNT + 1];

enum EGUI_DEFAULT_COLOR : s32 {
    EGDC_3D_DARK_SHADOW = 0,
    EGDC_3D_SHADOW = 1,
    EGDC_3D_FACE = 2,
    EGDC_3D_HIGH_LIGHT = 3,
    EGDC_3D_LIGHT = 4,
    EGDC_ACTIVE_BORDER = 5,
    EGDC_ACTIVE_CAPTION = 6,
    EGDC_APP_WORKSPACE = 7,
    EGDC_BUTTON_TEXT = 8,
    EGDC_GRAY_TEXT = 9,
    EGDC_HIGH_LIGHT = 10,
    EGDC_HIGH_LIGHT_TEXT = 11,
    EGDC_INACTIVE_BORDER = 12,
    EGDC_INACTIVE_CAPTION = 13,
    EGDC_TOOLTIP = 14,
    EGDC_TOOLTIP_BACKGROUND = 15,
    EGDC_SCROLLBAR = 16,
    EGDC_WINDOW = 17,
    EGDC_WINDOW_SYMBOL = 18,
    EGDC_ICON = 19,
    EGDC_ICON_HIGH_LIGHT = 20,
    EGDC_COUNT = 21
};
// The colours' attribute names, then null.
extern const c8* const GUISkinColorNames[EGDC_COUNT + 1];

enum EGUI_DEFAULT_SIZE : s32 {
    EGDS_SCROLLBAR_SIZE = 0,
    EGDS_MENU_HEIGHT = 1,
    EGDS_WINDOW_BUTTON_WIDTH = 2,
    EGDS_CHECK_BOX_WIDTH = 3,
    EGDS_MESSAGE_BOX_WIDTH = 4,
    EGDS_MESSAGE_BOX_HEIGHT = 5,
    EGDS_BUTTON_WIDTH = 6,
    EGDS_BUTTON_HEIGHT = 7,
    EGDS_TEXT_DISTANCE_X = 8,
    EGDS_TEXT_DISTANCE_Y = 9,
    EGDS_COUNT = 10
};
extern const c8* const GUISkinSizeNames[EGDS_COUNT + 1];

enum EGUI_DEFAULT_TEXT : s32 {
    EGDT_MSG_BOX_OK = 0,
    EGDT_MSG_BOX_CANCEL = 1,
    EGDT_MSG_BOX_YES = 2,
    EGDT_MSG_BOX_NO = 3,
    EGDT_WINDOW_CLOSE = 4,
    EGDT_WINDOW_MAXIMIZE = 5,
    EGDT_WINDOW_MINIMIZE = 6,
    EGDT_WINDOW_RESTORE = 7,
    EGDT_COUNT = 8
};
extern const c8* const GUISkinTextNames[EGDT_COUNT + 1];

enum EGUI_DEFAULT_ICON : s32 {
    EGDI_WINDOW_MAXIMIZE = 0,
    EGDI_WINDOW_RESTORE = 1,
    EGDI_WINDOW_CLOSE = 2,
    EGDI_WINDOW_MINIMIZE = 3,
    EGDI_WINDOW_RESIZE = 4,
    EGDI_CURSOR_UP = 5,
    EGDI_CURSOR_DOWN = 6,
    EGDI_CURSOR_LEFT = 7,
    EGDI_CURSOR_RIGHT = 8,
    EGDI_MENU_MORE = 9,
    EGDI_CHECK_BOX_CHECKED = 10,
    EGDI_DROP_DOWN = 11,
    EGDI_SMALL_CURSOR_UP = 12,
    EGDI_SMALL_CURSOR_DOWN = 13,
    EGDI_RADIO_BUTTON_CHECKED = 14,
    EGDI_MORE_LEFT = 15,
    EGDI_MORE_RIGHT = 16,
    EGDI_MORE_UP = 17,
    EGDI_MORE_DOWN = 18,
    EGDI_EXPAND = 19,
    EGDI_COLLAPSE = 20,
    EGDI_FILE = 21,
    EGDI_DIRECTORY = 22,
    EGDI_COUNT = 23
};
extern const c8* const GUISkinIconNames[EGDI_COUNT + 1];

enum EGUI_DEFAULT_FONT : s32 {
    EGDF_DEFAULT = 0,
    EGDF_BUTTON = 1,
    EGDF_WINDOW = 2,
    EGDF_MENU = 3,
    EGDF_TOOLTIP = 4,
    EGDF_COUNT = 5
};

class IGUISkin : public virtual io::IAttributeExchangingObject {
public:
    ~IGUISkin() override = default;

    virtual video::SColor getColor(EGUI_DEFAULT_COLOR color) const = 0;
    virtual void setColor(EGUI_DEFAULT_COLOR which, video::SColor newColor) = 0;
    virtual s32 getSize(EGUI_DEFAULT_SIZE size) const = 0;
    virtual const wchar_t* getDefaultText(EGUI_DEFAULT_TEXT text) const = 0;
    virtual void setDefaultText(EGUI_DEFAULT_TEXT which, const wchar_t* newText) = 0;
    virtual void setSize(EGUI_DEFAULT_SIZE which, s32 size) = 0;
    // The font of the kind, else the default font (kind 0).
    virtual IGUIFont* getFont(EGUI_DEFAULT_FONT which = EGDF_DEFAULT) const = 0;
    virtual void setFont(IGUIFont* font, EGUI_DEFAULT_FONT which = EGDF_DEFAULT) = 0;
    virtual IGUISpriteBank* getSpriteBank() const = 0;
    virtual void setSpriteBank(IGUISpriteBank* bank) = 0;
    virtual u32 getIcon(EGUI_DEFAULT_ICON icon) const = 0;
    virtual void setIcon(EGUI_DEFAULT_ICON icon, u32 index) = 0;

    // The drawing operations take the element being drawn; a null clip draws unclipped.
    virtual void draw3DButtonPaneStandard(IGUIElement* element, const core::recti& rect,
                                          const core::recti* clip = nullptr) = 0;
    virtual void draw3DButtonPanePressed(IGUIElement* element, const core::recti& rect,
                                         const core::recti* clip = nullptr) = 0;
    virtual void draw3DSunkenPane(IGUIElement* element, video::SColor bgcolor, bool flat, bool fillBackGround,
                                  const core::recti& rect, const core::recti* clip = nullptr) = 0;
    // Answers the title bar rectangle, drawn or not.
    virtual core::recti draw3DWindowBackground(IGUIElement* element, bool drawTitleBar, video::SColor titleBarColor,
                                               const core::recti& rect, const core::recti* clip = nullptr) = 0;
    virtual void draw3DMenuPane(IGUIElement* element, const core::recti& rect, const core::recti* clip = nullptr) = 0;
    virtual void draw3DToolBar(IGUIElement* element, const core::recti& rect, const core::recti* clip = nullptr) = 0;
    // alignment: EGUIA_UPPERLEFT for tabs on top, anything else for tabs below.
    virtual void draw3DTabButton(IGUIElement* element, bool active, const core::recti& rect,
                                 const core::recti* clip = nullptr, EGUI_ALIGNMENT alignment = EGUIA_UPPERLEFT) = 0;
    // tabHeight -1: the size EGDS_BUTTON_HEIGHT.
    virtual void draw3DTabBody(IGUIElement* element, bool border, bool background, const core::recti& rect,
                               const core::recti* clip = nullptr, s32 tabHeight = -1,
                               EGUI_ALIGNMENT alignment = EGUIA_UPPERLEFT) = 0;
    // The icon's sprite centred on the position.
    virtual void drawIcon(IGUIElement* element, EGUI_DEFAULT_ICON icon, const core::position2di& position,
                          u32 startTime = 0, u32 currentTime = 0, bool loop = false,
                          const core::recti* clip = nullptr) = 0;
    virtual void draw2DRectangle(IGUIElement* element, video::SColor color, const core::recti& pos,
                                 const core::recti* clip = nullptr) = 0;
    virtual EGUI_SKIN_TYPE getType() const { return EGST_UNKNOWN; }
};

} // namespace zorvik::gui
