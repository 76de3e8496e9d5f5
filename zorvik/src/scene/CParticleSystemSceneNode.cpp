/*
 * Runs a particle system: onAnimate calls updateParticles, which takes new particles from the
 * emitter, lets the affectors change them, then moves them, removes the expired ones and rebuilds
 * the bounding box. The node holds one reference on its emitter and one per affector entry. The
 * create functions hand a new object to the caller, who passes it to setEmitter or addAffector and
 * then drops his own reference. Saving and loading depend on the order of the attributes, and
 * clone rebuilds the emitter but shares the affectors.
 */
#include "scene/CParticleSystemSceneNode.h"

#include "IAttributes.h"
#include "os.h"
#include "scene/CAttractParticleAffector.h"
#include "scene/CBoxParticleEmitter.h"
#include "scene/CCylinderParticleEmitter.h"
#include "scene/CFadeOutParticleAffector.h"
#include "scene/CGravityParticleAffector.h"
#include "scene/CMeshParticleEmitter.h"
#include "scene/CParticleMeshNodeEmitter.h"
#include "scene/CPointParticleEmitter.h"
#include "scene/CRingParticleEmitter.h"
#include "scene/CRotateParticleAffector.h"
#include "scene/CSceneManager.h"
#include "scene/CSizeParticleAffector.h"
#include "scene/CSphereParticleEmitter.h"
#include "scene/CSpinParticleAffector.h"
#include "scene/ENodePass.h"
#include "zorvikMath.h"

#include <algorithm>
#include <cstring>

namespace zorvik::scene {

// Indexed by the affector type values, so the order has to match them. The null entry ends the
// list.
const c8* const ParticleAffectorTypeNames[] = {"None", "Attract", "FadeOut", "Gravity", "Rotate", "Size", "Spin",
                                               nullptr};

// The unnamed first argument has no effect. The box from -1 to 1 is what getBoundingBox reports
// until an update with live particles replaces it.
CParticleSystemSceneNode::CParticleSystemSceneNode(bool, s32 id, const core::vector3df& position,
                                                   const core::vector3df& rotation, const core::vector3df& scale)
    : IParticleSystemSceneNode(id, position, rotation, scale), m_box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f) {}

CParticleSystemSceneNode::~CParticleSystemSceneNode() {
    if (m_emitter) m_emitter->drop();
    removeAllAffectors();
}

// Besides being saved and cloned, the size decides how far updateParticles widens the bounding
// box.
void CParticleSystemSceneNode::setParticleSize(f32 width, f32 height) {
    m_particleWidth = width;
    m_particleHeight = height;
}

// Decides whether new particles are placed in world space or relative to the node. Positions
// already stored are not converted.
void CParticleSystemSceneNode::setGlobalParticles(bool global) { m_globalParticles = global; }

IParticleEmitter* CParticleSystemSceneNode::getEmitter() { return m_emitter; }

void CParticleSystemSceneNode::setEmitter(IParticleEmitter* emitter) {
    // The new emitter is grabbed before the old one is dropped. If both are the same object and
    // the node holds its last reference, the other order would delete it before it is stored
    // again. Null just removes the emitter.
    if (emitter) emitter->grab();
    if (m_emitter) m_emitter->drop();
    m_emitter = emitter;
}

void CParticleSystemSceneNode::addAffector(IParticleAffector* affector) {
    if (!affector) return;
    // There is no test for duplicates: an affector added twice is run twice per update and holds
    // two references, which removeAllAffectors gives back one by one.
    affector->grab();
    m_affectors.push_back(affector);
}

void CParticleSystemSceneNode::removeAllAffectors() {
    for (IParticleAffector* affector : m_affectors) affector->drop();
    m_affectors.clear();
}

// The emitter holds no reference on the node, so the node has to stay alive for as long as the
// emitter uses it.
IAnimatedMeshParticleEmitter* CParticleSystemSceneNode::createAnimatedMeshEmitter(
    IAnimatedMeshSceneNode* node, bool flagA, const core::vector3df& direction, f32 floatValue, s32 intValue,
    bool flagB, u32 minParticlesPerSecond, u32 maxParticlesPerSecond, const video::SColor& minStartColor,
    const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees) {
    return new CParticleMeshNodeEmitter(node, flagA, direction, floatValue, intValue, flagB, minParticlesPerSecond,
                                        maxParticlesPerSecond, minStartColor, maxStartColor, minLifeTime, maxLifeTime,
                                        maxAngleDegrees);
}

