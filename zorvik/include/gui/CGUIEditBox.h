// The edit box: text model, editing by keys and mouse, clipboard through the OS operator, line
// breaking for multi-line and word-wrapped boxes, placement of lines by alignment and scroll
// offsets, and drawing of frame, text, marked range and blinking cursor.
#pragma once

#include "gui/IGUIEditBox.h"

#include <vector>

namespace zorvik {
class IOSOperator;
}

namespace zorvik::gui {

class CGUIEditBox : public IGUIEditBox {
public:
    // The cursor shows for the first CursorOnMs of every CursorBlinkMs from the blink start.
    static constexpr u32 CursorBlinkMs = 700;
    static constexpr u32 CursorOnMs = 350;

    CGUIEditBox(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                const core::recti& rectangle);
    ~CGUIEditBox() override;

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;
    void setText(const wchar_t* text) override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    void setOverrideFont(IGUIFont* font = nullptr) override;
    void setOverrideColor(video::SColor color) override;
    void enableOverrideColor(bool enable) override { OverrideColorEnabled = enable; }
    void setDrawBorder(bool border) override { Border = border; }
    void setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) override;
    void setWordWrap(bool enable) override;
    bool isWordWrapEnabled() const override { return WordWrap; }
    void setMultiLine(bool enable) override { MultiLine = enable; }
    bool isMultiLineEnabled() const override { return MultiLine; }
    void setAutoScroll(bool enable) override { AutoScroll = enable; }
    bool isAutoScrollEnabled() const override { return AutoScroll; }
    void setPasswordBox(bool passwordBox, wchar_t passwordChar = L'*') override;
    bool isPasswordBox() const override { return PasswordBox; }
    core::dimension2di getTextSize() const override;
    void setMaxChars(u32 max) override;
    u32 getMaxChars() const override { return MaxChars; }

    // State for owners and tests.
    IGUIFont* getOverrideFont() const { return OverrideFont; }
    bool isOverrideColorEnabled() const { return OverrideColorEnabled; }
    video::SColor getOverrideColor() const { return OverrideColor; }
    bool isDrawingBorder() const { return Border; }
    EGUI_ALIGNMENT getHorizontalAlignment() const { return HTextAlign; }
    EGUI_ALIGNMENT getVerticalAlignment() const { return VTextAlign; }
    wchar_t getPasswordChar() const { return PasswordChar; }
    s32 getCursorPos() const { return CursorPos; }
    s32 getMarkBegin() const { return MarkBegin; }
    s32 getMarkEnd() const { return MarkEnd; }
    s32 getHScroll() const { return HScrollPos; }
    s32 getVScroll() const { return VScrollPos; }
    bool isMouseMarking() const { return MouseMarking; }
    u32 getBlinkStart() const { return BlinkStartTime; }
    const std::vector<core::stringw>& getBrokenText() const { return BrokenText; }
    const std::vector<s32>& getBrokenTextPositions() const { return BrokenTextPositions; }
    // The screen rectangle of a line as the drawing places it.
    core::recti getLineRect(s32 line) const;
    // The text position nearest to a screen point, the one a click there gives.
    s32 getCursorPosFromPoint(s32 x, s32 y) const;

private:
    bool processKey(const SEvent& event);
    bool processMouse(const SEvent& event);
    // Types one character at the cursor (over the mark), within MaxChars.
    void inputChar(wchar_t c);
    // The override font, else the skin's default font; null without either.
    IGUIFont* activeFont() const;
    bool lineMode() const { return WordWrap || MultiLine; }
    void breakText();
    // Current text rectangle := the screen rectangle of the line.
    void placeLine(s32 line) const;
    s32 lineOf(s32 pos) const;
    s32 lineStart(s32 line) const;
    const core::stringw& brokenLine(s32 line) const;
    void calculateScrollPos();
    // Cursor and mark ends kept within the text.
    void clampPositions();
    s32 length() const { return static_cast<s32>(Text.size()); }
    s32 realMarkBegin() const { return MarkBegin < MarkEnd ? MarkBegin : MarkEnd; }
    s32 realMarkEnd() const { return MarkBegin < MarkEnd ? MarkEnd : MarkBegin; }
    void copyMarkedText() const;
    void sendEnter();

    bool MouseMarking = false;
    bool Border;
    bool OverrideColorEnabled = false;
    s32 MarkBegin = 0;
    s32 MarkEnd = 0;
    video::SColor OverrideColor{255, 255, 255, 101};
    IGUIFont* OverrideFont = nullptr;
    // Not grabbed: only compared with the font in use.
    IGUIFont* LastBreakFont = nullptr;
    IOSOperator* Operator = nullptr;
    u32 BlinkStartTime = 0;
    s32 CursorPos = 0;
    s32 HScrollPos = 0;
    s32 VScrollPos = 0;
    u32 MaxChars = 0;
    bool WordWrap = false;
    bool MultiLine = false;
    bool AutoScroll = true;
    bool PasswordBox = false;
    wchar_t PasswordChar = L'*';
    EGUI_ALIGNMENT HTextAlign = EGUIA_UPPERLEFT;
    EGUI_ALIGNMENT VTextAlign = EGUIA_CENTER;
    std::vector<core::stringw> BrokenText;
    std::vector<s32> BrokenTextPositions;
    mutable core::recti CurrentTextRect{0, 0, 1, 1};
    core::recti FrameRect;
};

} // namespace zorvik::gui
