// The force side of the object factory: force nodes of the scene files' force records.
#include "collada/CColladaFactory.h"
#include "ps/ForceSceneNodes.h"

namespace zorvik::collada {

namespace {

template <class TNode>
scene::ISceneNode* makeForceNode(const CColladaDatabase& database, const SSceneNodeRecord& record,
                                 const SSceneForce& force) {
    auto* node = new TNode(database, &force);
    // The record's strings live as long as the file the node's database holds.
    node->Uid = record.Uid.c_str();
    return node;
}

} // namespace

scene::ISceneNode* CColladaFactory::createGravityForceSceneNode(const CColladaDatabase& database,
                                                                const SSceneNodeRecord& record,
                                                                const SSceneForce& force) {
    return makeForceNode<particle_system::CGravityForceSceneNode>(database, record, force);
}

scene::ISceneNode* CColladaFactory::createWindForceSceneNode(const CColladaDatabase& database,
                                                             const SSceneNodeRecord& record, const SSceneForce& force) {
    return makeForceNode<particle_system::CWindForceSceneNode>(database, record, force);
}

scene::ISceneNode* CColladaFactory::createDeflectorForceSceneNode(const CColladaDatabase& database,
                                                                  const SSceneNodeRecord& record,
                                                                  const SSceneForce& force) {
    return makeForceNode<particle_system::CDeflectorForceSceneNode>(database, record, force);
}

} // namespace zorvik::collada
