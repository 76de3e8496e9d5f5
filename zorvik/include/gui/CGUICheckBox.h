// A square box with a caption to its right that toggles when clicked or when return or space is
// pressed and released on it; each toggle reaches the parent as EGE_CHECK_BOX_CHANGED.
#pragma once

#include "gui/IGUIElement.h"

namespace zorvik::gui {

class CGUICheckBox : public IGUIElement {
public:
    // A tab stop numbered after the other stops of its tab group.
    CGUICheckBox(bool checked, IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle);

    bool OnEvent(const SEvent& event) override;
    void draw() override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    // Posts nothing.
    virtual void setChecked(bool checked) { Checked = checked; }
    virtual bool isChecked() const { return Checked; }

    bool isPressed() const { return Pressed; }
    // Engine time of the last left-button press (the check mark's animation start).
    u32 getCheckTime() const { return CheckTime; }
    // The square as drawn: CheckBoxWidth wide, at the left, centred vertically.
    core::recti getBoxRect() const;

private:
    void toggle();

    bool Pressed = false;
    bool Checked;
    u32 CheckTime = 0;
};

} // namespace zorvik::gui
