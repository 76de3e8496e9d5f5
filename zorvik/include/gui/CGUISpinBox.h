// A floating-point value edited as text in an edit box, with an up and a down button at its
// right end. The value exists only as the edit box's text, printed with a format derived from
// the decimal places and held inside a range; button clicks and Enter in the edit box reach the
// parent as EGE_SPIN_BOX_CHANGED.
#pragma once

#include "gui/IGUIElement.h"

namespace zorvik::gui {

class CGUIButton;
class CGUIEditBox;

class CGUISpinBox : public IGUIElement {
public:
    // Without a skin the buttons are this wide and show "-" and "+".
    static constexpr s32 FallbackButtonWidth = 16;
    // The printed value's room, terminator included.
    static constexpr u32 TextBufferSize = 99;
    // Decimal places beyond this print as this many.
    static constexpr s32 MaxPrintedDecimals = 96;

    CGUISpinBox(const wchar_t* text, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                const core::recti& rectangle);
    ~CGUISpinBox() override;

    bool OnEvent(const SEvent& event) override;
    // The text goes to the edit box, is printed again with the format and held inside the range.
    void setText(const wchar_t* text) override;
    const wchar_t* getText() const override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    virtual CGUIEditBox* getEditBox() const { return EditBox; }
    // Printed clamped to the range, so the text never needs more than one correction.
    virtual void setValue(f32 value);
    // The edit box's text read as a number; 0 for no text.
    virtual f32 getValue() const;
    // Stored as given; then the value is held inside it.
    virtual void setRange(f32 min, f32 max);
    virtual f32 getMin() const { return RangeMin; }
    virtual f32 getMax() const { return RangeMax; }
    virtual void setStepSize(f32 step) { StepSize = step; }
    // -1 (and any negative number) prints with "%f", n with "%.nf"; the text is printed again.
    virtual void setDecimalPlaces(s32 places);
    virtual f32 getStepSize() const { return StepSize; }
    // One correction at most: the minimum when the value is below it, else the maximum when above.
    virtual void verifyValueRange();

    CGUIButton* getUpButton() const { return UpButton; }
    CGUIButton* getDownButton() const { return DownButton; }
    const core::stringw& getFormatString() const { return FormatString; }
    s32 getDecimalPlaces() const { return DecimalPlaces; }

private:
    void print(f32 value);

    CGUIEditBox* EditBox = nullptr;
    CGUIButton* UpButton = nullptr;
    CGUIButton* DownButton = nullptr;
    f32 StepSize = 1.f;
    f32 RangeMin;
    f32 RangeMax;
    core::stringw FormatString = L"%f";
    s32 DecimalPlaces = -1;
};

} // namespace zorvik::gui
