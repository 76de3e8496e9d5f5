// The node that draws one mesh with its absolute transformation. It registers in the solid pass
// when a buffer's material is solid, in the transparent pass when one blends (and in the view pass
// with the extra-pass flag), and in each pass draws only the buffers whose transparency matches.
#pragma once

#include "scene/IMeshSceneNode.h"

namespace zorvik::scene {

class CMeshSceneNode : public IMeshSceneNode {
public:
    // Frustum-box culling; no parent and no manager until attached.
    CMeshSceneNode(const boost::intrusive_ptr<IMesh>& mesh, s32 id, const core::vector3df& position,
                   const core::quaternion& rotation, const core::vector3df& scale);

    // The node's attributes, then "Mesh": the mesh cache's name of the mesh (empty when unknown).
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    // "Mesh" first (loaded through the manager when it names another mesh), then the node's
    // attributes.
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    bool onRegisterSceneNode() override;
    void render(void* renderData) override;
    // Vertices of the buffers that have a material (the buffers the node may draw).
    s32 getBatchSize(void* renderData) const override;
    // The mesh's box; (-1, -1, -1) to (1, 1, 1) without a mesh.
    const core::aabbox3df& getBoundingBox() const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(u32 index) override;
    u32 getMaterialCount() const override;
    u32 getType() const override { return ESNT_MESH; }
    // A node around a copy of the mesh container (sharing buffers, materials and maps), with the
    // node members, children and animators copied.
    ISceneNode* clone() override;
    // The extra-pass flag on this node, then on each child.
    void setExtraPassRecursive(bool on) override { setExtraPass(on); }

    void setMesh(const boost::intrusive_ptr<IMesh>& mesh) override { Mesh = mesh; }
    const boost::intrusive_ptr<IMesh>& getMesh() const override { return Mesh; }

    // Render calls since the node last registered.
    u32 getRenderCount() const { return RenderCount; }

protected:
    boost::intrusive_ptr<IMesh> Mesh;
    u32 RenderCount = 0;
};

} // namespace zorvik::scene
