/*
 * Places a mesh in the scene and draws it buffer by buffer. onRegisterSceneNode looks at the
 * materials and enters the node once per pass it has work for; render then picks the buffers that
 * belong to the current pass. Both use CSceneManager::isTransparent, so a buffer is drawn in the
 * pass it was registered for. Without a mesh the node stays usable: it registers and draws nothing
 * and reports fallback values.
 */
#include "scene/CMeshSceneNode.h"

#include "IAttributes.h"
#include "scene/CSceneManager.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMeshCache.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace zorvik::scene {

namespace {

// Has static storage because getBoundingBox returns a reference, which must stay valid when there
// is no mesh.
const core::aabbox3df kUnitBox;

// The name the manager's mesh cache knows the mesh by; empty when there is none.
const c8* cachedMeshName(const CSceneManager* manager, const IMesh* mesh) {
    // Gives an empty string rather than null, since the result goes straight into strcmp and
    // addString.
    if (!manager || !manager->MeshCache || !mesh) return "";
    const c8* name = manager->MeshCache->getMeshName(mesh);
    return name ? name : "";
}

} // namespace

CMeshSceneNode::CMeshSceneNode(const boost::intrusive_ptr<IMesh>& mesh, s32 id, const core::vector3df& position,
                               const core::quaternion& rotation, const core::vector3df& scale)
    : IMeshSceneNode(id, position, rotation, scale), Mesh(mesh) {
    setAutomaticCulling(EAC_FRUSTUM_BOX);
}

// ---- attributes ----

void CMeshSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    ISceneNode::serializeAttributes(out, options);
    out->addString("Mesh", cachedMeshName(getSceneManager(), Mesh.get()));
}

void CMeshSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    const core::stringc name = in->getString("Mesh");
    CSceneManager* manager = getSceneManager();
    // The mesh is fetched only when the stored name is set and differs from the present one, so
    // reading back unchanged attributes keeps the current mesh object.
    if (!name.empty() && manager && std::strcmp(name.c_str(), cachedMeshName(manager, Mesh.get())) != 0) {
        // A name that cannot be loaded leaves the mesh in place.
        if (boost::intrusive_ptr<IAnimatedMesh> animated = manager->getMesh(name.c_str()))
            if (boost::intrusive_ptr<IMesh> frame = animated->getMesh(0, 255, -1, -1)) setMesh(frame);
    }
    ISceneNode::deserializeAttributes(in, options);
}

// ---- drawing ----

bool CMeshSceneNode::onRegisterSceneNode() {
    CSceneManager* manager = getSceneManager();
    if (!Mesh || !manager) return true;
    RenderCount = 0;

    bool solid = false;
    bool transparent = false;
    // Stops once both kinds are found. With buffers opaque, transparent, opaque it ends after the
    // second one, and the node is registered twice, for the solid and the transparent pass.
    for (u32 i = 0; i < Mesh->getMeshBufferCount() && !(solid && transparent); ++i) {
        // A buffer without material counts as solid (and is not drawn).
        if (CSceneManager::isTransparent(Mesh->getMaterial(i).get())) transparent = true;
        else solid = true;
    }

    static const boost::intrusive_ptr<video::CMaterial> noMaterial;
    if (solid) manager->registerNodeForRendering(this, noMaterial, nullptr, ENP_SOLID, nullptr, NodeRenderingLayer);
    if (transparent)
        manager->registerNodeForRendering(this, noMaterial, nullptr, ENP_TRANSPARENT, nullptr, NodeRenderingLayer);
    if (Flags & ESNF_EXTRA_PASS)
        manager->registerNodeForRendering(this, noMaterial, nullptr, ENP_VIEW_PASS, nullptr, NodeRenderingLayer);
    return true;
}

void CMeshSceneNode::render(void*) {
    CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!Mesh || !driver) return;

    // In a pass other than ENP_TRANSPARENT this is false, so the extra view pass draws the
    // non-transparent buffers.
    const bool transparentPass = manager->CurrentRenderPass == ENP_TRANSPARENT;
    ++RenderCount;
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);

    for (u32 i = 0; i < Mesh->getMeshBufferCount(); ++i) {
        const boost::intrusive_ptr<IMeshBuffer> buffer = Mesh->getMeshBuffer(i);
        if (!buffer) continue;
        const boost::intrusive_ptr<video::CMaterial> material = Mesh->getMaterial(i);
        if (!material) continue;
        const u8 technique = material->getTechnique();
        // Baking ignores the split between passes and draws the buffers of both kinds in one call.
        if (!manager->IsBaking && CSceneManager::isTransparent(material.get()) != transparentPass) continue;

        const boost::intrusive_ptr<video::CMaterialVertexAttributeMap> map = Mesh->getMaterialVertexAttributeMap(i);
        // The map's slot for the technique's first pass; the mesh keeps the map alive.
        driver->setMaterial(material, technique, map ? &map->get(technique, 0) : nullptr);
        driver->drawMeshBuffer(buffer->getVertexStreams(), buffer->getPrimitiveStream());
    }
}

s32 CMeshSceneNode::getBatchSize(void*) const {
    if (!Mesh) return UnbatchableSize;
    // Summed in 64 bits so that large buffers cannot wrap round to a small total; the result is
    // then capped at UnbatchableSize, which is also the answer without a mesh. Buffers that render
    // would skip for lack of a material are left out.
    u64 vertices = 0;
    for (u32 i = 0; i < Mesh->getMeshBufferCount(); ++i) {
        const boost::intrusive_ptr<IMeshBuffer> buffer = Mesh->getMeshBuffer(i);
        if (buffer && Mesh->getMaterial(i)) vertices += buffer->getPrimitiveStream().getVertexCount();
    }
    return vertices >= static_cast<u64>(UnbatchableSize) ? UnbatchableSize : static_cast<s32>(vertices);
}

const core::aabbox3df& CMeshSceneNode::getBoundingBox() const { return Mesh ? Mesh->getBoundingBox() : kUnitBox; }

boost::intrusive_ptr<video::CMaterial> CMeshSceneNode::getMaterial(u32 index) {
    if (!Mesh || index >= Mesh->getMeshBufferCount()) return nullptr;
    return Mesh->getMaterial(index);
}

u32 CMeshSceneNode::getMaterialCount() const { return Mesh ? Mesh->getMeshBufferCount() : 0; }

// The copy gets its own clone of the mesh, so later changes to one node's mesh do not show in the
// other. The caller receives a raw pointer to the new node.
ISceneNode* CMeshSceneNode::clone() {
    CMeshSceneNode* copy =
        new CMeshSceneNode(Mesh ? Mesh->clone() : nullptr, ID, RelativeTranslation, RelativeRotation, RelativeScale);
    copy->cloneMembers(this);
    return copy;
}

} // namespace zorvik::scene
