/*
 * Builds a mesh node from a mesh and a transform, and clones it with a clone of the mesh, or with
 * none when the node has no mesh, then carries over the base members and Source.
 */
#include "collada/CMeshSceneNode.h"

namespace zorvik::collada {

CMeshSceneNode::CMeshSceneNode(const boost::intrusive_ptr<scene::IMesh>& mesh, s32 id, const core::vector3df& position,
                               const core::quaternion& rotation, const core::vector3df& scale)
    : scene::CMeshSceneNode(mesh, id, position, rotation, scale) {}

scene::ISceneNode* CMeshSceneNode::clone() {
    CMeshSceneNode* copy =
        new CMeshSceneNode(Mesh ? Mesh->clone() : nullptr, ID, RelativeTranslation, RelativeRotation, RelativeScale);
    copy->cloneMembers(this);
    copy->Source = Source;
    return copy;
}

} // namespace zorvik::collada
