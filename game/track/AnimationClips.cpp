/*
 * Finds clips by name in an animator's timeline and plays, queries or seeks them there. Selection,
 * time and loop flag live in that timeline, so playing a clip decides which start and end the
 * later finish, time-left and seek calls measure against. Posing a node from a single frame goes
 * another way: it samples the channels directly and leaves the timeline's selection and time as
 * they were.
 */
#include "track/AnimationClips.h"

#include "collada/AnimationChannel.h"
#include "collada/CColladaDatabase.h"
#include "collada/CSceneNodeAnimator.h"
#include "scene/ISceneNode.h"

#include <strings.h>

#include <algorithm>
#include <string>

using namespace zorvik;

namespace {

const collada::SAnimationClipRecord* findClipRecord(const ClipAnimator* animator, const char* clip) {
    if (!animator || !clip) return nullptr;
    const collada::CClipTimeline& timeline = animator->getTimeline();
    const s32 index = timeline.findClip(clip);
    // Points into the timeline's own clip array, so the result must not outlive the animator.
    return index < 0 ? nullptr : &timeline.Clips[index];
}

} // namespace

ClipAnimator* AttachAnimationFromFile(scene::ISceneNode* node, const char* fileName,
                                      collada::CColladaFactory* factory) {
    if (!node || !fileName || !*fileName) return nullptr;
    const collada::CColladaDatabase database(fileName, factory);
    if (!database.isValid()) return nullptr;
    boost::intrusive_ptr<collada::CSceneNodeAnimator> animator = database.buildAnimator();
    if (!animator) return nullptr;
    node->addAnimator(animator.get());
    // Hands the local reference to the caller instead of releasing it on return.
    return animator.detach();
}

bool PlayAnimationClip(ClipAnimator* animator, const char* clip, bool loop, bool restart) {
    if (!clip) return true;
    if (!animator) return false;
    collada::CClipTimeline& timeline = animator->getTimeline();
    if (!*clip) {
        timeline.setLooping(loop);
        return true;
    }
    const s32 index = timeline.findClip(clip);
    // An unknown name leaves the running clip and its loop flag untouched.
    if (index < 0) return false;
    // Selecting the clip puts the time at its start; a restart also clears the end state.
    timeline.setClip(index);
    if (restart) timeline.setTime(timeline.StartMs);
    timeline.setLooping(loop);
    return true;
}

bool IsAnimationClipFinished(const ClipAnimator* animator) {
    // Without an animator the clip counts as finished, so code waiting for the end does not wait
    // forever.
    if (!animator) return true;
    const collada::CClipTimeline& timeline = animator->getTimeline();
    return timeline.getCurrentTime() == timeline.EndMs;
}

int GetAnimationTimeLeft(const ClipAnimator* animator) {
    if (!animator) return 0;
    const collada::CClipTimeline& timeline = animator->getTimeline();
    // Both times become signed before the subtraction, so a time past the end gives a negative
    // number, not a huge one.
    return static_cast<int>(timeline.EndMs) - static_cast<int>(timeline.getCurrentTime());
}

bool HasAnimationClip(const ClipAnimator* animator, const char* clip) {
    return findClipRecord(animator, clip) != nullptr;
}

bool SetAnimationTime(ClipAnimator* animator, int timeMs) {
    if (!animator) return false;
    collada::CClipTimeline& timeline = animator->getTimeline();
    const int length = static_cast<int>(timeline.EndMs - timeline.StartMs);
    const int t = std::clamp(timeMs, 0, length);
    timeline.setTime(timeline.StartMs + static_cast<u32>(t));
    // Poses the channels at once. With a clip from 1000 to 3000 ms, a request for 2500 is clamped
    // to 2000, poses time 3000 and returns true; a request for exactly 2000 returns false.
    animator->applyChannels(timeline.getCurrentTime());
    return timeMs > length;
}

void RemoveAnimator(ClipAnimator* animator, scene::ISceneNode* node) {
    if (animator && node) node->removeAnimator(animator);
}

bool ApplyClipFrameToNode(ClipAnimator* animator, scene::ISceneNode* node, const char* target, const char* clip,
                          int frame) {
    const collada::SAnimationClipRecord* record = findClipRecord(animator, clip);
    if (!record || !node) return false;
    const int64_t lengthMs = static_cast<int64_t>(record->End) - record->Start;
    const int64_t frames = lengthMs * kClipFramesPerSecond / 1000;
    // A clip shorter than one frame has nothing to sample.
    if (frames <= 0) return false;
    const int64_t f = frame < 0 ? frames - 1 : frame;
    const int64_t startFrame = static_cast<int64_t>(record->Start) * kClipFramesPerSecond / 1000;
    // For a clip from 1000 to 2000 ms, frames and startFrame are both 30: frame 31 wraps to 1 and
    // samples 1033 ms, frame -1 becomes 29 and samples 1966 ms.
    const u32 timeMs = static_cast<u32>((startFrame + f % frames) * 1000 / kClipFramesPerSecond);

    const std::string wanted = std::string(target ? target : "") + "-node";
    for (u32 i = 0; i < animator->getChannelCount(); ++i) {
        const collada::SAnimationChannel* channel = animator->getChannel(i);
        if (!channel || strcasecmp(channel->Target.c_str(), wanted.c_str()) != 0) continue;
        f32 v[collada::kMaxChannelComponents] = {};
        u32 hint = 0;
        if (channel->Type == collada::EATT_ROTATION) {
            // Starts from the identity rotation; a sample with fewer than four components leaves
            // the node's rotation alone.
            v[3] = 1.f;
            if (collada::sampleChannel(*channel, timeMs, v, hint) >= 4) {
                core::quaternion q(v[0], v[1], v[2], v[3]);
                q.normalize();
                node->setRotation(q);
            }
        } else if (channel->Type == collada::EATT_TRANSLATION) {
            if (collada::sampleChannel(*channel, timeMs, v, hint) >= 3) node->setPosition(core::vector3df(v[0], v[1], v[2]));
        }
    }
    node->updateAbsolutePosition();
    // Also true when no channel matched the target and the node kept its pose.
    return true;
}
