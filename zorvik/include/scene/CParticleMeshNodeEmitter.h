// Emitter of type 1 ("AnimatedMesh"): bound to an animated mesh scene node, it keeps the node's
// mesh, frame 0 of it and the vertex counts of its buffers; it emits no particles.
#pragma once

#include "scene/IAnimatedMesh.h"
#include "scene/IParticleEmitter.h"
#include "zorvikMemory.h"

#include <vector>

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class IAnimatedMeshSceneNode;

class CParticleMeshNodeEmitter : public IParticleEmitter {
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
    void setDirection(const core::vector3df& direction) override { Direction = direction; }
    void setMinParticlesPerSecond(u32 count) override { MinParticlesPerSecond = count; }
    void setMaxParticlesPerSecond(u32 count) override { MaxParticlesPerSecond = count; }
    void setMinStartColor(const video::SColor& color) override { MinStartColor = color; }
    void setMaxStartColor(const video::SColor& color) override { MaxStartColor = color; }
    const core::vector3df& getDirection() const override { return Direction; }
    u32 getMinParticlesPerSecond() const override { return MinParticlesPerSecond; }
    u32 getMaxParticlesPerSecond() const override { return MaxParticlesPerSecond; }
    const video::SColor& getMinStartColor() const override { return MinStartColor; }
    const video::SColor& getMaxStartColor() const override { return MaxStartColor; }
    EParticleEmitterType getType() const override { return EPET_ANIMATED_MESH; }

    // Binds the node: its mesh, frame 0 of the mesh and the per-buffer vertex counts. A null node
    // or a node without a mesh is reported and unbinds the emitter; returns whether it bound.
    bool setAnimatedMeshSceneNode(IAnimatedMeshSceneNode* node);
    void setFlagA(bool on) { m_flagA = on; }
    void setFloatValue(f32 value) { m_floatValue = value; }
    void setFlagB(bool on) { m_flagB = on; }
    IAnimatedMeshSceneNode* getAnimatedMeshSceneNode() const { return m_node; }
    bool getFlagA() const { return m_flagA; }
    f32 getFloatValue() const { return m_floatValue; }
    bool getFlagB() const { return m_flagB; }
    s32 getIntValue() const { return m_intValue; }
    u32 getMinLifeTime() const { return MinLifeTime; }
    u32 getMaxLifeTime() const { return MaxLifeTime; }
    s32 getMaxAngleDegrees() const { return MaxAngleDegrees; }

    IAnimatedMesh* getAnimatedMesh() const { return m_animatedMesh.get(); }
    IMesh* getBaseMesh() const { return m_baseMesh.get(); }
    u32 getTotalVertices() const { return m_totalVertices; }
    u32 getBufferCount() const { return m_bufferCount; }
    const std::vector<u32, core::SAllocator<u32>>& getVertexCounts() const { return m_vertexCounts; }

private:
    // Not counted.
    IAnimatedMeshSceneNode* m_node = nullptr;
    boost::intrusive_ptr<IAnimatedMesh> m_animatedMesh;
    boost::intrusive_ptr<IMesh> m_baseMesh;
    u32 m_totalVertices = 0;
    u32 m_bufferCount = 0;
    s32 m_intValue;
    std::vector<u32, core::SAllocator<u32>> m_vertexCounts;
    bool m_flagB;
    bool m_flagA;
    f32 m_floatValue;

public:
    core::vector3df Direction;
    u32 MinParticlesPerSecond;
    u32 MaxParticlesPerSecond;
    video::SColor MinStartColor;
    video::SColor MaxStartColor;
    u32 MinLifeTime;
    u32 MaxLifeTime;
    s32 MaxAngleDegrees;
};

} // namespace zorvik::scene
