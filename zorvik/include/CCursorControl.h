// The device's cursor control: a stored position over the screen size or a reference area.
#pragma once

#include "gui/ICursorControl.h"
#include "position2d.h"
#include "rect.h"
#include "vector2d.h"

namespace zorvik {

class IDevice;

class CCursorControl : public gui::ICursorControl {
public:
    CCursorControl(s32 width, s32 height, IDevice* device);

    virtual void showCursor(bool show) { m_shown = show; }
    virtual bool isCursorShown() const { return m_shown; }
    virtual void moveToRelative(const core::vector2df& position) { moveToRelative(position.X, position.Y); }
    // (width * x, height * y), truncated toward zero.
    virtual void moveToRelative(f32 x, f32 y);
    // Moves only when the position differs from the stored one.
    virtual void moveTo(const core::position2di& position);
    virtual void moveTo(s32 x, s32 y);
    virtual core::position2di position() const { return m_position; }
    // Over the reference area when one is in use, else over the screen size.
    virtual core::vector2df relativePosition() const;
    // Null stops using the area. A width or height that is 0 or odd grows by 1.
    virtual void setReferenceArea(const core::recti* area);

    // gui::ICursorControl
    core::vector2df getRelativePosition() override { return relativePosition(); }
    void setPosition(f32 x, f32 y) override { moveToRelative(x, y); }

    const core::recti& referenceArea() const { return m_referenceRect; }
    bool usesReferenceArea() const { return m_useReferenceRect; }
    IDevice* getDevice() const { return m_device; }

private:
    core::position2di m_position{0, 0};
    s32 m_width;
    s32 m_height;
    f32 m_invWidth;
    f32 m_invHeight;
    core::recti m_referenceRect{0, 0, 0, 0};
    IDevice* m_device;
    bool m_shown = true;
    bool m_useReferenceRect = false;
};

} // namespace zorvik
