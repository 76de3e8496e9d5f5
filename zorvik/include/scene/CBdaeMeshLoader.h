// The scene manager's loader for ".bdae" scene files. It yields no mesh: it builds the file's
// scene (and its animator) and hangs it under the scene manager's root node.
#pragma once

#include "scene/IMeshLoader.h"

namespace zorvik::io {
class IFileSystem;
}

namespace zorvik::scene {

class CSceneManager;

class CBdaeMeshLoader : public IMeshLoader {
public:
    // The manager is not counted; the file system is.
    CBdaeMeshLoader(CSceneManager* sceneManager, io::IFileSystem* fileSystem);
    ~CBdaeMeshLoader() override;

    // Names that contain ".bdae" anywhere.
    bool isLoadableFileExtension(const c8* fileName) const override;
    // Always null; the scene is attached under the manager's root.
    boost::intrusive_ptr<IAnimatedMesh> createMesh(io::IReadFile* file) override;

private:
    CSceneManager* m_sceneManager;
    io::IFileSystem* m_fileSystem;
};

} // namespace zorvik::scene
