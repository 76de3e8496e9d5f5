/*
 * Shared base of particle scene nodes: it joins the node to its root, links the force nodes named
 * by the source data, and publishes materials and animation tracks in a particle property table.
 * Materials has to be filled before bindMaterialTracks and bindRenderMaterial run, as both set
 * nothing when it is empty. The table is given raw pointers.
 */
#include "collada/IParticleSceneNode.h"

#include "collada/AnimationStreamingManager.h"
#include "collada/CRootSceneNode.h"
#include "ps/PropertyTable.h"
#include "video/CMaterialRenderer.h"
#include "video/EShaderParameterTypes.h"

#include <algorithm>

namespace zorvik::collada {

IParticleSceneNode::IParticleSceneNode(const CColladaDatabase& database, const SForceReferences* forceRefs,
                                       CRootSceneNode* sceneRoot)
    : scene::ISceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f),
                        core::vector3df(1.f, 1.f, 1.f)),
      Database(database), ForceRefs(forceRefs), SceneRoot(sceneRoot) {
    if (sceneRoot) m_rootLink = sceneRoot->joinParticleNodes(this);
    setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
}

IParticleSceneNode::~IParticleSceneNode() {
    // Leaves through the link obtained on joining, without going through the SceneRoot pointer.
    CRootSceneNode::leaveParticleNodes(m_rootLink, this);
    ForceSlots.clear();
    Materials.clear();
    RenderMesh = nullptr;
}

boost::intrusive_ptr<video::CMaterial> IParticleSceneNode::getMaterial(u32 index) {
    return index < Materials.size() ? Materials[index] : nullptr;
}

void IParticleSceneNode::linkForceNodes(scene::ISceneNode* root, void (IParticleForceNode::*attach)(IParticleSceneNode*)) {
    const size_t count = ForceRefs ? ForceRefs->size() : 0;
    // One slot per reference, sized even when there is no root to search; new slots start as null.
    ForceSlots.resize(count, nullptr);
    if (!root) return;
    for (size_t i = 0; i < count; ++i) {
        const std::string& id = (*ForceRefs)[i];
        if (id.empty()) continue;
        // Skips the first character, so "#wind" looks up "wind". The empty check above keeps this
        // offset inside the string.
        scene::ISceneNode* target = root->getSceneNodeFromUID(id.c_str() + 1);
        if (!target) continue;
        for (scene::ISceneNode* child : target->getChildren()) {
            // Forces are looked for among the target's direct children, not on the target itself.
            if (child->getType() != kForceSceneNodeType) continue;
            if (auto* force = dynamic_cast<IParticleForceNode*>(child)) (force->*attach)(this);
        }
    }
}

void IParticleSceneNode::bindMaterialTracks(ps::CPropertyTable& properties) {
    const CColladaDatabase& db = Database;
    for (const boost::intrusive_ptr<video::CMaterial>& material : Materials) {
        if (!material) continue;
        const c8* name = material->getName().c_str();
        const video::CMaterialRenderer* renderer = material->getRenderer();
        const u16 p = renderer ? renderer->getParameterIDBySemantic(video::ESPT_DIFFUSE_COLOR) : 0xFFFF;

        SAnimationBlock* block = nullptr;
        AnimationStreamingManager* streaming = AnimationStreamingManager::getInstance();
        if (db.getAnimationLibrary() == 0 && streaming && db.getResFile()) {
            const SAnimationClipRecord* clip = db.getAnimationClip(0);
            const s32 clipIndex = clip ? 0 : -1;
            if (!clip) clip = &db.getDefaultClip();
            // Taking the smaller bound copes with a clip stored backwards: 900 to 300 asks for the
            // block at 300. Index -1 goes with the default clip.
            block = streaming->acquireBlock(db.getResFile().get(), clipIndex, std::min(clip->Start, clip->End));
            if (block) properties.set("AnimationDatabase", static_cast<const void*>(block->Data));
        }

        const SAnimationChannel* color = nullptr;
        // An id other than 0xFFFF implies a renderer, so the dereference below needs no check of
        // its own. The fallbacks then run in order, and the first match wins; if none matches, the
        // property is set to null.
        if (p != 0xFFFF)
            color = db.findAnimationChannelByParameter(name, EATT_MATERIAL_PARAMETER,
                                                       renderer->getParameterDesc(p)->Name.c_str());
        if (!color) color = db.findAnimationChannel(name, EATT_COLOR, 255);
        if (!color) color = db.findAnimationChannelByParameter(name, EATT_MATERIAL_PARAMETER, "__zorvik_Diffuse_color");
        properties.set("DiffuseColorTrack", color);

        const SAnimationChannel* texture = db.findAnimationChannel(name, EATT_ANY_TEXTURE_TRANSFORM, 255);
        HasTextureTransformTrack = texture != nullptr;
        properties.set("TextureTransformTrack", texture);

        // Pairs with acquireBlock above; an early exit added between the two would leave the block
        // held.
        if (block) streaming->releaseBlock(block);
    }
}

void IParticleSceneNode::bindRenderMaterial(ps::CPropertyTable& properties) {
    // Only the first material counts here. If it is missing, the parameter id and the property
    // keep their previous values.
    if (Materials.empty() || !Materials[0]) return;
    const video::CMaterialRenderer* renderer = Materials[0]->getRenderer();
    DiffuseColorParamId = renderer ? renderer->getParameterIDBySemantic(video::ESPT_DIFFUSE_COLOR) : 0xFFFF;
    properties.set("RenderMaterial", Materials[0].get());
}

} // namespace zorvik::collada
