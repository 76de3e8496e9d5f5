// The particle node of a scene file's emitter ('daeg'): it owns one particle system of the
// particle-system manager, fills its property table from the emitter record, advances it on the
// scene's clock in seconds and draws its particles in the sorted transparent pass, as
// camera-facing quads (billboard variant) or as copies of a mesh (mesh variant), with one indexed
// draw between the driver's dynamic-geometry begin and end.
//
// Billboard nodes share one quad and one index buffer of quad indices (ps::SSharedBuffers), which
// grows with the largest live count up to 16,384 quads; the scene manager releases both
// (releaseSharedBuffers). A mesh node replicates its mesh's indices in an index buffer of its
// own, growing the same way while the indices stay below 65,536.
#pragma once

#include "collada/IParticleSceneNode.h"
#include "collada/SSceneDocument.h"
#include "ps/CParticleSystem.h"

#include <memory>
#include <vector>

namespace zorvik::ps {

// The particle-system manager: one per process, without state of its own.
class PSManager {
public:
    static PSManager& getInstance();

private:
    PSManager() = default;
};

// Writes the emitter's billboard orientation settings into the core: with no orientation nothing
// changes; mode 0 stands the quads along their velocity (up axis fixed, right axis not); mode 1
// fixes the up axis (normalised, half length); mode 2 fixes the given axes and takes the
// node-space flag; other modes change nothing.
void applyBillboardOrientation(IParticleSystemCore& core, const collada::SSceneEmitterBillboard& settings);

class CParticleSystemSceneNode : public collada::IParticleSceneNode {
public:
    static constexpr u32 Type = scene::makeSceneNodeType('d', 'a', 'e', 'g');
    // Vertex attributes of the drawn geometry (position, first texture coordinate, normal, and the
    // colour for billboards).
    static constexpr u32 BillboardAttributeMask = 0x60003;
    static constexpr u32 MeshAttributeMask = 0x20003;

    // The node of the emitter (read, not copied: it lives with the scene file the database holds).
    // Its id becomes the node's; culling by the frustum box.
    CParticleSystemSceneNode(const collada::CColladaDatabase& database, const collada::SSceneEmitter* descriptor,
                             const collada::SForceReferences* forceRefs, collada::CRootSceneNode* sceneRoot);
    ~CParticleSystemSceneNode() override;

    // Registers in the transparent pass (material 0) while the system holds particles.
    bool onRegisterSceneNode() override;
    // The base step, then the system advanced to timeMs / 1000 s with the camera's view matrix
    // (identity without a camera) in "ViewRotMatrix". A node without system only takes the base step.
    void onAnimate(u32 timeMs) override;
    // One draw of the particles with an identity world transformation (see the source).
    void render(void* renderData) override;
    // The world box less the node's translation (one box shared by all calls).
    const core::aabbox3df& getBoundingBox() const override;
    // The system's world box ("BBox").
    const core::aabbox3df& getTransformedBoundingBox() override;
    const c8* getUID() const override { return Uid; }
    u32 getType() const override { return Type; }

    // Builds the billboard or mesh system (replacing one built before) and transfers the emitter's
    // parameters; billboards take the shared quad and index buffer.
    void init(video::IVideoDriver* driver, bool billboard) override;
    u32 getParticleCount() const override { return System ? System->getParticleCount() : 0; }
    void* getProperty(const c8* name) override { return System ? System->getProperty(name) : nullptr; }
    // The mesh variant replicates the mesh's indices for MaxParticles + MaxParticlesVariation
    // particles; a mesh whose indices cannot be replicated (not a list of triangles, lines or
    // points) is logged and not drawn.
    void setRenderMesh(const boost::intrusive_ptr<scene::IMeshBuffer>& mesh) override;
    // The colour and texture-transform tracks of each material, the scale tracks named after the
    // emitter id, "RenderMaterial" = material 0, then a reset.
    void bindAnimationTracks() override;
    // Attaches the system to the force nodes of the force references (attachPSSystem).
    void linkForces(scene::ISceneNode* root) override;

    // The system (null before init, and for an emitter of unknown kind).
    IParticleSystemCore* getSystem() const { return System.get(); }
    const collada::SSceneEmitter* getDescriptor() const { return Descriptor; }
    bool isBillboard() const { return IsBillboard; }
    u32 getAttributeMask() const { return AttributeMask; }

    std::unique_ptr<IParticleSystemCore> System;
    const collada::SSceneEmitter* Descriptor = nullptr;
    core::matrix4* ViewRotMatrixValue = nullptr;
    bool IsBillboard = false;
    video::IVideoDriver* Driver = nullptr;
    u32 AttributeMask = 0;

private:
    // The descriptor's values, written by name in the transfer's order (the mesh settings only
    // for the mesh variant).
    void transferDescriptor(bool billboard);
    // The index copies cover the copies a draw of liveCount particles needs.
    void growIndexCopies(u32 liveCount);

    CParticleRenderBuffers* m_render = nullptr;
    // Mesh variant: the replicated indices and the template's own.
    boost::intrusive_ptr<video::IBuffer> m_meshIndexBuffer;
    std::vector<u16> m_meshIndices;
};

} // namespace zorvik::ps
