// The GUI's central object, one per engine device: the root of the element tree, the focus and
// hovered elements, tab navigation, tool tips, drawing of the whole tree, the current skin, and
// element creation by type name through registered element factories. It runs on the thread
// that runs the device and takes no locks.
#pragma once

#include "IEventReceiver.h"
#include "IReferenceCounted.h"
#include "gui/IGUISkin.h"
#include "rect.h"

namespace zorvik {
class IOSOperator;
namespace io {
class IAttributes;
class IFileSystem;
struct SAttributeOptions;
} // namespace io
namespace video {
class IVideoDriver;
}
} // namespace zorvik

namespace zorvik::io {
class IReadFile;
class IWriteFile;
class IXMLReader;
class IXMLWriter;
} // namespace zorvik::io

namespace zorvik::video {
class ITexture;
}

namespace zorvik::gui {

class IGUIElement;
class IGUIFont;
class IGUISpriteBank;
class IGUIElementFactory;
class IGUITable;
class IGUITab;
class IGUITabControl;
class CGUIContextMenu;
class IGUIStaticText;
class IGUIButton;
class IGUIScrollBar;
class IGUIImage;
class IGUIInOutFader;
class CGUIWindow;
class CGUIMessageBox;
class CGUIModalScreen;
class CGUICheckBox;
class CGUIComboBox;
class CGUISpinBox;
class CGUIColorSelectDialog;
class IGUIEditBox;
class IGUIListBox;
class IGUIFileOpenDialog;
class IGUIMeshViewer;
class IGUIToolBar;

class IGUIEnvironment : public virtual IReferenceCounted {
public:
    ~IGUIEnvironment() override = default;

    // Re-aligns the tree when the render target's size changed, draws it and post-renders it.
    virtual void drawAll() = 0;
    // The root (or null) removes the focus. False when the element already has the focus or when
    // the old or the new focus element refuses (consumes EGE_FOCUS_LOST or EGE_FOCUSED).
    virtual bool setFocus(IGUIElement* element) = 0;
    virtual IGUIElement* getFocus() const = 0;
    // False only when the element has the focus and refuses to lose it.
    virtual bool removeFocus(IGUIElement* element) = 0;
    virtual bool hasFocus(IGUIElement* element) const = 0;
    virtual video::IVideoDriver* getVideoDriver() const = 0;
    virtual io::IFileSystem* getFileSystem() const = 0;
    virtual IOSOperator* getOSOperator() const = 0;
    // Removes every element below the root and forgets the focus and hovered elements.
    virtual void clear() = 0;
    // The device's entry for events its user receiver did not consume; true when consumed.
    virtual bool postEventFromUser(const SEvent& event) = 0;
    // The receiver of the GUI events that climb to the root (not counted).
    virtual void setUserEventReceiver(IEventReceiver* receiver) = 0;
    virtual IGUISkin* getSkin() const = 0;
    // Grabbed; null is allowed.
    virtual void setSkin(IGUISkin* skin) = 0;
    // A new skin for the driver (the caller owns it); it does not become current.
    virtual IGUISkin* createSkin(EGUI_SKIN_TYPE type) = 0;
    // Depth first from start (null: the root), start itself first.
    virtual IGUIElement* getElementFromId(s32 id, IGUIElement* start = nullptr) const = 0;
    virtual IGUIElement* getElementFromName(const c8* name, IGUIElement* start = nullptr) const = 0;
    virtual IGUIElement* getRootGUIElement() = 0;

