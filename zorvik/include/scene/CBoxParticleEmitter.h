// Emitter of type 2 ("Box"): particles start at random points of an axis-aligned box.
#pragma once

#include "scene/CParticleEmitterCommon.h"
#include "scene/IBoxParticleEmitter.h"

namespace zorvik::scene {

class CBoxParticleEmitter : public CShapeParticleEmitter<IBoxParticleEmitter> {
public:
    CBoxParticleEmitter(const core::aabbox3df& box, const core::vector3df& direction, u32 minParticlesPerSecond,
                        u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                        const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees);

    void setBox(const core::aabbox3df& box) override { m_box = box; }
    const core::aabbox3df& getBox() const override { return m_box; }

    // "Box" (the half extents) first, then the common attributes.
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    using IParticleEmitter::deserializeAttributes;
    // Reads by name; the box is rebuilt centred on the origin. Returns the index of
    // "MaxAngleDegrees", or -1 when it is missing.
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              const io::SAttributeOptions* options = nullptr) override;

protected:
    core::vector3df makePosition() override;

private:
    core::aabbox3df m_box;
};

} // namespace zorvik::scene
