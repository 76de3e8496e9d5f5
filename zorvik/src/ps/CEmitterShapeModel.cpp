/*
 * Instantiates the emitter shape template for the IParticleSystemCore particle core.
 */
#include "ps/CEmitterShapeModel.h"

namespace zorvik::ps {

template class TEmitterShapeModel<IParticleSystemCore>;

} // namespace zorvik::ps