IBoxParticleEmitter* CParticleSystemSceneNode::createBoxEmitter(
    const core::aabbox3df& box, const core::vector3df& direction, u32 minParticlesPerSecond,
    u32 maxParticlesPerSecond, const video::SColor& minStartColor, const video::SColor& maxStartColor,
    u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees) {
    return new CBoxParticleEmitter(box, direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                   maxStartColor, minLifeTime, maxLifeTime, maxAngleDegrees);
}

ICylinderParticleEmitter* CParticleSystemSceneNode::createCylinderEmitter(
    const core::vector3df& center, f32 radius, const core::vector3df& normal, f32 length, bool outlineOnly,
    const core::vector3df& direction, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
    const video::SColor& minStartColor, const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
    s32 maxAngleDegrees) {
    return new CCylinderParticleEmitter(center, radius, normal, length, outlineOnly, direction, minParticlesPerSecond,
                                        maxParticlesPerSecond, minStartColor, maxStartColor, minLifeTime, maxLifeTime,
                                        maxAngleDegrees);
}

// A null mesh is accepted here: the emitter is still created and logs a message.
IMeshParticleEmitter* CParticleSystemSceneNode::createMeshEmitter(
    IMesh* mesh, bool flagA, const core::vector3df& direction, f32 floatValue, s32 intValue, bool flagB,
    u32 minParticlesPerSecond, u32 maxParticlesPerSecond, const video::SColor& minStartColor,
    const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees) {
    return new CMeshParticleEmitter(mesh, flagA, direction, floatValue, intValue, flagB, minParticlesPerSecond,
                                    maxParticlesPerSecond, minStartColor, maxStartColor, minLifeTime, maxLifeTime,
                                    maxAngleDegrees);
}

IParticleEmitter* CParticleSystemSceneNode::createPointEmitter(const core::vector3df& direction,
                                                               u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                                               const video::SColor& minStartColor,
                                                               const video::SColor& maxStartColor, u32 minLifeTime,
                                                               u32 maxLifeTime, s32 maxAngleDegrees) {
    return new CPointParticleEmitter(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                     maxStartColor, minLifeTime, maxLifeTime, maxAngleDegrees);
}

IRingParticleEmitter* CParticleSystemSceneNode::createRingEmitter(
    const core::vector3df& center, f32 radius, f32 ringThickness, const core::vector3df& direction,
    u32 minParticlesPerSecond, u32 maxParticlesPerSecond, const video::SColor& minStartColor,
    const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees) {
    return new CRingParticleEmitter(center, radius, ringThickness, direction, minParticlesPerSecond,
                                    maxParticlesPerSecond, minStartColor, maxStartColor, minLifeTime, maxLifeTime,
                                    maxAngleDegrees);
}

ISphereParticleEmitter* CParticleSystemSceneNode::createSphereEmitter(
    const core::vector3df& center, f32 radius, const core::vector3df& direction, u32 minParticlesPerSecond,
    u32 maxParticlesPerSecond, const video::SColor& minStartColor, const video::SColor& maxStartColor,
    u32 minLifeTime, u32 maxLifeTime, s32 maxAngleDegrees) {
    return new CSphereParticleEmitter(center, radius, direction, minParticlesPerSecond, maxParticlesPerSecond,
                                      minStartColor, maxStartColor, minLifeTime, maxLifeTime, maxAngleDegrees);
}

// As with the emitters, the caller owns the returned object until he drops it; addAffector takes a
// reference of its own.
IAttractParticleAffector* CParticleSystemSceneNode::createAttractAffector(const core::vector3df& point, f32 speed,
                                                                          bool attract, bool affectX, bool affectY,
                                                                          bool affectZ) {
    return new CAttractParticleAffector(point, speed, attract, affectX, affectY, affectZ);
}

IFadeOutParticleAffector* CParticleSystemSceneNode::createFadeOutAffector(const video::SColor& targetColor,
                                                                          u32 fadeOutTime) {
    return new CFadeOutParticleAffector(targetColor, fadeOutTime);
}

