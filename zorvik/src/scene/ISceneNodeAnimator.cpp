/*
 * Gives node animators their default behaviour: events, attach and detach hooks and sampling do
 * nothing, while clip calls are passed to an optional, reference-counted clock. Without a clock
 * those calls return -1, the same answer the clock gives for a missing clip.
 */
#include "scene/ISceneNodeAnimator.h"

#include "scene/IAnimationClock.h"

namespace zorvik::scene {

const c8* const SceneNodeAnimatorTypeNames[] = {"flyCircle", "flyStraight",       "followSpline",
                                                "rotation",  "texture",           "deletion",
                                                "collisionResponse", "cameraFPS", "cameraMaya",
                                                nullptr};

ISceneNodeAnimator::ISceneNodeAnimator(const ISceneNodeAnimator& other)
    : IReferenceCounted(other), io::IAttributeExchangingObject(other), IEventReceiver(other),
      TimeController(other.TimeController) {
    // The copy shares the clock instead of cloning it, so it needs a reference of its own; the
    // destructor drops one per animator.
    if (TimeController) TimeController->grab();
}

ISceneNodeAnimator::~ISceneNodeAnimator() {
    if (TimeController) TimeController->drop();
}

void ISceneNodeAnimator::onPostAnimate(u32) {}
bool ISceneNodeAnimator::isEventReceiverEnabled() const { return false; }
bool ISceneNodeAnimator::OnEvent(const SEvent&) { return false; }
s32 ISceneNodeAnimator::getType() const { return ESNAT_UNKNOWN; }
void ISceneNodeAnimator::onAttach(ISceneNode*) {}
void ISceneNodeAnimator::onDetach(ISceneNode*) {}
s32 ISceneNodeAnimator::getLength() const { return 0; }
void ISceneNodeAnimator::sampleAt(u32) {}
void ISceneNodeAnimator::animateAt(u32) {}

s32 ISceneNodeAnimator::setClip(u32 index) { return TimeController ? TimeController->setClip(index) : -1; }

s32 ISceneNodeAnimator::setClipByName(const c8* name) {
    return TimeController ? TimeController->setClipByName(name) : -1;
}

s32 ISceneNodeAnimator::findClip(const c8* name) { return TimeController ? TimeController->findClip(name) : -1; }

void ISceneNodeAnimator::setTimeController(IAnimationClock* controller) {
    // The new clock is grabbed before the old one is dropped: if both are the same object,
    // dropping first could destroy it. Null detaches the clock.
    if (controller) controller->grab();
    if (TimeController) TimeController->drop();
    TimeController = controller;
}

const IAnimationClock* ISceneNodeAnimator::getTimeController() const { return TimeController; }
IAnimationClock* ISceneNodeAnimator::getTimeController() { return TimeController; }

} // namespace zorvik::scene
