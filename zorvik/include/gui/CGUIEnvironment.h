// The GUI environment every engine device makes through the engine object factory. It embeds
// its root element, which code counting element references never grabs or drops.
#pragma once

#include "gui/IGUIElement.h"
#include "gui/IGUIEnvironment.h"

#include <vector>

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::gui {

class CGUIFont;
class CGUITTFace;
class CGUITTFont;

class CGUIEnvironment : public IGUIEnvironment {
public:
    // Hover time before a tool tip shows, and what a change of the hovered element adds to the
    // tool tip clock while a tip was shown or shortly after.
    static constexpr u32 ToolTipLaunchTime = 1000;
    static constexpr u32 ToolTipRelaunchTime = 500;

    // Grabs what is given (each may be null); the root covers the driver's current render target.
    CGUIEnvironment(io::IFileSystem* fileSystem, video::IVideoDriver* driver, IOSOperator* op);
    ~CGUIEnvironment() override;

    void drawAll() override;
    bool setFocus(IGUIElement* element) override;
    IGUIElement* getFocus() const override { return Focus; }
    bool removeFocus(IGUIElement* element) override;
    bool hasFocus(IGUIElement* element) const override { return element == Focus; }
    video::IVideoDriver* getVideoDriver() const override { return Driver; }
    io::IFileSystem* getFileSystem() const override { return FileSystem; }
    IOSOperator* getOSOperator() const override { return Operator; }
    void clear() override;
    bool postEventFromUser(const SEvent& event) override;
    void setUserEventReceiver(IEventReceiver* receiver) override { UserReceiver = receiver; }
    IGUISkin* getSkin() const override { return CurrentSkin; }
    void setSkin(IGUISkin* skin) override;
    IGUISkin* createSkin(EGUI_SKIN_TYPE type) override;
    IGUIElement* getElementFromId(s32 id, IGUIElement* start = nullptr) const override;
    IGUIElement* getElementFromName(const c8* name, IGUIElement* start = nullptr) const override;
    IGUIElement* getRootGUIElement() override { return &Root; }

    IGUIButton* addButton(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                          const wchar_t* text = nullptr, const wchar_t* toolTipText = nullptr) override;
    IGUIScrollBar* addScrollBar(bool horizontal, const core::recti& rectangle, IGUIElement* parent = nullptr,
                                s32 id = -1) override;
    IGUIImage* addImage(video::ITexture* image, core::position2di position, bool useAlphaChannel = true,
                        IGUIElement* parent = nullptr, s32 id = -1, const wchar_t* text = nullptr) override;
    IGUIImage* addImage(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                        const wchar_t* text = nullptr) override;
    IGUIStaticText* addStaticText(const wchar_t* text, const core::recti& rectangle, bool border = false,
                                  bool wordWrap = true, IGUIElement* parent = nullptr, s32 id = -1,
                                  bool fillBackground = false) override;
    IGUIEditBox* addEditBox(const wchar_t* text, const core::recti& rectangle, bool border = true,
                            IGUIElement* parent = nullptr, s32 id = -1) override;
    IGUIListBox* addListBox(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                            bool drawBackground = false) override;
    IGUIInOutFader* addInOutFader(const core::recti* rectangle = nullptr, IGUIElement* parent = nullptr,
                                  s32 id = -1) override;
    IGUITabControl* addTabControl(const core::recti& rectangle, IGUIElement* parent = nullptr,
                                  bool fillBackground = false, bool border = true, s32 id = -1) override;
    IGUITab* addTab(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1) override;
    CGUIContextMenu* addContextMenu(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1) override;
    CGUIContextMenu* addMenu(IGUIElement* parent = nullptr, s32 id = -1) override;
    IGUITable* addTable(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                        bool drawBackground = false) override;
    CGUIWindow* addWindow(const core::recti& rectangle, bool modal = false, const wchar_t* text = nullptr,
                          IGUIElement* parent = nullptr, s32 id = -1) override;
    CGUIModalScreen* addModalScreen(IGUIElement* parent) override;
    CGUIMessageBox* addMessageBox(const wchar_t* caption, const wchar_t* text = nullptr, bool modal = true,
                                  u32 flags = 1, IGUIElement* parent = nullptr, s32 id = -1) override;
    CGUICheckBox* addCheckBox(bool checked, const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                              const wchar_t* text = nullptr) override;
    CGUIComboBox* addComboBox(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1) override;
    CGUIColorSelectDialog* addColorSelectDialog(const wchar_t* title = nullptr, bool modal = true,
                                                IGUIElement* parent = nullptr, s32 id = -1) override;
    CGUISpinBox* addSpinBox(const wchar_t* text, const core::recti& rectangle, IGUIElement* parent = nullptr,
                            s32 id = -1) override;

    IGUIFileOpenDialog* addFileOpenDialog(const wchar_t* title = nullptr, bool modal = true,
                                          IGUIElement* parent = nullptr, s32 id = -1) override;
    IGUIMeshViewer* addMeshViewer(const core::recti& rectangle, IGUIElement* parent = nullptr, s32 id = -1,
                                  const wchar_t* text = nullptr) override;
    IGUIToolBar* addToolBar(IGUIElement* parent = nullptr, s32 id = -1) override;

    bool saveGUI(const c8* fileName, IGUIElement* start = nullptr) override;
    bool saveGUI(io::IWriteFile* file, IGUIElement* start = nullptr) override;
    bool loadGUI(const c8* fileName, IGUIElement* parent = nullptr) override;
    bool loadGUI(io::IReadFile* file, IGUIElement* parent = nullptr) override;
    void writeGUIElement(io::IXMLWriter* writer, IGUIElement* element) override;
    void readGUIElement(io::IXMLReader* reader, IGUIElement* parent) override;
    // Element blocks nested deeper than this are skipped with their contents.
    static constexpr u32 MaxGUIFileDepth = 256;

    IGUIElementFactory* getDefaultGUIElementFactory() const override;
    void registerGUIElementFactory(IGUIElementFactory* factory) override;
    u32 getRegisteredGUIElementFactoryCount() const override { return static_cast<u32>(Factories.size()); }
    IGUIElementFactory* getGUIElementFactory(u32 index) const override;
    IGUIElement* addGUIElement(const c8* typeName, IGUIElement* parent = nullptr) override;

    IGUIFont* getFont(const c8* fileName) override;
    IGUIFont* getBuiltInFont() const override;
    IGUIFont* getTrueTypeFont(const c8* fileName, u32 size) override;
    IGUIFont* getTrueTypeFont(io::IReadFile* file, u32 size) override;
    bool removeTrueTypeFont(const c8* fileName, u32 size) override;
    bool removeTrueTypeFont(io::IReadFile* file, u32 size) override;
    bool removeTrueTypeFace(const c8* fileName) override;
    bool removeTrueTypeFace(io::IReadFile* file) override;
    IGUISpriteBank* getSpriteBank(const c8* fileName) override;
    IGUISpriteBank* addEmptySpriteBank(const c8* name) override;

    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    bool OnEvent(const SEvent& event) override;
    void OnPostRender(u32 timeMs) override;

    // The element the pointer was last over (the root over uncovered screen), or null.
    IGUIElement* getHovered() const { return Hovered; }
    // The tool tip being shown, or null (it stays referenced after clear).
    IGUIStaticText* getToolTip() const { return ToolTip; }
    u32 getToolTipLastTime() const { return ToolTipLastTime; }
    const core::position2di& getLastHoverPosition() const { return LastHoverPosition; }

    // The element the tab key moves the focus to (shift: reverse; control: between tab groups);
    // null when there is none.
    IGUIElement* getNextElement(bool reverse, bool group);
    // The topmost visible element whose clipping rectangle holds the point (null outside the
    // root).
    IGUIElement* getElementFromPoint(const core::position2di& point);

private:
    class CRootElement : public IGUIElement {
    public:
        CRootElement(CGUIEnvironment* environment, const core::recti& rectangle);
        bool OnEvent(const SEvent& event) override;
        void OnPostRender(u32 timeMs) override;
        void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
        void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
        // Desired, absolute and clipping rectangles all set to (x1, y1, width, height).
        void resizeTo(const core::dimension2di& size);
        // All four rectangles set to (0, 0, width, height).
        void resetTo(const core::dimension2di& size);

    private:
        CGUIEnvironment* Owner;
    };

    struct SFontEntry {
        core::stringc Name;
        IGUIFont* Font;
    };
    struct SFaceEntry {
        core::stringc Name;
        CGUITTFace* Face;
    };
    struct STTFontEntry {
        core::stringc Name;
        u32 Size;
        CGUITTFont* Font;
    };
    struct SBankEntry {
        core::stringc Name;
        IGUISpriteBank* Bank;
    };

    void loadBuiltInFont();
    // Drops a font whose load failed, with the bank made for it, so a failed load leaves the
    // tables as they were.
    void discardFont(CGUIFont* font);
    IGUIFont* getTrueTypeFont(const c8* name, io::IReadFile* file, u32 size);
    bool removeTrueTypeFont(const c8* name, bool fromFile, u32 size);
    // The size of the driver's current render target; (0, 0) without a driver or target.
    core::dimension2di renderTargetSize() const;
    void updateHoveredElement(const core::position2di& position);
    bool sendGUIEvent(IGUIElement* to, EGUI_EVENT_TYPE type, IGUIElement* caller, IGUIElement* other);
    void showToolTip();
    // Grabs and drops elements other than the root.
    void grabElement(IGUIElement* element) const;
    void dropElement(IGUIElement* element) const;

    CRootElement Root;
    u32 ToolTipLastTime = 0;
    u32 ToolTipLaunch = ToolTipLaunchTime;
    IGUIStaticText* ToolTip = nullptr;
    std::vector<IGUIElementFactory*> Factories;
    video::IVideoDriver* Driver;
    IGUIElement* Hovered = nullptr;
    IGUIElement* Focus = nullptr;
    core::position2di LastHoverPosition;
    IGUISkin* CurrentSkin = nullptr;
    io::IFileSystem* FileSystem;
    IEventReceiver* UserReceiver = nullptr;
    IOSOperator* Operator;
    std::vector<SFontEntry> Fonts;
    std::vector<SFaceEntry> Faces;
    std::vector<STTFontEntry> TTFonts;
    std::vector<SBankEntry> Banks;
};

} // namespace zorvik::gui
