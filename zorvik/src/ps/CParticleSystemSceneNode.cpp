/*
 * Connects a particle emitter from a Collada database to the scene graph. Initialisation creates a
 * billboard or mesh particle system, copies the descriptor's settings into its properties and
 * caches pointers to its matrices and bounding box. Animation tracks and the material are bound
 * afterwards, and that step ends with a reset. From then on each animation call advances the
 * simulation and each render call draws the live particles. Billboard nodes share one quad and
 * index buffer, while a mesh node keeps index copies of its own.
 */
#include "ps/CParticleSystemSceneNode.h"

#include "ParticleNodeDraw.h"
#include "collada/AnimationStreamingManager.h"
#include "collada/CRootSceneNode.h"
#include "os.h"
#include "ps/ParticleSharedBuffers.h"
#include "scene/CMeshBuffer.h"
#include "scene/CSceneManager.h"
#include "scene/ENodePass.h"
#include "scene/ICameraSceneNode.h"
#include "video/CMaterialRenderer.h"
#include "video/EShaderParameterTypes.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zorvik::ps {

namespace {

core::vector3df vec(const f32* v) { return {v[0], v[1], v[2]}; }
s32 byteValue(u8 b) { return static_cast<s32>(b); }

} // namespace

// The instance is created on the first call, and C++ makes that initialisation happen once even
// with several threads.
PSManager& PSManager::getInstance() {
    static PSManager manager;
    return manager;
}

void applyBillboardOrientation(IParticleSystemCore& core, const collada::SSceneEmitterBillboard& settings) {
    applyBillboardSettings(core, settings, true);
}

CParticleSystemSceneNode::CParticleSystemSceneNode(const collada::CColladaDatabase& database,
                                                   const collada::SSceneEmitter* descriptor,
                                                   const collada::SForceReferences* forceRefs,
                                                   collada::CRootSceneNode* sceneRoot)
    : IParticleSceneNode(database, forceRefs, sceneRoot), Descriptor(descriptor) {
    if (descriptor) {
        Uid = descriptor->Id.c_str();
        ScaleOverLifeFlags[0] = descriptor->SizeScaleOverLife;
        ScaleOverLifeFlags[1] = descriptor->SpeedScaleOverLife;
        ScaleOverLifeFlags[2] = descriptor->SpinScaleOverLife;
        ScaleOverLifeFlags[3] = descriptor->MotionRandomScaleOverLife;
    }
    setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
}

CParticleSystemSceneNode::~CParticleSystemSceneNode() {
    // The render pointer was obtained together with System, so it is cleared before the system is
    // destroyed.
    m_render = nullptr;
    System.reset();
}

// Must run before the mesh, the tracks or the forces are attached, because it creates the system
// they act on. A billboard gets the shared quad at once; a mesh node receives its mesh through
// setRenderMesh.
void CParticleSystemSceneNode::init(video::IVideoDriver* driver, bool billboard) {
    PSManager::getInstance();
    m_render = makeParticleSystem<CBillboardParticleSystem, CMeshParticleSystem>(System, billboard);
    m_render->Driver = driver;
    transferDescriptor(billboard);
    IsBillboard = billboard;
    Driver = driver;
    if (billboard) {
        // A negative particle limit, or a missing descriptor, counts as zero, so the cast to
        // unsigned cannot produce a huge number.
        setupSharedQuadBuffers<SSharedBuffers>(
            Driver, BillboardAttributeMask, Descriptor ? static_cast<u32>(std::max(Descriptor->MaxParticles, 0)) : 0);
        RenderMesh = SSharedBuffers::SharedQuad;
        System->setProperty("OutIndexBuffer", SSharedBuffers::SharedIndexBuffer.get());
        AttributeMask = BillboardAttributeMask;
    }
    System->setProperty("RenderMesh", RenderMesh.get());
    // These pointers lead into the system's own fields, which avoids a lookup by name on each
    // frame. They are valid only as long as System lives.
    ViewMatrixValue = static_cast<core::matrix4*>(System->getProperty("ViewMatrix"));
    ViewRotMatrixValue = static_cast<core::matrix4*>(System->getProperty("ViewRotMatrix"));
    BoundingBoxValue = static_cast<core::aabbox3df*>(System->getProperty("BBox"));
    System->setNodeTransform(&AbsoluteTransformation);
}

