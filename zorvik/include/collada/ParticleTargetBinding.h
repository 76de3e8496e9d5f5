// The particle-property targets of a scene's animation channels (types 28 to 88): the property
// each type reaches and which part of its value the channel writes.
#pragma once

#include "collada/CSceneNodeAnimator.h"

namespace zorvik::collada {

// The part of a property a particle channel writes: the whole value (a vector takes as many
// components as the channel has, a number the first), or one component of a vector (a number
// takes the value whatever the component).
enum E_PARTICLE_TARGET_PART : u8 { EPTP_WHOLE = 0, EPTP_X, EPTP_Y, EPTP_Z };

// The property name of target type 28 to 88; null for other types.
const c8* getParticleTargetProperty(u32 type);
u8 getParticleTargetPart(u32 type);

// The animator's default particle binder: the node whose getUID equals the channel's target name
// (any case) in the root's particle-node list; none binds null. A type whose scale follows the
// node's particle life (its over-life flag set) leaves the channel as it was. Otherwise the channel
// is bound, without context, to getProperty of the type's property name (null for a name the
// system never registered).
void bindParticleTarget(CSceneNodeAnimator& animator, u32 channel, CRootSceneNode& root);

} // namespace zorvik::collada
