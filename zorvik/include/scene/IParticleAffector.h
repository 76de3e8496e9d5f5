// Base of the affectors that change the live particles of the classic particle system node once
// per update.
#pragma once

#include "IAttributeExchangingObject.h"
#include "scene/SParticle.h"

namespace zorvik::scene {

enum EParticleAffectorType : s32 {
    EPAT_NONE = 0,
    EPAT_ATTRACT = 1,
    EPAT_FADE_OUT = 2,
    EPAT_GRAVITY = 3,
    EPAT_ROTATE = 4,
    EPAT_SIZE = 5,
    EPAT_SPIN = 6
};

// The kind names in type order, ending with a null entry.
extern const c8* const ParticleAffectorTypeNames[];

class IParticleAffector : public io::IAttributeExchangingObject {
public:
    ~IParticleAffector() override = default;

    virtual void affect(u32 now, SParticle* particles, u32 count) = 0;
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    virtual bool getEnabled() const { return m_enabled; }
    // Index-based load: returns the index after the attributes read.
    using io::IAttributeExchangingObject::deserializeAttributes;
    virtual s32 deserializeAttributes(s32 startIndex, io::IAttributes* in, const io::SAttributeOptions* options = nullptr) {
        (void)startIndex; (void)in; (void)options;
        return 0;
    }
    virtual EParticleAffectorType getType() const = 0;

protected:
    bool m_enabled = true;
};

} // namespace zorvik::scene
