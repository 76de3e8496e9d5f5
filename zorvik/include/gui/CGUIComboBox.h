// A one-line field showing the selected entry of a list of texts, with a drop-down button. The
// button, a click on the field, return or space open a list box of at most five rows below the
// field (outside the field's clipping); the cursor keys and the wheel change the selection
// without it. Changes made by the user reach the parent as EGE_COMBO_BOX_CHANGED.
#pragma once

#include "gui/IGUIElement.h"

#include <vector>

namespace zorvik::gui {

class CGUIButton;
class CGUIListBox;
class IGUIStaticText;

class CGUIComboBox : public IGUIElement {
public:
    // The open list shows at most this many rows.
    static constexpr u32 MaxListRows = 5;

    CGUIComboBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle);

    bool OnEvent(const SEvent& event) override;
    void draw() override;
    // The selected entry's text; null when nothing is selected.
    const wchar_t* getText() const override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    virtual u32 getItemCount() const { return static_cast<u32>(Items.size()); }
    // Null when out of range.
    virtual const wchar_t* getItem(u32 index) const;
    // Selects the new entry (silently) when nothing was selected.
    virtual u32 addItem(const wchar_t* text);
    // Out of range does nothing; the selection index is not moved for an earlier entry.
    virtual void removeItem(u32 index);
    virtual void clear();
    virtual s32 getSelected() const { return Selected; }
    // -1 up to the number of entries - 1, otherwise nothing; posts nothing.
    virtual void setSelected(s32 index);
    virtual void setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical);

    CGUIButton* getListButton() const { return ListButton; }
    IGUIStaticText* getSelectedText() const { return SelectedText; }
    // The open drop-down list, or null.
    CGUIListBox* getListBox() const { return ListBox; }

private:
    void openCloseMenu();
    // Clamps the selection after a user change and reports a change.
    void sendSelectionChangedEvent(s32 old);

    CGUIButton* ListButton = nullptr;
    IGUIStaticText* SelectedText = nullptr;
    CGUIListBox* ListBox = nullptr;
    std::vector<core::stringw> Items;
    s32 Selected = -1;
    bool HasFocus = false;
    IGUIElement* LastFocus = nullptr;
    EGUI_ALIGNMENT HAlign = EGUIA_UPPERLEFT;
    EGUI_ALIGNMENT VAlign = EGUIA_CENTER;
};

} // namespace zorvik::gui
