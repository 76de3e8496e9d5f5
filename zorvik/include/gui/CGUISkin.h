// The skin of the four skin types: the default colours, sizes, texts and icons of its type, and
// panes drawn with the driver's 2D rectangle fills (one colour or four corner colours).
#pragma once

#include "gui/IGUISkin.h"
#include "zorvikString.h"

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::gui {

class CGUISkin : public IGUISkin {
public:
    // The driver is not counted and may be null (then nothing is drawn).
    CGUISkin(EGUI_SKIN_TYPE type, video::IVideoDriver* driver);
    ~CGUISkin() override;

    // Indices outside a table answer colour 0, size 0, text 0 and icon 0; setters ignore them.
    video::SColor getColor(EGUI_DEFAULT_COLOR color) const override;
    void setColor(EGUI_DEFAULT_COLOR which, video::SColor newColor) override;
    s32 getSize(EGUI_DEFAULT_SIZE size) const override;
    const wchar_t* getDefaultText(EGUI_DEFAULT_TEXT text) const override;
    void setDefaultText(EGUI_DEFAULT_TEXT which, const wchar_t* newText) override;
    void setSize(EGUI_DEFAULT_SIZE which, s32 size) override;
    IGUIFont* getFont(EGUI_DEFAULT_FONT which = EGDF_DEFAULT) const override;
    void setFont(IGUIFont* font, EGUI_DEFAULT_FONT which = EGDF_DEFAULT) override;
    IGUISpriteBank* getSpriteBank() const override { return SpriteBank; }
    void setSpriteBank(IGUISpriteBank* bank) override;
    u32 getIcon(EGUI_DEFAULT_ICON icon) const override;
    void setIcon(EGUI_DEFAULT_ICON icon, u32 index) override;

    void draw3DButtonPaneStandard(IGUIElement* element, const core::recti& rect,
                                  const core::recti* clip = nullptr) override;
    void draw3DButtonPanePressed(IGUIElement* element, const core::recti& rect,
                                 const core::recti* clip = nullptr) override;
    void draw3DSunkenPane(IGUIElement* element, video::SColor bgcolor, bool flat, bool fillBackGround,
                          const core::recti& rect, const core::recti* clip = nullptr) override;
    core::recti draw3DWindowBackground(IGUIElement* element, bool drawTitleBar, video::SColor titleBarColor,
                                       const core::recti& rect, const core::recti* clip = nullptr) override;
    void draw3DMenuPane(IGUIElement* element, const core::recti& rect, const core::recti* clip = nullptr) override;
    void draw3DToolBar(IGUIElement* element, const core::recti& rect, const core::recti* clip = nullptr) override;
    void draw3DTabButton(IGUIElement* element, bool active, const core::recti& rect, const core::recti* clip = nullptr,
                         EGUI_ALIGNMENT alignment = EGUIA_UPPERLEFT) override;
    void draw3DTabBody(IGUIElement* element, bool border, bool background, const core::recti& rect,
                       const core::recti* clip = nullptr, s32 tabHeight = -1,
                       EGUI_ALIGNMENT alignment = EGUIA_UPPERLEFT) override;
    // Nothing without a sprite bank or for an icon outside the table.
    void drawIcon(IGUIElement* element, EGUI_DEFAULT_ICON icon, const core::position2di& position, u32 startTime = 0,
                  u32 currentTime = 0, bool loop = false, const core::recti* clip = nullptr) override;
    void draw2DRectangle(IGUIElement* element, video::SColor color, const core::recti& pos,
                         const core::recti* clip = nullptr) override;
    EGUI_SKIN_TYPE getType() const override { return Type; }

    // Colours, then sizes, texts and icons, each under its table's names; fonts, the sprite bank
    // and the type are not written.
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    // Per byte, alpha included: a + (b - a) t, kept within 0..255.
    static video::SColor mix(video::SColor a, video::SColor b, f32 t);
    static video::SColor lighter(video::SColor c, f32 t) { return mix(c, video::SColor(255, 255, 255, 255), t); }

private:
    void fill(video::SColor color, const core::recti& rect, const core::recti* clip);
    // Corners upper-left, lower-left, lower-right, upper-right.
    void fill(const core::recti& rect, video::SColor ul, video::SColor ll, video::SColor lr, video::SColor ur,
              const core::recti* clip);
    // The six one-pixel lines around windows and menus.
    void drawFrameLines(const core::recti& rect, const core::recti* clip);

    video::SColor Colors[EGDC_COUNT];
    s32 Sizes[EGDS_COUNT];
    u32 Icons[EGDI_COUNT];
    IGUIFont* Fonts[EGDF_COUNT] = {};
    IGUISpriteBank* SpriteBank = nullptr;
    core::stringw Texts[EGDT_COUNT];
    video::IVideoDriver* Driver;
    bool UseGradient;
    EGUI_SKIN_TYPE Type;
};

} // namespace zorvik::gui
