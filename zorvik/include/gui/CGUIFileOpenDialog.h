// A small movable dialog over the engine file system's working directory: a second choice of a
// directory walks into it (changing the working directory of the whole program), a file is
// chosen by its full name; OK posts EGE_DIALOG_ACCEPTED once a file is chosen, Cancel and the
// close button EGE_DIALOG_CANCELLED, and each of them then removes the dialog.
#pragma once

#include "gui/IGUIFileOpenDialog.h"
#include "zorvikString.h"

namespace zorvik::io {
class IFileSystem;
class IFileList;
} // namespace zorvik::io

namespace zorvik::gui {

class CGUIButton;
class IGUIListBox;
class IGUIStaticText;

class CGUIFileOpenDialog : public IGUIFileOpenDialog {
public:
    static constexpr s32 Width = 350;
    static constexpr s32 Height = 250;
    // The close button's size without a skin (the window's).
    static constexpr s32 FallbackButtonWidth = 15;

    // 350 x 250, centred in the parent.
    CGUIFileOpenDialog(const wchar_t* title, IGUIEnvironment* environment, IGUIElement* parent, s32 id);
    ~CGUIFileOpenDialog() override;

    const wchar_t* getFileName() const override { return FileName.c_str(); }
    bool OnEvent(const SEvent& event) override;
    void draw() override;

    // Not grabbed for the caller.
    CGUIButton* getCloseButton() const { return CloseButton; }
    CGUIButton* getOKButton() const { return OKButton; }
    CGUIButton* getCancelButton() const { return CancelButton; }
    IGUIListBox* getFileBox() const { return FileBox; }
    IGUIStaticText* getFileNameText() const { return FileNameText; }
    bool isDragging() const { return Dragging; }

private:
    void fillListBox();
    // The full name of a listed entry as a wide text.
    core::stringw entryName(s32 index, bool full) const;

    core::position2di DragStart{0, 0};
    core::stringw FileName;
    bool Dragging = false;
    CGUIButton* CloseButton = nullptr;
    CGUIButton* OKButton = nullptr;
    CGUIButton* CancelButton = nullptr;
    IGUIListBox* FileBox = nullptr;
    IGUIStaticText* FileNameText = nullptr;
    io::IFileSystem* FileSystem = nullptr;
    io::IFileList* FileList = nullptr;
};

} // namespace zorvik::gui
