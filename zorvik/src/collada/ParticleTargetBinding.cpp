// Binding of the particle-property channels (target types 28 to 88): the particle node of the
// channel's target name (any case) in the root's particle-node list, the channel bound to the
// address its property table gives for the type's property name.
#include "collada/ParticleTargetBinding.h"

#include "collada/CRootSceneNode.h"
#include "collada/IParticleSceneNode.h"
#include "ps/CParticleSystemSceneNode.h"
#include "ps/ColladaParticleSystemSceneNode.h"

namespace zorvik::collada {

namespace {

struct STarget {
    const c8* Property;
    // Index into ScaleOverLifeFlags, -1 none.
    s8 OverLifeFlag;
    // The part of the value the channel writes.
    u8 Part;
};

constexpr u8 W = EPTP_WHOLE, X = EPTP_X, Y = EPTP_Y, Z = EPTP_Z;

// Types 28 to 88 in order.
const STarget kTargets[] = {
    {"BirthRate", -1, W},          {"TargetSize", -1, W},        {"SizeVariation", -1, W},
    {"Speed", -1, W},              {"SpeedVariation", -1, W},    {"Direction", -1, W},
    {"DirectionVariation", -1, W}, {"SpinTime", -1, W},          {"SpinVariation", -1, W},
    {"SpinPhase", -1, W},          {"SpinPhaseVariation", -1, W}, {"SpinAxis", -1, W},
    {"SpinAxisVariation", -1, W},  {"AnimOffset", -1, W},        {"AnimOffsetVariation", -1, W},
    {"AnimLength", -1, W},         {"AnimLengthVariation", -1, W}, {"AnimScaleMultiplier", -1, W},
    {"AnimScaleMultiplierVariation", -1, W}, // 46
    {"BirthRate", -1, W},          {"BirthRateVariation", -1, W}, {"Life", -1, W},
    {"LifeVariation", -1, W}, // 50
    {"TargetSize", -1, W},         {"TargetSize", -1, X},        {"TargetSize", -1, Y},
    {"TargetSize", -1, Z},         {"SizeVariation", -1, W},     {"SizeVariation", -1, X},
    {"SizeVariation", -1, Y},      {"SizeVariation", -1, Z},     {"SizeScale", 0, W},
    {"SizeScale", 0, X},           {"SizeScale", 0, Y},          {"SizeScale", 0, Z}, // 62
    {"Speed", -1, W},              {"SpeedVariation", -1, W},    {"SpeedScale", 1, W}, // 65
    {"Direction", -1, W},          {"Direction", -1, X},         {"Direction", -1, Y},
    {"Direction", -1, Z},          {"DirectionVariation", -1, W}, {"DirectionVariation", -1, X},
    {"DirectionVariation", -1, Y}, {"DirectionVariation", -1, Z}, // 73
    {"RadiusLength", -1, W},       {"Width", -1, W},             {"Height", -1, W},
    {"SpinPhase", -1, W},          {"SpinPhaseVariation", -1, W}, {"SpinTime", -1, W},
    {"SpinVariation", -1, W},      {"SpinScale", 2, W}, // 81
    {"SpinPivotPoint", -1, W},     {"SpinPivotPoint", -1, X},    {"SpinPivotPoint", -1, Y},
    {"SpinPivotPoint", -1, Z},     {"MotionRandom", -1, W},      {"MotionRandomVariation", -1, W},
    {"MotionRandomScale", 3, W}}; // 88
static_assert(sizeof(kTargets) / sizeof(kTargets[0]) == 61);

const STarget* targetOf(u32 type) { return type >= 28 && type <= 88 ? &kTargets[type - 28] : nullptr; }

// What the node's property table says the address holds.
ps::E_PROPERTY_TYPE propertyTypeOf(scene::ISceneNode* node, const c8* name) {
    if (auto* n = dynamic_cast<ps::CParticleSystemSceneNode*>(node))
        return n->getSystem() ? n->getSystem()->Properties.lookup(name).Type : ps::EPT_NONE;
    if (auto* n = dynamic_cast<particle_system::CParticleSystemSceneNode*>(node))
        return n->getSystem() ? n->getSystem()->Properties.lookup(name).Type : ps::EPT_NONE;
    return ps::EPT_NONE;
}

} // namespace

const c8* getParticleTargetProperty(u32 type) {
    const STarget* t = targetOf(type);
    return t ? t->Property : nullptr;
}

u8 getParticleTargetPart(u32 type) {
    const STarget* t = targetOf(type);
    return t ? t->Part : EPTP_WHOLE;
}

void bindParticleTarget(CSceneNodeAnimator& animator, u32 channel, CRootSceneNode& root) {
    const SAnimationChannel* record = animator.getChannel(channel);
    const STarget* target = record ? targetOf(record->Type) : nullptr;
    if (!target) return;
    auto* node = dynamic_cast<IParticleSceneNode*>(root.findParticleNode(animator.getChannelTargetName(channel)));
    if (!node) {
        animator.bindChannel(channel, nullptr, nullptr);
        return;
    }
    // A scale that follows the particle's life keeps whatever the channel had.
    if (target->OverLifeFlag >= 0 && node->ScaleOverLifeFlags[target->OverLifeFlag]) return;
    void* address = node->getProperty(target->Property);
    animator.bindChannel(channel, address, nullptr);
    animator.setChannelValueType(channel, address ? propertyTypeOf(node, target->Property) : ps::EPT_NONE);
    // The address lives in the node's system: the node's going away unbinds the channel.
    if (address) animator.setChannelOwner(channel, node);
}

} // namespace zorvik::collada
