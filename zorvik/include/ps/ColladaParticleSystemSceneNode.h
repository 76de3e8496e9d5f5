// The particle node of a scene file's Collada-family emitter ('daep'): it owns one Collada particle
// system, fills its property table from the emitter record, advances it on the scene's clock in
// seconds with the node's world matrix and draws its particles in the sorted transparent pass, as
// camera-facing quads or as copies of a mesh, with one indexed draw between the driver's
// dynamic-geometry begin and end.
//
// Billboard nodes share one quad and one index buffer of quad indices of their own
// (collada::particle_system::SSharedBuffers), which grows with the largest live count up to 16,384
// quads; the scene manager releases both (collada::particle_system::releaseSharedBuffers). A mesh
// node replicates its mesh's indices in an index buffer of its own, growing the same way while
// the indices stay below 65,536.
#pragma once

#include "collada/IParticleSceneNode.h"
#include "collada/SSceneDocument.h"
#include "ps/ColladaParticleSystem.h"

#include <memory>
#include <vector>

namespace zorvik::collada::particle_system {

// Writes the emitter's billboard orientation settings into the core as the other family does
// (mode 0 along the velocity, 1 a fixed up axis, 2 the given axes), except that the axes stay in
// world space (AxesInNodeSpace is never set).
void applyBillboardOrientation(IParticleSystemCore& core, const SSceneEmitterBillboard& settings);

class CParticleSystemSceneNode : public IParticleSceneNode {
public:
    static constexpr u32 Type = scene::makeSceneNodeType('d', 'a', 'e', 'p');
    // Position, first texture coordinate, normal and, for billboards, colour.
    static constexpr u32 BillboardAttributeMask = 0x60003;
    static constexpr u32 MeshAttributeMask = 0x20003;

    // The node of the emitter (read, not copied: it lives with the scene file the database holds).
    // Its id becomes the node's; culling by the frustum box.
    CParticleSystemSceneNode(const CColladaDatabase& database, const SSceneEmitter* descriptor,
                             const SForceReferences* forceRefs, CRootSceneNode* sceneRoot);
    ~CParticleSystemSceneNode() override;

    // Registers in the transparent pass (material 0) while the system holds particles.
    bool onRegisterSceneNode() override;
    // The base step, then the system given the node's world matrix and the camera's view matrix
    // and advanced to timeMs / 1000 s. A node without system only takes the base step.
    void onAnimate(u32 timeMs) override;
    // One draw of the particles with an identity world transformation.
    void render(void* renderData) override;
    // The world box less the node's translation (one box shared by every call of every node of
    // this kind).
    const core::aabbox3df& getBoundingBox() const override;
    // The system's world box ("BBox").
    const core::aabbox3df& getTransformedBoundingBox() override;
    const c8* getUID() const override { return Uid; }
    u32 getType() const override { return Type; }

    // Builds the billboard or mesh system (replacing one built before) and transfers the emitter's
    // values; billboards take the shared quad and index buffer.
    void init(video::IVideoDriver* driver, bool billboard) override;
    u32 getParticleCount() const override { return System ? System->getParticleCount() : 0; }
    void* getProperty(const c8* name) override { return System ? System->getProperty(name) : nullptr; }
    // The mesh variant replicates the mesh's indices for "MaxParticles" particles; a mesh whose
    // indices cannot be replicated (not a list of triangles, lines or points) is logged and not
    // drawn.
    void setRenderMesh(const boost::intrusive_ptr<scene::IMeshBuffer>& mesh) override;
    // The colour and texture-transform tracks of each material, "RenderMaterial" = material 0,
    // then a reset.
    void bindAnimationTracks() override;
    // Attaches the system to the force nodes of the force references (attachColladaSystem).
    void linkForces(scene::ISceneNode* root) override;

    // The system (null before init).
    IParticleSystemCore* getSystem() const { return System.get(); }
    const SSceneEmitter* getDescriptor() const { return Descriptor; }
    bool isBillboard() const { return IsBillboard; }
    u32 getAttributeMask() const { return AttributeMask; }

    std::unique_ptr<IParticleSystemCore> System;
    bool IsBillboard = false;
    video::IVideoDriver* Driver = nullptr;
    u32 AttributeMask = 0;
    const SSceneEmitter* Descriptor = nullptr;

private:
    // The descriptor's values, written by name in the transfer's order.
    void transferDescriptor();
    // The index copies cover the copies a draw of liveCount particles needs.
    void growIndexCopies(u32 liveCount);

    ps::CParticleRenderBuffers* m_render = nullptr;
    // Mesh variant: the replicated indices and the template's own.
    boost::intrusive_ptr<video::IBuffer> m_meshIndexBuffer;
    std::vector<u16> m_meshIndices;
};

} // namespace zorvik::collada::particle_system