IGravityParticleAffector* CParticleSystemSceneNode::createGravityAffector(const core::vector3df& gravity,
                                                                          u32 timeForceLost) {
    return new CGravityParticleAffector(gravity, timeForceLost);
}

IRotateParticleAffector* CParticleSystemSceneNode::createRotateAffector(const core::vector3df& speed,
                                                                        const core::vector3df& pivotPoint) {
    return new CRotateParticleAffector(speed, pivotPoint);
}

ISizeParticleAffector* CParticleSystemSceneNode::createSizeAffector(f32 targetSize, f32 variation, u32 growForTime,
                                                                    u32 fadeForTime) {
    return new CSizeParticleAffector(targetSize, variation, growForTime, fadeForTime);
}

ISpinParticleAffector* CParticleSystemSceneNode::createSpinAffector(u32 spinTime, f32 variation) {
    return new CSpinParticleAffector(spinTime, variation);
}

u32 CParticleSystemSceneNode::getParticleCount() const { return static_cast<u32>(m_particles.size()); }
void CParticleSystemSceneNode::setReservedCount(u32 value) { m_reservedCount = value; }
void CParticleSystemSceneNode::setReservedFactor(f32 value) { m_reservedFactor = value; }

// The order is part of the format. The Emitter entry is followed by the emitter's own attributes,
// then comes one Affector entry per affector with its attributes right behind it.
// deserializeAttributes finds the affectors by walking on from the emitter's last attribute, so
// nothing may be written in between.
void CParticleSystemSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    ISceneNode::serializeAttributes(out, options);
    out->addBool("GlobalParticles", m_globalParticles);
    out->addFloat("ParticleWidth", m_particleWidth);
    out->addFloat("ParticleHeight", m_particleHeight);
    // An emitter kind outside the table, or no emitter, is written as an empty value.
    out->addEnumByIndex("Emitter", m_emitter ? static_cast<s32>(m_emitter->getType()) : -1,
                        ParticleEmitterTypeNames);
    if (m_emitter) m_emitter->serializeAttributes(out, options);
    for (IParticleAffector* affector : m_affectors) {
        out->addEnumByIndex("Affector", static_cast<s32>(affector->getType()), ParticleAffectorTypeNames);
        affector->serializeAttributes(out, nullptr);
    }
    // This closing entry creates no affector when it is read back; deserializeAttributes steps
    // over it.
    if (io::isEditorOutput(options)) out->addEnumByIndex("Affector", EPAT_NONE, ParticleAffectorTypeNames);
}

void CParticleSystemSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    ISceneNode::deserializeAttributes(in, options);
    m_globalParticles = in->getBool("GlobalParticles");
    m_particleWidth = in->getFloat("ParticleWidth");
    m_particleHeight = in->getFloat("ParticleHeight");
    // Without this entry the present emitter and affectors stay as they are.
    if (!in->hasAttribute("Emitter")) return;

    // Point and Box emitters are made with their defaults, then read their own attributes; the
    // affectors follow the emitter's last attribute.
    setEmitter(nullptr);
    // These defaults are what an emitter starts from; its own deserializeAttributes then reads the
    // stored values.
    const core::vector3df direction(0.f, 0.03f, 0.f);
    const video::SColor black(0, 0, 0, 255);
    const video::SColor white(255, 255, 255, 255);
    IParticleEmitter* emitter = nullptr;
    switch (in->getEnumIndex("Emitter", ParticleEmitterTypeNames)) {
    case EPET_POINT:
        emitter = createPointEmitter(direction, 5, 10, black, white, 2000, 4000, 0);
        break;
    case EPET_BOX:
        emitter = createBoxEmitter(core::aabbox3df(-10.f, 0.f, -10.f, 5.f, 30.f, 10.f), direction, 5, 10, black,
                                   white, 2000, 4000, 0);
        break;
    default:
        break;
    }
    s32 index = 1;
    if (emitter) {
        setEmitter(emitter);
        // The call returns the index of the last attribute the emitter read, so the first Affector
        // entry is expected one behind it. If that was 11, the scan below starts at 12.
        index = emitter->deserializeAttributes(0, in, nullptr) + 1;
        // setEmitter took its own reference, so the one from creation is given back and the node
        // remains the owner.
        emitter->drop();
    }

    // The old affectors go before the stored ones are added; otherwise loading into a used node
    // would mix both sets.
    removeAllAffectors();
    const s32 count = in->getAttributeCount();
    // Entries are read by position, because the name Affector can occur several times. The scan
    // ends at the first entry with another name, at the end of the list, or on a negative index.
    while (index >= 0 && index < count && std::strcmp(in->getAttributeName(index), "Affector") == 0) {
        IParticleAffector* affector = nullptr;
        switch (in->getEnumIndexAt(index, ParticleAffectorTypeNames)) {
        case EPAT_FADE_OUT:
            affector = createFadeOutAffector(video::SColor(0, 0, 0, 0), 1000);
            break;
        case EPAT_GRAVITY:
            affector = createGravityAffector(core::vector3df(0.f, -0.03f, 0.f), 1000);
            break;
        case EPAT_SIZE:
            affector = createSizeAffector(1.f, 0.f, 1000, 0);
            break;
        case EPAT_SPIN:
            affector = createSpinAffector(1000, 0.f);
            break;
        default:
            break;
        }
        // An entry of kind None has nothing to create, so just the entry itself is passed.
        if (!affector) {
            ++index;
            continue;
        }
        // Always past this entry, whatever the affector read.
        index = std::max(affector->deserializeAttributes(index + 1, in, options), index + 1);
        addAffector(affector);
        affector->drop();
    }
}

