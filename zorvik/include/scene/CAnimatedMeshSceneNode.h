// Draws an animated mesh frame by frame: the scene time becomes a frame inside a loop (repeated or
// played once), and each pass draws the buffers of that frame whose transparency matches it. May
// own one shadow volume child.
#pragma once

#include "scene/IAnimatedMeshSceneNode.h"

namespace zorvik::scene {

class CAnimatedMeshSceneNode : public IAnimatedMeshSceneNode {
public:
    CAnimatedMeshSceneNode(IAnimatedMesh* mesh, s32 id, const core::vector3df& position,
                           const core::quaternion& rotation, const core::vector3df& scale);
    ~CAnimatedMeshSceneNode() override;

    // The node's attributes, then "Mesh", "Looping" and "FramesPerSecond" (frames per ms).
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    bool onRegisterSceneNode() override;
    void onAnimate(u32 timeMs) override;
    void render(void* renderData) override;
    const core::aabbox3df& getBoundingBox() const override;
    // The shadow child stays in the list; only the node's own reference is released.
    bool removeChild(ISceneNode* child) override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) override;
    u32 getMaterialCount() const override;
    u32 getType() const override { return ESNT_ANIMATED_MESH; }
    ISceneNode* clone() override;

    void setCurrentFrame(f32 frame) override;
    bool setFrameLoop(s32 begin, s32 end) override;
    void setAnimationSpeed(f32 framesPerSecond) override { FramesPerMs = framesPerSecond * 0.001f; }
    IShadowVolumeSceneNode* addShadowVolumeSceneNode(IMesh* shadowMesh = nullptr, s32 id = -1,
                                                     bool zfailMethod = true, f32 infinity = 10000.0f) override;
    f32 getFrameNr() const override { return CurrentFrame; }
    s32 getStartFrame() const override { return StartFrame; }
    s32 getEndFrame() const override { return EndFrame; }
    void setLoopMode(bool looping) override { Looping = looping; }
    void setAnimationEndCallback(IAnimationEndCallback* callback) override;
    void setMesh(IAnimatedMesh* mesh) override;
    IAnimatedMesh* getMesh() override { return Mesh.get(); }
    void setWorldSpaceBuffers(bool on) override { WorldSpaceBuffers = on; }

    // The frame of the loop at the time (ms of the engine timer).
    f32 buildFrameNr(u32 timeMs);
    f32 getFramesPerMs() const { return FramesPerMs; }
    u32 getStartTime() const { return StartTime; }
    u32 getRenderCount() const { return RenderCount; }
    IShadowVolumeSceneNode* getShadow() const { return Shadow; }

protected:
    boost::intrusive_ptr<IAnimatedMesh> Mesh;
    u32 StartTime;
    s32 StartFrame = 0;
    s32 EndFrame = 0;
    f32 FramesPerMs = 0.025f;
    f32 CurrentFrame = 0.f;
    bool Looping = true;
    boost::intrusive_ptr<IAnimationEndCallback> EndCallback;
    u32 RenderCount = 0;
    IShadowVolumeSceneNode* Shadow = nullptr;
    bool WorldSpaceBuffers = false;
};

} // namespace zorvik::scene
