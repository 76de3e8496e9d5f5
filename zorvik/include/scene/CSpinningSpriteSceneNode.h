// A camera-facing quad drawn over everything at the node's screen position, rolled about the
// viewing direction by an angle that grows with the node's distance from the camera ('cins').
#pragma once

#include "scene/ISceneNode.h"
#include "scene/SSpinningSpriteRecord.h"
#include "video/CVertexStreams.h"

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::scene {

constexpr u32 ESNT_SPINNING_SPRITE = makeSceneNodeType('c', 'i', 'n', 's');

class CSpinningSpriteSceneNode : public ISceneNode {
public:
    // Asked before registration with the node's and the camera's absolute positions; true skips
    // the frame.
    using VisibilityCallback = bool (*)(f32 nodeX, f32 nodeY, f32 nodeZ, f32 cameraX, f32 cameraY, f32 cameraZ);

    // Interleaved vertex: position, texture coordinate, normal, colour (36 bytes).
    struct SVertex {
        f32 Pos[3];
        f32 TCoords[2];
        f32 Normal[3];
        u32 Color;
    };

    CSpinningSpriteSceneNode(video::IVideoDriver* driver, const SSpinningSpriteRecord& record, u32 creatorValue);
    ~CSpinningSpriteSceneNode() override;

    // Width and height; a component equal to 0 becomes 1. Null is ignored.
    void setSize(const f32* size);

    // "Width", "Height" and "VColor" (the colour of vertex 0) only.
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    bool onRegisterSceneNode() override;
    // Recomputes the quad; draws it when renderData is non-null.
    void render(void* renderData) override;
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    u32 getType() const override { return ESNT_SPINNING_SPRITE; }

    void setVisibilityCallback(VisibilityCallback callback) { m_visibilityCallback = callback; }
    void setMaterial(const boost::intrusive_ptr<video::CMaterial>& material) { m_material = material; }
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) override { return index == 0 ? m_material : nullptr; }
    u32 getMaterialCount() const override { return 1; }

    f32 getWidth() const { return m_size[0]; }
    f32 getHeight() const { return m_size[1]; }
    f32 getSpinRate() const { return m_spinRate; }
    f32 getSpinOffset() const { return m_spinOffset; }
    u32 getValueA() const { return m_valueA; }
    u32 getValueB() const { return m_valueB; }
    bool getRecordFlag() const { return m_recordFlag; }
    u32 getCreatorValue() const { return m_creatorValue; }
    const SVertex* getVertices() const { return m_vertices; }
    SVertex* getVertices() { return m_vertices; }
    const boost::intrusive_ptr<video::CVertexStreams>& getVertexStreams() const { return m_streams; }
    // The roll angle of the last render call, radians.
    f32 getLastAngle() const { return m_lastAngle; }

    // Traces each render's roll angle to the engine log; off by default.
    static void setAngleTrace(bool on);
    static bool getAngleTrace();

private:
    VisibilityCallback m_visibilityCallback = nullptr;
    f32 m_spinRate;
    f32 m_spinOffset;
    u32 m_valueA;
    u32 m_valueB;
    bool m_recordFlag;
    f32 m_size[2];
    core::aabbox3df m_box;
    boost::intrusive_ptr<video::CMaterial> m_material;
    SVertex m_vertices[4];
    boost::intrusive_ptr<video::CVertexStreams> m_streams;
    u32 m_creatorValue;
    f32 m_lastAngle = 0.f;
};

} // namespace zorvik::scene
