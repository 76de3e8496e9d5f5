// An invisible element covering its whole parent that holds modal dialogs: it swallows the
// input that reaches it, keeps the focus inside itself, blinks its children's outlines for
// 300 ms after a click beside them or a refused focus change, and removes itself with its last
// child. It saves no attributes.
#pragma once

#include "gui/IGUIElement.h"

namespace zorvik::gui {

class CGUIModalScreen : public IGUIElement {
public:
    static constexpr u32 BlinkMs = 300;
    static constexpr u32 BlinkPhaseMs = 70;

    CGUIModalScreen(IGUIEnvironment* environment, IGUIElement* parent, s32 id);

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    // Gives the new child the focus.
    void addChild(IGUIElement* child) override;
    // Removes the modal screen itself once no child is left.
    void removeChild(IGUIElement* child) override;
    void draw() override;
    void serializeAttributes(io::IAttributes*, const io::SAttributeOptions* = nullptr) const override {}
    void deserializeAttributes(io::IAttributes*, const io::SAttributeOptions* = nullptr) override {}

    u32 getMouseDownTime() const { return MouseDownTime; }
    // Whether the outlines show at that engine time.
    bool isBlinkOn(u32 now) const;

private:
    bool holds(const IGUIElement* element) const;

    u32 MouseDownTime = 0;
};

} // namespace zorvik::gui
