// Queues its node for removal from the scene once the finish time has passed.
#pragma once

#include "scene/ISceneNodeAnimator.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class CSceneManager;
struct SSceneManagerLink;

class CSceneNodeAnimatorDeletion : public ISceneNodeAnimator {
public:
    // The manager is not kept alive; once it is gone the animator does nothing.
    CSceneNodeAnimatorDeletion(CSceneManager* manager, u32 finishTime);
    ~CSceneNodeAnimatorDeletion() override;

    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* clone() override;
    s32 getType() const override { return ESNAT_DELETION; }

    u32 getFinishTime() const { return FinishTime; }
    // Null once the manager is gone.
    CSceneManager* getSceneManager() const;

private:
    u32 FinishTime;
    boost::intrusive_ptr<SSceneManagerLink> ManagerLink;
};

} // namespace zorvik::scene
