// Shows the textures of a list one after the other on the node's first material.
#pragma once

#include "scene/ISceneNodeAnimator.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {
class ITexture;
}

namespace zorvik::scene {

class CSceneNodeAnimatorTexture : public ISceneNodeAnimator {
public:
    using TextureList = core::array<boost::intrusive_ptr<video::ITexture>>;

    // Each texture shows for timePerFrame ms; without loop the last one stays from the end on.
    CSceneNodeAnimatorTexture(const TextureList& textures, u32 timePerFrame, bool loop, u32 startTime);
    ~CSceneNodeAnimatorTexture() override;

    // "TimePerFrame", "Loop" and one "Texture<n>" per entry, n being the character of code n.
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    // Replaces the list; start and end times stay.
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* clone() override;
    s32 getType() const override { return ESNAT_TEXTURE; }

    const TextureList& getTextures() const { return Textures; }
    u32 getTimePerFrame() const { return TimePerFrame; }
    bool getLoop() const { return Loop; }
    u32 getStartTime() const { return StartTime; }
    u32 getEndTime() const { return EndTime; }

    // Index into the list shown at the time; the list must not be empty. With no time per frame
    // the last entry shows at once.
    u32 getFrameAt(u32 timeMs) const;

private:
    TextureList Textures;
    u32 TimePerFrame;
    u32 StartTime;
    u32 EndTime;
    bool Loop;
};

} // namespace zorvik::scene
