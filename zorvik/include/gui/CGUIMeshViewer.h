// Draws its animated mesh at 50 frames per second of engine time, looping, with the identity
// world transformation in a viewport of its own (the absolute rectangle less a 1-pixel frame,
// clipped), and restores the viewport that was current before. Without a mesh only the frame.
#pragma once

#include "gui/IGUIMeshViewer.h"

namespace zorvik::gui {

class CGUIMeshViewer : public IGUIMeshViewer {
public:
    // Milliseconds per animation frame.
    static constexpr u32 FrameTimeMs = 20;

    CGUIMeshViewer(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle);

    void setMesh(const boost::intrusive_ptr<scene::IAnimatedMesh>& mesh) override;
    boost::intrusive_ptr<scene::IAnimatedMesh> getMesh() const override;
    void setMaterial(const boost::intrusive_ptr<video::CMaterial>& material) override;
    boost::intrusive_ptr<video::CMaterial> getMaterial() const override;
    void draw() override;

    // The frame shown at an engine time: 0 without frames.
    static u32 frameAt(u32 timeMs, u32 frameCount);
    // The viewport the mesh is drawn in (absolute rectangle less 1 pixel, clipped).
    core::recti viewRect() const;

private:
    boost::intrusive_ptr<video::CMaterial> Material;
    boost::intrusive_ptr<scene::IAnimatedMesh> Mesh;
};

} // namespace zorvik::gui
