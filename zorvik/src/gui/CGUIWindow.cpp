#include "gui/CGUIWindow.h"

#include "GUIDialogParts.h"

#include <limits>

namespace zorvik::gui {

CGUIWindow::CGUIWindow(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
    : IGUIElement(EGUIET_WINDOW, environment, parent, id, rectangle) {
    const s32 b = dialog::skinSize(environment, EGDS_WINDOW_BUTTON_WIDTH, FallbackButtonWidth);
    const s32 x0 = dialog::coord(s64(RelativeRect.getWidth()) - b - 4);
    auto at = [&](s64 left) { return core::recti(dialog::coord(left), 3, dialog::coord(left + b), dialog::coord(3 + s64(b))); };

    CloseButton = dialog::addTitleButton(environment, this, at(x0),
                                         dialog::skinText(environment, EGDT_WINDOW_CLOSE, L"Close"), EGDI_WINDOW_CLOSE);
    RestoreButton = dialog::addTitleButton(environment, this, at(s64(x0) - b - 2),
                                           dialog::skinText(environment, EGDT_WINDOW_RESTORE, L"Restore"),
                                           EGDI_WINDOW_RESTORE);
    RestoreButton->setVisible(false);
    MinButton = dialog::addTitleButton(environment, this, at(s64(x0) - 2 * s64(b) - 4),
                                       dialog::skinText(environment, EGDT_WINDOW_MINIMIZE, L"Minimize"),
                                       EGDI_WINDOW_MINIMIZE);
    MinButton->setVisible(false);
    MinButton->grab();
    RestoreButton->grab();
    CloseButton->grab();

    setTabGroup(true);
    setTabStop(true);
    TabOrder = 0;
    IGUIElement* top = this;
    while (top->getParent()) top = top->getParent();
    IGUIElement* first = nullptr;
    IGUIElement* closest = nullptr;
    top->searchTabOrder(-1, true, true, first, closest, true);
    if (first)
        TabOrder = first->getTabOrder() < std::numeric_limits<s32>::max() ? first->getTabOrder() + 1 : first->getTabOrder();
}

CGUIWindow::~CGUIWindow() {
    if (MinButton) MinButton->drop();
    if (RestoreButton) RestoreButton->drop();
    if (CloseButton) CloseButton->drop();
}

void CGUIWindow::releaseTitleButtons(bool restore, bool minimize) {
    if (restore && RestoreButton) {
        RestoreButton->remove();
        RestoreButton->drop();
        RestoreButton = nullptr;
    }
    if (minimize && MinButton) {
        MinButton->remove();
        MinButton->drop();
        MinButton = nullptr;
    }
}

bool CGUIWindow::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);
    switch (event.EventType) {
    case EET_GUI_EVENT:
        switch (event.GUIEvent.EventType) {
        case EGE_FOCUS_LOST: Dragging = false; break;
        case EGE_FOCUSED:
            if (Parent && dialog::isWithin(event.GUIEvent.Caller, this)) Parent->bringToFront(this);
            break;
        case EGE_BUTTON_CLICKED:
            if (event.GUIEvent.Caller == CloseButton) {
                if (!dialog::postToParent(this, EGE_CLOSED)) remove();
                return true;
            }
            break;
        default: break;
        }
        break;
    case EET_MOUSE_INPUT_EVENT:
        switch (dialog::stepDrag(this, event.MouseInput, DragStart, Dragging)) {
        case dialog::EDragStep::Ignored: break;
        case dialog::EDragStep::Started:
            if (Parent) Parent->bringToFront(this);
            return true;
        case dialog::EDragStep::Ended:
        case dialog::EDragStep::Moved: return true;
        }
        break;
    default: break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIWindow::draw() {
    if (!Visible) return;
    if (IGUISkin* skin = Environment->getSkin())
        dialog::drawWindowPane(skin, this, Text, AbsoluteRect, ClipRect, skin->getSize(EGDS_TEXT_DISTANCE_X),
                               skin->getSize(EGDS_TEXT_DISTANCE_Y), s64(skin->getSize(EGDS_WINDOW_BUTTON_WIDTH)) - 5);
    IGUIElement::draw();
}

} // namespace zorvik::gui
