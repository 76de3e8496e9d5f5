// A scene node that plays the frames of an animated mesh.
#pragma once

#include "IReferenceCounted.h"
#include "scene/IAnimatedMesh.h"
#include "scene/ISceneNode.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class IAnimatedMeshSceneNode;
class IShadowVolumeSceneNode;

// Told when a node that plays once has run past the end of its loop.
class IAnimationEndCallback : public virtual IReferenceCounted {
public:
    ~IAnimationEndCallback() override = default;
    virtual void onAnimationEnd(IAnimatedMeshSceneNode* node) = 0;
};

class IAnimatedMeshSceneNode : public ISceneNode {
public:
    using ISceneNode::ISceneNode;

    // Clamped into the loop; the clock restarts so the next steps continue from there.
    virtual void setCurrentFrame(f32 frame) = 0;
    // Bounds in either order, clamped to the mesh's frames; always true.
    virtual bool setFrameLoop(s32 begin, s32 end) = 0;
    virtual void setAnimationSpeed(f32 framesPerSecond) = 0;
    // Null when the driver has no stencil buffer or the node already has a shadow.
    virtual IShadowVolumeSceneNode* addShadowVolumeSceneNode(IMesh* shadowMesh = nullptr, s32 id = -1,
                                                             bool zfailMethod = true, f32 infinity = 10000.0f) = 0;
    virtual f32 getFrameNr() const = 0;
    virtual s32 getStartFrame() const = 0;
    virtual s32 getEndFrame() const = 0;
    virtual void setLoopMode(bool looping) = 0;
    virtual void setAnimationEndCallback(IAnimationEndCallback* callback) = 0;
    // Null is ignored; the loop becomes the whole mesh.
    virtual void setMesh(IAnimatedMesh* mesh) = 0;
    virtual IAnimatedMesh* getMesh() = 0;
    // Draw every buffer with an identity world transform.
    virtual void setWorldSpaceBuffers(bool on) = 0;
};

} // namespace zorvik::scene
