// Gives each particle a spin angle: one full turn per period, the period shortened by a variation
// drawn at birth.
#pragma once

#include "scene/ISpinParticleAffector.h"

namespace zorvik::scene {

class CSpinParticleAffector : public ISpinParticleAffector {
public:
    // A spin time of 0 is taken as 1000 ms.
    CSpinParticleAffector(u32 spinTime, f32 variation);

    void affect(u32 now, SParticle* particles, u32 count) override;

    // "SpinTime", "Variation" (float each).
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    using ISpinParticleAffector::deserializeAttributes;
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              const io::SAttributeOptions* options = nullptr) override;

    // Negative, NaN and too large times are held to the u32 range.
    void setSpinTime(f32 spinTime) override;
    void setVariation(f32 variation) override { m_variation = variation; }
    f32 getSpinTime() const override { return static_cast<f32>(m_spinTime); }
    f32 getVariation() const override { return m_variation; }

private:
    u32 m_spinTime;
    // Percent.
    f32 m_variation;
};

} // namespace zorvik::scene
