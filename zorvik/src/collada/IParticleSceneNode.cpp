#include "collada/IParticleSceneNode.h"

#include "collada/CRootSceneNode.h"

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
    ForceSlots.resize(count, nullptr);
    if (!root) return;
    for (size_t i = 0; i < count; ++i) {
        const std::string& id = (*ForceRefs)[i];
        if (id.empty()) continue;
        scene::ISceneNode* target = root->getSceneNodeFromUID(id.c_str() + 1);
        if (!target) continue;
        for (scene::ISceneNode* child : target->getChildren()) {
            if (child->getType() != kForceSceneNodeType) continue;
            if (auto* force = dynamic_cast<IParticleForceNode*>(child)) (force->*attach)(this);
        }
    }
}

} // namespace zorvik::collada
