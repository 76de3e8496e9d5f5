/*
 * Draws a sky mesh that is centred on the viewer at draw time. Construction takes the node out of
 * culling and switches off the depth test in its materials, registration files it in the sky pass,
 * and render moves it to the active camera before the mesh node draws.
 */
#include "render/TrackSkyNode.h"

#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"

using namespace zorvik;

TrackSkyNode::TrackSkyNode(const boost::intrusive_ptr<scene::IMesh>& mesh, s32 id, const core::vector3df& position,
                           const core::quaternion& rotation, const core::vector3df& scale)
    : CMeshSceneNode(mesh, id, position, rotation, scale) {
    setAutomaticCulling(0);
    m_box = core::aabbox3df(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f));
    for (u32 i = 0; i < getMaterialCount(); ++i) {
        boost::intrusive_ptr<video::CMaterial> material = getMaterial(i);
        video::CMaterialRenderer* renderer = material ? material->getRenderer() : nullptr;
        video::SRenderPass* pass = renderer ? renderer->getPass(material->getTechnique(), 0) : nullptr;
        // A material without a renderer or pass is skipped, as is a pass that already ignores
        // depth, so StateChanged is raised only for a real change.
        if (!pass || !pass->RenderState.getDepthTestEnable()) continue;
        pass->RenderState.setDepthTestEnable(false);
        pass->StateChanged = 1;
    }
}

bool TrackSkyNode::onRegisterSceneNode() {
    if (scene::CSceneManager* manager = getSceneManager())
        manager->registerNodeForRendering(this, nullptr, nullptr, kSkyPass, nullptr, kSkyLayer);
    return true;
}

void TrackSkyNode::render(void* renderData) {
    scene::CSceneManager* manager = getSceneManager();
    scene::ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    if (camera) {
        // Set while drawing, so the position comes from whichever camera is active then. The
        // matrix holds a translation only.
        core::matrix4 placed;
        placed.setTranslation(camera->getAbsolutePosition());
        AbsoluteTransformation = placed;
    }
    CMeshSceneNode::render(renderData);
}
