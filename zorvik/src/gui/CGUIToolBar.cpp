#include "gui/CGUIToolBar.h"

#include "GUIDialogParts.h"
#include "gui/CGUIButton.h"
#include "gui/IGUISkin.h"
#include "video/ITexture.h"

namespace zorvik::gui {

CGUIToolBar::CGUIToolBar(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
    : IGUIToolBar(EGUIET_TOOL_BAR, environment, parent, id, rectangle) {
    s32 width = 100;
    s32 y = 0;
    if (parent) {
        width = parent->getAbsolutePosition().getWidth();
        for (const IGUIElement* child : parent->getChildren()) {
            if (child == this) continue;
            const core::recti& r = child->getAbsolutePosition();
            if (r.UpperLeftCorner.X == 0 && r.LowerRightCorner.X == width && r.UpperLeftCorner.Y <= y)
                y = r.LowerRightCorner.Y;
        }
    }
    const s32 height = dialog::skinSize(environment, EGDS_MENU_HEIGHT, FallbackHeight);
    setRelativePosition(core::recti(0, y, width, dialog::coord(s64(y) + height)));
}

void CGUIToolBar::updateAbsolutePosition() {
    if (Parent) {
        DesiredRect.UpperLeftCorner.X = 0;
        DesiredRect.LowerRightCorner.X = Parent->getAbsolutePosition().getWidth();
    }
    IGUIElement::updateAbsolutePosition();
}

IGUIButton* CGUIToolBar::addButton(s32 id, const wchar_t* text, const wchar_t* toolTipText, video::ITexture* image,
                                   video::ITexture* pressedImage, bool isPushButton, bool useAlphaChannel) {
    ButtonX = dialog::coord(s64(ButtonX) + 3);
    const s32 x = ButtonX;
    core::recti rect(x, 2, 0, 0);
    if (image) {
        const s64 w = image->getWidth();
        const s64 h = image->getHeight();
        rect = core::recti(x, 2, dialog::coord(x + w + 8), dialog::coord(h + 8));
        ButtonX = rect.LowerRightCorner.X;
    } else {
        ButtonX = 0;
    }
    auto* button = new CGUIButton(Environment, this, id, rect);
    button->drop();
    if (text) button->setText(text);
    if (toolTipText) button->setToolTipText(toolTipText);
    if (image) button->setImage(image);
    if (pressedImage) button->setPressedImage(pressedImage);
    if (isPushButton) button->setIsPushButton(true);
    if (useAlphaChannel) button->setUseAlphaChannel(true);
    return button;
}

bool CGUIToolBar::OnEvent(const SEvent& event) {
    if (isEnabled() && event.EventType == EET_MOUSE_INPUT_EVENT &&
        event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN &&
        event.MouseInput.X >= ClipRect.UpperLeftCorner.X && event.MouseInput.X <= ClipRect.LowerRightCorner.X &&
        event.MouseInput.Y >= ClipRect.UpperLeftCorner.Y && event.MouseInput.Y <= ClipRect.LowerRightCorner.Y)
        return true;
    return IGUIElement::OnEvent(event);
}

void CGUIToolBar::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment->getSkin();
    if (!skin) return;
    skin->draw3DToolBar(this, AbsoluteRect, &ClipRect);
    IGUIElement::draw();
}

} // namespace zorvik::gui
