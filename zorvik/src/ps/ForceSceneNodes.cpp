#include "ps/ForceSceneNodes.h"

#include "IAttributes.h"
#include "ps/CParticleSystemSceneNode.h"
#include "ps/ColladaParticleSystemSceneNode.h"

#include <algorithm>

namespace zorvik::collada::particle_system {

namespace {

// Removes count force objects of that owner from the core's list.
template <class TCore>
void removeByOwner(void* core, const void* ownerKey) {
    // removeForce matches on the key alone.
    struct SKey : ps::TParticleForce<TCore> {
        void apply(typename TCore::ParticleType*, typename TCore::ParticleType*, TCore&) override {}
    } key;
    key.OwnerKey = ownerKey;
    static_cast<TCore*>(core)->removeForce(&key);
}

template <class TCore>
TCore* systemOf(IParticleSceneNode* node);

template <>
ps::IParticleSystemCore* systemOf<ps::IParticleSystemCore>(IParticleSceneNode* node) {
    auto* n = dynamic_cast<ps::CParticleSystemSceneNode*>(node);
    return n ? n->getSystem() : nullptr;
}

template <>
IParticleSystemCore* systemOf<IParticleSystemCore>(IParticleSceneNode* node) {
    auto* n = dynamic_cast<CParticleSystemSceneNode*>(node);
    return n ? n->getSystem() : nullptr;
}

// Reads a float when the attribute is there; otherwise the field stays.
void readFloat(io::IAttributes* in, const c8* name, f32& field) {
    if (in->hasAttribute(name)) field = in->getFloat(name);
}

const SSceneForce& recordOrEmpty(const SSceneForce* record) {
    static const SSceneForce empty;
    return record ? *record : empty;
}

} // namespace

template <class TCore>
TForceObject<TCore>::~TForceObject() {
    if (Link && Link->Node) Link->Node->forget(this);
}

template class TForceObject<ps::IParticleSystemCore>;
template class TForceObject<IParticleSystemCore>;

CForceSceneNode::CForceSceneNode(const CColladaDatabase& database, const SSceneForce* record)
    : scene::ISceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f),
                        core::vector3df(1.f, 1.f, 1.f)),
      Database(database), Record(record), m_link(new SForceNodeLink(this), false) {}

CForceSceneNode::~CForceSceneNode() {
    // The objects must not call back while they go.
    m_link->Node = nullptr;
    const std::vector<SAttached> attached = std::move(m_attached);
    m_attached.clear();
    const void* key = getParamsKey();
    for (const SAttached& a : attached) a.Remove(a.Core, key);
}

const core::aabbox3df& CForceSceneNode::getBoundingBox() const {
    static const core::aabbox3df box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    return box;
}

void CForceSceneNode::forget(const void* force) {
    auto it = std::find_if(m_attached.begin(), m_attached.end(), [force](const SAttached& a) { return a.Force == force; });
    if (it != m_attached.end()) m_attached.erase(it);
}

template <class TForce>
void CForceSceneNode::attachTo(IParticleSceneNode* node, TForce* force) {
    using Core = typename TForce::CoreType;
    Core* core = node ? systemOf<Core>(node) : nullptr;
    if (!core) {
        delete force;
        return;
    }
    force->OwnerKey = getParamsKey();
    force->Params = getParamsKey();
    force->Link = m_link;
    m_attached.push_back({force, core, &removeByOwner<Core>});
    core->addForce(force);
}

CGravityForceSceneNode::CGravityForceSceneNode(const CColladaDatabase& database, const SSceneForce* record)
    : CForceSceneNode(database, record) {
    const SSceneForce& r = recordOrEmpty(record);
    Params.Transform = &AbsoluteTransformation;
    setParamsKey(&Params);
    Params.Strength = r.getFloat(0);
    Params.Decay = r.getFloat(1);
    Params.Type = r.getInt(2);
}

void CGravityForceSceneNode::attachColladaSystem(IParticleSceneNode* node) {
    attachTo(node, new CGravityForce<IParticleSystemCore>());
}

void CGravityForceSceneNode::attachPSSystem(IParticleSceneNode* node) {
    attachTo(node, new CGravityForce<ps::IParticleSystemCore>());
}

void CGravityForceSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    ISceneNode::serializeAttributes(out, options);
    out->addFloat("decay", Params.Decay);
    out->addFloat("strength", Params.Strength);
    out->addInt("type", Params.Type);
}

void CGravityForceSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    ISceneNode::deserializeAttributes(in, options);
    readFloat(in, "decay", Params.Decay);
    readFloat(in, "strength", Params.Strength);
    if (in->hasAttribute("type")) Params.Type = in->getInt("type");
}

CWindForceSceneNode::CWindForceSceneNode(const CColladaDatabase& database, const SSceneForce* record)
    : CForceSceneNode(database, record) {
    const SSceneForce& r = recordOrEmpty(record);
    Params.Transform = &AbsoluteTransformation;
    setParamsKey(&Params);
    Params.Strength = r.getFloat(0);
    Params.Decay = r.getFloat(1);
    Params.Turbulence = r.getFloat(3);
    Params.Frequency = r.getFloat(4);
    Params.Scale = r.getFloat(5);
    Params.Type = r.getInt(2);
}

void CWindForceSceneNode::attachColladaSystem(IParticleSceneNode* node) {
    attachTo(node, new CWindForce<IParticleSystemCore>());
}

void CWindForceSceneNode::attachPSSystem(IParticleSceneNode* node) { attachTo(node, new CWindForce<ps::IParticleSystemCore>()); }

void CWindForceSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    ISceneNode::serializeAttributes(out, options);
    out->addFloat("strength", Params.Strength);
    out->addFloat("decay", Params.Decay);
    out->addFloat("turbulence", Params.Turbulence);
    out->addFloat("frequency", Params.Frequency);
    out->addFloat("scale", Params.Scale);
}

void CWindForceSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    ISceneNode::deserializeAttributes(in, options);
    readFloat(in, "strength", Params.Strength);
    readFloat(in, "decay", Params.Decay);
    readFloat(in, "turbulence", Params.Turbulence);
    readFloat(in, "frequency", Params.Frequency);
    readFloat(in, "scale", Params.Scale);
}

CDeflectorForceSceneNode::CDeflectorForceSceneNode(const CColladaDatabase& database, const SSceneForce* record)
    : CForceSceneNode(database, record) {
    const SSceneForce& r = recordOrEmpty(record);
    Params.Transform = &AbsoluteTransformation;
    setParamsKey(&Params);
    Params.Bounce = r.getFloat(0);
    Params.Variation = r.getFloat(1);
    Params.Chaos = r.getFloat(2);
    Params.Friction = r.getFloat(3);
    Params.InheritVelocity = r.getFloat(4);
    Params.Width = r.getFloat(5);
    Params.Length = r.getFloat(6);
}

void CDeflectorForceSceneNode::attachColladaSystem(IParticleSceneNode* node) {
    auto* force = new CDeflectorForce<IParticleSystemCore>();
    force->Order = 1;
    force->PreviousTransform = AbsoluteTransformation;
    attachTo(node, force);
}

void CDeflectorForceSceneNode::attachPSSystem(IParticleSceneNode* node) {
    auto* force = new CDeflectorForce<ps::IParticleSystemCore>();
    force->Order = 1;
    force->PreviousTransform = AbsoluteTransformation;
    attachTo(node, force);
}

void CDeflectorForceSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    ISceneNode::serializeAttributes(out, options);
    out->addFloat("bounce", Params.Bounce);
    out->addFloat("variation", Params.Variation);
    out->addFloat("chaos", Params.Chaos);
    out->addFloat("friction", Params.Friction);
    out->addFloat("inheritVelocity", Params.InheritVelocity);
    out->addFloat("width", Params.Width);
    out->addFloat("length", Params.Length);
}

void CDeflectorForceSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    ISceneNode::deserializeAttributes(in, options);
    readFloat(in, "bounce", Params.Bounce);
    readFloat(in, "variation", Params.Variation);
    readFloat(in, "chaos", Params.Chaos);
    readFloat(in, "friction", Params.Friction);
    readFloat(in, "inheritVelocity", Params.InheritVelocity);
    readFloat(in, "width", Params.Width);
    readFloat(in, "length", Params.Length);
}

} // namespace zorvik::collada::particle_system
