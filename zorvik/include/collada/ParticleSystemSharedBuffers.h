// Render buffers shared by every billboard node of the Collada particle systems ('daep' nodes).
#pragma once

#include "ps/ParticleSharedBuffers.h"

namespace zorvik::collada::particle_system {

struct SColladaFamily;

using SSharedBuffers = ps::TSharedParticleBuffers<scene::IMeshBuffer, SColladaFamily>;

// Drops both buffers and zeroes the capacity; the next billboard set-up builds them again.
void releaseSharedBuffers();

} // namespace zorvik::collada::particle_system
