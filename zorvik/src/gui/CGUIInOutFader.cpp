/*
 * Covers its rectangle with a colour that moves from one value to another over a given time. start
 * records the time span and the direction, setColor derives the two end colours from them, and
 * draw asks colorAt for the mixture at the current time.
 */
#include "gui/CGUIInOutFader.h"

#include "IAttributes.h"
#include "gui/IGUIEnvironment.h"
#include "os.h"
#include "video/IVideoDriver.h"

#include <algorithm>

namespace zorvik::gui {

namespace {

// Progress 0 gives full and 1 gives transparent; fractions are cut off, so 0 and 255 at 0.5 give
// 127.
u32 mixByte(u32 full, u32 transparent, f32 progress) {
    const f32 v = static_cast<f32>(full) + (static_cast<f32>(transparent) - static_cast<f32>(full)) * progress;
    if (v < 0.f) return 0;
    if (v >= 255.f) return 255;
    return static_cast<u32>(v);
}

} // namespace

CGUIInOutFader::CGUIInOutFader(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
    : IGUIInOutFader(environment, parent, id, rectangle) {
    setColor(video::SColor(0, 0, 0, 255), video::SColor(0, 0, 0, 0));
}

void CGUIInOutFader::setColor(video::SColor color) {
    video::SColor opaque = color, clear = color;
    opaque.setAlpha(255);
    clear.setAlpha(0);
    setColor(opaque, clear);
}

void CGUIInOutFader::setColor(video::SColor source, video::SColor destination) {
    Color[0] = source;
    Color[1] = destination;
    // Color keeps the pair as given, while FullColor is where the running fade begins and
    // TransColor where it ends. A fade out swaps them. With no fade running they are left alone
    // until start calls this again.
    if (Action == EFA_FADE_IN) {
        FullColor = source;
        TransColor = destination;
    } else if (Action == EFA_FADE_OUT) {
        FullColor = destination;
        TransColor = source;
    }
}

void CGUIInOutFader::start(EAction action, u32 timeMs) {
    StartTime = os::Timer::getTime();
    EndTime = StartTime + timeMs;
    // Has to be set before setColor, which picks the direction by it.
    Action = action;
    setColor(Color[0], Color[1]);
}

void CGUIInOutFader::fadeIn(u32 timeMs) { start(EFA_FADE_IN, timeMs); }

void CGUIInOutFader::fadeOut(u32 timeMs) { start(EFA_FADE_OUT, timeMs); }

bool CGUIInOutFader::isReady() const { return EndTime < os::Timer::getTime(); }

video::SColor CGUIInOutFader::colorAt(u32 now) const {
    // A fade of no length is over at once: its remaining part is 0, not 0 / 0.
    f32 remaining = 0.f;
    // For a fade of 400 ms begun at 1000, the time 1100 leaves 300 / 400 = 0.75, so progress is
    // 0.25.
    if (now <= EndTime && EndTime != StartTime)
        remaining = static_cast<f32>(EndTime - now) / static_cast<f32>(EndTime - StartTime);
    const f32 progress = 1.f - std::clamp(remaining, 0.f, 1.f);
    return video::SColor(mixByte(FullColor.r, TransColor.r, progress), mixByte(FullColor.g, TransColor.g, progress),
                         mixByte(FullColor.b, TransColor.b, progress), mixByte(FullColor.a, TransColor.a, progress));
}

void CGUIInOutFader::draw() {
    if (!Visible || Action == EFA_NOTHING) return;
    const u32 now = os::Timer::getTime();
    // A finished fade in stops drawing. A finished fade out goes on covering the area with its end
    // colour.
    if (EndTime < now && Action == EFA_FADE_IN) {
        Action = EFA_NOTHING;
        return;
    }
    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (driver) driver->draw2DRectangle(colorAt(now), AbsoluteRect, &ClipRect);
    IGUIElement::draw();
}

void CGUIInOutFader::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    IGUIElement::serializeAttributes(out, options);
    if (!out) return;
    out->addColor("FullColor", FullColor);
    out->addColor("TransColor", TransColor);
}

void CGUIInOutFader::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    IGUIElement::deserializeAttributes(in, options);
    if (!in) return;
    // These are set directly and hold until the next setColor or start during a fade, which
    // derives them from Color again.
    FullColor = in->getColor("FullColor");
    TransColor = in->getColor("TransColor");
}

} // namespace zorvik::gui
