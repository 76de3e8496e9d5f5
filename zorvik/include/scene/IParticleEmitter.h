// Base of the emitters of the classic particle system node: they hand out the particles that are
// due at each update from a buffer they own.
#pragma once

#include "IAttributeExchangingObject.h"
#include "scene/SParticle.h"

namespace zorvik::scene {

enum EParticleEmitterType : s32 {
    EPET_POINT = 0,
    EPET_ANIMATED_MESH = 1,
    EPET_BOX = 2,
    EPET_CYLINDER = 3,
    EPET_MESH = 4,
    EPET_RING = 5,
    EPET_SPHERE = 6
};

// The kind names in type order, ending with a null entry.
extern const c8* const ParticleEmitterTypeNames[];

class IParticleEmitter : public io::IAttributeExchangingObject {
public:
    ~IParticleEmitter() override = default;

    // Number of particles due now; out points at the first of them, in a buffer the emitter owns.
    virtual u32 emit(u32 now, u32 timeSinceLastCall, SParticle*& outArray) = 0;
    virtual void setDirection(const core::vector3df& direction) = 0;
    virtual void setMinParticlesPerSecond(u32 count) = 0;
    virtual void setMaxParticlesPerSecond(u32 count) = 0;
    virtual void setMinStartColor(const video::SColor& color) = 0;
    virtual void setMaxStartColor(const video::SColor& color) = 0;
    virtual const core::vector3df& getDirection() const = 0;
    virtual u32 getMinParticlesPerSecond() const = 0;
    virtual u32 getMaxParticlesPerSecond() const = 0;
    virtual const video::SColor& getMinStartColor() const = 0;
    virtual const video::SColor& getMaxStartColor() const = 0;
    // Index-based load: returns the index of the last attribute read.
    using io::IAttributeExchangingObject::deserializeAttributes;
    virtual s32 deserializeAttributes(s32 startIndex, io::IAttributes* in, const io::SAttributeOptions* options = nullptr) {
        (void)startIndex; (void)in; (void)options;
        return 0;
    }
    virtual EParticleEmitterType getType() const { return EPET_POINT; }
};

} // namespace zorvik::scene
