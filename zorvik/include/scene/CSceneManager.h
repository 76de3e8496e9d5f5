// The scene manager: owns the node tree's root, the active camera, the node and animator
// factories, the mesh loaders and cache, named parameters and the frame statistics; answers
// searches, makes the culling test and removes nodes queued for deletion. Each frame it animates
// the tree, lets the visible nodes register into per-pass render lists, sorts the lists and draws
// them through the video driver.
#pragma once

#include "CAttributes.h"
#include "aabbox3d.h"
#include "scene/ENodePass.h"
#include "scene/IAnimatedMesh.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "scene/IViewPass.h"
#include "video/CMaterial.h"
#include "video/SColor.h"

#include <cstdint>
#include <type_traits>

#include <boost/intrusive_ptr.hpp>

namespace zorvik::gui {
class ICursorControl;
class IGUIEnvironment;
}

namespace zorvik::io {
class IFileSystem;
class IReadFile;
class IWriteFile;
}

namespace zorvik::video {
class CSpatialClusteringDriver;
class IDrawListener;
class IVideoDriver;
}

namespace zorvik::scene {

class IMeshCache;
class IMeshLoader;
class ISceneNodeAnimatorFactory;
class ISceneNodeFactory;
class ISceneUserDataHandler;

class CSceneCollisionManager;
class CBatchSceneNode;
class IBakeSegmentCallback;

class CSceneManager : public ISceneManager {
public:
    // Render-list entries. Nodes are not counted: an entry lives one frame at most.
    struct SUnsortedNodeEntry {
        ISceneNode* Node = nullptr;
        void* RenderData = nullptr;

        SUnsortedNodeEntry() = default;
        SUnsortedNodeEntry(ISceneNode* node, void* renderData) : Node(node), RenderData(renderData) {}
    };

    // Ordered by the render data as an unsigned value.
    struct SRenderDataSortNodeEntry {
        ISceneNode* Node = nullptr;
        void* RenderData = nullptr;

        SRenderDataSortNodeEntry() = default;
        SRenderDataSortNodeEntry(ISceneNode* node, void* renderData) : Node(node), RenderData(renderData) {}
        bool operator<(const SRenderDataSortNodeEntry& o) const {
            return reinterpret_cast<uintptr_t>(RenderData) < reinterpret_cast<uintptr_t>(o.RenderData);
        }
    };

    // Nearest first.
    struct SDistanceNodeEntry {
        ISceneNode* Node = nullptr;
        void* RenderData = nullptr;
        f64 Distance = 0.0;

        SDistanceNodeEntry() = default;
        SDistanceNodeEntry(ISceneNode* node, void* renderData, f64 distance)
            : Node(node), RenderData(renderData), Distance(distance) {}
        bool operator<(const SDistanceNodeEntry& o) const { return Distance < o.Distance; }
    };

    // Higher layers first; on one layer entries without material first, then by material order.
    struct SDefaultNodeEntry {
        ISceneNode* Node = nullptr;
        void* RenderData = nullptr;
        boost::intrusive_ptr<video::CMaterial> Material;
        s32 Layer = 0;

        SDefaultNodeEntry() = default;
        // A layer of NodeRenderingLayer takes the node's own rendering layer.
        SDefaultNodeEntry(ISceneNode* node, const boost::intrusive_ptr<video::CMaterial>& material, void* renderData,
                          s32 layer);
        bool operator<(const SDefaultNodeEntry& o) const;
    };

    // Higher layers first; on one layer farther first, then as the default entries.
    struct STransparentNodeEntry : SDefaultNodeEntry {
        f32 Distance = 0.f;

        STransparentNodeEntry() = default;
        STransparentNodeEntry(ISceneNode* node, const boost::intrusive_ptr<video::CMaterial>& material,
                              void* renderData, s32 layer, f32 distance)
            : SDefaultNodeEntry(node, material, renderData, layer), Distance(distance) {}
        bool operator<(const STransparentNodeEntry& o) const;
    };

    // The entry being drawn or the one drawn next; the layer is 0 outside the solid and
    // transparent lists.
    struct SRenderEntry {
        ISceneNode* Node = nullptr;
        void* RenderData = nullptr;
        s32 Layer = 0;
    };

    // The window record of a list entry.
    template <class Entry>
    static SRenderEntry windowOf(const Entry& e) {
        SRenderEntry w;
        w.Node = e.Node;
        w.RenderData = e.RenderData;
        if constexpr (std::is_base_of_v<SDefaultNodeEntry, Entry>) w.Layer = e.Layer;
        return w;
    }
    // The order of two entries of one layer when at least one has no material: by node address
    // when the materials are the same pointer, else by material address.
    static bool isLessWithoutMaterial(const SDefaultNodeEntry& a, const SDefaultNodeEntry& b);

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

