// The scene side of the object factory: nodes by kind, meshes and their buffers.
#include "collada/CCameraSceneNode.h"
#include "collada/CColladaFactory.h"
#include "collada/CColladaMesh.h"
#include "collada/CLightSceneNode.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CRootSceneNode.h"
#include "scene/CMeshBuffer.h"
#include "scene/CSpinningSpriteSceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialVertexAttributeMap.h"

namespace zorvik::collada {

namespace {

// Keeps the scene file loaded while a mesh buffer uses its memory.
class CResFileKeeper : public scene::IMeshBufferCompanion {
public:
    // Holding the counted pointer is all this class does: the file cannot be released before the
    // buffer's companion is.
    explicit CResFileKeeper(const boost::intrusive_ptr<CResFile>& file) : m_file(file) {}

private:
    boost::intrusive_ptr<CResFile> m_file;
};

} // namespace

scene::ISceneNode* CColladaFactory::createSceneNode(const CColladaDatabase&, const SSceneNodeRecord&) {
    return new CSceneNode();
}

CRootSceneNode* CColladaFactory::createRootSceneNode(const CColladaDatabase&) { return new CRootSceneNode(); }

scene::ISceneNode* CColladaFactory::createMeshSceneNode(const CColladaDatabase& database, video::IVideoDriver*,
                                                        const SSceneNodeRecord& record,
                                                        const boost::intrusive_ptr<scene::IMesh>& mesh) {
    // A record whose mesh is missing still becomes a plain node.
    if (!mesh) return createSceneNode(database, record);
    return new CMeshSceneNode(mesh, -1, core::vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f),
                              core::vector3df(1.f, 1.f, 1.f));
}

scene::ISceneNode* CColladaFactory::createSpinningSpriteSceneNode(const CColladaDatabase&, video::IVideoDriver* driver,
                                                                  const SSceneNodeRecord& record,
                                                                  const SSceneSprite& sprite) {
    return new scene::CSpinningSpriteSceneNode(driver, sprite, static_cast<u32>(record.Payload));
}

scene::ISceneNode* CColladaFactory::createCameraSceneNode(const CColladaDatabase&, const SSceneNodeRecord&,
                                                          const SSceneCamera& camera) {
    return new CCameraSceneNode(camera);
}

scene::ISceneNode* CColladaFactory::createLightSceneNode(const CColladaDatabase&, const SSceneNodeRecord&,
                                                         const SSceneLight& light) {
    return new CLightSceneNode(light);
}

// Builds one buffer per primitive of the geometry, each with its material and attribute map. If a
// single buffer fails, the whole mesh is given up and null returned, so callers never see a
// partial mesh.
boost::intrusive_ptr<scene::IMesh> CColladaFactory::createMesh(const CColladaDatabase& database,
                                                               video::IVideoDriver* driver, const SSceneMesh& mesh,
                                                               CRootSceneNode* root) {
    const scene::SSceneFileGeometry* geometry = database.getGeometry(mesh.Geometry);
    if (!driver || !geometry) return nullptr;
    // The new mesh already carries one reference, which the pointer takes over without adding
    // another.
    boost::intrusive_ptr<CColladaMesh> result(new CColladaMesh(), false);
    const video::CMaterialRenderer* firstRenderer = nullptr;
    for (u32 i = 0; i < geometry->Primitives.size(); ++i) {
        boost::intrusive_ptr<scene::IMeshBuffer> buffer = createMeshBuffer(database, driver, *geometry, i);
        if (!buffer) return nullptr;
        // Primitive i uses material i. If the mesh lists fewer materials than there are
        // primitives, the rest get -1, for which getSceneMaterial() returns null, and they are
        // added without material or map.
        const s32 index = i < mesh.Materials.size() ? mesh.Materials[i] : -1;
        boost::intrusive_ptr<video::CMaterial> material = getSceneMaterial(database, driver, index, root);
        boost::intrusive_ptr<video::CMaterialVertexAttributeMap> map;
        if (material) {
            // The geometry's cache holds the map of its first renderer; others get their own.
            const video::CMaterialRenderer* renderer = material->getRenderer();
            // Remembers the renderer of the first primitive that has a material; only primitives
            // with that same renderer may use the geometry's cached map.
            if (!firstRenderer) firstRenderer = renderer;
            boost::intrusive_ptr<video::CMaterialVertexAttributeMap> local;
            // Both arms of the conditional are variables of one type, so the reference reaches the
            // geometry's cache itself. For renderers A, A, B with an empty cache, the first call
            // fills it, the second gets that map back, and the third starts from the empty local
            // and builds its own.
            map = createVertexAttributeMap(database, driver, material.get(), buffer->getVertexStreams().get(),
                                           renderer == firstRenderer ? geometry->AttributeMap : local, false);
        }
        result->addMeshBuffer(buffer, material, map);
    }
    // Comes after the loop because the box has to cover all buffers that were added.
    result->recalculateBoundingBox();
    return result;
}

boost::intrusive_ptr<video::CMaterial> CColladaFactory::getSceneMaterial(const CColladaDatabase& database,
                                                                        video::IVideoDriver* driver, s32 index,
                                                                        CRootSceneNode* root) {
    // A negative index stands for no material and gives null, as does an index for which the
    // database has no record.
    const SSceneMaterial* record = index >= 0 ? database.getMaterial(static_cast<u32>(index)) : nullptr;
    if (!record) return nullptr;
    // One material per record and scene, shared by its users and found by name.
    boost::intrusive_ptr<video::CMaterial> material = root ? root->findMaterial(record->Name.c_str()) : nullptr;
    if (!material) {
        material = database.constructMaterial(driver, static_cast<u32>(index), root);
        // Only a material that was really made is stored, so a failed one is tried again at the
        // next request. Without a root there is nowhere to store it, and each call constructs its
        // own.
        if (material && root) root->addMaterial(record->Name.c_str(), material);
    }
    return material;
}

// Needs a driver, a loaded file and a primitive index below the count; otherwise it returns null,
// which makes createMesh() give up the mesh.
boost::intrusive_ptr<scene::IMeshBuffer> CColladaFactory::createMeshBuffer(const CColladaDatabase& database,
                                                                           video::IVideoDriver* driver,
                                                                           const scene::SSceneFileGeometry& geometry,
                                                                           u32 primitive) {
    if (!driver || !database.getResFile() || primitive >= geometry.Primitives.size()) return nullptr;
    const scene::SBufferRequest request; // static, uploaded when first drawn
    boost::intrusive_ptr<scene::CMeshBuffer> buffer(new scene::CMeshBuffer(driver, geometry, primitive, request, request),
                                                    false);
    // The buffer works on geometry memory that belongs to the file, so it has to keep the file
    // loaded even after the database that created it is gone.
    buffer->setCompanion(new CResFileKeeper(database.getResFile()));
    return buffer;
}

} // namespace zorvik::collada
