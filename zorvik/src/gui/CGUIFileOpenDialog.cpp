/*
 * Lets the user browse the file system's working directory and pick a file, reporting the outcome
 * to the parent as an accepted or cancelled event. The constructor builds the child elements and
 * fills the list box from a file list; OnEvent then turns clicks and selections into a chosen
 * FileName or a change of directory followed by a refill. List box rows and file list entries
 * share their indices, so the two must be replaced together. Child elements, file system and file
 * list are reference counted and held until the destructor, apart from the file list, which each
 * refill replaces.
 */
#include "gui/CGUIFileOpenDialog.h"

#include "GUIDialogParts.h"
#include "IFileSystem.h"
#include "gui/CGUIButton.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUIStaticText.h"

namespace zorvik::gui {

namespace {

// Without a parent the area is empty, so the dialog is centred on the origin and its upper left
// corner has negative coordinates.
core::recti centredIn(const IGUIElement* parent) {
    const core::recti a = parent ? parent->getAbsolutePosition() : core::recti(0, 0, 0, 0);
    const s32 x = dialog::coord((s64(a.getWidth()) - CGUIFileOpenDialog::Width) / 2);
    const s32 y = dialog::coord((s64(a.getHeight()) - CGUIFileOpenDialog::Height) / 2);
    return core::recti(x, y, x + CGUIFileOpenDialog::Width, y + CGUIFileOpenDialog::Height);
}

} // namespace

CGUIFileOpenDialog::CGUIFileOpenDialog(const wchar_t* title, IGUIEnvironment* environment, IGUIElement* parent,
                                       s32 id)
    : IGUIFileOpenDialog(EGUIET_FILE_OPEN_DIALOG, environment, parent, id, centredIn(parent)) {
    Text = title ? title : L"";
    const s32 size = dialog::skinSize(environment, EGDS_WINDOW_BUTTON_WIDTH, FallbackButtonWidth);
    const s32 w = RelativeRect.getWidth();

    // A square button, 4 pixels from the right edge and 3 from the top. With a dialog width of 350
    // and a button size of 15 it spans 331 to 346 across and 3 to 18 down.
    CloseButton = dialog::addTitleButton(environment, this, core::recti(w - size - 4, 3, w - 4, size + 3),
                                         dialog::skinText(environment, EGDT_WINDOW_CLOSE, L"Close"), EGDI_WINDOW_CLOSE);
    // This extra reference keeps the member pointer valid even if the child is removed from the
    // dialog; the destructor gives it back.
    CloseButton->grab();

    auto addButton = [&](const core::recti& r, const wchar_t* text) {
        auto* button = static_cast<CGUIButton*>(environment->addButton(r, this, -1, text));
        // Marks the button as part of the dialog, so that saving the GUI leaves it out and the
        // constructor alone creates it.
        button->setSubElement(true);
        button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
        button->grab();
        return button;
    };
    OKButton = addButton(core::recti(w - 80, 30, w - 10, 50), dialog::skinText(environment, EGDT_MSG_BOX_OK, L"OK"));
    CancelButton = addButton(core::recti(w - 80, 55, w - 10, 75),
                             dialog::skinText(environment, EGDT_MSG_BOX_CANCEL, L"Cancel"));

    FileBox = environment->addListBox(core::recti(10, 55, w - 90, 230), this, -1, true);
    FileBox->setSubElement(true);
    // Tied to opposite edges both ways, the list grows with the dialog, while the buttons keep
    // their size and follow the right edge.
    FileBox->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    FileBox->grab();

    FileNameText = environment->addStaticText(nullptr, core::recti(10, 30, w - 90, 50), true, false, this);
    FileNameText->setSubElement(true);
    FileNameText->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    FileNameText->grab();

    FileSystem = environment->getFileSystem();
    if (FileSystem) FileSystem->grab();
    setTabGroup(true);
    // Must come last: it needs the list box, the name text and the file system, and returns
    // without listing anything if the file system is not set yet.
    fillListBox();
}

CGUIFileOpenDialog::~CGUIFileOpenDialog() {
    if (CloseButton) CloseButton->drop();
    if (OKButton) OKButton->drop();
    if (CancelButton) CancelButton->drop();
    if (FileBox) FileBox->drop();
    if (FileNameText) FileNameText->drop();
    if (FileSystem) FileSystem->drop();
    if (FileList) FileList->drop();
}

// FileList must be set and the index in range. The loop in fillListBox and the haveEntry test in
// OnEvent see to that.
core::stringw CGUIFileOpenDialog::entryName(s32 index, bool full) const {
    const char* name = full ? FileList->getFullFileName(index) : FileList->getFileName(index);
    return core::stringc2stringw(name ? name : "");
}

void CGUIFileOpenDialog::fillListBox() {
    IGUISkin* skin = Environment->getSkin();
    if (!FileSystem || !FileBox || !skin) return;
    if (FileList) FileList->drop();
    // Cleared so that, if no new list can be created, OnEvent finds no entry instead of using the
    // dropped list.
    FileList = nullptr;
    FileBox->clear();
    FileList = FileSystem->createFileList();
    if (FileList) {
        const s32 fileIcon = static_cast<s32>(skin->getIcon(EGDI_FILE));
        const s32 directoryIcon = static_cast<s32>(skin->getIcon(EGDI_DIRECTORY));
        // One row per entry, in list order. OnEvent uses the selected row directly as an index
        // into FileList, so skipping or sorting rows here would make it pick the wrong file.
        for (s32 i = 0; i < FileList->getFileCount(); ++i)
            FileBox->addItem(entryName(i, false).c_str(), FileList->isDirectory(i) ? directoryIcon : fileIcon);
    }
    if (FileNameText) {
        const char* dir = FileSystem->getWorkingDirectory();
        FileNameText->setText(core::stringc2stringw(dir ? dir : "").c_str());
    }
}

bool CGUIFileOpenDialog::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);
    switch (event.EventType) {
    case EET_GUI_EVENT: {
        const IGUIElement* caller = event.GUIEvent.Caller;
        const s32 selected = FileBox ? FileBox->getSelected() : -1;
        // Guards each later use of the selection: nothing selected gives -1, and the list may be
        // missing after a failed refill.
        const bool haveEntry = FileList && FileSystem && selected >= 0 && selected < FileList->getFileCount();
        switch (event.GUIEvent.EventType) {
        case EGE_FOCUS_LOST: Dragging = false; break;
        case EGE_BUTTON_CLICKED:
            if (caller == CloseButton || caller == CancelButton) {
                // The handler of the posted event, or remove itself, may release the last other
                // reference. Holding one until drop keeps the dialog alive to the end of this
                // branch.
                grab();
                // Posted before remove, while the dialog still has a parent to receive it.
                dialog::postToParent(this, EGE_DIALOG_CANCELLED);
                remove();
                drop();
                return true;
            }
            if (caller == OKButton) {
                // With no file chosen, OK does not close the dialog; the event just goes on to the
                // base class.
                if (FileName.empty()) break;
                grab();
                dialog::postToParent(this, EGE_DIALOG_ACCEPTED);
                remove();
                drop();
                return true;
            }
            break;
        case EGE_LIST_BOX_CHANGED:
            // Selecting a directory clears the name, so a file chosen earlier cannot be accepted
            // by mistake while a directory is highlighted.
            if (haveEntry) FileName = FileList->isDirectory(selected) ? core::stringw() : entryName(selected, true);
            break;
        case EGE_LIST_BOX_SELECTED_AGAIN:
            if (!haveEntry) break;
            if (!FileList->isDirectory(selected)) {
                // Choosing a file a second time only sets the name; the dialog stays open until OK
                // is clicked.
                FileName = entryName(selected, true);
                return true;
            }
            {
                // The listing goes away while refilling: keep the name.
                const core::stringc dir = FileList->getFileName(selected);
                // This changes the working directory of the shared file system, so other users of
                // it see the new directory too, even if the dialog is cancelled later.
                FileSystem->changeWorkingDirectoryTo(dir.c_str());
            }
            // Must follow the directory change, since the new list and the path shown above it
            // both come from the current working directory.
            fillListBox();
            FileName = L"";
            break;
        default: break;
        }
        break;
    }
    case EET_MOUSE_INPUT_EVENT:
        // Wheel events reaching the dialog scroll the list, even when the pointer is not over it.
        if (event.MouseInput.Event == EMIE_MOUSE_WHEEL) return FileBox ? FileBox->OnEvent(event) : false;
        switch (dialog::stepDrag(this, event.MouseInput, DragStart, Dragging)) {
        case dialog::EDragStep::Ignored: break;
        // Taking the focus ties the drag to it: when the focus is lost, the branch above clears
        // Dragging.
        case dialog::EDragStep::Started: Environment->setFocus(this); return true;
        case dialog::EDragStep::Ended:
        case dialog::EDragStep::Moved: return true;
        }
        break;
    default: break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIFileOpenDialog::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment->getSkin();
    if (!skin) return;
    dialog::drawWindowPane(skin, this, Text, AbsoluteRect, ClipRect, 2, 0,
                           s64(skin->getSize(EGDS_WINDOW_BUTTON_WIDTH)) + 5);
    // The children are drawn after the pane, which would otherwise cover them.
    IGUIElement::draw();
}

} // namespace zorvik::gui
