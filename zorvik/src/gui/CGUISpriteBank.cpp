/*
 * Stores textures, source rectangles and sprites that refer to both by index, and draws the sprite
 * frame due at a given time. Drawing checks every index along that chain and skips the sprite if
 * one doesn't resolve.
 */
#include "gui/CGUISpriteBank.h"

#include "gui/IGUIEnvironment.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace zorvik::gui {

CGUISpriteBank::CGUISpriteBank(IGUIEnvironment* environment) : Environment(environment) {
    Driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (Driver) Driver->grab();
}

CGUISpriteBank::~CGUISpriteBank() {
    // Releases the textures while the bank still holds its reference to the driver.
    Textures.clear();
    if (Driver) Driver->drop();
}

boost::intrusive_ptr<video::ITexture> CGUISpriteBank::getTexture(u32 index) const {
    return index < Textures.size() ? Textures[index] : nullptr;
}

void CGUISpriteBank::addTexture(video::ITexture* texture) { Textures.emplace_back(texture); }

void CGUISpriteBank::setTexture(u32 index, video::ITexture* texture) {
    // Growing the list leaves null entries in between, which draw2DSprite skips.
    if (index >= Textures.size()) Textures.resize(static_cast<std::size_t>(index) + 1);
    // The new one is grabbed before the old one goes (they may be the same texture).
    Textures[index] = boost::intrusive_ptr<video::ITexture>(texture);
}

// With a frame time of 100 and three frames, 450 elapsed gives step 4: looping shows frame 1,
// otherwise it stays on the last one, 2. The unsigned subtraction stays right when the clock wraps
// around.
u32 CGUISpriteBank::frameAt(const SGUISprite& sprite, u32 startTime, u32 currentTime, bool loop) {
    if (sprite.frameTime == 0 || sprite.Frames.empty()) return 0;
    const u32 frame = (currentTime - startTime) / sprite.frameTime;
    const u32 count = static_cast<u32>(sprite.Frames.size());
    if (loop) return frame % count;
    return frame < count ? frame : count - 1;
}

void CGUISpriteBank::draw2DSprite(u32 index, const core::position2di& pos, const core::recti* clip,
                                  const video::SColor& color, u32 startTime, u32 currentTime, bool loop, bool center) {
    if (index >= Sprites.size() || Sprites[index].Frames.empty()) return;
    const SGUISprite& sprite = Sprites[index];
    const SGUISpriteFrame& frame = sprite.Frames[frameAt(sprite, startTime, currentTime, loop)];
    if (frame.textureNumber >= Textures.size() || !Textures[frame.textureNumber]) return;
    if (frame.rectNumber >= Rectangles.size()) return;
    const core::recti& source = Rectangles[frame.rectNumber];
    core::position2di p = pos;
    // Half sizes are cut to whole pixels, so a width of 15 shifts the image left by 7.
    if (center) {
        p.X -= source.getWidth() / 2;
        p.Y -= source.getHeight() / 2;
    }
    if (Driver) Driver->draw2DImage(Textures[frame.textureNumber].get(), p, source, clip, color, true);
}

} // namespace zorvik::gui