    // XML scene files of the whole tree; the handler (may be null) adds application data per node.
    // Saving fails without a file or an XML writer; loading adds the nodes below Root and fails
    // only when the file cannot be opened or read as XML.
    virtual bool saveScene(const c8* fileName, ISceneUserDataHandler* userDataHandler = nullptr);
    virtual bool saveScene(io::IWriteFile* file, ISceneUserDataHandler* userDataHandler = nullptr);
    virtual bool loadScene(const c8* fileName, ISceneUserDataHandler* userDataHandler = nullptr);
    virtual bool loadScene(io::IReadFile* file, ISceneUserDataHandler* userDataHandler = nullptr);

    // Appends one render entry for the pass (E_NODE_PASS); false for a pass outside 0 to 8 and
    // for a camera already registered this frame. sortPosition (transparent entries) replaces
    // the node's position when given.
    virtual bool registerNodeForRendering(ISceneNode* node, const boost::intrusive_ptr<video::CMaterial>& material,
                                          void* renderData, s32 pass, const core::vector3df* sortPosition = nullptr,
                                          s32 layer = NodeRenderingLayer);
    // Pre-order walk of the subtree (the scene root when null): visible, unculled nodes register
    // and, when their registration returns true, their children are walked.
    virtual void registerSceneNodes(ISceneNode* root = nullptr);
    virtual void registerSceneNodes(const core::array<ISceneNode*>& roots);
    virtual void registerSceneNodesUnculled(ISceneNode* root = nullptr);
    virtual void registerSceneNodesUnculled(const core::array<ISceneNode*>& roots);
    // One frame: begin, camera, registration walk, view passes, pass lists, statistics. The
    // vector form draws with CurrentDriver, the single-root form with Driver.
    virtual void drawAll(const core::array<ISceneNode*>& roots);
    virtual void drawAll(ISceneNode* root = nullptr);
    // Frame steps.
    virtual void beginRender(video::IVideoDriver* driver);
    virtual void updateCameraPosition();
    virtual void renderPasses(video::IVideoDriver* driver);
    virtual void renderViewPasses();
    // Advances SceneTime (a delta of AnimateFromTimer takes the timer's time) and walks the tree
    // with onAnimate, or with onPostAnimate when postAnimate is set.
    virtual void animate(f32 timeDelta, bool postAnimate = false);

    // Scene baking: the subtrees are drawn once through ClusteringDriver, cut into pieces by a
    // grid of cells of cellSize or into clusters of clusterCount vertex bytes, and gathered into
    // the batch mesh of node (a new node with id -1 when null; returned with the reference its
    // creation gave). skipCaches is handed to the node's prepare; the segment callback is told
    // about every segment made and a false answer of the split filter keeps a draw whole (both
    // may be null). Transparent nodes are drawn with the solid ones.
    virtual CBatchSceneNode* bakeSceneNodes(const core::array<ISceneNode*>& roots, CBatchSceneNode* node,
                                            bool skipCaches, IBakeSegmentCallback* segmentCallback,
                                            video::IDrawListener* splitFilter, const core::vector3df& cellSize);
    virtual CBatchSceneNode* bakeSceneNodes(const core::array<ISceneNode*>& roots, CBatchSceneNode* node,
                                            bool skipCaches, IBakeSegmentCallback* segmentCallback,
                                            video::IDrawListener* splitFilter, s32 clusterCount);
    virtual CBatchSceneNode* bakeSceneNodes(ISceneNode* root, CBatchSceneNode* node, bool skipCaches,
                                            IBakeSegmentCallback* segmentCallback, video::IDrawListener* splitFilter,
                                            const core::vector3df& cellSize);
    virtual CBatchSceneNode* bakeSceneNodes(ISceneNode* root, CBatchSceneNode* node, bool skipCaches,
                                            IBakeSegmentCallback* segmentCallback, video::IDrawListener* splitFilter,
                                            s32 clusterCount);
    // The driver the bakes draw through, made over Driver on first use (null without Driver).
    video::CSpatialClusteringDriver* getClusteringDriver();

    // The node drawn after the current one, with its render data and layer.
    ISceneNode* getNextRenderEntry(void** renderData = nullptr, s32* layer = nullptr) const;

    // List walkers: set the current pass, draw each entry's node with its render data (skipping
    // culled nodes when cull is set) while the current/next window moves along, then empty the
    // list (keeping its storage) when clear is set.
    void renderNodeList(s32 pass, core::array<SUnsortedNodeEntry>& list, bool clear, bool cull);
    void renderEntryList(s32 pass, core::array<SDistanceNodeEntry>& list, bool clear, bool cull);
    void renderDefaultList(s32 pass, core::array<SDefaultNodeEntry>& list, bool clear, bool cull);
    void renderTransparentList(s32 pass, core::array<STransparentNodeEntry>& list, bool clear, bool cull);
    void renderRenderDataList(s32 pass, core::array<SRenderDataSortNodeEntry>& list, bool clear, bool cull);

