/*
 * Plays an animated mesh in the scene: a clock reading becomes a frame number, and that frame's
 * buffers are drawn pass by pass. onAnimate stores the frame, onRegisterSceneNode queues the node
 * for the passes its materials need, and render draws the buffers that belong to the current pass.
 * Frame position is kept as StartTime, so changes to loop or frame work by moving that time. The
 * node can also hold a shadow volume, which clones share.
 */
#include "scene/CAnimatedMeshSceneNode.h"

#include "IAttributes.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/CShadowVolumeSceneNode.h"
#include "scene/IMeshCache.h"
#include "video/EDriverFeatures.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zorvik::scene {

namespace {

const core::aabbox3df kUnitBox;

// The result is never null, so it can go straight to strcmp.
const c8* cachedMeshName(const CSceneManager* manager, const IAnimatedMesh* mesh) {
    if (!manager || !manager->MeshCache || !mesh) return "";
    const c8* name = manager->MeshCache->getMeshName(mesh);
    return name ? name : "";
}

s32 clampFrame(s32 x, s32 lo, s32 hi) { return std::min(std::max(x, lo), hi); }

} // namespace

CAnimatedMeshSceneNode::CAnimatedMeshSceneNode(IAnimatedMesh* mesh, s32 id, const core::vector3df& position,
                                               const core::quaternion& rotation, const core::vector3df& scale)
    : IAnimatedMeshSceneNode(id, position, rotation, scale), StartTime(os::Timer::getTime()) {
    if (mesh) {
        Mesh = mesh;
        setFrameLoop(0, static_cast<s32>(mesh->getFrameCount()));
    }
}

CAnimatedMeshSceneNode::~CAnimatedMeshSceneNode() {
    if (Shadow) Shadow->drop();
}

// ---- frames ----

bool CAnimatedMeshSceneNode::setFrameLoop(s32 begin, s32 end) {
    // A mesh without frames keeps the loop at frame 0.
    const s32 frames = Mesh ? static_cast<s32>(Mesh->getFrameCount()) : 0;
    const s32 maxFrame = std::max(frames - 1, 0);
    // Reversed bounds are swapped, and both are clamped so that 0 <= StartFrame <= EndFrame <=
    // maxFrame. On a mesh of 10 frames, (20, 5) gives 5 to 9. Callers may pass the frame count
    // itself as the end, since it is clamped to the last frame.
    if (end < begin) {
        StartFrame = clampFrame(end, 0, maxFrame);
        EndFrame = clampFrame(begin, StartFrame, maxFrame);
    } else {
        StartFrame = clampFrame(begin, 0, maxFrame);
        EndFrame = clampFrame(end, StartFrame, maxFrame);
    }
    setCurrentFrame(static_cast<f32>(StartFrame));
    return true;
}

void CAnimatedMeshSceneNode::setCurrentFrame(f32 frame) {
    if (frame < static_cast<f32>(StartFrame)) frame = static_cast<f32>(StartFrame);
    if (frame > static_cast<f32>(EndFrame)) frame = static_cast<f32>(EndFrame);
    CurrentFrame = frame;
    // A stopped animation has no time offset.
    const s32 offset = FramesPerMs != 0.f ? static_cast<s32>((CurrentFrame - StartFrame) / FramesPerMs) : 0;
    StartTime = os::Timer::getTime() - static_cast<u32>(offset);
}

f32 CAnimatedMeshSceneNode::buildFrameNr(u32 timeMs) {
    if (StartFrame == EndFrame || FramesPerMs == 0.f) return static_cast<f32>(StartFrame);
    // The unsigned difference stays right when the timer wraps past its 32-bit range between the
    // two readings.
    const u32 elapsed = timeMs - StartTime;

    if (Looping) {
        // Frames 0 to 30 at 0.125 per millisecond make a loop of 240 ms. After 500 ms the
        // remainder is 20 ms, or 2.5 frames, so the result is 2.5. At -0.125 the span is negative,
        // hence the abs, and the result counts down from the end to 27.5.
        const f32 span = static_cast<f32>(EndFrame - StartFrame) / FramesPerMs;
        const u32 loopMs = static_cast<u32>(std::abs(static_cast<s32>(span)));
        // A loop shorter than a millisecond stays on its first frame.
        if (loopMs == 0) return static_cast<f32>(FramesPerMs > 0.f ? StartFrame : EndFrame);
        const f32 into = static_cast<f32>(elapsed % loopMs) * FramesPerMs;
        return FramesPerMs > 0.f ? StartFrame + into : EndFrame + into;
    }

    if (FramesPerMs > 0.f) {
        const f32 f = StartFrame + elapsed * FramesPerMs;
        // Nothing records that the end was reported, so the callback runs on each call past the
        // end. EndFrame is read after it and thus reflects a loop the callback may have set.
        if (f > static_cast<f32>(EndFrame)) {
            if (EndCallback) EndCallback->onAnimationEnd(this);
            return static_cast<f32>(EndFrame);
        }
        return f;
    }
    const f32 f = EndFrame + elapsed * FramesPerMs;
    if (f < static_cast<f32>(StartFrame)) {
        if (EndCallback) EndCallback->onAnimationEnd(this);
        return static_cast<f32>(StartFrame);
    }
    return f;
}

