// The animator of a scene built from a scene file: it plays the file's channels on the targets
// below its root node, driven by a clip timeline. Targets are bound when the animator gets a root
// (the node it is added to, or setRootNode): node channels to the node of the channel's unique
// id, and so on by target type. A bound node holds the animator as an attachment, so a node that
// goes away unbinds its channels.
#pragma once

#include "collada/CClipTimeline.h"
#include "collada/CColladaDatabase.h"
#include "scene/ISceneNodeAnimator.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace zorvik::video {
class CMaterial;
}

namespace zorvik::collada {

class CRootSceneNode;

// A binding context a channel can carry; the animator keeps its own copy.
class IAnimationBindingContext {
public:
    virtual ~IAnimationBindingContext() = default;
    virtual IAnimationBindingContext* clone() const = 0;
};

// The binding of a material-parameter channel: the parameter's name and its id in the
// material's renderer.
class SMaterialParameterBinding : public IAnimationBindingContext {
public:
    SMaterialParameterBinding(const c8* name = nullptr, u16 id = 0xFFFF) : ParameterName(name), ParameterId(id) {}
    IAnimationBindingContext* clone() const override { return new SMaterialParameterBinding(*this); }
    const c8* ParameterName;
    u16 ParameterId;
};

class CSceneNodeAnimator : public scene::ISceneNodeAnimator {
public:
    // Plays the database's channels; the timeline has the file's clips (starting at clip 0) or
    // the default clip's range.
    explicit CSceneNodeAnimator(const CColladaDatabase& database);
    ~CSceneNodeAnimator() override;

    // Advances the timeline to the time and applies every bound channel.
    void animateNode(scene::ISceneNode* node, u32 timeMs) override;
    // The node is the root: binds when it differs from the current root.
    void onAttach(scene::ISceneNode* node) override;
    // A bound node going away: its channels become unbound.
    void onDetach(scene::ISceneNode* node) override;
    ISceneNodeAnimator* clone() override;

    s32 setClip(u32 index) override;
    s32 setClipByName(const c8* name) override;
    s32 findClip(const c8* name) override;
    // Length of the current range in ms.
    s32 getLength() const override;
    // Sets the timeline's time and applies the channels.
    void sampleAt(u32 timeMs) override;
    void animateAt(u32 timeMs) override { sampleAt(timeMs); }

    // Sets the root and, when it changed and there are channels, binds every channel.
    void setRootNode(scene::ISceneNode* root);
    scene::ISceneNode* getRootNode() const { return m_root; }
    // Binds every channel below the current root by its target type (nothing without a root):
    // node types (1-5, 9-13, 20) to the node of the unique id, 14 to the weight of element
    // SubIndex of the named entry, 15 to the root, 16 to the animated value, 26 to the material,
    // 104-109 to the material with an SMaterialParameterBinding, 28-88 through the particle binder;
    // every other type to null.
    void bindAnimationTargets();

    u32 getChannelCount() const { return static_cast<u32>(m_channels.size()); }
    const c8* getChannelTargetName(u32 i) const;
    const SAnimationChannel* getChannel(u32 i) const;
    // Stores the target (not counted) and a copy of the context (null: none).
    void bindChannel(u32 i, void* target, const IAnimationBindingContext* context);
    // What a particle-property target holds (ps::E_PROPERTY_TYPE), so the channel writes it as
    // its own type; bindChannel clears it (nothing is written to such a target until it is set).
    void setChannelValueType(u32 i, u8 type);
    // The node whose memory a channel's target lies in: the node holds the animator as an
    // attachment, so its going away unbinds the channel (bindChannel forgets the owner).
    void setChannelOwner(u32 i, scene::ISceneNode* owner);
    void* getChannelTarget(u32 i) const;
    const IAnimationBindingContext* getChannelContext(u32 i) const;

    CClipTimeline& getTimeline() { return *m_timeline; }
    const CClipTimeline& getTimeline() const { return *m_timeline; }
    const CColladaDatabase& getDatabase() const { return m_database; }

    // Applies every bound channel at the time (no timeline change).
    void applyChannels(u32 timeMs);

    // Binds channels of the particle-property types (28 to 88); bindParticleTarget
    // (collada/ParticleTargetBinding.h) unless replaced. Null leaves such channels unbound.
    using ParticleTargetBinder = void (*)(CSceneNodeAnimator& animator, u32 channel, CRootSceneNode& root);
    static void setParticleTargetBinder(ParticleTargetBinder binder);

private:
    struct SBinding {
        const SAnimationChannel* Channel = nullptr;
        void* Target = nullptr;
        IAnimationBindingContext* Context = nullptr;
        u32 KeyHint = 0;
        // ps::E_PROPERTY_TYPE of a particle-property target.
        u8 ValueType = 0;
        // The node that holds the target's memory (particle properties).
        scene::ISceneNode* Owner = nullptr;
    };
    struct STextureTransform {
        video::CMaterial* Material = nullptr;
        u16 ParameterId = 0xFFFF;
        // Offset u, offset v, rotation, scale u, scale v.
        f32 Values[5] = {0.f, 0.f, 0.f, 1.f, 1.f};
    };
    void clearBinding(SBinding& binding);
    void applyChannel(SBinding& binding, u32 timeMs);
    STextureTransform& getTextureTransform(video::CMaterial* material, u16 parameterId);

    CColladaDatabase m_database;
    std::vector<SBinding> m_channels;
    boost::intrusive_ptr<CClipTimeline> m_timeline;
    scene::ISceneNode* m_root = nullptr;
    std::vector<STextureTransform> m_textureTransforms;
};

} // namespace zorvik::collada
