// An element covering its rectangle with a colour that fades, over engine time, from opaque to
// transparent (fading in) or the other way (fading out).
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace zorvik::gui {

class IGUIInOutFader : public IGUIElement {
public:
    IGUIInOutFader(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
        : IGUIElement(EGUIET_IN_OUT_FADER, environment, parent, id, rectangle) {}

    // The destination colour of the last setColor.
    virtual video::SColor getColor() const = 0;
    // A fade between the colour opaque and the colour transparent.
    virtual void setColor(video::SColor color) = 0;
    virtual void setColor(video::SColor source, video::SColor destination) = 0;
    virtual void fadeIn(u32 timeMs) = 0;
    virtual void fadeOut(u32 timeMs) = 0;
    // The end time of the last fade lies before the engine time.
    virtual bool isReady() const = 0;
};

} // namespace zorvik::gui
