/*
 * Keeps the hooks that frame drawing calls through, and holds helpers for mirrored drawing and
 * split-screen layout. The two mirror helpers change the scene nodes themselves, so a caller has
 * to undo them after drawing: MirrorLightsY by a second call, SetFrontFaceFlip by a call with
 * false. Their node lists are static and reused, so neither helper may be entered again while it
 * is running.
 */
#include "core/FrameDrawing.h"

#include "collada/CMeshSceneNode.h"
#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"

int32_t g_nRenderViewIndex = 0;

namespace {

FrameDrawHooks& hooks() {
    static FrameDrawHooks h;
    return h;
}

// The node lists of the two garage helpers, kept between calls.
zorvik::core::array<zorvik::scene::ISceneNode*>& lightNodes() {
    static zorvik::core::array<zorvik::scene::ISceneNode*> nodes;
    return nodes;
}

zorvik::core::array<zorvik::scene::ISceneNode*>& meshNodes() {
    static zorvik::core::array<zorvik::scene::ISceneNode*> nodes;
    return nodes;
}

} // namespace

FrameDrawHooks& GetFrameDrawHooks() { return hooks(); }

// Assigning a fresh object empties every std::function in it; references from GetFrameDrawHooks
// stay valid.
void ResetFrameDrawHooks() { hooks() = FrameDrawHooks(); }

void MirrorLightsY(zorvik::scene::ISceneNode* root) {
    zorvik::core::array<zorvik::scene::ISceneNode*>& nodes = lightNodes();
    // Cleared before the null check, so no node pointers from the last call remain even without a
    // root.
    nodes.clear();
    if (!root) return;
    root->getSceneNodesFromType(zorvik::scene::ESNT_LIGHT, nodes);
    for (zorvik::scene::ISceneNode* node : nodes) {
        zorvik::core::vector3df position = node->getPosition();
        position.Y = -position.Y;
        node->setPosition(position);
        // Brings the absolute position in line with the new relative one at once, rather than
        // leaving the old one in use.
        node->updateAbsolutePosition();
    }
}

void SetFrontFaceFlip(zorvik::scene::ISceneNode* root, bool flip) {
    using zorvik::video::SRenderState;
    zorvik::core::array<zorvik::scene::ISceneNode*>& nodes = meshNodes();
    nodes.clear();
    if (!root) return;
    root->getSceneNodesFromType(zorvik::collada::CMeshSceneNode::Type, nodes);
    for (zorvik::scene::ISceneNode* node : nodes) {
        const zorvik::u32 count = node->getMaterialCount();
        for (zorvik::u32 m = 0; m < count; ++m) {
            const boost::intrusive_ptr<zorvik::video::CMaterial> material = node->getMaterial(m);
            zorvik::video::CMaterialRenderer* renderer = material ? material->getRenderer() : nullptr;
            if (!renderer) continue;
            // Only the passes of the material's current technique are changed; its other
            // techniques keep their winding.
            const zorvik::u8 technique = material->getTechnique();
            const zorvik::video::SMaterialTechnique* t = renderer->getTechnique(technique);
            if (!t) continue;
            for (zorvik::u8 p = 0; p < t->PassCount; ++p) {
                const zorvik::video::SRenderPass* pass = renderer->getPass(technique, p);
                if (!pass) continue;
                // Works on a copy of the pass state, so every flag but the winding bit is handed
                // back as it was.
                SRenderState state = pass->RenderState;
                state.Flags = flip ? (state.Flags | SRenderState::FrontFaceBit)
                                   : (state.Flags & ~static_cast<zorvik::u32>(SRenderState::FrontFaceBit));
                // Marks the pass changed only when the bit changed.
                renderer->setRenderState(technique, p, state);
            }
        }
    }
}

// Offsets count in half-screens. With four views, 0 and 1 get fy 1 and views 2 and 3 get fy 0.
// With three, view 2 has a row to itself, and fx 0.5 centres it.
void GetSplitScreenViewOffsets(int32_t view, int32_t views, float& fx, float& fy) {
    switch (views) {
    case 2:
        fx = 1.f;
        fy = 0.f;
        break;
    case 3:
        fx = view == 2 ? 0.5f : static_cast<float>(view % 2);
        fy = view <= 1 ? 1.f : 0.f;
        break;
    case 4:
        fx = static_cast<float>(view % 2);
        fy = view <= 1 ? 1.f : 0.f;
        break;
    default:
        fx = 0.f;
        fy = 0.f;
        break;
    }
}

// Each view is half the target in both directions, inset by 10 pixels per side. View 1 of 4 on 800
// x 600 has offsets (1, 1) and gives (410, 310) to (790, 590); view 2 of 3 gives (210, 10) to
// (590, 290).
zorvik::core::recti GetSplitScreenViewport(int32_t view, int32_t views, int32_t width, int32_t height) {
    float fx = 0.f, fy = 0.f;
    GetSplitScreenViewOffsets(view, views, fx, fy);
    // Integer division comes first, so an odd size loses a pixel: 801 gives 400.
    const float w = static_cast<float>(width / 2);
    const float h = static_cast<float>(height / 2);
    return zorvik::core::recti(static_cast<int32_t>(w * fx + 10.f), static_cast<int32_t>(h * fy + 10.f),
                               static_cast<int32_t>(w * fx + w - 10.f), static_cast<int32_t>(h * fy + h - 10.f));
}