bool CParticleSystemSceneNode::onRegisterSceneNode() {
    CSceneManager* manager = getSceneManager();
    // With no live particles the node is not registered, so an empty system takes no part in the
    // drawing.
    if (manager && !m_particles.empty())
        manager->registerNodeForRendering(this, m_material, reinterpret_cast<void*>(1), ENP_AUTOMATIC, nullptr,
                                          NodeRenderingLayer);
    return true;
}

void CParticleSystemSceneNode::onAnimate(u32 timeMs) {
    ISceneNode::onAnimate(timeMs);
    if (os::Timer::isVirtualPaused()) return;
    // Particles run on the timer's clock, not on timeMs, which goes only to the base class. The
    // same value is handed to the emitter and compared with endTime, so start and end times share
    // one clock. While the virtual timer is paused, particles neither move nor expire.
    updateParticles(os::Timer::getTime());
}

void CParticleSystemSceneNode::updateParticles(u32 now) {
    // Zero means that no time has been recorded yet. The first call just stores the time;
    // otherwise a system first updated at 5000 ms would get a step of 5000 ms and emit a burst.
    if (m_lastEmitTime == 0) {
        m_lastEmitTime = now;
        return;
    }
    const u32 dt = now - m_lastEmitTime;
    m_lastEmitTime = now;

    const core::matrix4& m = AbsoluteTransformation;
    // A hidden node, or an emitter with a maximum rate of 0, gets no new particles, but those
    // already alive go on moving and ageing below.
    if (m_emitter && isVisible() && m_emitter->getMaxParticlesPerSecond() != 0) {
        SParticle* emitted = nullptr;
        const u32 n = m_emitter->emit(now, dt, emitted);
        if (n > 0 && emitted) {
            // Computed in signed 64 bits so that a full list gives zero or less instead of a huge
            // unsigned number. With room for 3 and 10 emitted, the first 3 are taken and the rest
            // are discarded.
            const s64 room = static_cast<s64>(MaxParticles) - static_cast<s64>(m_particles.size());
            const s64 add = std::min<s64>(n, room);
            for (s64 i = 0; i < add; ++i) {
                // A copy, because the array belongs to the emitter and the changes below must not
                // reach it.
                SParticle p = emitted[i];
                m.rotateVect(p.startVector);
                // Global particles are moved to world space once, on birth, and do not follow the
                // node afterwards. The others keep positions relative to the node.
                if (m_globalParticles) m.transformVect(p.pos);
                m_particles.push_back(p);
            }
        }
    }

    // Leaves the bounding box of the last update with particles in place.
    if (m_particles.empty()) return;
    // The affectors run in the order they were added, before the movement, so a changed vector
    // takes effect in this same step. They work in place on the whole array, including particles
    // that are removed just below.
    for (IParticleAffector* affector : m_affectors) affector->affect(now, m_particles.data(), getParticleCount());

    // Starts at the node's own position in the space the particles use, so the box contains the
    // node even if the particles are far off.
    m_box = core::aabbox3df(m_globalParticles ? m.getTranslation() : core::vector3df(0.f, 0.f, 0.f));
    const f32 step = static_cast<f32>(dt);
    auto kept = m_particles.begin();
    for (auto it = m_particles.begin(); it != m_particles.end(); ++it) {
        // A particle whose endTime equals now is still kept and moved; it goes with the next later
        // update.
        if (it->endTime < now) continue;
        // The vector is a distance per millisecond: 0.03 over a step of 16 ms moves the particle
        // by 0.48 units.
        it->pos += it->vector * step;
        m_box.addInternalPoint(it->pos);
        *kept++ = *it;
    }
    // The loop packed the survivors at the front in their old order, so one erase cuts off the
    // rest. If the second and fourth of five have expired, the other three fill slots 0 to 2 and
    // the last two slots are removed.
    m_particles.erase(kept, m_particles.end());

    // Positions are mere points, so the box is widened by half the longer side of a particle. A
    // size of 5 by 8 adds 4 units in each direction.
    const f32 half = std::max(m_particleWidth, m_particleHeight) * 0.5f;
    m_box.MinEdge -= core::vector3df(half, half, half);
    m_box.MaxEdge += core::vector3df(half, half, half);

    // Global particles gave a box in world space. It is brought back into the node's space, so
    // that getBoundingBox uses the same space in both modes.
    if (m_globalParticles) {
        core::matrix4 inverse(core::matrix4::EM4CONST_NOTHING);
        if (!m.getInverse(inverse)) inverse = core::matrix4(core::matrix4::EM4CONST_NOTHING);
        inverse.transformBoxEx(m_box);
    }
}

