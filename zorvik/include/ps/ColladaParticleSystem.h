// A Collada particle system: one object composed of the controller, the models and a render model
// over the Collada core. The two systems differ only in their render model.
#pragma once

#include "ps/ColladaParticleModels.h"
#include "ps/ColladaParticleRenderModel.h"

namespace zorvik::collada::particle_system {

template <class TRenderModel>
class CParticleSystem : public CParticleSystemController,
                        public CBirthModel,
                        public CSizeModel,
                        public CColorModel,
                        public CEmitterShapeModel,
                        public CMotionModel,
                        public CForceModel,
                        public CSpinModel,
                        public CLifeModel,
                        public TRenderModel {
public:
    CParticleSystem() = default;
};

using CBillboardParticleSystem = CParticleSystem<CBillboardRenderModel>;
using CMeshParticleSystem = CParticleSystem<CMeshRenderModel>;

extern template class CParticleSystem<CBillboardRenderModel>;
extern template class CParticleSystem<CMeshRenderModel>;

} // namespace zorvik::collada::particle_system
