// A camera-facing quad around the node's absolute position, rebuilt at every draw and drawn as
// one triangle strip with the node's material. Vertex 0 is the +horizontal +vertical corner,
// 1 +horizontal -vertical, 2 -horizontal +vertical, 3 -horizontal -vertical.
#pragma once

#include "scene/IBillboardSceneNode.h"
#include "video/CVertexStreams.h"

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::scene {

class CBillboardSceneNode : public IBillboardSceneNode {
public:
    struct SVertex {
        core::vector3df Pos;
        f32 TCoords[2];
        core::vector3df Normal;
        video::SColor Color;
    };

    // The driver builds the vertex buffer over the node's own vertices and is not kept.
    CBillboardSceneNode(video::IVideoDriver* driver, s32 id, const core::vector3df& position,
                        const core::dimension2df& size, video::SColor top = video::SColor(255, 255, 255, 255),
                        video::SColor bottom = video::SColor(255, 255, 255, 255));
    ~CBillboardSceneNode() override;

    void setSize(const core::dimension2df& size) override;
    const core::dimension2df& getSize() const override { return Size; }
    void setColor(const video::SColor& color) override;
    // Vertices 1 and 2 take top, 0 and 3 bottom.
    void setColor(const video::SColor& top, const video::SColor& bottom) override;
    // Top from vertex 1, bottom from vertex 0.
    void getColor(video::SColor& top, video::SColor& bottom) const override;

    // The node's attributes, then "Width", "Height", "Shade_Top" and "Shade_Down".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    // Pass 3 with the material, render data 1.
    bool onRegisterSceneNode() override;
    // Turns the quad to the active camera; a null render data only updates the vertices.
    void render(void* renderData) override;
    const core::aabbox3df& getBoundingBox() const override { return BBox; }
    u32 getMaterialCount() const override { return 1; }
    u32 getType() const override { return ESNT_BILLBOARD; }
    // A white billboard of the manager's current driver sharing the material; null outside a
    // scene manager.
    ISceneNode* clone() override;

    // Holder of the material the quad is drawn with; through the node interface a billboard
    // reports one material and hands out null for it.
    boost::intrusive_ptr<video::CMaterial>& getMaterial() { return Material; }
    using ISceneNode::getMaterial;
    const SVertex* getVertices() const { return Vertices; }
    const boost::intrusive_ptr<video::CVertexStreams>& getVertexStreams() const { return Streams; }

private:
    core::dimension2df Size;
    core::aabbox3df BBox;
    boost::intrusive_ptr<video::CMaterial> Material;
    SVertex Vertices[4];
    boost::intrusive_ptr<video::CVertexStreams> Streams;
};

static_assert(sizeof(CBillboardSceneNode::SVertex) == 36);

} // namespace zorvik::scene
