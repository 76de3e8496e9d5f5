// The plain mesh: a list of (mesh buffer, material, attribute map) entries and a bounding box.
#pragma once

#include "scene/CMeshBuffer.h"
#include "scene/IMesh.h"
#include "zorvikString.h"

namespace zorvik::scene {

class CMesh : public IMesh {
public:
    struct SEntry {
        boost::intrusive_ptr<IMeshBuffer> Buffer;
        boost::intrusive_ptr<video::CMaterial> Material;
        boost::intrusive_ptr<video::CMaterialVertexAttributeMap> AttributeMap;
    };

    CMesh() = default;

    // Same entries (referenced again) and box.
    boost::intrusive_ptr<IMesh> clone() override;
    u32 getMeshBufferCount() const override { return static_cast<u32>(m_entries.size()); }
    boost::intrusive_ptr<IMeshBuffer> getMeshBuffer(u32 index) const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) const override;
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> getMaterialVertexAttributeMap(u32 index) const override;
    void setMaterial(u32 index, const boost::intrusive_ptr<video::CMaterial>& material,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) override;
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    void setBoundingBox(const core::aabbox3df& box) override { m_box = box; }

    // Appends an entry; a null buffer is ignored.
    void addMeshBuffer(const boost::intrusive_ptr<IMeshBuffer>& buffer,
                       const boost::intrusive_ptr<video::CMaterial>& material = nullptr,
                       const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap = nullptr);
    // The merged boxes of every buffer's vertex range; all zero without entries.
    void recalculateBoundingBox();

    const core::array<SEntry>& getEntries() const { return m_entries; }

private:
    core::array<SEntry> m_entries;
    core::aabbox3df m_box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
};

} // namespace zorvik::scene
