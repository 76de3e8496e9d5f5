// The scene manager: owns the node tree's root, the active camera, the node and animator
// factories, the mesh loaders and cache, named parameters and the frame statistics; answers
// searches, makes the culling test and removes nodes queued for deletion.
//
// Not here yet, each arriving with its own part of the engine: the render lists, registration
// walks, frame and animation step (with the render passes); the collision manager; the spatial
// clustering driver and scene baking; the built-in ".bdae" mesh loader, node and animator
// factories and a mesh cache of its own when none is given; the scene files; the release of the
// particle systems' shared buffers at destruction.
#pragma once

#include "CAttributes.h"
#include "aabbox3d.h"
#include "scene/IAnimatedMesh.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/SColor.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::gui {
class ICursorControl;
class IGUIEnvironment;
}

namespace zorvik::io {
class IFileSystem;
}

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::scene {

class ICameraSceneNode;
class IMeshCache;
class IMeshLoader;
class ISceneNodeAnimatorFactory;
class ISceneNodeFactory;

class CSceneManager : public ISceneManager {
public:
    // The driver, cursor control and GUI environment may be null; references are taken on
    // everything given.
    CSceneManager(video::IVideoDriver* driver, io::IFileSystem* fileSystem, gui::ICursorControl* cursorControl = nullptr,
                  IMeshCache* meshCache = nullptr, gui::IGUIEnvironment* guiEnvironment = nullptr);
    CSceneManager(const CSceneManager&) = delete;
    CSceneManager& operator=(const CSceneManager&) = delete;

    // "Name" and "Id" of the root and "AmbientLight".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    // Reads them back and resets the root's transform, visibility, culling and debug flag.
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    ~CSceneManager() override;

    ISceneNode* getSceneNodeFromId(s32 id, ISceneNode* start = nullptr) override;
    ISceneNode* getSceneNodeFromUID(const c8* uid, ISceneNode* start = nullptr) override;
    ISceneNode* getSceneNodeFromName(const c8* name, ISceneNode* start = nullptr) override;
    ISceneNode* getSceneNodeFromType(u32 type, ISceneNode* start = nullptr) override;
    void getSceneNodesFromType(u32 type, core::array<ISceneNode*>& out, ISceneNode* start = nullptr) override;

    bool OnEvent(const SEvent& event) override;
    void clear() override;
    ISceneNode* addSceneNode(const c8* typeName, ISceneNode* parent = nullptr) override;
    CSceneManager* createNewSceneManager(bool cloneContent = false) override;
    ISceneNode* getRootSceneNode() const override { return Root; }

    // Grabs the new camera and drops the old one when they differ.
    void setActiveCamera(ICameraSceneNode* camera);
    ICameraSceneNode* getActiveCamera() const { return ActiveCamera; }

    // True when the node lies outside the active camera's view by its culling mode; counts
    // the tests made and the nodes culled.
    bool isCulled(ISceneNode* node);
    // The same test for a world box and a mode (CullingEnabled is not consulted).
    bool isBoxCulled(const core::aabbox3df& box, s32 mode);

    // Queued nodes are removed from their parents by clearDeletionList (each queue entry holds
    // a reference).
    void addToDeletionQueue(ISceneNode* node);
    void clearDeletionList();

    // A cached mesh, or one loaded by the newest loader that takes the file; null (after a log
    // line) when the file cannot be opened or no loader yields a mesh.
    boost::intrusive_ptr<IAnimatedMesh> getMesh(const c8* fileName);

    void markTreeChanged() {
        TreeChanged = true;
        RefreshRequested = true;
    }
    void requestRefresh() { RefreshRequested = true; }
    // The link the nodes of this manager hold.
    SSceneManagerLink* getLink() const { return m_link.get(); }

    ISceneNode* Root = nullptr;
    // Holds the root's hook (the root has no parent).
    SSceneNodeList RootList;
    video::IVideoDriver* CurrentDriver;
    video::IVideoDriver* Driver;
    io::IFileSystem* FileSystem;
    gui::IGUIEnvironment* GUIEnvironment;
    gui::ICursorControl* CursorControl;
    // Tried from the last to the first.
    core::array<boost::intrusive_ptr<IMeshLoader>> MeshLoaders;
    // Each entry holds a reference.
    core::array<ISceneNode*> DeletionList;
    // Tried from the last to the first.
    core::array<boost::intrusive_ptr<ISceneNodeFactory>> NodeFactories;
    // Tried from the first to the last.
    core::array<boost::intrusive_ptr<ISceneNodeAnimatorFactory>> AnimatorFactories;
    ICameraSceneNode* ActiveCamera = nullptr;
    core::vector3df CameraPosition;
    video::SColor ShadowColors[4];
    video::SColorf AmbientLight{0.f, 0.f, 0.f, 0.f};
    // Named settings and the frame statistics.
    io::CAttributes Parameters;
    IMeshCache* MeshCache = nullptr;
    s32 CurrentRenderPass = 9;
    core::stringw SceneElementName;
    core::stringw NodeElementName;
    core::stringw TypeAttributeName;
    bool CullingEnabled = true;
    bool TreeChanged = true;
    bool RefreshRequested = true;
    // Culling tests made, nodes culled, nodes reached by the registration walk.
    u32 CallCount = 0;
    u32 CulledCount = 0;
    u32 TraversedCount = 0;
    bool IsBaking = false;

private:
    boost::intrusive_ptr<SSceneManagerLink> m_link;

    // The culling test proper, counting, for a world box.
    bool testBox(const core::aabbox3df& box, s32 mode);
};

} // namespace zorvik::scene
