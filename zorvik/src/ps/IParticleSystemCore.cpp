#include "ps/IParticleSystemCore.h"

namespace zorvik::ps {

template class TParticleSystemCore<SParticle>;

} // namespace zorvik::ps
