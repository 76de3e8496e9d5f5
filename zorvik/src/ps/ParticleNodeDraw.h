// What the scene-file particle nodes of both families share: the emitter shape's transfer, the
// billboard family's shared quad and index buffer, a mesh node's index copies, registration, the
// boxes and the draw (the camera's view matrix into the system, an identity world transformation,
// the index copies grown to the live count, then one indexed draw between the driver's
// dynamic-geometry begin and end). Only what the vertex memory and the index copies hold is drawn
// (up to 16,384 quads).
#pragma once

#include "collada/IParticleSceneNode.h"
#include "collada/SSceneDocument.h"
#include "ps/CParticleRenderBuffers.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "video/CMaterial.h"
#include "video/IBuffer.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace zorvik::ps {

// The camera's view matrix, identity without a camera.
inline const core::matrix4& activeViewMatrix(scene::CSceneManager* manager) {
    scene::ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    return camera ? camera->getViewMatrix() : core::kIdentityMatrix;
}

// The unit quad's two triangles.
inline constexpr u16 kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// The unit quad every billboard node draws: four vertices of the mask laid out interleaved, zero
// but for the texture coordinates (0, 0), (0, 1), (1, 1), (1, 0), drawn as two triangles through
// an index buffer over kQuadIndices (not copied). Null when a buffer cannot be made.
boost::intrusive_ptr<scene::IMeshBuffer> makeParticleQuad(video::IVideoDriver* driver, u32 mask);

// The emitter's billboard orientation settings into the core: with no orientation nothing
// changes; mode 0 stands the quads along their velocity (up axis fixed, right axis not); mode 1
// fixes the up axis (normalised, half length); mode 2 fixes the given axes and, when nodeSpace,
// takes the node-space flag; other modes change nothing.
template <class TCore>
void applyBillboardSettings(TCore& core, const collada::SSceneEmitterBillboard& settings, bool nodeSpace) {
    const auto halfNormalised = [](const f32* v) { return core::vector3df(v[0], v[1], v[2]).normalize() * 0.5f; };
    if (settings.HasOrientation == 0) return;
    switch (settings.OrientationMode) {
    case 0:
        core.AlignToVelocity = true;
        core.FixedRightAxis = false;
        core.FixedUpAxis = true;
        break;
    case 1:
        core.FixedUpAxis = true;
        core.HalfUpAxis = halfNormalised(settings.UpAxis);
        break;
    case 2:
        if (settings.HasRightAxis) {
            core.FixedRightAxis = true;
            core.HalfRightAxis = halfNormalised(settings.RightAxis);
        }
        if (settings.HasUpAxis) {
            core.FixedUpAxis = true;
            core.HalfUpAxis = halfNormalised(settings.UpAxis);
        }
        if (nodeSpace) core.AxesInNodeSpace = settings.AxesInNodeSpace != 0;
        break;
    default: break;
    }
}

// "EmitterType", then the shape values by type: 0 (box) "RadiusLength", "Width" and "Height" from
// shape values 0 to 2; 1 (sphere) "RadiusLength"; 2 (cylinder) "RadiusLength" and "Height"; other
// types none.
template <class TCore>
void transferEmitterShape(TCore& core, const collada::SSceneEmitter& d) {
    core.setProperty("EmitterType", d.EmitterType);
    switch (d.EmitterType) {
    case 0:
        core.setProperty("RadiusLength", d.Shape[0]);
        core.setProperty("Width", d.Shape[1]);
        core.setProperty("Height", d.Shape[2]);
        break;
    case 1: core.setProperty("RadiusLength", d.Shape[0]); break;
    case 2:
        core.setProperty("RadiusLength", d.Shape[0]);
        core.setProperty("Height", d.Shape[1]);
        break;
    default: break;
    }
}

// A new billboard or mesh system of a family into system (the one before destroyed first); returns
// its render buffers.
template <class TBillboard, class TMesh, class TCore>
CParticleRenderBuffers* makeParticleSystem(std::unique_ptr<TCore>& system, bool billboard) {
    system.reset();
    if (billboard) {
        auto* made = new TBillboard();
        system.reset(made);
        return made;
    }
    auto* made = new TMesh();
    system.reset(made);
    return made;
}

