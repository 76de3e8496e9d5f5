// Emitter of type 1 ("AnimatedMesh"): bound to an animated mesh scene node, it keeps the node's
// mesh, frame 0 of it and the vertex counts of its buffers; it emits no particles.
#pragma once

#include "scene/CParticleEmitterCommon.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IAnimatedMeshParticleEmitter.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class IAnimatedMeshSceneNode;

class CParticleMeshNodeEmitter : public CParticleEmitterBase<IAnimatedMeshParticleEmitter> {
public:
    // A null node, or one without a mesh, is reported and leaves the emitter unbound.
    CParticleMeshNodeEmitter(IAnimatedMeshSceneNode* node, bool flagA, const core::vector3df& direction,
                             f32 floatValue, s32 intValue, bool flagB, u32 minParticlesPerSecond,
                             u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                             const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                             s32 maxAngleDegrees);
    ~CParticleMeshNodeEmitter() override;

    // Always 0: this kind creates no particles.
    u32 emit(u32 now, u32 timeSinceLastCall, SParticle*& outArray) override;

    // Binds the node: its mesh, frame 0 of the mesh and the per-buffer vertex counts. A null node
    // or a node without a mesh is reported and unbinds the emitter; returns whether it bound.
    bool setAnimatedMeshSceneNode(IAnimatedMeshSceneNode* node) override;
    void setFlagA(bool on) override { m_flagA = on; }
    void setFloatValue(f32 value) override { m_floatValue = value; }
    void setFlagB(bool on) override { m_flagB = on; }
    IAnimatedMeshSceneNode* getAnimatedMeshSceneNode() const override { return m_node; }
    bool getFlagA() const override { return m_flagA; }
    f32 getFloatValue() const override { return m_floatValue; }
    bool getFlagB() const override { return m_flagB; }
    s32 getIntValue() const override { return m_intValue; }
    u32 getMinLifeTime() const override { return m_settings.minLifeTime; }
    u32 getMaxLifeTime() const override { return m_settings.maxLifeTime; }
    s32 getMaxAngleDegrees() const override { return m_settings.maxAngleDegrees; }

    IAnimatedMesh* getAnimatedMesh() const { return m_animatedMesh.get(); }
    IMesh* getBaseMesh() const { return m_baseMesh.get(); }
    u32 getTotalVertices() const { return m_totalVertices; }
    u32 getBufferCount() const { return m_bufferCount; }
    const VertexCountList& getVertexCounts() const { return m_vertexCounts; }

private:
    // Not counted.
    IAnimatedMeshSceneNode* m_node = nullptr;
    boost::intrusive_ptr<IAnimatedMesh> m_animatedMesh;
    boost::intrusive_ptr<IMesh> m_baseMesh;
    u32 m_totalVertices = 0;
    u32 m_bufferCount = 0;
    s32 m_intValue;
    VertexCountList m_vertexCounts;
    bool m_flagB;
    bool m_flagA;
    f32 m_floatValue;
};

} // namespace zorvik::scene
