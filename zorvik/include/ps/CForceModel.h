// External forces: the system's owning list of force objects, applied in ascending Order after
// the colour and size steps and before the motion step.
#pragma once

#include "ps/IParticleSystemCore.h"

namespace zorvik::ps {

class CForceModel : public virtual IParticleSystemCore {
public:
    s32 addForce(IParticleForce* force) override { return Forces.add(force); }
    void removeForce(const IParticleForce* force) override {
        if (force) Forces.removeByOwner(force->OwnerKey);
    }
    void removeForceAt(s32 index) override { Forces.removeAt(index); }
    // Destroys every force made by that force node (a node going away before its systems).
    void removeForcesByOwner(const void* ownerKey) {
        while (Forces.removeByOwner(ownerKey)) {
        }
    }
    s32 resetForces() override {
        Forces.sortIfDirty();
        return 0;
    }
    void initForces(SParticle*, SParticle*) override {}
    void applyForces(SParticle* first, SParticle* last) override { Forces.apply(first, last, static_cast<IParticleSystemCore&>(*this)); }

    s32 getForceCount() const { return Forces.count(); }

    TForceList<IParticleForce> Forces;
};

} // namespace zorvik::ps
