// The sun's lens flare in a race: a glow on the sun and, while the sun is inside the view cone,
// six more sprites of a 2 x 2 atlas at the sun and along the line from the sun through the
// view's centre. Drawn in the flare pass (14); on detail models 11 and above it also steers the
// "DirtyBloom" post effect's light streaks from the sun's place on the screen.
#pragma once

#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/CVertexStreams.h"
#include "video/IBuffer.h"
#include "video/ITexture.h"
#include "video/SColor.h"

#include <boost/intrusive_ptr.hpp>

class LensFlareSceneNode : public zorvik::scene::ISceneNode {
public:
    static constexpr zorvik::u32 kQuads = 7;
    static constexpr zorvik::u32 kVertices = kQuads * 4;
    static constexpr zorvik::u32 kIndices = kQuads * 6;

    // The flare vertex: position, atlas coordinates, normal, colour (36 bytes).
    struct SFlareVertex {
        float X, Y, Z;
        float U, V;
        float NX, NY, NZ;
        zorvik::video::SColor Colour;
    };
    // One element: centre offset along the sun-to-centre line (-1: on the sun, no offset), size,
    // atlas cell (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left) and stored colour.
    struct SElement {
        float Along;
        float Size;
        int Cell;
        zorvik::u8 R, G, B, A;
    };
    static const SElement kElements[kQuads];

    LensFlareSceneNode(zorvik::video::IVideoDriver* driver, const boost::intrusive_ptr<zorvik::video::ITexture>& texture,
                       const zorvik::core::vector3df& sunPosition);
    ~LensFlareSceneNode() override;

    zorvik::u32 getType() const override;
    const zorvik::core::aabbox3df& getBoundingBox() const override { return m_box; }
    bool onRegisterSceneNode() override;
    void render(void* renderData) override;

    // Writes one quad facing the camera, its apparent size kept at any distance.
    void SetFlareQuad(SFlareVertex* vertices, zorvik::video::SColor colour, const zorvik::core::vector3df& centre,
                      float sizeX, float sizeY);
    // The sun's screen position in a width x height frame (y down); false (nothing written) when
    // the sun lies on the camera plane.
    bool ProjectSunToScreen(float width, float height, zorvik::core::vector3df& out) const;

    // The index count of the last draw (6 or 42; 0 before the first).
    zorvik::u32 GetLastIndexCount() const { return m_lastIndexCount; }
    const SFlareVertex* GetVertices() const { return m_vertices; }
    const zorvik::core::vector3df& GetSunPosition() const { return m_sun; }
    const boost::intrusive_ptr<zorvik::video::CMaterial>& GetMaterial() const { return m_material; }

private:
    zorvik::core::aabbox3df m_box;
    boost::intrusive_ptr<zorvik::video::CMaterial> m_material;
    SFlareVertex m_vertices[kVertices];
    zorvik::u16 m_indices[kIndices];
    boost::intrusive_ptr<zorvik::video::CVertexStreams> m_streams;
    boost::intrusive_ptr<zorvik::video::IBuffer> m_indexBuffer;
    zorvik::core::vector3df m_sun;
    zorvik::u32 m_lastIndexCount = 0;
};
