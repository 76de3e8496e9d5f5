// The particle side of the object factory: particle nodes of the scene files' emitters.
#include "collada/CColladaFactory.h"
#include "collada/CRootSceneNode.h"
#include "os.h"
#include "ps/CParticleSystemSceneNode.h"
#include "ps/ColladaParticleSystemSceneNode.h"
#include "scene/IMesh.h"

namespace zorvik::collada {

scene::ISceneNode* CColladaFactory::createParticleSystemSceneNode(const CColladaDatabase& database,
                                                                  video::IVideoDriver* driver, const SSceneNodeRecord&,
                                                                  const SSceneEmitter& emitter, CRootSceneNode* root) {
    // The node gets the addresses of the emitter and its force list, which are records of the
    // scene file, not local copies.
    auto* node = new ps::CParticleSystemSceneNode(database, &emitter, &emitter.Forces, root);
    if (boost::intrusive_ptr<video::CMaterial> material = getSceneMaterial(database, driver, emitter.Material, root))
        node->addMaterial(material);
    // The kind decides how the node is initialised: true for billboards, false for meshes. init()
    // comes before the orientation or the mesh is set. Other kinds return a node that has not been
    // initialised here.
    switch (emitter.Kind) {
    case ESEK_BILLBOARD:
        node->init(driver, true);
        ps::applyBillboardOrientation(*node->getSystem(), emitter.Billboard);
        break;
    case ESEK_MESH:
        node->init(driver, false);
        // The buffer may be null if the mesh could not be built; emitterMeshBuffer() has logged
        // that by then, and the node is still returned.
        node->setRenderMesh(emitterMeshBuffer(database, driver, emitter, root));
        break;
    default: break;
    }
    return node;
}

// Follows the same steps as createParticleSystemSceneNode(), but with the node class and
// orientation function of the particle_system namespace. A change to the handling of emitter kinds
// usually belongs in both.
scene::ISceneNode* CColladaFactory::createColladaParticleSystemSceneNode(const CColladaDatabase& database,
                                                                         video::IVideoDriver* driver,
                                                                         const SSceneNodeRecord&,
                                                                         const SSceneEmitter& emitter,
                                                                         CRootSceneNode* root) {
    auto* node = new particle_system::CParticleSystemSceneNode(database, &emitter, &emitter.Forces, root);
    if (boost::intrusive_ptr<video::CMaterial> material = getSceneMaterial(database, driver, emitter.Material, root))
        node->addMaterial(material);
    switch (emitter.Kind) {
    case ESEK_BILLBOARD:
        node->init(driver, true);
        particle_system::applyBillboardOrientation(*node->getSystem(), emitter.Billboard);
        break;
    case ESEK_MESH:
        node->init(driver, false);
        node->setRenderMesh(emitterMeshBuffer(database, driver, emitter, root));
        break;
    default: break;
    }
    return node;
}

// Builds the whole mesh of the emitter but hands out only its first buffer. The returned pointer
// holds its own reference, so the buffer survives when the local mesh is released.
boost::intrusive_ptr<scene::IMeshBuffer> CColladaFactory::emitterMeshBuffer(const CColladaDatabase& database,
                                                                           video::IVideoDriver* driver,
                                                                           const SSceneEmitter& emitter,
                                                                           CRootSceneNode* root) {
    // A negative index means that the emitter names no mesh; it ends in the same message as a mesh
    // that fails to build.
    const SSceneMesh* record =
        emitter.MeshSettings.Mesh >= 0 ? database.getMesh(static_cast<u32>(emitter.MeshSettings.Mesh)) : nullptr;
    boost::intrusive_ptr<scene::IMesh> mesh = record ? createMesh(database, driver, *record, root) : nullptr;
    // The count is checked before buffer 0 is fetched, so a mesh without buffers gives null here.
    boost::intrusive_ptr<scene::IMeshBuffer> buffer = mesh && mesh->getMeshBufferCount() ? mesh->getMeshBuffer(0) : nullptr;
    if (!buffer) os::Log::write("Particle mesh could not be built; the emitter draws nothing", emitter.Id.c_str(), 2);
    return buffer;
}

} // namespace zorvik::collada
