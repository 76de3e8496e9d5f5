// Interface of scene nodes that show a line of text at their screen position.
#pragma once

#include "scene/ISceneNode.h"
#include "video/SColor.h"

namespace zorvik::scene {

class ITextSceneNode : public ISceneNode {
public:
    ITextSceneNode(s32 id, const core::vector3df& position, const core::quaternion& rotation,
                   const core::vector3df& scale)
        : ISceneNode(id, position, rotation, scale) {}
    ~ITextSceneNode() override = default;

    // Replaces the text; null gives an empty text.
    virtual void setText(const wchar_t* text) = 0;
    virtual void setTextColor(video::SColor color) = 0;
};

} // namespace zorvik::scene
