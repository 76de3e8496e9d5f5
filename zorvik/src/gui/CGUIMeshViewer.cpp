/*
 * Shows an animated mesh inside a bordered rectangle, with the frame chosen from the timer. draw
 * paints the border in 2D, then narrows the render target's viewport to viewRect, draws the mesh
 * buffers of the current frame and puts the old viewport back. The mesh and the material are
 * shared through counted pointers, and either may be null.
 */
#include "gui/CGUIMeshViewer.h"

#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "os.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMeshBuffer.h"
#include "video/IVideoDriver.h"

namespace zorvik::gui {

CGUIMeshViewer::CGUIMeshViewer(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
    : IGUIMeshViewer(EGUIET_MESH_VIEWER, environment, parent, id, rectangle) {}

void CGUIMeshViewer::setMesh(const boost::intrusive_ptr<scene::IAnimatedMesh>& mesh) { Mesh = mesh; }

boost::intrusive_ptr<scene::IAnimatedMesh> CGUIMeshViewer::getMesh() const { return Mesh; }

void CGUIMeshViewer::setMaterial(const boost::intrusive_ptr<video::CMaterial>& material) { Material = material; }

boost::intrusive_ptr<video::CMaterial> CGUIMeshViewer::getMaterial() const { return Material; }

// Advances one frame per FrameTimeMs and wraps at the end: with 10 frames, 23 elapsed steps give
// frame 3. A count of 0 returns early, as the modulo would divide by zero.
u32 CGUIMeshViewer::frameAt(u32 timeMs, u32 frameCount) {
    return frameCount == 0 ? 0 : (timeMs / FrameTimeMs) % frameCount;
}

// Shrinks the element by a pixel on each side and then clips it, so (10, 10, 110, 60) becomes (11,
// 11, 109, 59) when fully visible.
core::recti CGUIMeshViewer::viewRect() const {
    core::recti r(AbsoluteRect.UpperLeftCorner.X + 1, AbsoluteRect.UpperLeftCorner.Y + 1,
                  AbsoluteRect.LowerRightCorner.X - 1, AbsoluteRect.LowerRightCorner.Y - 1);
    r.clipAgainst(ClipRect);
    return r;
}

void CGUIMeshViewer::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment->getSkin();
    if (!skin) return;
    video::IVideoDriver* driver = Environment->getVideoDriver();

    const core::recti view = viewRect();
    const s32 x1 = view.UpperLeftCorner.X, y1 = view.UpperLeftCorner.Y;
    const s32 x2 = view.LowerRightCorner.X, y2 = view.LowerRightCorner.Y;
    const video::SColor shadow = skin->getColor(EGDC_3D_SHADOW);
    const video::SColor light = skin->getColor(EGDC_3D_HIGH_LIGHT);
    // One-pixel strips, dark at the top and left and light at the right and bottom, give a sunken
    // look. They lie inside the later viewport, so they have to be drawn before it changes.
    skin->draw2DRectangle(this, shadow, core::recti(x1, y1, x2, y1 + 1), &ClipRect);
    skin->draw2DRectangle(this, shadow, core::recti(x1, y1, x1 + 1, y2), &ClipRect);
    skin->draw2DRectangle(this, light, core::recti(x2 - 1, y1, x2, y2), &ClipRect);
    skin->draw2DRectangle(this, light, core::recti(x1, y2 - 1, x2, y2), &ClipRect);

    video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
    // Without a mesh or a render target just the border and the children appear.
    if (Mesh && target) {
        // Batched drawing (on in 2D mode) is drawn at a flush: what is pending goes out under the
        // old viewport, the mesh under its own before the old one comes back.
        driver->flushBatch();
        const core::recti saved = target->getViewport();
        target->setViewport(view);
        // An identity world matrix keeps a transform left from earlier drawing from moving the
        // mesh.
        driver->setTransform(video::ETS_WORLD, core::matrix4());
        const u8 technique = Material ? Material->getTechnique() : 255;
        const u32 frame = frameAt(os::Timer::getTime(), Mesh->getFrameCount());
        const boost::intrusive_ptr<scene::IMesh> mesh = Mesh->getMesh(static_cast<s32>(frame), 255, -1, -1);
        if (mesh) {
            for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
                const boost::intrusive_ptr<scene::IMeshBuffer> buffer = mesh->getMeshBuffer(i);
                // A missing buffer is skipped and the remaining ones are still drawn.
                if (!buffer) continue;
                // The buffer's own vertex attribute map binds its streams to the material's pass.
                const boost::intrusive_ptr<video::CMaterialVertexAttributeMap> map =
                    Material ? mesh->getMaterialVertexAttributeMap(i) : nullptr;
                driver->setMaterial(Material, technique, map ? &map->get(technique, 0) : nullptr);
                driver->drawMeshBuffer(buffer->getVertexStreams(), buffer->getPrimitiveStream());
            }
        }
        driver->flushBatch();
        target->setViewport(saved);
    }
    // Children come after the viewport is restored, so they are not squeezed into the mesh area.
    IGUIElement::draw();
}

} // namespace zorvik::gui
