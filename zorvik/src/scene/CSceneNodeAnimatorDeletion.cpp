/*
 * Puts its node on the manager's deletion queue once FinishTime has passed.
 */
#include "scene/CSceneNodeAnimatorDeletion.h"

#include "scene/CSceneManager.h"
#include "scene/ISceneNode.h"

namespace zorvik::scene {

CSceneNodeAnimatorDeletion::CSceneNodeAnimatorDeletion(CSceneManager* manager, u32 finishTime)
    : FinishTime(finishTime), ManagerLink(manager ? manager->getLink() : nullptr) {}

CSceneNodeAnimatorDeletion::~CSceneNodeAnimatorDeletion() = default;

CSceneManager* CSceneNodeAnimatorDeletion::getSceneManager() const {
    // Null without a link or once the link's manager is gone; animateNode then does nothing.
    return ManagerLink ? ManagerLink->Manager : nullptr;
}

void CSceneNodeAnimatorDeletion::animateNode(ISceneNode* node, u32 timeMs) {
    // The comparison is strict on the far side: with a FinishTime of 1000 nothing happens at 1000,
    // and the node is queued at 1001.
    if (timeMs <= FinishTime || !node) return;
    CSceneManager* manager = getSceneManager();
    if (!manager) return;
    // The editor keeps every node it shows.
    if (manager->Parameters.getBool("VELM_Editor")) return;
    // Queued again every frame until the node is gone.
    manager->addToDeletionQueue(node);
}

ISceneNodeAnimator* CSceneNodeAnimatorDeletion::clone() {
    return new CSceneNodeAnimatorDeletion(getSceneManager(), FinishTime);
}

} // namespace zorvik::scene
