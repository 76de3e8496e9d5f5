// Render buffers shared by every billboard node of the scene files' particle systems.
#pragma once

#include "ps/ParticleSharedBuffers.h"
#include "scene/IMesh.h"

namespace zorvik::collada::particle_system {

using SSharedBuffers = ps::TSharedParticleBuffers<scene::IMesh>;

// Drops both buffers and zeroes the capacity; the next billboard set-up builds them again.
void releaseSharedBuffers();

} // namespace zorvik::collada::particle_system
