// A tool bar spans its parent's width below the full-width bars already at the parent's top;
// presses on the bar between its buttons are swallowed.
#pragma once

#include "gui/IGUIToolBar.h"

namespace zorvik::gui {

class CGUIToolBar : public IGUIToolBar {
public:
    // The height without a skin (the window's button size).
    static constexpr s32 FallbackHeight = 15;

    // The rectangle is replaced by the bar's own placement.
    CGUIToolBar(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle);

    IGUIButton* addButton(s32 id = -1, const wchar_t* text = nullptr, const wchar_t* toolTipText = nullptr,
                          video::ITexture* image = nullptr, video::ITexture* pressedImage = nullptr,
                          bool isPushButton = false, bool useAlphaChannel = false) override;
    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;

    s32 getButtonX() const { return ButtonX; }

private:
    s32 ButtonX = 5;
};

} // namespace zorvik::gui
