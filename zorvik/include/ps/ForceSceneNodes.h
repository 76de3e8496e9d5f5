// Force nodes of the scene files ('daef'): gravity, wind and deflector. A force node does nothing
// per frame; each particle node that names it (linkForces) gets a force object in its system's
// force list. The object reads the node's parameter block (which starts with a pointer to the
// node's world matrix) on every update, so moving the node or changing a value takes effect at the
// next update. The same nodes serve both particle families.
//
// A force node keeps track of the force objects it made: when it goes before the systems, it takes
// them out of their force lists; when a system goes first, its objects tell the node.
#pragma once

#include "collada/CColladaDatabase.h"
#include "collada/IParticleSceneNode.h"
#include "collada/SSceneDocument.h"
#include "ps/ColladaParticleSystemCore.h"
#include "ps/IParticleSystemCore.h"
#include "scene/ISceneNode.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace zorvik::collada::particle_system {

// Parameter blocks: the matrix pointer first, then the kind's values.
struct SGravityForceParams {
    const core::matrix4* Transform = nullptr;
    f32 Strength = 0.f;
    f32 Decay = 0.f;
    // 0 planar (along the node's local Z axis), anything else spherical (towards the node).
    s32 Type = 0;
};

struct SWindForceParams {
    const core::matrix4* Transform = nullptr;
    f32 Strength = 0.f;
    f32 Decay = 0.f;
    f32 Turbulence = 0.f;
    f32 Frequency = 0.f;
    // Stored and saved; no computation reads it.
    f32 Scale = 0.f;
    s32 Type = 0;
};

struct SDeflectorForceParams {
    const core::matrix4* Transform = nullptr;
    f32 Bounce = 0.f;
    f32 Variation = 0.f;
    f32 Chaos = 0.f;
    // Within 0 .. 1 (the force clamps it).
    f32 Friction = 0.f;
    f32 InheritVelocity = 0.f;
    // Extent along the node's local X and Y axes.
    f32 Width = 0.f;
    f32 Length = 0.f;
};

// The wind's turbulence source: values 0 .. 2^31 - 1, the C library's rand() by default.
using WindRandomSource = int (*)();
// Null restores rand().
void setWindRandomSource(WindRandomSource source);
WindRandomSource getWindRandomSource();

class CForceSceneNode;

// Shared by a force node and its force objects; the node clears it when it goes.
struct SForceNodeLink : public IReferenceCounted {
    explicit SForceNodeLink(CForceSceneNode* node) : Node(node) {}
    CForceSceneNode* Node;
};

// What all force objects of a node carry besides the list fields: the link back to the node.
template <class TCore>
class TForceObject : public ps::TParticleForce<TCore> {
public:
    using CoreType = TCore;
    ~TForceObject() override;
    boost::intrusive_ptr<SForceNodeLink> Link;
};

// v += direction x magnitude x dt; planar or spherical with exponential decay.
template <class TCore>
class CGravityForce : public TForceObject<TCore> {
public:
    using ParticleType = typename TCore::ParticleType;
    void apply(ParticleType* first, ParticleType* last, TCore& core) override;
};

// The same pull as a drift of the position (p += w x dt), with turbulence from the wind source.
template <class TCore>
class CWindForce : public TForceObject<TCore> {
public:
    using ParticleType = typename TCore::ParticleType;
    void apply(ParticleType* first, ParticleType* last, TCore& core) override;
};

// Particles crossing the rectangle in the current step bounce off it.
template <class TCore>
class CDeflectorForce : public TForceObject<TCore> {
public:
    using ParticleType = typename TCore::ParticleType;
    void apply(ParticleType* first, ParticleType* last, TCore& core) override;
    // The node's world matrix at the previous step (at attachment before the first).
    core::matrix4 PreviousTransform;
};

class CForceSceneNode : public scene::ISceneNode, public IParticleForceNode {
public:
    // Id -1 at the origin, identity rotation, unit scale; Params' matrix pointer set to this
    // node's world matrix by the kind.
    CForceSceneNode(const CColladaDatabase& database, const SSceneForce* record);
    // Takes the node's force objects out of the systems that still hold them.
    ~CForceSceneNode() override;

    void render(void*) override {}
    // (-1, -1, -1) .. (1, 1, 1), shared by all force nodes.
    const core::aabbox3df& getBoundingBox() const override;
    u32 getType() const override { return kForceSceneNodeType; }
    const c8* getUID() const override { return Uid; }
    scene::ISceneNode* clone() override { return nullptr; }

    // The kind's parameter block (what the force objects read and match on).
    const void* getParamsKey() const { return m_paramsKey; }
    // Force objects of this node still in some system's list.
    u32 getAttachedForceCount() const { return static_cast<u32>(m_attached.size()); }

    const c8* Uid = "";
    CColladaDatabase Database;
    const SSceneForce* Record = nullptr;

protected:
    // The kinds' constructors name their parameter block.
    void setParamsKey(const void* params) { m_paramsKey = params; }
    // Hands the force object to the system of node (ps family or Collada family) and records it;
    // a node of the other family or without a system takes nothing (the object is deleted).
    template <class TForce>
    void attachTo(IParticleSceneNode* node, TForce* force);

private:
    template <class TCore>
    friend class TForceObject;
    struct SAttached {
        const void* Force;
        void* Core;
        void (*Remove)(void* core, const void* ownerKey);
    };
    void forget(const void* force);

    boost::intrusive_ptr<SForceNodeLink> m_link;
    std::vector<SAttached> m_attached;
    const void* m_paramsKey = nullptr;
};

class CGravityForceSceneNode : public CForceSceneNode {
public:
    // strength, decay and type from entries 0, 1, 2 of the record.
    CGravityForceSceneNode(const CColladaDatabase& database, const SSceneForce* record);
    void attachColladaSystem(IParticleSceneNode* node) override;
    void attachPSSystem(IParticleSceneNode* node) override;
    // ISceneNode's, then "decay", "strength" (floats) and "type" (integer).
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    // The same names back; a missing attribute keeps its field.
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    SGravityForceParams Params;
};

class CWindForceSceneNode : public CForceSceneNode {
public:
    // strength, decay, turbulence, frequency, scale, type from entries 0, 1, 3, 4, 5, 2.
    CWindForceSceneNode(const CColladaDatabase& database, const SSceneForce* record);
    void attachColladaSystem(IParticleSceneNode* node) override;
    void attachPSSystem(IParticleSceneNode* node) override;
    // ISceneNode's, then "strength", "decay", "turbulence", "frequency", "scale"; the type is
    // not saved.
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    SWindForceParams Params;
};

class CDeflectorForceSceneNode : public CForceSceneNode {
public:
    // bounce, variation, chaos, friction, inheritVelocity, width, length from entries 0 to 6.
    CDeflectorForceSceneNode(const CColladaDatabase& database, const SSceneForce* record);
    void attachColladaSystem(IParticleSceneNode* node) override;
    void attachPSSystem(IParticleSceneNode* node) override;
    // ISceneNode's, then "bounce", "variation", "chaos", "friction", "inheritVelocity", "width",
    // "length".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    SDeflectorForceParams Params;
};

extern template class CGravityForce<ps::IParticleSystemCore>;
extern template class CGravityForce<IParticleSystemCore>;
extern template class CWindForce<ps::IParticleSystemCore>;
extern template class CWindForce<IParticleSystemCore>;
extern template class CDeflectorForce<ps::IParticleSystemCore>;
extern template class CDeflectorForce<IParticleSystemCore>;

} // namespace zorvik::collada::particle_system
