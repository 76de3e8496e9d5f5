/*
 * Owns a scene's root node and the services around it: factories, mesh loaders, mesh cache,
 * collision manager and active camera. The constructor takes a reference to each shared service it
 * is given and the destructor returns them in a set order, nodes before drivers. Searches walk the
 * tree from a start node, with null standing for Root. Culling tests boxes against the active
 * camera and keeps running counts. Nodes to be deleted are queued with a reference and released
 * later in clearDeletionList, so that a node can ask for its own removal while the tree is being
 * walked.
 */
#include "scene/CSceneManager.h"

#include "IAttributes.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "collada/ParticleSystemSharedBuffers.h"
#include "gui/ICursorControl.h"
#include "gui/IGUIEnvironment.h"
#include "os.h"
#include "ps/ParticleSharedBuffers.h"
#include "scene/CBdaeMeshLoader.h"
#include "scene/CDefaultSceneNodeAnimatorFactory.h"
#include "scene/CDefaultSceneNodeFactory.h"
#include "scene/CMeshCache.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManagerRootNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMeshCache.h"
#include "scene/IMeshLoader.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneNodeFactory.h"
#include "scene/SViewFrustum.h"
#include "video/IVideoDriver.h"

namespace zorvik::scene {

CSceneManager::CSceneManager(video::IVideoDriver* driver, io::IFileSystem* fileSystem,
                             gui::ICursorControl* cursorControl, IMeshCache* meshCache,
                             gui::IGUIEnvironment* guiEnvironment)
    : CurrentDriver(driver), Driver(driver), FileSystem(fileSystem), GUIEnvironment(guiEnvironment),
      CursorControl(cursorControl), Parameters(nullptr), MeshCache(meshCache), SceneElementName(L"velm_scene"),
      NodeElementName(L"node"), TypeAttributeName(L"type") {
    // The false makes the pointer adopt the reference that new already holds; adding another would
    // leave the link alive for good. The same holds for the loader and factories below.
    m_link = boost::intrusive_ptr<SSceneManagerLink>(new SSceneManagerLink(this), false);
    if (FileSystem) FileSystem->grab();
    if (Driver) Driver->setClearStencil(127);

    // Root is linked to the manager before the helpers below receive this manager's pointer.
    Root = new CSceneManagerRootNode();
    Root->setSceneManager(this);
    RootList.pushBack(Root);
    CullingEnabled = true;

    if (Driver) Driver->grab();
    if (CursorControl) CursorControl->grab();
    if (GUIEnvironment) GUIEnvironment->grab();
    // A cache passed in is grabbed and one made here starts with its own reference, so the single
    // drop in the destructor fits both cases.
    if (MeshCache) MeshCache->grab();
    else MeshCache = new CMeshCache(Driver);

    for (video::SColor& c : ShadowColors) c = video::SColor(0, 0, 0, 150);

    CollisionManager = new CSceneCollisionManager(this, Driver);

    // These defaults take the first place in their lists. Mesh loaders and node factories are
    // searched from the back, so later additions come before them, whereas animators in scene
    // files are searched from the front.
    MeshLoaders.push_back(boost::intrusive_ptr<IMeshLoader>(new CBdaeMeshLoader(this, FileSystem), false));
    NodeFactories.push_back(
        boost::intrusive_ptr<ISceneNodeFactory>(new CDefaultSceneNodeFactory(this, CursorControl, FileSystem), false));
    AnimatorFactories.push_back(boost::intrusive_ptr<ISceneNodeAnimatorFactory>(
        new CDefaultSceneNodeAnimatorFactory(this, CursorControl), false));
}

CSceneManager::~CSceneManager() {
    // Nodes released from here on, and nodes that outlive the manager, no longer reach it.
    m_link->Manager = nullptr;
    clearDeletionList();
    // Entries of an unfinished frame and the view passes go while the driver still exists.
    clearRenderLists();
    ViewPasses.clear();

    if (CursorControl) CursorControl->drop();
    CursorControl = nullptr;
    if (CollisionManager) CollisionManager->drop();
    CollisionManager = nullptr;
    if (GUIEnvironment) GUIEnvironment->drop();
    GUIEnvironment = nullptr;
    MeshLoaders.clear();

    if (ActiveCamera) ActiveCamera->drop();
    ActiveCamera = nullptr;
    if (MeshCache) MeshCache->drop();
    MeshCache = nullptr;

    NodeFactories.clear();
    AnimatorFactories.clear();

    // Others may still hold Root, so it is taken off the list and made to forget the manager
    // before the reference here is dropped.
    RootList.unlinkAll();
    Root->forgetSceneManager();
    Root->drop();
    Root = nullptr;

    // The clustering driver was built on top of Driver and must go first.
    releaseClusteringDriver();
    if (Driver) Driver->drop();
    Driver = nullptr;
    ps::releaseSharedBuffers();
    collada::particle_system::releaseSharedBuffers();
    // Only cleared, not dropped, because the constructor takes its reference through Driver.
    CurrentDriver = nullptr;

    if (FileSystem) FileSystem->drop();
    FileSystem = nullptr;
}

// ---- attributes ----

void CSceneManager::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    out->addString("Name", Root->getName(), false);
    out->addInt("Id", Root->getID(), false);
    out->addColorf("AmbientLight", AmbientLight, false);
}