    // The element-creation operations: each element is held by its parent only (null parent: the
    // root) and returned without a reference for the caller.
    // Text and tool tip text are set when given.
    virtual IGUIButton* addButton(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                                  const wchar_t* text = nullptr, const wchar_t* toolTipText = nullptr) = 0;
    virtual IGUIScrollBar* addScrollBar(bool horizontal, const core::recti& rectangle, IGUIElement* parent = nullptr,
                                        s32 id = -1) = 0;
    // At the position, the texture's size ((0, 0) without a texture).
    virtual IGUIImage* addImage(video::ITexture* image, core::position2di position, bool useAlphaChannel = true,
                                IGUIElement* parent = nullptr, s32 id = -1, const wchar_t* text = nullptr) = 0;
    virtual IGUIImage* addImage(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                                const wchar_t* text = nullptr) = 0;
    // A label held by its parent only (null parent: the root); null when none can be made.
    virtual IGUIStaticText* addStaticText(const wchar_t* text, const core::recti& rectangle, bool border = false,
                                          bool wordWrap = true, IGUIElement* parent = nullptr, s32 id = -1,
                                          bool fillBackground = false) = 0;
    // Text entry and lists. The list box takes the skin's sprite bank for its icons, else the
    // built-in bitmap font's.
    virtual IGUIEditBox* addEditBox(const wchar_t* text, const core::recti& rectangle, bool border = true,
                                    IGUIElement* parent = nullptr, s32 id = -1) = 0;
    virtual IGUIListBox* addListBox(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                                    bool drawBackground = false) = 0;
    // Without a rectangle it covers the driver's current render target.
    virtual IGUIInOutFader* addInOutFader(const core::recti* rectangle = nullptr, IGUIElement* parent = nullptr,
                                          s32 id = -1) = 0;
    // Tables, tab controls, tabs, context menus and the menu bar.
    virtual IGUITabControl* addTabControl(const core::recti& rectangle, IGUIElement* parent = nullptr,
                                          bool fillBackground = false, bool border = true, s32 id = -1) = 0;
    // A tab outside any tab control (number -1).
    virtual IGUITab* addTab(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1) = 0;
    // Takes the focus and removes itself when it loses it.
    virtual CGUIContextMenu* addContextMenu(const core::recti& rectangle, IGUIElement* parent = nullptr,
                                            s32 id = -1) = 0;
    // A menu bar over the parent's width.
    virtual CGUIContextMenu* addMenu(IGUIElement* parent = nullptr, s32 id = -1) = 0;
    virtual IGUITable* addTable(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                                bool drawBackground = false) = 0;
    // Windows, message boxes, modal screens and check boxes. A modal window or box is made inside
    // a new modal screen on the parent. Without a skin no message box is made (null).
    virtual CGUIWindow* addWindow(const core::recti& rectangle, bool modal = false, const wchar_t* text = nullptr,
                                  IGUIElement* parent = nullptr, s32 id = -1) = 0;
    virtual CGUIModalScreen* addModalScreen(IGUIElement* parent) = 0;
    // flags: bit 0 OK, 1 Cancel, 2 Yes, 3 No.
    virtual CGUIMessageBox* addMessageBox(const wchar_t* caption, const wchar_t* text = nullptr, bool modal = true,
                                          u32 flags = 1, IGUIElement* parent = nullptr, s32 id = -1) = 0;
    virtual CGUICheckBox* addCheckBox(bool checked, const core::recti& rectangle, IGUIElement* parent = nullptr,
                                      s32 id = -1, const wchar_t* text = nullptr) = 0;
    virtual CGUIComboBox* addComboBox(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1) = 0;
    // 350 x 300, centred in the parent; in a new modal screen when modal.
    virtual CGUIColorSelectDialog* addColorSelectDialog(const wchar_t* title = nullptr, bool modal = true,
                                                        IGUIElement* parent = nullptr, s32 id = -1) = 0;
    virtual CGUISpinBox* addSpinBox(const wchar_t* text, const core::recti& rectangle, IGUIElement* parent = nullptr,
                                    s32 id = -1) = 0;