void CParticleSystemSceneNode::render(void*) {}

const core::aabbox3df& CParticleSystemSceneNode::getBoundingBox() const { return m_box; }

u32 CParticleSystemSceneNode::getMaterialCount() const { return 1; }

u32 CParticleSystemSceneNode::getType() const { return ESNT_PARTICLE_SYSTEM; }

ISceneNode* CParticleSystemSceneNode::clone() {
    // The rotation is held as a quaternion while the constructor takes angles, so it is turned
    // into a matrix, then into degrees, then into radians.
    core::matrix4 rotation;
    RelativeRotation.getMatrix(rotation);
    const core::vector3df radians = rotation.getRotationDegrees() * core::DEGTORAD;
    CParticleSystemSceneNode* copy = new CParticleSystemSceneNode(true, ID, RelativeTranslation, radians, RelativeScale);
    copy->cloneMembers(this);
    // The material is cloned, so a later change to one system's material leaves the other as it
    // is.
    if (m_material) copy->m_material = m_material->clone();
    // The affectors are shared, not copied: addAffector grabs the same objects, and a setting
    // changed on one of them acts on both systems.
    for (IParticleAffector* affector : m_affectors) copy->addAffector(affector);
    copy->m_particleWidth = m_particleWidth;
    copy->m_particleHeight = m_particleHeight;
    // With the time carried over, the copy need not spend its first update on recording it. The
    // live particles are not copied here, so the copy fills up through its own emitter.
    copy->m_lastEmitTime = m_lastEmitTime;
    copy->m_globalParticles = m_globalParticles;
    copy->m_reservedCount = m_reservedCount;
    copy->m_reservedFactor = m_reservedFactor;

    // The emitter is rebuilt because it counts elapsed time itself; two systems using one emitter
    // would both advance that count. If it cannot be rebuilt, the copy is returned without an
    // emitter.
    if (IParticleEmitter* emitter = m_emitter ? copy->recreateEmitter(m_emitter) : nullptr) {
        copy->setEmitter(emitter);
        emitter->drop();
    }
    return copy;
}

