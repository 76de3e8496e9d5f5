/*
 * Plays a database's animation channels onto a scene tree. The constructor makes one binding per
 * channel and a clip timeline; setting a root resolves channel names into raw target pointers, and
 * animateNode then advances the timeline, samples the bound channels and writes their values.
 * Targets are stored untyped, so the channel type decides both what bindAnimationTargets stores
 * and what applyChannel casts back to; the two must change together. The animator also attaches
 * itself to target nodes below the root, so that onDetach can clear pointers to a node that
 * leaves.
 */
#include "collada/CSceneNodeAnimator.h"

#include "collada/AnimationChannel.h"
#include "collada/CRootSceneNode.h"
#include "collada/ParticleTargetBinding.h"
#include "ps/PropertyTable.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/EShaderParameterTypes.h"

#include <cmath>

namespace zorvik::collada {

namespace {

// Shared by all animators, so replacing it affects each one at its next bind. While it is null,
// particle channels under a collada root keep the binding they had.
CSceneNodeAnimator::ParticleTargetBinder s_particleBinder = &bindParticleTarget;

// Types whose target is a node looked up by UID. Root translation is tested separately by the
// callers, because its target is the root itself and needs no lookup.
bool isNodeTarget(u32 type) { return (type >= 1 && type <= 5) || (type >= 9 && type <= 13) || type == 20; }

// A particle property written as its own type: a number (or a scale's constant) takes the first
// value, a vector the channel's components (or one component); anything else is not written.
void writeParticleValue(void* target, u8 valueType, u8 part, const f32* v, u32 n) {
    switch (valueType) {
    case ps::EPT_F32:
    case ps::EPT_SCALE: *static_cast<f32*>(target) = v[0]; break;
    case ps::EPT_S32:
    case ps::EPT_FLAG: {
        // Rounds to nearest, by default with ties to even: 2.5 becomes 2 and 3.5 becomes 4. NaN
        // and infinity become 0 and large values clamp, because casting them directly to an
        // integer is undefined.
        f64 r = std::nearbyint(static_cast<f64>(v[0]));
        if (!std::isfinite(r)) r = 0.0;
        *static_cast<s32*>(target) = r >= 2147483647.0 ? 0x7fffffff : r <= -2147483648.0 ? (-0x7fffffff - 1) : static_cast<s32>(r);
        break;
    }
    case ps::EPT_U32: {
        // Same steps as the signed case, but the lower limit is 0: -3.2 rounds to -3 and is stored
        // as 0.
        f64 r = std::nearbyint(static_cast<f64>(v[0]));
        if (!std::isfinite(r)) r = 0.0;
        *static_cast<u32*>(target) = r >= 4294967295.0 ? 0xffffffffu : r <= 0.0 ? 0u : static_cast<u32>(r);
        break;
    }
    case ps::EPT_VECTOR3: {
        f32* c = static_cast<f32*>(target);
        // A whole vector keeps its old trailing components when n is below 3. A single part writes
        // one float, at its distance from EPTP_X.
        if (part == EPTP_WHOLE) {
            for (u32 k = 0; k < n && k < 3; ++k) c[k] = v[k];
        } else {
            c[part - EPTP_X] = v[0];
        }
        break;
    }
    default: break;
    }
}

} // namespace

void CSceneNodeAnimator::setParticleTargetBinder(ParticleTargetBinder binder) { s_particleBinder = binder; }

CSceneNodeAnimator::CSceneNodeAnimator(const CColladaDatabase& database) : m_database(database) {
    const u32 count = database.getAnimationChannelCount();
    m_channels.resize(count);
    // Bindings point at the database's own channel records, so those must stay alive and in place
    // as long as the animator does.
    for (u32 i = 0; i < count; ++i) m_channels[i].Channel = database.getAnimationChannel(i);
    const u32 clips = database.getAnimationClipCount();
    // Passing false makes intrusive_ptr adopt the object without adding a reference; the timeline
    // relies on the count it was created with.
    m_timeline = boost::intrusive_ptr<CClipTimeline>(
        new CClipTimeline(clips ? database.getAnimationClip(0) : nullptr, clips), false);
    // Without clip records the timeline has no range to take over, so the default clip supplies
    // it.
    if (!clips) {
        const SAnimationClipRecord& clip = database.getDefaultClip();
        m_timeline->setRange(static_cast<s32>(clip.Start), static_cast<s32>(clip.End), true);
    }
}

CSceneNodeAnimator::~CSceneNodeAnimator() {
    for (SBinding& b : m_channels) clearBinding(b);
}

// The context is owned by the binding and deleted here. Channel and KeyHint are kept, so the entry
// can be bound again.
void CSceneNodeAnimator::clearBinding(SBinding& binding) {
    delete binding.Context;
    binding.Context = nullptr;
    binding.Target = nullptr;
    binding.ValueType = 0;
    binding.Owner = nullptr;
}

// Call this after bindChannel, which resets ValueType and Owner through clearBinding; a type set
// earlier would be lost.
void CSceneNodeAnimator::setChannelValueType(u32 i, u8 type) {
    if (i < m_channels.size()) m_channels[i].ValueType = type;
}

// Names the node whose removal must invalidate a target that is not itself a node. Attaching to
// the owner lets onDetach match it; the root is left out because its detach clears all bindings
// anyway.
void CSceneNodeAnimator::setChannelOwner(u32 i, scene::ISceneNode* owner) {
    if (i >= m_channels.size()) return;
    m_channels[i].Owner = owner;
    if (owner && owner != m_root) owner->addAttachment(this);
}

// Only looping and speed carry over. Root, targets and current clip do not, so the copy resolves
// its own targets once it is given a root.
scene::ISceneNodeAnimator* CSceneNodeAnimator::clone() {
    CSceneNodeAnimator* copy = new CSceneNodeAnimator(m_database);
    copy->m_timeline->Looping = m_timeline->Looping;
    copy->m_timeline->Speed = m_timeline->Speed;
    return copy;
}

const c8* CSceneNodeAnimator::getChannelTargetName(u32 i) const {
    return i < m_channels.size() ? m_channels[i].Channel->Target.c_str() : nullptr;
}

const SAnimationChannel* CSceneNodeAnimator::getChannel(u32 i) const {
    return i < m_channels.size() ? m_channels[i].Channel : nullptr;
}

// Stores a clone of the context, so a caller may pass a local one, as bindAnimationTargets does. A
// null target is allowed and makes applyChannel skip the channel.
void CSceneNodeAnimator::bindChannel(u32 i, void* target, const IAnimationBindingContext* context) {
    if (i >= m_channels.size()) return;
    SBinding& b = m_channels[i];
    clearBinding(b);
    b.Target = target;
    b.Context = context ? context->clone() : nullptr;
}

void* CSceneNodeAnimator::getChannelTarget(u32 i) const { return i < m_channels.size() ? m_channels[i].Target : nullptr; }

const IAnimationBindingContext* CSceneNodeAnimator::getChannelContext(u32 i) const {
    return i < m_channels.size() ? m_channels[i].Context : nullptr;
}

void CSceneNodeAnimator::onAttach(scene::ISceneNode* node) { setRootNode(node); }

void CSceneNodeAnimator::onDetach(scene::ISceneNode* node) {
    if (!node) return;
    if (node == m_root) {
        // The root is going: nothing below it may be reached any more.
        m_root = nullptr;
        for (SBinding& b : m_channels) clearBinding(b);
        // Entries are keyed by material address; a stale one could match a different material
        // created later at that address.
        m_textureTransforms.clear();
        return;
    }
    // Target is compared only for node types, whose pointer was stored from an ISceneNode. Other
    // targets are matched through Owner.
    for (SBinding& b : m_channels)
        if ((isNodeTarget(b.Channel->Type) && b.Target == node) || b.Owner == node) clearBinding(b);
}

// Targets are resolved only when the root changes. Nodes or materials added later under the same
// root stay unbound until bindAnimationTargets runs again.
void CSceneNodeAnimator::setRootNode(scene::ISceneNode* root) {
    if (root == m_root) return;
    m_root = root;
    if (!m_channels.empty()) bindAnimationTargets();
}

void CSceneNodeAnimator::bindAnimationTargets() {
    if (!m_root) return;
    m_textureTransforms.clear();
    // Null when the root is of another class. Node and root translation channels still bind then,
    // while the remaining types get a null target.
    CRootSceneNode* root = dynamic_cast<CRootSceneNode*>(m_root);
    for (u32 i = 0; i < m_channels.size(); ++i) {
        const SAnimationChannel& channel = *m_channels[i].Channel;
        const c8* name = channel.Target.c_str();
        const u32 type = channel.Type;
        if (isNodeTarget(type)) {
            scene::ISceneNode* node = m_root->getSceneNodeFromUID(name);
            bindChannel(i, node, nullptr);
            if (node && node != m_root) node->addAttachment(this);
        } else if (type == EATT_ROOT_TRANSLATION) {
            bindChannel(i, m_root, nullptr);
        } else if (type == EATT_NAMED_ENTRY) {
            SNamedEntry* entry = root ? root->findNamedEntry(name) : nullptr;
            // With 3 elements, sub indices 0 to 2 bind and 3 gives a null target. The stored
            // address lies inside Elements, so that list must not be reallocated while bound.
            const bool inside = entry && channel.SubIndex < entry->Elements.size();
            bindChannel(i, inside ? &entry->Elements[channel.SubIndex].Weight : nullptr, nullptr);
        } else if (type == EATT_ANIMATED_VALUE) {
            CSceneNode* node = root ? root->findAnimatedNode(name) : nullptr;
            bindChannel(i, node ? &node->AnimatedValue : nullptr, nullptr);
        } else if (type == EATT_MATERIAL) {
            // The binding takes no reference, so something else has to keep the material alive.
            bindChannel(i, root ? root->findMaterial(name).get() : nullptr, nullptr);
        } else if (type >= EATT_MATERIAL_PARAMETER && type <= EATT_TEXTURE_SCALE_V) {
            video::CMaterial* material = root ? root->findMaterial(name).get() : nullptr;
            if (!material) {
                bindChannel(i, nullptr, nullptr);
                continue;
            }
            // Resolved once here to spare applyChannel a name lookup per frame. 0xFFFF marks a
            // missing id, and such channels are skipped when applied.
            const u16 id = material->getRenderer() ? material->getRenderer()->getParameterID(channel.Parameter.c_str(), 0) : 0xFFFF;
            const SMaterialParameterBinding context(channel.Parameter.c_str(), id);
            bindChannel(i, material, &context);
        } else if (type >= 28 && type <= 88) {
            if (!root)
                bindChannel(i, nullptr, nullptr);
            else if (s_particleBinder)
                s_particleBinder(*this, i, *root);
        } else {
            bindChannel(i, nullptr, nullptr);
        }
    }
}

// Each texture channel drives one value but the parameter takes a whole matrix, so channels with
// the same material and id share an entry. Use the returned reference before the next call, as
// push_back may move the entries.
CSceneNodeAnimator::STextureTransform& CSceneNodeAnimator::getTextureTransform(video::CMaterial* material,
                                                                               u16 parameterId) {
    for (STextureTransform& t : m_textureTransforms)
        if (t.Material == material && t.ParameterId == parameterId) return t;
    STextureTransform t;
    t.Material = material;
    t.ParameterId = parameterId;
    m_textureTransforms.push_back(t);
    return m_textureTransforms.back();
}

void CSceneNodeAnimator::applyChannel(SBinding& binding, u32 timeMs) {
    if (!binding.Target) return;
    const SAnimationChannel& channel = *binding.Channel;
    // Zero filled, so components a channel does not supply read as 0: two sampled values give a
    // position of (x, y, 0).
    f32 v[kMaxChannelComponents] = {};
    const u32 n = sampleChannel(channel, timeMs, v, binding.KeyHint, true);
    if (n == 0) return;
    const u32 type = channel.Type;
    if (isNodeTarget(type) || type == EATT_ROOT_TRANSLATION) {
        scene::ISceneNode* node = static_cast<scene::ISceneNode*>(binding.Target);
        switch (type) {
        case EATT_TRANSLATION:
        case EATT_ROOT_TRANSLATION: node->setPosition(core::vector3df(v[0], v[1], v[2])); break;
        case EATT_TRANSLATION_X:
        case EATT_TRANSLATION_Y:
        case EATT_TRANSLATION_Z: {
            // The other two components are read back from the node, so separate X, Y and Z
            // channels on one node do not overwrite each other.
            core::vector3df p = node->getPosition();
            (type == EATT_TRANSLATION_X ? p.X : type == EATT_TRANSLATION_Y ? p.Y : p.Z) = v[0];
            node->setPosition(p);
            break;
        }
        case EATT_ROTATION: {
            // Sampled components need not have unit length, which a rotation quaternion requires.
            core::quaternion q(v[0], v[1], v[2], v[3]);
            q.normalize();
            node->setRotation(q);
            break;
        }
        case EATT_SCALE: node->setScale(core::vector3df(v[0], v[1], v[2])); break;
        case EATT_SCALE_X:
        case EATT_SCALE_Y:
        case EATT_SCALE_Z: {
            core::vector3df s = node->getScale();
            (type == EATT_SCALE_X ? s.X : type == EATT_SCALE_Y ? s.Y : s.Z) = v[0];
            node->setScale(s);
            break;
        }
        // Visibility arrives as a float and switches halfway: 0.49 hides the node, 0.5 shows it.
        case EATT_VISIBILITY: node->setVisible(v[0] >= 0.5f); break;
        case EATT_MATRIX: {
            core::matrix4 m;
            for (u32 i = 0; i < 16; ++i) m[i] = v[i];
            node->setRelativeTransformation(m);
            break;
        }
        default: break;
        }
        return;
    }
    switch (type) {
    case EATT_NAMED_ENTRY:
    case EATT_ANIMATED_VALUE: *static_cast<f32*>(binding.Target) = v[0]; break;
    case EATT_MATERIAL: {
        video::CMaterial* material = static_cast<video::CMaterial*>(binding.Target);
        // This type stores no context, so the id is looked up at each write and follows a change
        // of renderer.
        const u16 id = material->getRenderer() ? material->getRenderer()->getParameterIDBySemantic(video::ESPT_DIFFUSE_COLOR) : 0xFFFF;
        if (id != 0xFFFF) material->setParameterCvt(id, 0, video::SColorf(v[0], v[1], v[2], v[3]));
        break;
    }
    default: {
        if (type >= 28 && type <= 88) {
            writeParticleValue(binding.Target, binding.ValueType, getParticleTargetPart(type), v, n);
            break;
        }
        if (type < EATT_MATERIAL_PARAMETER || type > EATT_TEXTURE_SCALE_V || !binding.Context) break;
        video::CMaterial* material = static_cast<video::CMaterial*>(binding.Target);
        const u16 id = static_cast<SMaterialParameterBinding*>(binding.Context)->ParameterId;
        if (id == 0xFFFF) break;
        if (type == EATT_MATERIAL_PARAMETER) {
            // The component count selects the parameter type; a count without a case, such as 9,
            // writes nothing.
            switch (n) {
            case 1: material->setParameterCvt(id, 0, v[0]); break;
            case 2: material->setParameterCvt(id, 0, core::vector2df(v[0], v[1])); break;
            case 3: material->setParameterCvt(id, 0, core::vector3df(v[0], v[1], v[2])); break;
            case 4: material->setParameterCvt(id, 0, core::vector4df(v[0], v[1], v[2], v[3])); break;
            case 16: {
                core::matrix4 m;
                for (u32 i = 0; i < 16; ++i) m[i] = v[i];
                material->setParameter(id, 0, m);
                break;
            }
            default: break;
            }
            break;
        }
        // Texture transform: offset, rotation about the texture centre, then scale.
        STextureTransform& t = getTextureTransform(material, id);
        // Slots count from EATT_TEXTURE_OFFSET_U: 0 and 1 are offsets, 2 the angle in radians, 3
        // and 4 scales. Only one slot changes per call, but the matrix is rebuilt from all five.
        t.Values[type - EATT_TEXTURE_OFFSET_U] = v[0];
        const f32 c = std::cos(t.Values[2]), s = std::sin(t.Values[2]);
        core::matrix4 m;
        // With angle 0, scales 2 and 3 and offsets 0.5 and 0, m[0] is 2, m[5] is 3, m[12] is 0.5,
        // and m[1], m[4] and m[13] are 0.
        m[0] = c * t.Values[3];
        m[1] = s * t.Values[3];
        m[4] = -s * t.Values[4];
        m[5] = c * t.Values[4];
        m[12] = t.Values[0];
        m[13] = t.Values[1];
        material->setParameter(id, 0, m);
        break;
    }
    }
}

// Runs in database order, so if two channels drive the same value the later one stays.
void CSceneNodeAnimator::applyChannels(u32 timeMs) {
    for (SBinding& b : m_channels) applyChannel(b, timeMs);
}

// The timeline is updated before sampling because channels are keyed in clip time, not in the
// caller's clock.
void CSceneNodeAnimator::animateNode(scene::ISceneNode* node, u32 timeMs) {
    if (node && node != m_root) setRootNode(node);
    m_timeline->update(timeMs);
    applyChannels(m_timeline->getCurrentTime());
}

s32 CSceneNodeAnimator::setClip(u32 index) {
    return m_timeline->setClip(static_cast<s32>(index));
}

s32 CSceneNodeAnimator::setClipByName(const c8* name) { return m_timeline->setClipByName(name); }
s32 CSceneNodeAnimator::findClip(const c8* name) { return m_timeline->findClip(name); }

// A range of 500 to 2000 gives 1500 milliseconds; Speed is not taken into account.
s32 CSceneNodeAnimator::getLength() const {
    return static_cast<s32>(m_timeline->EndMs - m_timeline->StartMs);
}

// Applies exactly the given time, whereas animateNode applies whatever the timeline reports after
// its update.
void CSceneNodeAnimator::sampleAt(u32 timeMs) {
    m_timeline->setTime(timeMs);
    applyChannels(timeMs);
}

} // namespace zorvik::collada
