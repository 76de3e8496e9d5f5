// Base of every scene node animator: a counted object that nodes keep in their animator list
// and call once per frame, an optional event receiver, and an optional time controller through
// which clips are selected.
#pragma once

#include "IAttributeExchangingObject.h"
#include "IEventReceiver.h"

namespace zorvik::scene {

class IAnimationClock;
class ISceneNode;

enum ESCENE_NODE_ANIMATOR_TYPE : s32 {
    ESNAT_FLY_CIRCLE = 0,
    ESNAT_FLY_STRAIGHT = 1,
    ESNAT_FOLLOW_SPLINE = 2,
    ESNAT_ROTATION = 3,
    ESNAT_TEXTURE = 4,
    ESNAT_DELETION = 5,
    ESNAT_COLLISION_RESPONSE = 6,
    ESNAT_CAMERA_FPS = 7,
    ESNAT_CAMERA_MAYA = 8,
    ESNAT_COUNT = 9,
    // The base and every animator that does not report a kind of its own.
    ESNAT_UNKNOWN = 10
};

// Type names of the animator kinds 0 to 8, ending with a null entry.
extern const c8* const SceneNodeAnimatorTypeNames[];

class ISceneNodeAnimator : public virtual io::IAttributeExchangingObject, public IEventReceiver {
public:
    ISceneNodeAnimator() = default;
    // A copy shares the time controller (one more reference).
    ISceneNodeAnimator(const ISceneNodeAnimator& other);
    ISceneNodeAnimator& operator=(const ISceneNodeAnimator&) = delete;
    ~ISceneNodeAnimator() override;

    // Moves, turns or otherwise changes the node for the time. It must not remove animators
    // from the node; deferred removal goes through the scene manager's deletion queue.
    virtual void animateNode(ISceneNode* node, u32 timeMs) = 0;
    virtual void onPostAnimate(u32 timeMs);
    // A new animator (count 1) with the same settings, or null.
    virtual ISceneNodeAnimator* clone() = 0;
    virtual bool isEventReceiverEnabled() const;
    bool OnEvent(const SEvent& event) override;
    virtual s32 getType() const;
    virtual void onAttach(ISceneNode* node);
    virtual void onDetach(ISceneNode* node);
    // Clip control through the time controller; -1 without one.
    virtual s32 setClip(u32 index);
    virtual s32 setClipByName(const c8* name);
    virtual s32 findClip(const c8* name);
    // Holds and grabs the new controller, then releases the previous one; null clears it.
    virtual void setTimeController(IAnimationClock* controller);
    virtual const IAnimationClock* getTimeController() const;
    virtual IAnimationClock* getTimeController();
    // For track-driven animators: length in ms, sampling and applying at a time.
    virtual s32 getLength() const;
    virtual void sampleAt(u32 timeMs);
    virtual void animateAt(u32 timeMs);

protected:
    IAnimationClock* TimeController = nullptr;
};

} // namespace zorvik::scene
