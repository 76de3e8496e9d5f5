// The in/out fader: the colour between its full and its transparent colour by the part of the
// fade that has passed on the engine timer.
#pragma once

#include "gui/IGUIInOutFader.h"

namespace zorvik::gui {

class CGUIInOutFader : public IGUIInOutFader {
public:
    enum EAction : s32 { EFA_NOTHING = 0, EFA_FADE_IN = 1, EFA_FADE_OUT = 2 };

    // Colours opaque black to transparent black; nothing is drawn until the first fade.
    CGUIInOutFader(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle);

    void draw() override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    video::SColor getColor() const override { return Color[1]; }
    void setColor(video::SColor color) override;
    void setColor(video::SColor source, video::SColor destination) override;
    void fadeIn(u32 timeMs) override;
    void fadeOut(u32 timeMs) override;
    bool isReady() const override;

    EAction getAction() const { return Action; }
    video::SColor getFullColor() const { return FullColor; }
    video::SColor getTransparentColor() const { return TransColor; }
    // The colour drawn at the engine time (the full colour when no fade has begun).
    video::SColor colorAt(u32 now) const;

private:
    void start(EAction action, u32 timeMs);

    u32 StartTime = 0;
    u32 EndTime = 0;
    EAction Action = EFA_NOTHING;
    video::SColor Color[2];
    // Transparent black until the first fade or attribute read.
    video::SColor FullColor;
    video::SColor TransColor;
};

} // namespace zorvik::gui
