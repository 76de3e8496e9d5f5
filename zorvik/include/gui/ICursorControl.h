// The device's cursor control, as far as the scene graph reaches it: the scene manager holds it
// and hands it to its factories, the camera animators read and set the cursor through it.
#pragma once

#include "IReferenceCounted.h"
#include "vector2d.h"

namespace zorvik::gui {

class ICursorControl : public virtual IReferenceCounted {
public:
    ~ICursorControl() override = default;
    // Cursor position over the reference size: (0, 0) top left, (1, 1) bottom right.
    virtual core::vector2df getRelativePosition() = 0;
    // Stores the integer cursor position for relative coordinates.
    virtual void setPosition(f32 x, f32 y) = 0;
};

} // namespace zorvik::gui
