// A car's glowing ground shadow on the OpenGL ES 2.0 path: a flat 12-vertex, 14-triangle patch
// under the car, drawn with "ShadowNeon-fx" of ShadowNeon.bdae and "shadow2.tga". Its inner part
// stays under the body; its outer ring leans away from the sun, clamped to a window around the
// car. Drawn in the overlay pass.
#pragma once

#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/CVertexStreams.h"
#include "video/IBuffer.h"
#include "video/ITexture.h"

#include <boost/intrusive_ptr.hpp>

class NeonShadowNode : public zorvik::scene::ISceneNode {
public:
    static constexpr zorvik::u32 kVertices = 12;
    static constexpr zorvik::u32 kIndices = 42;
    static constexpr zorvik::u32 kVertexBytes = 20;
    static constexpr float kHeight = 0.01f;
    static constexpr const char* kEffectFile = "ShadowNeon.bdae";
    static constexpr const char* kEffectName = "ShadowNeon-fx";
    static constexpr const char* kTextureName = "shadow2.tga";
    static const zorvik::u16 kIndexTable[kIndices];
    static const float kTexCoords[kVertices][2];

    // width and length: the car's footprint.
    NeonShadowNode(zorvik::video::IVideoDriver* driver, float width, float length);
    ~NeonShadowNode() override;

    // Leans the outer ring away from the sun (world position) as seen in the car node's frame.
    void update(zorvik::scene::ISceneNode* car, const zorvik::core::vector3df& sun);
    bool onRegisterSceneNode() override;
    void render(void* renderData) override;
    const zorvik::core::aabbox3df& getBoundingBox() const override { return m_box; }

    // Vertex i's position in the vertex buffer (its base position before the first update).
    zorvik::core::vector3df getVertexPosition(zorvik::u32 i) const;
    const zorvik::core::vector3df& getBasePosition(zorvik::u32 i) const { return m_base[i]; }
    float getInnerLimitX() const { return m_innerX; }
    float getInnerLimitZ() const { return m_innerZ; }
    float getOuterLimitX() const { return m_outerX; }
    float getOuterLimitZ() const { return m_outerZ; }
    float getOffsetX() const { return m_offsetX; }
    float getOffsetZ() const { return m_offsetZ; }
    const boost::intrusive_ptr<zorvik::video::CMaterial>& getNeonMaterial() const { return m_material; }
    float getWidth() const { return m_width; }
    float getLength() const { return m_length; }
    float getOuterWidth() const { return m_outerWidth; }
    float getOuterLength() const { return m_outerLength; }

    // The texture kept for the program's life on detail models 11 and above (null when none).
    static const boost::intrusive_ptr<zorvik::video::ITexture>& getKeptTexture();

private:
    float m_width, m_length;
    float m_outerWidth, m_outerLength;
    float m_innerX, m_innerZ, m_outerX, m_outerZ;
    zorvik::core::vector3df m_base[kVertices];
    float m_vertexData[kVertices * 5];
    zorvik::core::aabbox3df m_box;
    boost::intrusive_ptr<zorvik::video::IBuffer> m_vertexBuffer;
    boost::intrusive_ptr<zorvik::video::CVertexStreams> m_streams;
    boost::intrusive_ptr<zorvik::video::IBuffer> m_indexBuffer;
    boost::intrusive_ptr<zorvik::video::CMaterial> m_material;
    float m_offsetX = 0.f, m_offsetZ = 0.f;
};
