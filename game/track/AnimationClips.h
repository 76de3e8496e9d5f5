// Named-clip operations over a scene file's animator: attach the animator of a file to a node,
// play, query and seek its clips, and pose a node from one frame of a clip. Track objects, the
// race camera animations, cars and traffic use them.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::scene {
class ISceneNode;
}
namespace zorvik::collada {
class CSceneNodeAnimator;
class CColladaFactory;
} // namespace zorvik::collada

using ClipAnimator = zorvik::collada::CSceneNodeAnimator;

// Clip frames are counted at this rate from the clip's start time.
constexpr int kClipFramesPerSecond = 30;

// The animator of the file's channels added to the node; the caller owns one reference. Null
// when the file does not load, has no channels, or node is null.
ClipAnimator* AttachAnimationFromFile(zorvik::scene::ISceneNode* node, const char* fileName,
                                      zorvik::collada::CColladaFactory* factory = nullptr);
// Null name: nothing, true. Empty name: only the loop flag, true. Unknown name: false. Otherwise
// the clip selected at its start, its length stored, restarted when asked, the loop flag set.
bool PlayAnimationClip(ClipAnimator* animator, const char* clip, bool loop, bool restart);
// The current time stands at the clip's end.
bool IsAnimationClipFinished(const ClipAnimator* animator);
// End time minus current time, ms.
int GetAnimationTimeLeft(const ClipAnimator* animator);
bool HasAnimationClip(const ClipAnimator* animator, const char* clip);
// The current time becomes min(t, length) from the clip's start; true when t lay past the length.
bool SetAnimationTime(ClipAnimator* animator, int timeMs);
// Takes the animator off the node (the caller keeps its reference).
void RemoveAnimator(ClipAnimator* animator, zorvik::scene::ISceneNode* node);
// Poses node from frame (negative: the last) of the clip, wrapped into the clip: the position and
// rotation channels of the target "<target>-node" (case-insensitive). False for an unknown clip,
// a clip without frames or a null node.
bool ApplyClipFrameToNode(ClipAnimator* animator, zorvik::scene::ISceneNode* node, const char* target,
                          const char* clip, int frame);
