// A window with a word-wrapped message and up to four answer buttons chosen by flags (bit 0 OK,
// 1 Cancel, 2 Yes, 3 No). It centres itself vertically in its parent and grows with the text,
// answers Return, Escape, Y and N, posts the answer to its parent and then removes itself.
#pragma once

#include "gui/CGUIWindow.h"

namespace zorvik::gui {

class IGUIStaticText;

enum EMESSAGE_BOX_FLAG : u32 {
    EMBF_OK = 1,
    EMBF_CANCEL = 2,
    EMBF_YES = 4,
    EMBF_NO = 8
};

class CGUIMessageBox : public CGUIWindow {
public:
    // The box must have a parent: it centres itself in it.
    CGUIMessageBox(IGUIEnvironment* environment, const wchar_t* caption, const wchar_t* text, u32 flags,
                   IGUIElement* parent, s32 id, const core::recti& rectangle);
    ~CGUIMessageBox() override;

    bool OnEvent(const SEvent& event) override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    u32 getFlags() const { return Flags; }
    const core::stringw& getMessageText() const { return MessageText; }
    // Null when the flag is not set.
    CGUIButton* getOkButton() const { return OkButton; }
    CGUIButton* getCancelButton() const { return CancelButton; }
    CGUIButton* getYesButton() const { return YesButton; }
    CGUIButton* getNoButton() const { return NoButton; }
    IGUIStaticText* getMessageStaticText() const { return StaticText; }

private:
    void refreshControls();
    // Posts the answer, then removes the box (which may destroy it).
    void answer(EGUI_EVENT_TYPE answer);

    CGUIButton* OkButton = nullptr;
    CGUIButton* CancelButton = nullptr;
    CGUIButton* YesButton = nullptr;
    CGUIButton* NoButton = nullptr;
    IGUIStaticText* StaticText = nullptr;
    u32 Flags;
    core::stringw MessageText;
    bool KeyPressed = false;
};

} // namespace zorvik::gui