// Copies the descriptor into the system by property name. Flags stored as bytes are widened to s32
// first.
void CParticleSystemSceneNode::transferDescriptor(bool billboard) {
    if (!Descriptor || !System) return;
    const collada::SSceneEmitter& d = *Descriptor;
    IParticleSystemCore& s = *System;
    transferEmitterShape(s, d);
    s.setProperty("BirthRate", d.BirthRate);
    s.setProperty("BirthRateVariation", d.BirthRateVariation);
    s.setProperty("MaxParticles", d.MaxParticles);
    s.setProperty("MaxParticlesVariation", d.MaxParticlesVariation);
    s.setProperty("Life", d.Life);
    s.setProperty("LifeVariation", d.LifeVariation);
    s.setProperty("TargetSize", vec(d.TargetSize));
    s.setProperty("SizeVariation", vec(d.SizeVariation));
    s.setProperty("SizeScaleOverLife", byteValue(d.SizeScaleOverLife));
    // The constant is sent only when the scale does not vary over life. Otherwise
    // bindAnimationTracks supplies a track, and the speed, spin and random motion scales below
    // follow the same rule.
    if (d.SizeScaleOverLife == 0) s.setProperty("SizeScale", vec(d.SizeScale));
    s.setProperty("Speed", d.Speed);
    s.setProperty("SpeedVariation", d.SpeedVariation);
    s.setProperty("SpeedScaleOverLife", byteValue(d.SpeedScaleOverLife));
    if (d.SpeedScaleOverLife == 0) s.setProperty("SpeedScale", d.SpeedScale);
    s.setProperty("Direction", vec(d.Direction));
    s.setProperty("DirectionVariation", vec(d.DirectionVariation));
    s.setProperty("StartAngleType", byteValue(d.StartAngleType));
    s.setProperty("SpinPhase", d.SpinPhase);
    s.setProperty("SpinPhaseVariation", d.SpinPhaseVariation);
    s.setProperty("SpinKeepAlignedToMotion", byteValue(d.SpinKeepAlignedToMotion));
    s.setProperty("SpinTime", d.SpinTime);
    s.setProperty("SpinVariation", d.SpinVariation);
    s.setProperty("SpinScaleOverLife", byteValue(d.SpinScaleOverLife));
    if (d.SpinScaleOverLife == 0) s.setProperty("SpinScale", d.SpinScale);
    s.setProperty("SpinPivotPoint", vec(d.SpinPivotPoint));
    // No model stores it: the write is dropped.
    s.setProperty("SpinAxisType", byteValue(d.SpinAxisType));
    s.setProperty("SpinAxis", vec(d.SpinAxis));
    s.setProperty("SpinAxisVariation", vec(d.SpinAxisVariation));
    s.setProperty("SpinAxisInLocalSpace", byteValue(d.SpinAxisInLocalSpace));
    if (!billboard) {
        s.setProperty("AlignUpToVelocity", byteValue(d.MeshSettings.AlignUpToVelocity));
        s.setProperty("KeepAlignUpToVelocity", byteValue(d.MeshSettings.KeepAlignUpToVelocity));
        s.setProperty("UpVector", vec(d.MeshSettings.UpVector));
    }
    s.setProperty("MotionRandom", d.MotionRandom);
    s.setProperty("MotionRandomVariation", d.MotionRandomVariation);
    s.setProperty("MotionRandomScaleOverLife", byteValue(d.MotionRandomScaleOverLife));
    if (d.MotionRandomScaleOverLife == 0) s.setProperty("MotionRandomScale", d.MotionRandomScale);
    s.setProperty("TextureSubDiviseH", byteValue(d.TextureSubDiviseH));
    s.setProperty("TextureSubDiviseV", byteValue(d.TextureSubDiviseV));
    s.setProperty("TextureSubDiviseRandomPick", byteValue(d.TextureSubDiviseRandomPick));
}