// Only name, id and ambient light are stored. The rest of the root's state is put back to fixed
// values, so nothing from an earlier scene shifts, hides or culls the new one.
void CSceneManager::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions*) {
    if (!in) return;
    Root->setName(in->getString("Name"));
    Root->setID(in->getInt("Id"));
    AmbientLight = in->getColorf("AmbientLight");

    Root->setPosition(core::vector3df(0.f, 0.f, 0.f));
    Root->setRotation(core::quaternion(0.f, 0.f, 0.f, 1.f));
    Root->setScale(core::vector3df(1.f, 1.f, 1.f));
    Root->setVisible(true);
    Root->setAutomaticCulling(EAC_OFF);
    Root->setDebugObject(false);
    // Runs after the setters, so the absolute transform is computed from the reset position,
    // rotation and scale.
    Root->updateAbsolutePosition(false);
}

// ---- searches ----

ISceneNode* CSceneManager::getSceneNodeFromId(s32 id, ISceneNode* start) {
    if (!start) start = Root;
    if (start->getID() == id) return start;
    for (ISceneNode* child : start->getChildren())
        if (ISceneNode* hit = getSceneNodeFromId(id, child)) return hit;
    return nullptr;
}

ISceneNode* CSceneManager::getSceneNodeFromUID(const c8* uid, ISceneNode* start) {
    if (!start) start = Root;
    return start->getSceneNodeFromUID(uid);
}

