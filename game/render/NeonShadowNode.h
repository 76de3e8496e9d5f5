// A car's glowing ground shadow on the OpenGL ES 2.0 path: a flat 12-vertex, 14-triangle patch
// under the car, drawn with "ShadowNeon-fx" of ShadowNeon.bdae and "shadow2.tga". Its inner part
// stays under the body; its outer ring leans away from the sun, clamped to a window around the
// car. Drawn in the overlay pass. A car's opaque shadow plane, drawn after it without depth test,
// may hide the middle of the inner part: while the plane is drawn, the patch leaves out a core
// of the inner part that the plane covers from any camera above it.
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
    // The first indices of the table draw the inner part (vertices 0 to 3), the rest the ring.
    static constexpr zorvik::u32 kInnerIndices = 6;
    // With a cover: the core's corners follow the table's vertices in the buffer (vertex 12 + k
    // between the centre and vertex k), and the covered drawing is the ring and the frame of 8
    // triangles between the inner part and the core.
    static constexpr zorvik::u32 kCoreVertices = 4;
    static constexpr zorvik::u32 kCoveredIndices = kIndices - kInnerIndices + 24;
    static const zorvik::u16 kCoveredIndexTable[kCoveredIndices];
    // How far over the patch a cover may lie, and how far beyond the core it must reach on every
    // side, as a part of the core's half sizes: seen from above at a slant, a point of the patch
    // lies under a point of the cover shifted towards the camera by the lift times the camera's
    // distance over its height, so a quarter leaves a core hidden from cameras as low as about
    // 1 in 15 (4 degrees) over a car of the sample content.
    static constexpr float kCoverLift = 2.f;
    static constexpr float kCoverMargin = 0.25f;
    static const zorvik::u16 kIndexTable[kIndices];
    static const float kTexCoords[kVertices][2];

    // width and length: the car's footprint.
    NeonShadowNode(zorvik::video::IVideoDriver* driver, float width, float length);
    ~NeonShadowNode() override;

    // Leans the outer ring away from the sun (world position) as seen in the car node's frame.
    void update(zorvik::scene::ISceneNode* car, const zorvik::core::vector3df& sun);
    bool onRegisterSceneNode() override;
    // Draws the patch; its outer ring alone while the inner cover is in the frame's car list.
    void render(void* renderData) override;

    // The largest core (its half sizes as a part of the inner part's, in steps of 0.05 from 0.95
    // down to 0.3) that cover hides wherever it is drawn, 0 for none: a car mesh node (drawn after
    // the overlay pass, without depth test) whose every buffer is opaque, a child of the patch's
    // parent, whose triangles lie from the patch's height to kCoverLift over it and cover the
    // core grown by kCoverMargin of its half sizes.
    float coverableCore(zorvik::scene::ISceneNode* cover) const;
    // Takes cover with its core (coverableCore) and answers true; a cover that hides no core (or
    // null) leaves the patch without one, always drawn whole.
    bool setInnerCover(zorvik::scene::ISceneNode* cover);
    zorvik::scene::ISceneNode* getInnerCover() const { return m_innerCover.get(); }
    float getCoreScale() const { return m_coreScale; }
    // Vertex 12 + k of the buffer: core corner k (only with a cover).
    zorvik::core::vector3df getCorePosition(zorvik::u32 k) const;
    // Whether the core is drawn in the current viewport's frame: false while the cover is in its
    // car list, drawn after the patch's overlay list.
    bool drawsCore() const;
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
    float m_vertexData[(kVertices + kCoreVertices) * 5];
    zorvik::core::aabbox3df m_box;
    boost::intrusive_ptr<zorvik::video::IBuffer> m_vertexBuffer;
    boost::intrusive_ptr<zorvik::video::CVertexStreams> m_streams;
    boost::intrusive_ptr<zorvik::video::IBuffer> m_indexBuffer;
    boost::intrusive_ptr<zorvik::video::IBuffer> m_coveredIndexBuffer;
    float m_coreScale = 0.f;
    boost::intrusive_ptr<zorvik::video::CMaterial> m_material;
    boost::intrusive_ptr<zorvik::scene::ISceneNode> m_innerCover;
    float m_offsetX = 0.f, m_offsetZ = 0.f;
};