// For a mesh node this also builds the index copies, so it has to follow init; called earlier it
// only stores the mesh.
void CParticleSystemSceneNode::setRenderMesh(const boost::intrusive_ptr<scene::IMeshBuffer>& mesh) {
    RenderMesh = mesh;
    if (System && !IsBillboard) {
        // Room is made for the limit plus its variation: 100 with a variation of 20 gives 120
        // copies. Negative values count as zero.
        const s32 n =
            Descriptor ? std::max(Descriptor->MaxParticles, 0) + std::max(Descriptor->MaxParticlesVariation, 0) : 0;
        replicateMeshIndices(Driver, mesh, static_cast<u32>(n), Uid, m_meshIndexBuffer, m_meshIndices);
        System->setProperty("OutIndexBuffer", m_meshIndexBuffer.get());
        AttributeMask = MeshAttributeMask;
    }
    if (System) System->setProperty("RenderMesh", RenderMesh.get());
}

// Looks up the animated scales and the material, then restarts the system. Without a system it
// does nothing.
void CParticleSystemSceneNode::bindAnimationTracks() {
    if (!System) return;
    IParticleSystemCore& s = *System;
    bindMaterialTracks(s.Properties);
    const collada::CColladaDatabase& db = Database;

    // The channel name is the node's Uid plus a suffix, so an emitter called smoke looks for
    // smoke_spin_scale. The size scale has a separate property for its track, while the other
    // three use one name for both constant and track.
    static const struct {
        const c8* Suffix;
        const c8* Property;
    } scales[] = {{"_particle_size_scale", "SizeScaleTrack"},
                  {"_particle_speed_scale", "SpeedScale"},
                  {"_spin_scale", "SpinScale"},
                  {"_motion_random_scale", "MotionRandomScale"}};
    for (const auto& scale : scales) {
        const std::string channelName = std::string(Uid) + scale.Suffix;
        // A channel that is not found leaves the property as it was.
        if (const collada::SAnimationChannel* track = db.findAnimationChannel(channelName.c_str()))
            s.setProperty(scale.Property, track);
    }

    bindRenderMaterial(s.Properties);
    // The reset comes last, once the tracks and the render material are in place.
    s.reset();
}

void CParticleSystemSceneNode::linkForces(scene::ISceneNode* root) {
    linkForceNodes(root, &collada::IParticleForceNode::attachPSSystem);
}

// Passes on the live particle count, or zero before init, and returns true in either case.
bool CParticleSystemSceneNode::onRegisterSceneNode() {
    registerParticleNode(*this, System ? System->getParticleCount() : 0);
    return true;
}

void CParticleSystemSceneNode::onAnimate(u32 timeMs) {
    ISceneNode::onAnimate(timeMs);
    if (!System) return;
    TimeMs = timeMs;
    // The view matrix is refreshed before the update, so the simulation step works with the
    // current camera.
    if (ViewRotMatrixValue) *ViewRotMatrixValue = activeViewMatrix(getSceneManager());
    // The system counts in seconds: 1500 ms becomes 1.5.
    System->update(static_cast<f32>(timeMs) / 1000.f);
}

// Billboards extend the index buffer shared by all such nodes, and mesh nodes extend their own
// from the indices saved in setRenderMesh.
void CParticleSystemSceneNode::growIndexCopies(u32 liveCount) {
    growNodeIndexCopies(m_render, liveCount, IsBillboard, m_meshIndices, SSharedBuffers::SharedIndexBuffer,
                        SSharedBuffers::SharedIndexCapacity);
}

// The callback lets the draw extend the index copies to the live count. This matters because
// prepareCopies never goes beyond the copies held, and particles past that number would not be
// drawn.
void CParticleSystemSceneNode::render(void*) {
    if (!System || !m_render) return;
    drawParticleNode(*this, *System, *m_render, ViewMatrixValue, AttributeMask,
                     [this](u32 live) { growIndexCopies(live); });
}

// BoundingBoxValue points at the box inside the particle system, so the result follows the
// particles as updateRender last measured them.
const core::aabbox3df& CParticleSystemSceneNode::getBoundingBox() const {
    static core::aabbox3df box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    return localParticleBox(BoundingBoxValue, AbsoluteTransformation, box);
}

const core::aabbox3df& CParticleSystemSceneNode::getTransformedBoundingBox() {
    return worldParticleBox(BoundingBoxValue);
}

} // namespace zorvik::ps
