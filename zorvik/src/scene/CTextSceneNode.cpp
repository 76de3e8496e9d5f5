#include "scene/CTextSceneNode.h"

#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManager.h"

namespace zorvik::scene {

CTextSceneNode::CTextSceneNode(s32 id, gui::IGUIFont* font, CSceneCollisionManager* collisionManager,
                               const core::vector3df& position, const wchar_t* text, video::SColor color)
    : ITextSceneNode(id, position, core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 1.f, 1.f)),
      Text(text ? text : L""), Color(color), Font(font), Collision(collisionManager) {
    if (Font) Font->grab();
    setAutomaticCulling(EAC_OFF);
}

CTextSceneNode::~CTextSceneNode() {
    if (Font) Font->drop();
}

void CTextSceneNode::setText(const wchar_t* text) { Text = text ? text : L""; }

void CTextSceneNode::setTextColor(video::SColor color) { Color = color; }

bool CTextSceneNode::onRegisterSceneNode() {
    if (CSceneManager* manager = getSceneManager()) {
        static const boost::intrusive_ptr<video::CMaterial> noMaterial;
        manager->registerNodeForRendering(this, noMaterial, nullptr, ENP_TRANSPARENT, nullptr, NodeRenderingLayer);
    }
    return true;
}

void CTextSceneNode::render(void*) {
    if (!Font || !Collision) return;
    CSceneManager* manager = getSceneManager();
    ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    const core::vector2d<s32> at = Collision->getScreenCoordinatesFrom3DPosition(getAbsolutePosition(), camera);
    // Centred on a one-pixel rectangle: the middle of the text lands on the projected point.
    const core::recti pixel(at.X, at.Y, at.X + 1, at.Y + 1);
    Font->draw(Text.c_str(), pixel, Color, true, true, nullptr);
}

} // namespace zorvik::scene
