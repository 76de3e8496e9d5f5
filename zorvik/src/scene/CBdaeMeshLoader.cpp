/*
 * Loads a .bdae file by building its scene through a collada database and hanging the resulting
 * nodes, with an animator if one is built, under the scene manager's root.
 */
#include "scene/CBdaeMeshLoader.h"

#include "IFileSystem.h"
#include "collada/CColladaDatabase.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "scene/CSceneManager.h"

#include <cstring>

namespace zorvik::scene {

CBdaeMeshLoader::CBdaeMeshLoader(CSceneManager* sceneManager, io::IFileSystem* fileSystem)
    : m_sceneManager(sceneManager), m_fileSystem(fileSystem) {
    if (m_fileSystem) m_fileSystem->grab();
}

CBdaeMeshLoader::~CBdaeMeshLoader() {
    if (m_fileSystem) m_fileSystem->drop();
}

bool CBdaeMeshLoader::isLoadableFileExtension(const c8* fileName) const {
    // Finds the text anywhere in the name and respects case: "a.bdae.tmp" matches, "a.BDAE" does
    // not.
    return fileName && std::strstr(fileName, ".bdae") != nullptr;
}

boost::intrusive_ptr<IAnimatedMesh> CBdaeMeshLoader::createMesh(io::IReadFile* file) {
    if (!file || !m_sceneManager) return nullptr;
    const collada::CColladaDatabase database(file);
    boost::intrusive_ptr<collada::CRootSceneNode> root = database.buildScene(m_sceneManager->CurrentDriver);
    if (!root) return nullptr;
    if (boost::intrusive_ptr<collada::CSceneNodeAnimator> animator = database.buildAnimator())
        root->addAnimator(animator.get());
    if (m_sceneManager->Root) m_sceneManager->Root->addChild(root.get());
    // The outcome of a load is the subtree added above, so the mesh pointer is null on success as
    // well as on failure.
    return nullptr;
}

} // namespace zorvik::scene