// One family's shared billboard buffers: the quad (of the mask) and the index buffer, made when
// missing and a driver is given; the index copies then cover maxParticles quads (within the copy
// limit), never shrinking.
void setupSharedQuadBuffers(video::IVideoDriver* driver, u32 mask, u32 maxParticles,
                            boost::intrusive_ptr<scene::IMeshBuffer>& quad,
                            boost::intrusive_ptr<video::IBuffer>& indexBuffer, u32& capacity);

// The same for the buffers of a TSharedParticleBuffers family.
template <class TBuffers>
void setupSharedQuadBuffers(video::IVideoDriver* driver, u32 mask, u32 maxParticles) {
    setupSharedQuadBuffers(driver, mask, maxParticles, TBuffers::SharedQuad, TBuffers::SharedIndexBuffer,
                           TBuffers::SharedIndexCapacity);
}

// A mesh node's index copies: indexBuffer and indices emptied, then, when the driver is given and
// the mesh's indices can be replicated, a new buffer holding them for copies particles (copies stop
// where an index would pass 65,535). A mesh whose indices cannot be replicated (not a list of
// triangles, lines or points) is logged under uid.
void replicateMeshIndices(video::IVideoDriver* driver, const boost::intrusive_ptr<scene::IMeshBuffer>& mesh,
                          u32 copies, const c8* uid, boost::intrusive_ptr<video::IBuffer>& indexBuffer,
                          std::vector<u16>& indices);

// Registers the node in the sorted transparent pass (material 0) when the system holds particles.
void registerParticleNode(collada::IParticleSceneNode& node, u32 liveCount);

// The node's box: the world box less the translation of transform, written into box (one box per
// family, shared by all its nodes); the default box (-1, -1, -1)-(1, 1, 1) without a world box.
const core::aabbox3df& localParticleBox(const core::aabbox3df* worldBox, const core::matrix4& transform,
                                        core::aabbox3df& box);
// The world box, or the default box without one.
const core::aabbox3df& worldParticleBox(const core::aabbox3df* worldBox);

// Makes the draw record's index buffer hold the copies a draw of liveCount particles needs (in
// steps of 64 copies, within the copy limit), each copy the template's indices plus its first
// vertex. Returns the copies the buffer holds, 0 without a buffer or template.
u32 growIndexCopies(CParticleRenderBuffers& render, u32 liveCount, const u16* indices, u32 indexCount);

// A node's index copies grown for liveCount: the quad's indices for billboards, else the mesh's;
// when the node draws from its family's shared index buffer, the family's capacity follows.
void growNodeIndexCopies(CParticleRenderBuffers* render, u32 liveCount, bool billboard,
                         const std::vector<u16>& meshIndices, const boost::intrusive_ptr<video::IBuffer>& sharedIndexBuffer,
                         u32& sharedCapacity);

// TCore: the system's core (either family). growIndices(liveCount) is called before the fill.
template <class TCore, class TGrow>
void drawParticleNode(collada::IParticleSceneNode& node, TCore& system, CParticleRenderBuffers& render,
                      core::matrix4* viewMatrix, u32 attributeMask, TGrow&& growIndices) {
    scene::CSceneManager* manager = node.getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!driver) return;
    if (viewMatrix) *viewMatrix = activeViewMatrix(manager);
    driver->setTransform(video::ETS_WORLD, core::kIdentityMatrix);

    const u32 live = system.getParticleCount();
    growIndices(live);
    const u32 copies = render.prepareCopies(live);
    const u32 vertices = copies * render.getTemplateVertexCount();
    const boost::intrusive_ptr<video::CVertexStreams>& streams = system.getRenderStreams();
    if (driver->beginDynamicGeometry(0, vertices, attributeMask, &streams) != video::IVideoDriver::DynamicGeometryReady)
        return;
    streams->updateBufferFlags(false);
    const video::SPrimitiveStream& record = system.fillRenderBuffers();

    // With a colour track the vertex colours carry the colour: the material's is held white.
    const boost::intrusive_ptr<video::CMaterial> material = node.getMaterial(0);
    if (material && system.hasDiffuseColorTrack() && node.DiffuseColorParamId != 0xFFFF)
        material->setParameterCvt(node.DiffuseColorParamId, 0, video::SColor(255, 255, 255, 255));
    driver->setMaterial(material, material ? material->getTechnique() : video::IVideoDriver::NoTechnique, nullptr);
    driver->drawMeshBuffer(streams, record);
    driver->endDynamicGeometry(0, &streams, attributeMask);
}

} // namespace zorvik::ps
