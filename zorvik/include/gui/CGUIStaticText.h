// The label: text in its rectangle, optionally word-wrapped into lines that fit the width.
#pragma once

#include "gui/IGUIStaticText.h"

#include <vector>

namespace zorvik::gui {

class CGUIStaticText : public IGUIStaticText {
public:
    // Background colour 0x65D2D2D2, or the skin's "3DFace" when the environment has a skin.
    CGUIStaticText(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                   const core::recti& rectangle, bool background = false);
    ~CGUIStaticText() override;

    void draw() override;
    void updateAbsolutePosition() override;
    void setText(const wchar_t* text) override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    void setOverrideFont(IGUIFont* font = nullptr) override;
    IGUIFont* getOverrideFont() const override { return OverrideFont; }
    void setOverrideColor(video::SColor color) override;
    const video::SColor& getOverrideColor() const override { return OverrideColor; }
    void enableOverrideColor(bool enable) override { OverrideColorEnabled = enable; }
    bool isOverrideColorEnabled() const override { return OverrideColorEnabled; }
    void setBackgroundColor(video::SColor color) override;
    void setDrawBackground(bool draw) override { Background = draw; }
    void setDrawBorder(bool draw) override { Border = draw; }
    void setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) override;
    void setWordWrap(bool enable) override;
    bool isWordWrapEnabled() const override { return WordWrap; }
    // One line height per wrapped line (one line without wrapping); 0 without a skin or font.
    s32 getTextHeight() const override;
    s32 getTextWidth() const override;

    bool isDrawingBorder() const { return Border; }
    bool isDrawingBackground() const { return Background; }
    const video::SColor& getBackgroundColor() const { return BGColor; }
    EGUI_ALIGNMENT getHorizontalAlignment() const { return HAlign; }
    EGUI_ALIGNMENT getVerticalAlignment() const { return VAlign; }
    // The lines of the last wrapping (stale while wrapping is off).
    const std::vector<core::stringw>& getBrokenText() const { return BrokenText; }

private:
    // The override font, else the skin's default font; null without either.
    IGUIFont* activeFont() const;
    s32 lineHeight(IGUIFont* font) const;
    void breakText();

    std::vector<core::stringw> BrokenText;
    bool Border;
    EGUI_ALIGNMENT HAlign = EGUIA_UPPERLEFT;
    EGUI_ALIGNMENT VAlign = EGUIA_UPPERLEFT;
    bool OverrideColorEnabled = false;
    bool WordWrap = false;
    bool Background;
    video::SColor OverrideColor{255, 255, 255, 101};
    video::SColor BGColor{210, 210, 210, 101};
    IGUIFont* OverrideFont = nullptr;
    // Not grabbed: only compared with the font in use.
    IGUIFont* LastBreakFont = nullptr;
};

} // namespace zorvik::gui