    // File open dialog (350 x 250, centred in the parent; in a new modal screen when modal), mesh
    // viewer (its text set when given) and tool bar (across the parent below its top bars).
    virtual IGUIFileOpenDialog* addFileOpenDialog(const wchar_t* title = nullptr, bool modal = true,
                                                  IGUIElement* parent = nullptr, s32 id = -1) = 0;
    virtual IGUIMeshViewer* addMeshViewer(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                                          const wchar_t* text = nullptr) = 0;
    virtual IGUIToolBar* addToolBar(IGUIElement* parent = nullptr, s32 id = -1) = 0;

    // GUI files. Saving writes start (null: the whole GUI with the skin) and its subtree without
    // sub-elements; false only when the file or the XML writer cannot be made.
    virtual bool saveGUI(const c8* fileName, IGUIElement* start = nullptr) = 0;
    virtual bool saveGUI(io::IWriteFile* file, IGUIElement* start = nullptr) = 0;
    // Loading makes the file's top-level elements under parent (null: the root, and a top-level
    // "zorvik_gui" block then applies the skin); false only when the file cannot be read as XML.
    // Unknown types and tags are logged and skipped.
    virtual bool loadGUI(const c8* fileName, IGUIElement* parent = nullptr) = 0;
    virtual bool loadGUI(io::IReadFile* file, IGUIElement* parent = nullptr) = 0;
    // One element block with its subtree, and the reading of one block from the reader's node.
    virtual void writeGUIElement(io::IXMLWriter* writer, IGUIElement* element) = 0;
    virtual void readGUIElement(io::IXMLReader* reader, IGUIElement* parent) = 0;

    // Entry 0 of the factory list; null while the list is empty.
    virtual IGUIElementFactory* getDefaultGUIElementFactory() const = 0;
    // Grabbed and appended; null is ignored.
    virtual void registerGUIElementFactory(IGUIElementFactory* factory) = 0;
    virtual u32 getRegisteredGUIElementFactoryCount() const = 0;
    virtual IGUIElementFactory* getGUIElementFactory(u32 index) const = 0;
    // The first element a registered factory makes of that type name, in list order.
    virtual IGUIElement* addGUIElement(const c8* typeName, IGUIElement* parent = nullptr) = 0;

    // The environment's own attributes: the skin's type ("Skin") and the skin's attributes.
    virtual void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const = 0;
    virtual void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) = 0;

    // Fonts and sprite banks, each loaded once and kept for the environment's lifetime (the
    // answers are not counted for the caller). Font files are keyed by their lower-cased names.
    // A bitmap font image or an XML font description; null when it cannot be loaded.
    virtual IGUIFont* getFont(const c8* fileName) = 0;
    // The font made at construction from the engine's glyph sheet (the first font loaded when that
    // failed); null without fonts.
    virtual IGUIFont* getBuiltInFont() const = 0;
    // A TrueType font of the pixel size; faces are shared by the fonts of one file.
    virtual IGUIFont* getTrueTypeFont(const c8* fileName, u32 size) = 0;
    virtual IGUIFont* getTrueTypeFont(io::IReadFile* file, u32 size) = 0;
    // Drops the font of that size, and the face when it was the face's last font.
    virtual bool removeTrueTypeFont(const c8* fileName, u32 size) = 0;
    virtual bool removeTrueTypeFont(io::IReadFile* file, u32 size) = 0;
    // False while a font still uses the face.
    virtual bool removeTrueTypeFace(const c8* fileName) = 0;
    virtual bool removeTrueTypeFace(io::IReadFile* file) = 0;
    // The bank added under the lower-cased name; banks are never loaded from files.
    virtual IGUISpriteBank* getSpriteBank(const c8* fileName) = 0;
    // A new empty bank under the name as given; null when the name is taken.
    virtual IGUISpriteBank* addEmptySpriteBank(const c8* name) = 0;

    // GUI events that reached the root go to the user receiver, except the root's own; input
    // events never do.
    virtual bool OnEvent(const SEvent& event) = 0;
    // Shows the tool tip when its time has come and post-renders the root's children.
    virtual void OnPostRender(u32 timeMs) = 0;
};

} // namespace zorvik::gui
