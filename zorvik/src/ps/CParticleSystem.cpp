/*
 * Instantiates the particle system template for billboard and mesh rendering.
 */
#include "ps/CParticleSystem.h"

namespace zorvik::ps {

template class CParticleSystem<CBillboardRenderModel>;
template class CParticleSystem<CMeshRenderModel>;

} // namespace zorvik::ps
