// Where particles are born: the model owns an emitter domain made from "EmitterType" and the size
// properties, places it with the node's world matrix and takes one random point per new particle.
// Both particle families use it over their own core.
#pragma once

#include "ps/CBoxDomain.h"
#include "ps/CCylinderDomain.h"
#include "ps/CSphereDomain.h"
#include "ps/IParticleSystemCore.h"

#include <memory>

namespace zorvik::ps {

template <class TCore>
class TEmitterShapeModel : public virtual TCore {
public:
    using ParticleType = typename TCore::ParticleType;

    // A box from (-1, -1, -1) to (1, 1, 1) until the first reset.
    TEmitterShapeModel()
        : Domain(new collada::particle_system::CBoxDomain(core::vector3df(-1.f), core::vector3df(1.f))) {
        this->Properties.add("EmitterType", &EmitterType, EPT_S32);
        this->Properties.add("RadiusLength", &RadiusLength, EPT_F32);
        this->Properties.add("Width", &Width, EPT_F32);
        this->Properties.add("Height", &Height, EPT_F32);
    }

    // A new domain by EmitterType: 0 a box Width x Height x RadiusLength, 1 a solid ball of radius
    // RadiusLength, 2 a cylinder Height x RadiusLength, all centred on the origin; other values
    // leave the model without a domain (new particles then stay at the origin).
    void resetShape() override {
        using namespace collada::particle_system;
        switch (EmitterType) {
        case EDT_BOX: Domain.reset(new CBoxDomain(Width, Height, RadiusLength)); break;
        case EDT_SPHERE: Domain.reset(new CSphereDomain(core::vector3df(), RadiusLength, 0.f)); break;
        case EDT_CYLINDER: Domain.reset(new CCylinderDomain(Height, RadiusLength)); break;
        default: Domain.reset(); break;
        }
    }

    // Places the domain with the node transformation when there is one, then one generatePoint
    // per particle from the system's random state.
    void initPositions(ParticleType* first, ParticleType* last) override {
        if (!Domain) return;
        if (const core::matrix4* node = this->getNodeTransform()) Domain->place(*node);
        s32& state = *this->getRandomState();
        for (ParticleType* p = first; p != last; ++p) p->Position = Domain->generatePoint(state);
    }

    collada::particle_system::IDomain* getDomain() const { return Domain.get(); }

    std::unique_ptr<collada::particle_system::IDomain> Domain;
    s32 EmitterType = 0;
    // Sphere and cylinder radius; box depth.
    f32 RadiusLength = 2.f;
    f32 Width = 2.f;
    f32 Height = 2.f;
};

using CEmitterShapeModel = TEmitterShapeModel<IParticleSystemCore>;

extern template class TEmitterShapeModel<IParticleSystemCore>;

} // namespace zorvik::ps
