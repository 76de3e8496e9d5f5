// Blends each particle's colour from its start colour toward a target in its last milliseconds.
#pragma once

#include "scene/IFadeOutParticleAffector.h"

namespace zorvik::scene {

class CFadeOutParticleAffector : public IFadeOutParticleAffector {
public:
    // A fade-out time of 0 is taken as 1 ms.
    CFadeOutParticleAffector(const video::SColor& targetColor, u32 fadeOutTime);

    void affect(u32 now, SParticle* particles, u32 count) override;

    // "TargetColor" (colour), "FadeOutTime" (float).
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    using IFadeOutParticleAffector::deserializeAttributes;
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              const io::SAttributeOptions* options = nullptr) override;

    void setTargetColor(const video::SColor& targetColor) override { m_targetColor = targetColor; }
    void setFadeOutTime(f32 fadeOutTime) override { m_fadeOutTime = fadeOutTime; }
    const video::SColor& getTargetColor() const override { return m_targetColor; }
    f32 getFadeOutTime() const override { return m_fadeOutTime; }

private:
    video::SColor m_targetColor;
    f32 m_fadeOutTime;
};

} // namespace zorvik::scene
