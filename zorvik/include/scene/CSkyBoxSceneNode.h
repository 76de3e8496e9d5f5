// Six textured squares of a cube around the camera, drawn first in the sky pass. An orthographic
// camera gets the face it looks at as a full-screen image instead.
#pragma once

#include "scene/ISceneNode.h"
#include "video/CMaterialVertexAttributeMap.h"
#include "video/CVertexStreams.h"
#include "video/ITexture.h"

namespace zorvik::video {
class IVideoDriver;

// One vertex attribute map per pass of the renderer, each built from the streams; null when the
// table cannot be made.
boost::intrusive_ptr<CMaterialVertexAttributeMap> createMaterialVertexAttributeMap(
    const boost::intrusive_ptr<CMaterialRenderer>& renderer, const boost::intrusive_ptr<CVertexStreams>& streams);
} // namespace zorvik::video

namespace zorvik::scene {

class CSkyBoxSceneNode : public ISceneNode {
public:
    // Textures of the faces y = 10, y = -10, x = 10, x = -10, z = -10 and z = 10 (each may be null).
    CSkyBoxSceneNode(video::IVideoDriver* driver, const boost::intrusive_ptr<video::ITexture>& top,
                     const boost::intrusive_ptr<video::ITexture>& bottom,
                     const boost::intrusive_ptr<video::ITexture>& right,
                     const boost::intrusive_ptr<video::ITexture>& left,
                     const boost::intrusive_ptr<video::ITexture>& front,
                     const boost::intrusive_ptr<video::ITexture>& back, s32 id);
    ~CSkyBoxSceneNode() override;

    bool onRegisterSceneNode() override;
    void render(void* renderData) override;
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    // Face material for 0 <= index < 6, else null.
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) override;
    u32 getMaterialCount() const override { return 6; }
    u32 getType() const override { return ESNT_SKY_BOX; }
    // A sky box of the manager's driver sharing this one's materials; unattached.
    virtual CSkyBoxSceneNode* clone(ISceneNode* newParent, CSceneManager* newManager);
    using ISceneNode::clone;

    // The face an orthographic camera looking along the direction shows.
    static u32 getOrthogonalFace(const core::vector3df& direction);
    const boost::intrusive_ptr<video::CVertexStreams>& getVertexStreams() const { return Streams; }
    u16 getTextureParameter() const { return TextureParameter; }

    // Built-in renderer of the faces.
    static constexpr u32 FaceRenderer = 11;

private:
    core::aabbox3df Box{0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
    boost::intrusive_ptr<video::CVertexStreams> Streams;
    boost::intrusive_ptr<video::CMaterial> Materials[6];
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> AttributeMap;
    u16 TextureParameter = 0xFFFF;
};

} // namespace zorvik::scene
