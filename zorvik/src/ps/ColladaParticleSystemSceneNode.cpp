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

const core::aabbox3df& defaultBox() {
    static const core::aabbox3df box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    return box;
}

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
    m_render = nullptr;
    System.reset();
    if (billboard) {
        auto* system = new CBillboardParticleSystem();
        m_render = system;
        System.reset(system);
    } else {
        auto* system = new CMeshParticleSystem();
        m_render = system;
        System.reset(system);
    }
    m_render->Driver = driver;
    transferDescriptor();
    IsBillboard = billboard;
    Driver = driver;
    if (billboard) {
        setupSharedBuffers(Descriptor ? static_cast<u32>(std::max(Descriptor->MaxParticles, 0)) : 0);
        RenderMesh = SSharedBuffers::SharedQuad;
        System->setProperty("OutIndexBuffer", SSharedBuffers::SharedIndexBuffer.get());
        AttributeMask = BillboardAttributeMask;
    }
    System->setProperty("RenderMesh", RenderMesh.get());
    ViewMatrixValue = static_cast<core::matrix4*>(System->getProperty("ViewMatrix"));
    BoundingBoxValue = static_cast<core::aabbox3df*>(System->getProperty("BBox"));
    System->setNodeTransform(&AbsoluteTransformation);
}

void CParticleSystemSceneNode::setupSharedBuffers(u32 maxParticles) {
    if (!SSharedBuffers::SharedQuad && Driver)
        SSharedBuffers::SharedQuad = ps::makeParticleQuad(Driver, BillboardAttributeMask);
    if (!SSharedBuffers::SharedIndexBuffer && Driver)
        Driver->createBuffer(SSharedBuffers::SharedIndexBuffer, video::EBT_INDEX, video::EBU_CLIENT_ONLY, 0, nullptr,
                             true);
    if (!SSharedBuffers::SharedIndexBuffer) return;
    maxParticles = std::min(maxParticles, ps::kMaxParticleQuads);
    if (SSharedBuffers::SharedIndexCapacity >= maxParticles) return;
    SSharedBuffers::SharedIndexCapacity =
        ps::writeIndexCopies(*SSharedBuffers::SharedIndexBuffer, ps::kQuadIndices, 6, 4, 0, maxParticles);
}

void CParticleSystemSceneNode::transferDescriptor() {
    if (!Descriptor || !System) return;
    const SSceneEmitter& d = *Descriptor;
    const SSceneColladaEmitter& c = d.Collada;
    IParticleSystemCore& s = *System;
    s.setProperty("EmitterType", d.EmitterType);
    switch (d.EmitterType) {
    case 0:
        s.setProperty("RadiusLength", d.Shape[0]);
        s.setProperty("Width", d.Shape[1]);
        s.setProperty("Height", d.Shape[2]);
        break;
    case 1: s.setProperty("RadiusLength", d.Shape[0]); break;
    case 2:
        s.setProperty("RadiusLength", d.Shape[0]);
        s.setProperty("Height", d.Shape[1]);
        break;
    default: break;
    }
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
        m_meshIndexBuffer = nullptr;
        m_meshIndices.clear();
        const boost::intrusive_ptr<video::CVertexStreams> streams = mesh ? mesh->getVertexStreams() : nullptr;
        if (mesh && Driver && streams && ps::readTemplateIndices(*mesh, m_meshIndices) && !m_meshIndices.empty()) {
            Driver->createBuffer(m_meshIndexBuffer, video::EBT_INDEX, video::EBU_CLIENT_ONLY, 0, nullptr, true);
            const u32 n = Descriptor ? static_cast<u32>(std::max(Descriptor->MaxParticles, 0)) : 0;
            // Copies stop where an index would pass 65,535.
            if (m_meshIndexBuffer)
                ps::writeIndexCopies(*m_meshIndexBuffer, m_meshIndices.data(), static_cast<u32>(m_meshIndices.size()),
                                     streams->getVertexCount(), 0, n);
        } else if (mesh) {
            os::Log::write("Particle mesh cannot be drawn per particle (not a list of triangles, lines or points)",
                           Uid, 3);
        }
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
    scene::CSceneManager* manager = getSceneManager();
    if (manager && System && System->getParticleCount() > 0)
        manager->registerNodeForRendering(this, getMaterial(0), nullptr, scene::ENP_TRANSPARENT, nullptr,
                                          scene::NodeRenderingLayer);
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
    if (!m_render) return;
    const u16* indices = IsBillboard ? ps::kQuadIndices : m_meshIndices.data();
    const u32 count = IsBillboard ? 6u : static_cast<u32>(m_meshIndices.size());
    const u32 now = ps::growIndexCopies(*m_render, liveCount, indices, count);
    if (SSharedBuffers::SharedIndexBuffer && m_render->DrawRecord.IndexBuffer == SSharedBuffers::SharedIndexBuffer)
        SSharedBuffers::SharedIndexCapacity = std::max(SSharedBuffers::SharedIndexCapacity, now);
}

void CParticleSystemSceneNode::render(void*) {
    if (!System || !m_render) return;
    ps::drawParticleNode(*this, *System, *m_render, ViewMatrixValue, AttributeMask,
                         [this](u32 live) { growIndexCopies(live); });
}

const core::aabbox3df& CParticleSystemSceneNode::getBoundingBox() const {
    static core::aabbox3df box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    if (!BoundingBoxValue) return defaultBox();
    const core::vector3df t = AbsoluteTransformation.getTranslation();
    box = *BoundingBoxValue;
    box.MinEdge -= t;
    box.MaxEdge -= t;
    return box;
}

const core::aabbox3df& CParticleSystemSceneNode::getTransformedBoundingBox() {
    return BoundingBoxValue ? *BoundingBoxValue : defaultBox();
}

} // namespace zorvik::collada::particle_system
