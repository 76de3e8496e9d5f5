#include "ps/ColladaParticleSystemSceneNode.h"

#include "ParticleNodeDraw.h"
#include "collada/CRootSceneNode.h"
#include "collada/ParticleSystemSharedBuffers.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/ENodePass.h"

#include <algorithm>

namespace zorvik::collada::particle_system {

namespace {

core::vector3df vec(const f32* v) { return {v[0], v[1], v[2]}; }

} // namespace

void applyBillboardOrientation(IParticleSystemCore& core, const SSceneEmitterBillboard& settings) {
    ps::applyBillboardSettings(core, settings, false);
}

CParticleSystemSceneNode::CParticleSystemSceneNode(const CColladaDatabase& database, const SSceneEmitter* descriptor,
                                                   const SForceReferences* forceRefs, CRootSceneNode* sceneRoot)
    : IParticleSceneNode(database, forceRefs, sceneRoot), Descriptor(descriptor) {
    if (descriptor) Uid = descriptor->Id.c_str();
    setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
}

CParticleSystemSceneNode::~CParticleSystemSceneNode() {
    m_render = nullptr;
    System.reset();
}

void CParticleSystemSceneNode::init(video::IVideoDriver* driver, bool billboard) {
    m_render = ps::makeParticleSystem<CBillboardParticleSystem, CMeshParticleSystem>(System, billboard);
    m_render->Driver = driver;
    transferDescriptor();
    IsBillboard = billboard;
    Driver = driver;
    if (billboard) {
        ps::setupSharedQuadBuffers<SSharedBuffers>(
            Driver, BillboardAttributeMask, Descriptor ? static_cast<u32>(std::max(Descriptor->MaxParticles, 0)) : 0);
        RenderMesh = SSharedBuffers::SharedQuad;
        System->setProperty("OutIndexBuffer", SSharedBuffers::SharedIndexBuffer.get());
        AttributeMask = BillboardAttributeMask;
    }
    System->setProperty("RenderMesh", RenderMesh.get());
    ViewMatrixValue = static_cast<core::matrix4*>(System->getProperty("ViewMatrix"));
    BoundingBoxValue = static_cast<core::aabbox3df*>(System->getProperty("BBox"));
    System->setNodeTransform(&AbsoluteTransformation);
}

void CParticleSystemSceneNode::transferDescriptor() {
    if (!Descriptor || !System) return;
    const SSceneEmitter& d = *Descriptor;
    const SSceneColladaEmitter& c = d.Collada;
    IParticleSystemCore& s = *System;
    ps::transferEmitterShape(s, d);
    s.setProperty("MaxParticles", d.MaxParticles);
    s.setProperty("BirthRate", d.BirthRate);
    s.setProperty("Life", d.Life);
    s.setProperty("LifeVariation", d.LifeVariation);
    s.setProperty("TargetSize", c.TargetSize);
    s.setProperty("SizeVariation", c.SizeVariation);
    s.setProperty("SizeGrowthTime", c.SizeGrowthTime);
    s.setProperty("SizeFadeTime", c.SizeFadeTime);
    s.setProperty("Speed", d.Speed);
    s.setProperty("SpeedVariation", d.SpeedVariation);

    switch (c.DirectionKind) {
    case 0: s.setProperty("Direction", core::vector3df()); break;
    case 1:
        s.setProperty("Direction", vec(c.DirectionValues));
        s.setProperty("DirectionVariation", c.DirectionValues[3]);
        break;
    case 2: s.setProperty("DirectionVariation", c.DirectionValues[1]); break;
    default: break;
    }

    s.setProperty("AnimKeyMappingType", c.AnimKeyMappingType);
    s.setProperty("AnimOffset", c.AnimOffset);
    s.setProperty("AnimOffsetVariation", c.AnimOffsetVariation);
    s.setProperty("AnimLength", c.AnimLength);
    s.setProperty("AnimLengthVariation", c.AnimLengthVariation);
    s.setProperty("AnimScaleMultiplier", c.AnimScaleMultiplier == 0.f ? 1.f : c.AnimScaleMultiplier);
    s.setProperty("AnimScaleMultiplierVariation", c.AnimScaleMultiplierVariation);
    s.setProperty("SpinTime", d.SpinTime);
    s.setProperty("SpinVariation", d.SpinVariation);
    s.setProperty("SpinPhase", d.SpinPhase);
    s.setProperty("SpinPhaseVariation", d.SpinPhaseVariation);
    s.setProperty("SpinAxisType", c.SpinAxisType);

    if (c.SpinAxisType == 1) {
        s.setProperty("SpinAxis", vec(c.SpinAxisValues));
        s.setProperty("SpinAxisVariation", c.SpinAxisValues[3]);
    } else {
        s.setProperty("SpinAxis", core::vector3df());
        s.setProperty("SpinAxisVariation", 0.f);
    }
}

void CParticleSystemSceneNode::setRenderMesh(const boost::intrusive_ptr<scene::IMeshBuffer>& mesh) {
    RenderMesh = mesh;
    if (System && !IsBillboard) {
        // Copies stop where an index would pass 65,535.
        ps::replicateMeshIndices(Driver, mesh, Descriptor ? static_cast<u32>(std::max(Descriptor->MaxParticles, 0)) : 0,
                                 Uid, m_meshIndexBuffer, m_meshIndices);
        System->setProperty("OutIndexBuffer", m_meshIndexBuffer.get());
        AttributeMask = MeshAttributeMask;
    }
    if (System) System->setProperty("RenderMesh", RenderMesh.get());
}

void CParticleSystemSceneNode::bindAnimationTracks() {
    if (!System) return;
    bindMaterialTracks(System->Properties);
    bindRenderMaterial(System->Properties);
    // The render model sizes its buffers for "MaxParticles".
    System->reset();
}

void CParticleSystemSceneNode::linkForces(scene::ISceneNode* root) {
    linkForceNodes(root, &IParticleForceNode::attachColladaSystem);
}

bool CParticleSystemSceneNode::onRegisterSceneNode() {
    ps::registerParticleNode(*this, System ? System->getParticleCount() : 0);
    return true;
}

void CParticleSystemSceneNode::onAnimate(u32 timeMs) {
    ISceneNode::onAnimate(timeMs);
    if (!System) return;
    System->setNodeTransform(&AbsoluteTransformation);
    TimeMs = timeMs;
    // The order and box of this update follow this frame's camera.
    if (ViewMatrixValue) *ViewMatrixValue = ps::activeViewMatrix(getSceneManager());
    System->update(static_cast<f32>(timeMs) / 1000.f);
}

void CParticleSystemSceneNode::growIndexCopies(u32 liveCount) {
    ps::growNodeIndexCopies(m_render, liveCount, IsBillboard, m_meshIndices, SSharedBuffers::SharedIndexBuffer,
                            SSharedBuffers::SharedIndexCapacity);
}

void CParticleSystemSceneNode::render(void*) {
    if (!System || !m_render) return;
    ps::drawParticleNode(*this, *System, *m_render, ViewMatrixValue, AttributeMask,
                         [this](u32 live) { growIndexCopies(live); });
}

const core::aabbox3df& CParticleSystemSceneNode::getBoundingBox() const {
    static core::aabbox3df box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    return ps::localParticleBox(BoundingBoxValue, AbsoluteTransformation, box);
}

const core::aabbox3df& CParticleSystemSceneNode::getTransformedBoundingBox() {
    return ps::worldParticleBox(BoundingBoxValue);
}

} // namespace zorvik::collada::particle_system
