// Interface of billboards: camera-facing rectangles of a size, with a top and a bottom colour.
#pragma once

#include "dimension2d.h"
#include "scene/ISceneNode.h"
#include "video/SColor.h"

namespace zorvik::scene {

constexpr u32 ESNT_BILLBOARD = makeSceneNodeType('b', 'i', 'l', 'l');

class IBillboardSceneNode : public ISceneNode {
public:
    IBillboardSceneNode(s32 id, const core::vector3df& position, const core::quaternion& rotation,
                        const core::vector3df& scale)
        : ISceneNode(id, position, rotation, scale) {}
    ~IBillboardSceneNode() override = default;

    // A 0 component becomes 1.0; the box is rebuilt.
    virtual void setSize(const core::dimension2df& size) = 0;
    virtual const core::dimension2df& getSize() const = 0;
    // The colour of all four corners.
    virtual void setColor(const video::SColor& color) = 0;
    virtual void setColor(const video::SColor& top, const video::SColor& bottom) = 0;
    virtual void getColor(video::SColor& top, video::SColor& bottom) const = 0;
};

} // namespace zorvik::scene
