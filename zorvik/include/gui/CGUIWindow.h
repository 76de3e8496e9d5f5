// A movable panel with a title bar, a caption and close, restore and minimise buttons (only the
// close button is shown). Dragging with the left button moves it inside its parent; the close
// button removes it unless the parent answers EGE_CLOSED with true.
#pragma once

#include "gui/IGUIElement.h"

namespace zorvik::gui {

class CGUIButton;

class CGUIWindow : public IGUIElement {
public:
    // Without a skin the buttons are 15 wide and carry English tool tips.
    static constexpr s32 FallbackButtonWidth = 15;

    CGUIWindow(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle);
    ~CGUIWindow() override;

    bool OnEvent(const SEvent& event) override;
    void draw() override;

    // Not grabbed for the caller.
    virtual CGUIButton* getCloseButton() const { return CloseButton; }
    virtual CGUIButton* getMinimizeButton() const { return MinButton; }
    virtual CGUIButton* getRestoreButton() const { return RestoreButton; }

    bool isDragging() const { return Dragging; }

protected:
    // Forgets a title-bar button the derived class took out of the tree.
    void releaseTitleButtons(bool restore, bool minimize);

private:
    core::position2di DragStart;
    bool Dragging = false;
    CGUIButton* CloseButton = nullptr;
    CGUIButton* MinButton = nullptr;
    CGUIButton* RestoreButton = nullptr;
};

} // namespace zorvik::gui
