// Emitter of type 1 ("AnimatedMesh"): bound to an animated mesh scene node, it keeps the node's
// mesh, frame 0 of it and the vertex counts of its buffers; it emits no particles.
#pragma once

#include "scene/CParticleEmitterCommon.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IAnimatedMeshParticleEmitter.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class IAnimatedMeshSceneNode;

class CParticleMeshNodeEmitter : public CMeshBoundParticleEmitter<IAnimatedMeshParticleEmitter> {
public:
    // A null node, or one without a mesh, is reported and leaves the emitter unbound.
    CParticleMeshNodeEmitter(IAnimatedMeshSceneNode* node, bool flagA, const core::vector3df& direction,
                             f32 floatValue, s32 intValue, bool flagB, u32 minParticlesPerSecond,
                             u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                             const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                             s32 maxAngleDegrees);
    ~CParticleMeshNodeEmitter() override;

    // Binds the node: its mesh, frame 0 of the mesh and the per-buffer vertex counts. A null node
    // or a node without a mesh is reported and unbinds the emitter; returns whether it bound.
    bool setAnimatedMeshSceneNode(IAnimatedMeshSceneNode* node) override;
    IAnimatedMeshSceneNode* getAnimatedMeshSceneNode() const override { return m_node; }

    IAnimatedMesh* getAnimatedMesh() const { return m_animatedMesh.get(); }
    IMesh* getBaseMesh() const { return m_baseMesh.get(); }

private:
    // Not counted.
    IAnimatedMeshSceneNode* m_node = nullptr;
    boost::intrusive_ptr<IAnimatedMesh> m_animatedMesh;
    boost::intrusive_ptr<IMesh> m_baseMesh;
};

} // namespace zorvik::scene