void CAnimatedMeshSceneNode::onAnimate(u32 timeMs) {
    CurrentFrame = buildFrameNr(timeMs);
    ISceneNode::onAnimate(timeMs);
}

void CAnimatedMeshSceneNode::setAnimationEndCallback(IAnimationEndCallback* callback) { EndCallback = callback; }

void CAnimatedMeshSceneNode::setMesh(IAnimatedMesh* mesh) {
    if (!mesh) return;
    Mesh = mesh;
    setFrameLoop(0, static_cast<s32>(mesh->getFrameCount()));
}

// ---- drawing ----

bool CAnimatedMeshSceneNode::onRegisterSceneNode() {
    // Restarts the count that render uses to recognise its first call after registration.
    RenderCount = 0;
    CSceneManager* manager = getSceneManager();
    if (!manager) return true;

    bool solid = false;
    bool transparent = false;
    const u32 count = getMaterialCount();
    for (u32 i = 0; i < count && !(solid && transparent); ++i) {
        // Mesh needs no test here, as the count is 0 without one.
        if (CSceneManager::isTransparent(Mesh->getMaterial(i).get())) transparent = true;
        else solid = true;
    }

    static const boost::intrusive_ptr<video::CMaterial> noMaterial;
    // The node is queued once per pass and not once per material; render then sorts out which
    // buffers belong to the pass.
    if (solid) manager->registerNodeForRendering(this, noMaterial, nullptr, ENP_SOLID, nullptr, NodeRenderingLayer);
    if (transparent)
        manager->registerNodeForRendering(this, noMaterial, nullptr, ENP_TRANSPARENT, nullptr, NodeRenderingLayer);
    // In this pass render sees a pass other than ENP_TRANSPARENT and so draws the solid buffers
    // again.
    if (Mesh && (Flags & ESNF_EXTRA_PASS))
        manager->registerNodeForRendering(this, noMaterial, nullptr, ENP_VIEW_PASS, nullptr, NodeRenderingLayer);
    return true;
}

void CAnimatedMeshSceneNode::render(void*) {
    CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!Mesh || !driver) return;

    ++RenderCount;
    const bool transparentPass = manager->CurrentRenderPass == ENP_TRANSPARENT;
    // The cast drops the fraction, so frame 2.9 shows mesh 2 with no blending between frames here.
    const boost::intrusive_ptr<IMesh> frame =
        Mesh->getMesh(static_cast<s32>(getFrameNr()), 255, StartFrame, EndFrame);
    if (!frame) return;

    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    // A node queued for several passes updates its shadow once, in the first of them.
    if (Shadow && RenderCount == 1) Shadow->updateShadowVolumes();

    for (u32 i = 0; i < frame->getMeshBufferCount(); ++i) {
        // Materials come from Mesh and geometry from the frame, paired by index, so a frame must
        // keep its buffers in the same order as Mesh.
        const boost::intrusive_ptr<video::CMaterial> material = Mesh->getMaterial(i);
        if (CSceneManager::isTransparent(material.get()) != transparentPass) continue;
        const boost::intrusive_ptr<IMeshBuffer> buffer = frame->getMeshBuffer(i);
        // These vertices already include the world transform; applying the node's matrix as well
        // would move them twice.
        if (WorldSpaceBuffers) driver->setTransform(video::ETS_WORLD, core::matrix4());
        // A buffer without material cannot be drawn.
        if (!material) continue;
        const u8 technique = material->getTechnique();
        const boost::intrusive_ptr<video::CMaterialVertexAttributeMap> map = Mesh->getMaterialVertexAttributeMap(i);
        driver->setMaterial(material, technique, map ? &map->get(technique, 0) : nullptr);
        if (buffer) driver->drawMeshBuffer(buffer->getVertexStreams(), buffer->getPrimitiveStream());
    }
}