    // View passes are drawn in the order added; clear drops them.
    void addViewPass(IViewPass* pass);
    // Draws the entries through every view pass with a camera, each view with the pass camera's
    // projection mirrored in x, emptying them after the last view; the active camera and the
    // driver's clear colour are put back. Needs an active camera.
    void drawViewPasses(core::array<SUnsortedNodeEntry>& entries);
    // Empties every render list (storage kept) and the entry window.
    void clearRenderLists();

    // Whether the material's current technique blends in its first pass (null: no).
    static bool isTransparent(video::CMaterial* material);

    // The time delta of animate that reads the engine timer instead.
    static constexpr f32 AnimateFromTimer = -123456.0f;
    // Driver option set from the "Allow_ZWrite_On_Transparent" parameter each frame.
    static constexpr u32 AllowZWriteOnTransparentOption = 0x80;

    // Grabs the new camera and drops the old one when they differ.
    void setActiveCamera(ICameraSceneNode* camera);
    ICameraSceneNode* getActiveCamera() const { return ActiveCamera; }
    // Picking and collision queries of this scene; lives as long as the manager.
    CSceneCollisionManager* getSceneCollisionManager() const { return CollisionManager; }

    // True when the node lies outside the active camera's view by its culling mode; counts
    // the tests made and the nodes culled.
    bool isCulled(ISceneNode* node);
    // The same test for a world box and a mode (CullingEnabled is not consulted).
    bool isBoxCulled(const core::aabbox3df& box, s32 mode);

    // Queued nodes are removed from their parents by clearDeletionList (each queue entry holds
    // a reference).
    void addToDeletionQueue(ISceneNode* node);
    void clearDeletionList();
    // Called by a node of this manager while it is destroyed. The engine's lists live one frame
    // and keep nothing; managers whose lists outlive a frame drop the node's entries here.
    virtual void onNodeDestroyed(ISceneNode* node) {}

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
    CSceneCollisionManager* CollisionManager = nullptr;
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
    // Render lists, one per pass kind; cleared after drawing with their storage kept.
    core::array<SUnsortedNodeEntry> ViewPassEntries;
    core::array<SUnsortedNodeEntry> CameraEntries;
    core::array<SDistanceNodeEntry> LightEntries;
    core::array<SRenderDataSortNodeEntry> ShadowEntries;
    core::array<SRenderDataSortNodeEntry> PostShadowEntries;
    core::array<SUnsortedNodeEntry> SkyEntries;
    core::array<SDefaultNodeEntry> SolidEntries;
    core::array<STransparentNodeEntry> TransparentEntries;
    core::array<boost::intrusive_ptr<IViewPass>> ViewPasses;
    SRenderEntry CurrentEntry;
    SRenderEntry NextEntry;
    ICameraSceneNode* ActiveCamera = nullptr;
    core::vector3df CameraPosition;
    video::SColor ShadowColors[4];
    video::SColorf AmbientLight{0.f, 0.f, 0.f, 0.f};
    // Named settings and the frame statistics.
    io::CAttributes Parameters;
    IMeshCache* MeshCache = nullptr;
    s32 CurrentRenderPass = ENP_COUNT;
    // Milliseconds, advanced by animate.
    f32 SceneTime = 0.f;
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
    // Counted; made by the first bake.
    video::CSpatialClusteringDriver* ClusteringDriver = nullptr;

private:
    boost::intrusive_ptr<SSceneManagerLink> m_link;

    // The culling test proper, counting, for a world box.
    bool testBox(const core::aabbox3df& box, s32 mode);
    // The registration walk of one subtree.
    void registerSubtree(ISceneNode* root, bool cull);
    // The walk shared by the list walkers.
    template <class Entry>
    void walkList(s32 pass, core::array<Entry>& list, bool clear, bool cull);
    void drawFrame(video::IVideoDriver* driver, const core::array<ISceneNode*>* roots, ISceneNode* root);
    // The bake shared by the four bakeSceneNodes (the clustering mode is set already).
    CBatchSceneNode* bake(const core::array<ISceneNode*>* roots, ISceneNode* root, CBatchSceneNode* node,
                          bool skipCaches, IBakeSegmentCallback* segmentCallback, video::IDrawListener* splitFilter);
    // Drops ClusteringDriver (the destructor, before Driver goes).
    void releaseClusteringDriver();
};

} // namespace zorvik::scene
