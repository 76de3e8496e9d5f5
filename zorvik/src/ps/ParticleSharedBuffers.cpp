/*
 * Offers one free function per particle namespace, each forwarding to the SSharedBuffers::release
 * visible there.
 */
#include "ps/ParticleSharedBuffers.h"

#include "collada/ParticleSystemSharedBuffers.h"

namespace zorvik::ps {

void releaseSharedBuffers() { SSharedBuffers::release(); }

} // namespace zorvik::ps

namespace zorvik::collada::particle_system {

void releaseSharedBuffers() { SSharedBuffers::release(); }

} // namespace zorvik::collada::particle_system
