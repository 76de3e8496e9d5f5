// Bakes small static draws into an append buffer so that they are drawn together. The
// implementations belong to the scene graph; a shader hands out its baker (IShader::getBatchBaker).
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
    // Writes the transformed vertices [firstVertex, endVertex) of the source streams at the
    // append buffer's vertex write pointer from firstFreeVertex, and three 16-bit indices per
    // source primitive at its index write pointer from firstFreeTriangle. The attribute tables
    // have 30 entries, 0xFF for an absent attribute.
    virtual void bake(const CVertexStreams* sourceStreams, const SPrimitiveStream& sourcePrimitives,
                      const CMaterial* sourceMaterial, u8 technique, const u8* sourceAttributeTable,
                      CVertexStreams* appendStreams, SPrimitiveStream& appendPrimitives, const CMaterial* batchMaterial,
                      const u8* bakerAttributeTable, IVideoDriver* driver, u32 firstVertex, u32 endVertex, u32 reserved,
                      u32 primitiveCount, u32 firstFreeVertex, u32 firstFreeTriangle, u32 mask) const = 0;
    // The material (a counted reference) that draws the append buffer.
    virtual boost::intrusive_ptr<CMaterial> createBatchMaterial(const boost::intrusive_ptr<CMaterial>& material,
                                                                u8 technique) const = 0;
    // The attribute map that draws the append buffer.
    virtual const boost::intrusive_ptr<CVertexAttributeMap>& getVertexAttributeMap() const = 0;
    // Lays the append buffer's streams out for this baker (vertex size, attribute list).
    virtual void beginAppendBuffer(scene::CAppendMeshBuffer* buffer) const = 0;
    // Whether geometry drawn with this material and technique can join the batch.
    virtual bool isCompatible(const CMaterial* material, u8 technique) const = 0;
};

} // namespace zorvik::video