const core::aabbox3df& CAnimatedMeshSceneNode::getBoundingBox() const {
    return Mesh ? Mesh->getBoundingBox() : kUnitBox;
}

boost::intrusive_ptr<video::CMaterial> CAnimatedMeshSceneNode::getMaterial(u32 index) {
    // The count is 0 without a mesh, so this test also guards the access below.
    if (index >= getMaterialCount()) return nullptr;
    return Mesh->getMaterial(index);
}

u32 CAnimatedMeshSceneNode::getMaterialCount() const { return Mesh ? Mesh->getMeshBufferCount() : 0; }

// ---- shadow ----

IShadowVolumeSceneNode* CAnimatedMeshSceneNode::addShadowVolumeSceneNode(IMesh* shadowMesh, s32 id, bool zfailMethod,
                                                                         f32 infinity) {
    CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!driver || !driver->queryFeature(video::EDF_STENCIL_BUFFER)) return nullptr;
    if (Shadow) {
        os::Log::write("This node already has a shadow.", 2);
        return nullptr;
    }
    IMesh* volumeMesh = shadowMesh ? shadowMesh : static_cast<IMesh*>(Mesh.get());
    // Shadow keeps the reference that new creates; the destructor or removeChild drops it. The
    // caller gets a plain pointer with no reference of its own.
    Shadow = new CShadowVolumeSceneNode(driver, volumeMesh, id, zfailMethod ? 0x20 : 0x10, infinity);
    addChild(Shadow);
    return Shadow;
}

bool CAnimatedMeshSceneNode::removeChild(ISceneNode* child) {
    if (child && child == Shadow) {
        Shadow->drop();
        Shadow = nullptr;
        return true;
    }
    return ISceneNode::removeChild(child);
}

ISceneNode* CAnimatedMeshSceneNode::clone() {
    CAnimatedMeshSceneNode* copy =
        new CAnimatedMeshSceneNode(Mesh.get(), ID, RelativeTranslation, RelativeRotation, RelativeScale);
    copy->cloneMembers(this);
    // The constructor has set the full loop and the current time, so the playback state is copied
    // over it afterwards. With the same StartTime the copy runs in step with this node.
    copy->StartTime = StartTime;
    copy->StartFrame = StartFrame;
    copy->EndFrame = EndFrame;
    copy->FramesPerMs = FramesPerMs;
    copy->CurrentFrame = CurrentFrame;
    copy->Looping = Looping;
    copy->RenderCount = RenderCount;
    copy->WorldSpaceBuffers = WorldSpaceBuffers;
    copy->EndCallback = EndCallback;
    copy->Shadow = Shadow;
    // Both nodes drop the shadow when destroyed, so the copy needs its own reference.
    if (Shadow) Shadow->grab();
    return copy;
}

// ---- attributes ----

void CAnimatedMeshSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    ISceneNode::serializeAttributes(out, options);
    out->addString("Mesh", cachedMeshName(getSceneManager(), Mesh.get()));
    out->addBool("Looping", Looping);
    // The value is written in frames per millisecond, unscaled despite the key, and read back the
    // same way. A conversion on one side would need its inverse on the other.
    out->addFloat("FramesPerSecond", FramesPerMs);
}

void CAnimatedMeshSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    ISceneNode::deserializeAttributes(in, options);
    const core::stringc name = in->getString("Mesh");
    Looping = in->getBool("Looping");
    FramesPerMs = in->getFloat("FramesPerSecond");
    CSceneManager* manager = getSceneManager();
    // An unchanged name is skipped because setMesh would reset the loop and restart the animation.
    if (!name.empty() && manager && std::strcmp(name.c_str(), cachedMeshName(manager, Mesh.get())) != 0) {
        // A name that loads nothing keeps the current mesh and loop.
        if (boost::intrusive_ptr<IAnimatedMesh> mesh = manager->getMesh(name.c_str())) setMesh(mesh.get());
    }
}

} // namespace zorvik::scene
