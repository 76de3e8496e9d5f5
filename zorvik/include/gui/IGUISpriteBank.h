// Textures, source rectangles on them, and sprites of one or more timed frames drawn at a
// position. The bitmap fonts fill one bank per font file; the skin draws its icons from one.
#pragma once

#include "IReferenceCounted.h"
#include "position2d.h"
#include "rect.h"
#include "video/SColor.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {
class ITexture;
}

namespace zorvik::gui {

struct SGUISpriteFrame {
    // Index into the bank's textures.
    u32 textureNumber = 0;
    // Index into the bank's rectangles.
    u32 rectNumber = 0;
};

struct SGUISprite {
    core::array<SGUISpriteFrame> Frames;
    // Milliseconds per frame; 0 is not animated.
    u32 frameTime = 0;
};

class IGUISpriteBank : public IReferenceCounted {
public:
    ~IGUISpriteBank() override = default;

    // The arrays themselves, which their users fill directly.
    virtual core::array<core::recti>& getPositions() = 0;
    virtual core::array<SGUISprite>& getSprites() = 0;
    virtual u32 getTextureCount() const = 0;
    // Null when the index is not below the count.
    virtual boost::intrusive_ptr<video::ITexture> getTexture(u32 index) const = 0;
    // Null leaves an empty entry.
    virtual void addTexture(video::ITexture* texture) = 0;
    // Grows the table with empty entries up to the index.
    virtual void setTexture(u32 index, video::ITexture* texture) = 0;
    // The sprite's frame at currentTime (frames counted from startTime), tinted by the colour,
    // with the texture's alpha; center puts the frame's middle on the position.
    virtual void draw2DSprite(u32 index, const core::position2di& pos, const core::recti* clip,
                              const video::SColor& color, u32 startTime = 0, u32 currentTime = 0, bool loop = true,
                              bool center = false) = 0;
};

} // namespace zorvik::gui
