// Gives each particle a size: the target less a variation drawn at birth, grown in after birth
// and faded out before the end of life.
#pragma once

#include "scene/ISizeParticleAffector.h"

namespace zorvik::scene {

class CSizeParticleAffector : public ISizeParticleAffector {
public:
    CSizeParticleAffector(f32 targetSize, f32 variation, u32 growForTime, u32 fadeForTime);

    void affect(u32 now, SParticle* particles, u32 count) override;

    // "TargetSize", "Variation", "GrowForTime", "FadeForTime" (float each).
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    using ISizeParticleAffector::deserializeAttributes;
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              const io::SAttributeOptions* options = nullptr) override;

    void setTargetSize(f32 targetSize) override { m_targetSize = targetSize; }
    void setVariation(f32 variation) override { m_variation = variation; }
    void setGrowForTime(f32 growForTime) override { m_growForTime = growForTime; }
    void setFadeForTime(f32 fadeForTime) override { m_fadeForTime = fadeForTime; }
    f32 getTargetSize() const override { return m_targetSize; }
    f32 getVariation() const override { return m_variation; }
    f32 getGrowForTime() const override { return m_growForTime; }
    f32 getFadeForTime() const override { return m_fadeForTime; }

private:
    f32 m_targetSize;
    // Percent.
    f32 m_variation;
    f32 m_growForTime;
    f32 m_fadeForTime;
};

} // namespace zorvik::scene
