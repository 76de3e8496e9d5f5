// Interface of the particle-system scene nodes: a scene node built from Euler angles, with the
// particle size, the emitter and the affectors.
#pragma once

#include "scene/IParticleAffector.h"
#include "scene/IParticleEmitter.h"
#include "scene/ISceneNode.h"

namespace zorvik::scene {

class IAnimatedMeshSceneNode;

class IParticleSystemSceneNode : public ISceneNode {
public:
    // The rotation is given as Euler angles in radians.
    IParticleSystemSceneNode(s32 id, const core::vector3df& position, const core::vector3df& rotation,
                             const core::vector3df& scale)
        : ISceneNode(id, position, eulerToQuaternion(rotation.X, rotation.Y, rotation.Z), scale) {}
    ~IParticleSystemSceneNode() override = default;

    virtual void setParticleSize(f32 width, f32 height) = 0;
    // True: particles live in world space; false: in the node's space.
    virtual void setGlobalParticles(bool global) = 0;
    virtual IParticleEmitter* getEmitter() = 0;
    // Takes a reference on the new emitter (or null) and drops the old one.
    virtual void setEmitter(IParticleEmitter* emitter) = 0;
    // Takes a reference; affectors run in the order they were added.
    virtual void addAffector(IParticleAffector* affector) = 0;
    virtual void removeAllAffectors() = 0;
    // A new emitter (count 1, owned by the caller) over the node's mesh; not attached.
    virtual IParticleEmitter* createAnimatedMeshEmitter(IAnimatedMeshSceneNode* node, bool flagA,
                                                        const core::vector3df& direction, f32 floatValue,
                                                        s32 intValue, bool flagB, u32 minParticlesPerSecond,
                                                        u32 maxParticlesPerSecond,
                                                        const video::SColor& minStartColor,
                                                        const video::SColor& maxStartColor, u32 minLifeTime,
                                                        u32 maxLifeTime, s32 maxAngleDegrees) = 0;
    virtual u32 getParticleCount() const = 0;
    // Two values kept for the node's owner; the node itself does not read them.
    virtual void setReservedCount(u32 value) = 0;
    virtual void setReservedFactor(f32 value) = 0;
};

} // namespace zorvik::scene
