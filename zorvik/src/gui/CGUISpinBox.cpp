/*
 * Combines an edit box with an up and a down button into a numeric field. The number has no member
 * of its own: it lives as text in the edit box, getValue parses it and print writes it back.
 * Changes to the value, range or number format end in a range check against that text, and clicks
 * or Enter are reported to the parent as EGE_SPIN_BOX_CHANGED.
 */
#include "gui/CGUISpinBox.h"

#include "GUIDialogParts.h"
#include "IAttributes.h"
#include "gui/CGUIEditBox.h"
#include "zorvikConvert.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace zorvik::gui {

// The starting range covers all finite floats; it needs lowest(), since min() is the smallest
// positive normal value. The environment must not be null, but its skin may be.
CGUISpinBox::CGUISpinBox(const wchar_t* text, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                         const core::recti& rectangle)
    : IGUIElement(EGUIET_SPIN_BOX, environment, parent, id, rectangle), RangeMin(std::numeric_limits<f32>::lowest()),
      RangeMax(std::numeric_limits<f32>::max()) {
    const s64 w = RelativeRect.getWidth();
    const s64 h = RelativeRect.getHeight();
    IGUISkin* skin = environment->getSkin();
    const s64 b = skin ? dialog::coord(skin->getSize(EGDS_SCROLLBAR_SIZE)) : FallbackButtonWidth;
    using dialog::coord;

    // For a width of 100, a height of 20 and a button width of 14, the down button gets (86,11) to
    // (100,20), the up button (86,0) to (100,10) and the edit box (0,0) to (85,20), leaving a
    // one-pixel gap between them.
    DownButton = static_cast<CGUIButton*>(
        environment->addButton(core::recti(coord(w - b), coord(h / 2 + 1), coord(w), coord(h)), this, -1));
    // The extra reference keeps the stored pointer valid until the destructor drops it, even if
    // the child is removed from the element tree earlier. The other two children are held the same
    // way.
    DownButton->grab();
    DownButton->setSubElement(true);
    DownButton->setTabStop(false);
    DownButton->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_CENTER, EGUIA_LOWERRIGHT);

    UpButton = static_cast<CGUIButton*>(
        environment->addButton(core::recti(coord(w - b), 0, coord(w), coord(h / 2)), this, -1));
    UpButton->grab();
    UpButton->setSubElement(true);
    UpButton->setTabStop(false);
    UpButton->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_CENTER);

    if (skin && skin->getSpriteBank()) {
        dialog::setSkinSprites(environment, DownButton, EGDI_SMALL_CURSOR_DOWN);
        dialog::setSkinSprites(environment, UpButton, EGDI_SMALL_CURSOR_UP);
    } else {
        DownButton->setText(L"-");
        UpButton->setText(L"+");
    }

    EditBox = static_cast<CGUIEditBox*>(
        environment->addEditBox(text, core::recti(0, 0, coord(w - b - 1), coord(h)), true, this, -1));
    EditBox->grab();
    EditBox->setSubElement(true);
    EditBox->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
}

CGUISpinBox::~CGUISpinBox() {
    if (EditBox) EditBox->drop();
    if (UpButton) UpButton->drop();
    if (DownButton) DownButton->drop();
}

// Formatting decides what is remembered: with two decimals 1.239 is stored as "1.24", and getValue
// then returns 1.24.
void CGUISpinBox::print(f32 value) {
    // The format holds digits, '%', '.' and 'f' only.
    core::stringc format;
    for (wchar_t c : FormatString) format.push_back(static_cast<char>(c));
    char buffer[TextBufferSize];
    std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<double>(value));
    core::stringw text;
    for (const char* p = buffer; *p; ++p) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    EditBox->setText(text.c_str());
}

void CGUISpinBox::setValue(f32 value) {
    // Clamped in the order the range check uses, so a minimum above the maximum also ends.
    if (value < RangeMin) value = RangeMin;
    else if (value > RangeMax) value = RangeMax;
    print(value);
    verifyValueRange();
}

f32 CGUISpinBox::getValue() const {
    const wchar_t* text = EditBox->getText();
    if (!text || !*text) return 0.f;
    core::stringc narrow;
    // Characters outside ASCII become '?', so the parser sees one byte per character.
    for (const wchar_t* p = text; *p; ++p) narrow.push_back(*p > 0 && *p < 128 ? static_cast<char>(*p) : '?');
    f32 value = 0.f;
    core::parseFloat(narrow.c_str(), value);
    return value;
}

// Rewrites the text only when the value is out of range, so a valid entry keeps the form in which
// it was typed.
void CGUISpinBox::verifyValueRange() {
    const f32 v = getValue();
    if (v < RangeMin) print(RangeMin);
    else if (v > RangeMax) print(RangeMax);
}

void CGUISpinBox::setRange(f32 min, f32 max) {
    RangeMin = min;
    RangeMax = max;
    verifyValueRange();
}

void CGUISpinBox::setDecimalPlaces(s32 places) {
    DecimalPlaces = places;
    if (places < 0) {
        FormatString = L"%f";
    } else {
        FormatString = L"%.";
        // More digits than the text can hold would only be cut off (and a huge precision makes
        // printing itself slow).
        FormatString += core::int2stringw(std::min<s32>(places, MaxPrintedDecimals));
        FormatString += L"f";
    }
    // Reprints the value in the new format, and digits dropped here are gone: 2.345 cut to one
    // decimal and then set back to three shows 2.300.
    setValue(getValue());
}

void CGUISpinBox::setText(const wchar_t* text) {
    EditBox->setText(text);
    setValue(getValue());
    verifyValueRange();
}

const wchar_t* CGUISpinBox::getText() const { return EditBox->getText(); }

bool CGUISpinBox::OnEvent(const SEvent& event) {
    if (isEnabled() && event.EventType == EET_GUI_EVENT) {
        const IGUIElement* caller = event.GUIEvent.Caller;
        bool changed = false;
        if (event.GUIEvent.EventType == EGE_BUTTON_CLICKED && (caller == UpButton || caller == DownButton)) {
            setValue(caller == UpButton ? getValue() + StepSize : getValue() - StepSize);
            changed = true;
        } else if (event.GUIEvent.EventType == EGE_EDIT_BOX_ENTER && caller == EditBox) {
            verifyValueRange();
            changed = true;
        }
        // The parent is told after every handled click or Enter, even if clamping left the value
        // as it was.
        if (changed) {
            dialog::postToParent(this, EGE_SPIN_BOX_CHANGED);
            return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUISpinBox::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    IGUIElement::serializeAttributes(out, options);
    if (!out) return;
    out->addFloat("Min", RangeMin);
    out->addFloat("Max", RangeMax);
    out->addFloat("Step", StepSize);
    out->addInt("DecimalPlaces", DecimalPlaces);
}

void CGUISpinBox::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    IGUIElement::deserializeAttributes(in, options);
    if (!in) return;
    setRange(in->getFloat("Min"), in->getFloat("Max"));
    setStepSize(in->getFloat("Step"));
    // Comes last so that the reprint it triggers is clamped to the range loaded above.
    setDecimalPlaces(in->getInt("DecimalPlaces"));
}

} // namespace zorvik::gui
