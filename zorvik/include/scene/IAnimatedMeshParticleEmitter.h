// Emitter of type 1 ("AnimatedMesh"): bound to an animated mesh scene node, it holds the node's
// mesh, frame 0 of it and the vertex count of each buffer; it emits no particles.
#pragma once

#include "scene/IParticleEmitter.h"

namespace zorvik::scene {

class IAnimatedMeshSceneNode;

class IAnimatedMeshParticleEmitter : public IParticleEmitter {
public:
    // Binds the node (not counted); returns whether it had a mesh with a frame 0.
    virtual bool setAnimatedMeshSceneNode(IAnimatedMeshSceneNode* node) = 0;
    virtual void setFlagA(bool on) = 0;
    virtual void setFloatValue(f32 value) = 0;
    virtual void setFlagB(bool on) = 0;
    virtual IAnimatedMeshSceneNode* getAnimatedMeshSceneNode() const = 0;
    virtual bool getFlagA() const = 0;
    virtual f32 getFloatValue() const = 0;
    virtual bool getFlagB() const = 0;
    virtual s32 getIntValue() const = 0;
    virtual u32 getMinLifeTime() const = 0;
    virtual u32 getMaxLifeTime() const = 0;
    virtual s32 getMaxAngleDegrees() const = 0;
    EParticleEmitterType getType() const override { return EPET_ANIMATED_MESH; }
};

} // namespace zorvik::scene
