// A strip across its parent holding a row of image buttons.
#pragma once

#include "gui/IGUIElement.h"

namespace zorvik::video {
class ITexture;
}

namespace zorvik::gui {

class IGUIButton;

class IGUIToolBar : public IGUIElement {
public:
    using IGUIElement::IGUIElement;

    // A button right of the last one; each setting is applied only when given. Held by the bar.
    virtual IGUIButton* addButton(s32 id = -1, const wchar_t* text = nullptr, const wchar_t* toolTipText = nullptr,
                                  video::ITexture* image = nullptr, video::ITexture* pressedImage = nullptr,
                                  bool isPushButton = false, bool useAlphaChannel = false) = 0;
};

} // namespace zorvik::gui
