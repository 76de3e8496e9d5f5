// Counted geometry: an ordered list of mesh buffers, each paired with a material and a material
// vertex attribute map, and one bounding box. Everything handed out is a new counted reference.
#pragma once

#include "IReferenceCounted.h"
#include "aabbox3d.h"
#include "scene/IMeshBuffer.h"
#include "video/CMaterial.h"
#include "video/CMaterialVertexAttributeMap.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class IMesh : public virtual IReferenceCounted {
public:
    ~IMesh() override = default;

    // A new mesh of the same class holding the same buffers, materials and maps (referenced, not
    // copied) and the same box; null for a class that cannot be copied.
    virtual boost::intrusive_ptr<IMesh> clone() = 0;
    virtual u32 getMeshBufferCount() const = 0;
    // Null for an index past the list.
    virtual boost::intrusive_ptr<IMeshBuffer> getMeshBuffer(u32 index) const = 0;
    virtual boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) const = 0;
    // May be null.
    virtual boost::intrusive_ptr<video::CMaterialVertexAttributeMap> getMaterialVertexAttributeMap(u32 index) const = 0;
    // Replaces the material and map of buffer index; an index past the list is ignored.
    virtual void setMaterial(u32 index, const boost::intrusive_ptr<video::CMaterial>& material,
                             const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) = 0;
    virtual const core::aabbox3df& getBoundingBox() const = 0;
    virtual void setBoundingBox(const core::aabbox3df& box) = 0;
    virtual s32 getReservedValue() const { return 0; }
};

} // namespace zorvik::scene
