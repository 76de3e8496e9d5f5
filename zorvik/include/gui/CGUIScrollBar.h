// The scroll bar: two step buttons, a tray and a square thumb whose side is the bar's thickness.
#pragma once

#include "gui/IGUIScrollBar.h"

namespace zorvik::gui {

class CGUIButton;

class CGUIScrollBar : public IGUIScrollBar {
public:
    // The shortest time between two steps of a held press in the tray (wall clock).
    static constexpr u32 TrayRepeatMs = 200;

    CGUIScrollBar(bool horizontal, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                  const core::recti& rectangle, bool noClip = false);
    ~CGUIScrollBar() override;

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    s32 getMax() const override { return Max; }
    void setMax(s32 max) override;
    s32 getSmallStep() const override { return SmallStep; }
    void setSmallStep(s32 step) override;
    s32 getLargeStep() const override { return LargeStep; }
    void setLargeStep(s32 step) override;
    s32 getPos() const override { return Pos; }
    void setPos(s32 pos) override;

    bool isHorizontal() const { return Horizontal; }
    CGUIButton* getUpButton() const { return UpButton; }
    CGUIButton* getDownButton() const { return DownButton; }
    // Offset of the thumb's centre along the bar and its size there, from the position.
    s32 getDrawPos() const { return DrawPos; }
    s32 getDrawHeight() const { return DrawHeight; }
    // The thumb as last drawn (the whole bar before the first draw with a maximum).
    const core::recti& getSliderRect() const { return SliderRect; }
    bool isDragging() const { return Dragging; }
    // The position a pointer at the point stands for, before clamping; 0 on a bar too short to
    // hold its thumb between the buttons.
    s32 getPosFromMousePos(const core::position2di& point) const;

private:
    void refreshControls();
    // The position, clamped, from a 64-bit sum.
    void moveTo(s64 pos);
    void placeThumb();
    s32 thickness() const;
    s32 length() const;
    // EGE_SCROLL_BAR_CHANGED to the parent; nothing without one.
    void postChanged();

    CGUIButton* UpButton = nullptr;
    CGUIButton* DownButton = nullptr;
    core::recti SliderRect;
    bool Dragging = false;
    bool Horizontal;
    bool DraggedBySlider = false;
    bool TrayClick = false;
    s32 Pos = 0;
    s32 DrawPos = 0;
    s32 DrawHeight = 0;
    s32 Max = 100;
    s32 SmallStep = 10;
    s32 LargeStep = 50;
    s32 DesiredPos = 0;
    u32 LastChange = 0;
};

} // namespace zorvik::gui
