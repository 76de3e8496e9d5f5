// External forces: the system's owning list of force objects, applied in ascending Order after
// the colour and size steps and before the motion step. Both particle families use it over their
// own core.
#pragma once

#include "ps/IParticleSystemCore.h"

namespace zorvik::ps {

template <class TCore>
class TForceModel : public virtual TCore {
public:
    using ParticleType = typename TCore::ParticleType;
    using ForceType = typename TCore::ForceType;

    s32 addForce(ForceType* force) override { return Forces.add(force); }
    void removeForce(const ForceType* force) override {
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
    void initForces(ParticleType*, ParticleType*) override {}
    void applyForces(ParticleType* first, ParticleType* last) override {
        Forces.apply(first, last, static_cast<TCore&>(*this));
    }

    s32 getForceCount() const { return Forces.count(); }

    TForceList<ForceType> Forces;
};

using CForceModel = TForceModel<IParticleSystemCore>;

} // namespace zorvik::ps
