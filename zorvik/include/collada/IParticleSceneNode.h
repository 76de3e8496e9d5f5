// The base of the particle nodes of the scene files (the particle-system manager's 'daeg' node and
// the Collada particle-system node): what both keep from the scene file they came from (database,
// force references, scene root, materials, render mesh) and the six particle operations the
// object factory, the force nodes and the animation binding call.
//
// A node joins its scene root's particle-node list when it is made and leaves it when it goes
// (through a link that tells whether the root still exists, so either may go first). Particle nodes
// are not cloned.
#pragma once

#include "collada/CColladaDatabase.h"
#include "scene/IMeshBuffer.h"
#include "scene/ISceneNode.h"
#include "video/CMaterial.h"

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

namespace zorvik::video {
class IVideoDriver;
}
namespace zorvik::ps {
class CPropertyTable;
}

namespace zorvik::collada {

class CRootSceneNode;
class IParticleSceneNode;
struct SParticleNodeListLink;

// Node type of the force nodes ('daef').
inline constexpr u32 kForceSceneNodeType = scene::makeSceneNodeType('d', 'a', 'e', 'f');

// What a force node does for the particle nodes that name it: it makes a force object for the
// node's system and hands it over (the system owns it). The force nodes implement it.
class IParticleForceNode {
public:
    virtual ~IParticleForceNode() = default;
    // A force for a Collada particle system.
    virtual void attachColladaSystem(IParticleSceneNode* node) = 0;
    // A force for a particle system of the particle-system manager.
    virtual void attachPSSystem(IParticleSceneNode* node) = 0;
};

// The force references of an emitter: node ids, each with one leading character that the lookup
// skips.
using SForceReferences = std::vector<std::string>;

class IParticleSceneNode : public scene::ISceneNode {
public:
    // Id -1 at the origin, identity rotation and unit scale; joins the root's particle-node list
    // (a null root has no list) and sets automatic culling 2 (the frustum box).
    IParticleSceneNode(const CColladaDatabase& database, const SForceReferences* forceRefs, CRootSceneNode* sceneRoot);
    // Leaves the root's list (when the root still exists); releases the materials, the render mesh
    // and the database.
    ~IParticleSceneNode() override;

    bool onRegisterSceneNode() override = 0;
    void onAnimate(u32 timeMs) override = 0;
    const core::aabbox3df& getTransformedBoundingBox() override = 0;
    const c8* getUID() const override = 0;
    u32 getType() const override = 0;

    // Material index of Materials (one more reference); null past the end.
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) override;
    u32 getMaterialCount() const override { return static_cast<u32>(Materials.size()); }
    // Particle nodes are not copied: null.
    scene::ISceneNode* clone() override { return nullptr; }

    // Builds the particle system (billboard: the camera-facing variant, else the mesh variant) and
    // transfers the emitter's parameters into it.
    virtual void init(video::IVideoDriver* driver, bool billboard) = 0;
    virtual u32 getParticleCount() const = 0;
    // The address registered for the property name (a name nobody registered is entered with a
    // null address; null is returned).
    virtual void* getProperty(const c8* name) = 0;
    // The mesh drawn for each particle; sizes the node's render buffers for it.
    virtual void setRenderMesh(const boost::intrusive_ptr<scene::IMeshBuffer>& mesh) = 0;
    // Binds the node's animation tracks (colour, texture transform, scales) from the database.
    virtual void bindAnimationTracks() = 0;
    // Attaches the node to the force nodes its force references name below root.
    virtual void linkForces(scene::ISceneNode* root) = 0;

    void addMaterial(const boost::intrusive_ptr<video::CMaterial>& material) { Materials.push_back(material); }
    const CColladaDatabase& getDatabase() const { return Database; }
    const SForceReferences* getForceReferences() const { return ForceRefs; }

    // The node's id (the emitter's); empty until the derived node sets it.
    const c8* Uid = "";
    CColladaDatabase Database;
    // The emitter's "SizeScaleOverLife", "SpeedScaleOverLife", "SpinScaleOverLife" and
    // "MotionRandomScaleOverLife": the animation binding binds no channel to a scale that follows
    // the particle's life.
    u8 ScaleOverLifeFlags[4] = {0, 0, 0, 0};
    boost::intrusive_ptr<scene::IMeshBuffer> RenderMesh;
    // The time last given to onAnimate, ms.
    u32 TimeMs = 0;
    // The particle system's "ViewMatrix" and "BBox" values.
    core::matrix4* ViewMatrixValue = nullptr;
    core::aabbox3df* BoundingBoxValue = nullptr;
    const SForceReferences* ForceRefs = nullptr;
    scene::ISceneNode* SceneRoot = nullptr;
    std::vector<boost::intrusive_ptr<video::CMaterial>> Materials;
    // One slot per force reference (sized by linkForces).
    std::vector<void*> ForceSlots;
    bool HasTextureTransformTrack = false;
    // Material 0's first diffuse-colour parameter (0xffff when none).
    u16 DiffuseColorParamId = 0xFFFF;

protected:
    // linkForces of both derived nodes: ForceSlots sized to the references; each reference, its
    // first character skipped, names a node below root (unique id, any case); each child of that
    // node of type 'daef' that is a force node gets attach called with this node. Ids that name
    // nothing are skipped.
    void linkForceNodes(scene::ISceneNode* root, void (IParticleForceNode::*attach)(IParticleSceneNode*));
    // The tracks of each material in order, written into the system's properties (the last
    // material's win): "DiffuseColorTrack" by the material's diffuse-colour parameter name (type
    // 104), else type 25, else parameter "__zorvik_Diffuse_color"; "TextureTransformTrack" by type
    // 256 (and HasTextureTransformTrack). The channels carry their data; a document without
    // animation of its own also hands the streamed block of its first clip to "AnimationDatabase".
    void bindMaterialTracks(ps::CPropertyTable& properties);
    // DiffuseColorParamId from material 0's renderer and "RenderMaterial" = material 0.
    void bindRenderMaterial(ps::CPropertyTable& properties);

private:
    boost::intrusive_ptr<SParticleNodeListLink> m_rootLink;
};

} // namespace zorvik::collada
