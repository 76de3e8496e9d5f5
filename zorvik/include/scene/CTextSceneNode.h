// A line of wide text drawn with a GUI font at the screen position of the node, centred on it,
// in the transparent pass.
#pragma once

#include "gui/IGUIFont.h"
#include "scene/ITextSceneNode.h"
#include "zorvikString.h"

namespace zorvik::scene {

class CSceneCollisionManager;

class CTextSceneNode : public ITextSceneNode {
public:
    // The font gets a reference; the collision manager is not counted. A null text is empty.
    CTextSceneNode(s32 id, gui::IGUIFont* font, CSceneCollisionManager* collisionManager,
                   const core::vector3df& position = core::vector3df(0.f, 0.f, 0.f), const wchar_t* text = nullptr,
                   video::SColor color = video::SColor(255, 255, 255, 100));
    ~CTextSceneNode() override;

    void setText(const wchar_t* text) override;
    void setTextColor(video::SColor color) override;
    // Every frame in the transparent pass, without material.
    bool onRegisterSceneNode() override;
    // Draws the text centred on the projected absolute position; needs a font and a collision
    // manager.
    void render(void* renderData) override;
    // Fixed (-1, -1, -1) to (1, 1, 1).
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    u32 getType() const override { return ESNT_TEXT; }

    const core::stringw& getText() const { return Text; }
    video::SColor getTextColor() const { return Color; }
    gui::IGUIFont* getFont() const { return Font; }
    CSceneCollisionManager* getCollisionManager() const { return Collision; }

private:
    core::stringw Text;
    video::SColor Color;
    gui::IGUIFont* Font;
    CSceneCollisionManager* Collision;
    core::aabbox3df Box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
};

} // namespace zorvik::scene
