/*
 * Builds a node with an identity transformation and culling off, whose clone carries over the
 * shared members and the box.
 */
#include "scene/CEmptySceneNode.h"

namespace zorvik::scene {

CEmptySceneNode::CEmptySceneNode(s32 id)
    : ISceneNode(id, core::vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 1.f, 1.f)) {
    setAutomaticCulling(EAC_OFF);
}

ISceneNode* CEmptySceneNode::clone() {
    CEmptySceneNode* copy = new CEmptySceneNode(ID);
    copy->cloneMembers(this);
    copy->Box = Box;
    return copy;
}

} // namespace zorvik::scene
