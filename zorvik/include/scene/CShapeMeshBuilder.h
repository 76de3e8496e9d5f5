// Builders of simple shapes, each a mesh of one mesh buffer in client memory (usage 4) with the
// attributes of the mask laid out interleaved: cube, sphere, cylinder, cone, arrow and tiled
// hill plane. The terrain builder builds nothing.
#pragma once

#include "dimension2d.h"
#include "scene/CMesh.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {
class CImage;
class IVideoDriver;
} // namespace zorvik::video

namespace zorvik::scene {

class CShapeMeshBuilder {
public:
    // The mask every caller passes: Position, TexCoord0, Normal, Color0 (36-byte vertices).
    static constexpr u32 DefaultAttributeMask = 0x60003;

    // 24 vertices, 36 indices: a cube of edge size centred on the origin.
    static boost::intrusive_ptr<CMesh> buildCube(u32 mask, video::IVideoDriver* driver, f32 size);
    // Segment counts are raised to 2 and lowered so that around x poleToPole stays below 32768.
    static boost::intrusive_ptr<CMesh> buildSphere(u32 mask, video::IVideoDriver* driver, f32 radius, u32 around,
                                                   u32 poleToPole);
    // Along +Y from the origin; oblique shifts the top ring along X.
    static boost::intrusive_ptr<CMesh> buildCylinder(u32 mask, video::IVideoDriver* driver, f32 radius, f32 length,
                                                     u32 tessellation, u32 color, bool closeTop, f32 oblique);
    static boost::intrusive_ptr<CMesh> buildCone(u32 mask, video::IVideoDriver* driver, f32 radius, f32 length,
                                                 u32 tessellation, u32 topColor, u32 bottomColor, f32 oblique);
    // A cylinder shaft with a cone head on top, two buffers; the box is the shaft's.
    static boost::intrusive_ptr<CMesh> buildArrow(u32 mask, video::IVideoDriver* driver, u32 shaftTessellation,
                                                  u32 headTessellation, f32 height, f32 shaftHeight, f32 shaftWidth,
                                                  f32 headWidth, u32 shaftColor, u32 headColor);
    // tileCount.Width x tileCount.Height tiles in the XZ plane centred on the origin.
    static boost::intrusive_ptr<CMesh> buildHillPlane(u32 mask, video::IVideoDriver* driver,
                                                      const core::dimension2df& tileSize,
                                                      const core::dimension2du& tileCount,
                                                      const boost::intrusive_ptr<video::CMaterial>& material,
                                                      const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap,
                                                      f32 hillHeight, const core::dimension2df& hillCount,
                                                      const core::dimension2df& textureRepeatCount);
    // Always null, whatever it is given.
    static boost::intrusive_ptr<CMesh> buildTerrain(u32 mask, video::IVideoDriver* driver, video::CImage* heightMap,
                                                    video::CImage* texture, const core::dimension2df& stretchSize,
                                                    f32 maxHeight, const core::dimension2du& blockSize);

    // A mesh buffer with its 16-bit index buffer (indexCount indices) and one interleaved vertex
    // buffer (vertexCount vertices of the mask), both usage 4 and owning uncleared blocks.
    static boost::intrusive_ptr<CMeshBuffer> createShapeBuffer(u32 mask, video::IVideoDriver* driver, u32 vertexCount,
                                                               u32 indexCount);
};

} // namespace zorvik::scene
