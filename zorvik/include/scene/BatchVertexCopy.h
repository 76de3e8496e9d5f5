// What the batch bakers do with geometry: triangle-list indices from any triangle primitive, and
// vertices copied into an append buffer transformed to world space.
#pragma once

#include "video/SPrimitiveStream.h"

namespace zorvik::video {

class CMaterial;
class CVertexStreams;
class IVideoDriver;

// Writes triangles [firstTriangle, endTriangle) of an indexed triangle list, strip or fan (or, for
// a non-indexed one, every triangle of its vertex range) as 16-bit triangle-list indices into the
// destination's index buffer from triangle destinationTriangle on, each index plus vertexDelta.
// Returns the bytes written for a non-indexed source and 0 for an indexed one. Nothing is written
// when a range lies outside its index buffer.
u32 appendTriangleListIndices(const SPrimitiveStream& primitive, u32 firstTriangle, u32 endTriangle,
                              const SPrimitiveStream& destination, u32 destinationTriangle, s32 vertexDelta);

// Copies source vertices [firstVertex, endVertex) to destination vertices baseVertex on, for every
// vertex input of the material's technique's first-pass shader that is in mask, in the shader's
// attribute mask and bound in the destination. The attribute tables give each semantic's record
// index (0xFF absent). Positions go through the driver's world matrix, normals, tangents and
// binormals through its 3x3 part, texture coordinates 0 to 7 through a texture matrix: the
// identity, or with fixedFunction the material's successive "Texture Matrix" parameters. Inputs the
// source lacks get defaults (colour: the material's "Diffuse Color", else white).
void copyBatchVertices(bool fixedFunction, const CVertexStreams& source, const CMaterial* material, u8 technique,
                       const u8* sourceTable, const CVertexStreams& destination, const u8* destinationTable,
                       IVideoDriver* driver, u32 firstVertex, u32 endVertex, u32 baseVertex, u32 mask);

} // namespace zorvik::video