namespace {

// Folds only the letters A to Z, independent of the locale: 'B' is 66, and 66 - 65 + 97 gives 98,
// 'b'. "Box" equals "BOX", but against "boxes" the terminator meets 'e' and the result is false.
// Null equals nothing.
bool equalsIgnoreCase(const c8* a, const c8* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        c8 x = *a;
        c8 y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<c8>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<c8>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

} // namespace

// Same walk as getSceneNodeFromId. A null name matches no node and gives null after the whole
// subtree was searched.
ISceneNode* CSceneManager::getSceneNodeFromName(const c8* name, ISceneNode* start) {
    if (!start) start = Root;
    if (equalsIgnoreCase(start->getName(), name)) return start;
    for (ISceneNode* child : start->getChildren())
        if (ISceneNode* hit = getSceneNodeFromName(name, child)) return hit;
    return nullptr;
}

ISceneNode* CSceneManager::getSceneNodeFromType(u32 type, ISceneNode* start) {
    if (!start) start = Root;
    // With ESNT_ANY the start node itself is the answer, whatever its type.
    if (type == ESNT_ANY || start->getType() == type) return start;
    for (ISceneNode* child : start->getChildren())
        if (ISceneNode* hit = getSceneNodeFromType(type, child)) return hit;
    return nullptr;
}

// Appends to the array without clearing it, parents before their children. The pointers carry no
// reference of their own.
void CSceneManager::getSceneNodesFromType(u32 type, core::array<ISceneNode*>& out, ISceneNode* start) {
    if (!start) start = Root;
    if (type == ESNT_ANY || start->getType() == type) out.push_back(start);
    for (ISceneNode* child : start->getChildren()) getSceneNodesFromType(type, out, child);
}

// ---- camera and events ----

void CSceneManager::setActiveCamera(ICameraSceneNode* camera) {
    if (camera == ActiveCamera) return;
    // Grabs the new camera before dropping the old one, since the old one may hold the last other
    // reference to it, for example as its parent.
    if (camera) camera->grab();
    if (ActiveCamera) ActiveCamera->drop();
    ActiveCamera = camera;
}

bool CSceneManager::OnEvent(const SEvent& event) { return ActiveCamera ? ActiveCamera->OnEvent(event) : false; }

// ---- culling ----

bool CSceneManager::testBox(const core::aabbox3df& box, s32 mode) {
    ++CallCount;
    const SViewFrustum* frustum = ActiveCamera->getViewFrustum();
    bool culled = false;
    if (frustum) {
        switch (mode) {
        case EAC_BOX:
            culled = frustum->isBoxOutsideBoundingBox(box);
            break;
        case EAC_FRUSTUM_BOX:
            // The plane test runs only for boxes that the bounding box test did not already
            // reject.
            culled = frustum->isBoxOutsideBoundingBox(box) || frustum->isBoxOutsideAnyPlane(box);
            break;
        case EAC_BOX_THREE_PLANES:
            culled = !frustum->intersectsBoxThreePlanes(box);
            break;
        default:
            break;
        }
    }
    if (culled) ++CulledCount;
    return culled;
}

bool CSceneManager::isCulled(ISceneNode* node) {
    if (!CullingEnabled || !ActiveCamera || !node) return false;
    const s32 mode = node->getAutomaticCulling();
    if (mode == EAC_OFF) return false;
    // An unknown mode still counts as a test but keeps the node, without asking for its
    // transformed box.
    if (mode != EAC_BOX && mode != EAC_FRUSTUM_BOX && mode != EAC_BOX_THREE_PLANES) {
        ++CallCount;
        return false;
    }
    return testBox(node->getTransformedBoundingBox(), mode);
}

// For callers with a box and a mode but no node. CullingEnabled is not consulted here, unlike in
// isCulled.
bool CSceneManager::isBoxCulled(const core::aabbox3df& box, s32 mode) {
    if (!ActiveCamera || mode == EAC_OFF) return false;
    return testBox(box, mode);
}

// ---- deletion ----

void CSceneManager::addToDeletionQueue(ISceneNode* node) {
    if (!node) return;
    // The reference keeps the node alive until clearDeletionList, even if its parent lets go of it
    // earlier. Each entry holds its own, so queueing a node twice stays balanced.
    node->grab();
    DeletionList.push_back(node);
}

void CSceneManager::clearDeletionList() {
    // Nodes queued while these are released wait for the next call.
    core::array<ISceneNode*> queued;
    queued.swap(DeletionList);
    for (ISceneNode* node : queued) {
        // Remove detaches the node from the tree while the queue's reference still keeps it valid;
        // only the drop may destroy it.
        node->remove();
        node->drop();
    }
    // The emptied array goes back only if nothing was queued meanwhile. Otherwise the swap would
    // move the new entries into the local array and lose them.
    if (DeletionList.empty()) {
        queued.clear();
        DeletionList.swap(queued);
    }
}

// ---- tree ----

void CSceneManager::clear() {
    // Root itself stays. An active camera removed here also lives on, because ActiveCamera holds
    // its own reference until it is replaced.
    Root->removeAll();
    ViewPasses.clear();
    // Nothing the view passes would have drawn outlives the nodes.
    ViewPassEntries.clear();
}

ISceneNode* CSceneManager::addSceneNode(const c8* typeName, ISceneNode* parent) {
    if (!parent) parent = Root;
    for (std::size_t i = NodeFactories.size(); i-- > 0;)
        if (ISceneNode* node = NodeFactories[i]->createSceneNode(typeName, parent)) return node;
    return nullptr;
}

// The new manager shares this one's services, taking its own references, and belongs to the
// caller.
CSceneManager* CSceneManager::createNewSceneManager(bool cloneContent) {
    CSceneManager* manager = new CSceneManager(CurrentDriver, FileSystem, CursorControl, MeshCache, GUIEnvironment);
    if (cloneContent) {
        // The fresh manager keeps its own root node (linked, speaking for it) and takes a copy of
        // this root's state and subtree.
        static_cast<CSceneManagerRootNode*>(manager->Root)->copyFrom(Root);
        // Repeated after the copy, so the root belongs to the new manager whatever copyFrom
        // carried over.
        manager->Root->setSceneManager(manager);
    }
    return manager;
}

// ---- meshes ----

boost::intrusive_ptr<IAnimatedMesh> CSceneManager::getMesh(const c8* fileName) {
    if (!fileName) fileName = "";
    // The cache is asked with the name exactly as given, and addMesh below uses the same spelling.
    // Two spellings of one file are two entries.
    if (MeshCache)
        if (IAnimatedMesh* cached = MeshCache->findMesh(fileName)) return boost::intrusive_ptr<IAnimatedMesh>(cached);

    io::IReadFile* file = (FileSystem && *fileName) ? FileSystem->createAndOpenFile(fileName) : nullptr;
    if (!file) {
        os::Log::write("Could not load mesh, because file could not be opened.", fileName, 3);
        return nullptr;
    }

    // Lower case serves only the extension test: "Ship.BDAE" is tested as "ship.bdae" but opened
    // and cached as "Ship.BDAE".
    core::stringc lowerName(fileName);
    for (c8& c : lowerName)
        if (c >= 'A' && c <= 'Z') c = static_cast<c8>(c - 'A' + 'a');

    boost::intrusive_ptr<IAnimatedMesh> mesh;
    for (std::size_t i = MeshLoaders.size(); i-- > 0;) {
        IMeshLoader* loader = MeshLoaders[i].get();
        if (!loader->isLoadableFileExtension(lowerName.c_str())) continue;
        // A loader that was tried before and failed may have moved the read position.
        file->seek(0, false);
        mesh = loader->createMesh(file);
        if (mesh) {
            if (MeshCache) MeshCache->addMesh(fileName, mesh.get());
            break;
        }
    }
    file->drop();

    if (mesh) os::Log::write("Loaded mesh", fileName, 1);
    else os::Log::write("Could not load mesh, file format seems to be unsupported", fileName, 3);
    return mesh;
}

} // namespace zorvik::scene