// Builds a new emitter from the settings the old one reports through its getters. Waiting time the
// old one has accumulated is not passed on. The caller owns the result, and null means that the
// kind is unknown or the cast failed.
IParticleEmitter* CParticleSystemSceneNode::recreateEmitter(IParticleEmitter* emitter) {
    // The kind decides the class; an emitter that reports a kind without being of its class is
    // not rebuilt.
    switch (emitter->getType()) {
    case EPET_POINT:
        // The cast goes to the concrete class, whereas the other kinds are reached through their
        // interfaces, so an emitter of another class that reports EPET_POINT is not rebuilt.
        if (auto* e = dynamic_cast<CPointParticleEmitter*>(emitter))
            return createPointEmitter(e->getDirection(), e->getMinParticlesPerSecond(), e->getMaxParticlesPerSecond(),
                                      e->getMinStartColor(), e->getMaxStartColor(), e->getMinLifeTime(),
                                      e->getMaxLifeTime(), e->getMaxAngleDegrees());
        break;
    case EPET_ANIMATED_MESH:
        // The source node is shared rather than copied: emitters hold no reference on it, so a
        // copy of it would have no owner.
        if (auto* e = dynamic_cast<IAnimatedMeshParticleEmitter*>(emitter))
            return createAnimatedMeshEmitter(e->getAnimatedMeshSceneNode(), e->getFlagA(), e->getDirection(),
                                             e->getFloatValue(), e->getIntValue(), e->getFlagB(),
                                             e->getMinParticlesPerSecond(), e->getMaxParticlesPerSecond(),
                                             e->getMinStartColor(), e->getMaxStartColor(), e->getMinLifeTime(),
                                             e->getMaxLifeTime(), e->getMaxAngleDegrees());
        break;
    case EPET_BOX:
        if (auto* e = dynamic_cast<IBoxParticleEmitter*>(emitter))
            return createBoxEmitter(e->getBox(), e->getDirection(), e->getMinParticlesPerSecond(),
                                    e->getMaxParticlesPerSecond(), e->getMinStartColor(), e->getMaxStartColor(),
                                    e->getMinLifeTime(), e->getMaxLifeTime(), e->getMaxAngleDegrees());
        break;
    case EPET_CYLINDER:
        if (auto* e = dynamic_cast<ICylinderParticleEmitter*>(emitter))
            return createCylinderEmitter(e->getCenter(), e->getRadius(), e->getNormal(), e->getLength(),
                                         e->getOutlineOnly(), e->getDirection(), e->getMinParticlesPerSecond(),
                                         e->getMaxParticlesPerSecond(), e->getMinStartColor(), e->getMaxStartColor(),
                                         e->getMinLifeTime(), e->getMaxLifeTime(), e->getMaxAngleDegrees());
        break;
    case EPET_MESH:
        // The new emitter uses the same mesh, not a copy. The pointer returned by getMesh is a
        // temporary that lives until the call has finished, so the mesh is still held while the
        // constructor stores it.
        if (auto* e = dynamic_cast<IMeshParticleEmitter*>(emitter))
            return createMeshEmitter(e->getMesh().get(), e->getFlagA(), e->getDirection(), e->getFloatValue(),
                                     e->getIntValue(), e->getFlagB(), e->getMinParticlesPerSecond(),
                                     e->getMaxParticlesPerSecond(), e->getMinStartColor(), e->getMaxStartColor(),
                                     e->getMinLifeTime(), e->getMaxLifeTime(), e->getMaxAngleDegrees());
        break;
    case EPET_RING:
        if (auto* e = dynamic_cast<IRingParticleEmitter*>(emitter))
            return createRingEmitter(e->getCenter(), e->getRadius(), e->getRingThickness(), e->getDirection(),
                                     e->getMinParticlesPerSecond(), e->getMaxParticlesPerSecond(),
                                     e->getMinStartColor(), e->getMaxStartColor(), e->getMinLifeTime(),
                                     e->getMaxLifeTime(), e->getMaxAngleDegrees());
        break;
    case EPET_SPHERE:
        if (auto* e = dynamic_cast<ISphereParticleEmitter*>(emitter))
            return createSphereEmitter(e->getCenter(), e->getRadius(), e->getDirection(),
                                       e->getMinParticlesPerSecond(), e->getMaxParticlesPerSecond(),
                                       e->getMinStartColor(), e->getMaxStartColor(), e->getMinLifeTime(),
                                       e->getMaxLifeTime(), e->getMaxAngleDegrees());
        break;
    }
    // Reached for a kind without a case and, through the breaks above, for a failed cast.
    return nullptr;
}

} // namespace zorvik::scene
