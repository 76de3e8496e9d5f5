// Bakes small static draws into an append buffer so that they are drawn together. The
// implementations belong to the scene graph (scene/BatchBakers.h); a shader hands out its baker
// (IShader::getBatchBaker), made once per shader by its shader manager.
//
// The driver's order: isCompatible when a material is set, and on refusal createBatchMaterial
// and beginAppendBuffer for the baker of the new material's shader; bake for every batched draw;
// at the flush the append buffer is drawn with the batch material and getVertexAttributeMap.
#pragma once

#include "IReferenceCounted.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {
class CAppendMeshBuffer;
}

namespace zorvik::video {

class CMaterial;
class CVertexAttributeMap;
class CVertexStreams;
class IVideoDriver;
struct SPrimitiveStream;

class IBatchBaker : public IReferenceCounted {
public:
    // Writes three 16-bit indices per source triangle [firstTriangle, triangleCount) at the
    // append primitive stream's index buffer from firstFreeTriangle on, and the source vertices
    // [firstVertex, endVertex), transformed to world space, at the append streams from
    // firstFreeVertex on. The attribute tables have 30 entries (the record index of each
    // attribute, 0xFF for an absent one); mask limits the attributes copied.
    virtual void bake(const CVertexStreams* sourceStreams, const SPrimitiveStream& sourcePrimitives,
                      const CMaterial* sourceMaterial, u8 technique, const u8* sourceAttributeTable,
                      CVertexStreams* appendStreams, SPrimitiveStream& appendPrimitives, const CMaterial* batchMaterial,
                      const u8* bakerAttributeTable, IVideoDriver* driver, u32 firstVertex, u32 endVertex,
                      u32 firstTriangle, u32 triangleCount, u32 firstFreeVertex, u32 firstFreeTriangle,
                      u32 mask) const = 0;
    // The material (a counted reference) that draws the append buffer, brought up to date with
    // the material's values; null when none can be made.
    virtual boost::intrusive_ptr<CMaterial> createBatchMaterial(const boost::intrusive_ptr<CMaterial>& material,
                                                                u8 technique) const = 0;
    // The attribute map that draws the append buffer.
    virtual const boost::intrusive_ptr<CVertexAttributeMap>& getVertexAttributeMap() const = 0;
    // Lays the append buffer's streams out for this baker (vertex size, attribute list); the
    // buffer's contents are dropped.
    virtual void beginAppendBuffer(scene::CAppendMeshBuffer* buffer) const = 0;
    // Whether geometry drawn with this material and technique can join the current batch; a null
    // material never can.
    virtual bool isCompatible(const CMaterial* material, u8 technique) const = 0;
};

} // namespace zorvik::video
