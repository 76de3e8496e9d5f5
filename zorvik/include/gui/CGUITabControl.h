// The tab control and its tabs.
#pragma once

#include "gui/IGUITabControl.h"

namespace zorvik::gui {

class CGUIButton;

class CGUITab : public IGUITab {
public:
    CGUITab(s32 number, IGUIEnvironment* environment, IGUIElement* parent, const core::recti& rectangle, s32 id);

    s32 getNumber() const override { return Number; }
    void setNumber(s32 number) { Number = number; }
    void setDrawBackground(bool draw = true) override { DrawBackground = draw; }
    void setBackgroundColor(video::SColor color) override { BackColor = color; }
    bool isDrawingBackground() const override { return DrawBackground; }
    video::SColor getBackgroundColor() const override { return BackColor; }
    void setTextColor(video::SColor color) override { TextColor = color; }
    video::SColor getTextColor() const override { return TextColor; }

    void draw() override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

private:
    s32 Number;
    bool DrawBackground = false;
    video::SColor BackColor{0, 0, 0, 0};
    video::SColor TextColor;
};

class CGUITabControl : public IGUITabControl {
public:
    CGUITabControl(IGUIEnvironment* environment, IGUIElement* parent, const core::recti& rectangle,
                   bool fillBackground = true, bool border = true, s32 id = -1);
    ~CGUITabControl() override;

    IGUITab* addTab(const wchar_t* caption, s32 id = -1) override;
    // Puts a made tab at its number (the end for -1); an occupant of that entry moves to the end.
    void addTab(IGUITab* tab);
    s32 getTabCount() const override { return static_cast<s32>(Tabs.size()); }
    IGUITab* getTab(s32 index) const override;
    bool setActiveTab(s32 index) override;
    bool setActiveTab(IGUIElement* tab) override;
    s32 getActiveTab() const override { return ActiveTab; }
    void setTabHeight(s32 height) override;
    s32 getTabHeight() const override { return TabHeight; }
    void setTabVerticalAlignment(EGUI_ALIGNMENT alignment) override;
    EGUI_ALIGNMENT getTabVerticalAlignment() const override { return VerticalAlignment; }
    void setTabExtraWidth(s32 extraWidth) override;
    s32 getTabExtraWidth() const override { return TabExtraWidth; }

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    // Takes the child's entries out of the tab list and renumbers the rest.
    void removeChild(IGUIElement* child) override;
    void draw() override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    CGUIButton* getUpButton() const { return UpButton; }
    CGUIButton* getDownButton() const { return DownButton; }
    bool hasScrollControl() const { return ScrollControl; }
    s32 getCurrentScrollTabIndex() const { return CurrentScrollTabIndex; }
    s32 getScrollButtonSpace() const { return ScrollButtonSpace; }

private:
    void scrollLeft();
    void scrollRight();
    // The width of a tab's button; 0 for an empty entry.
    s32 buttonWidth(const IGUITab* tab) const;
    bool needScrollControl(s32 startIndex = 0, bool withScrollControl = false) const;
    bool selectTab(const core::position2di& p);
    void recalculateScrollBar();

    core::array<IGUITab*> Tabs;
    s32 ActiveTab = -1;
    bool Border;
    bool FillBackground;
    bool ScrollControl = false;
    s32 TabHeight = 32;
    EGUI_ALIGNMENT VerticalAlignment = EGUIA_UPPERLEFT;
    CGUIButton* UpButton = nullptr;
    CGUIButton* DownButton = nullptr;
    s32 ScrollButtonSpace = 0;
    s32 CurrentScrollTabIndex = 0;
    s32 TabExtraWidth = 20;
};

} // namespace zorvik::gui
