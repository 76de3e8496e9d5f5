// The sprite bank: counted textures, source rectangles and sprites drawn with the video driver
// of the environment it was made for.
#pragma once

#include "gui/IGUISpriteBank.h"

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::gui {

class IGUIEnvironment;

class CGUISpriteBank : public IGUISpriteBank {
public:
    // Grabs the environment's video driver (none without an environment or driver).
    explicit CGUISpriteBank(IGUIEnvironment* environment);
    ~CGUISpriteBank() override;

    core::array<core::recti>& getPositions() override { return Rectangles; }
    core::array<SGUISprite>& getSprites() override { return Sprites; }
    u32 getTextureCount() const override { return static_cast<u32>(Textures.size()); }
    boost::intrusive_ptr<video::ITexture> getTexture(u32 index) const override;
    void addTexture(video::ITexture* texture) override;
    void setTexture(u32 index, video::ITexture* texture) override;
    void draw2DSprite(u32 index, const core::position2di& pos, const core::recti* clip, const video::SColor& color,
                      u32 startTime = 0, u32 currentTime = 0, bool loop = true, bool center = false) override;

    // The frame of the sprite shown at currentTime (sprites of frame time 0 stay on frame 0).
    static u32 frameAt(const SGUISprite& sprite, u32 startTime, u32 currentTime, bool loop);

private:
    core::array<SGUISprite> Sprites;
    core::array<core::recti> Rectangles;
    core::array<boost::intrusive_ptr<video::ITexture>> Textures;
    IGUIEnvironment* Environment;
    video::IVideoDriver* Driver = nullptr;
};

} // namespace zorvik::gui
